/*
 * Keeps a most-recent-first list of texts in the application's profile and mirrors it in a combo
 * box. Loading happens when the window is created or subclassed; saving reorders the list in
 * memory, writes it out and loads it back into the box. The static functions do the same work on a
 * caller's list, with no window needed. Separately, a grey flag picks the edit field's text colour
 * and is dropped as soon as the user chooses or types.
 */
#include "plugin/ui/KvHistoryEditCombo.h"

#include <cstdio>

namespace {

const char kSectionPrefix[] = "FilenameHistories\\";

CString ValueName(int index)
{
    // Sixteen bytes hold any 32-bit int: at most eleven characters and the terminator.
    char name[16];
    snprintf(name, sizeof name, "%d", index);
    return CString(name);
}

}  // namespace

KvHistoryEditCombo::KvHistoryEditCombo(const char* listName) : m_listName(listName ? listName : "") {}

KvHistoryEditCombo::~KvHistoryEditCombo() = default;

CString KvHistoryEditCombo::SectionOf(const char* listName)
{
    CString section(kSectionPrefix);
    section += listName;
    return section;
}

CString KvHistoryEditCombo::GetSection() const { return SectionOf(m_listName.GetText()); }

void KvHistoryEditCombo::ReadHistory(const char* listName, CStringList& history)
{
    history.RemoveAll();
    CWinApp* app = AfxGetApp();
    // Without an application object the history comes back empty, not unchanged, as it was cleared
    // above.
    if (!app)
        return;
    const CString section = SectionOf(listName);
    for (int i = 1; i <= kMaxEntries; ++i) {
        const CString value = app->GetProfileString(section, ValueName(i), "");
        if (value.IsEmpty())
            break;
        // A skipped duplicate still uses up its number: values 1 to 4 holding a, b, a, c give the
        // three entries a, b, c.
        if (history.Find(value))
            continue;
        history.AddTail(value);
    }
}

void KvHistoryEditCombo::LoadHistory()
{
    if (m_hWnd)
        SendMessage(CB_RESETCONTENT);
    ReadHistory(m_listName.GetText(), m_history);
    if (m_hWnd)
        for (POSITION pos = m_history.GetHeadPosition(); pos;)
            AddString(m_history.GetNext(pos));
}

void KvHistoryEditCombo::WriteHistory(const char* listName, CStringList& history, const CString& text)
{
    POSITION found = nullptr;
    for (POSITION pos = history.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the comparison, so the entry's own position is kept for
        // RemoveAt.
        const POSITION at = pos;
        if (history.GetNext(pos).CompareNoCase(text) == 0) {
            found = at;
            break;
        }
    }
    if (found) {
        history.RemoveAt(found);
        history.AddHead(text);
    } else {
        history.AddHead(text);
        // Only a new text can make the list too long; moving an entry leaves the count as it was.
        while (history.GetCount() > kMaxEntries)
            history.RemoveTail();
    }
    if (CWinApp* app = AfxGetApp()) {
        const CString section = SectionOf(listName);
        // Names count from 1: three entries fill "1" to "3" and the end mark goes to "4". A full
        // list puts it in "11", which ReadHistory does not read.
        int n = 0;
        for (POSITION pos = history.GetHeadPosition(); pos;)
            app->WriteProfileString(section, ValueName(++n), history.GetNext(pos));
        // The empty value after the last entry ends the list when it is read back.
        app->WriteProfileString(section, ValueName(n + 1), "");
    }
}

void KvHistoryEditCombo::SaveHistory()
{
    CString text;
    GetText(text);
    if (!text.IsEmpty())
        WriteHistory(m_listName.GetText(), m_history, text);
    LoadHistory();
}

void KvHistoryEditCombo::SaveHistoryOf(const char* listName, const CString& text)
{
    if (text.IsEmpty())
        return;
    CStringList history;
    // The stored entries must be read first, because WriteHistory writes just the list it is
    // given.
    ReadHistory(listName, history);
    WriteHistory(listName, history, text);
}

void KvHistoryEditCombo::SetText(const char* text, bool select)
{
    const char* shown = text ? text : "";
    if (select) {
        m_greyed = false;
        // Clearing the selection also empties the edit field, so the text has to be set after it.
        SetCurSel(-1);
        SetWindowText(shown);
        return;
    }
    CString current;
    GetText(current);
    // An equal text leaves the grey flag as it was; it is not cleared here.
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
    // Covers a box attached to an existing window, which gets no WM_CREATE.
    LoadHistory();
}

LRESULT KvHistoryEditCombo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const LRESULT created = KvComboBox::WindowProc(message, wParam, lParam);
        // -1 means the creation failed, so there is no box to fill.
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
        // The old flag is kept so that typing in a box that was not greyed causes no extra
        // repaint.
        const bool wasGreyed = m_greyed;
        m_greyed = false;
        if (wasGreyed)
            Invalidate(FALSE);
        // The notification reaches the parent as well.
        return FALSE;
    }
    return KvComboBox::OnChildNotify(message, wParam, lParam, result);
}
