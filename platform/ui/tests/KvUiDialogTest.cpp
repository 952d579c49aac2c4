// Dialogs from templates: dialog units, tab order, the keyboard interface, modal loops, and the
// framework's message maps with reflection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/KvAfxWin.h"
#include "platform/ui/KvAfxWnd.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

namespace {

// A small stand-in control: takes the focus when clicked, tells its parent BN_CLICKED, and
// answers WM_GETDLGCODE with the code kept in its user data.
LRESULT CALLBACK TestCtlProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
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

const KvDialogItem kItems[] = {
    {"KvTestCtl", 0, "&First", 101, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 7, 7, 50, 14, nullptr},
    {"KvTestCtl", 0, "Label", 102, WS_CHILD | WS_VISIBLE, 0, 7, 25, 50, 14, nullptr},
    {"KvTestCtl", 0, "Hidden", 103, WS_CHILD | WS_TABSTOP, 0, 7, 43, 50, 14, nullptr},
    {"KvTestCtl", 0, "&Second", 104, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 60, 7, 50, 14, nullptr},
    {"KvTestCtl", 0, "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 0, 60, 60, 50, 14, nullptr},
};
const KvDialogTemplate kDialog = {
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

// ---- the framework ----

class CTestCtl : public CWnd {
public:
    int reflectedClicks = 0;
    int paints = 0;

protected:
    afx_msg void OnClickedReflect() { ++reflectedClicks; }
    afx_msg HBRUSH CtlColor(CDC*, UINT) { return (HBRUSH)GetStockObject(BLACK_BRUSH); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestCtl, CWnd)
    ON_CONTROL_REFLECT(BN_CLICKED, OnClickedReflect)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CTestDialog : public CDialog {
public:
    CTestDialog() { InitModalIndirect(&kDialog); }
    CTestCtl m_first;
    int secondClicks = 0;
    int firstClicksSeenByParent = 0;
    int initCalls = 0;
    HBRUSH reflectedBrush = nullptr;

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 101, m_first); }
    BOOL OnInitDialog() override
    {
        ++initCalls;
        CDialog::OnInitDialog();
        reflectedBrush = (HBRUSH)::SendMessage(m_hWnd, WM_CTLCOLORBTN, 0, (LPARAM)m_first.m_hWnd);
        return TRUE;
    }
    afx_msg void OnSecond() { ++secondClicks; }
    afx_msg void OnFirst() { ++firstClicksSeenByParent; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_BN_CLICKED(104, OnSecond)
    ON_BN_CLICKED(101, OnFirst)
END_MESSAGE_MAP()

// The window that hears a control's commands: a child has no owner of its own and answers its
// parent; an owned window answers its owner; a top-level window without one answers nobody.
TEST_F(KvUiDialogTest, GetOwnerIsTheOwnerOrForAChildItsParent)
{
    CWnd top, child, owned;
    ASSERT_TRUE(top.CreateEx(0, "KvTestCtl", "top", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    ASSERT_TRUE(child.CreateEx(0, "KvTestCtl", "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, top.m_hWnd, nullptr));
    ASSERT_TRUE(owned.CreateEx(0, "KvTestCtl", "", WS_POPUP, 0, 0, 50, 20, top.m_hWnd, nullptr));
    EXPECT_EQ(child.GetOwner(), &top);
    EXPECT_EQ(owned.GetOwner(), &top);
    EXPECT_EQ(top.GetOwner(), nullptr);
    owned.DestroyWindow();
    child.DestroyWindow();
    top.DestroyWindow();
}

TEST_F(KvUiDialogTest, DoModalRoutesCommandsReflectsToControlsAndEndsWithOk)
{
    CTestDialog dlg;
    int step = 0;
    KvUiSetIdleScript([&] {
        HWND h = dlg.m_hWnd;
        switch (step++) {
        case 0:
            SendDlgItemMessage(h, 101, BM_CLICK, 0, 0);  // handled by the control's reflection
            SendDlgItemMessage(h, 104, BM_CLICK, 0, 0);  // handled by the dialog's map
            return true;
        case 1:
            KvUiKey(VK_RETURN, {}, false);  // the default: IDOK, CDialog::OnOK
            return true;
        }
        return false;
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    KvUiSetIdleScript(nullptr);
    EXPECT_EQ(1, dlg.initCalls);
    EXPECT_EQ(1, dlg.m_first.reflectedClicks);
    EXPECT_EQ(0, dlg.firstClicksSeenByParent);
    EXPECT_EQ(1, dlg.secondClicks);
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), dlg.reflectedBrush);
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(nullptr, dlg.m_first.m_hWnd);  // detached when its window went
}

TEST_F(KvUiDialogTest, DataExchangeFailureKeepsTheDialogOpen)
{
    struct CNumberDialog : CDialog {
        int value = 5;
        int exchanges = 0;
        void DoDataExchange(CDataExchange* dx) override
        {
            ++exchanges;
            DDX_Text(dx, 102, value);
            DDV_MinMaxInt(dx, value, 0, 10);
        }
    } dlg;
    dlg.InitModalIndirect(&kDialog);
    int step = 0;
    std::string textSeen;
    KvUiSetIdleScript([&] {
        HWND h = dlg.m_hWnd;
        char buf[32] = "";
        switch (step++) {
        case 0:
            GetDlgItemText(h, 102, buf, sizeof buf);
            textSeen = buf;
            SetDlgItemText(h, 102, "42");  // out of range: a message box, then the dialog stays
            KvUiKey(VK_RETURN, {}, false);
            return true;
        case 1:
            KvUiKey(VK_RETURN, {}, false);  // the message box's OK (or none: the loop goes on)
            return true;
        case 2:
            SetDlgItemText(h, 102, " 7 ");
            PostMessage(h, WM_COMMAND, IDOK, 0);
            return true;
        }
        return false;
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    KvUiSetIdleScript(nullptr);
    EXPECT_EQ("5", textSeen);
    EXPECT_EQ(7, dlg.value);
}

TEST(KvAfxString, FormatSlicesAndSearchClampAsTheFrameworkDoes)
{
    CString s;
    s.Format("%s-%03d", "ab", 7);
    EXPECT_STREQ("ab-007", s);
    EXPECT_STREQ("ab", s.Left(2));
    EXPECT_STREQ("ab-007", s.Left(99));
    EXPECT_STREQ("", s.Mid(99));
    EXPECT_STREQ("007", s.Right(3));
    EXPECT_EQ(2, s.Find('-'));
    EXPECT_EQ(-1, s.Find('-', 99));
    EXPECT_EQ(0, CString("ABC").CompareNoCase("abc"));
    CStringList list;
    list.AddTail("b");
    list.AddHead("a");
    list.AddTail("c");
    POSITION p = list.Find("b");
    ASSERT_NE(nullptr, p);
    list.RemoveAt(p);
    std::string joined;
    for (POSITION q = list.GetHeadPosition(); q;)
        joined += (LPCSTR)list.GetNext(q);
    EXPECT_EQ("ac", joined);
    EXPECT_EQ(2, list.GetCount());
}

}  // namespace

namespace {

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("KvTestApp") {}
    int helps = 0;

protected:
    afx_msg void OnHelp() { ++helps; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

TEST_F(KvUiDialogTest, CommandsTheDialogLeavesGoToTheApplication)
{
    CTestApp app;
    AFX_MODULE_STATE state;
    state.m_pCurrentWinApp = &app;
    AFX_MANAGE_STATE(&state);
    ASSERT_EQ(&app, AfxGetApp());
    CTestDialog dlg;
    int step = 0;
    KvUiSetIdleScript([&] {
        if (step++ > 0)
            return false;
        // A "Help" button with the framework's id, which the dialog's map does not name.
        ::SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(ID_HELP, BN_CLICKED), (LPARAM)GetDlgItem(dlg.m_hWnd, 104));
        ::SendMessage(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), (LPARAM)GetDlgItem(dlg.m_hWnd, 104));
        return true;
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    KvUiSetIdleScript(nullptr);
    EXPECT_EQ(1, app.helps);
    EXPECT_EQ(1, dlg.secondClicks);  // what the dialog handles stays with it
}

}  // namespace
