// What the SDL display learns from X that SDL itself does not tell: the connection to the X
// server lost (the server ended, or it dropped this client) and the window destroyed by another
// client. Xlib's own answers to both end the process from inside an Xlib call: its error
// handler prints a raw error block and exits, its I/O error handler exits, and the exit's
// teardown of the SDL window then waits on the dead connection for ever. Here both are noted
// instead and the display ends its dialog; without X (another SDL driver, or a build without
// Xlib) nothing is watched.
#pragma once

#ifdef KV_UI_HAVE_SDL

#include <SDL.h>

#include <type_traits>

struct SDL_SysWMinfo;

namespace kvui {

// Starts watching the X window under an SDL window (nothing when SDL drives no X window).
// SDL is opened at run time (KvUiSdl.cpp): the two SDL calls the watch makes come from there.
struct SdlWatchCalls {
    SDL_bool (*getWindowWMInfo)(SDL_Window*, SDL_SysWMinfo*);
    Uint8 (*eventState)(Uint32, int);
};

// Sets the process's X handlers before SDL opens its connections, so that a server lost while
// the window is being made is noticed from the first request on (loads Xlib; nothing without it).
void PrepareX11();
// Runs one step of opening the window (an SDL call that may talk to the server). Xlib's own
// answer to a connection lost inside it would end the process there and then: here the step is
// given up half-way instead and the answer is false, with X11ConnectionLost() true. So the step
// must hold no object that needs destroying (it is left without unwinding): SDL calls and plain
// values only. False at once, without the step, once the connection is lost.
bool X11OpeningStep(void (*step)(void*), void* data);
template <class Step>
bool X11Opening(Step&& step)
{
    using S = std::remove_reference_t<Step>;
    return X11OpeningStep([](void* p) { (*static_cast<S*>(p))(); }, &step);
}
void WatchX11Window(SDL_Window* window, const SdlWatchCalls& sdl);
// Stops watching (the SDL window is about to be destroyed, or was left to the end).
void UnwatchX11Window();
// An X event SDL passed on (SDL_SYSWMEVENT): notes the window destroyed from outside.
void NoteX11Event(const SDL_Event& event);
// The connection to the X server was lost: no X call may be made on it any more.
bool X11ConnectionLost();
// The watched window was destroyed by another client.
bool X11WindowDestroyed();

}  // namespace kvui

#endif
