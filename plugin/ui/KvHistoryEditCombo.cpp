#include "plugin/ui/KvHistoryEditCombo.h"

#include <cstdio>

namespace {

const char kSectionPrefix[] = "FilenameHistories\\";

CString ValueName(int index)
{
    char name[16];
    snprintf(name, sizeof name, "%d", index);
    return CString(name);
}

}  // namespace

KvHistoryEditCombo::KvHistoryEditCombo(const char* listName) : m_listName(listName ? listName : "") {}

KvHistoryEditCombo::~KvHistoryEditCombo() = default;

CString KvHistoryEditCombo::GetSection() const
{
    CString section(kSectionPrefix);
    section += m_listName.GetText();
    return section;
}

void KvHistoryEditCombo::LoadHistory()
{
    if (m_hWnd)
        SendMessage(CB_RESETCONTENT);
    m_history.RemoveAll();
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    const CString section = GetSection();
    for (int i = 1; i <= kMaxEntries; ++i) {
        const CString value = app->GetProfileString(section, ValueName(i), "");
        if (value.IsEmpty())
            break;
        if (m_history.Find(value))
            continue;
        m_history.AddTail(value);
        if (m_hWnd)
            AddString(value);
    }
}

void KvHistoryEditCombo::SaveHistory()
{
    CString text;
    GetText(text);
    if (text.IsEmpty()) {
        LoadHistory();
        return;
    }
    POSITION found = nullptr;
    for (POSITION pos = m_history.GetHeadPosition(); pos;) {
        const POSITION at = pos;
        if (m_history.GetNext(pos).CompareNoCase(text) == 0) {
            found = at;
            break;
        }
    }
    if (found) {
        m_history.RemoveAt(found);
        m_history.AddHead(text);
    } else {
        m_history.AddHead(text);
        while (m_history.GetCount() > kMaxEntries)
            m_history.RemoveTail();
    }
    if (CWinApp* app = AfxGetApp()) {
        const CString section = GetSection();
        int n = 0;
        for (POSITION pos = m_history.GetHeadPosition(); pos;)
            app->WriteProfileString(section, ValueName(++n), m_history.GetNext(pos));
        // The empty value after the last entry ends the list when it is read back.
        app->WriteProfileString(section, ValueName(n + 1), "");
    }
    LoadHistory();
}

void KvHistoryEditCombo::SetText(const char* text, bool select)
{
    const char* shown = text ? text : "";
    if (select) {
        m_greyed = false;
        SetCurSel(-1);
        SetWindowText(shown);
        return;
    }
    CString current;
    GetText(current);
    if (current != shown)
        SetGreyed();
}

void KvHistoryEditCombo::GetText(CString& out)
{
    KvComboBox::GetText(out);
}

void KvHistoryEditCombo::SetGreyed()
{
    m_greyed = true;
    if (m_hWnd)
        Invalidate(TRUE);
}

void KvHistoryEditCombo::PreSubclassWindow()
{
    KvComboBox::PreSubclassWindow();
    LoadHistory();
}

LRESULT KvHistoryEditCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT created = KvComboBox::WindowProc(message, wParam, lParam);
        if (created != -1)
            LoadHistory();
        return created;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The box's own edit field asks for its colours: greyed text while greyed. Other parts
        // get the base's brush with their colours as they are.
        if (IsWindowEnabled() && message == WM_CTLCOLOREDIT) {
            const HDC dc = (HDC)wParam;
            ::SetTextColor(dc, m_greyed ? m_greyTextColour : m_textColour);
            ::SetBkColor(dc, m_backgroundColour);
        }
        return (LRESULT)m_backgroundBrush.GetSafeHandle();
    default:
        return KvComboBox::WindowProc(message, wParam, lParam);
    }
}

BOOL KvHistoryEditCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // Reflected colour requests get no brush, so the parent's colours apply to the box itself.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return FALSE;
    if (message == WM_COMMAND && (HIWORD(wParam) == CBN_SELCHANGE || HIWORD(wParam) == CBN_EDITCHANGE)) {
        const bool wasGreyed = m_greyed;
        m_greyed = false;
        if (wasGreyed)
            Invalidate(FALSE);
        // The notification reaches the parent as well.
        return FALSE;
    }
    return KvComboBox::OnChildNotify(message, wParam, lParam, result);
}
