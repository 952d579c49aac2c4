// The filter's dialog on the headless screen as a keyboard and mouse user drives it: Tab and
// Shift+Tab through the whole dialog, the lists' focus marks, type-ahead in the font list, a
// dragged dialog kept on the screen, and rows and texts that are not cut.
#include "platform/ui/KvUiCommonDialogs.h"

#include "KvHostedDialogFixture.h"

#include <vector>

namespace {

class KvHostedDialogKeysTest : public KvHostedDialogTest {};

// The headline screen's tab stops in template order: the custom image's controls are hidden, the
// blur slider always is, and the default effect uses no second colour (1020 is disabled).
const int kTabStops[] = {1034, 1015, 1023, 1019, 1052, 1024, 1027, 1013, IDOK, IDCANCEL, ID_HELP};

// Tab from every stop lands on the next one, Shift+Tab on the one before, round the dialog both
// ways; the headline box is left like every other control, and a letter typed after Tab does not
// land in it.
TEST_F(KvHostedDialogKeysTest, TabAndShiftTabGoThroughEveryStopInTemplateOrderFromEveryControl)
{
    Step([&](KvPSTextDialog& d) {
        ASSERT_FALSE(d.GetDlgItem(1020)->IsWindowEnabled());
        const int n = (int)(sizeof kTabStops / sizeof kTabStops[0]);
        for (int i = 0; i < n; ++i) {
            const int id = kTabStops[i], next = kTabStops[(i + 1) % n], previous = kTabStops[(i + n - 1) % n];
            d.GetDlgItem(id)->SetFocus();
            ASSERT_EQ(FocusedItem(d), id);
            KvUiKey(VK_TAB);
            EXPECT_EQ(FocusedItem(d), next) << "Tab from " << id;
            d.GetDlgItem(id)->SetFocus();
            KvUiKey(VK_TAB, {VK_SHIFT});
            EXPECT_EQ(FocusedItem(d), previous) << "Shift+Tab from " << id;
        }
        // Round the whole dialog from the headline and back.
        d.GetDlgItem(1034)->SetFocus();
        for (int k = 0; k < n; ++k)
            KvUiKey(VK_TAB);
        EXPECT_EQ(FocusedItem(d), 1034);
        for (int k = 0; k < n; ++k)
            KvUiKey(VK_TAB, {VK_SHIFT});
        EXPECT_EQ(FocusedItem(d), 1034);
        // Two Tabs from the headline: the style combo; a letter typed there leaves the headline.
        CString before;
        d.GetDlgItem(1034)->GetWindowText(before);
        KvUiKey(VK_TAB);
        KvUiKey(VK_TAB);
        EXPECT_EQ(FocusedItem(d), 1023);
        KvUiType("q");
        CString after;
        d.GetDlgItem(1034)->GetWindowText(after);
        EXPECT_STREQ(after, before);
    });
    Run();
}

// With the font list open, "Dej" typed goes to the first family that begins with "Dej" (not to
// the first D), and the font is applied as a click on it would.
TEST_F(KvHostedDialogKeysTest, TypingInTheOpenFontListFindsTheFamilyByItsTypedPrefix)
{
    Step([&](KvPSTextDialog& d) {
        auto* families = static_cast<CComboBox*>(d.GetDlgItem(1015));
        const int dej = families->FindString(-1, "Dej");
        ASSERT_GE(dej, 0);
        CString first;
        families->GetLBText(dej, first);
        ASSERT_NE(families->FindString(-1, "D"), dej) << "another family begins with D before it";
        families->SetFocus();
        families->ShowDropDown(TRUE);
        KvUiType("Dej");
        EXPECT_TRUE(families->GetDroppedState());
        EXPECT_EQ(families->GetCurSel(), dej);
        KvUiKey(VK_RETURN);
        EXPECT_FALSE(families->GetDroppedState());
        ASSERT_TRUE(app.GetFont());
        EXPECT_STREQ(app.GetFont()->GetFamilyName(), first);
    });
    Run();
}

// The picture of one dialog item on the screen, its window rectangle row by row.
std::vector<uint32_t> ItemPicture(KvPSTextDialog& d, int id, int* width = nullptr, int* height = nullptr)
{
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = KvUiCapture(d.GetDlgItem(id)->m_hWnd, &w, &h);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return pixels;
}

// The category list and the effect list mark the item the arrows move from with the platform's
// dotted focus rectangle while they have the focus, and only then: every pixel the focus changes
// lies on that item's outline, about every other one of it, and with the focus elsewhere the list
// shows no mark; the focus back, the same mark again.
TEST_F(KvHostedDialogKeysTest, TheListsMarkTheirFocusedItemOnlyWhileTheyHaveTheFocus)
{
    Step([&](KvPSTextDialog& d) {
        for (int id : {1027, 1013}) {
            SCOPED_TRACE(id);
            CWnd* list = d.GetDlgItem(id);
            RECT item{};
            list->SendMessage(LB_GETITEMRECT, 1, (LPARAM)&item);
            CPoint p((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            list->ClientToScreen(&p);
            KvUiClick(p.x, p.y);
            KvUiKey(VK_DOWN);  // the keyboard user's next item
            ASSERT_EQ(FocusedItem(d), id);
            ASSERT_EQ(list->SendMessage(LB_GETCARETINDEX), 2);
            list->SendMessage(LB_GETITEMRECT, 2, (LPARAM)&item);
            int w = 0, h = 0;
            const std::vector<uint32_t> focused = ItemPicture(d, id, &w, &h);
            d.GetDlgItem(IDOK)->SetFocus();
            const std::vector<uint32_t> unfocused = ItemPicture(d, id);
            ASSERT_EQ(focused.size(), unfocused.size());
            // The item's rectangle in the picture of the window.
            CRect window;
            list->GetWindowRect(&window);
            CPoint origin(0, 0);
            list->ClientToScreen(&origin);
            const CRect r(item.left + origin.x - window.left, item.top + origin.y - window.top,
                          item.right + origin.x - window.left, item.bottom + origin.y - window.top);
            int marked = 0, elsewhere = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (focused[(size_t)y * w + x] == unfocused[(size_t)y * w + x])
                        continue;
                    const bool outline = x >= r.left && x < r.right && y >= r.top && y < r.bottom &&
                                         (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
                    ++(outline ? marked : elsewhere);
                }
            EXPECT_EQ(elsewhere, 0);
            EXPECT_GE(marked, r.Width() - 2) << "about every other pixel of the outline";
            list->SetFocus();
            EXPECT_EQ(ItemPicture(d, id), focused);
        }
    });
    Run();
}

// The dialog's title bar dragged far to the bottom right: the dialog stops at the window's edge
// with OK and Cancel wholly inside, and a drag back leaves it where the user puts it.
TEST_F(KvHostedDialogKeysTest, DraggingTheTitleBarKeepsTheDialogAndItsButtonsInsideTheWindow)
{
    Step([&](KvPSTextDialog& d) {
        const CRect screen(0, 0, KvPSTextPlugin::kDialogScreenWidth, KvPSTextPlugin::kDialogScreenHeight);
        CRect r;
        d.GetWindowRect(&r);
        const CPoint grip(r.left + 60, r.top + 8);
        KvUiDrag(grip.x, grip.y, grip.x + 700, grip.y + 600);
        CRect moved;
        d.GetWindowRect(&moved);
        EXPECT_EQ(moved.right, screen.right);
        EXPECT_EQ(moved.bottom, screen.bottom);
        for (int id : {IDOK, IDCANCEL}) {
            CRect button;
            d.GetDlgItem(id)->GetWindowRect(&button);
            CRect inside;
            inside.IntersectRect(&button, &screen);
            EXPECT_EQ(inside, button) << id;
        }
        const CPoint back(moved.left + 60, moved.top + 8);
        KvUiDrag(back.x, back.y, back.x - 100, back.y - 50);
        CRect again;
        d.GetWindowRect(&again);
        EXPECT_EQ(again.left, moved.left - 100);
        EXPECT_EQ(again.top, moved.top - 50);
    });
    Run();
}

// Rows and texts that are not cut, measured on the headless screen: the font combo is as tall
// as the style combo beside it; the open font list holds whole rows and shows the chosen family's
// row at its full height; the image file dialog's list holds whole rows and its "Files of type"
// field is wide enough for its text.
TEST_F(KvHostedDialogKeysTest, ListsHoldWholeRowsAndFieldsTheirWholeText)
{
    const int fontRow = 22;  // the font list's row height
    Step([&](KvPSTextDialog& d) {
        CRect font, style;
        d.GetDlgItem(1015)->GetWindowRect(&font);
        d.GetDlgItem(1023)->GetWindowRect(&style);
        EXPECT_EQ(font.Height(), style.Height());
        EXPECT_EQ(font.top, style.top);

        auto* families = static_cast<CComboBox*>(d.GetDlgItem(1015));
        families->SetFocus();
        families->ShowDropDown(TRUE);
        KvUiPump();
        CRect dropped;
        families->GetDroppedControlRect(&dropped);
        const HWND list = ::WindowFromPoint(dropped.CenterPoint());
        ASSERT_NE(list, families->m_hWnd);
        RECT client;
        ::GetClientRect(list, &client);
        EXPECT_EQ(client.bottom % fontRow, 0) << client.bottom;
        // The chosen family's row in the list's picture: a band of the highlight colour one row
        // tall, inside the list.
        int w = 0, h = 0;
        const std::vector<uint32_t> picture = KvUiCapture(list, &w, &h);
        const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
        const uint32_t highlight = ((uint32_t)GetRValue(hl) << 16) | ((uint32_t)GetGValue(hl) << 8) | GetBValue(hl);
        int band = 0, last = -1;
        for (int y = 0; y < h; ++y)
            if (picture[(size_t)y * w + 3] == highlight)
                ++band, last = y;
        EXPECT_EQ(band, fontRow);
        EXPECT_LT(last, h - 1) << "the row ends inside the list's frame";
        KvUiKey(VK_ESCAPE);

        // The image file dialog of a custom-image effect.
        CWnd* categories = d.GetDlgItem(1027);
        const int custom = (int)categories->SendMessage(LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"Custom");
        categories->SendMessage(LB_SETCURSEL, (WPARAM)custom);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(1027, LBN_SELCHANGE), (LPARAM)categories->m_hWnd);
        CRect browse;
        d.GetDlgItem(1043)->GetWindowRect(&browse);
        KvUiClick(browse.CenterPoint().x, browse.CenterPoint().y);
    });
    Step([&](KvPSTextDialog&) {
        const HWND files = ::GetActiveWindow();
        const HWND list = ::GetDlgItem(files, lst1), types = ::GetDlgItem(files, cmb1);
        ASSERT_TRUE(list && types);
        RECT client;
        ::GetClientRect(list, &client);
        const int row = (int)::SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
        ASSERT_GT(row, 0);
        EXPECT_EQ(client.bottom % row, 0) << client.bottom;
        // The field: the box less its frame and arrow button.
        char text[128] = "";
        ::GetWindowTextA(types, text, sizeof text);
        ASSERT_STRNE(text, "");
        RECT box;
        ::GetClientRect(types, &box);
        const int field = box.right - 2 * 2 - GetSystemMetrics(SM_CXVSCROLL) - 2;
        HDC dc = ::GetDC(types);
        const HGDIOBJ old = ::SelectObject(dc, (HFONT)::SendMessage(types, WM_GETFONT, 0, 0));
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, text, (int)strlen(text), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(types, dc);
        EXPECT_LE(extent.cx, field) << text;
        KvUiKey(VK_ESCAPE);
    });
    Run();
}

}  // namespace
