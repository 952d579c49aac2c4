// The window layer on the headless screen: z-order and painting, invalidation, focus and capture,
// timers on the advanced clock, dialog units, tab order, modal loops and message reflection.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/KvUiControls.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

namespace {

// A window class that fills its client area with the colour kept in its user data and logs
// the messages it gets.
std::vector<std::pair<HWND, UINT>> g_log;

// Logs the painting, focus, mouse, key and timer messages listed here; all others go to
// DefWindowProc unlogged, so counting one of those gives 0.
LRESULT CALLBACK SolidProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_PAINT: {
        g_log.push_back({w, m});
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        // The colour is read anew at each WM_PAINT, so changing the user data shows on the screen
        // only once the window has painted again.
        HBRUSH b = CreateSolidBrush((COLORREF)GetWindowLongPtr(w, GWL_USERDATA));
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_TIMER:
    case WM_CAPTURECHANGED:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_MOUSELEAVE:
    case WM_MOUSEHOVER:
        g_log.push_back({w, m});
        // A press takes the capture as a button control would. The release gives it back only
        // while this window still holds it, and the WM_CAPTURECHANGED that follows is logged here
        // too.
        if (m == WM_LBUTTONDOWN)
            SetCapture(w);
        if (m == WM_LBUTTONUP && GetCapture() == w)
            ReleaseCapture();
        return 0;
    // Claiming the background as erased leaves WM_PAINT as the one place that decides a pixel's
    // colour.
    case WM_ERASEBKGND:
        return 1;
    }
    return DefWindowProc(w, m, wp, lp);
}

void RegisterSolid()
{
    WNDCLASS wc{};
    // Without CS_DBLCLKS the second press of a double click would arrive as another plain
    // WM_LBUTTONDOWN.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = SolidProc;
    wc.lpszClassName = "KvTestSolid";
    RegisterClass(&wc);
}

// Makes a child in its parent's client coordinates, or a popup in screen coordinates when parent
// is null. A style passed in replaces the default, so the caller must name WS_VISIBLE again.
HWND Solid(HWND parent, int x, int y, int w, int h, COLORREF c, DWORD style = WS_VISIBLE)
{
    HWND win = CreateWindowEx(0, "KvTestSolid", "", style | (parent ? WS_CHILD : WS_POPUP), x, y, w, h, parent,
                              (HMENU)(uintptr_t)100, nullptr, nullptr);
    // The colour can be set only once the window exists; the invalidation makes sure that it is
    // painted with this colour and not with the zero the user data starts from.
    SetWindowLongPtr(win, GWL_USERDATA, (LONG_PTR)c);
    InvalidateRect(win, nullptr, TRUE);
    return win;
}

// Captures the whole screen for each call and picks one pixel from its rows: on the 320 wide
// screen (20, 20) is element 6420. The point must lie on the screen.
uint32_t Pixel(int x, int y)
{
    int w = 0, h = 0;
    std::vector<uint32_t> all = KvUiCapture(nullptr, &w, &h);
    return all[(size_t)y * w + x];
}

// Captured pixels have red in the high byte, 0xRRGGBB, while a COLORREF has it in the low one:
// RGB(255, 0, 0) is 0x0000FF but is expected on the screen as kRed.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

class KvUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvUiOpenHeadless(320, 240);
        RegisterSolid();
        g_log.clear();
    }
    // Counts the exact pairs of window and message since the log was last cleared, so a test
    // clears it just before the step it measures.
    int Count(HWND w, UINT m)
    {
        int n = 0;
        for (auto& e : g_log)
            if (e.first == w && e.second == m)
                ++n;
        return n;
    }
};

TEST_F(KvUiTest, OverlappingWindowsPaintInZOrderAndRaisingRepaintsTheUncovered)
{
    HWND a = Solid(nullptr, 10, 10, 100, 100, RGB(255, 0, 0));
    // The overlap runs from 60 to 109 both ways: (80, 80) lies in both windows, (20, 20) in a
    // alone and (300, 200) in neither.
    HWND b = Solid(nullptr, 60, 60, 100, 100, RGB(0, 255, 0));
    KvUiPump();
    EXPECT_EQ(kRed, Pixel(20, 20));
    EXPECT_EQ(kGreen, Pixel(80, 80));  // b is on top
    EXPECT_EQ(0x008080u, Pixel(300, 200));  // the desktop
    g_log.clear();
    // The zeros for place and size are ignored because of the two flags; only the z-order changes.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    KvUiPump();
    EXPECT_EQ(kRed, Pixel(80, 80));
    EXPECT_EQ(a, GetWindow(b, GW_HWNDPREV));
    EXPECT_EQ(b, GetWindow(a, GW_HWNDNEXT));
    DestroyWindow(a);
    KvUiPump();
    EXPECT_EQ(kGreen, Pixel(80, 80));
    EXPECT_EQ(0x008080u, Pixel(20, 20));
}

TEST_F(KvUiTest, ChildrenClipToTheirParentAndSiblingsWithClipSiblings)
{
    // WS_CLIPCHILDREN keeps the parent's own fill off its children, whichever of them paints last.
    HWND top = Solid(nullptr, 0, 0, 200, 200, RGB(0, 0, 255), WS_VISIBLE | WS_CLIPCHILDREN);
    HWND first = Solid(top, 10, 10, 50, 50, RGB(255, 0, 0), WS_VISIBLE | WS_CLIPSIBLINGS);
    // In x it would reach from 30 to 329, but the parent ends at 199.
    HWND second = Solid(top, 30, 30, 300, 50, RGB(0, 255, 0), WS_VISIBLE | WS_CLIPSIBLINGS);
    KvUiPump();
    EXPECT_EQ(kRed, Pixel(40, 40));    // first is above second: children come in below
    EXPECT_EQ(kGreen, Pixel(100, 40));
    EXPECT_EQ(0x008080u, Pixel(250, 40));  // second is cut at its parent's edge
    EXPECT_EQ(kBlue, Pixel(5, 5));
    // Only the invalid part repaints.
    g_log.clear();
    // The rectangle is in second's client coordinates, so it covers 30 to 34 on the screen, a part
    // that lies under first. Even so second is the one asked to paint, and neither its sibling nor
    // its parent is.
    RECT r{0, 0, 5, 5};
    InvalidateRect(second, &r, FALSE);
    KvUiPump();
    EXPECT_EQ(1, Count(second, WM_PAINT));
    EXPECT_EQ(0, Count(first, WM_PAINT));
    EXPECT_EQ(0, Count(top, WM_PAINT));
}

TEST_F(KvUiTest, AWindowDcCannotPaintOutsideTheVisiblePartEvenWithItsOwnClip)
{
    HWND top = Solid(nullptr, 0, 0, 200, 200, RGB(0, 0, 255), WS_VISIBLE | WS_CLIPCHILDREN);
    HWND child = Solid(top, 50, 50, 40, 40, RGB(0, 0, 255), WS_VISIBLE | WS_CLIPSIBLINGS);
    HWND over = Solid(top, 70, 50, 40, 40, RGB(0, 255, 0), WS_VISIBLE | WS_CLIPSIBLINGS);
    // A new child starts below its siblings, so over has to be raised before it covers child from
    // x = 70 on.
    SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    KvUiPump();
    HDC dc = GetDC(child);
    HRGN wide = CreateRectRgn(-100, -100, 300, 300);
    SelectClipRgn(dc, wide);  // the DC's own clip cannot widen what the window shows
    DeleteObject(wide);
    // From child's origin at (50, 50) this reaches from -50 to 349 on the screen, past all three
    // windows, so a pixel that stays unpainted was held back by the clip alone.
    RECT everything{-100, -100, 300, 300};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &everything, red);
    DeleteObject(red);
    POINT origin{0, 0};
    ClientToScreen(child, &origin);
    EXPECT_EQ(50, origin.x);
    ReleaseDC(child, dc);
    EXPECT_EQ(kRed, Pixel(55, 55));     // the child's own visible part
    EXPECT_EQ(kGreen, Pixel(75, 55));   // the sibling above it
    EXPECT_EQ(kBlue, Pixel(45, 45));    // the parent around it
    EXPECT_EQ(0x008080u, Pixel(250, 10));
}

TEST_F(KvUiTest, SetRedrawOffHoldsPaintingBack)
{
    HWND w = Solid(nullptr, 0, 0, 50, 50, RGB(255, 0, 0));
    KvUiPump();
    SendMessage(w, WM_SETREDRAW, FALSE, 0);
    // The new colour serves as the probe: green on the screen proves that a WM_PAINT got through.
    SetWindowLongPtr(w, GWL_USERDATA, RGB(0, 255, 0));
    InvalidateRect(w, nullptr, TRUE);
    KvUiPump();
    EXPECT_EQ(kRed, Pixel(10, 10));
    SendMessage(w, WM_SETREDRAW, TRUE, 0);
    KvUiPump();
    EXPECT_EQ(kRed, Pixel(10, 10));  // turning it on again does not repaint by itself
    InvalidateRect(w, nullptr, TRUE);
    KvUiPump();
    EXPECT_EQ(kGreen, Pixel(10, 10));
}

TEST_F(KvUiTest, ClicksGoToTheWindowUnderThePointerAndCaptureKeepsThem)
{
    HWND a = Solid(nullptr, 0, 0, 100, 100, RGB(255, 0, 0));
    HWND b = Solid(nullptr, 150, 0, 100, 100, RGB(0, 255, 0));
    KvUiPump();
    EXPECT_EQ(a, WindowFromPoint(POINT{50, 50}));
    EXPECT_EQ(b, WindowFromPoint(POINT{160, 50}));
    // The press itself makes SolidProc take the capture.
    KvUiButtonDown(50, 50);
    EXPECT_EQ(a, GetCapture());
    g_log.clear();
    KvUiMovePointer(200, 50);  // over b, but a has the capture
    EXPECT_EQ(1, Count(a, WM_MOUSEMOVE));
    EXPECT_EQ(0, Count(b, WM_MOUSEMOVE));
    KvUiButtonUp(200, 50);
    EXPECT_EQ(1, Count(a, WM_LBUTTONUP));
    EXPECT_EQ(1, Count(a, WM_CAPTURECHANGED));
    EXPECT_EQ(nullptr, GetCapture());
    // The position is packed into one value, x in the low word and y in the high one, both signed.
    POINT p{GET_X_LPARAM(GetMessagePos()), GET_Y_LPARAM(GetMessagePos())};
    EXPECT_EQ(200, p.x);
}

// A window that asks hears once when the pointer leaves it and once when it rests on it; asked
// while the pointer is elsewhere, the leave notice comes at once; a cancelled request brings none.
TEST_F(KvUiTest, TrackedWindowsHearThePointerLeaveAndRestOncePerRequest)
{
    HWND a = Solid(nullptr, 0, 0, 100, 100, kRed);
    Solid(nullptr, 150, 0, 100, 100, kGreen);
    KvUiPump();
    KvUiMovePointer(50, 50);
    // Asks for both notices at once; the last field is the rest time in milliseconds.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, a, 300};
    ASSERT_TRUE(TrackMouseEvent(&track));
    g_log.clear();
    KvUiAdvanceClock(200);
    EXPECT_EQ(0, Count(a, WM_MOUSEHOVER));
    // 400 ms of rest in all, past the 300 asked for; the first 200 were not enough.
    KvUiAdvanceClock(200);
    EXPECT_EQ(1, Count(a, WM_MOUSEHOVER));
    KvUiAdvanceClock(1000);
    EXPECT_EQ(1, Count(a, WM_MOUSEHOVER));
    KvUiMovePointer(200, 50);
    EXPECT_EQ(1, Count(a, WM_MOUSELEAVE));
    // The leave notice has used up the request, so coming back and leaving again is silent until a
    // new one is made.
    KvUiMovePointer(50, 50);
    KvUiMovePointer(200, 50);
    EXPECT_EQ(1, Count(a, WM_MOUSELEAVE));

    // The pointer is still at (200, 50), outside a, so the notice needs no further move, only the
    // pump to deliver it.
    track.dwFlags = TME_LEAVE;
    ASSERT_TRUE(TrackMouseEvent(&track));
    KvUiPump();
    EXPECT_EQ(2, Count(a, WM_MOUSELEAVE));

    KvUiMovePointer(50, 50);
    ASSERT_TRUE(TrackMouseEvent(&track));
    // TME_CANCEL ends only the kinds of request named beside it, so TME_LEAVE must be given as
    // well.
    TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, a, 0};
    ASSERT_TRUE(TrackMouseEvent(&cancel));
    KvUiMovePointer(200, 50);
    EXPECT_EQ(2, Count(a, WM_MOUSELEAVE));

    TRACKMOUSEEVENT nowhere{sizeof(TRACKMOUSEEVENT), TME_LEAVE, nullptr, 0};
    EXPECT_FALSE(TrackMouseEvent(&nowhere));
    EXPECT_FALSE(TrackMouseEvent(nullptr));
}

TEST_F(KvUiTest, DoubleClicksNeedTheClassStyleTimeAndDistance)
{
    HWND a = Solid(nullptr, 0, 0, 100, 100, RGB(255, 0, 0));
    KvUiPump();
    KvUiDoubleClick(20, 20);
    EXPECT_EQ(1, Count(a, WM_LBUTTONDBLCLK));
    g_log.clear();
    KvUiClick(20, 20);
    KvUiAdvanceClock(600);  // beyond the double-click time
    KvUiClick(20, 20);
    EXPECT_EQ(0, Count(a, WM_LBUTTONDBLCLK));
    // No time is put between this click and the one before it, so the distance of 20 pixels each
    // way is all that can rule out a double click.
    KvUiClick(40, 40);  // too far from the last click
    EXPECT_EQ(0, Count(a, WM_LBUTTONDBLCLK));
}

TEST_F(KvUiTest, TimersFireOnTheAdvancedClockInOrder)
{
    HWND a = Solid(nullptr, 0, 0, 10, 10, 0);
    SetTimer(a, 7, 100, nullptr);
    KvUiAdvanceClock(99);
    EXPECT_EQ(0, Count(a, WM_TIMER));
    KvUiAdvanceClock(1);
    EXPECT_EQ(1, Count(a, WM_TIMER));
    // Ten more periods end in this stretch, at 200 to 1100 ms, and each must bring its own
    // message, not one merged message for the whole jump.
    KvUiAdvanceClock(1000);
    EXPECT_EQ(11, Count(a, WM_TIMER));
    KillTimer(a, 7);
    KvUiAdvanceClock(1000);
    EXPECT_EQ(11, Count(a, WM_TIMER));
    // The callback is a plain function pointer, so the lambda cannot capture and its counter has
    // to be static; it is set back to zero for when the test runs again in one process.
    static int fired = 0;
    fired = 0;
    // With no window the id passed in is not used: the returned one names the timer and is needed
    // to kill it. At 50 ms a period, 120 ms hold two calls, at 50 and 100.
    UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++fired; });
    EXPECT_NE(0u, id);
    KvUiAdvanceClock(120);
    EXPECT_EQ(2, fired);
    DestroyWindow(a);
    KillTimer(nullptr, id);
}

TEST_F(KvUiTest, FocusMovesWithKillAndSetFocusAndKeysGoToIt)
{
    HWND top = Solid(nullptr, 0, 0, 100, 100, 0);
    HWND c1 = Solid(top, 0, 0, 10, 10, 0);
    HWND c2 = Solid(top, 20, 0, 10, 10, 0);
    SetFocus(c1);
    EXPECT_EQ(c1, GetFocus());
    // Focusing a child activates the top-level window it belongs to.
    EXPECT_EQ(top, GetActiveWindow());
    g_log.clear();
    SetFocus(c2);
    // Stops here if the log is too short, as the next lines index into it. The loser of the focus
    // must hear before the winner.
    ASSERT_GE(g_log.size(), 2u);
    EXPECT_EQ(std::make_pair(c1, (UINT)WM_KILLFOCUS), g_log[0]);
    EXPECT_EQ(std::make_pair(c2, (UINT)WM_SETFOCUS), g_log[1]);
    // Neither call names a window: the keys find c2 through the focus alone.
    KvUiKey('A');
    KvUiType("x");
    EXPECT_EQ(1, Count(c2, WM_KEYDOWN));
    EXPECT_EQ(1, Count(c2, WM_CHAR));
    EnableWindow(c2, FALSE);  // disabling the focus window drops the focus
    EXPECT_EQ(nullptr, GetFocus());
}

TEST_F(KvUiTest, ScreenshotOfAWindowMatchesItsPixels)
{
    HWND under = Solid(nullptr, 0, 0, 100, 100, RGB(255, 0, 0));
    HWND a = Solid(nullptr, 20, 20, 8, 6, RGB(0, 0, 255));
    (void)under;
    int w = 0, h = 0;
    // The pump has not run, so the capture has to show a's colour without it. The red window
    // beneath would give away a pixel taken from outside a.
    std::vector<uint32_t> px = KvUiCapture(a, &w, &h);
    ASSERT_EQ(8, w);
    ASSERT_EQ(6, h);
    for (uint32_t p : px)
        EXPECT_EQ(kBlue, p);
    std::string path = ::testing::TempDir() + "kvui_shot.png";
    EXPECT_TRUE(KvUiSaveScreenshot(a, path.c_str()));
    EXPECT_FALSE(KvUiSaveScreenshot(a, "/nonexistent-dir/x.png"));
    if (!HasFailure())  // a failed test's picture stays for a look
        std::remove(path.c_str());
}

// A program may ask for the common controls before any window exists, and more than once.
TEST(KvUiControls, InitCommonControlsRegistersTheControlClasses)
{
    InitCommonControls();
    InitCommonControls();
    for (const char* name : {WC_COMBOBOXA, PROGRESS_CLASSA, TRACKBAR_CLASSA, TOOLTIPS_CLASSA}) {
        WNDCLASSA wc{};
        // Finding the class is not enough: the structure must also come back filled, with a window
        // procedure in it.
        EXPECT_TRUE(GetClassInfoA(nullptr, name, &wc)) << name;
        EXPECT_NE(wc.lpfnWndProc, nullptr) << name;
    }
}

}  // namespace
