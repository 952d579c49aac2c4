// The colour selector: its value rules, the palette's content and layout, the keys and mouse
// paths of the popup, the commit and cancel rules, picking, and the indeterminate look.
#include "plugin/ui/KvColourSelector.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/tests/KvCtlTestSupport.h"
#include "platform/win32/KvWinResource.h"

#include <gtest/gtest.h>

namespace {

constexpr DWORD kDialogFlags = KVCS_STANDARD_COLOURS | KVCS_RELOAD_CUSTOM | KVCS_CUSTOM_ENTRY | KVCS_PICKER_ENTRY;
static_assert(kDialogFlags == 23);

void SetSavedCustomColours(std::initializer_list<COLORREF> colours)
{
    COLORREF* saved = CColorDialog::GetSavedCustomColors();
    int i = 0;
    for (COLORREF c : colours)
        saved[i++] = c;
    for (; i < 16; ++i)
        saved[i] = RGB(255, 255, 255);
}

// A selector of the dialog's kind at (20, 20), 80 x 22, in a parent that records notices.
struct Fixture {
    KvTestParent parent{800, 600};
    KvColourSelector selector;
    explicit Fixture(COLORREF colour = RGB(12, 34, 56), DWORD flags = kDialogFlags) : selector(flags)
    {
        SetSavedCustomColours({});
        const LPCSTR cls = KvCtlWindowClass(CS_DBLCLKS);
        EXPECT_TRUE(selector.CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 20, 20, 80, 22, parent.m_hWnd,
                                      (HMENU)(UINT_PTR)40));
        selector.SetColour(colour, true);
        KvTestPump();
    }
    int Notices() const { return parent.Count(WM_NOTIFY, 40, 0); }
    // The screen point of colour cell i of the open popup.
    CPoint Cell(int i)
    {
        KvColourSelectorPopup* popup = selector.GetPopup();
        const CRect grid = popup->GetGridRect();
        const CSize pitch = popup->GetPitch();
        CPoint p(grid.left + pitch.cx * (i % 5) + pitch.cx / 2, grid.top + pitch.cy * (i / 5) + pitch.cy / 2);
        popup->ClientToScreen(&p);
        return p;
    }
    // Points at p, then presses and releases there.
    static void Choose(CPoint p)
    {
        KvTestMove(p.x, p.y);
        KvTestPress(p.x, p.y);
        KvTestRelease(p.x, p.y);
    }
    CPoint NamedRow(int r)
    {
        KvColourSelectorPopup* popup = selector.GetPopup();
        const CRect names = popup->GetNamesRect();
        CPoint p(names.left + 40, names.top + popup->GetRowHeight() * r + popup->GetRowHeight() / 2);
        popup->ClientToScreen(&p);
        return p;
    }
};

}  // namespace

TEST(ColourSelectorTargetTest, LaterDifferingValuesMakeTheValueIndeterminate)
{
    KvColourSelectorPopupTarget t(kDialogFlags);
    t.Init();
    t.SetColour(RGB(1, 1, 1), true);
    t.SetColour(RGB(1, 1, 1), false);
    EXPECT_FALSE(t.IsIndeterminate());
    t.SetColour(RGB(2, 2, 2), false);
    EXPECT_TRUE(t.IsIndeterminate());
    EXPECT_EQ(t.GetColourValue(), RGB(1, 1, 1));  // the earlier colour stays
    t.SetColour(RGB(1, 1, 1), false);
    EXPECT_TRUE(t.IsIndeterminate());  // once set, only a first call clears it
    t.SetColour(RGB(3, 3, 3), true);
    EXPECT_FALSE(t.IsIndeterminate());
    EXPECT_EQ(t.GetColourValue(), RGB(3, 3, 3));
    t.SetName("Colour Picker", false);
    EXPECT_TRUE(t.IsIndeterminate());
    EXPECT_TRUE(t.IsColour());
    t.SetName("Colour Picker", true);
    EXPECT_TRUE(t.IsName());
    EXPECT_EQ(t.GetColourValue(), 0xFFFFFFFFu);
    EXPECT_EQ(t.GetValueText(), CString("Colour Picker"));
}

// A string of the test program: a colour name.
const char kGold[] = "Gold";
const KvResourceEntry kNameStrings[] = {
    {RT_STRING, MAKEINTRESOURCEA(4711), LANG_NEUTRAL_DEFAULT, kGold, sizeof kGold - 1},
};
KvModuleResources g_nameStrings(kNameStrings);

TEST(ColourSelectorTargetTest, NamesFromResourcesAreAddedOnce)
{
    KvColourSelectorPopupTarget t(kDialogFlags);
    t.Init();
    const HINSTANCE module = nullptr;  // the program itself
    EXPECT_TRUE(t.AddNameFromResource(module, 4711));
    EXPECT_FALSE(t.AddNameFromResource(module, 4711));
    EXPECT_FALSE(t.AddName("Gold"));  // the loaded text is the entry
    EXPECT_TRUE(t.AddName("Silver"));
}

TEST(ColourSelectorTargetTest, CustomColoursDropStandardColoursAndRepeats)
{
    KvColourSelectorPopupTarget t(kDialogFlags);
    t.Init();
    SetSavedCustomColours({});
    t.LoadCustomColours();
    EXPECT_EQ(t.GetCustomColourCount(), 0);  // sixteen whites: white is a standard colour
    EXPECT_EQ(t.GetColourCount(), 20);
    SetSavedCustomColours({RGB(1, 2, 3), RGB(255, 0, 0), RGB(4, 5, 6), RGB(1, 2, 3), RGB(7, 8, 9), RGB(4, 5, 6)});
    t.LoadCustomColours();
    ASSERT_EQ(t.GetCustomColourCount(), 3);
    EXPECT_EQ(t.GetPaletteColour(20), RGB(1, 2, 3));
    EXPECT_EQ(t.GetPaletteColour(21), RGB(4, 5, 6));
    EXPECT_EQ(t.GetPaletteColour(22), RGB(7, 8, 9));
    // Without the standard colours they stay (but repeats still go), and start the grid.
    KvColourSelectorPopupTarget plain(KVCS_CUSTOM_ENTRY);
    plain.Init();
    plain.LoadCustomColours();
    EXPECT_EQ(plain.GetColourCount(), 5);  // the five above and white
    EXPECT_EQ(plain.GetPaletteColour(1), RGB(255, 0, 0));
    EXPECT_EQ(KvStandardColours[8], (COLORREF)0xC0DAC0);
}

TEST(ColourSelectorTest, TheDialogsPaletteIsFourRowsOfFiveAnd114PixelsWide)
{
    Fixture f;
    EXPECT_EQ(f.selector.GetCustomLabel(), CString("Custom"));
    EXPECT_EQ(f.selector.GetPickerLabel(), CString("Colour Picker"));
    KvTestClick(40, 31);
    ASSERT_TRUE(f.selector.IsPopupOpen());
    KvColourSelectorPopup* popup = f.selector.GetPopup();
    CRect window;
    popup->GetWindowRect(&window);
    EXPECT_EQ(window.Width(), 114);
    EXPECT_EQ(popup->GetGridRect(), CRect(2, 2, 112, 90));
    EXPECT_EQ(popup->GetNamesRect().top, 90);
    EXPECT_EQ(popup->GetNamesRect().Height(), 2 * popup->GetRowHeight());
    EXPECT_EQ(window.Height(), popup->GetNamesRect().bottom + 2);
    // Directly below the selector, aligned with its left edge.
    CRect selector;
    f.selector.GetWindowRect(&selector);
    EXPECT_EQ(window.TopLeft(), CPoint(selector.left, selector.bottom));
    EXPECT_EQ(f.selector.GetNamedRowText(0), CString("Custom"));
    EXPECT_EQ(f.selector.GetNamedRowText(1), CString("Colour Picker"));
}

TEST(ColourSelectorTest, APopupThatWouldLeaveTheScreenIsMovedBackOntoIt)
{
    KvTestParent parent(1024, 768);
    KvColourSelector selector(kDialogFlags);
    const LPCSTR cls = KvCtlWindowClass(0);
    ASSERT_TRUE(selector.CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, 980, 740, 40, 22, parent.m_hWnd,
                                  (HMENU)(UINT_PTR)41));
    KvTestPump();
    KvTestClick(990, 750);
    ASSERT_TRUE(selector.IsPopupOpen());
    CRect window;
    selector.GetPopup()->GetWindowRect(&window);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(window.right, width);
    EXPECT_EQ(window.bottom, height);
}

TEST(ColourSelectorTest, ArrowKeysWalkTheGridAndTheNamedRows)
{
    Fixture f(RGB(12, 34, 56));  // not in the palette
    f.selector.SetFocus();
    KvTestKey(VK_DOWN);
    ASSERT_TRUE(f.selector.IsPopupOpen());
    EXPECT_EQ(f.selector.GetColourValue(), RGB(12, 34, 56));  // opening changes nothing
    KvTestKey(VK_RIGHT);
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[0]);  // the first colour
    KvTestKey(VK_RIGHT);
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[1]);
    const int beeps = KvTestBeeps();
    KvTestKey(VK_UP);  // row 0 has no row above
    EXPECT_EQ(KvTestBeeps(), beeps + 1);
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[1]);
    for (int i = 0; i < 3; ++i)
        KvTestKey(VK_DOWN);
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[16]);
    KvTestKey(VK_DOWN);  // from the last grid row to the first named row
    EXPECT_TRUE(f.selector.IsName());
    EXPECT_EQ(f.selector.GetValueText(), CString("Custom"));
    KvTestKey(VK_LEFT);
    EXPECT_EQ(KvTestBeeps(), beeps + 2);
    KvTestKey(VK_DOWN);
    EXPECT_EQ(f.selector.GetValueText(), CString("Colour Picker"));
    KvTestKey(VK_DOWN);
    EXPECT_EQ(KvTestBeeps(), beeps + 3);
    KvTestKey(VK_UP);
    KvTestKey(VK_UP);  // from the first named row to the first cell of the last grid row
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[15]);
    // Escape restores the value the selector had and tells nobody.
    KvTestKey(VK_ESCAPE);
    EXPECT_FALSE(f.selector.IsPopupOpen());
    EXPECT_EQ(f.selector.GetColourValue(), RGB(12, 34, 56));
    EXPECT_EQ(f.Notices(), 0);
    // Enter commits and notifies.
    KvTestKey(VK_DOWN);
    KvTestKey(VK_RIGHT);
    KvTestKey(VK_RETURN);
    EXPECT_FALSE(f.selector.IsPopupOpen());
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[0]);
    EXPECT_EQ(f.Notices(), 1);
    EXPECT_EQ(::GetCapture(), (HWND) nullptr);
}

// Space is a click, as on a button: it opens the palette (held, it opens it once), and in the
// open palette it takes the colour under the highlight and tells the parent.
TEST(ColourSelectorTest, SpaceClicksTheSelectorAndThenTheHighlightedColour)
{
    Fixture f(RGB(12, 34, 56));
    f.selector.SetFocus();
    KvTestKeyDown(VK_SPACE);
    ASSERT_TRUE(f.selector.IsPopupOpen());
    KvTestKeyDown(VK_SPACE);  // the key held: a repeat
    KvTestKeyUp(VK_SPACE);
    EXPECT_TRUE(f.selector.IsPopupOpen());
    EXPECT_EQ(f.selector.GetColourValue(), RGB(12, 34, 56));
    EXPECT_EQ(f.Notices(), 0);
    KvTestKey(VK_RIGHT);
    KvTestKey(VK_SPACE);
    EXPECT_FALSE(f.selector.IsPopupOpen());
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[0]);
    EXPECT_EQ(f.Notices(), 1);
    EXPECT_EQ(::GetCapture(), (HWND) nullptr);
}

TEST(ColourSelectorTest, MousePathsCommitRestoreAndNotifyAsTheyShould)
{
    Fixture f(RGB(12, 34, 56));
    // A click opens the popup; the release near the press leaves it open.
    KvTestClick(40, 31);
    ASSERT_TRUE(f.selector.IsPopupOpen());
    // Hovering follows the pointer live; releasing in the popup commits.
    CPoint cell = f.Cell(13);
    KvTestMove(cell.x, cell.y);
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[13]);
    KvTestPress(cell.x, cell.y);
    KvTestRelease(cell.x, cell.y);
    EXPECT_FALSE(f.selector.IsPopupOpen());
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[13]);
    EXPECT_EQ(f.Notices(), 1);

    // A drag from the button into the popup commits the colour under the pointer.
    KvTestPress(40, 31);
    ASSERT_TRUE(f.selector.IsPopupOpen());
    cell = f.Cell(4);
    KvTestMove(cell.x, cell.y);
    KvTestRelease(cell.x, cell.y);
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[4]);
    EXPECT_EQ(f.Notices(), 2);

    // A release outside both restores, closes and still notifies.
    KvTestPress(40, 31);
    cell = f.Cell(7);
    KvTestMove(cell.x, cell.y);
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[7]);
    KvTestMove(600, 500);
    KvTestRelease(600, 500);
    EXPECT_FALSE(f.selector.IsPopupOpen());
    EXPECT_EQ(f.selector.GetColourValue(), KvStandardColours[4]);
    EXPECT_EQ(f.Notices(), 3);
    EXPECT_EQ(::GetCapture(), (HWND) nullptr);
}

TEST(ColourSelectorTest, TheCustomRowRunsTheChooserAndACancelRestores)
{
    Fixture f(RGB(12, 34, 56));
    static COLORREF offered;
    static bool accept;
    KvColourSelector::SetColourChooser([](COLORREF& c) {
        offered = c;
        c = RGB(77, 88, 99);
        return accept;
    });
    accept = true;
    KvTestClick(40, 31);
    f.Choose(f.NamedRow(0));
    EXPECT_EQ(offered, RGB(12, 34, 56));
    EXPECT_EQ(f.selector.GetColourValue(), RGB(77, 88, 99));
    EXPECT_EQ(f.Notices(), 1);
    accept = false;
    KvTestClick(40, 31);
    f.Choose(f.NamedRow(0));
    EXPECT_TRUE(f.selector.IsColour());
    EXPECT_EQ(f.selector.GetColourValue(), RGB(77, 88, 99));
    EXPECT_EQ(f.Notices(), 2);  // notified all the same
    KvColourSelector::SetColourChooser(nullptr);
}

TEST(ColourSelectorTest, PickingReadsThisProgramsScreenAndEscapeRestores)
{
    Fixture f(RGB(12, 34, 56));
    // A patch of colour on the parent: a window whose class brush paints it.
    CBrush paint(RGB(200, 100, 50));
    CWnd patch;
    ASSERT_TRUE(patch.CreateEx(0, KvCtlWindowClass(0, nullptr, (HBRUSH)paint.GetSafeHandle()), "", WS_CHILD | WS_VISIBLE,
                               300, 300, 40, 40, f.parent.m_hWnd, nullptr));
    KvTestPump();
    for (int pass = 0; pass < 2; ++pass) {
        KvTestClick(40, 31);
        f.Choose(f.NamedRow(1));
        ASSERT_TRUE(f.selector.IsPicking());
        EXPECT_FALSE(f.parent.IsWindowEnabled());
        KvTestMove(310, 310);
        if (pass == 0) {
            KvTestKey(VK_ESCAPE);
            EXPECT_FALSE(f.selector.IsPicking());
            EXPECT_TRUE(f.parent.IsWindowEnabled());
            EXPECT_EQ(f.selector.GetColourValue(), RGB(12, 34, 56));
            EXPECT_EQ(f.Notices(), 0);
        } else {
            KvTestPress(310, 310);
            KvTestRelease(310, 310);
            EXPECT_FALSE(f.selector.IsPicking());
            EXPECT_TRUE(f.parent.IsWindowEnabled());
            EXPECT_EQ(f.selector.GetColourValue(), RGB(200, 100, 50));
            EXPECT_EQ(f.Notices(), 1);
        }
    }
}

TEST(ColourSelectorTest, AColourQueryAnswerWinsOverTheScreen)
{
    struct Answering : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == KVCS_WM_QUERYCOLOUR) {
                *reinterpret_cast<DWORD*>(lParam) = RGB(9, 8, 7);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } child;
    Fixture f;
    const LPCSTR cls = KvCtlWindowClass(0);
    ASSERT_TRUE(child.CreateEx(0, cls, "", WS_CHILD | WS_VISIBLE, 300, 300, 50, 50, f.parent.m_hWnd, nullptr));
    f.selector.SetPickSource(&f.parent);
    CPoint inside(310, 310), outside(500, 500);
    f.selector.ScreenToClient(&inside);
    f.selector.ScreenToClient(&outside);
    EXPECT_EQ(f.selector.PickColourAt(inside), RGB(9, 8, 7));
    EXPECT_EQ(f.selector.PickColourAt(outside), KvTestScreenPixel(500, 500));
}

TEST(ColourSelectorTest, TheIndeterminateLookHatchesAroundTheSwatch)
{
    Fixture f(RGB(255, 0, 0));
    f.selector.SetColour(RGB(0, 0, 255), false);
    KvTestPump();
    // The value area: client (2, 2) to (80 - 2 - scroll width, 20); the swatch 3 pixels in.
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    const CRect area(20 + 2, 20 + 2, 20 + 80 - 2 - scroll, 20 + 20);
    EXPECT_EQ(KvTestScreenPixel(area.CenterPoint().x, area.CenterPoint().y), RGB(255, 0, 0));
    int hatch = 0;
    for (int x = area.left; x < area.right; ++x)
        hatch += KvTestScreenPixel(x, area.top + 1) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_GT(hatch, 0);
    f.selector.SetColour(RGB(0, 0, 255), true);
    KvTestPump();
    EXPECT_EQ(KvTestScreenPixel(area.CenterPoint().x, area.CenterPoint().y), RGB(0, 0, 255));
    hatch = 0;
    for (int x = area.left; x < area.right; ++x)
        hatch += KvTestScreenPixel(x, area.top + 1) == GetSysColor(COLOR_WINDOWTEXT);
    EXPECT_EQ(hatch, 0);
}

// Every commit (Enter, a release in the popup, a pick) tells the parent once: with WM_NOTIFY by
// default, with WM_COMMAND (code 0, from the selector's window) when the flag asks, never both.
TEST(ColourSelectorTest, EachCommitIsReportedTheWayTheFlagsAsk)
{
    struct Case {
        DWORD flags;
        UINT message;
    } const cases[] = {
        {kDialogFlags, WM_NOTIFY},
        {kDialogFlags | KVCS_NOTIFY_COMMAND, WM_COMMAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Fixture f(RGB(12, 34, 56), c.flags);
        f.selector.SetFocus();
        KvTestKey(VK_DOWN);  // Enter
        KvTestKey(VK_RIGHT);
        KvTestKey(VK_RETURN);
        KvTestClick(40, 31);  // a release on a cell
        f.Choose(f.Cell(13));
        KvTestClick(40, 31);  // a pick from the parent's face
        f.Choose(f.NamedRow(1));
        ASSERT_TRUE(f.selector.IsPicking());
        KvTestMove(500, 400);
        KvTestPress(500, 400);
        KvTestRelease(500, 400);
        KvTestKey(VK_DOWN);  // Escape: nothing to report
        KvTestKey(VK_ESCAPE);
        ASSERT_EQ(f.parent.notices.size(), 3u);
        for (const KvTestNotice& n : f.parent.notices) {
            EXPECT_EQ(n.message, c.message);
            EXPECT_EQ(n.id, 40);
            EXPECT_EQ(n.code, 0);
            EXPECT_EQ(n.from, f.selector.m_hWnd);
        }
    }
}
