/*
 * Works mainly through the messages MFC reflects from the parent back to the control. The setters
 * store the colours and the greyed flag, and OnChildNotify applies them when the control asks how
 * to paint itself. The user's selection changes and the Enter key both reach the parent as
 * WM_COMMAND with notification code 0, and such a selection change also ends the greyed state.
 */
#include "plugin/ui/KvComboBox.h"

KvComboBox::KvComboBox()
    : m_textColour(GetSysColor(COLOR_WINDOWTEXT)), m_backgroundColour(GetSysColor(COLOR_WINDOW)),
      m_greyTextColour(GetSysColor(COLOR_GRAYTEXT))
{
    m_backgroundBrush.CreateSolidBrush(m_backgroundColour);
}

KvComboBox::~KvComboBox() = default;

void KvComboBox::SetColours(COLORREF text, COLORREF background, COLORREF greyText)
{
    m_textColour = text;
    m_backgroundColour = background;
    m_greyTextColour = greyText;
    OnColoursChanged();
}

void KvComboBox::SetGreyed(bool greyed)
{
    if (m_greyed == greyed)
        return;
    m_greyed = greyed;
    if (m_hWnd)
        Invalidate(TRUE);
}

// With row 2 selected, SelectItem(5, false) leaves row 2 in place and greys its text, while
// SelectItem(5, true) moves to row 5 in normal colours.
void KvComboBox::SelectItem(int index, bool force)
{
    if (force) {
        m_greyed = false;
        SetCurSel(index);
        return;
    }
    if (!m_greyed && GetCurSel() != index) {
        m_greyed = true;
        if (m_hWnd)
            Invalidate(TRUE);
    }
}

void KvComboBox::GetText(CString& out)
{
    const int selected = GetCurSel();
    if (selected != CB_ERR)
        GetLBText(selected, out);
    else
        GetWindowText(out);
}

void KvComboBox::SelectString(const char* text, bool exact)
{
    const int found = exact ? FindStringExact(-1, text) : FindString(-1, text);
    if (found != CB_ERR) {
        SetCurSel(found);
    } else {
        // The selection is cleared first because that also empties the edit field; the other way
        // round the new text would be lost.
        SetCurSel(-1);
        SetWindowText(text);
    }
}

bool KvComboBox::HasFocus()
{
    const HWND focus = ::GetFocus();
    // In a box with an edit field the focus sits on that child window, not on the box.
    return focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
}

void KvComboBox::NotifyParentCode0()
{
    if (const HWND parent = ::GetParent(m_hWnd))
        ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), (LPARAM)m_hWnd);
}

BOOL KvComboBox::PreTranslateMessage(MSG* msg)
{
    // The key goes on to the normal processing afterwards, so a dialog's default button still
    // reacts to it.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
        NotifyParentCode0();
    return CComboBox::PreTranslateMessage(msg);
}

BOOL KvComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        const HDC dc = (HDC)wParam;
        if (IsWindowEnabled()) {
            ::SetTextColor(dc, m_greyed ? m_greyTextColour : m_textColour);
            ::SetBkColor(dc, m_backgroundColour);
        }
        if (result)
            *result = (LRESULT)m_backgroundBrush.GetSafeHandle();
        return TRUE;
    }
    if (message == WM_COMMAND) {
        switch (HIWORD(wParam)) {
        case CBN_SELCHANGE: {
            // Sent before the flag is cleared, so the parent can still ask IsGreyed. Returning
            // TRUE below ends the original notification here.
            NotifyParentCode0();
            const bool wasGreyed = m_greyed;
            m_greyed = false;
            if (wasGreyed)
                Invalidate(FALSE);
            if (result)
                *result = 0;
            return TRUE;
        }
        case CBN_DROPDOWN:
            m_dropped = true;
            break;
        case CBN_CLOSEUP:
            m_dropped = false;
            break;
        default:
            break;
        }
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, result);
}
