// The SDL2 display: the virtual screen shown 1:1 in a real window through SDL's software
// renderer, SDL's pointer, key and text events as the layer's input, real time as the clock.
// It opens on the X display, else the Wayland one, unless SDL_VIDEODRIVER names a driver.
#include "platform/ui/KvUiState.h"

#include <cstdlib>
#include <cstring>

#ifdef KV_UI_HAVE_SDL

#include <SDL.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/gdi/KvGdiObjects.h"
#include "platform/ui/KvUiSdlX11.h"

// SDL_syswm.h would bring the X headers and their macros into this file: the one call of it that
// the X watch needs is declared here, for its type only.
extern "C" SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

namespace kvui {

void InstallDisplay(std::unique_ptr<KvUiDisplay> display);
void InstallHeadless(int width, int height);

namespace {

// libSDL2 and the fifty libraries it brings (X11, Wayland, sound, D-Bus ...) are loaded when a
// window is first asked for, not with every program and module that holds this layer: a run on
// the headless screen pays nothing for them.
#define KV_SDL_FUNCTIONS(X)                                                                          \
    X(CreateRenderer) X(CreateSystemCursor) X(CreateTexture) X(CreateWindow) X(DestroyRenderer)      \
    X(DestroyTexture) X(DestroyWindow) X(EventState) X(FreeCursor) X(GetClipboardText) X(GetError)   \
    X(GetMouseState) X(GetTicks) X(GetWindowWMInfo) X(InitSubSystem) X(PollEvent) X(QuitSubSystem)  \
    X(RenderClear) X(RenderCopy) X(RenderPresent) X(RenderReadPixels) X(SetClipboardText)           \
    X(SetCursor) X(SetHint) X(StartTextInput) X(UpdateTexture) X(WaitEventTimeout) X(free)

struct SdlApi {
#define KV_SDL_SLOT(name) decltype(&::SDL_##name) SDL_##name;
    KV_SDL_FUNCTIONS(KV_SDL_SLOT)
#undef KV_SDL_SLOT
};

// Null, with the reason in `why`, when the library or one of its entry points is missing.
const SdlApi* LoadSdl(std::string* why)
{
    static std::string failure;
    static const SdlApi* api = []() -> const SdlApi* {
        void* lib = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* reason = dlerror();
            failure = std::string("libSDL2 could not be loaded: ") + (reason ? reason : "not found");
            return nullptr;
        }
        static SdlApi loaded;
#define KV_SDL_BIND(name)                                                                            \
    loaded.SDL_##name = reinterpret_cast<decltype(loaded.SDL_##name)>(dlsym(lib, "SDL_" #name));     \
    if (!loaded.SDL_##name) {                                                                        \
        failure = "libSDL2 has no SDL_" #name;                                                       \
        return nullptr;                                                                              \
    }
        KV_SDL_FUNCTIONS(KV_SDL_BIND)
#undef KV_SDL_BIND
        return &loaded;
    }();
    if (!api && why)
        *why = failure;
    return api;
}

// Only called once LoadSdl has succeeded (a display exists, or is being opened).
const SdlApi& Sdl() { return *LoadSdl(nullptr); }

UINT VirtualKey(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z)
        return (UINT)('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return (UINT)('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return (UINT)(VK_F1 + (k - SDLK_F1));
    switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    }
    return 0;
}

SDL_SystemCursor CursorFor(UINT id)
{
    switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

// SIGINT, SIGTERM and SIGHUP while the window is open. SDL's own handlers are never installed:
// they only queue a quit event, seen when the program next asks for input, so that a program
// waiting on a display that does not answer heard nothing, and one that ignored the event ran on.
// A signal the program leaves to its default action ends it at once, whatever the display does.
// A signal the program handles itself goes on to its handler, and the window closes as if the
// user closed it, so that a dialog ends its own way; the program's handler decides the rest (how
// long it waits for that). Ignored signals stay ignored.
constexpr int kCloseSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_programAction[3];
volatile sig_atomic_t g_closeSignal = 0;

extern "C" void CloseOnSignal(int sig, siginfo_t* info, void* context)
{
    g_closeSignal = sig;
    for (int i = 0; i < 3; ++i) {
        if (kCloseSignals[i] != sig)
            continue;
        const struct sigaction& next = g_programAction[i];
        if (next.sa_flags & SA_SIGINFO)
            next.sa_sigaction(sig, info, context);
        else if (next.sa_handler != SIG_DFL && next.sa_handler != SIG_IGN)
            next.sa_handler(sig);
    }
}

class CloseOnSignals {
public:
    CloseOnSignals()
    {
        g_closeSignal = 0;
        for (int i = 0; i < 3; ++i) {
            struct sigaction& old = g_programAction[i];
            if (sigaction(kCloseSignals[i], nullptr, &old) != 0)
                continue;
            const bool handled = (old.sa_flags & SA_SIGINFO) || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN);
            if (!handled)
                continue;
            struct sigaction mine = old;
            mine.sa_sigaction = CloseOnSignal;
            mine.sa_flags = (old.sa_flags & SA_RESTART) | SA_SIGINFO;
            m_installed[i] = sigaction(kCloseSignals[i], &mine, nullptr) == 0;
        }
    }
    // The program's handlers back, unless it set others meanwhile.
    ~CloseOnSignals()
    {
        for (int i = 0; i < 3; ++i) {
            struct sigaction now;
            if (m_installed[i] && sigaction(kCloseSignals[i], nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) &&
                now.sa_sigaction == CloseOnSignal)
                sigaction(kCloseSignals[i], &g_programAction[i], nullptr);
        }
    }
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;
    static bool Came() { return g_closeSignal != 0; }

private:
    bool m_installed[3] = {false, false, false};
};

// How long one wait for input lasts at most: a signal that came is seen within it.
constexpr DWORD kWaitSliceMs = 100;

class SdlDisplay : public KvUiDisplay {
public:
    SdlDisplay(SDL_Window* w, SDL_Renderer* r, SDL_Texture* t, int width, int height)
        : m_window(w), m_renderer(r), m_texture(t), m_width(width), m_height(height), m_start(Sdl().SDL_GetTicks()),
          m_signals(std::make_unique<CloseOnSignals>())
    {
    }
    ~SdlDisplay() override
    {
        m_signals.reset();
        // On a dead connection SDL's teardown would wait for the server's answers for ever: the
        // window and SDL are left as they are (the process ends soon after).
        if (X11ConnectionLost())
            return;
        const bool destroyed = X11WindowDestroyed();
        UnwatchX11Window();
        for (SDL_Cursor* c : m_cursors)
            if (c)
                Sdl().SDL_FreeCursor(c);
        Sdl().SDL_DestroyTexture(m_texture);
        Sdl().SDL_DestroyRenderer(m_renderer);
        // Hiding a window first waits for its unmapping, which a window destroyed from outside
        // has had already: it stays on SDL's list, and SDL's video with it.
        if (destroyed)
            return;
        Sdl().SDL_DestroyWindow(m_window);
        Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    DWORD Now() override { return (DWORD)(Sdl().SDL_GetTicks() - m_start); }
    bool IsHeadless() const override { return false; }

    bool NextInput(KvUiInput& in, bool wait, DWORD timeoutMs) override
    {
        SDL_Event e;
        for (;;) {
            if (Ended() || CloseOnSignals::Came())
                return TellEnd(in);
            int got;
            if (wait) {
                const DWORD slice = std::min(timeoutMs, kWaitSliceMs);
                got = Sdl().SDL_WaitEventTimeout(&e, (int)slice);
                timeoutMs -= slice;
                if (!got && timeoutMs > 0)
                    continue;
            } else {
                got = Sdl().SDL_PollEvent(&e);
            }
            if (!got)
                return (Ended() || CloseOnSignals::Came()) && TellEnd(in);
            NoteX11Event(e);
            if (!Ended() && Translate(e, in))
                return true;
            wait = false;  // consumed something that was no input: look once more without waiting
        }
    }

    void Present(const RECT&) override
    {
        if (Ended())
            return;
        kvgdi::KvGdiBitmap* screen = kvgdi::ScreenBitmap();
        if (!screen || !screen->dib.bits)
            return;
        // The screen is a 32-bit top-down DIB: B, G, R, x in memory, which is ARGB8888 here.
        Sdl().SDL_UpdateTexture(m_texture, nullptr, screen->dib.bits, (int)screen->dib.rowBytes);
        Sdl().SDL_RenderClear(m_renderer);
        Sdl().SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
        Sdl().SDL_RenderPresent(m_renderer);
        TracePresent();
    }

    bool ReadBack(std::vector<uint32_t>& out)
    {
        out.assign((size_t)m_width * m_height, 0);
        if (Ended())
            return false;
        if (Sdl().SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), m_width * 4) != 0)
            return false;
        for (uint32_t& p : out)
            p &= 0xFFFFFF;
        return true;
    }

    // SDL owns the desktop's clipboard from here on, and answers other programs' requests for it
    // while the window takes its events.
    void SetClipboardText(const std::string& utf8) override
    {
        if (!Ended())
            Sdl().SDL_SetClipboardText(utf8.c_str());
    }

    std::string ClipboardText() override
    {
        if (Ended())
            return std::string();
        char* text = Sdl().SDL_GetClipboardText();
        std::string out = text ? text : "";
        Sdl().SDL_free(text);
        return out;
    }

    void SetCursorShape(UINT id) override
    {
        if (Ended())
            return;
        SDL_SystemCursor which = CursorFor(id);
        if (!m_cursors[which])
            m_cursors[which] = Sdl().SDL_CreateSystemCursor(which);
        if (m_cursors[which])
            Sdl().SDL_SetCursor(m_cursors[which]);
    }

private:
    // The window is gone for good: destroyed by another client, or its server lost.
    static bool Ended() { return X11ConnectionLost() || X11WindowDestroyed(); }

    // A window that is gone is a closed window, told once; nothing is asked of SDL after it.
    bool TellEnd(KvUiInput& in)
    {
        if (m_endTold)
            return false;
        m_endTold = true;
        in = KvUiInput{};
        in.kind = KvUiInput::Quit;
        return true;
    }

    bool Translate(const SDL_Event& e, KvUiInput& in)
    {
        in = KvUiInput{};
        switch (e.type) {
        case SDL_QUIT:
            in.kind = KvUiInput::Quit;
            return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                in.kind = KvUiInput::Quit;
                return true;
            }
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED)
                Present(RECT{0, 0, m_width, m_height});
            return false;
        case SDL_MOUSEMOTION:
            in.kind = KvUiInput::PointerMove;
            in.x = e.motion.x, in.y = e.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            in.kind = e.type == SDL_MOUSEBUTTONDOWN ? KvUiInput::ButtonDown : KvUiInput::ButtonUp;
            in.x = e.button.x, in.y = e.button.y;
            in.button = e.button.button == SDL_BUTTON_RIGHT ? 1 : e.button.button == SDL_BUTTON_MIDDLE ? 2 : 0;
            return true;
        case SDL_MOUSEWHEEL: {
            in.kind = KvUiInput::Wheel;
            Sdl().SDL_GetMouseState(&in.x, &in.y);
            int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            in.wheel = y * WHEEL_DELTA;
            return y != 0;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            in.kind = e.type == SDL_KEYDOWN ? KvUiInput::KeyDown : KvUiInput::KeyUp;
            in.vk = VirtualKey(e.key.keysym.sym);
            in.repeat = e.key.repeat != 0;
            return in.vk != 0;
        case SDL_TEXTINPUT:
            in.kind = KvUiInput::Text;
            in.text = e.text.text;
            return true;
        }
        return false;
    }

    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    SDL_Texture* m_texture;
    int m_width, m_height;
    Uint32 m_start;
    SDL_Cursor* m_cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    bool m_endTold = false;
    std::unique_ptr<CloseOnSignals> m_signals;
};

// SDL, left to choose, falls back to drivers that show no window at all (offscreen, dummy): a
// dialog there waits for a user who cannot see it. Unless SDL_VIDEODRIVER names a driver, only
// the desktop servers the environment names are tried, X first.
// SDL's video started, under the X watch: false too when the server was lost on the way.
bool StartVideo()
{
    int started = -1;
    return X11Opening([&] { started = Sdl().SDL_InitSubSystem(SDL_INIT_VIDEO); }) && started == 0;
}

bool InitVideo(std::string& why)
{
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (asked && *asked) {
        if (StartVideo())
            return true;
        if (!X11ConnectionLost())
            why = std::string("no video display: ") + Sdl().SDL_GetError();
        return false;
    }
    static const char* const servers[][3] = {{"DISPLAY", "x11", "the X display"},
                                             {"WAYLAND_DISPLAY", "wayland", "the Wayland display"}};
    for (const auto& server : servers) {
        const char* name = getenv(server[0]);
        if (!name || !*name)
            continue;
        Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, server[1]);
        const bool opened = StartVideo();
        Sdl().SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
        if (opened)
            return true;
        if (X11ConnectionLost())
            return false;
        why += (why.empty() ? "" : "; ") + std::string(server[2]) + " " + name + " cannot be opened";
    }
    if (why.empty())
        why = "no video display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
}

// Xlib's input method parses the locale's Compose table as SDL opens the display (some 50 million
// instructions for the UTF-8 table). Xlib keeps the parsed table in a cache folder of the user's
// where it finds one ($XCOMPOSECACHE, else ~/.compose-cache): the same table, read in a fraction
// of the time. Where the user has neither, the folder beside the font name cache is named to it
// while SDL opens the display (KV_FONT_NAME_CACHE + ".compose"; an empty variable keeps none).
// Xlib itself decides whether the folder is used (it is the user's own and only the user may
// write it; not for the superuser) and that a kept table still matches the Compose file.
class ComposeCacheFolder {
public:
    ComposeCacheFolder()
    {
        const char* given = getenv("XCOMPOSECACHE");
        const char* home = getenv("HOME");
        struct stat st;
        if (given || (home && *home && stat((std::string(home) + "/.compose-cache").c_str(), &st) == 0))
            return;
        std::string base;
        if (const char* p = getenv("KV_FONT_NAME_CACHE")) {
            base = p;
        } else {
            const char* xdg = getenv("XDG_CACHE_HOME");
            const std::string cache = xdg && *xdg ? xdg : home && *home ? std::string(home) + "/.cache" : std::string();
            if (!cache.empty())
                base = cache + "/lumvero/font-names";
        }
        if (base.empty())
            return;
        const std::string folder = base + ".compose";
        // The folders on the way are made where they are missing; the last one is the user's
        // alone, as Xlib asks of it.
        for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
            mkdir(folder.substr(0, at).c_str(), 0755);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return;
        if (setenv("XCOMPOSECACHE", folder.c_str(), 1) == 0)
            named = true;
    }
    // Child processes and later displays see the environment as it was.
    ~ComposeCacheFolder()
    {
        if (named)
            unsetenv("XCOMPOSECACHE");
    }
    ComposeCacheFolder(const ComposeCacheFolder&) = delete;
    ComposeCacheFolder& operator=(const ComposeCacheFolder&) = delete;

private:
    bool named = false;
};

}  // namespace

}  // namespace kvui

using namespace kvui;

bool KvUiOpenSdlDisplay(int width, int height, const char* title, std::string* error)
{
    std::string missing;
    if (!LoadSdl(&missing)) {
        if (error)
            *error = missing;
        return false;
    }
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + ": " + Sdl().SDL_GetError();
        return false;
    };
    if (width <= 0 || height <= 0)
        return fail("bad screen size");
    auto lost = [&] {
        if (error)
            *error = "the display was lost";
        return false;
    };
    if (X11ConnectionLost())
        return lost();
    Sdl().SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    Sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The X handlers go in before SDL's first request: a server that goes away while the window
    // is being made is a lost display like any later loss, not Xlib's end of the process.
    PrepareX11();
    // The window's own framebuffer takes the pixels: without this SDL opens a trial OpenGL
    // window to decide, loading (and on closing unloading) the system's GL driver for nothing.
    Sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::string why;
    KvUiTrace("video");
    bool opened;
    {
        ComposeCacheFolder composeCache;
        opened = InitVideo(why);
    }
    if (X11ConnectionLost())
        return lost();
    if (!opened) {
        if (error)
            *error = why;
        return false;
    }
    // Each step that may talk to the server: after a loss nothing more is asked of SDL, whose
    // teardown would wait for the server's answers.
    const char* const name = title ? title : "Lumvero";
    SDL_Window* w = nullptr;
    if (!X11Opening([&] {
            w = Sdl().SDL_CreateWindow(name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
        }))
        return lost();
    if (!w) {
        Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("no window");
    }
    KvUiTrace("window");
    SDL_Renderer* r = nullptr;
    SDL_Texture* t = nullptr;
    if (!X11Opening([&] {
            r = Sdl().SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
            if (r)
                t = Sdl().SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        }))
        return lost();
    if (!t) {
        bool ok = fail("no renderer");
        if (r)
            Sdl().SDL_DestroyRenderer(r);
        Sdl().SDL_DestroyWindow(w);
        Sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return ok;
    }
    if (!X11Opening([&] { Sdl().SDL_StartTextInput(); }))
        return lost();
    WatchX11Window(w, SdlWatchCalls{Sdl().SDL_GetWindowWMInfo, Sdl().SDL_EventState});
    InstallDisplay(std::make_unique<SdlDisplay>(w, r, t, width, height));
    // The screen was made anew: everything on it paints again.
    EnsureDesktopWindow();
    InvalidateScreen(RECT{0, 0, width, height});
    return true;
}

bool KvUiReadDisplayPixels(std::vector<uint32_t>* pixels, int* width, int* height)
{
    if (!pixels)
        return false;
    auto* sdl = dynamic_cast<SdlDisplay*>(&Display());
    if (!sdl) {
        *pixels = KvUiCapture(nullptr, width, height);
        return true;
    }
    PresentAll();
    if (width)
        *width = Display().Width();
    if (height)
        *height = Display().Height();
    return sdl->ReadBack(*pixels);
}

bool KvUiDisplayLost()
{
    return X11ConnectionLost();
}

void KvUiCloseDisplay()
{
    if (Headless())
        return;
    int w = Display().Width(), h = Display().Height();
    InstallHeadless(w, h);
    InvalidateScreen(RECT{0, 0, w, h});
}

#else

bool KvUiOpenSdlDisplay(int, int, const char*, std::string* error)
{
    if (error)
        *error = "this build has no SDL display";
    return false;
}

void KvUiCloseDisplay() {}

bool KvUiDisplayLost()
{
    return false;
}

bool KvUiReadDisplayPixels(std::vector<uint32_t>* pixels, int* width, int* height)
{
    if (!pixels)
        return false;
    *pixels = KvUiCapture(nullptr, width, height);
    return true;
}

#endif

int KvUiOpenRequestedDisplay(int width, int height, const char* title, std::string* error)
{
    const char* wanted = getenv(KV_UI_DISPLAY_VARIABLE);
    if (!wanted || strcmp(wanted, "sdl") != 0)
        return 0;
    return KvUiOpenSdlDisplay(width, height, title, error) ? 1 : -1;
}
