// The combo box's greyed state, its code-0 notifications and the string selection; the static's
// transparent background.
#include "plugin/ui/KvComboBox.h"
#include "plugin/ui/KvStatic.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A failed ASSERT_TRUE returns from this helper only; the calling test runs on.
void Fill(KvComboBox& box, KvTestParent& parent, DWORD style)
{
    // The id 12 is the one the notification counts look for.
    ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, CRect(10, 10, 210, 200), &parent, 12));
    for (const char* s : {"Alpha", "Beta", "Gamma"})
        box.AddString(s);
    KvTestPump();
}

}  // namespace

TEST(ComboBoxTest, ADifferingSelectionGreysTheTextUntilForcedOrChosen)
{
    KvTestParent parent;
    KvComboBox box;
    Fill(box, parent, CBS_DROPDOWNLIST);
    box.SelectItem(1, true);
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_FALSE(box.IsGreyed());
    box.SelectItem(2, false);
    EXPECT_EQ(box.GetCurSel(), 1);  // unchanged, only greyed
    EXPECT_TRUE(box.IsGreyed());
    // Index 1 equals the current selection, yet an unforced call must not clear the greyed state;
    // the forced call below does.
    box.SelectItem(1, false);
    EXPECT_TRUE(box.IsGreyed());
    box.SelectItem(2, true);
    EXPECT_FALSE(box.IsGreyed());
    EXPECT_EQ(box.GetCurSel(), 2);
    // The box's own colours, greyed text while greyed.
    box.SetColours(RGB(10, 20, 30), RGB(250, 240, 230), RGB(99, 99, 99));
    // Item 0 differs from the selected item 2, so the box is greyed again before its colours are
    // asked for.
    box.SelectItem(0, false);
    CClientDC dc(&box);
    // Asks by way of the parent, the route a painting control takes; the answer leaves its text
    // and background colours in dc, where they can be read back.
    const auto askColours = [&] {
        return ::SendMessage(parent.m_hWnd, WM_CTLCOLOREDIT, (WPARAM)dc.GetSafeHdc(), (LPARAM)box.m_hWnd);
    };
    EXPECT_NE(askColours(), 0);
    EXPECT_EQ(dc.GetTextColor(), RGB(99, 99, 99));
    EXPECT_EQ(dc.GetBkColor(), RGB(250, 240, 230));
    box.SelectItem(0, true);
    askColours();
    EXPECT_EQ(dc.GetTextColor(), RGB(10, 20, 30));
}

TEST(ComboBoxTest, ChoosingAnItemOrPressingEnterTellsTheParentWithCodeZero)
{
    KvTestParent parent;
    KvComboBox box;
    Fill(box, parent, CBS_DROPDOWNLIST);
    box.SelectItem(0, true);
    box.SelectItem(2, false);
    ASSERT_TRUE(box.IsGreyed());
    box.SetFocus();
    // The unforced call left item 0 selected, so Down has a next item to move to.
    KvTestKey(VK_DOWN);  // the selection moves: CBN_SELCHANGE, reflected
    EXPECT_EQ(parent.Count(WM_COMMAND, 12, 0), 1);
    // Code 0 replaces CBN_SELCHANGE at the parent instead of arriving beside it.
    EXPECT_EQ(parent.Count(WM_COMMAND, 12, CBN_SELCHANGE), 0);
    EXPECT_FALSE(box.IsGreyed());
    // PreTranslateMessage is normally called by the message loop, so the test builds the key
    // message by hand and passes it in directly.
    MSG msg = {};
    msg.hwnd = box.m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    EXPECT_FALSE(box.PreTranslateMessage(&msg));  // the key goes on to the normal processing
    EXPECT_EQ(parent.Count(WM_COMMAND, 12, 0), 2);
}

TEST(ComboBoxTest, SelectStringFindsByPrefixOrExactlyElseShowsTheText)
{
    KvTestParent parent;
    KvComboBox box;
    // CBS_DROPDOWN gives the box an edit field, which can hold text that matches no item; a
    // drop-down list could not show the unmatched "Gam" below.
    Fill(box, parent, CBS_DROPDOWN);
    CString text;
    box.SelectString("Gam", false);
    EXPECT_EQ(box.GetCurSel(), 2);
    box.GetText(text);
    EXPECT_EQ(text, CString("Gamma"));
    // An exact search finds no "Gam": the earlier selection 2 drops to -1 and the text itself is
    // shown.
    box.SelectString("Gam", true);
    EXPECT_EQ(box.GetCurSel(), -1);
    box.GetText(text);
    EXPECT_EQ(text, CString("Gam"));
    box.SelectString("Beta", true);
    EXPECT_EQ(box.GetCurSel(), 1);
    box.SetFocus();
    // The edit field takes the focus in this style, so a focus held by a child must count as well.
    EXPECT_TRUE(box.HasFocus());
}

TEST(StaticTest, ATransparentStaticLeavesItsBackgroundAlone)
{
    KvTestParent parent;
    KvStatic opaque, clear;
    ASSERT_TRUE(opaque.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 50, 30), &parent, 1));
    ASSERT_TRUE(clear.Create("", WS_CHILD | WS_VISIBLE, CRect(60, 10, 100, 30), &parent, 2));
    clear.SetTransparent(true);
    KvTestPump();
    const COLORREF green = RGB(1, 200, 3);
    for (KvStatic* s : {&opaque, &clear}) {
        CClientDC dc(s);
        // Green marks the whole 40 x 20 client area: it must survive the erase in the clear static
        // and give way to COLOR_MENU in the opaque one.
        dc.FillSolidRect(0, 0, 40, 20, green);
        EXPECT_EQ(s->SendMessage(WM_ERASEBKGND, (WPARAM)dc.GetSafeHdc(), 0), TRUE);
        EXPECT_EQ(dc.GetPixel(10, 10), s == &clear ? green : GetSysColor(COLOR_MENU));
    }
    // The parent's colour question: a transparent static draws its text without a background.
    CClientDC dc(&clear);
    // Starts from OPAQUE so that the TRANSPARENT found afterwards can only come from the answer to
    // the message.
    dc.SetBkMode(OPAQUE);
    EXPECT_EQ(::SendMessage(parent.m_hWnd, WM_CTLCOLORSTATIC, (WPARAM)dc.GetSafeHdc(), (LPARAM)clear.m_hWnd),
              (LRESULT)::GetStockObject(NULL_BRUSH));
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
}
