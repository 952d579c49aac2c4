// Dialogs from templates: dialog units, tab order, the keyboard interface and modal loops.
#include "KvUiDialogFixture.h"
#include "platform/ui/KvUiControls.h"

#include <string>
#include <vector>

namespace {

TEST_F(KvUiDialogTest, DialogUnitsFollowTheDialogFontsBaseUnits)
{
    SIZE base = KvDialogBaseUnits("MS Sans Serif", 8, 0, FALSE);
    // The stand-in for "MS Sans Serif" 8 point is near its 6 x 13.
    EXPECT_EQ(6, base.cx);
    EXPECT_GE(base.cy, 12);
    EXPECT_LE(base.cy, 13);
    HWND dlg = CreateDialogIndirectParam(nullptr, &kDialog, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, dlg);
    // The template rectangle of item 102 as edges: x 7 plus width 50 gives 57, y 25 plus height 14
    // gives 39.
    RECT r{7, 25, 57, 39};
    MapDialogRect(dlg, &r);
    // Four horizontal units make one base width and eight vertical units one base height, with
    // fractions cut off: 7 * 6 / 4 is 10, and 25 * 13 / 8 is 40.
    EXPECT_EQ(7 * base.cx / 4, r.left);
    EXPECT_EQ(25 * base.cy / 8, r.top);
    EXPECT_EQ(57 * base.cx / 4, r.right);
    RECT item;
    GetWindowRect(GetDlgItem(dlg, 102), &item);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    // The item's window rectangle is in screen coordinates, so the dialog's client origin is taken
    // off before comparing it with the mapped rectangle.
    EXPECT_EQ(r.left, item.left - origin.x);
    EXPECT_EQ(r.top, item.top - origin.y);
    RECT client;
    GetClientRect(dlg, &client);
    // The template's 120 x 80 measures the client area, with the caption outside it. With a 6 x 13
    // base that is 180 x 130 pixels.
    EXPECT_EQ(120 * base.cx / 4, client.right);
    EXPECT_EQ(80 * base.cy / 8, client.bottom);
    EXPECT_EQ(102, GetDlgCtrlID(GetDlgItem(dlg, 102)));
    DestroyWindow(dlg);
}

TEST_F(KvUiDialogTest, TabOrderSkipsNonStopsHiddenAndDisabledAndWraps)
{
    HWND dlg = CreateDialogIndirectParam(nullptr, &kDialog, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, dlg);
    HWND first = GetDlgItem(dlg, 101), second = GetDlgItem(dlg, 104), ok = GetDlgItem(dlg, IDOK);
    EXPECT_EQ(first, GetFocus());  // the first tab stop after WM_INITDIALOG
    // Between 101 and 104 the template has 102, which is no tab stop, and 103, which is not
    // visible; both are passed over.
    EXPECT_EQ(second, GetNextDlgTabItem(dlg, first, FALSE));
    EXPECT_EQ(ok, GetNextDlgTabItem(dlg, second, FALSE));
    EXPECT_EQ(first, GetNextDlgTabItem(dlg, ok, FALSE));
    EXPECT_EQ(ok, GetNextDlgTabItem(dlg, first, TRUE));
    KvUiKey(VK_TAB);
    EXPECT_EQ(second, GetFocus());
    KvUiKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(first, GetFocus());
    EnableWindow(second, FALSE);
    KvUiKey(VK_TAB);
    EXPECT_EQ(ok, GetFocus());
    // Arrows move inside the group (101..104), not into the next one.
    EnableWindow(second, TRUE);
    SetFocus(first);
    KvUiKey(VK_DOWN);
    // Item 102 has no WS_TABSTOP, yet the arrow reaches it: arrows go by group, not by tab stop.
    EXPECT_EQ(GetDlgItem(dlg, 102), GetFocus());
    // A control that wants the tab key keeps it.
    SetWindowLongPtr(GetFocus(), GWL_USERDATA, DLGC_WANTTAB);
    // TestCtlProc answers WM_GETDLGCODE with its user data, so item 102 now claims the tab key and
    // the focus must stay put.
    HWND keep = GetFocus();
    KvUiKey(VK_TAB);
    EXPECT_EQ(keep, GetFocus());
    DestroyWindow(dlg);
}

// The edit of a drop-down combo box has the focus while the box is the tab stop: Tab and
// Shift+Tab leave it for the box's neighbours in the order, and come back to it.
TEST_F(KvUiDialogTest, TabLeavesTheEditOfAComboBoxForItsNeighbours)
{
    InitCommonControls();
    const KvDialogItem items[] = {
        {"KvTestCtl", 0, "Before", 201, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 7, 7, 50, 14, nullptr},
        {nullptr, KV_ATOM_COMBOBOX, "", 202, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN, 0, 7, 25,
         100, 60, nullptr},
        {"KvTestCtl", 0, "After", 203, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 7, 43, 50, 14, nullptr},
        {"KvTestCtl", 0, "Last", 204, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 60, 43, 50, 14, nullptr},
    };
    const KvDialogTemplate dialog = {WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE,
                                     0, 10, 10, 120, 80, "Combo Tabs", "MS Sans Serif", 8, 0, 0, nullptr, items, 4};
    HWND dlg = CreateDialogIndirectParam(nullptr, &dialog, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, dlg);
    HWND before = GetDlgItem(dlg, 201), combo = GetDlgItem(dlg, 202), after = GetDlgItem(dlg, 203);
    // The focus sits on a child of the box, never on the box itself, so the check goes through the
    // parent.
    auto inCombo = [&] { return GetFocus() && GetParent(GetFocus()) == combo; };
    SetFocus(combo);
    ASSERT_TRUE(inCombo());
    HWND edit = GetFocus();
    // The starting point is the edit, which is not a direct child of the dialog; the search has to
    // treat it as the box that contains it.
    EXPECT_EQ(after, GetNextDlgTabItem(dlg, edit, FALSE));
    EXPECT_EQ(before, GetNextDlgTabItem(dlg, edit, TRUE));
    KvUiKey(VK_TAB);
    EXPECT_EQ(after, GetFocus());
    KvUiType("x");
    EXPECT_EQ(0, GetWindowTextLength(combo)) << "the letter after Tab went to the edit";
    KvUiKey(VK_TAB, {VK_SHIFT});
    EXPECT_TRUE(inCombo());
    KvUiKey(VK_TAB, {VK_SHIFT});
    EXPECT_EQ(before, GetFocus());
    KvUiKey(VK_TAB);
    EXPECT_TRUE(inCombo());
    // Round the whole order and back to the box.
    for (int i = 0; i < 4; ++i)
        KvUiKey(VK_TAB);
    // Four stops and four tabs: After, Last, Before, and the box again.
    EXPECT_TRUE(inCombo());
    DestroyWindow(dlg);
}

// A window dragged by its caption stays wholly on the screen, whichever way and however far it
// is dragged; a combo box's list opens on the screen too.
TEST_F(KvUiDialogTest, DraggedCaptionsAndDroppedListsStayOnTheScreen)
{
    HWND dlg = CreateDialogIndirectParam(nullptr, &kDialog, nullptr, nullptr, 0);
    ASSERT_NE(nullptr, dlg);
    RECT start;
    GetWindowRect(dlg, &start);
    const int w = start.right - start.left, h = start.bottom - start.top;
    const struct {
        const char* name;
        int dx, dy;
        int left, top;  // where it ends; -1: where the drag put it
    } drags[] = {
        {"within the screen", 50, 40, -1, -1},
        {"past the right and bottom", 2000, 1500, 640 - w, 480 - h},
        {"past the left and top", -2000, -1500, 0, 0},
        {"past the bottom only", 30, 900, -1, 480 - h},
    };
    // The rows build on each other, as each drag starts where the one before ended. The last row
    // starts at 0,0, so its move of 30 to the right is free while the bottom edge stops it.
    for (const auto& c : drags) {
        SCOPED_TRACE(c.name);
        RECT before;
        GetWindowRect(dlg, &before);
        const POINT grip{before.left + 30, before.top + 8};  // on the caption
        // If the grip missed the caption, the drag would not test moving at all, so the test stops
        // here.
        ASSERT_EQ(HTCAPTION, SendMessage(dlg, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)));
        KvUiDrag(grip.x, grip.y, grip.x + c.dx, grip.y + c.dy);
        RECT after;
        GetWindowRect(dlg, &after);
        // An expected edge of 0 is a real position; only -1 selects the start plus the drag
        // distance.
        EXPECT_EQ(after.left, c.left >= 0 ? c.left : before.left + c.dx);
        EXPECT_EQ(after.top, c.top >= 0 ? c.top : before.top + c.dy);
        // The window is moved back onto the screen, not made smaller to fit.
        EXPECT_EQ(after.right - after.left, w);
        EXPECT_EQ(after.bottom - after.top, h);
    }
    DestroyWindow(dlg);

    InitCommonControls();
    // The box starts at x 580 and its list is set to 150 wide, so opened flush with the box it
    // would reach 730 on a screen of 640. It must shift left and keep its full width.
    HWND combo = CreateWindowEx(0, WC_COMBOBOXA, "", WS_POPUP | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL, 580, 440,
                                50, 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, combo);
    SendMessage(combo, CB_SETDROPPEDWIDTH, 150, 0);
    SendMessage(combo, CB_ADDSTRING, 0, (LPARAM)"one");
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT list{};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)&list);
    EXPECT_LE(list.right, 640);
    EXPECT_GE(list.left, 0);
    EXPECT_LE(list.bottom, 480);
    EXPECT_EQ(list.right - list.left, 150);
    DestroyWindow(combo);
}

// Ends the dialog with the id of the command, which becomes the modal call's return value. FALSE
// leaves other messages to the dialog's default handling.
INT_PTR CALLBACK EndOnCommand(HWND dlg, UINT m, WPARAM wp, LPARAM)
{
    if (m == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(dlg, LOWORD(wp));
        return TRUE;
    }
    return FALSE;
}

TEST_F(KvUiDialogTest, ModalLoopsEndWithEnterEscapeOrTheCloseButton)
{
    struct Case {
        const char* name;
        int key;  // 0: click the caption's close button
        INT_PTR expected;
    } cases[] = {{"enter", VK_RETURN, IDOK}, {"escape", VK_ESCAPE, IDCANCEL}, {"close", 0, IDCANCEL}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND owner = CreateWindowEx(0, "KvTestCtl", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr,
                                    nullptr, nullptr, nullptr);
        bool ownerDisabled = false;
        int step = 0;
        // Installed before the dialog opens, because the modal call does not return until the
        // dialog has ended. The script acts on its first idle turn and reports on later ones that
        // it has nothing left to do.
        KvUiSetIdleScript([&] {
            if (step++ > 0)
                return false;
            // Read while the loop runs, since the owner is enabled again by the time the call
            // returns.
            ownerDisabled = !IsWindowEnabled(owner);
            if (c.key) {
                KvUiKey((UINT)c.key, {}, false);
            } else {
                // The dialog's handle has not been returned to the test yet, so the script finds
                // it as the active window.
                HWND dlg = GetActiveWindow();
                RECT r;
                GetWindowRect(dlg, &r);
                KvUiClick(r.right - 10, r.top + 10, 0, false);  // the close button
            }
            return true;
        });
        INT_PTR r = DialogBoxIndirectParam(nullptr, &kDialog, owner, EndOnCommand, 0);
        EXPECT_EQ(c.expected, r);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_EQ(owner, GetActiveWindow());
        DestroyWindow(owner);
        // The script captures this turn's locals by reference, so it must be gone before they are.
        KvUiSetIdleScript(nullptr);
    }
}

TEST_F(KvUiDialogTest, AModalLoopWithoutInputEndsInsteadOfHanging)
{
    // With no script and no input EndOnCommand gets nothing to act on, so the loop itself has to
    // give up, and it reports IDCANCEL.
    EXPECT_EQ(IDCANCEL, DialogBoxIndirectParam(nullptr, &kDialog, nullptr, EndOnCommand, 0));
}

}  // namespace
