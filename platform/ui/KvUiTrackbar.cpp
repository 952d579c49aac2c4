// The trackbar class: a thumb on a sunken channel over a range, moved by the mouse (dragging
// the thumb, or paging towards a click on the channel) and the keys, each move reported to the
// parent with WM_HSCROLL (WM_VSCROLL for vertical bars) and the TB_ codes.
#include "platform/ui/KvUiCtlCommon.h"

namespace kvui {

namespace {

// WM_TIMER handling compares wp with this id, so that a timer with another id goes on to
// DefWindowProc.
constexpr UINT_PTR kRepeatTimer = 0x4B54;
// Odd on purpose of the arithmetic: 11 / 2 = 5 pixels lie on each side of the centre pixel, so a
// centre at 99 gives a thumb from 94 up to, but not including, 105.
constexpr int kThumbAlong = 11;

// One bar's state between messages. The range messages, TBM_SETPOS and SetPos all clamp, which
// keeps low <= pos <= high; the mapping functions below count on that order.
struct TrackState {
    int low = 0, high = 100, pos = 0;
    int line = 1, page = 20;
    // Set by TBM_SETPAGESIZE; from then on a change of range leaves page alone.
    bool pageSet = false;
    int ticFreq = 1;
    bool focused = false;
    bool dragging = false;
    // Distance along the bar from the thumb's centre to the pressed point. Subtracting it while
    // dragging keeps the thumb from jumping to centre itself under the pointer.
    int dragOffset = 0;
    int pagingCode = -1;  // TB_PAGEUP or TB_PAGEDOWN while the channel is held
    // A position in the bar's range, not a pixel.
    int pagingTarget = 0;
    // Lets WM_KEYUP send TB_ENDTRACK only after a key that this bar acted on.
    bool keyDown = false;
};

// State by window handle, fetched for each message and dropped at WM_NCDESTROY.
KvUiStates<TrackState> g_tracks;

bool Vertical(HWND w)
{
    return (StyleOf(w) & TBS_VERT) != 0;
}

// Geometry along the bar (x for horizontal bars) and across it.
struct Geometry {
    // Both ends are positions the centre can take, so the travel is end - start.
    int start, end;       // the thumb centre's travel along the bar
    int acrossTop, acrossBottom;  // the thumb across the bar
    int channelTop, channelBottom;
};

// Worked out afresh from the client area and style on each call, so nothing has to be updated
// after a resize. A horizontal 200 x 30 bar with ticks below gets margin 8, travel 8 to 191, a
// thumb 22 high cut to 21, across 2 to 23, and a channel from 10 to 14.
Geometry Layout(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    bool v = Vertical(w);
    int along = v ? Height(r) : Width(r), across = v ? Width(r) : Height(r);
    Geometry g;
    int margin = kThumbAlong / 2 + 3;
    g.start = margin;
    g.end = along - margin - 1;
    // A bar shorter than 17 pixels has no room for travel; start and end then coincide, and PosFor
    // answers with the low end.
    if (g.end < g.start)
        g.end = g.start;
    DWORD style = StyleOf(w);
    int tickRoom = (style & TBS_NOTICKS) ? 0 : 4;
    // Two pixels are kept free at each side, and four more for each row of ticks.
    int thumb = across - 4 - tickRoom * ((style & TBS_BOTH) ? 2 : 1);
    if (thumb > 21)
        thumb = 21;
    if (thumb < 6)
        thumb = 6;
    int top;
    if (style & TBS_BOTH)
        top = (across - thumb) / 2;
    else if (style & TBS_TOP)
        top = across - 2 - thumb;
    else
        top = 2;
    g.acrossTop = top;
    g.acrossBottom = top + thumb;
    int mid = top + thumb / 2;
    g.channelTop = mid - 2;
    g.channelBottom = mid + 2;
    return g;
}

// Maps the position linearly to a pixel, rounding down. With travel 8 to 191 and range 0 to 100,
// position 50 gives 8 + 50 * 183 / 100 = 99. The product is taken in 64 bits because a wide range
// times the travel can exceed an int.
int CentreFor(const Geometry& g, const TrackState& s)
{
    int range = s.high - s.low;
    // An empty range would divide by zero below.
    if (range <= 0)
        return g.start;
    return g.start + (int)((int64_t)(s.pos - s.low) * (g.end - g.start) / range);
}

// The inverse of CentreFor, rounded to the nearest position by adding half the travel: pixel 99
// gives (91 * 100 + 91) / 183 = 50. The final clamp takes care of a pointer dragged past either
// end.
int PosFor(const Geometry& g, const TrackState& s, int centre)
{
    int range = s.high - s.low, travel = g.end - g.start;
    if (range <= 0 || travel <= 0)
        return s.low;
    int p = s.low + (int)(((int64_t)(centre - g.start) * range + travel / 2) / travel);
    return p < s.low ? s.low : p > s.high ? s.high : p;
}

// Turns along/across coordinates into x/y, so that the layout and painting code need only one set
// of sums for both orientations.
RECT Oriented(HWND w, int a0, int c0, int a1, int c1)
{
    return Vertical(w) ? RECT{c0, a0, c1, a1} : RECT{a0, c0, a1, c1};
}

RECT ThumbRect(HWND w, const TrackState& s)
{
    Geometry g = Layout(w);
    int c = CentreFor(g, s);
    return Oriented(w, c - kThumbAlong / 2, g.acrossTop, c - kThumbAlong / 2 + kThumbAlong, g.acrossBottom);
}

// Reaches half a thumb beyond the centre's travel at both ends, so the thumb at low or high ends
// flush with the channel: for travel 8 to 191 the channel runs from 3 to 197.
RECT ChannelRect(HWND w)
{
    Geometry g = Layout(w);
    return Oriented(w, g.start - kThumbAlong / 2, g.channelTop, g.end + kThumbAlong / 2 + 1, g.channelBottom);
}

// The high word carries the position only for the two thumb codes, and just its low 16 bits; for
// other codes the parent has to ask with TBM_GETPOS. SendMessage runs the parent's handler before
// returning, so callers store the new position first.
void Report(HWND w, int code, int pos)
{
    HWND parent = GetParent(w);
    if (!parent)
        return;
    WPARAM wp = MAKEWPARAM((WORD)code, (WORD)((code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? pos : 0));
    SendMessage(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL, wp, (LPARAM)w);
}

// Returns whether the clamped position differs from the old one; WM_MOUSEMOVE uses this to report
// only real changes.
bool SetPos(HWND w, TrackState& s, int p)
{
    p = p < s.low ? s.low : p > s.high ? s.high : p;
    if (p == s.pos)
        return false;
    s.pos = p;
    InvalidateRect(w, nullptr, FALSE);
    return true;
}

// Applies one step and reports it even when the thumb is already at its end. Position 95 with page
// 20 and TB_PAGEDOWN gives 115, which SetPos cuts to 100.
void Move(HWND w, TrackState& s, int code)
{
    int p = s.pos;
    switch (code) {
    case TB_LINEUP: p -= s.line; break;
    case TB_LINEDOWN: p += s.line; break;
    case TB_PAGEUP: p -= s.page; break;
    case TB_PAGEDOWN: p += s.page; break;
    case TB_TOP: p = s.low; break;
    case TB_BOTTOM: p = s.high; break;
    default: break;
    }
    SetPos(w, s, p);
    Report(w, code, s.pos);
}

// Draws a plain block for vertical bars and for ticks on both sides, since neither has a single
// side to point at; the remaining horizontal bars get the pointed shape.
void PaintThumb(HWND w, HDC dc, RECT t, bool enabled)
{
    DWORD style = StyleOf(w);
    COLORREF face = GetSysColor(COLOR_3DFACE);
    if (style & TBS_BOTH || Vertical(w)) {
        RaisedEdge(dc, t);
        if (enabled)
            FillColour(dc, t, face);
        else
            DitherTrack(dc, t);
        return;
    }
    // The classic pointed thumb: a block with a five-row point towards the ticks.
    bool up = (style & TBS_TOP) != 0;
    // For the 11-pixel thumb the point takes 5 rows, which are taken off the body's height so that
    // the whole shape stays inside t.
    int w0 = Width(t), point = w0 / 2;
    RECT body = up ? RECT{t.left, t.top + point, t.right, t.bottom} : RECT{t.left, t.top, t.right, t.bottom - point};
    COLORREF hi = GetSysColor(COLOR_3DHILIGHT), sh = GetSysColor(COLOR_3DSHADOW), dk = GetSysColor(COLOR_3DDKSHADOW);
    FillColour(dc, Shrunk(body, 1, 1), enabled ? face : GetSysColor(COLOR_3DLIGHT));
    if (!up) {
        FillColour(dc, RECT{body.left, body.top, body.right - 1, body.top + 1}, hi);
        FillColour(dc, RECT{body.left, body.top, body.left + 1, body.bottom}, hi);
        FillColour(dc, RECT{body.right - 1, body.top, body.right, body.bottom}, dk);
        FillColour(dc, RECT{body.right - 2, body.top + 1, body.right - 1, body.bottom}, sh);
        // Each row is one pixel narrower at both sides: row 0 spans the full 11 pixels, row 4 the
        // middle 3.
        for (int k = 0; k < point; ++k) {
            int y = body.bottom + k;
            int l = t.left + k, rr = t.right - 1 - k;
            if (rr < l)
                break;
            FillColour(dc, RECT{l + 1, y, rr, y + 1}, enabled ? face : GetSysColor(COLOR_3DLIGHT));
            SetPixelV(dc, l, y, hi);
            SetPixelV(dc, rr, y, dk);
            // The shadow pixel is left out where it would land on the highlight at the left edge.
            if (rr - 1 > l)
                SetPixelV(dc, rr - 1, y, sh);
        }
    } else {
        FillColour(dc, RECT{body.left, body.bottom - 1, body.right, body.bottom}, dk);
        FillColour(dc, RECT{body.left, body.top, body.left + 1, body.bottom - 1}, hi);
        FillColour(dc, RECT{body.right - 1, body.top, body.right, body.bottom}, dk);
        FillColour(dc, RECT{body.right - 2, body.top, body.right - 1, body.bottom - 1}, sh);
        // Same narrowing as above, but the rows go upwards from the body's top edge.
        for (int k = 0; k < point; ++k) {
            int y = body.top - 1 - k;
            int l = t.left + k, rr = t.right - 1 - k;
            if (rr < l)
                break;
            FillColour(dc, RECT{l + 1, y, rr, y + 1}, enabled ? face : GetSysColor(COLOR_3DLIGHT));
            SetPixelV(dc, l, y, hi);
            SetPixelV(dc, rr, y, dk);
        }
    }
}

// Draws back to front: background, channel, ticks, thumb, focus rectangle. The background is
// filled here in full because the bar invalidates itself without asking for an erase.
void Paint(HWND w, HDC dc, TrackState& s)
{
    RECT r;
    GetClientRect(w, &r);
    HBRUSH brush = ControlColours(w, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &r, brush);
    bool enabled = IsWindowEnabled(w) != FALSE;
    RECT ch = ChannelRect(w);
    SunkenEdge(dc, ch);
    FillColour(dc, ch, GetSysColor(enabled ? COLOR_WINDOW : COLOR_3DFACE));
    DWORD style = StyleOf(w);
    Geometry g = Layout(w);
    if ((style & TBS_AUTOTICKS) && !(style & TBS_NOTICKS) && s.high > s.low && s.ticFreq > 0) {
        COLORREF tick = GetSysColor(COLOR_BTNTEXT);
        // Each tick borrows CentreFor through a copy of the state, so it lies exactly where the
        // thumb's centre would be. The high end gets a tick only if the spacing meets it: 0 to 100
        // by 30 marks 0, 30, 60 and 90.
        for (int p = s.low; p <= s.high; p += s.ticFreq) {
            TrackState at = s;
            at.pos = p;
            int c = CentreFor(g, at);
            bool both = (style & TBS_BOTH) != 0;
            if (both || !(style & TBS_TOP))
                FillColour(dc, Oriented(w, c, g.acrossBottom + 1, c + 1, g.acrossBottom + 4), tick);
            if (both || (style & TBS_TOP))
                FillColour(dc, Oriented(w, c, g.acrossTop - 4, c + 1, g.acrossTop - 1), tick);
        }
    }
    if (!(style & TBS_NOTHUMB))
        PaintThumb(w, dc, ThumbRect(w, s), enabled);
    if (s.focused) {
        RECT f = r;
        DrawFocusRect(dc, &f);
    }
}

int Along(HWND w, LPARAM lp)
{
    return Vertical(w) ? YOf(lp) : XOf(lp);
}

LRESULT CALLBACK TrackProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Handled before the state is fetched, so that Get is not called for a window whose entry was
    // just dropped.
    if (msg == WM_NCDESTROY) {
        g_tracks.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    TrackState& s = g_tracks.Get(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { Paint(w, dc, s); }, painted))
        return painted;
    // Default page: a fifth of the range, but at least 1, so a range of 0 to 3 still pages.
    auto fixPage = [&] {
        if (!s.pageSet) {
            s.page = (s.high - s.low) / 5;
            if (s.page < 1)
                s.page = 1;
        }
    };
    switch (msg) {
    case WM_GETDLGCODE:
        // Asks the dialog to leave the arrow keys to the bar instead of moving the focus with
        // them.
        return DLGC_WANTARROWS;
    case TBM_GETPOS:
        return s.pos;
    // Clamps and stores without telling the parent; notifications come only from user input. wp
    // says whether to redraw.
    case TBM_SETPOS: {
        int p = (int)(INT)lp;
        p = p < s.low ? s.low : p > s.high ? s.high : p;
        s.pos = p;
        if (wp)
            InvalidateRect(w, nullptr, FALSE);
        return 0;
    }
    case TBM_GETRANGEMIN:
        return s.low;
    case TBM_GETRANGEMAX:
        return s.high;
    case TBM_SETRANGE:
        // Both ends arrive packed as signed 16-bit halves. The fall-through shares the clamping
        // below, where the tests on msg keep this message from reading lp again as a single end.
        s.low = (int)(SHORT)LOWORD((DWORD)lp);
        s.high = (int)(SHORT)HIWORD((DWORD)lp);
        [[fallthrough]];
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        if (msg == TBM_SETRANGEMIN)
            s.low = (int)(INT)lp;
        if (msg == TBM_SETRANGEMAX)
            s.high = (int)(INT)lp;
        // The high end gives way: setting the minimum to 50 on a 0 to 40 bar leaves 50 to 50, and
        // the position follows.
        if (s.high < s.low)
            s.high = s.low;
        s.pos = s.pos < s.low ? s.low : s.pos > s.high ? s.high : s.pos;
        fixPage();
        if (wp)
            InvalidateRect(w, nullptr, FALSE);
        return 0;
    case TBM_SETTICFREQ:
        s.ticFreq = (int)(INT)wp;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case TBM_SETPAGESIZE: {
        int old = s.page;
        s.page = (int)(INT)lp;
        s.pageSet = true;
        return old;
    }
    case TBM_GETPAGESIZE:
        return s.page;
    case TBM_SETLINESIZE: {
        int old = s.line;
        s.line = (int)(INT)lp;
        return old;
    }
    case TBM_GETLINESIZE:
        return s.line;
    case TBM_GETTHUMBRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = ThumbRect(w, s);
        return 0;
    case TBM_GETCHANNELRECT:
        if (lp)
            *reinterpret_cast<RECT*>(lp) = ChannelRect(w);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != w)
            SetFocus(w);
        // Capture keeps the moves and the release coming when the pointer leaves the bar.
        SetCapture(w);
        RECT t = ThumbRect(w, s);
        Geometry g = Layout(w);
        int a = Along(w, lp);
        int tStart = Vertical(w) ? t.top : t.left, tEnd = Vertical(w) ? t.bottom : t.right;
        if (a >= tStart && a < tEnd) {
            s.dragging = true;
            s.dragOffset = a - CentreFor(g, s);
            InvalidateRect(w, nullptr, FALSE);
            return 0;
        }
        // A press on the channel pages once at once, then again after 300 ms for as long as the
        // target is not reached.
        s.pagingTarget = PosFor(g, s, a);
        s.pagingCode = a < tStart ? TB_PAGEUP : TB_PAGEDOWN;
        Move(w, s, s.pagingCode);
        SetTimer(w, kRepeatTimer, 300, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.dragging) {
            Geometry g = Layout(w);
            if (SetPos(w, s, PosFor(g, s, Along(w, lp) - s.dragOffset)))
                Report(w, TB_THUMBTRACK, s.pos);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.dragging) {
            // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken for
            // an interrupted drag and send a second TB_ENDTRACK.
            s.dragging = false;
            if (GetCapture() == w)
                ReleaseCapture();
            Report(w, TB_THUMBPOSITION, s.pos);
            Report(w, TB_ENDTRACK, s.pos);
            InvalidateRect(w, nullptr, FALSE);
        } else if (s.pagingCode >= 0) {
            // Reset first for the same reason as in the drag branch.
            s.pagingCode = -1;
            KillTimer(w, kRepeatTimer);
            if (GetCapture() == w)
                ReleaseCapture();
            Report(w, TB_ENDTRACK, s.pos);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The capture went elsewhere in the middle of a gesture: it ends here, keeping the
        // position reached so far.
        if ((HWND)lp != w && (s.dragging || s.pagingCode >= 0)) {
            s.dragging = false;
            s.pagingCode = -1;
            KillTimer(w, kRepeatTimer);
            Report(w, TB_ENDTRACK, s.pos);
        }
        return 0;
    case WM_TIMER:
        if (wp == kRepeatTimer) {
            // Paging stops when the thumb reaches the point that was pressed.
            bool more = s.pagingCode == TB_PAGEUP ? s.pos > s.pagingTarget
                                                  : s.pagingCode == TB_PAGEDOWN && s.pos < s.pagingTarget;
            // The last page may pass the target: from 0 towards 50 by 20 the thumb stops at 60.
            // pagingCode stays set so that the button's release still sends TB_ENDTRACK.
            if (!more) {
                KillTimer(w, kRepeatTimer);
                return 0;
            }
            Move(w, s, s.pagingCode);
            // Setting the same id again replaces the first 300 ms wait with the faster repeat.
            SetTimer(w, kRepeatTimer, 100, nullptr);
            return 0;
        }
        break;
    case WM_KEYDOWN: {
        int code = -1;
        switch (wp) {
        case VK_LEFT:
        case VK_UP: code = TB_LINEUP; break;
        case VK_RIGHT:
        case VK_DOWN: code = TB_LINEDOWN; break;
        case VK_PRIOR: code = TB_PAGEUP; break;
        case VK_NEXT: code = TB_PAGEDOWN; break;
        case VK_HOME: code = TB_TOP; break;
        case VK_END: code = TB_BOTTOM; break;
        default: break;
        }
        // Other keys go to DefWindowProc and leave keyDown untouched.
        if (code < 0)
            break;
        s.keyDown = true;
        Move(w, s, code);
        return 0;
    }
    case WM_KEYUP:
        if (s.keyDown) {
            s.keyDown = false;
            Report(w, TB_ENDTRACK, s.pos);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        s.focused = msg == WM_SETFOCUS;
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

// Gives code outside this unit the window procedure, which has internal linkage.
WNDPROC KvUiTrackbarProc()
{
    return TrackProc;
}

}  // namespace kvui
