// What the standard controls' window procedures share: per-window state kept beside the
// window (so that a subclassed control keeps its state across CallWindowProc), notifications to
// the parent, the parent's colours, the control font and the classic look's small drawings.
// Internal to platform/ui.
#pragma once

#include "platform/ui/KvUiControls.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace kvui {

// One state object per window of a control class, made on first use and dropped at
// WM_NCDESTROY by the class's window procedure.
template <class T>
class KvUiStates {
public:
    T* Find(HWND w)
    {
        auto it = m_states.find(w);
        return it == m_states.end() ? nullptr : it->second.get();
    }
    T& Get(HWND w)
    {
        std::unique_ptr<T>& p = m_states[w];
        if (!p)
            p = std::make_unique<T>();
        return *p;
    }
    void Drop(HWND w) { m_states.erase(w); }

private:
    std::unordered_map<HWND, std::unique_ptr<T>> m_states;
};

inline int Width(const RECT& r) { return r.right - r.left; }
inline int Height(const RECT& r) { return r.bottom - r.top; }
inline RECT Shrunk(RECT r, int dx, int dy)
{
    r.left += dx;
    r.top += dy;
    r.right -= dx;
    r.bottom -= dy;
    return r;
}
inline bool Inside(const RECT& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
// The paint messages every control answers alike: WM_ERASEBKGND (its paint covers the client
// area), WM_PAINT (into the DC wParam gives, when it gives one) and WM_PRINTCLIENT. True when
// msg was one of them; result is the answer.
template <class PaintFn>
bool PaintMessage(HWND w, UINT msg, WPARAM wp, PaintFn paint, LRESULT& result)
{
    result = 0;
    switch (msg) {
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = wp ? (HDC)wp : BeginPaint(w, &ps);
        paint(dc);
        if (!wp)
            EndPaint(w, &ps);
        return true;
    }
    case WM_PRINTCLIENT:
        paint((HDC)wp);
        return true;
    default:
        return false;
    }
}

inline int XOf(LPARAM l) { return (int)(SHORT)LOWORD((DWORD)l); }
inline int YOf(LPARAM l) { return (int)(SHORT)HIWORD((DWORD)l); }

DWORD StyleOf(HWND w);
int IdOf(HWND w);
std::string TextOf(HWND w);
// WM_COMMAND to the parent with the control's id and the code.
void NotifyParent(HWND w, int code);

// Asks the parent for the control's colours (WM_CTLCOLOR*); a parent that answers no brush gets
// the classic defaults set into the DC: window text on the window colour for edits and lists,
// on the 3D face for the others. ask replaces the parent (a drop-down list asks its combo box).
HBRUSH ControlColours(HWND w, HDC dc, UINT message, HWND ask = nullptr);

// The font a control draws with: the one WM_SETFONT gave it, else the GUI font.
HFONT ControlFont(HFONT set);

void FillColour(HDC dc, const RECT& r, COLORREF colour);
// Top and left in tl, bottom and right in br, one pixel wide.
void Frame(HDC dc, const RECT& r, COLORREF tl, COLORREF br);
// The classic two-ring edges, the rectangle shrinking by 2.
void RaisedEdge(HDC dc, RECT& r);  // buttons: highlight / dark shadow, light / shadow
void SunkenEdge(HDC dc, RECT& r);  // fields: shadow / highlight, dark shadow / light
// Text in the DC's current colours; disabled text is embossed (highlight below right, shadow).
void ControlText(HDC dc, const std::string& text, RECT r, UINT format, bool enabled);
// The check mark of a check box inside a 13 x 13 box whose top-left is (x, y).
void CheckMark(HDC dc, int x, int y, COLORREF colour);
// The classic radio button (12 x 12) at (x, y), with its dot when checked.
void RadioCircle(HDC dc, int x, int y, bool checked, bool whiteInside, COLORREF dot);
// The classic scroll bar arrow button and the dithered track.
void ArrowButton(HDC dc, RECT r, int direction, bool pushed, bool enabled);  // 0 up, 1 down, 2 left, 3 right
void DitherTrack(HDC dc, const RECT& r);

}  // namespace kvui

namespace kvui {

// The window procedures of the standard classes.
WNDPROC KvUiButtonProc();
WNDPROC KvUiStaticProc();
WNDPROC KvUiEditProc();
WNDPROC KvUiListBoxProc();
WNDPROC KvUiComboBoxProc();
WNDPROC KvUiProgressProc();
WNDPROC KvUiTrackbarProc();
WNDPROC KvUiToolTipProc();

}  // namespace kvui
