// The progress bar class: a range, a position and a step, drawn as the classic row of
// highlight-coloured blocks (or one smooth bar) in a sunken field.
#include "platform/ui/KvUiCtlCommon.h"

namespace kvui {

namespace {

// Keeps one record of range, position, step and colours per window in g_progress, and draws the
// bar from it. ProgressProc changes the record in answer to the PBM messages and invalidates the
// window; Paint later turns the position into a filled length in pixels. Positions pass through
// Clamp before they are stored, so Paint can rely on one that lies within the range. The record is
// dropped at WM_NCDESTROY.
struct ProgressState {
    int low = 0, high = 100, pos = 0, step = 10;
    COLORREF bar = CLR_DEFAULT_COLOUR, back = CLR_DEFAULT_COLOUR;
    // Marks a colour as not set. Its high byte is nonzero, which an RGB value never has, so no
    // real colour collides with it. Sending it as a colour brings back the system one.
    static constexpr COLORREF CLR_DEFAULT_COLOUR = 0xFF000000u;
};

KvUiStates<ProgressState> g_progress;

// Works for a reversed range too, by sorting the two ends first.
int Clamp(const ProgressState& s, int v)
{
    int lo = s.low < s.high ? s.low : s.high, hi = s.low < s.high ? s.high : s.low;
    return v < lo ? lo : v > hi ? hi : v;
}

void Paint(HWND w, HDC dc, const ProgressState& s)
{
    RECT r;
    GetClientRect(w, &r);
    DWORD style = StyleOf(w);
    // Draws a thin sunken edge of its own when the window styles give it no border.
    if (!(style & WS_BORDER) && !(GetWindowLong(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)) {
        Frame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
        r = Shrunk(r, 1, 1);
    }
    COLORREF back = s.back == ProgressState::CLR_DEFAULT_COLOUR ? GetSysColor(COLOR_3DFACE) : s.back;
    COLORREF bar = s.bar == ProgressState::CLR_DEFAULT_COLOUR ? GetSysColor(COLOR_HIGHLIGHT) : s.bar;
    FillColour(dc, r, back);
    RECT inner = Shrunk(r, 1, 1);
    int range = s.high - s.low;
    if (range == 0 || Width(inner) <= 0 || Height(inner) <= 0)
        return;
    bool vertical = (style & PBS_VERTICAL) != 0;
    int length = vertical ? Height(inner) : Width(inner);
    // Multiplies in 64 bits before dividing, so large ranges do not overflow. Position 50 of 0 to
    // 100 over 196 pixels fills 98. In a reversed range both differences are negative and the
    // quotient is still positive.
    int filled = (int)((int64_t)(s.pos - s.low) * length / range);
    if (filled <= 0)
        return;
    if (style & PBS_SMOOTH) {
        RECT f = inner;
        if (vertical)
            f.top = inner.bottom - filled;
        else
            f.right = inner.left + filled;
        FillColour(dc, f, bar);
        return;
    }
    // Blocks two thirds of the bar's thickness long, two pixels apart; the last one shows
    // partly as it fills.
    int thick = vertical ? Width(inner) : Height(inner);
    // A bar 15 thick gets blocks of 10, starting every 12 pixels. With 98 filled, the last one
    // starts at 96 and shows 2. The minimum of 2 keeps blocks visible on very thin bars.
    int block = thick * 2 / 3 > 1 ? thick * 2 / 3 : 2;
    for (int at = 0; at < filled; at += block + 2) {
        int end = at + block < filled ? at + block : filled;
        if (end > length)
            end = length;
        RECT b = inner;
        if (vertical) {
            b.bottom = inner.bottom - at;
            b.top = inner.bottom - end;
        } else {
            b.left = inner.left + at;
            b.right = inner.left + end;
        }
        FillColour(dc, b, bar);
    }
}

LRESULT CALLBACK ProgressProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Handled ahead of Get, so the record is not used again after it is dropped.
    if (msg == WM_NCDESTROY) {
        g_progress.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    ProgressState& s = g_progress.Get(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { Paint(w, dc, s); }, painted))
        return painted;
    // Returns the previous position, as the position messages do, and repaints just when the
    // clamped value differs.
    auto setPos = [&](int v) {
        int old = s.pos;
        s.pos = Clamp(s, v);
        if (s.pos != old)
            InvalidateRect(w, nullptr, FALSE);
        return (LRESULT)old;
    };
    switch (msg) {
    case PBM_SETRANGE: {
        LRESULT old = (LRESULT)MAKELONG((WORD)s.low, (WORD)s.high);
        s.low = (int)LOWORD((DWORD)lp);
        s.high = (int)HIWORD((DWORD)lp);
        s.pos = Clamp(s, s.pos);
        InvalidateRect(w, nullptr, FALSE);
        return old;
    }
    case PBM_SETRANGE32: {
        // The old range is returned in two 16-bit halves, so a wide limit is cut: 70000 comes back
        // as 4464. PBM_GETRANGE gives the full values.
        LRESULT old = (LRESULT)MAKELONG((WORD)s.low, (WORD)s.high);
        s.low = (int)(INT)wp;
        s.high = (int)(INT)lp;
        s.pos = Clamp(s, s.pos);
        InvalidateRect(w, nullptr, FALSE);
        return old;
    }
    case PBM_GETRANGE:
        if (lp) {
            reinterpret_cast<PBRANGE*>(lp)->iLow = s.low;
            reinterpret_cast<PBRANGE*>(lp)->iHigh = s.high;
        }
        return wp ? s.low : s.high;
    case PBM_SETPOS: return setPos((int)(INT)wp);
    case PBM_DELTAPOS: return setPos(s.pos + (int)(INT)wp);
    case PBM_GETPOS: return s.pos;
    case PBM_SETSTEP: {
        int old = s.step;
        s.step = (int)(INT)wp;
        return old;
    }
    case PBM_STEPIT: {
        // Past the top the bar starts again from the bottom of its range.
        int next = s.pos + s.step;
        // With 0 to 100 and a step of 10, 95 goes to 105 and wraps to 5, while landing on 100
        // exactly stays there. A negative step wraps the other way, and setPos clamps whatever
        // still falls outside.
        if (next > s.high)
            next = s.low + (next - s.high);
        else if (next < s.low)
            next = s.high - (s.low - next);
        return setPos(next);
    }
    case PBM_SETBARCOLOR: {
        COLORREF old = s.bar;
        s.bar = (COLORREF)lp;
        InvalidateRect(w, nullptr, FALSE);
        return (LRESULT)old;
    }
    case PBM_SETBKCOLOR: {
        COLORREF old = s.back;
        s.back = (COLORREF)lp;
        InvalidateRect(w, nullptr, FALSE);
        return (LRESULT)old;
    }
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

WNDPROC KvUiProgressProc()
{
    return ProgressProc;
}

}  // namespace kvui
