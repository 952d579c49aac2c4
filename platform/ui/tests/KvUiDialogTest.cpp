// Dialogs from templates: dialog units, tab order, the keyboard interface and modal loops.
#include "KvUiDialogFixture.h"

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
    RECT r{7, 25, 57, 39};
    MapDialogRect(dlg, &r);
    EXPECT_EQ(7 * base.cx / 4, r.left);
    EXPECT_EQ(25 * base.cy / 8, r.top);
    EXPECT_EQ(57 * base.cx / 4, r.right);
    RECT item;
    GetWindowRect(GetDlgItem(dlg, 102), &item);
    POINT origin{0, 0};
    ClientToScreen(dlg, &origin);
    EXPECT_EQ(r.left, item.left - origin.x);
    EXPECT_EQ(r.top, item.top - origin.y);
    RECT client;
    GetClientRect(dlg, &client);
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
    EXPECT_EQ(GetDlgItem(dlg, 102), GetFocus());
    // A control that wants the tab key keeps it.
    SetWindowLongPtr(GetFocus(), GWL_USERDATA, DLGC_WANTTAB);
    HWND keep = GetFocus();
    KvUiKey(VK_TAB);
    EXPECT_EQ(keep, GetFocus());
    DestroyWindow(dlg);
}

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
        KvUiSetIdleScript([&] {
            if (step++ > 0)
                return false;
            ownerDisabled = !IsWindowEnabled(owner);
            if (c.key) {
                KvUiKey((UINT)c.key, {}, false);
            } else {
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
        KvUiSetIdleScript(nullptr);
    }
}

TEST_F(KvUiDialogTest, AModalLoopWithoutInputEndsInsteadOfHanging)
{
    EXPECT_EQ(IDCANCEL, DialogBoxIndirectParam(nullptr, &kDialog, nullptr, EndOnCommand, 0));
}

}  // namespace
