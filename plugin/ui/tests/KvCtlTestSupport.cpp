/*
 * Drives the controls through a headless screen with scripted input and a clock the tests advance.
 * Constructing the parent opens the screen, so it has to come before input or pixel reads. Control
 * messages go back to their sender by reflection first, and those left unclaimed are recorded in
 * notices. The message box counter is shared by the whole program and restarts with each parent.
 */
#include "plugin/ui/tests/KvCtlTestSupport.h"

#include "platform/ui/KvUiDisplay.h"
#include "plugin/ui/KvCtlResources.h"

namespace {

int g_messageBoxes = 0;

// Message boxes the controls show are answered by the script with Enter.
bool AnswerMessageBox()
{
    const HWND box = ::GetActiveWindow();
    if (!box)
        return false;
    ++g_messageBoxes;
    // Enter goes to the active window, which is taken to be the message box.
    KvUiKey(VK_RETURN);
    return true;
}

}  // namespace

KvTestParent::KvTestParent(int width, int height)
{
    KvUiOpenHeadless(1024, 768);
    KvUiSetIdleScript(AnswerMessageBox);
    g_messageBoxes = 0;
    CreateEx(0, KvCtlWindowClass(0, ::LoadCursor(nullptr, IDC_ARROW), ::GetSysColorBrush(COLOR_3DFACE)), "test",
             WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, width, height, nullptr, nullptr);
    KvUiPump();
}

KvTestParent::~KvTestParent()
{
    KvUiSetIdleScript(nullptr);
    // A test may have destroyed the window already.
    if (m_hWnd)
        DestroyWindow();
}

BOOL KvTestParent::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (lParam && CWnd::ReflectLastMsg((HWND)lParam))
        return TRUE;
    if (lParam)
        notices.push_back({WM_COMMAND, (int)LOWORD(wParam), (int)HIWORD(wParam), (HWND)lParam});
    return TRUE;
}

BOOL KvTestParent::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
    if (!h)
        return FALSE;
    if (CWnd::ReflectLastMsg(h->hwndFrom, result))
        return TRUE;
    notices.push_back({WM_NOTIFY, (int)h->idFrom, (int)h->code, h->hwndFrom});
    return TRUE;
}

void KvTestMove(int x, int y)
{
    KvUiMovePointer(x, y);
}

void KvTestPress(int x, int y)
{
    // The pointer moves first, so the control sees it arrive before the button goes down.
    KvUiMovePointer(x, y);
    KvUiButtonDown(x, y);
}

void KvTestRelease(int x, int y)
{
    KvUiMovePointer(x, y);
    KvUiButtonUp(x, y);
}

void KvTestClick(int x, int y)
{
    KvUiMovePointer(x, y);
    KvUiClick(x, y);
}

void KvTestKey(UINT vk)
{
    KvUiKey(vk);
}

void KvTestKeyDown(UINT vk)
{
    KvUiKeyDown(vk);
}

void KvTestKeyUp(UINT vk)
{
    KvUiKeyUp(vk);
}

void KvTestAdvance(DWORD milliseconds)
{
    KvUiAdvanceClock(milliseconds, true);
}

void KvTestPump()
{
    KvUiPump();
}

int KvTestBeeps()
{
    return KvUiBeepCount();
}

int KvTestMessageBoxes()
{
    return g_messageBoxes;
}

CPoint KvTestCentre(CWnd* window)
{
    CRect r;
    window->GetWindowRect(&r);
    return r.CenterPoint();
}

COLORREF KvTestScreenPixel(int x, int y)
{
    // Dispatches pending messages first, so that queued paints are on the screen before the pixel
    // is read.
    KvUiPump();
    HDC screen = ::GetDC(nullptr);
    const COLORREF c = ::GetPixel(screen, x, y);
    ::ReleaseDC(nullptr, screen);
    return c;
}
