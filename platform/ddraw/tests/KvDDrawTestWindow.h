// The plain window of the DirectDraw tests: a visible popup that paints nothing of its own, so
// the screen under it shows only what the test put there through DirectDraw or GDI.
#pragma once

#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

inline LRESULT CALLBACK KvDDrawPlainWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_ERASEBKGND)
        return 1;
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(w, &ps);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProc(w, m, wp, lp);
}

// A plain window of the class (registered here when it is not yet) at x, y on the screen, shown
// and its first messages handled.
inline HWND KvDDrawPlainWindow(const char* className, int x, int y, int w, int h)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = KvDDrawPlainWindowProc;
    wc.lpszClassName = className;
    RegisterClass(&wc);
    HWND win = CreateWindowEx(0, className, "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
    KvUiPump();
    return win;
}
