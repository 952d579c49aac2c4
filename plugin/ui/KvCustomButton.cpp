/*
 * Handles a button's painting, mouse and space key itself, and leaves the check state, push state
 * and text to the standard button procedure. State changes travel as BM_SETSTATE and BM_SETCHECK
 * messages through WindowProc, which drops those that change nothing and passes the others to the
 * standard procedure under a redraw lock. The button is then drawn into an offscreen context from
 * the state the standard procedure reports and copied to the window. A press sets the pushed
 * state, and a release clears it before the click is carried out and the parent notified.
 */
#include "plugin/ui/KvCustomButton.h"

#include "plugin/ui/KvCtlDraw.h"
#include "plugin/ui/KvRedrawLock.h"
#include "plugin/ui/KvTraceMessage.h"

namespace {

constexpr int kCheckBoxSize = 13;

// Push buttons centre their text unless the style says otherwise; check boxes start it left.
UINT TextFormat(DWORD style, bool isPush)
{
    UINT format = 0;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so masking with it tells four cases apart: left,
    // right, both (centred) and neither, which falls to the default. BS_VCENTER combines BS_TOP
    // and BS_BOTTOM in the same way below.
    switch (style & BS_CENTER) {
    case BS_LEFT:
        format |= DT_LEFT;
        break;
    case BS_RIGHT:
        format |= DT_RIGHT;
        break;
    case BS_CENTER:
        format |= DT_CENTER;
        break;
    default:
        format |= isPush ? DT_CENTER : DT_LEFT;
        break;
    }
    switch (style & BS_VCENTER) {
    case BS_TOP:
        format |= DT_TOP;
        break;
    case BS_BOTTOM:
        format |= DT_BOTTOM;
        break;
    default:
        format |= DT_VCENTER;
        break;
    }
    format |= (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    return format;
}

}  // namespace

KvCustomButton::KvCustomButton() : m_colours(KvSysColourTable::Get()), m_painter(this) {}

KvCustomButton::~KvCustomButton() = default;

void KvCustomButton::SetColourTable(KvSysColourTable* colours)
{
    m_colours = colours ? colours : KvSysColourTable::Get();
    Invalidate();
}

void KvCustomButton::Invalidate()
{
    // The colour table can be set before the window exists, so there may be nothing to invalidate
    // yet. FALSE leaves out the background erase, which the full repaint makes needless.
    if (m_hWnd)
        CWnd::Invalidate(FALSE);
}

void KvCustomButton::Paint()
{
    // Constructed before the early return, because CPaintDC validates the update region; without
    // that, Windows would keep sending WM_PAINT.
    CPaintDC paint(this);
    CDC* dc = m_painter.GetDC();
    if (!dc->GetSafeHdc())
        return;
    Draw(dc);
    m_painter.Blit(&paint, nullptr);
}

void KvCustomButton::Redraw()
{
    if (!m_hWnd)
        return;
    CDC* dc = m_painter.GetDC();
    if (!dc->GetSafeHdc())
        return;
    Draw(dc);
    m_painter.Blit(nullptr, nullptr);
}

void KvCustomButton::SetState(bool pushed)
{
    // Goes through WindowProc, so an unchanged state costs no redraw and a changed one is drawn
    // before this returns.
    SendMessage(BM_SETSTATE, pushed ? TRUE : FALSE, 0);
}

void KvCustomButton::SetCheck(int check)
{
    SendMessage(BM_SETCHECK, (WPARAM)check, 0);
}

void KvCustomButton::Draw(CDC* dc)
{
    CRect rect;
    GetClientRect(&rect);
    const UINT state = (UINT)SendMessage(BM_GETSTATE, 0, 0);
    const bool enabled = IsWindowEnabled() != FALSE;
    const bool focused = ::GetFocus() == m_hWnd;
    const DWORD style = GetStyle();
    const bool pushLike = (style & BS_PUSHLIKE) != 0;
    // The low four bits hold the button type. Check and radio types with BS_PUSHLIKE take the push
    // button drawing and show their check as a sunken frame.
    switch (style & 0x0F) {
    case BS_DEFPUSHBUTTON:
        DrawPushButton(dc, rect, state, enabled, focused, true);
        break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        if (pushLike)
            DrawPushButton(dc, rect, state, enabled, focused, false);
        else
            DrawCheckBox(dc, rect, state, enabled, focused);
        break;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        if (pushLike)
            DrawPushButton(dc, rect, state, enabled, focused, false);
        else
            DrawRadioButton(dc, rect, state, enabled, focused);
        break;
    case BS_GROUPBOX:
        DrawGroupBox(dc, rect, state, enabled, focused);
        break;
    case BS_USERBUTTON:
    case BS_OWNERDRAW:
        break;
    default:
        DrawPushButton(dc, rect, state, enabled, focused, false);
        break;
    }
}

void KvCustomButton::DrawPushButton(CDC* dc, CRect rect, UINT state, bool enabled, bool focused, bool isDefault)
{
    CRect frame = rect;
    CRect content = rect;
    // A default button leaves 3 pixels for its border instead of 2; the extra pixel is the outer
    // ring in the window text colour.
    content.DeflateRect(isDefault ? 3 : 2, isDefault ? 3 : 2);
    // The low two bits are the check state: 0 unchecked, 1 checked, 2 indeterminate. Either
    // nonzero value gives the dithered face.
    if ((state & 3) == 0) {
        dc->FillSolidRect(&content, (*m_colours)[KvSysColourTable::Face]);
    } else {
        // A checked push-like box: the dithered face of a pressed toggle.
        CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
        CBrush* oldBrush = dc->SelectObject(CDC::GetHalftoneBrush());
        // A monochrome pattern brush takes its two colours from the text and background colours,
        // so these must be set before the fill and put back after it.
        const COLORREF oldText = dc->SetTextColor((*m_colours)[KvSysColourTable::Highlight]);
        const COLORREF oldBack = dc->SetBkColor((*m_colours)[KvSysColourTable::Face]);
        // With a null pen Rectangle fills one pixel less on the right and bottom, which the + 1
        // makes up for.
        dc->Rectangle(content.left, content.top, content.right + 1, content.bottom + 1);
        dc->SetTextColor(oldText);
        dc->SetBkColor(oldBack);
        dc->SelectObject(oldBrush);
        if (oldPen)
            dc->SelectObject(oldPen);
    }
    // Only the text and focus rectangle move; the face has already been filled at its resting
    // place.
    if (state & BST_PUSHED)
        content.OffsetRect(1, 1);
    DrawContent(dc, content, true, enabled, focused);
    if (isDefault) {
        const COLORREF c = (*m_colours)[KvSysColourTable::WindowText];
        dc->Draw3dRect(&frame, c, c);
        frame.DeflateRect(1, 1);
    }
    // Mask 7 joins the two check bits with BST_PUSHED (4), so a button that is held down, checked
    // or indeterminate looks sunken. The frame comes after the content, so shifted content cannot
    // cover it.
    KvDrawFrame3D(dc, (state & 7) ? KVFRAME_SUNKEN : KVFRAME_BUTTON, frame, m_colours);
}

void KvCustomButton::DrawCheckBox(CDC* dc, CRect rect, UINT state, bool enabled, bool focused)
{
    dc->FillSolidRect(&rect, (*m_colours)[KvSysColourTable::Face]);
    const DWORD style = GetStyle();
    // Centred by default: in a client area 21 pixels high the 13-pixel box starts at (21 - 13) / 2
    // = 4.
    int top = rect.top + (rect.Height() - kCheckBoxSize) / 2;
    if ((style & BS_VCENTER) == BS_TOP)
        top = rect.top;
    else if ((style & BS_VCENTER) == BS_BOTTOM)
        top = rect.bottom - kCheckBoxSize;
    CRect box, text = rect;
    if (style & BS_LEFTTEXT) {
        box = CRect(rect.right - kCheckBoxSize, top, rect.right, top + kCheckBoxSize);
        text.right = box.left - 3;
    } else {
        box = CRect(rect.left, top, rect.left + kCheckBoxSize, top + kCheckBoxSize);
        text.left = box.right + 3;
    }
    // The frame call shrinks box to the area inside its rings, and the fill and the tick below
    // rely on that smaller rectangle.
    KvDrawFrame3D(dc, KVFRAME_SUNKEN, box, m_colours);
    // While pushed or disabled the box keeps the face colour filled above, which is how a press
    // shows before the check changes.
    if (enabled && !(state & BST_PUSHED))
        dc->FillSolidRect(&box, (*m_colours)[KvSysColourTable::Window]);
    if ((state & 3) == BST_CHECKED)
        DrawTick(dc, box, (*m_colours)[enabled ? KvSysColourTable::WindowText : KvSysColourTable::GreyText]);
    DrawContent(dc, text, false, enabled, focused);
}

void KvCustomButton::DrawRadioButton(CDC*, CRect, UINT, bool, bool) {}

void KvCustomButton::DrawGroupBox(CDC*, CRect, UINT, bool, bool) {}

// Builds the tick from one-pixel columns of height h, going from right to left: the top moves down
// a pixel per column until the next would pass the bottom, then up again. For a rect of 9 by 9 at
// (0, 0), r spans 1 to 8 and h is 3, so the column tops are 1, 2, 3, 4, 5, 4, 3.
void KvCustomButton::DrawTick(CDC* dc, CRect rect, COLORREF colour)
{
    CRect r = rect;
    r.DeflateRect(1, 1);
    const int h = (r.Height() - 1) / 2;
    int y = r.top;
    bool down = true;
    const COLORREF oldBack = dc->SetBkColor(colour);
    for (int x = r.right - 1; x >= r.left; --x) {
        CRect column(x, y, x + 1, y + h);
        // With a length of 0 and ETO_OPAQUE no text is drawn; the call just fills the column with
        // the background colour.
        dc->ExtTextOut(x, y, ETO_OPAQUE, &column, "", 0, nullptr);
        if (down) {
            ++y;
            if (y + h > r.bottom) {
                // y has already stepped past the last column drawn, so going back 2 puts the next
                // one a pixel above that column.
                y -= 2;
                down = false;
            }
        } else {
            --y;
            if (y < r.top)
                break;
        }
    }
    dc->SetBkColor(oldBack);
}

void KvCustomButton::DrawContent(CDC* dc, CRect rect, bool isPush, bool enabled, bool focused)
{
    CString text;
    GetWindowText(text);
    const UINT format = TextFormat(GetStyle(), isPush);
    if (enabled) {
        KvDrawText(dc, text, rect, format, m_colours);
        if (focused)
            dc->DrawFocusRect(&rect);
    } else {
        KvDrawTextDisabled(dc, text, rect, format, m_colours);
    }
}

bool KvCustomButton::PointInClient(LPARAM lParam)
{
    CRect client;
    GetClientRect(&client);
    // The casts keep the sign: with the mouse captured, a point left of or above the window has
    // negative coordinates, and 0xFFFB must read as -5, not 65531.
    return client.PtInRect(CPoint((short)LOWORD(lParam), (short)HIWORD(lParam))) != FALSE;
}

LRESULT KvCustomButton::DefaultLocked(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result;
    {
        // The standard procedure may draw the button itself when its state or text changes. The
        // inner block ends the lock before Redraw puts up this class's own picture.
        KvRedrawLock lock(this);
        result = CButton::WindowProc(message, wParam, lParam);
    }
    Redraw();
    return result;
}

// Checks this button and unchecks the other radio buttons of its group. The group runs in sibling
// order from the start found here up to the next window with WS_GROUP, so it depends on the order
// in which the siblings were created or arranged.
void KvCustomButton::CheckRadioGroup()
{
    // The group starts at the nearest earlier sibling with WS_GROUP (or the first sibling).
    HWND first = m_hWnd;
    const HWND parent = ::GetParent(m_hWnd);
    while (!(::GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
        const HWND previous = ::GetWindow(first, GW_HWNDPREV);
        if (!previous || previous == parent)
            break;
        first = previous;
    }
    for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
        // The first window usually carries WS_GROUP itself, so only a later one ends the group.
        if (w != first && (::GetWindowLong(w, GWL_STYLE) & WS_GROUP))
            break;
        if (!(::SendMessage(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) {
            KvTraceMessage("KvCustomButton - Warning: skipping non-radio button in group.\n");
            continue;
        }
        ::SendMessage(w, BM_SETCHECK, w == m_hWnd ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// Does the work of a click that the standard procedure would do on a button release, which
// WindowProc keeps from it. Auto check boxes go 0, 1, 0 and auto three-state boxes 0, 1, 2, 0;
// types without "auto" keep their check, leaving the change to the parent.
void KvCustomButton::Click()
{
    const DWORD type = GetStyle() & 0x0F;
    if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE) {
        const int check = (int)SendMessage(BM_GETCHECK, 0, 0);
        int next = 0;
        if (check == BST_UNCHECKED)
            next = BST_CHECKED;
        else if (check == BST_CHECKED)
            next = type == BS_AUTO3STATE ? BST_INDETERMINATE : BST_UNCHECKED;
        SetCheck(next);
    } else if (type == BS_AUTORADIOBUTTON && SendMessage(BM_GETCHECK, 0, 0) != BST_CHECKED) {
        CheckRadioGroup();
    }
    // Sent after the check has changed, so a parent that asks for the state in its handler reads
    // the new value.
    if (const HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), BN_CLICKED), (LPARAM)m_hWnd);
}

LRESULT KvCustomButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return TRUE;  // the paint covers the whole client area
    case WM_LBUTTONDOWN:
    // The second press of a fast double click arrives as WM_LBUTTONDBLCLK and counts as a press of
    // its own.
    case WM_LBUTTONDBLCLK:
        if (::GetFocus() != m_hWnd)
            SetFocus();
        // Capture brings the moves and the release here even when the pointer has left the button.
        SetCapture();
        m_tracking = true;
        SetState(true);
        OnPressed();
        Redraw();
        return 0;
    case WM_LBUTTONUP: {
        // A release that no press on this button began (the press was elsewhere) is no click.
        if (!m_tracking)
            break;
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        m_tracking = false;
        // The button is up again before Click notifies the parent, and a release outside the
        // client area gives OnCancelled in place of a click.
        SetState(false);
        if (PointInClient(lParam)) {
            Click();
            OnReleased();
        } else {
            OnCancelled();
        }
        Redraw();
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_tracking) {
            const bool inside = PointInClient(lParam);
            const bool pushed = (SendMessage(BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
            // Dragging off the button lets it up and dragging back presses it again; moves that
            // change nothing draw nothing.
            if (pushed != inside) {
                SetState(inside);
                Redraw();
            }
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            // A held key repeats WM_KEYDOWN, so the pushed test lets just the first one count. The
            // space bar does nothing while the mouse is holding the button.
            if (!m_tracking && !(SendMessage(BM_GETSTATE, 0, 0) & BST_PUSHED)) {
                SetState(true);
                OnPressed();
                Redraw();
            }
            return 0;
        }
        break;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            // Only a key that went down on this button clicks it.
            if (!m_tracking && (SendMessage(BM_GETSTATE, 0, 0) & BST_PUSHED)) {
                SetState(false);
                Click();
                OnReleased();
                Redraw();
            }
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_UPDATEUISTATE: {
        // The standard procedure goes first, so that the redraw shows the button after the change.
        const LRESULT result = CButton::WindowProc(message, wParam, lParam);
        Redraw();
        return result;
    }
    case WM_SYSCOLORCHANGE:
        CButton::WindowProc(message, wParam, lParam);
        Invalidate();
        return 0;
    case BM_SETCHECK:
        // Asks the base class directly, which avoids another pass through this override. An equal
        // check is dropped without a redraw.
        if ((int)wParam == (int)CButton::WindowProc(BM_GETCHECK, 0, 0))
            return 0;
        return DefaultLocked(message, wParam, lParam);
    case BM_SETSTATE: {
        const bool pushed = (CButton::WindowProc(BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
        if (pushed == (wParam != 0))
            return 0;
        return DefaultLocked(message, wParam, lParam);
    }
    case WM_SETTEXT:
        return DefaultLocked(message, wParam, lParam);
    default:
        break;
    }
    return CButton::WindowProc(message, wParam, lParam);
}
