// The button class: push buttons, check boxes, radio buttons, group boxes and owner-drawn
// buttons. The procedure keeps the check and push state that BM_GETSTATE reports, whoever
// paints, so a subclass that draws for itself still relies on it.
#include "platform/ui/KvUiCtlCommon.h"

namespace kvui {

namespace {

// Runs the button styles from one window procedure, with a state record per window held in
// g_buttons. ButtonProc offers a message to the painting code first and then switches on it; mouse
// and keyboard presses go through SetPushed for the pressed look and end in Click, which changes
// the check and tells the parent. The automatic styles change their check by sending BM_SETCHECK
// to the window, so a subclass procedure sees the change too. The record is dropped at
// WM_NCDESTROY, so a handler must not use it once the window may be gone.
struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool tracking = false;  // left button pressed on the button, mouse captured
    bool spaceDown = false;
    HFONT font = nullptr;
    HANDLE image = nullptr;
};

KvUiStates<ButtonState> g_buttons;

// The type is a number in the low bits of the style, not a set of flags, so it is masked out and
// compared with ==.
LONG TypeOf(HWND w)
{
    return (LONG)(StyleOf(w) & BS_TYPEMASK);
}

bool IsCheckType(LONG t)
{
    return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE;
}
bool IsRadioType(LONG t)
{
    return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}
// BS_OWNERDRAW is not counted here; WM_GETDLGCODE adds it by hand where the two should be treated
// alike.
bool IsPushType(LONG t)
{
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX || t == BS_USERBUTTON;
}

// Decides on the extra notifications: hilite, unhilite, focus and double click. BN_CLICKED does
// not depend on it, as Click sends that without asking.
bool Notifies(HWND w)
{
    LONG t = TypeOf(w);
    return (StyleOf(w) & BS_NOTIFY) || t == BS_OWNERDRAW || t == BS_USERBUTTON;
}

void Repaint(HWND w)
{
    InvalidateRect(w, nullptr, FALSE);
}

// Mouse, keyboard and BM_SETSTATE all change the pushed flag through here. The early return keeps
// mouse moves inside a held button, and key repeat, from notifying and repainting again. The flag
// is stored before the parent is told, so a BM_GETSTATE from its handler reads the new value.
void SetPushed(HWND w, ButtonState& s, bool pushed)
{
    if (s.pushed == pushed)
        return;
    s.pushed = pushed;
    if (Notifies(w))
        NotifyParent(w, pushed ? BN_HILITE : BN_UNHILITE);
    Repaint(w);
}

// Other button types keep their check at zero, so BM_SETCHECK does nothing to a push button or a
// group box.
void SetCheck(HWND w, ButtonState& s, UINT value)
{
    LONG t = TypeOf(w);
    if (!IsCheckType(t) && !IsRadioType(t))
        return;
    // A two-state button has no third value, so 2 becomes checked.
    if (value == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE)
        value = BST_CHECKED;
    // Keeps the value within the two bits that BM_GETSTATE gives to the check, clear of the pushed
    // and focus bits: a 5 is stored as 1.
    value &= 3;
    // Done before the comparison below, so clearing a radio button that is already clear still
    // takes its tab stop away.
    if (IsRadioType(t)) {
        // The checked button of a group is the one Tab reaches.
        DWORD style = StyleOf(w);
        DWORD wanted = value ? (style | WS_TABSTOP) : (style & ~(DWORD)WS_TABSTOP);
        if (wanted != style)
            SetWindowLong(w, GWL_STYLE, (LONG)wanted);
    }
    if (s.check != value) {
        s.check = value;
        Repaint(w);
    }
}

// The auto radio button's group: back over the previous siblings to the one with WS_GROUP,
// then forward until the next WS_GROUP; every radio button of it is set, this one checked.
void CheckInGroup(HWND w)
{
    HWND first = w;
    while (!(StyleOf(first) & WS_GROUP)) {
        HWND prev = GetWindow(first, GW_HWNDPREV);
        // With no WS_GROUP in front, the group begins at the first sibling.
        if (!prev)
            break;
        first = prev;
    }
    for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
        // The first button usually carries WS_GROUP itself and must not end the loop. With A
        // (group), B, C (group) and D, a click on B starts at A, handles A and B, and stops at C.
        if (c != first && (StyleOf(c) & WS_GROUP))
            break;
        // Asks the window rather than reading its style, since the low style bits mean something
        // else in another class; a label among the buttons is skipped this way.
        if (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessage(c, BM_SETCHECK, c == w ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// The check changes before BN_CLICKED goes out, so the parent's handler reads the new value. The
// types without AUTO only notify and leave the check to the parent. BS_AUTO3STATE goes 0, 1, 2 and
// back to 0. The state is not touched after the notification, whose handler may destroy the
// window.
void Click(HWND w, ButtonState& s)
{
    LONG t = TypeOf(w);
    if (t == BS_AUTOCHECKBOX)
        SendMessage(w, BM_SETCHECK, s.check ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (t == BS_AUTO3STATE)
        SendMessage(w, BM_SETCHECK, (s.check + 1) % 3, 0);
    else if (t == BS_AUTORADIOBUTTON)
        CheckInGroup(w);
    NotifyParent(w, BN_CLICKED);
}

UINT DrawTextFormat(DWORD style, bool push)
{
    UINT f = 0;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so the mask gives four cases; zero means no
    // choice was made, which centres a push button and puts other labels on the left. BS_VCENTER
    // is built the same way from BS_TOP and BS_BOTTOM.
    switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= push ? DT_CENTER : DT_LEFT; break;
    }
    switch (style & BS_VCENTER) {
    case BS_TOP: f |= DT_TOP; break;
    case BS_BOTTOM: f |= DT_BOTTOM; break;
    default: f |= DT_VCENTER; break;
    }
    f |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    return f;
}

// The label, its image when the style asks for one; answers the rectangle the text took for a
// focus rectangle around it.
RECT DrawLabel(HWND w, HDC dc, const ButtonState& s, RECT r, bool push, bool enabled)
{
    DWORD style = StyleOf(w);
    // If the handle is not a readable bitmap, the text is drawn instead. The image is centred
    // whatever the alignment bits say.
    if ((style & BS_BITMAP) && s.image) {
        BITMAP bm{};
        if (GetObject((HBITMAP)s.image, sizeof bm, &bm)) {
            // A negative height marks a top-down bitmap; the size is the same.
            int bh = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
            int x = r.left + (Width(r) - bm.bmWidth) / 2, y = r.top + (Height(r) - bh) / 2;
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, (HBITMAP)s.image);
            BitBlt(dc, x, y, bm.bmWidth, bh, mem, 0, 0, SRCCOPY);
            // The bitmap is taken out of the memory DC before that is deleted, as it belongs to
            // the caller and may be needed in another DC.
            SelectObject(mem, old);
            DeleteDC(mem);
            return RECT{x, y, x + bm.bmWidth, y + bh};
        }
    }
    std::string text = TextOf(w);
    UINT format = DrawTextFormat(style, push);
    RECT measured = r;
    // DT_CALCRECT measures without drawing and overwrites the rectangle it is given, hence the
    // copy.
    DrawText(dc, text.c_str(), (int)text.size(), &measured, format | DT_CALCRECT);
    // Where the text lands inside r, for the focus rectangle.
    int tw = Width(measured), th = Height(measured);
    // Starts at the left and top, because DT_LEFT and DT_TOP are zero and cannot be tested for.
    // For a centred text 40 wide in a rectangle 100 wide, left moves in by 30.
    RECT at = r;
    if (format & DT_CENTER)
        at.left = r.left + (Width(r) - tw) / 2;
    else if (format & DT_RIGHT)
        at.left = r.right - tw;
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so a label of several lines
    // stays at the top.
    if ((format & DT_VCENTER) && (format & DT_SINGLELINE))
        at.top = r.top + (Height(r) - th) / 2;
    else if (format & DT_BOTTOM)
        at.top = r.bottom - th;
    at.right = at.left + tw;
    at.bottom = at.top + th;
    ControlText(dc, text, r, format, enabled);
    return at;
}

void PaintPush(HWND w, HDC dc, const ButtonState& s, RECT r, bool enabled)
{
    DWORD style = StyleOf(w);
    bool isDefault = TypeOf(w) == BS_DEFPUSHBUTTON;
    // Down covers two cases that look different below: pressed at this moment, or a push-like
    // check or radio button that is checked.
    bool down = s.pushed || ((style & BS_PUSHLIKE) && s.check);
    // The flat style draws the same frame up or down; only the shifted label below shows the
    // press.
    if (style & BS_FLAT) {
        Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        r = Shrunk(r, 1, 1);
        FillColour(dc, r, GetSysColor(COLOR_3DFACE));
    } else {
        if (isDefault || s.pushed) {
            // The default button (and a pressed one, which holds the focus) has a black frame.
            Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
            r = Shrunk(r, 1, 1);
        }
        if (down && s.pushed) {
            Frame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
            r = Shrunk(r, 1, 1);
            FillColour(dc, r, GetSysColor(COLOR_3DFACE));
            r = Shrunk(r, 1, 1);
        } else if (down) {
            SunkenEdge(dc, r);
            DitherTrack(dc, r);
        } else {
            RaisedEdge(dc, r);
            FillColour(dc, r, GetSysColor(COLOR_3DFACE));
        }
    }
    RECT content = r;
    // All four sides move by one, so the label shifts without changing its size. The focus
    // rectangle uses r and stays where it is.
    if (down) {
        content.left += 1;
        content.top += 1;
        content.right += 1;
        content.bottom += 1;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(w, dc, s, content, true, enabled);
    if (s.focused && enabled) {
        RECT f = Shrunk(r, 1, 1);
        DrawFocusRect(dc, &f);
    }
}

void PaintCheckOrRadio(HWND w, HDC dc, const ButtonState& s, RECT r, bool enabled, HBRUSH brush)
{
    DWORD style = StyleOf(w);
    FillRect(dc, &r, brush);
    bool radio = IsRadioType(TypeOf(w));
    int box = radio ? 12 : 13;
    // A check box in a client area 20 high starts (20 - 13) / 2 = 3 below the top.
    int y = r.top + (Height(r) - box) / 2;
    if ((style & BS_VCENTER) == BS_TOP)
        y = r.top;
    else if ((style & BS_VCENTER) == BS_BOTTOM)
        y = r.bottom - box;
    bool leftText = (style & BS_LEFTTEXT) != 0;
    // With a width of 100, a check box on the left leaves the text from 17 on; with BS_LEFTTEXT
    // the box starts at 87 and the text ends at 83.
    int x = leftText ? r.right - box : r.left;
    RECT text = r;
    if (leftText)
        text.right = x - 4;
    else
        text.left = x + box + 4;
    // The inside turns to the face colour while pressed, which is the feedback for a press, and
    // also while disabled.
    bool whiteInside = enabled && !s.pushed;
    COLORREF mark = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    if (radio) {
        RadioCircle(dc, x, y, s.check != 0, whiteInside, mark);
    } else {
        RECT b{x, y, x + 13, y + 13};
        if (style & BS_FLAT) {
            Frame(dc, b, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
            b = Shrunk(b, 1, 1);
            FillColour(dc, Shrunk(b, 1, 1), GetSysColor(COLOR_WINDOW));
            Frame(dc, b, GetSysColor(whiteInside ? COLOR_WINDOW : COLOR_3DFACE),
                  GetSysColor(whiteInside ? COLOR_WINDOW : COLOR_3DFACE));
        } else {
            SunkenEdge(dc, b);
        }
        FillColour(dc, b, GetSysColor(whiteInside ? COLOR_WINDOW : COLOR_3DFACE));
        if (s.check == BST_CHECKED) {
            CheckMark(dc, x, y, mark);
        } else if (s.check == BST_INDETERMINATE) {
            CheckMark(dc, x, y, GetSysColor(COLOR_3DSHADOW));
        }
    }
    SetBkMode(dc, TRANSPARENT);
    RECT at = DrawLabel(w, dc, s, text, false, enabled);
    // An empty label has no width and gets no focus rectangle.
    if (s.focused && enabled && Width(at) > 0) {
        RECT f{at.left - 1, at.top - 1, at.right + 1, at.bottom + 1};
        DrawFocusRect(dc, &f);
    }
}

void PaintGroup(HWND w, HDC dc, const ButtonState& s, RECT r, bool enabled, HBRUSH brush)
{
    std::string text = TextOf(w);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The frame's top line runs through the middle of the caption's height, so the frame starts
    // there and not at the top of the window.
    int mid = r.top + tm.tmHeight / 2;
    RECT frame{r.left, mid, r.right, r.bottom};
    // An etched frame: a shadow rectangle with a highlight one a pixel below and right.
    Frame(dc, RECT{frame.left, frame.top, frame.right - 1, frame.bottom - 1},
          GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
    Frame(dc, RECT{frame.left + 1, frame.top + 1, frame.right, frame.bottom},
          GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DHILIGHT));
    Frame(dc, RECT{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1},
          GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
    if (!text.empty()) {
        SIZE ext{};
        GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &ext);
        // Filled over the frame to open a gap in its top line. A caption 50 wide clears 8 to 62
        // and is written from 10, leaving two pixels on either side.
        RECT label{r.left + 8, r.top, r.left + 8 + ext.cx + 4, r.top + tm.tmHeight};
        FillRect(dc, &label, brush);
        label.left += 2;
        SetBkMode(dc, TRANSPARENT);
        ControlText(dc, text, label, DT_LEFT | DT_TOP | DT_SINGLELINE, enabled);
    }
    (void)s;
}

void Paint(HWND w, HDC dc, ButtonState& s)
{
    RECT r;
    GetClientRect(w, &r);
    bool enabled = IsWindowEnabled(w) != FALSE;
    LONG t = TypeOf(w);
    // Selected before any branch, as measuring and owner drawing depend on it, and put back at the
    // end because the DC is the caller's.
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s.font));
    if (t == BS_OWNERDRAW) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_BUTTON;
        di.CtlID = (UINT)IdOf(w);
        di.itemID = 0;
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focused ? ODS_FOCUS : 0) |
                       (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = w;
        di.hDC = dc;
        di.rcItem = r;
        HWND parent = GetParent(w);
        if (parent)
            SendMessage(parent, WM_DRAWITEM, (WPARAM)di.CtlID, (LPARAM)&di);
    } else if (IsCheckType(t) || IsRadioType(t)) {
        HBRUSH brush = ControlColours(w, dc, WM_CTLCOLORSTATIC);
        if (StyleOf(w) & BS_PUSHLIKE) {
            PaintPush(w, dc, s, r, enabled);
        } else {
            PaintCheckOrRadio(w, dc, s, r, enabled, brush);
        }
    } else if (t == BS_GROUPBOX) {
        HBRUSH brush = ControlColours(w, dc, WM_CTLCOLORSTATIC);
        PaintGroup(w, dc, s, r, enabled, brush);
    } else {
        // Called for its effect on the DC; the brush is not used, since PaintPush fills with the
        // system face colour.
        ControlColours(w, dc, WM_CTLCOLORBTN);
        PaintPush(w, dc, s, r, enabled);
    }
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK ButtonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Comes before Get, so the last message of a window does not look up the record again after it
    // was dropped.
    if (msg == WM_NCDESTROY) {
        g_buttons.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    ButtonState& s = g_buttons.Get(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { Paint(w, dc, s); }, painted))
        return painted;
    // Read again for each message, since BM_SETSTYLE can change the type of a living button.
    LONG t = TypeOf(w);
    switch (msg) {
    // The dialog manager finds the default button and the radio groups by these answers, and
    // CheckInGroup relies on DLGC_RADIOBUTTON to find its members.
    case WM_GETDLGCODE:
        if (t == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadioType(t))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (t == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPushType(t) || t == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case WM_NCHITTEST:
        // Lets the mouse through to the controls that the group box surrounds.
        if (t == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProc(w, msg, wp, lp);
    case BM_GETCHECK:
        return (IsCheckType(t) || IsRadioType(t)) ? s.check : 0;
    case BM_SETCHECK:
        SetCheck(w, s, (UINT)wp);
        return 0;
    case BM_GETSTATE:
        // A checked button that is pressed and has the focus answers 1 + 4 + 8 = 13.
        return (LRESULT)(s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0));
    case BM_SETSTATE:
        SetPushed(w, s, wp != 0);
        return 0;
    case BM_SETSTYLE: {
        // Replaces the low word, which holds the button bits, and keeps the window bits above it:
        // 0x50010001 with a new style of 0 becomes 0x50010000.
        DWORD style = (StyleOf(w) & ~(DWORD)0xFFFF) | (DWORD)(wp & 0xFFFF);
        SetWindowLong(w, GWL_STYLE, (LONG)style);
        if (LOWORD((DWORD)lp))
            Repaint(w);
        return 0;
    }
    case BM_CLICK:
        if (IsWindowEnabled(w)) {
            // Plays a real press and release at point 0, 0, so focus, notifications and subclass
            // procedures take the same path as with the mouse.
            SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            SendMessage(w, WM_LBUTTONUP, 0, 0);
        }
        return 0;
    case BM_GETIMAGE:
        return (LRESULT)s.image;
    case BM_SETIMAGE: {
        // The button does not own the image: it deletes neither handle and gives the old one back
        // to the caller.
        HANDLE old = s.image;
        s.image = (HANDLE)lp;
        Repaint(w);
        return (LRESULT)old;
    }
    case WM_SETFONT:
        s.font = (HFONT)wp;
        if (lp)
            Repaint(w);
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case WM_LBUTTONDBLCLK:
        // A radio button stops after the notification. Other types go on to the press below, so
        // the second of two quick clicks on a check box counts as well.
        if (IsRadioType(t) || Notifies(w)) {
            NotifyParent(w, BN_DOUBLECLICKED);
            if (IsRadioType(t))
                return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        if (t == BS_GROUPBOX)
            return 0;
        if (GetFocus() != w)
            SetFocus(w);
        // With the capture, moves and the release still arrive when the mouse has left the button,
        // which is how dragging off cancels a click.
        SetCapture(w);
        s.tracking = true;
        SetPushed(w, s, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s.tracking && GetCapture() == w) {
            RECT r;
            GetClientRect(w, &r);
            SetPushed(w, s, Inside(r, XOf(lp), YOf(lp)));
        }
        return 0;
    case WM_LBUTTONUP:
        if (s.tracking) {
            bool wasPushed = s.pushed;
            RECT r;
            GetClientRect(w, &r);
            bool inside = Inside(r, XOf(lp), YOf(lp));
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back here at once; that
            // handler must not see a press still in progress.
            s.tracking = false;
            if (GetCapture() == w)
                ReleaseCapture();
            SetPushed(w, s, false);
            // Needs both the pressed look at the last move and a release inside, so letting go
            // outside the button does nothing.
            if (wasPushed && inside)
                Click(w, s);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the mouse, so the press ends without a click.
        if (s.tracking && (HWND)lp != w) {
            s.tracking = false;
            SetPushed(w, s, false);
        }
        return 0;
    case WM_KEYDOWN:
        // A space during a mouse press is ignored, so one press cannot give two clicks. The click
        // itself waits for the key to come up.
        if (wp == VK_SPACE && !s.tracking) {
            s.spaceDown = true;
            SetPushed(w, s, true);
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wp == VK_SPACE && s.spaceDown && !s.tracking) {
            s.spaceDown = false;
            bool wasPushed = s.pushed;
            SetPushed(w, s, false);
            if (wasPushed)
                Click(w, s);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        s.focused = true;
        Repaint(w);
        if (Notifies(w))
            NotifyParent(w, BN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        // Forgets the space key, so releasing it after the focus has moved does not click. A mouse
        // press is left to the capture messages.
        s.spaceDown = false;
        if (s.pushed && !s.tracking)
            SetPushed(w, s, false);
        Repaint(w);
        if (Notifies(w))
            NotifyParent(w, BN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        Repaint(w);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(w, msg, wp, lp);
        Repaint(w);
        return r;
    }
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

// ButtonProc is local to this file; other code gets at it through this function.
WNDPROC KvUiButtonProc()
{
    return ButtonProc;
}

}  // namespace kvui
