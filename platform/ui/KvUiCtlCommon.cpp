/*
 * Gives the controls their common plumbing and their pixel-level drawing. The helpers at the top
 * read a window's style, id and text, report to the parent and settle colours and font before a
 * paint. The drawing below is layered: FillColour paints a rectangle, Frame builds a ring from
 * four of them, the edge functions nest two rings, and ArrowButton combines edge, face and arrow.
 * The functions keep no state between calls.
 */
#include "platform/ui/KvUiCtlCommon.h"

#include <vector>

namespace kvui {

DWORD StyleOf(HWND w)
{
    return (DWORD)GetWindowLong(w, GWL_STYLE);
}

int IdOf(HWND w)
{
    return GetDlgCtrlID(w);
}

std::string TextOf(HWND w)
{
    int n = GetWindowTextLength(w);
    // One byte more than the length, because GetWindowText counts the terminator in its limit:
    // "OK" needs a buffer of 3 and returns 2, to which the string is then cut.
    std::string s((size_t)(n > 0 ? n : 0) + 1, '\0');
    int got = GetWindowText(w, s.data(), (int)s.size());
    s.resize((size_t)(got > 0 ? got : 0));
    return s;
}

void NotifyParent(HWND w, int code)
{
    HWND parent = GetParent(w);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM((WORD)IdOf(w), (WORD)code), (LPARAM)w);
}

HBRUSH ControlColours(HWND w, HDC dc, UINT message, HWND ask)
{
    HWND parent = ask ? ask : GetParent(w);
    // The parent may set text and background colours in the DC while it handles the message, so
    // when it returns a brush the DC is left as it is.
    HBRUSH brush = parent ? (HBRUSH)SendMessage(parent, message, (WPARAM)dc, (LPARAM)w) : nullptr;
    if (brush)
        return brush;
    bool field = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_3DFACE));
    return GetSysColorBrush(field ? COLOR_WINDOW : COLOR_3DFACE);
}

HFONT ControlFont(HFONT set)
{
    return set ? set : (HFONT)GetStockObject(DEFAULT_GUI_FONT);
}

void FillColour(HDC dc, const RECT& r, COLORREF colour)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // An opaque ExtTextOut with no characters fills the rectangle with the background colour, so
    // no brush has to be made and deleted. The old colour goes back because later text drawing in
    // this DC uses it.
    COLORREF old = SetBkColor(dc, colour);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
    SetBkColor(dc, old);
}

void Frame(HDC dc, const RECT& r, COLORREF tl, COLORREF br)
{
    int w = Width(r), h = Height(r);
    if (w <= 0 || h <= 0)
        return;
    // The top and left strips stop one pixel short while the right and bottom strips run the full
    // length, so the top-right and bottom-left corners take br.
    FillColour(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, tl);
    FillColour(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, tl);
    FillColour(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, br);
    FillColour(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, br);
}

void RaisedEdge(HDC dc, RECT& r)
{
    Frame(dc, r, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DDKSHADOW));
    r = Shrunk(r, 1, 1);
    Frame(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DSHADOW));
    r = Shrunk(r, 1, 1);
}

void SunkenEdge(HDC dc, RECT& r)
{
    Frame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
    r = Shrunk(r, 1, 1);
    Frame(dc, r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    r = Shrunk(r, 1, 1);
}

void ControlText(HDC dc, const std::string& text, RECT r, UINT format, bool enabled)
{
    if (enabled) {
        DrawText(dc, text.c_str(), (int)text.size(), &r, format);
        return;
    }
    // With an opaque background the second DrawText would wipe out the highlight copy that the
    // first one drew one pixel lower and to the right.
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    RECT shifted = r;
    shifted.left += 1;
    shifted.top += 1;
    shifted.right += 1;
    shifted.bottom += 1;
    DrawText(dc, text.c_str(), (int)text.size(), &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_3DSHADOW));
    DrawText(dc, text.c_str(), (int)text.size(), &r, format);
    SetTextColor(dc, old);
    SetBkMode(dc, mode);
}

// Column 2 is the lowest point: kTop 4 fills x + 5 from y + 8 to y + 10. Column 6 ends the long
// arm at x + 9, from y + 4 to y + 6.
void CheckMark(HDC dc, int x, int y, COLORREF colour)
{
    // Seven columns, three pixels tall each: the short arm falls to the bottom, the long arm
    // rises to the top right, inside the box's 9 x 9 field.
    static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
    for (int c = 0; c < 7; ++c)
        FillColour(dc, RECT{x + 3 + c, y + 3 + kTop[c] + 1, x + 4 + c, y + 3 + kTop[c] + 4}, colour);
}

void RadioCircle(HDC dc, int x, int y, bool checked, bool whiteInside, COLORREF dot)
{
    // S shadow, D dark shadow (outer and inner top-left arcs), H highlight, L light (bottom-right
    // arcs), W the inside.
    static const char* const kRows[12] = {
        "....SSSS....", "..SSDDDDSS..", ".SDDWWWWDDH.", ".SDWWWWWWLH.",
        "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH", "SDWWWWWWWWLH",
        ".SDWWWWWWLH.", ".SLLWWWWLLH.", "..HHLLLLHH..", "....HHHH....",
    };
    static const char* const kDot[4] = {".XX.", "XXXX", "XXXX", ".XX."};
    const COLORREF shadow = GetSysColor(COLOR_3DSHADOW);
    const COLORREF darkShadow = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF highlight = GetSysColor(COLOR_3DHILIGHT);
    const COLORREF light = GetSysColor(COLOR_3DLIGHT);
    const COLORREF inside = GetSysColor(whiteInside ? COLOR_WINDOW : COLOR_3DFACE);
    auto colourOf = [&](char c) {
        switch (c) {
        case 'S': return shadow;
        case 'D': return darkShadow;
        case 'H': return highlight;
        case 'L': return light;
        default: return inside;
        }
    };
    // Cells marked '.' are skipped, so the background already painted shows around the circle.
    for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 12; ++i) {
            char c = kRows[j][i];
            if (c != '.')
                SetPixelV(dc, x + i, y + j, colourOf(c));
        }
    if (checked)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                if (kDot[j][i] == 'X')
                    SetPixelV(dc, x + 4 + i, y + 4 + j, dot);
}

namespace {

void Arrow(HDC dc, int direction, int cx, int cy, COLORREF colour)
{
    // A triangle of four rows (7, 5, 3, 1 pixels), its tip towards the direction.
    for (int k = 0; k < 4; ++k) {
        // For direction 0, k = 0 gives the 7 pixel base at cy + 1 and k = 3 the single tip pixel
        // at cy - 2; the other directions mirror or turn this.
        int span = 3 - k;
        switch (direction) {
        case 0: FillColour(dc, RECT{cx - span, cy + 1 - k, cx + span + 1, cy + 2 - k}, colour); break;
        case 1: FillColour(dc, RECT{cx - span, cy - 1 + k, cx + span + 1, cy + k}, colour); break;
        case 2: FillColour(dc, RECT{cx + 1 - k, cy - span, cx + 2 - k, cy + span + 1}, colour); break;
        default: FillColour(dc, RECT{cx - 1 + k, cy - span, cx + k, cy + span + 1}, colour); break;
        }
    }
}

}  // namespace

void ArrowButton(HDC dc, RECT r, int direction, bool pushed, bool enabled)
{
    if (pushed) {
        Frame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
        r = Shrunk(r, 1, 1);
    } else {
        RaisedEdge(dc, r);
    }
    FillColour(dc, r, GetSysColor(COLOR_3DFACE));
    // The extra pixel makes the arrow move when pushed. For a width of 16 the raised face starts
    // at left + 2 and is 12 wide, centre left + 7; the pushed face starts at left + 1 and is 14
    // wide, also left + 7, so the added 1 gives left + 8.
    int cx = r.left + (Width(r) - 1) / 2 + (pushed ? 1 : 0);
    int cy = r.top + (Height(r) - 1) / 2 + (pushed ? 1 : 0);
    if (!enabled) {
        Arrow(dc, direction, cx + 1, cy + 1, GetSysColor(COLOR_3DHILIGHT));
        Arrow(dc, direction, cx, cy, GetSysColor(COLOR_3DSHADOW));
    } else {
        Arrow(dc, direction, cx, cy, GetSysColor(COLOR_BTNTEXT));
    }
}

void DitherTrack(HDC dc, const RECT& r)
{
    COLORREF a = GetSysColor(COLOR_3DHILIGHT), b = GetSysColor(COLOR_3DFACE);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            SetPixelV(dc, x, y, ((x + y) & 1) ? b : a);
}

}  // namespace kvui
