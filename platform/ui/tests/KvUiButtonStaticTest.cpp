// Buttons and statics: state kept by the procedure, clicks and their notifications, radio
// groups, owner drawing, and the classic pixels.
#include "KvUiCtlFixture.h"

namespace {

class KvUiButtons : public KvCtlTest {};

TEST_F(KvUiButtons, AutoCheckBoxesCycleAndEveryClickIsReported)
{
    HWND check = Make(WC_BUTTONA, "Check", BS_AUTOCHECKBOX, 10, 10, 100, 16, 101);
    HWND tri = Make(WC_BUTTONA, "Three", BS_AUTO3STATE, 10, 40, 100, 16, 102);
    std::vector<LRESULT> seen;
    for (int i = 0; i < 3; ++i) {
        KvUiClick(15, 18);
        KvUiClick(15, 48);
        seen.push_back(SendMessage(check, BM_GETCHECK, 0, 0) * 10 + SendMessage(tri, BM_GETCHECK, 0, 0));
    }
    // Check box: on, off, on; three-state: checked, indeterminate, unchecked.
    EXPECT_EQ(seen, (std::vector<LRESULT>{11, 2, 10}));
    EXPECT_EQ(Count(101, BN_CLICKED), 3);
    EXPECT_EQ(Count(102, BN_CLICKED), 3);
    // A plain check box is the program's to check.
    HWND manual = Make(WC_BUTTONA, "Manual", BS_CHECKBOX, 10, 70, 100, 16, 103);
    KvUiClick(15, 78);
    EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(Count(103, BN_CLICKED), 1);
    SendMessage(manual, BM_SETCHECK, BST_INDETERMINATE, 0);  // not a three-state box: checked
    EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(KvUiButtons, AutoRadioGroupChecksOneAndSkipsOtherControls)
{
    HWND a = Make(WC_BUTTONA, "A", BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 80, 16, 201);
    HWND b = Make(WC_BUTTONA, "B", BS_AUTORADIOBUTTON, 10, 30, 80, 16, 202);
    Make(WC_STATICA, "label", SS_LEFT, 10, 50, 80, 16, 203);
    HWND c = Make(WC_BUTTONA, "C", BS_AUTORADIOBUTTON, 10, 70, 80, 16, 204);
    HWND next = Make(WC_BUTTONA, "Next group", BS_AUTORADIOBUTTON | WS_GROUP, 10, 90, 80, 16, 205);
    SendMessage(next, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
    KvUiClick(15, 78);  // C
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(next, BM_GETCHECK, 0, 0), BST_CHECKED);  // its own group
    EXPECT_EQ(Count(204, BN_CLICKED), 1);
    // The checked button is the group's tab stop.
    EXPECT_TRUE(GetWindowLong(c, GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLong(a, GWL_STYLE) & WS_TABSTOP);
    EXPECT_EQ(SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON, DLGC_RADIOBUTTON);
}

TEST_F(KvUiButtons, PushButtonClicksOnlyWhenReleasedInside)
{
    HWND b = Make(WC_BUTTONA, "Push", BS_PUSHBUTTON, 50, 50, 80, 24, 301);
    KvUiButtonDown(60, 60);
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    EXPECT_EQ(GetFocus(), b);
    EXPECT_EQ(GetCapture(), b);
    KvUiMovePointer(200, 200);  // dragged out: no longer pushed
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    KvUiButtonUp(200, 200);
    EXPECT_EQ(Count(301, BN_CLICKED), 0);
    EXPECT_EQ(GetCapture(), nullptr);

    KvUiButtonDown(60, 60);
    KvUiMovePointer(200, 200);
    KvUiMovePointer(70, 60);  // back in before the release
    KvUiButtonUp(70, 60);
    EXPECT_EQ(Count(301, BN_CLICKED), 1);

    // The space bar presses and releases it as well; BM_CLICK does the whole click.
    KvUiKeyDown(VK_SPACE);
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    KvUiKeyUp(VK_SPACE);
    SendMessage(b, BM_CLICK, 0, 0);
    EXPECT_EQ(Count(301, BN_CLICKED), 3);
    EXPECT_EQ(SendMessage(b, BM_GETSTATE, 0, 0), BST_FOCUS);
}

TEST_F(KvUiButtons, OwnerDrawButtonsAskTheParentWithTheirState)
{
    HWND b = Make(WC_BUTTONA, "", BS_OWNERDRAW, 10, 10, 40, 20, 401);
    (void)b;
    Log().clear();
    KvUiButtonDown(20, 20);
    KvUiPump();
    bool selectedFocused = false;
    for (const KvCtlEvent& e : Log())
        if (e.message == WM_DRAWITEM && e.id == 401 && e.code == ODT_BUTTON &&
            (e.state & (ODS_SELECTED | ODS_FOCUS)) == (ODS_SELECTED | ODS_FOCUS))
            selectedFocused = true;
    EXPECT_TRUE(selectedFocused);
    KvUiButtonUp(20, 20);
    EXPECT_EQ(Count(401, BN_CLICKED), 1);
}

TEST_F(KvUiButtons, ClassicLookOfPushButtonCheckMarkAndGroupBox)
{
    HWND push = Make(WC_BUTTONA, "", BS_PUSHBUTTON, 10, 10, 60, 24, 501);
    HWND check = Make(WC_BUTTONA, "", BS_CHECKBOX, 10, 50, 60, 13, 502);
    HWND group = Make(WC_BUTTONA, "", BS_GROUPBOX, 100, 10, 100, 60, 503);
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    // Raised: white top-left, black bottom-right, grey inner shadow, face inside.
    EXPECT_EQ(Pixel(push, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(push, 59, 23), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(push, 58, 22), RGB(128, 128, 128));
    EXPECT_EQ(Pixel(push, 30, 12), RGB(192, 192, 192));
    // The sunken box: grey and black at top-left, white field, the tick's lowest pixel.
    EXPECT_EQ(Pixel(check, 0, 0), RGB(128, 128, 128));
    EXPECT_EQ(Pixel(check, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(check, 2, 2), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(check, 5, 10), RGB(0, 0, 0));
    EXPECT_EQ(Pixel(check, 5, 5), RGB(255, 255, 255));
    // An etched group frame: shadow line with a highlight below it.
    TEXTMETRIC tm{};
    HDC dc = GetDC(group);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetrics(dc, &tm);
    ReleaseDC(group, dc);
    EXPECT_EQ(Pixel(group, 50, tm.tmHeight / 2), RGB(128, 128, 128));
    EXPECT_EQ(Pixel(group, 50, tm.tmHeight / 2 + 1), RGB(255, 255, 255));
}

class KvUiStatics : public KvCtlTest {};

TEST_F(KvUiStatics, OnlyNotifyingStaticsTakeClicksAndEachAsksForItsColours)
{
    Make(WC_STATICA, "quiet", SS_LEFT, 10, 10, 60, 16, 601);
    Make(WC_STATICA, "notify", SS_LEFT | SS_NOTIFY, 10, 40, 60, 16, 602);
    KvUiClick(20, 18);
    KvUiClick(20, 48);
    EXPECT_EQ(Count(601, STN_CLICKED), 0);
    EXPECT_EQ(Count(602, STN_CLICKED), 1);
    EXPECT_EQ(WindowFromPoint(POINT{20, 18}), m_parent);  // transparent to the mouse
}

TEST_F(KvUiStatics, SunkenFrameAndCentredBitmapOnItsCornerColour)
{
    HWND s = Make(WC_STATICA, "", SS_BITMAP | SS_CENTERIMAGE | SS_SUNKEN, 10, 10, 40, 30, 701);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = -4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* px = static_cast<DWORD*>(bits);
    for (int i = 0; i < 16; ++i)
        px[i] = 0x0000FF;  // blue
    px[0] = 0xFF0000;      // red corner
    SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b);
    EXPECT_EQ((HBITMAP)SendMessage(s, STM_GETIMAGE, IMAGE_BITMAP, 0), b);
    EXPECT_EQ(Pixel(s, 0, 0), RGB(128, 128, 128));   // sunken: shadow top-left
    EXPECT_EQ(Pixel(s, 39, 29), RGB(255, 255, 255));  // highlight bottom-right
    EXPECT_EQ(Pixel(s, 3, 3), RGB(255, 0, 0));        // around: the corner colour
    EXPECT_EQ(Pixel(s, 20, 15), RGB(0, 0, 255));      // the picture, centred in 38 x 28
    DestroyWindow(s);
    DeleteObject(b);
}

TEST_F(KvUiStatics, BitmapStaticTakesItsPictureSizeAndAnUnknownResourceLeavesItBlank)
{
    // A template's resource id that the module lacks: no picture, no harm.
    HWND named = CreateWindowEx(0, WC_STATICA, MAKEINTRESOURCEA(1255), WS_CHILD | WS_VISIBLE | SS_BITMAP, 10, 60,
                                50, 20, m_parent, (HMENU)(INT_PTR)702, nullptr, nullptr);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(SendMessage(named, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
    KvUiPump();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 7;
    bi.bmiHeader.biHeight = 5;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    SendMessage(named, STM_SETIMAGE, IMAGE_BITMAP, (LPARAM)b);
    RECT r;
    GetClientRect(named, &r);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 5);
    DestroyWindow(named);
    DeleteObject(b);
}

}  // namespace
