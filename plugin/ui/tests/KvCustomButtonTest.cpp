// The custom buttons: their click, drag-out, keyboard and three-state rules, radio groups, the
// repaint rules of the state messages, and the pixels of their faces.
#include "plugin/ui/KvBitmapButton2.h"
#include "plugin/ui/KvCustomButton.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct CountingButton : KvCustomButton {
    int draws = 0;
    void Draw(CDC* dc) override
    {
        ++draws;
        KvCustomButton::Draw(dc);
    }
};

void Make(KvCustomButton& button, KvTestParent& parent, const char* text, DWORD style, const CRect& rect, int id)
{
    ASSERT_TRUE(button.Create(text, WS_CHILD | WS_VISIBLE | style, rect, &parent, (UINT)id));
    KvTestPump();
}

UINT State(CButton& b)
{
    return (UINT)b.SendMessage(BM_GETSTATE, 0, 0);
}

}  // namespace

TEST(CustomButtonTest, AutoThreeStateGoesCheckedIndeterminateUnchecked)
{
    KvTestParent parent;
    KvCustomButton box;
    Make(box, parent, "Three", BS_AUTO3STATE, CRect(10, 10, 110, 30), 7);
    const int expected[] = {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED};
    int clicks = 0;
    for (int e : expected) {
        KvTestClick(20, 20);
        EXPECT_EQ(box.SendMessage(BM_GETCHECK, 0, 0), e);
        EXPECT_EQ(parent.Count(WM_COMMAND, 7, BN_CLICKED), ++clicks);
    }
    // A plain auto check box skips the indeterminate state.
    KvCustomButton check;
    Make(check, parent, "Two", BS_AUTOCHECKBOX, CRect(10, 40, 110, 60), 8);
    KvTestClick(20, 50);
    EXPECT_EQ(check.SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
    KvTestClick(20, 50);
    EXPECT_EQ(check.SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST(CustomButtonTest, AReleaseOutsideCancelsAndDraggingBackInClicks)
{
    KvTestParent parent;
    KvCustomButton button;
    Make(button, parent, "Push", BS_PUSHBUTTON, CRect(10, 10, 90, 33), 5);

    KvTestPress(30, 20);
    EXPECT_TRUE(State(button) & BST_PUSHED);
    EXPECT_EQ(::GetCapture(), button.m_hWnd);
    EXPECT_EQ(::GetFocus(), button.m_hWnd);
    KvTestMove(200, 200);
    EXPECT_FALSE(State(button) & BST_PUSHED);
    KvTestRelease(200, 200);
    EXPECT_EQ(parent.Count(WM_COMMAND, 5, BN_CLICKED), 0);
    EXPECT_EQ(::GetCapture(), (HWND) nullptr);

    KvTestPress(30, 20);
    KvTestMove(200, 200);
    KvTestMove(40, 25);
    EXPECT_TRUE(State(button) & BST_PUSHED);
    KvTestRelease(40, 25);
    EXPECT_EQ(parent.Count(WM_COMMAND, 5, BN_CLICKED), 1);
    EXPECT_FALSE(State(button) & BST_PUSHED);

    // A release over the button that no press on it began is no click.
    KvTestPress(300, 300);
    KvTestRelease(40, 25);
    EXPECT_EQ(parent.Count(WM_COMMAND, 5, BN_CLICKED), 1);
}

TEST(CustomButtonTest, TheSpaceBarPushesAndClicks)
{
    KvTestParent parent;
    KvCustomButton button;
    Make(button, parent, "Push", BS_PUSHBUTTON, CRect(10, 10, 90, 33), 5);
    button.SetFocus();
    KvTestKeyDown(VK_SPACE);
    EXPECT_TRUE(State(button) & BST_PUSHED);
    EXPECT_EQ(parent.Count(WM_COMMAND, 5, BN_CLICKED), 0);
    KvTestKeyUp(VK_SPACE);
    EXPECT_FALSE(State(button) & BST_PUSHED);
    EXPECT_EQ(parent.Count(WM_COMMAND, 5, BN_CLICKED), 1);
    // A key-up whose key went down elsewhere does not click.
    KvTestKeyUp(VK_SPACE);
    EXPECT_EQ(parent.Count(WM_COMMAND, 5, BN_CLICKED), 1);
}

TEST(CustomButtonTest, StateMessagesWithTheCurrentValueDoNotRepaint)
{
    KvTestParent parent;
    CountingButton box;
    Make(box, parent, "Box", BS_CHECKBOX, CRect(10, 10, 110, 30), 3);
    box.draws = 0;
    EXPECT_EQ(box.SendMessage(BM_SETCHECK, BST_UNCHECKED, 0), 0);
    EXPECT_EQ(box.SendMessage(BM_SETSTATE, FALSE, 0), 0);
    EXPECT_EQ(box.draws, 0);
    box.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(box.draws, 1);
    EXPECT_EQ(box.SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
    box.SendMessage(BM_SETSTATE, TRUE, 0);
    EXPECT_EQ(box.draws, 2);
    box.SetWindowText("Renamed");
    EXPECT_EQ(box.draws, 3);
}

TEST(CustomButtonTest, AutoRadioButtonsCheckOneOfTheirGroupAndSkipOtherControls)
{
    KvTestParent parent;
    KvCustomButton a, b, c, d;
    CStatic between;
    Make(a, parent, "A", BS_AUTORADIOBUTTON | WS_GROUP, CRect(10, 10, 100, 30), 1);
    Make(b, parent, "B", BS_AUTORADIOBUTTON, CRect(10, 40, 100, 60), 2);
    ASSERT_TRUE(between.Create("label", WS_CHILD | WS_VISIBLE, CRect(10, 70, 100, 90), &parent, 9));
    Make(c, parent, "C", BS_AUTORADIOBUTTON, CRect(10, 100, 100, 120), 3);
    Make(d, parent, "D", BS_AUTORADIOBUTTON | WS_GROUP, CRect(10, 130, 100, 150), 4);
    a.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    d.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    KvTestClick(20, 110);  // C
    EXPECT_EQ(a.SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(b.SendMessage(BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(c.SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(d.SendMessage(BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
    EXPECT_EQ(parent.Count(WM_COMMAND, 3, BN_CLICKED), 1);
}

TEST(CustomButtonTest, FacesShowTheirFramesTicksAndDefaultOutline)
{
    KvTestParent parent;
    KvCustomButton push, def, box, disabledBox;
    Make(push, parent, "", BS_PUSHBUTTON, CRect(10, 10, 60, 30), 1);
    Make(def, parent, "", BS_DEFPUSHBUTTON, CRect(70, 10, 120, 30), 2);
    Make(box, parent, "", BS_CHECKBOX, CRect(10, 40, 60, 53), 3);
    Make(disabledBox, parent, "", BS_CHECKBOX | WS_DISABLED, CRect(70, 40, 120, 53), 4);
    box.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    disabledBox.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    KvTestPump();
    const KvSysColourTable& c = *KvSysColourTable::Get();
    // A raised button: highlight at the top left, dark shadow at the bottom right.
    EXPECT_EQ(KvTestScreenPixel(10, 10), c[KvSysColourTable::Highlight]);
    EXPECT_EQ(KvTestScreenPixel(59, 29), c[KvSysColourTable::DarkShadow]);
    EXPECT_EQ(KvTestScreenPixel(11, 11), c[KvSysColourTable::Light]);
    EXPECT_EQ(KvTestScreenPixel(35, 20), c[KvSysColourTable::Face]);
    // The default button has a window-text outline around the raised frame.
    EXPECT_EQ(KvTestScreenPixel(70, 10), c[KvSysColourTable::WindowText]);
    EXPECT_EQ(KvTestScreenPixel(71, 11), c[KvSysColourTable::Highlight]);
    // The checked box: a sunken 13 x 13 box, the window colour inside, the tick in window text
    // (its first column at the inner box's right less one: x 10 + 2 + 9 - 2 = 19, rows 43..45).
    EXPECT_EQ(KvTestScreenPixel(10, 40), c[KvSysColourTable::Shadow]);
    EXPECT_EQ(KvTestScreenPixel(13, 43), c[KvSysColourTable::Window]);
    EXPECT_EQ(KvTestScreenPixel(19, 44), c[KvSysColourTable::WindowText]);
    // Disabled: no window fill and a grey tick.
    EXPECT_EQ(KvTestScreenPixel(73, 43), c[KvSysColourTable::Face]);
    EXPECT_EQ(KvTestScreenPixel(79, 44), c[KvSysColourTable::GreyText]);
    // Pushing sinks the frame.
    KvTestPress(30, 20);
    EXPECT_EQ(KvTestScreenPixel(10, 10), c[KvSysColourTable::Shadow]);
    KvTestRelease(30, 20);
    EXPECT_EQ(KvTestScreenPixel(10, 10), c[KvSysColourTable::Highlight]);
}

// A checked push-like check box shows the dithered face of a pressed toggle: alternate pixels of
// 3D highlight and 3D face inside its sunken frame.
TEST(CustomButtonTest, ACheckedPushLikeBoxIsACheckerOfHighlightAndFace)
{
    KvTestParent parent;
    KvCustomButton toggle;
    Make(toggle, parent, "", BS_AUTOCHECKBOX | BS_PUSHLIKE, CRect(10, 10, 40, 30), 1);
    const KvSysColourTable& c = *KvSysColourTable::Get();
    EXPECT_EQ(KvTestScreenPixel(20, 20), c[KvSysColourTable::Face]);
    EXPECT_EQ(KvTestScreenPixel(21, 20), c[KvSysColourTable::Face]);
    toggle.SendMessage(BM_SETCHECK, BST_CHECKED, 0);
    KvTestPump();
    int highlight = 0, face = 0;
    for (int y = 12; y < 28; ++y)
        for (int x = 12; x < 38; ++x) {
            // Client pixel (x - 10, y - 10): the even ones in highlight.
            const bool even = (x + y) % 2 == 0;
            const COLORREF want = c[even ? KvSysColourTable::Highlight : KvSysColourTable::Face];
            EXPECT_EQ(KvTestScreenPixel(x, y), want) << x << "," << y;
            (even ? highlight : face)++;
        }
    EXPECT_EQ(highlight, face);
    EXPECT_EQ(KvTestScreenPixel(10, 10), c[KvSysColourTable::Shadow]);  // the sunken frame
}

TEST(CustomButtonTest, AFlatBitmapButtonShowsOnlyItsFaceMovedWhilePushed)
{
    KvTestParent parent;
    KvBitmapButton2 button;
    Make(button, parent, "", BS_PUSHBUTTON | BS_FLAT, CRect(10, 10, 30, 30), 1);
    // A 4 x 4 picture: one black pixel at (1, 1) on the standard face grey.
    CBitmap picture;
    {
        CDC screen;
        screen.Attach(::GetDC(nullptr));
        picture.CreateCompatibleBitmap(&screen, 4, 4);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap* old = dc.SelectObject(&picture);
        dc.FillSolidRect(0, 0, 4, 4, RGB(192, 192, 192));
        dc.SetPixel(1, 1, RGB(0, 0, 0));
        dc.SelectObject(old);
        ::ReleaseDC(nullptr, screen.Detach());
    }
    ASSERT_TRUE(button.SetBitmap(&picture));
    EXPECT_EQ(button.GetBitmapSize(), CSize(4, 4));
    KvTestPump();
    const KvSysColourTable& c = *KvSysColourTable::Get();
    // The face is centred: (20 - 4) / 2 = 8 from the left and top; no frame anywhere.
    EXPECT_EQ(KvTestScreenPixel(10, 10), c[KvSysColourTable::Face]);
    EXPECT_EQ(KvTestScreenPixel(19, 19), RGB(0, 0, 0));
    EXPECT_EQ(KvTestScreenPixel(18, 18), c[KvSysColourTable::Face]);
    KvTestPress(20, 20);
    EXPECT_EQ(KvTestScreenPixel(20, 20), RGB(0, 0, 0));
    EXPECT_EQ(KvTestScreenPixel(19, 19), c[KvSysColourTable::Face]);
    KvTestRelease(20, 20);
    // Disabled: the embossed face, one pixel larger: shadow at the dark pixel, highlight below
    // right of it.
    button.EnableWindow(FALSE);
    KvTestPump();
    EXPECT_EQ(KvTestScreenPixel(19, 19), c[KvSysColourTable::Shadow]);
    EXPECT_EQ(KvTestScreenPixel(20, 20), c[KvSysColourTable::Highlight]);
}
