/*
 * Turns a static control into a link that changes font and colour with its state, fits its window
 * to its text and opens its address on a click. PreSubclassWindow makes the two fonts that the
 * sizing and underline code rely on. A mouse move starts the hover look and a timer, and the timer
 * ends it once the pointer has left. A click tries the shell, then the open command registered for
 * .htm files; if both fail, a box shows the address to copy.
 */
#include "plugin/ui/KvHyperLink.h"

#include "plugin/ui/KvLinkFailureBox.h"

#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/KvWinShell.h"

#include <cstring>

namespace {

constexpr int kRegValueBytes = 260;

}  // namespace

KvHyperLink::KvHyperLink(bool autoSize) : m_autoSize(autoSize) {}

KvHyperLink::~KvHyperLink() = default;

void KvHyperLink::SetURL(const CString& url)
{
    m_url = url;
    if (m_hWnd) {
        PositionWindow();
        if (m_toolTip.m_hWnd)
            m_toolTip.UpdateTipText(m_url, this, 1);
    }
}

void KvHyperLink::SetTipText(const CString& tip)
{
    m_tipText = tip;
    if (m_hWnd && m_toolTip.m_hWnd)
        m_toolTip.UpdateTipText(m_tipText, this, 1);
}

void KvHyperLink::SetColours(COLORREF link, COLORREF visited, COLORREF hover)
{
    m_linkColour = link;
    m_visitedColour = visited;
    // 0xFFFFFFFF asks for the system's highlight colour. It is read once, here, so a later change
    // of the system colours does not reach the link.
    m_hoverColour = hover == 0xFFFFFFFFu ? GetSysColor(COLOR_HIGHLIGHT) : hover;
    if (m_hWnd)
        Invalidate();
}

void KvHyperLink::SetVisited(bool visited)
{
    m_visited = visited;
    if (m_hWnd)
        Invalidate();
}

void KvHyperLink::SetLinkCursor(HCURSOR cursor)
{
    m_linkCursor = cursor;
    if (!m_linkCursor)
        SetDefaultCursor();
}

// Mode 1 keeps the underline on, -1 shows it only while the mouse hovers, and other values leave
// the text plain. Without a window the mode is just stored.
void KvHyperLink::SetUnderline(int mode)
{
    if (mode != m_underline && m_hWnd) {
        SetFont(mode == 1 ? &m_underlinedFont : &m_normalFont);
        Invalidate(TRUE);
    }
    m_underline = mode;
}

void KvHyperLink::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (m_hWnd)
        PositionWindow();
}

COLORREF KvHyperLink::GetTextColour() const
{
    // Hovering wins over visited, so a visited link still reacts to the mouse.
    if (m_hovering)
        return m_hoverColour;
    return m_visited ? m_visitedColour : m_linkColour;
}

void KvHyperLink::SetDefaultCursor()
{
    // The hand of the window layer stands in for the one the help program's file carried.
    if (!m_linkCursor)
        m_linkCursor = LoadCursor(nullptr, IDC_HAND);
}

void KvHyperLink::PreSubclassWindow()
{
    // Without SS_NOTIFY a static control lets the mouse through to its parent and reports no
    // clicks, so neither hover nor click would work.
    ModifyStyle(0, SS_NOTIFY);
    CString text;
    GetWindowText(text);
    // Text and address stand in for each other: a control with only a text uses it as its address,
    // and one with only an address shows that.
    if (m_url.IsEmpty())
        m_url = text;
    if (text.IsEmpty())
        SetWindowText(m_url);
    CFont* font = GetFont();
    if (!font)
        font = CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    if (!font || !font->GetSafeHandle())
        font = CFont::FromHandle((HFONT)::GetStockObject(SYSTEM_FONT));
    LOGFONT lf = {};
    font->GetLogFont(&lf);
    // A CFont must be empty before it can take a new handle, so any earlier font is deleted first.
    m_normalFont.DeleteObject();
    m_normalFont.CreateFontIndirect(&lf);
    lf.lfUnderline = TRUE;
    m_underlinedFont.DeleteObject();
    m_underlinedFont.CreateFontIndirect(&lf);
    PositionWindow();
    SetDefaultCursor();
    m_underline = -2;  // so that the next call selects the font
    // The link starts with underline on hover, whatever mode was stored before the window existed.
    SetUnderline(-1);
    CRect client;
    GetClientRect(&client);
    if (m_toolTip.Create(this))
        m_toolTip.AddTool(this, m_tipText.IsEmpty() ? m_url : m_tipText, &client, 1);
    CStatic::PreSubclassWindow();
}

// Fits the window to its text while keeping in place the edge or centre that the alignment style
// names. Needs m_underlinedFont, so PreSubclassWindow calls it only after making the fonts.
void KvHyperLink::PositionWindow()
{
    if (!m_hWnd || !m_autoSize)
        return;
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // SetWindowPos takes a child's position in its parent's coordinates, not the screen's.
    if (CWnd* parent = GetParent())
        parent->ScreenToClient(&window);
    CString text;
    GetWindowText(text);
    CSize extent;
    {
        CWindowDC dc(this);
        CFont* old = dc.SelectObject(&m_underlinedFont);
        extent = dc.GetTextExtent(text, text.GetLength());
        dc.SelectObject(old);
    }
    // The extent covers only the client area, so the border is added: a window 104 wide with a
    // client width of 100 adds 4.
    extent.cx += window.Width() - client.Width();
    extent.cy += window.Height() - client.Height();
    const DWORD style = GetStyle();
    if (style & SS_CENTERIMAGE) {
        // Both edges move by half the difference: a height of 40 and a text of 20 give 10 at each
        // side. For a text taller than the window the value is negative and the window grows about
        // its centre.
        const int dy = (window.Height() - extent.cy) / 2;
        window.top += dy;
        window.bottom -= dy;
    } else {
        window.bottom = window.top + extent.cy;
    }
    if ((style & SS_TYPEMASK) == SS_CENTER) {
        const int dx = (window.Width() - extent.cx) / 2;
        window.left += dx;
        window.right -= dx;
    } else if ((style & SS_TYPEMASK) == SS_RIGHT) {
        window.left = window.right - extent.cx;
    } else {
        window.right = window.left + extent.cx;
    }
    SetWindowPos(nullptr, window.left, window.top, window.Width(), window.Height(), SWP_NOZORDER);
}

BOOL KvHyperLink::DestroyWindow()
{
    if (m_hWnd)
        KillTimer(m_hoverTimerId);
    return CStatic::DestroyWindow();
}

BOOL KvHyperLink::PreTranslateMessage(MSG* msg)
{
    // The tip learns of mouse movement through the messages relayed here.
    if (m_toolTip.m_hWnd)
        m_toolTip.RelayEvent(msg);
    return CStatic::PreTranslateMessage(msg);
}

// Ends the hover by polling: while the pointer is inside, the timer keeps running and nothing
// changes.
void KvHyperLink::OnTimerTick()
{
    const DWORD pos = GetMessagePos();
    // The casts to short keep the sign, as screen coordinates are negative left of or above the
    // main monitor: 0xFFF6 means -10.
    CPoint point((short)LOWORD(pos), (short)HIWORD(pos));
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    if (client.PtInRect(point))
        return;
    m_hovering = false;
    KillTimer(m_hoverTimerId);
    if (m_underline != 1)
        SetFont(&m_normalFont);
    client.bottom += 10;
    InvalidateRect(&client, TRUE);
}

void KvHyperLink::OnClicked()
{
    // Cleared before SetVisited, because the hover colour would otherwise hide the visited one.
    m_hovering = false;
    const LONG_PTR r = GotoURL(m_url, SW_SHOW);
    // ShellExecute and WinExec both report success with a value above 32 and an error code
    // otherwise.
    const bool opened = r > 32;
    if (!opened) {
        MessageBeep(MB_ICONEXCLAMATION);
        ReportError((int)r, m_url);
    } else {
        SetVisited(true);
    }
}

LRESULT KvHyperLink::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
        // Only the first move starts the hover. Later ones find the flag set and do not restart
        // the 100 ms timer, which would otherwise be put off for as long as the mouse moves.
        if (!m_hovering) {
            m_hovering = true;
            if (m_underline == -1)
                SetFont(&m_underlinedFont);
            Invalidate(TRUE);
            SetTimer(m_hoverTimerId, 100, nullptr);
        }
        break;
    case WM_TIMER:
        if (wParam == (WPARAM)m_hoverTimerId)
            OnTimerTick();
        break;
    case WM_SETCURSOR:
        if (m_linkCursor) {
            ::SetCursor(m_linkCursor);
            // TRUE ends the cursor handling, so the default does not put the arrow back.
            return TRUE;
        }
        return FALSE;
    case WM_ERASEBKGND:
        // With underline on hover the text's look changes, so even a transparent link repaints
        // its background.
        if (!(m_transparent && m_underline != -1)) {
            CRect client;
            GetClientRect(&client);
            ::FillRect((HDC)wParam, &client, GetSysColorBrush(COLOR_3DFACE));
        }
        // TRUE in either case keeps the base from erasing, so a transparent link in the other
        // underline modes leaves what is beneath it.
        return TRUE;
    default:
        break;
    }
    return CStatic::WindowProc(message, wParam, lParam);
}

BOOL KvHyperLink::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        ::SetTextColor((HDC)wParam, GetTextColour());
        ::SetBkMode((HDC)wParam, TRANSPARENT);
        // The null brush paints nothing, so the text lands on what WM_ERASEBKGND left.
        if (result)
            *result = (LRESULT)::GetStockObject(NULL_BRUSH);
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == STN_CLICKED) {
        OnClicked();
        if (result)
            *result = 0;
        // TRUE marks the click as handled, so it does not go on to the parent's own handlers.
        return TRUE;
    }
    return CStatic::OnChildNotify(message, wParam, lParam, result);
}

// Copies the default value of subKey into data, which needs room for kRegValueBytes. The result
// tells only whether the key opened: if the value cannot be read, data stays as it was, so callers
// pass a cleared buffer.
LONG KvHyperLink::GetRegKey(HKEY key, const char* subKey, char* data)
{
    HKEY opened = nullptr;
    LONG r = RegOpenKeyExA(key, subKey, 0, KEY_QUERY_VALUE, &opened);
    if (r != ERROR_SUCCESS)
        return r;
    char buffer[kRegValueBytes] = {0};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(opened, nullptr, nullptr, &type, (LPBYTE)buffer, &size) == ERROR_SUCCESS) {
        // A registry string may be stored without its terminator, so the last byte is forced to
        // zero.
        buffer[sizeof buffer - 1] = 0;
        strcpy(data, buffer);
    }
    RegCloseKey(opened);
    return r;
}

LONG_PTR KvHyperLink::GotoURL(const char* url, int showCommand)
{
    LONG_PTR r = (LONG_PTR)ShellExecuteA(nullptr, "open", url, nullptr, nullptr, showCommand);
    if (r > 32)
        return r;
    char key[2 * MAX_PATH + 64] = {0};
    // Two lookups: the default value of .htm names a file type, say htmlfile, and
    // htmlfile\shell\open\command holds its command line. If either key is missing, the shell's
    // own error code is returned.
    if (GetRegKey(HKEY_CLASSES_ROOT, ".htm", key) != ERROR_SUCCESS)
        return r;
    strcat(key, "\\shell\\open\\command");
    char command[kRegValueBytes + 1] = {0};
    if (GetRegKey(HKEY_CLASSES_ROOT, key, command) != ERROR_SUCCESS)
        return r;
    std::string line = command;
    // The quoted form is sought first, as cutting at a bare %1 would leave its opening quote
    // behind. The cut runs to the end of the line: app.exe "%1" becomes app.exe and a space.
    size_t cut = line.find("\"%1\"");
    if (cut == std::string::npos)
        cut = line.find("%1");
    if (cut != std::string::npos)
        line.erase(cut);
    line += ' ';
    line += url;
    // WinExec splits the line into words and runs them directly, never through a shell.
    return (LONG_PTR)WinExec(line.c_str(), (UINT)showCommand);
}

CString KvHyperLink::ErrorText(int code)
{
    const char* reason = nullptr;
    switch (code) {
    case 0: reason = "The operating system is out\nof memory or resources."; break;
    case SE_ERR_FNF: reason = "The specified file was not found."; break;
    case SE_ERR_PNF: reason = "The specified path was not found."; break;
    case SE_ERR_ACCESSDENIED: reason = "The operating system denied\naccess to the specified file."; break;
    case SE_ERR_OOM: reason = "There was not enough memory to complete the operation."; break;
    case 11: reason = "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."; break;
    case SE_ERR_SHARE: reason = "A sharing violation occurred. "; break;
    case SE_ERR_ASSOCINCOMPLETE: reason = "The filename association is\nincomplete or invalid."; break;
    case SE_ERR_DDETIMEOUT: reason = "The DDE transaction could not\nbe completed because the request timed out."; break;
    case SE_ERR_DDEFAIL: reason = "The DDE transaction failed."; break;
    case SE_ERR_DDEBUSY:
        reason = "The DDE transaction could not\nbe completed because other DDE transactions\nwere being processed.";
        break;
    // The desktop's opener is missing, or it found no program for the address.
    case SE_ERR_NOASSOC: reason = "No program on this computer could open the address."; break;
    case SE_ERR_DLLNOTFOUND: reason = "The specified dynamic-link library was not found."; break;
    default: break;
    }
    // Declared outside the if because reason may point into it until the return statement builds
    // the string.
    char unknown[64];
    if (!reason) {
        snprintf(unknown, sizeof unknown, "Unknown Error (%d) occurred.", code);
        reason = unknown;
    }
    return CString("Unable to open hyperlink:\n\n") + reason;
}

void KvHyperLink::ReportError(int code, const char* address)
{
    CWnd* main = AfxGetMainWnd();
    // Without a main window the thread's active window, if there is one, owns the box.
    const HWND owner = main && main->m_hWnd ? main->m_hWnd : ::GetActiveWindow();
    CWinApp* app = AfxGetApp();
    const CString text = ErrorText(code) + "\n\nThe address, to copy into a web browser:";
    KvLinkFailureBox::Show(owner, app ? app->m_pszAppName : nullptr, text, address);
}
