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

BOOL KvUiContextHelpMode(HWND window)
{
    if (!IsWindow(window))
        return FALSE;
    HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_HELP));
    SetCapture(window);
    BOOL sent = FALSE;
    bool done = false;
    MSG msg;
    while (!done && GetMessage(&msg, nullptr, 0, 0) > 0) {
        switch (msg.message) {
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN: {
            POINT p;
            GetCursorPos(&p);
            RECT wr;
            GetWindowRect(window, &wr);
            done = true;
            if (kvui::Inside(wr, p.x, p.y)) {
                HWND target = WindowFromPoint(p);
                if (target && (target == window || IsChild(window, target))) {
                    if (GetCapture() == window)
                        ReleaseCapture();
                    KvUiSendHelp(target, p);
                    sent = TRUE;
                }
            }
            break;
        }
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
            done = true;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (msg.wParam == VK_ESCAPE)
                done = true;
            break;
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_CHAR:
            SetCursor(LoadCursor(nullptr, IDC_HELP));
            break;
        default:
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            break;
        }
        if (GetCapture() != window && !done)
            done = true;  // another window took the mouse: the mode ends
    }
    if (GetCapture() == window)
        ReleaseCapture();
    SetCursor(previous ? previous : LoadCursor(nullptr, IDC_ARROW));
    return sent;
}
