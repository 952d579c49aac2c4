/*
 * Backs the control tests with a headless screen and a parent window that writes down what its
 * controls send it. ParentProc turns messages into entries of one static log, which Count and
 * Codes then filter by control and message. SetUp empties that log before the parent exists, and
 * Make hangs controls under the parent, so a test calls Make first and usually clears the log
 * before the input it wants to observe. The folder variant adds files on disk around the same
 * sequence.
 */
#include "KvUiCtlFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

LRESULT CALLBACK ParentProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    auto& log = KvCtlTest::Log();
    switch (msg) {
    case WM_COMMAND:
        log.push_back({msg, (int)LOWORD((DWORD)wp), (int)HIWORD((DWORD)wp), 0, 0, 0});
        return 0;
    case WM_NOTIFY: {
        auto* h = reinterpret_cast<NMHDR*>(lp);
        log.push_back({msg, (int)h->idFrom, (int)h->code, 0, 0, 0});
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Scroll messages from a control carry its handle, not its id, so the id is looked up. The
        // position is cast through SHORT to keep its sign: 0xFFFF is logged as -1.
        log.push_back({msg, GetDlgCtrlID((HWND)lp), (int)LOWORD((DWORD)wp), (int)(SHORT)HIWORD((DWORD)wp), 0, 0});
        return 0;
    case WM_DRAWITEM: {
        auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        log.push_back({msg, (int)d->CtlID, (int)d->CtlType, (int)d->itemID, d->itemState, d->itemData});
        FillRect(d->hDC, &d->rcItem, GetSysColorBrush((d->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOW));
        return TRUE;
    }
    case WM_MEASUREITEM: {
        auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        log.push_back({msg, (int)m->CtlID, (int)m->CtlType, (int)m->itemID, 0, m->itemData});
        // With a height of 20, item 2 becomes 22 high, so a test can tell rows apart. Item -1, a
        // combo box's selection field, gets the plain 20.
        if (KvCtlTest::MeasureHeight() > 0)
            m->itemHeight = (UINT)KvCtlTest::MeasureHeight() + (m->itemID == (UINT)-1 ? 0 : (UINT)m->itemID);
        return TRUE;
    }
    case WM_DELETEITEM: {
        auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lp);
        log.push_back({msg, (int)d->CtlID, (int)d->CtlType, (int)d->itemID, 0, d->itemData});
        return TRUE;
    }
    case WM_HELP: {
        auto* h = reinterpret_cast<HELPINFO*>(lp);
        log.push_back({msg, h->iCtrlId, 0, 0, 0, 0});
        return TRUE;
    }
    case WM_SYSCOMMAND:
        log.push_back({msg, 0, (int)wp, 0, 0, 0});
        // Logging does not consume the command; the default handling still runs.
        return DefWindowProc(w, msg, wp, lp);
    default:
        return DefWindowProc(w, msg, wp, lp);
    }
}

}  // namespace

POINT CentreOf(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickItem(HWND dialog, int id, bool twice)
{
    POINT p = CentreOf(GetDlgItem(dialog, id));
    if (twice)
        KvUiDoubleClick(p.x, p.y, 0, false);
    else
        KvUiClick(p.x, p.y, 0, false);
}

void ClickListItem(HWND list, const char* text, bool twice)
{
    // Starting at -1 searches the whole list. The match ignores case but needs the full text, and
    // a miss leaves this function before any click.
    int i = (int)SendMessage(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    ASSERT_GE(i, 0) << text;
    RECT r{};
    SendMessage(list, LB_GETITEMRECT, i, (LPARAM)&r);
    // Item rectangles are in client coordinates, so the point must be converted before it is
    // clicked. The item has to be in view already, since nothing here scrolls to it.
    POINT p{r.left + 30, (r.top + r.bottom) / 2};
    ClientToScreen(list, &p);
    if (twice)
        KvUiDoubleClick(p.x, p.y, 0, false);
    else
        KvUiClick(p.x, p.y, 0, false);
}

std::vector<std::string> ListTexts(HWND list)
{
    std::vector<std::string> out;
    int n = (int)SendMessage(list, LB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        char t[256] = "";
        SendMessage(list, LB_GETTEXT, i, (LPARAM)t);
        out.push_back(t);
    }
    return out;
}

std::vector<KvCtlEvent>& KvCtlTest::Log()
{
    // ParentProc is a free function without access to a test object, hence a static that outlives
    // single tests and is cleared in SetUp.
    static std::vector<KvCtlEvent> log;
    return log;
}

int& KvCtlTest::MeasureHeight()
{
    static int h = 0;
    return h;
}

int KvCtlTest::Count(int id, int code, UINT message)
{
    int n = 0;
    for (const KvCtlEvent& e : Log())
        n += e.message == message && e.id == id && e.code == code;
    return n;
}

std::vector<int> KvCtlTest::Codes(int id, UINT message)
{
    std::vector<int> out;
    for (const KvCtlEvent& e : Log())
        if (e.message == message && e.id == id)
            out.push_back(e.code);
    return out;
}

void KvCtlTest::SetUp()
{
    KvUiOpenHeadless(640, 480);
    KvUiRegisterControls();
    Log().clear();
    MeasureHeight() = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_3DFACE + 1);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "KvCtlTestParent";
    RegisterClassA(&wc);
    // A borderless popup at 0,0 makes the parent's client coordinates equal to screen coordinates,
    // so tests can click at the positions they gave to Make.
    m_parent = CreateWindowEx(0, "KvCtlTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
}

void KvCtlTest::TearDown()
{
    // A script may hold references to the test's locals, so it is dropped before the window goes.
    KvUiSetIdleScript(nullptr);
    if (IsWindow(m_parent))
        DestroyWindow(m_parent);
}

HWND KvCtlTest::Make(LPCSTR cls, LPCSTR text, DWORD style, int x, int y, int w, int h, int id, DWORD ex)
{
    HWND c = CreateWindowEx(ex, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_parent,
                            (HMENU)(INT_PTR)id, nullptr, nullptr);
    // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
    EXPECT_NE(c, nullptr) << cls;
    KvUiPump();
    return c;
}

COLORREF KvCtlTest::Pixel(HWND w, int x, int y)
{
    KvUiPump();
    POINT p{x, y};
    ClientToScreen(w, &p);
    int width = 0, height = 0;
    std::vector<uint32_t> px = KvUiCapture(nullptr, &width, &height);
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
        return CLR_INVALID;
    uint32_t v = px[(size_t)p.y * (size_t)width + (size_t)p.x];
    // The capture holds red in bits 16 to 23, while a COLORREF holds it in the low byte: 0x112233
    // becomes 0x332211.
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

void KvCtlTest::Script(std::vector<std::function<void()>> steps)
{
    KvUiSetIdleSteps(std::move(steps));
}

void KvCtlFolderTest::SetUp()
{
    KvCtlTest::SetUp();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test processes running side by side out of each other's folders.
    m_root = ::testing::TempDir() + "/kvui-" + test->test_suite_name() + "-" + std::to_string(getpid());
    mkdir(m_root.c_str(), 0700);
    mkdir((m_root + "/sub").c_str(), 0700);
    std::ofstream(m_root + "/a.bmp") << "x";
    std::ofstream(m_root + "/notes.txt") << "x";
    std::ofstream(m_root + "/sub/b.png") << "x";
}

void KvCtlFolderTest::TearDown()
{
    KvCtlTest::TearDown();
    if (!HasFailure()) {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing.
        std::filesystem::remove_all(m_root, ignored);
    }
}
