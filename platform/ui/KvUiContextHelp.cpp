/*
 * Runs a modal mouse mode in which one click picks the window that is asked for help.
 * KvUiContextHelpMode captures the mouse and pumps messages through HelpFilter, which swallows
 * mouse and key input and sets the done flag of HelpMode to stop the loop. A left click on the
 * window or a descendant goes to KvUiSendHelp, which uses SendMessage, so the HELPINFO on its
 * stack outlives the handler.
 */
#include "platform/ui/KvUiContextHelp.h"

#include "platform/ui/KvUiCtlCommon.h"

void KvUiSendHelp(HWND target, POINT screen)
{
    HELPINFO hi{};
    hi.cbSize = sizeof hi;
    hi.iContextType = HELPINFO_WINDOW;
    hi.iCtrlId = GetDlgCtrlID(target);
    hi.hItemHandle = target;
    hi.dwContextId = 0;
    hi.MousePos = screen;
    SendMessage(target, WM_HELP, 0, (LPARAM)&hi);
}

namespace {

struct HelpMode {
    HWND window;
    bool done = false;
    BOOL sent = FALSE;
};

BOOL HelpFilter(MSG* msg, void* context)
{
    auto* m = static_cast<HelpMode*>(context);
    switch (msg->message) {
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: {
        POINT p;
        GetCursorPos(&p);
        RECT wr;
        GetWindowRect(m->window, &wr);
        m->done = true;
        // Capture is given up before WM_HELP goes out, so a handler that opens a window does not
        // start with the mouse held here.
        if (GetCapture() == m->window)
            ReleaseCapture();
        if (kvui::Inside(wr, p.x, p.y)) {
            HWND target = WindowFromPoint(p);
            if (target && (target == m->window || IsChild(m->window, target))) {
                KvUiSendHelp(target, p);
                m->sent = TRUE;
            }
        }
        return TRUE;
    }
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        m->done = true;
        return TRUE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (msg->wParam == VK_ESCAPE)
            m->done = true;
        return TRUE;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        SetCursor(LoadCursor(nullptr, IDC_HELP));
        return TRUE;
    default:
        if (GetCapture() != m->window)
            m->done = true;  // another window took the mouse: the mode ends
        return FALSE;
    }
}

}  // namespace

BOOL KvUiContextHelpMode(HWND window)
{
    if (!IsWindow(window))
        return FALSE;
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_HELP));
    SetCapture(window);
    HelpMode mode{window};
    KvUiRunModalLoop(&mode.done, HelpFilter, &mode);
    if (GetCapture() == window)
        ReleaseCapture();
    // SetCursor returned null if no cursor was set before; the arrow stands in then.
    SetCursor(previous ? previous : LoadCursor(nullptr, IDC_ARROW));
    return mode.sent;
}
