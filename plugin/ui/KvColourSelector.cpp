/*
 * Shows a colour or a named entry in a drop-down field and lets the user change it from a popup
 * palette, a chooser dialog or a pixel picked on the screen. WindowProc hands mouse, key and focus
 * messages to handlers that move between three states: closed, popup open (m_popupOpen) and
 * picking (m_picking). OpenPopup saves the value before browsing starts, and the cancelling paths
 * bring it back with RestoreState. The window holds the mouse capture while the popup is open or a
 * colour is being picked, so each way out has to release it.
 */
#include "plugin/ui/KvColourSelector.h"

#include "plugin/ui/KvCtlDraw.h"
#include "plugin/ui/KvCtlResources.h"

#include <cstdlib>

namespace {

// One chooser serves every selector in the program. It is never null, so RunChooser calls it
// without a test.
KvColourChooser g_chooser = KvDefaultColourChooser;

CPoint PointOf(LPARAM lParam)
{
    // The casts to short keep the sign, because under capture the pointer may be left of or above
    // the window: a low word of 65531 means -5.
    return CPoint((short)LOWORD(lParam), (short)HIWORD(lParam));
}

}  // namespace

bool KvDefaultColourChooser(COLORREF& colour)
{
    CColorDialog dialog(colour, CC_FULLOPEN);
    // A cancelled dialog leaves the caller's colour untouched.
    if (dialog.DoModal() != IDOK)
        return false;
    colour = dialog.GetColor();
    return true;
}

KvColourSelector::KvColourSelector(CWnd* pickSource, DWORD flags) : KvColourSelectorPopupTarget(flags), m_painter(this)
{
    Construct(pickSource, true);
}

KvColourSelector::KvColourSelector(DWORD flags) : KvColourSelectorPopupTarget(flags), m_painter(this)
{
    Construct(nullptr, true);
}

KvColourSelector::KvColourSelector(bool initNow, DWORD flags) : KvColourSelectorPopupTarget(flags), m_painter(this)
{
    Construct(nullptr, initNow);
}

void KvColourSelector::Construct(CWnd* pickSource, bool initNow)
{
    // An x of -1 means that no press is remembered; OnLButtonUp tests for it.
    m_downPoint = CPoint(-1, -1);
    m_pickSource = pickSource;
    // Without initNow the caller has to run Init before the control takes input, since OpenPopup
    // uses m_popup without a test.
    if (initNow)
        Init();
}

KvColourSelector::~KvColourSelector()
{
    delete m_popup;
}

void KvColourSelector::Init()
{
    KvColourSelectorPopupTarget::Init();
    m_indeterminate = 0;
    // Init may run again: the selector owns its popup and replaces the earlier one.
    delete m_popup;
    m_popup = new KvColourSelectorPopup(this);
    m_popupOpen = false;
    m_picking = false;
    m_none = FALSE;
    if (m_flags & KVCS_PICKER_ENTRY)
        AddName(m_pickerLabel);
    m_painter.SetWindow(this);
}

void KvColourSelector::SetColourChooser(KvColourChooser chooser)
{
    g_chooser = chooser ? chooser : KvDefaultColourChooser;
}

void KvColourSelector::Repaint(bool erase)
{
    // Values may be set before the window exists; there is nothing to repaint then.
    if (m_hWnd)
        Invalidate(erase ? TRUE : FALSE);
}

// A value that became indeterminate is repainted too, so that the hatch shows at once.
void KvColourSelector::SetColour(COLORREF colour, bool first)
{
    const bool was = m_indeterminate != 0;
    KvColourSelectorPopupTarget::SetColour(colour, first);
    // Only a value that was indeterminate and still is goes without a repaint. While the popup is
    // open the repaint is left to the handlers that run as it closes.
    if ((!m_indeterminate || !was) && m_hWnd && !m_popupOpen)
        Repaint(false);
}

void KvColourSelector::SetName(const CString& name, bool first)
{
    const bool was = m_indeterminate != 0;
    KvColourSelectorPopupTarget::SetName(name, first);
    if ((!m_indeterminate || !was) && m_hWnd && !m_popupOpen)
        Repaint(false);
}

void KvColourSelector::SetIndeterminate(bool indeterminate)
{
    // Compared before the base class stores the new state, as afterwards the two would be equal.
    const bool changed = (m_indeterminate != 0) != indeterminate;
    KvColourSelectorPopupTarget::SetIndeterminate(indeterminate);
    if (changed)
        Repaint(true);
}

void KvColourSelector::SetNone(BOOL none)
{
    KvColourSelectorPopupTarget::SetNone(none);
    Repaint(true);
}

// Tells the dialog about a new value in one of two ways: WM_NOTIFY with code 0 to the parent
// window, or, with KVCS_NOTIFY_COMMAND, WM_COMMAND with code 0 to the owner. Both are sent, not
// posted, so the receiver runs before this returns and the value must be final by then.
void KvColourSelector::NotifyParent()
{
    const int id = GetDlgCtrlID();
    if (!(m_flags & KVCS_NOTIFY_COMMAND)) {
        NMHDR header = {};
        header.hwndFrom = m_hWnd;
        header.idFrom = (UINT_PTR)id;
        header.code = 0;
        if (const HWND parent = ::GetParent(m_hWnd))
            ::SendMessage(parent, WM_NOTIFY, (WPARAM)id, (LPARAM)&header);
    } else if (CWnd* owner = GetOwner()) {
        owner->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), (LPARAM)m_hWnd);
    }
}

bool KvColourSelector::IsCustomValue() const
{
    // Special entries are known by their label text, so an ordinary name with the same text would
    // count as one too.
    return !m_isColour && (m_flags & KVCS_CUSTOM_ENTRY) && m_name == m_customLabel;
}

bool KvColourSelector::IsPickerValue() const
{
    return !m_isColour && m_name == m_pickerLabel;
}

// Takes screen coordinates, so callers convert their client point first.
bool KvColourSelector::InsidePopup(CPoint screenPoint) const
{
    if (!m_popupOpen || !m_popup->m_hWnd)
        return false;
    CRect r;
    m_popup->GetWindowRect(&r);
    return r.PtInRect(screenPoint) != FALSE;
}

void KvColourSelector::OpenPopup(bool fromMouse, CPoint point)
{
    // Capture brings clicks outside the window here as well, which is how a press elsewhere closes
    // the popup.
    SetCapture();
    if (fromMouse)
        SetFocus();
    CRect client;
    GetClientRect(&client);
    ClientToScreen(&client);
    if (m_flags & KVCS_RELOAD_CUSTOM)
        LoadCustomColours();
    // Saved before the popup can change the value. The chooser's starting colour is kept apart,
    // because choosing the custom entry replaces the value with that entry's label.
    SaveState();
    m_chooserColour = m_colour;
    if (!m_owner)
        m_owner = m_hWnd;
    m_popup->ShowAt(client.left, client.bottom);
    m_popupOpen = true;
    // The focus belongs on the selector, not the popup, because OnKeyDown moves the highlight and
    // accepts or cancels.
    SetFocus();
    if (fromMouse)
        m_downPoint = point;
}

void KvColourSelector::ClosePopup()
{
    m_popup->Hide();
    m_popupOpen = false;
}

void KvColourSelector::RunChooser()
{
    // Starts from the colour that was current when the popup opened, not from the custom entry
    // that is the value now.
    COLORREF colour = m_chooserColour;
    if (g_chooser(colour)) {
        m_colour = colour;
        m_chooserColour = colour;
        m_indeterminate = 0;
    } else {
        RestoreState();
    }
    m_isColour = TRUE;
}

// Enters the picking state, in which moves preview a colour and the next release of the left
// button takes it. The parent is disabled meanwhile, so every way out must pass through EndPicking
// or the dialog would stay dead.
void KvColourSelector::StartPicking()
{
    if (HCURSOR cursor = KvCtlLoadCursor(kKvPickerCursorId))
        ::SetCursor(cursor);
    m_picking = true;
    if (CWnd* parent = GetParent())
        parent->EnableWindow(FALSE);
    // Disabling the parent takes the focus and the capture from its children; the picker keeps
    // both, so that the pointer and Escape still reach it.
    if (::GetCapture() != m_hWnd)
        SetCapture();
    if (::GetFocus() != m_hWnd)
        SetFocus();
}

// Leaves the picking state without touching the value; the caller then either stores the picked
// colour or restores the saved one.
void KvColourSelector::EndPicking()
{
    if (CWnd* parent = GetParent())
        parent->EnableWindow(TRUE);
    m_picking = false;
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    ReleaseCapture();
}

// Finds the colour under a client point. Direct children of the pick source that lie under the
// point are asked first, in z-order, and the first answer wins; otherwise the pixel on the screen
// is read.
COLORREF KvColourSelector::PickColourAt(CPoint point)
{
    ClientToScreen(&point);
    if (m_pickSource && m_pickSource->m_hWnd) {
        for (HWND child = ::GetWindow(m_pickSource->m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT r;
            ::GetWindowRect(child, &r);
            if (!::PtInRect(&r, point))
                continue;
            // All bits set stands for no answer. No real colour collides with it, since an RGB
            // COLORREF has a zero high byte: white is 0x00FFFFFF.
            DWORD colour = 0xFFFFFFFFu;
            ::SendMessage(child, KVCS_WM_QUERYCOLOUR, MAKEWPARAM(point.x, point.y), (LPARAM)&colour);
            if (colour != 0xFFFFFFFFu)
                return colour;
        }
    }
    // The screen here is this program's own: the layer's screen holds only its windows.
    HDC screen = ::GetDC(nullptr);
    const COLORREF colour = ::GetPixel(screen, point.x, point.y);
    ::ReleaseDC(nullptr, screen);
    return colour;
}

void KvColourSelector::OnLButtonDown(CPoint point)
{
    // While picking, the release takes the colour, so the press does nothing.
    if (m_picking)
        return;
    if (m_popupOpen) {
        CPoint screen = point;
        ClientToScreen(&screen);
        // A press outside the popup cancels, and the selector's own field counts as outside, so a
        // second click on it closes the palette. A press inside waits for its release.
        if (!InsidePopup(screen)) {
            ClosePopup();
            RestoreState();
        }
        return;
    }
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point) && IsWindowEnabled())
        OpenPopup(true, point);
}

// Ends a click or a drag. A plain click opens the popup on the press and leaves it open on the
// release; pressing, dragging into the popup and releasing there chooses in one movement.
void KvColourSelector::OnLButtonUp(CPoint point)
{
    if (m_picking) {
        const COLORREF colour = PickColourAt(point);
        EndPicking();
        m_isColour = TRUE;
        m_colour = colour;
        m_indeterminate = 0;
        NotifyParent();
        Repaint(false);
        return;
    }
    CPoint screen = point;
    ClientToScreen(&screen);
    CRect client;
    GetClientRect(&client);
    const bool inPopup = InsidePopup(screen);
    // With drag metrics of 4, a press at (10, 10) released at (13, 8) is near, being 3 and 2 away.
    // Should the popup cover that point, the release still counts as the end of the opening click
    // and not as a choice.
    const bool nearDown = m_downPoint.x != -1 && std::abs(point.x - m_downPoint.x) <= GetSystemMetrics(SM_CXDRAG) &&
                          std::abs(point.y - m_downPoint.y) <= GetSystemMetrics(SM_CYDRAG);
    // Forgotten after one release, so the next click in the popup is a choice even at the same
    // spot.
    m_downPoint = CPoint(-1, -1);
    if (client.PtInRect(point) && (!inPopup || nearDown)) {
        // Returns with the capture still held, because the open popup needs it.
        if (m_popupOpen)
            return;
        if (IsPickerValue()) {
            StartPicking();
            return;
        }
        ReleaseCapture();
        Repaint(false);
        return;
    }
    if (m_popupOpen) {
        if (!inPopup)
            RestoreState();
        ClosePopup();
        // Picking keeps the capture and sends no notification yet; that follows when a colour is
        // picked.
        if (IsPickerValue()) {
            StartPicking();
            return;
        }
        // Released before the chooser runs, so that its modal dialog can receive the mouse.
        ReleaseCapture();
        if (IsCustomValue())
            RunChooser();
        NotifyParent();
        Repaint(false);
        return;
    }
    ReleaseCapture();
    Repaint(false);
}

// While picking, shows the colour under the pointer in the field without storing it, so a cancel
// needs only a repaint. With the popup open, it passes the pointer on in screen coordinates.
void KvColourSelector::OnMouseMove(CPoint point)
{
    if (m_picking) {
        const COLORREF colour = PickColourAt(point);
        CRect area;
        GetClientRect(&area);
        area.right -= GetSystemMetrics(SM_CXVSCROLL);
        // The inset of 6 is Paint's 2 for the edge, 1 for the focus border and 3 around the
        // swatch. In a client area of 120 by 22 with a scroll bar width of 17, the preview covers
        // x from 6 to 97 and y from 6 to 16, just where Paint puts the swatch.
        area.DeflateRect(6, 6);
        if (area.IsRectEmpty())
            return;
        CClientDC dc(this);
        dc.FillSolidRect(&area, colour);
        return;
    }
    if (m_popupOpen) {
        ClientToScreen(&point);
        m_popup->HoverAt(point);
    }
}

void KvColourSelector::OnRButtonDown()
{
    if (m_picking) {
        EndPicking();
        RestoreState();
        Repaint(true);
    }
    if (CWnd* parent = GetParent())
        parent->EnableWindow(TRUE);
}

// Returns true when the key was used; for any other key both callers fall back to default
// handling. The popup and picking states are served here too, because the selector holds the focus
// in both.
bool KvColourSelector::OnKeyDown(UINT key)
{
    if (m_picking) {
        if (key != VK_ESCAPE)
            return false;
        EndPicking();
        RestoreState();
        Repaint(true);
        return true;
    }
    // Space is a click, as on every button: it opens the palette, and in the open palette it
    // takes the colour under the highlight as Enter does.
    if (!m_popupOpen) {
        if (key != VK_DOWN && key != VK_SPACE)
            return false;
        OpenPopup(false, CPoint(-1, -1));
        return true;
    }
    switch (key) {
    case VK_SPACE:
    case VK_RETURN:
        // Closed before the chooser opens: with the popup still marked open, OnKillFocus would
        // take the dialog's gain of focus for a cancel and restore the old value.
        ClosePopup();
        if (IsCustomValue())
            RunChooser();
        // RunChooser leaves m_isColour set, so this test cannot succeed straight after it.
        if (IsPickerValue()) {
            StartPicking();
            return true;
        }
        NotifyParent();
        Repaint(false);
        ReleaseCapture();
        return true;
    case VK_ESCAPE:
        ClosePopup();
        RestoreState();
        Repaint(true);
        ReleaseCapture();
        return true;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
        m_popup->MoveSelection(key);
        return true;
    default:
        return false;
    }
}

void KvColourSelector::OnKillFocus(HWND newFocus)
{
    // Focus that goes to the popup or back to the selector is part of browsing; any other move
    // cancels without notifying the parent. Picking is not ended here, because disabling the
    // parent in StartPicking may itself take the focus away.
    if (m_popupOpen && newFocus != m_hWnd && newFocus != m_popup->m_hWnd) {
        ClosePopup();
        RestoreState();
        ReleaseCapture();
    }
    Repaint(true);
}

BOOL KvColourSelector::PreTranslateMessage(MSG* msg)
{
    if (!m_owner)
        m_owner = m_hWnd;
    if (msg->message == WM_KEYDOWN) {
        const UINT key = (UINT)msg->wParam;
        const bool arrow = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
        const bool live = m_popupOpen || m_picking;
        // Arrows are kept from the dialog in every state, as IsDialogMessage would use them to
        // move between controls. Enter and Escape are taken only while the popup or the picker is
        // live; otherwise they still reach the dialog's default and cancel buttons.
        if (arrow || (live && (key == VK_RETURN || key == VK_ESCAPE))) {
            if (!OnKeyDown(key))
                DefWindowProc(msg->message, msg->wParam, msg->lParam);
            // Reported as handled even if OnKeyDown refused the key, such as Left with the popup
            // closed.
            return TRUE;
        }
    }
    // A nonzero result means that the dialog code has already dispatched the message, so it must
    // not be dispatched again.
    if (CWnd* parent = GetParent())
        if (::IsDialogMessage(parent->m_hWnd, msg))
            return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

void KvColourSelector::Paint(CDC* dc)
{
    CRect rect;
    GetClientRect(&rect);
    dc->DrawEdge(&rect, EDGE_SUNKEN, BF_RECT);
    rect.DeflateRect(2, 2);
    const bool enabled = IsWindowEnabled() != FALSE;

    // The drop button at the right.
    CRect button(rect.right - GetSystemMetrics(SM_CXVSCROLL), rect.top, rect.right, rect.bottom);
    CRect area(rect.left, rect.top, button.left, rect.bottom);
    dc->DrawEdge(&button, EDGE_RAISED, BF_RECT);
    button.DeflateRect(2, 2);
    dc->FillSolidRect(&button, GetSysColor(COLOR_3DFACE));
    {
        const COLORREF arrow = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
        CPen pen(PS_SOLID, 1, arrow);
        CBrush brush(arrow);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        // With a button 13 wide and 14 high at (100, 4), cx is 106 and y0 is 9, so the arrow runs
        // from (103, 9) to (109, 9) and down to (106, 12).
        const int cx = button.left + button.Width() / 2;
        const int y0 = button.top + (button.Height() - 3) / 2;
        POINT corners[3] = {{cx - 3, y0}, {cx + 3, y0}, {cx, y0 + 3}};
        dc->Polygon(corners, 3);
        // The old pen and brush go back before the local ones are destroyed, as a GDI object must
        // not be deleted while selected.
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }

    // The value.
    COLORREF background, foreground;
    if (!enabled) {
        background = GetSysColor(COLOR_3DFACE);
        foreground = GetSysColor(COLOR_GRAYTEXT);
    } else if (::GetFocus() == m_hWnd) {
        // The focused field keeps a one-pixel border in the window colour around the highlight.
        dc->FillSolidRect(&area, GetSysColor(COLOR_WINDOW));
        area.DeflateRect(1, 1);
        background = GetSysColor(COLOR_HIGHLIGHT);
        foreground = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else {
        background = GetSysColor(COLOR_WINDOW);
        foreground = GetSysColor(COLOR_WINDOWTEXT);
    }
    dc->FillSolidRect(&area, background);
    if (m_indeterminate) {
        KvFillHatch(dc, area, foreground);
    }
    // The crossed box for no value takes precedence over both a colour and a name.
    if (m_none) {
        area.DeflateRect(2, 2);
        dc->FillSolidRect(&area, RGB(255, 255, 255));
        area.DeflateRect(2, 2);
        CPen cross(PS_SOLID, 2, RGB(128, 0, 0));
        CPen* old = dc->SelectObject(&cross);
        dc->MoveTo(area.left, area.top);
        dc->LineTo(area.right, area.bottom);
        dc->MoveTo(area.right, area.top);
        dc->LineTo(area.left, area.bottom);
        dc->SelectObject(old);
    } else if (m_isColour) {
        area.DeflateRect(3, 3);
        // A swatch in the background's own colour would not be seen, so its outline is drawn in
        // the inverse: white on a white field gets a black frame.
        if (m_colour == background) {
            const COLORREF inverted = RGB(255 - GetRValue(m_colour), 255 - GetGValue(m_colour), 255 - GetBValue(m_colour));
            CPen outline(PS_SOLID, 1, inverted);
            CPen* oldPen = dc->SelectObject(&outline);
            CGdiObject* oldBrush = dc->SelectStockObject(HOLLOW_BRUSH);
            dc->Rectangle(&area);
            dc->SelectObject(oldPen);
            if (oldBrush)
                dc->SelectObject(oldBrush);
        } else {
            dc->FillSolidRect(&area, m_colour);
        }
    } else {
        CGdiObject* oldFont = dc->SelectStockObject(DEFAULT_GUI_FONT);
        TEXTMETRIC tm = {};
        dc->GetTextMetrics(&tm);
        dc->SetTextColor(foreground);
        dc->SetBkMode(TRANSPARENT);
        dc->TextOut(area.left + 2, area.top + (area.Height() - tm.tmHeight) / 2, m_name, m_name.GetLength());
        if (oldFont)
            dc->SelectObject(oldFont);
    }
}

LRESULT KvColourSelector::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        // Needed even when there is no DC to draw in: CPaintDC validates the window, and without
        // that WM_PAINT would keep coming.
        CPaintDC paint(this);
        CDC* dc = m_painter.GetDC();
        if (dc->GetSafeHdc()) {
            Paint(dc);
            m_painter.Blit(&paint, nullptr);
        }
        return 0;
    }
    // Erasing is claimed as done, since Paint fills the field itself and a separate erase would
    // flicker.
    case WM_ERASEBKGND:
        return TRUE;
    case WM_ENABLE:
        m_owner = m_hWnd;
        Repaint(false);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair arrives as a double click and has to count as a press, or
    // it would be lost.
    case WM_LBUTTONDBLCLK:
        OnLButtonDown(PointOf(lParam));
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(PointOf(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown();
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(PointOf(lParam));
        return 0;
    case WM_KEYDOWN:
        // A held Space clicks once.
        if (wParam == VK_SPACE && (HIWORD((DWORD)lParam) & KF_REPEAT))
            return 0;
        if (OnKeyDown((UINT)wParam))
            return 0;
        break;
    case WM_GETDLGCODE:
        // Arrows always, and Enter and Escape while the popup or the picker is live, belong to
        // the selector rather than to the dialog's navigation.
        return DLGC_WANTARROWS | ((m_popupOpen || m_picking) ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS: {
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        Repaint(false);
        return result;
    }
    case WM_KILLFOCUS: {
        // The base class handles the focus change first; the popup is cancelled after that.
        const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
        OnKillFocus((HWND)wParam);
        return result;
    }
    case WM_CAPTURECHANGED:
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
