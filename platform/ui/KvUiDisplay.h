// The display under the window layer: one virtual screen (a 32-bit GDI bitmap) that top-level
// windows are painted on, one source of input and one clock. Two displays implement it:
//   - headless: the screen lives in memory; input is scripted by the caller; the clock moves only
//     when the caller advances it, so timers fire without sleeping. Tests use it.
//   - SDL2: the screen is shown in a real window (software renderer); SDL's pointer, key and
//     text events become the layer's input; the clock is real time. Chosen only when asked for
//     and a display exists (KvUiOpenSdlDisplay).
// Both paint through the same layer and GDI, so the same windows give the same pixels.
#pragma once

#include "platform/ui/KvUiWindows.h"

#include <functional>
#include <string>
#include <vector>

// One input event, in screen coordinates for the pointer.
struct KvUiInput {
    enum Kind {
        PointerMove,
        ButtonDown,
        ButtonUp,
        Wheel,
        KeyDown,
        KeyUp,
        Text,  // typed text (UTF-8), in the code page of the focused window's font (see WM_UNICHAR)
        Quit,  // the display was closed
    };
    Kind kind = PointerMove;
    int x = 0, y = 0;
    int button = 0;  // 0 left, 1 right, 2 middle
    int wheel = 0;   // WHEEL_DELTA multiples, positive away from the user
    UINT vk = 0;     // VK_* of key events
    bool repeat = false;
    std::string text;
};

class KvUiDisplay {
public:
    virtual ~KvUiDisplay() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Milliseconds since the display opened.
    virtual DWORD Now() = 0;
    // Next input event when one is there; with wait, waits up to timeoutMs (or, headless, lets
    // the script run). False when none came.
    virtual bool NextInput(KvUiInput& input, bool wait, DWORD timeoutMs) = 0;
    // The screen's pixels changed inside rect: show them.
    virtual void Present(const RECT& rect) = 0;
    virtual void SetCursorShape(UINT cursorId) = 0;
    virtual bool IsHeadless() const = 0;
    // The clipboard's text, UTF-8: the desktop's for the real window, so that other programs
    // paste what was copied here and the other way round; the headless screen keeps its own.
    virtual void SetClipboardText(const std::string& utf8) = 0;
    virtual std::string ClipboardText() = 0;
};

// The display in use (made headless, 1024 x 768, on first use unless one was opened).
KvUiDisplay& KvUiCurrentDisplay();

// ---- headless ----
// Opens a fresh headless screen: destroys every window, drops every class the layer did not
// register itself, timers, capture and focus, clears the queue and the key state, sets the
// clock to 0 and the pointer to (0, 0). Tests call it first.
void KvUiOpenHeadless(int width = 1024, int height = 768);

// The clock: moves time on; due timers fire when the queue next looks for messages. With pump,
// runs queued messages (and the timers becoming due, in time order) as a message loop would.
void KvUiAdvanceClock(DWORD milliseconds, bool pump = true);

// Scripted input. Each call queues events as the real devices make them and, with pump (the
// default), then dispatches everything queued (KvUiPump). Modal loops started from a handler take
// the rest of the script (see KvUiSetIdleScript).
void KvUiMovePointer(int x, int y, bool pump = true);
void KvUiButtonDown(int x, int y, int button = 0, bool pump = true);
void KvUiButtonUp(int x, int y, int button = 0, bool pump = true);
// Down and up at the point (a second click within the double-click time and distance is a
// double click for CS_DBLCLKS classes).
void KvUiClick(int x, int y, int button = 0, bool pump = true);
void KvUiDoubleClick(int x, int y, int button = 0, bool pump = true);
// Down at from, moves in steps, up at to.
void KvUiDrag(int fromX, int fromY, int toX, int toY, int steps = 4, int button = 0,
              bool pump = true);
void KvUiKeyDown(UINT vk, bool pump = true);
void KvUiKeyUp(UINT vk, bool pump = true);
// Down and up, with modifiers held (VK_SHIFT, VK_CONTROL, VK_MENU) around it.
void KvUiKey(UINT vk, std::initializer_list<UINT> modifiers = {}, bool pump = true);
void KvUiType(const char* text, bool pump = true);
// Dispatches what is queued, painting included (windows with an update region get WM_PAINT),
// until the queue is empty. Answers the number of messages dispatched.
int KvUiPump();

// Where a modal loop of the headless display gets its input from: called whenever the loop finds
// the queue empty. It scripts the next step (input, clock) and answers true, or answers false
// when it has no more steps; a modal loop left with nothing to do and no script ends its dialog
// with IDCANCEL (message boxes with their cancel answer), logged, rather than hang.
void KvUiSetIdleScript(std::function<bool()> script);
// The same script as a list of steps, one taken each time (false after the last).
void KvUiSetIdleSteps(std::vector<std::function<void()>> steps);

// A closer look for tests.
// Screenshot of the screen (null window) or of one window (its window rectangle as it appears on
// the screen, overlapping windows included) after painting what is pending; PNG, 24 bits.
bool KvUiSaveScreenshot(HWND window, const char* pngPath);
// The same pixels as 0x00RRGGBB values, row by row from the top.
std::vector<uint32_t> KvUiCapture(HWND window, int* width, int* height);
// Number of MessageBeep calls since the display opened, and the last type.
int KvUiBeepCount(UINT* lastType = nullptr);

// ---- SDL2 ----
// Opens a real window of the given size when a video display is available (SDL_VIDEODRIVER
// is honoured; the software renderer is used). Replaces the headless display; false, with a
// message in error, when none can be opened (then the headless display stays).
bool KvUiOpenSdlDisplay(int width, int height, const char* title, std::string* error);
// What the display shows, read back from it (the SDL renderer's pixels; headless: the screen),
// as 0x00RRGGBB values row by row. False when it cannot be read.
bool KvUiReadDisplayPixels(std::vector<uint32_t>* pixels, int* width, int* height);
// Back to a headless screen of the same size (closes the SDL window; the windows stay).
void KvUiCloseDisplay();
// The real window's connection to its display was lost (the X server ended or dropped this
// program): the window ended as if closed, and no real window can be opened again in this process.
// A window destroyed by another program is a closed window and not a lost display.
bool KvUiDisplayLost();
// The real window was closed (by the user or another program, or its display lost) and the
// layer's queue has taken the close: no more input comes. The close is told once, to whoever
// reads the display's input first: a program that reads it itself (KvUiDisplay::NextInput) and
// also lets KvUiPump run asks this too.
bool KvUiDisplayClosed();
// The display a program is asked for through its environment, for a program that cannot be told
// otherwise (a plug-in under a host): KV_UI_DISPLAY=sdl asks for a real window. Answers 1 when
// the real window was opened (as KvUiOpenSdlDisplay), 0 when none was asked for (the headless
// screen stays), -1 when one was asked for and none could be opened (error says why).
#define KV_UI_DISPLAY_VARIABLE "KV_UI_DISPLAY"
int KvUiOpenRequestedDisplay(int width, int height, const char* title, std::string* error);

// ---- start-up trace ----
// Where KV_UI_TRACE names a file, each event is appended to it as a line "SECONDS EVENT" (the
// wall clock, CLOCK_REALTIME, to the microsecond): what a measurement of a window's start-up
// reads. Without the variable nothing is written. The real window's layer writes "window" once
// it is mapped and "present" each time it shows the screen; KvUiTraceMark names the next present
// ("present preview": the first time the screen shows what was painted after the mark). Each time
// the keyboard focus is set, "focus LEFT TOP RIGHT BOTTOM" gives the screen rectangle of the
// window that holds it (0 0 0 0: none).
#define KV_UI_TRACE_VARIABLE "KV_UI_TRACE"
bool KvUiTracing();
void KvUiTrace(const char* event);
void KvUiTraceMark(const char* event);
