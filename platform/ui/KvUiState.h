// Internals of the window layer: the window records, the class table, the queue and the
// display in use. One thread owns all of it (the thread that runs the queue).
#pragma once

#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiWindows.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvui {

struct WndClass {
    std::string name;
    ATOM atom = 0;
    WNDCLASSEXA wc{};
    std::vector<BYTE> classExtra;
    bool layerOwned = false;  // the layer's own classes survive KvUiOpenHeadless
};

struct DialogData;

struct Window {
    HWND handle = nullptr;
    WndClass* cls = nullptr;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // the desktop for top-level windows
    HWND owner = nullptr;
    std::vector<HWND> children;  // z-order, top first
    RECT rect{};                 // window rectangle in the parent's client coordinates
    RECT client{};               // client rectangle relative to the window's top-left corner
    std::string text;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::map<std::string, HANDLE> props;
    bool destroying = false;
    bool redraw = true;
    HRGN update = nullptr;  // client coordinates; null or empty: nothing to paint
    HRGN shape = nullptr;   // SetWindowRgn's region, window coordinates; owned by the window
    bool erase = false;
    bool frameDirty = false;
    bool internalPaint = false;
    int paintRetries = 0;
    std::unique_ptr<DialogData> dialog;
};

struct DialogData {
    HFONT font = nullptr;
    bool ownsFont = false;
    SIZE baseUnits{6, 13};
    DLGPROC proc = nullptr;
    int defId = 0;
    bool ended = false;
    INT_PTR result = 0;
    HWND savedFocus = nullptr;
};

struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    DWORD due;
    TIMERPROC proc;
};

struct State {
    std::map<HWND, std::unique_ptr<Window>> windows;
    std::vector<std::unique_ptr<WndClass>> classes;
    ATOM nextAtom = 0xC000;
    uintptr_t nextHandle = 0x10000;
    HWND desktop = nullptr;
    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextThreadTimer = 1;
    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    POINT cursor{0, 0};
    HCURSOR cursorShape = nullptr;
    BYTE keys[256] = {};
    POINT lastMessagePos{0, 0};
    // double clicks
    HWND lastClickWindow = nullptr;
    int lastClickButton = -1;
    DWORD lastClickTime = 0;
    POINT lastClickPos{0, 0};
    HWND hover = nullptr;  // the window under the pointer (WM_MOUSELEAVE)
    bool trackLeave = false;
    std::unique_ptr<KvUiDisplay> display;
    int beeps = 0;
    UINT lastBeep = 0;
    int modalDepth = 0;
    std::vector<std::pair<std::string, UINT>> registeredMessages;
};

State& S();
Window* W(HWND window);  // null for unknown or destroyed windows
WndClass* FindClass(LPCSTR name, HINSTANCE instance);

// geometry
POINT ClientOrigin(HWND window);  // screen position of the client area's (0, 0)
RECT WindowScreenRect(HWND window);
RECT ClientScreenRect(HWND window);
bool Visible(HWND window);  // it and its ancestors
bool IsDesktop(HWND window);
HWND TopLevelOf(HWND window);
bool IsDescendant(HWND ancestor, HWND window);  // window is ancestor or below it

// painting
void InvalidateScreen(const RECT& screen);  // everything under a screen rectangle
void InvalidateWhole(HWND window, bool frame);
HWND NextPaintWindow(HWND filter);
void DropPaintState(Window& w);
void DropSystemMenu(HWND window);  // a destroyed window's system menu goes with it
void PresentAll();
// The start-up trace's "present" line, with the marks made since the last (KvUiTrace.cpp).
void TracePresent();
// The start-up trace's "focus" line: the keyboard focus was set to window (null: to none).
void TraceFocus(HWND window);

// queue
DWORD Now();
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
bool PeekAny(MSG* msg, HWND filter, UINT min, UINT max, bool remove);
// Waits for input (headless: runs the idle script once). False when nothing more can come: the
// script is done, or the display was closed.
bool WaitInput(DWORD timeoutMs);
// The next message for a loop of the layer's own (tracking, drag detection); false when no
// more input can come.
bool TakeMessage(MSG* msg);
MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HDC WindowDCHook(HWND window);
HRGN VisibleRegion(HWND window, bool frame, bool clipChildren);
void EnsureDesktopWindow();
RECT FrameThickness(DWORD style, DWORD exStyle);
void ResetWindows();
void DropWindowFromQueue(HWND window);
void QueueInput(const KvUiInput& input);
DWORD NextTimerDue();  // 0xFFFFFFFF: none
void ResetQueue();
// The hook the framework installs so that message loops run PreTranslateMessage.
typedef BOOL (*PreTranslateHook)(MSG* msg);
void SetPreTranslateHook(PreTranslateHook hook);
BOOL PreTranslate(MSG* msg);
// The hook the framework installs to attach its window object to a window being made.
typedef void (*CreateHook)(HWND window);
void SetCreateHook(CreateHook hook);
// The framework's clean-up of its temporary objects, run when the outermost loop goes idle.
typedef void (*IdleHook)();
void SetIdleHook(IdleHook hook);
void RunIdleHook();
void RunCreateHook(HWND window);

// dialogs
bool IsDialogWindow(HWND window);
LRESULT DialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void SetDialogFocus(HWND dialog, HWND control);
void EnsureLayerClasses();

// display
KvUiDisplay& Display();
bool Headless();
bool RunIdleScript();  // false: no more script
void CountBeep(UINT type);

// The standard icon of a message box kind (IDI_*), drawn by the layer.
HICON StandardIcon(WORD id);

}  // namespace kvui
