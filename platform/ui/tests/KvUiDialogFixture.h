// A dialog template of stand-in controls and a headless screen with their class registered, for
// the tests of dialogs and of the framework classes over them.
#pragma once

#include <gtest/gtest.h>

#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

// A small stand-in control: takes the focus when clicked, tells its parent BN_CLICKED, and
// answers WM_GETDLGCODE with the code kept in its user data.
inline LRESULT CALLBACK TestCtlProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_GETDLGCODE:
        return (LRESULT)GetWindowLongPtr(w, GWL_USERDATA);
    case WM_LBUTTONDOWN:
        SetFocus(w);
        return 0;
    case WM_LBUTTONUP:
    case BM_CLICK:
        SendMessage(GetParent(w), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), BN_CLICKED), (LPARAM)w);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    }
    return DefWindowProc(w, m, wp, lp);
}

inline const KvDialogItem kItems[] = {
    {"KvTestCtl", 0, "&First", 101, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 7, 7, 50, 14, nullptr},
    {"KvTestCtl", 0, "Label", 102, WS_CHILD | WS_VISIBLE, 0, 7, 25, 50, 14, nullptr},
    {"KvTestCtl", 0, "Hidden", 103, WS_CHILD | WS_TABSTOP, 0, 7, 43, 50, 14, nullptr},
    {"KvTestCtl", 0, "&Second", 104, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 60, 7, 50, 14, nullptr},
    {"KvTestCtl", 0, "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 60, 60, 50, 14, nullptr},
};
inline const KvDialogTemplate kDialog = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE, 0, 10, 10, 120, 80,
    "Test Dialog", "MS Sans Serif", 8, 0, 0, nullptr, kItems, 5};

class KvUiDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvUiOpenHeadless(640, 480);
        WNDCLASS wc{};
        wc.lpfnWndProc = TestCtlProc;
        wc.lpszClassName = "KvTestCtl";
        wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
        RegisterClass(&wc);
    }
};
