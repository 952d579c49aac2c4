// The X watch under the SDL display (see KvUiSdlX11.h). Xlib's handlers are the process's own:
// they are set once, before SDL first opens the display, and pass on every error that is not
// about the watched window to the handler that was there before (Xlib's; SDL puts a handler of
// its own in front of them, which passes every error on).
#include "platform/ui/KvUiSdlX11.h"

#if defined(KV_UI_HAVE_SDL) && defined(KV_UI_HAVE_X11)

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <setjmp.h>
#include <unistd.h>

#include <cstring>

namespace kvui {

namespace {

// Xlib is opened when the first window is watched, as SDL is (SDL's X driver has loaded it by
// then): a run that never opens a window loads no X library. Only the handler calls are used.
using XIOErrorExitHandlerCall = void (*)(::Display*, void*);
struct XlibApi {
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler) = nullptr;
    // Missing from libX11 before 1.7: the loss then ends the process from the handler.
    void (*setIOErrorExitHandler)(::Display*, XIOErrorExitHandlerCall, void*) = nullptr;
};

// Null when libX11 or one of the handler calls cannot be had: nothing is watched then.
const XlibApi* LoadXlib()
{
    static const XlibApi* api = []() -> const XlibApi* {
        void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static XlibApi loaded;
        loaded.setErrorHandler = reinterpret_cast<decltype(loaded.setErrorHandler)>(dlsym(lib, "XSetErrorHandler"));
        loaded.setIOErrorHandler =
            reinterpret_cast<decltype(loaded.setIOErrorHandler)>(dlsym(lib, "XSetIOErrorHandler"));
        loaded.setIOErrorExitHandler =
            reinterpret_cast<decltype(loaded.setIOErrorExitHandler)>(dlsym(lib, "XSetIOErrorExitHandler"));
        if (!loaded.setErrorHandler || !loaded.setIOErrorHandler)
            return nullptr;
        return &loaded;
    }();
    return api;
}

bool g_haveExitHandler = false;  // the watched connection's I/O loss returns to the program

::Display* g_display = nullptr;  // SDL's connection to the server of the watched window
::Window g_window = 0;
::Window g_deadWindow = 0;  // the last window destroyed from outside: SDL may still name it
bool g_lost = false;
bool g_destroyed = false;
bool g_handlersSet = false;
XErrorHandler g_nextErrorHandler = nullptr;

// The step of opening the window under way (X11OpeningStep), and the thread taking it.
jmp_buf* g_openingStep = nullptr;
pthread_t g_openingThread;

int OnXError(::Display* display, XErrorEvent* error)
{
    // What reaches the server for the watched window after another client destroyed it fails
    // with BadWindow or BadDrawable, whichever extension sent it: the window is gone.
    const XID id = error->resourceid;
    if (((g_window && id == g_window) || (g_deadWindow && id == g_deadWindow)) &&
        (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        if (id == g_window)
            g_destroyed = true;
        return 0;
    }
    return g_nextErrorHandler ? g_nextErrorHandler(display, error) : 0;
}

[[noreturn]] void EndProcessDisplayLost()
{
    // Nothing on the way out may touch X again, and no exit handler may run the teardown that
    // would: one line and an immediate end.
    const char* name = program_invocation_short_name;
    static const char tail[] = ": the display was lost\n";
    ssize_t ignored = write(STDERR_FILENO, name, strlen(name));
    ignored = write(STDERR_FILENO, tail, sizeof tail - 1);
    (void)ignored;
    _exit(1);
}

int OnXIOError(::Display* display)
{
    g_lost = true;
    // While the window is being made no connection has an exit handler that returns yet (SDL has
    // not told which its connections are): the step under way is given up, and the opening
    // fails with the display lost. The step holds nothing that would need undoing.
    if (g_openingStep && pthread_equal(pthread_self(), g_openingThread))
        longjmp(*g_openingStep, 1);
    // The watched connection has an exit handler that returns: the display ends its dialog and
    // the program reports the loss on its way out. Any other connection would be ended by Xlib.
    if (g_haveExitHandler && display == g_display)
        return 0;
    EndProcessDisplayLost();
}

void OnXIOExit(::Display*, void*)
{
    // Returning keeps the process: Xlib answers every later call on the connection at once.
}

}  // namespace

void PrepareX11()
{
    const XlibApi* x = LoadXlib();
    if (!x || g_handlersSet)
        return;
    g_nextErrorHandler = x->setErrorHandler(OnXError);
    x->setIOErrorHandler(OnXIOError);
    g_handlersSet = true;
}

bool X11OpeningStep(void (*step)(void*), void* data)
{
    if (g_lost)
        return false;
    jmp_buf here;
    jmp_buf* const outer = g_openingStep;
    if (setjmp(here) != 0) {
        g_openingStep = outer;
        return false;
    }
    g_openingThread = pthread_self();
    g_openingStep = &here;
    step(data);
    g_openingStep = outer;
    return !g_lost;
}

void WatchX11Window(SDL_Window* window, const SdlWatchCalls& sdl)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !sdl.getWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    const XlibApi* x = LoadXlib();
    if (!x)
        return;
    PrepareX11();
    if (x->setIOErrorExitHandler) {
        x->setIOErrorExitHandler(info.info.x11.display, OnXIOExit, nullptr);
        g_haveExitHandler = true;
    }
    g_display = info.info.x11.display;
    g_window = info.info.x11.window;
    g_destroyed = false;
    // The X events come along as SDL_SYSWMEVENT: the window's DestroyNotify among them.
    sdl.eventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void UnwatchX11Window()
{
    // A destroyed window's id stays known: the requests SDL still has for it fail quietly.
    if (g_destroyed)
        g_deadWindow = g_window;
    g_window = 0;
    g_destroyed = false;
}

void NoteX11Event(const SDL_Event& event)
{
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    if (x.type == DestroyNotify && g_window && x.xdestroywindow.window == g_window)
        g_destroyed = true;
}

bool X11ConnectionLost()
{
    return g_lost;
}

bool X11WindowDestroyed()
{
    return g_window && g_destroyed;
}

}  // namespace kvui

#elif defined(KV_UI_HAVE_SDL)

namespace kvui {

void PrepareX11() {}
bool X11OpeningStep(void (*step)(void*), void* data)
{
    step(data);
    return true;
}
void WatchX11Window(SDL_Window*, const SdlWatchCalls&) {}
void UnwatchX11Window() {}
void NoteX11Event(const SDL_Event&) {}
bool X11ConnectionLost()
{
    return false;
}
bool X11WindowDestroyed()
{
    return false;
}

}  // namespace kvui

#endif
