// The SDL display under a private Xvfb: what the real window shows equals the headless screen's
// pixels, and SDL's input events become the layer's messages. Skipped where Xvfb or SDL's X11
// driver is not there.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

#ifdef __has_include
#if __has_include(<SDL.h>)
#include <SDL.h>
#define KV_TEST_SDL 1
#endif
#endif

extern char** environ;

namespace {

class Xvfb {
public:
    // The server takes the first display number no other server holds and writes it to the pipe
    // once it answers (-displayfd): a test started at the same time as another, of this
    // checkout or another, never finds the other's server on the number it chose. It keeps its
    // state when its last client leaves (-noreset): starting over, it would drop a connection
    // being made at that moment.
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        const char* argv[] = {"Xvfb",       "-displayfd", "3",   "-screen",  "0",
                              "640x480x24", "-nolisten",  "tcp", "-noreset", nullptr};
        pid_t pid = 0;
        const bool spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, (char* const*)argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        // A loaded machine may take many seconds to start the server: two minutes at most.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (spawned && std::chrono::steady_clock::now() < until) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) < 0 && errno != EINTR)
                break;
            char c = 0;
            if (p.revents == 0)
                continue;
            if (read(fds[0], &c, 1) != 1)
                break;  // the server ended without a display
            if (c == '\n') {
                m_pid = pid;
                m_display = ":" + number;
                break;
            }
            number += c;
        }
        close(fds[0]);
        if (spawned && m_pid <= 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    ~Xvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Running() const { return m_pid > 0; }
    const std::string& Display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

std::vector<std::pair<UINT, LPARAM>> g_messages;

LRESULT CALLBACK PaintBlue(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 200));
        FillRect(dc, &r, b);
        DeleteObject(b);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 0));
        DrawText(dc, "Lumvero", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        EndPaint(w, &ps);
        return 0;
    }
    if (m == WM_LBUTTONDOWN || m == WM_CHAR || m == WM_KEYDOWN)
        g_messages.push_back({m, m == WM_LBUTTONDOWN ? lp : (LPARAM)wp});
    return DefWindowProc(w, m, wp, lp);
}

TEST(KvUiSdl, TheRealWindowShowsTheHeadlessPixelsAndTakesSdlInput)
{
    Xvfb x;
    if (!x.Running())
        GTEST_SKIP() << "Xvfb could not be started";
    setenv("DISPLAY", x.Display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    // The same windows on the headless screen first.
    auto build = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = PaintBlue;
        wc.lpszClassName = "KvSdlTestBlue";
        RegisterClass(&wc);
        return CreateWindowEx(0, "KvSdlTestBlue", "Test", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 20, 20,
                              200, 120, nullptr, nullptr, nullptr, nullptr);
    };
    KvUiOpenHeadless(320, 240);
    HWND w = build();
    KvUiPump();
    int hw = 0, hh = 0;
    std::vector<uint32_t> headless = KvUiCapture(nullptr, &hw, &hh);
    DestroyWindow(w);

    KvUiOpenHeadless(320, 240);
    std::string error;
    if (!KvUiOpenSdlDisplay(320, 240, "Lumvero test", &error))
        GTEST_SKIP() << "no SDL display: " << error;
    w = build();
    KvUiPump();
    int sw = 0, sh = 0;
    std::vector<uint32_t> shown;
    ASSERT_TRUE(KvUiReadDisplayPixels(&shown, &sw, &sh));
    ASSERT_EQ(hw, sw);
    ASSERT_EQ(hh, sh);
    EXPECT_TRUE(shown == headless);

#ifdef KV_TEST_SDL
    // SDL events, as the X server would send them, reach the window as messages.
    g_messages.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 60, e.motion.y = 80;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.x = 60, e.button.y = 80;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "q");
    SDL_PushEvent(&e);
    KvUiPump();
    POINT client{60, 80};
    ScreenToClient(w, &client);
    ASSERT_EQ(2u, g_messages.size());
    EXPECT_EQ((UINT)WM_LBUTTONDOWN, g_messages[0].first);
    EXPECT_EQ(MAKELPARAM(client.x, client.y), g_messages[0].second);
    EXPECT_EQ((UINT)WM_CHAR, g_messages[1].first);
    EXPECT_EQ((LPARAM)'q', g_messages[1].second);
#endif
    DestroyWindow(w);
    KvUiCloseDisplay();
    KvUiOpenHeadless(320, 240);
}

}  // namespace
