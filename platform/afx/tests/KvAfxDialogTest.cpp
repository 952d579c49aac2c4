// The framework's dialogs over the window system: message maps with reflection, data exchange,
// commands routed to the application, and the framework's strings.
#include "platform/afx/KvAfxWin.h"
#include "platform/afx/KvAfxWnd.h"
#include "platform/ui/tests/KvUiDialogFixture.h"

#include <string>

namespace {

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
