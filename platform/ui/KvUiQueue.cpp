// The message queue: posted messages, input from the display turned into mouse and keyboard
// messages when they are taken from the queue (so that hit-testing sees the windows as they are
// then), WM_PAINT and WM_TIMER made on demand; focus, activation, capture, the key state,
// cursors, system metrics and the monitor.
#include "platform/ui/KvUiState.h"
#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gdi/KvGdiText.h"
#include "platform/win32/KvWinCodePage.h"

namespace kvui {

namespace {

// Asked first by PreTranslate for each message. While it is null, only the built-in dialog
// handling runs.
PreTranslateHook g_preTranslate = nullptr;

// Input passes through two stages. Raw events name no window. ConvertNext takes them one at a time
// and puts the finished messages in ready, where they wait until PeekAny finds one that fits its
// filter.
struct InputQueue {
    std::deque<KvUiInput> raw;
    std::deque<MSG> ready;  // converted, not yet taken
    bool closed = false;
    // The one pending hover request. A null window means none is pending, time is the wait in
    // milliseconds, and due is the tick at which WM_MOUSEHOVER may be made.
    struct Hover {
        HWND window = nullptr;
        DWORD due = 0;
        DWORD time = 400;
    } hover;
};

InputQueue& Q()
{
    return KvModuleSingleton<InputQueue, InputQueue>();
}

bool InRange(UINT message, UINT min, UINT max)
{
    // Zero for both ends means no range at all, the way GetMessageA and PeekMessageA are called to
    // take everything.
    if (min == 0 && max == 0)
        return true;
    return message >= min && message <= max;
}

// A null filter lets through messages for any window and for none. A filter of -1 takes only
// messages without a window, and a real window takes those for windows under it, never those
// without one.
bool Matches(const MSG& m, HWND filter, UINT min, UINT max)
{
    if (filter && filter != (HWND)-1 && !(m.hwnd && IsDescendant(filter, m.hwnd)))
        return false;
    if (filter == (HWND)-1 && m.hwnd)
        return false;
    return InRange(m.message, min, max);
}

// Reads the key state as SetKey last left it. ConvertPointer calls SetKey before this, so a
// button-down message carries its own button's flag and the matching button-up no longer does.
WPARAM MouseKeys()
{
    State& s = S();
    WPARAM k = 0;
    if (s.keys[VK_LBUTTON] & 0x80) k |= MK_LBUTTON;
    if (s.keys[VK_RBUTTON] & 0x80) k |= MK_RBUTTON;
    if (s.keys[VK_MBUTTON] & 0x80) k |= MK_MBUTTON;
    if (s.keys[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (s.keys[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

// The deepest window under a screen point below parent, asking WM_NCHITTEST and passing over
// HTTRANSPARENT windows and disabled children (their parent takes the input).
HWND HitIn(HWND parent, POINT p, LRESULT& hit)
{
    Window* pw = W(parent);
    if (!pw)
        return nullptr;
    // A copy, because the WM_NCHITTEST handlers called below can create, destroy or reorder
    // children while the loop runs.
    std::vector<HWND> kids = pw->children;
    for (HWND c : kids) {
        Window* cw = W(c);
        if (!cw || !(cw->style & WS_VISIBLE))
            continue;
        RECT wr = WindowScreenRect(c);
        if (!PtInRect(&wr, p))
            continue;
        // Only disabled children are passed over. A disabled top-level window is still reported,
        // which is how ConvertPointer notices a click on a window blocked by its dialog.
        if ((cw->style & WS_CHILD) && (cw->style & WS_DISABLED))
            continue;
        RECT cr = ClientScreenRect(c);
        // A disabled window is not searched further, so its children cannot take input in its
        // place.
        if (PtInRect(&cr, p) && !(cw->style & WS_DISABLED)) {
            LRESULT inner = 0;
            if (HWND deeper = HitIn(c, p, inner)) {
                hit = inner;
                return deeper;
            }
        }
        // The handlers run by the deeper search may have destroyed this window.
        if (!W(c))
            continue;
        // Coordinates go as signed 16-bit halves, since a screen point may be negative: x = -5
        // travels as 0xFFFB and reads back as -5 through a SHORT.
        LRESULT h = Send(c, WM_NCHITTEST, 0, MAKELPARAM((WORD)(SHORT)p.x, (WORD)(SHORT)p.y));
        if (h == HTTRANSPARENT)
            continue;
        hit = h;
        return c;
    }
    return nullptr;
}

// Starts at the desktop's children, so the desktop itself is never the answer. With nothing under
// the point the result is null and hit is set to HTCLIENT.
HWND HitWindow(POINT p, LRESULT& hit)
{
    EnsureDesktopWindow();
    hit = HTNOWHERE;
    HWND h = HitIn(S().desktop, p, hit);
    if (!h) {
        hit = HTCLIENT;
        return nullptr;
    }
    return h;
}

// Stamps the message with the time and cursor position of the conversion. ConvertPointer therefore
// stores the new cursor position before it pushes anything.
void PushReady(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Q().ready.push_back(MakeMessage(window, message, wParam, lParam));
}

LPARAM ClientPoint(HWND window, POINT screen)
{
    POINT p = screen;
    ScreenToClient(window, &p);
    return MAKELPARAM((WORD)(SHORT)p.x, (WORD)(SHORT)p.y);
}

LPARAM ScreenPoint(POINT p)
{
    return MAKELPARAM((WORD)(SHORT)p.x, (WORD)(SHORT)p.y);
}

bool IsExtendedKey(UINT vk)
{
    switch (vk) {
    case VK_INSERT: case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_RCONTROL: case VK_RMENU:
    case VK_DIVIDE: case VK_NUMLOCK:
        return true;
    }
    return false;
}

// Bit 0x80 means held and bit 1 is the toggle, which flips only when the key goes from up to down.
// From 0x00 a press gives 0x81, auto-repeat leaves 0x81, release gives 0x01 and the next press
// gives 0x80.
void SetKey(UINT vk, bool down)
{
    State& s = S();
    vk &= 0xFF;
    if (down) {
        if (!(s.keys[vk] & 0x80))
            s.keys[vk] ^= 1;  // toggle on each press
        s.keys[vk] |= 0x80;
    } else {
        s.keys[vk] &= ~0x80;
    }
    UINT generic = 0;
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) generic = VK_SHIFT;
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) generic = VK_CONTROL;
    if (vk == VK_LMENU || vk == VK_RMENU) generic = VK_MENU;
    if (generic) {
        // The generic key stays held while either side is held: letting go of left Shift with
        // right Shift still down leaves VK_SHIFT down.
        bool any = (s.keys[generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU] |
                    s.keys[generic == VK_SHIFT ? VK_RSHIFT : generic == VK_CONTROL ? VK_RCONTROL : VK_RMENU]) & 0x80;
        if (any)
            s.keys[generic] |= 0x80;
        else
            s.keys[generic] &= ~0x80;
    }
}

void SendSetCursor(HWND window, LRESULT hit, UINT mouseMessage)
{
    // While a window has the mouse captured, no WM_SETCURSOR is sent, so the cursor it chose
    // stays.
    if (!window || S().capture)
        return;
    Send(window, WM_SETCURSOR, (WPARAM)window, MAKELPARAM((WORD)(SHORT)hit, (WORD)mouseMessage));
}

// Notes which window the pointer is over now. WM_MOUSELEAVE is given once per request, so the flag
// is cleared before the message is queued, and the window has to ask again through
// TrackMouseEvent. A hover request for another window lapses.
void Leave(HWND now)
{
    State& s = S();
    if (s.hover && s.hover != now && s.trackLeave && W(s.hover)) {
        s.trackLeave = false;
        PushReady(s.hover, WM_MOUSELEAVE, 0, 0);
    }
    if (Q().hover.window && Q().hover.window != now)
        Q().hover.window = nullptr;
    s.hover = now;
}

// Turns one pointer event into at most one mouse message for the target, sending the questions
// that come first (hit test, activation, cursor) straight to the windows. Each such call can
// destroy the target, hence the repeated W(target) tests.
void ConvertPointer(const KvUiInput& in)
{
    State& s = S();
    POINT p{in.x, in.y};
    s.cursor = p;
    if (in.kind == KvUiInput::ButtonDown || in.kind == KvUiInput::ButtonUp) {
        int vk = in.button == 1 ? VK_RBUTTON : in.button == 2 ? VK_MBUTTON : VK_LBUTTON;
        SetKey((UINT)vk, in.kind == KvUiInput::ButtonDown);
    }
    // Stays HTCLIENT when a live capture window takes the event, because no hit test is made then.
    LRESULT hit = HTCLIENT;
    HWND target = s.capture;
    if (!target || !W(target)) {
        target = HitWindow(p, hit);
    }
    if (!target)
        return;
    // A captured mouse gives client messages even when the pointer is far outside the window, so a
    // drag can be followed beyond its edges.
    bool client = s.capture || hit == HTCLIENT;
    UINT base = in.button == 1 ? WM_RBUTTONDOWN : in.button == 2 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    UINT ncBase = in.button == 1 ? WM_NCRBUTTONDOWN : WM_NCLBUTTONDOWN;
    switch (in.kind) {
    case KvUiInput::PointerMove:
        Leave(target);
        // Every move over the tracked window starts the wait again, so a hover comes only after
        // the pointer has rested for the whole time.
        if (Q().hover.window == target)
            Q().hover.due = Now() + Q().hover.time;
        SendSetCursor(target, hit, WM_MOUSEMOVE);
        if (!W(target))
            return;
        if (client)
            PushReady(target, WM_MOUSEMOVE, MouseKeys(), ClientPoint(target, p));
        else
            PushReady(target, WM_NCMOUSEMOVE, (WPARAM)hit, ScreenPoint(p));
        return;
    case KvUiInput::ButtonDown: {
        HWND top = TopLevelOf(target);
        if (!s.capture && top && !IsWindowEnabled(top)) {
            // A window disabled by its modal dialog: the click is refused.
            MessageBeep(0);
            if (HWND popup = GetWindow(top, GW_ENABLEDPOPUP))
                SetActiveWindow(popup);
            return;
        }
        // The first click into an inactive top-level window asks the target whether to activate
        // it. An answer of 0, which Send also gives for a window without a procedure, counts as
        // yes. The two "eat" answers drop the click itself.
        if (!s.capture && top && top != s.active) {
            LRESULT ma = Send(target, WM_MOUSEACTIVATE, (WPARAM)top, MAKELPARAM((WORD)(SHORT)hit, (WORD)base));
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0)
                SetActiveWindow(top);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return;
            if (!W(target))
                return;
        }
        SendSetCursor(target, hit, base);
        if (!W(target))
            return;
        // Looked up only now, after the calls that could have destroyed the window, because the
        // pointer would not outlive it.
        Window* w = W(target);
        bool dbl = false;
        // A double click needs a class that asks for it, the same window and button, at most 500
        // ms, and at most 4 / 2 = 2 pixels of movement each way. After a click at (100,50), one at
        // (102,48) 300 ms later counts; one at (103,50) does not.
        if (client && w->cls && (w->cls->wc.style & CS_DBLCLKS) && s.lastClickWindow == target &&
            s.lastClickButton == in.button && Now() - s.lastClickTime <= GetDoubleClickTime() &&
            std::abs(p.x - s.lastClickPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
            std::abs(p.y - s.lastClickPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2)
            dbl = true;
        if (dbl) {
            // Forgetting the window makes a third quick click an ordinary single click instead of
            // a second double click.
            s.lastClickWindow = nullptr;
        } else {
            s.lastClickWindow = target;
            s.lastClickButton = in.button;
            s.lastClickTime = Now();
            s.lastClickPos = p;
        }
        // The message numbers of each button run down, up, double click, so base + 1 is the
        // release and base + 2 the double click: 0x201, 0x202 and 0x203 for the left button.
        if (client)
            PushReady(target, dbl ? base + 2 : base, MouseKeys(), ClientPoint(target, p));
        else
            PushReady(target, ncBase, (WPARAM)hit, ScreenPoint(p));
        return;
    }
    case KvUiInput::ButtonUp:
        if (client)
            PushReady(target, base + 1, MouseKeys(), ClientPoint(target, p));
        else
            PushReady(target, ncBase + 1, (WPARAM)hit, ScreenPoint(p));
        return;
    case KvUiInput::Wheel: {
        // The wheel goes to the window with the focus, and to the one under the pointer only when
        // there is no focus. Its position stays in screen coordinates.
        HWND to = s.focus && W(s.focus) ? s.focus : target;
        PushReady(to, WM_MOUSEWHEEL, MAKEWPARAM((WORD)MouseKeys(), (WORD)(SHORT)in.wheel), ScreenPoint(p));
        return;
    }
    default:
        return;
    }
}

// Updates the key state first and then queues one key message for the focus window. The state
// changes even when no window can take the message.
void ConvertKey(const KvUiInput& in)
{
    State& s = S();
    UINT vk = in.vk & 0xFF;
    bool down = in.kind == KvUiInput::KeyDown;
    // Read before SetKey changes it, to tell a first press from auto-repeat.
    bool wasDown = (s.keys[vk] & 0x80) != 0;
    SetKey(vk, down);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) {
        // The generic keys stand for their left-hand keys.
        s.keys[vk == VK_SHIFT ? VK_LSHIFT : vk == VK_CONTROL ? VK_LCONTROL : VK_LMENU] = s.keys[vk];
    }
    bool alt = (s.keys[VK_MENU] & 0x80) != 0;
    bool ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
    HWND target = s.focus && W(s.focus) ? s.focus : nullptr;
    // Alt without Ctrl makes a system key. The release of Alt is named separately because SetKey
    // has already cleared the state by then and alt reads false.
    bool sys = (alt && !ctrl) || vk == VK_F10 || (!down && vk == VK_MENU);
    // Without a focus window the key goes to the active window, and then as a system key whatever
    // it is.
    if (!target) {
        target = s.active && W(s.active) ? s.active : nullptr;
        sys = true;
    }
    if (!target)
        return;
    // The low word is a repeat count of 1, and bits 16 to 23 carry the virtual key number. A first
    // press of Delete (0x2E, extended) gives 0x012E0001, and its release, with the previous-state
    // and up bits added, 0xC12E0001.
    DWORD l = 1 | ((vk & 0xFF) << 16);
    if (IsExtendedKey(vk))
        l |= (DWORD)KF_EXTENDED << 16;
    if (alt)
        l |= (DWORD)KF_ALTDOWN << 16;
    if (down ? wasDown : true)
        l |= (DWORD)KF_REPEAT << 16;
    if (!down)
        l |= (DWORD)KF_UP << 16;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    PushReady(target, msg, vk, (LPARAM)l);
}

// The code page typed characters reach a window in: that of its font's character set, the ANSI
// page for a window without a font of its own.
UINT TypingCodePage(HWND w)
{
    return kvgdi::FontCodePage((HFONT)Send(w, WM_GETFONT, 0, 0));
}

// Typed text to the window with the focus, character by character in its code page: one byte as
// WM_CHAR, the two of a double-byte page as WM_IME_CHAR (lead byte high), and a character the
// page cannot hold as WM_UNICHAR with its code point, for the window to refuse.
void ConvertText(const KvUiInput& in)
{
    State& s = S();
    HWND target = s.focus && W(s.focus) ? s.focus : (s.active && W(s.active) ? s.active : nullptr);
    if (!target || in.text.empty())
        return;
    const std::string& t = in.text;
    // The first call only counts the UTF-16 units, the second fills a buffer of exactly that size.
    // No terminator is counted, since the length is passed in.
    const int n = MultiByteToWideChar(CP_UTF8, 0, t.data(), (int)t.size(), nullptr, 0);
    if (n <= 0)
        return;
    std::vector<WCHAR> units((size_t)n);
    MultiByteToWideChar(CP_UTF8, 0, t.data(), (int)t.size(), units.data(), n);
    const UINT page = TypingCodePage(target);
    for (int i = 0; i < n;) {
        const WCHAR u = units[(size_t)i];
        // A high surrogate followed by a low one is a single character and must be converted as
        // two units. A lone surrogate goes through as one unit.
        const bool pair = u >= 0xD800 && u < 0xDC00 && i + 1 < n && units[(size_t)i + 1] >= 0xDC00 &&
                          units[(size_t)i + 1] < 0xE000;
        const int count = pair ? 2 : 1;
        char bytes[4];
        const int made = KvCharacterBytes(page, &units[(size_t)i], count, bytes);
        // The cast to BYTE keeps a byte above 0x7F from being sign-extended: 0xE9 must arrive as
        // 0xE9.
        if (made == 1) {
            PushReady(target, WM_CHAR, (WPARAM)(BYTE)bytes[0], 1);
        } else if (made == 2) {
            // The bytes 0x82 and 0xA0 are passed as 0x82A0.
            PushReady(target, WM_IME_CHAR, (WPARAM)(((BYTE)bytes[0] << 8) | (BYTE)bytes[1]), 1);
        } else {
            // Joins a surrogate pair into its code point: 0xD83D 0xDE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600.
            const DWORD code = pair ? 0x10000u + (((DWORD)u - 0xD800) << 10) + ((DWORD)units[(size_t)i + 1] - 0xDC00)
                                    : (DWORD)u;
            PushReady(target, WM_UNICHAR, (WPARAM)code, 1);
        }
        i += count;
    }
}

// Converts raw events until something is waiting in ready. An event can yield nothing, such as a
// refused click, or several messages, such as a piece of text. Messages left over from before
// count too, so true does not promise a new one.
bool ConvertNext()
{
    InputQueue& q = Q();
    while (!q.raw.empty()) {
        KvUiInput in = q.raw.front();
        // Taken off before it is converted: the conversion calls window procedures, and one that
        // runs its own message loop must not meet the same event again.
        q.raw.pop_front();
        switch (in.kind) {
        case KvUiInput::KeyDown:
        case KvUiInput::KeyUp: ConvertKey(in); break;
        case KvUiInput::Text: ConvertText(in); break;
        case KvUiInput::Quit: q.closed = true; break;
        default: ConvertPointer(in); break;
        }
        if (!q.ready.empty())
            return true;
    }
    return false;
}

// Collects what the display already has without waiting. A headless display is not read here, so
// its raw events come through QueueInput.
void PullDisplay()
{
    KvUiDisplay& d = Display();
    if (d.IsHeadless())
        return;
    KvUiInput in;
    while (d.NextInput(in, false, 0))
        Q().raw.push_back(in);
}

}  // namespace

void QueueInput(const KvUiInput& in)
{
    Q().raw.push_back(in);
}

// The earliest tick at which a timer or the hover falls due. 0xFFFFFFFF means nothing is pending,
// and WaitInput tests for that value.
DWORD NextTimerDue()
{
    DWORD best = 0xFFFFFFFFu;
    for (const Timer& t : S().timers)
        best = std::min(best, t.due);
    if (Q().hover.window)
        best = std::min(best, Q().hover.due);
    return best;
}

DWORD Now()
{
    return Display().Now();
}

// Calls the window procedure directly, without the queue, and returns 0 for an unknown window or
// one without a procedure. The window may be gone on return, so callers look it up again before
// using it.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(window);
    if (!w || !w->proc)
        return 0;
    return w->proc(window, message, wParam, lParam);
}

void SetPreTranslateHook(PreTranslateHook hook)
{
    g_preTranslate = hook;
}

BOOL PreTranslate(MSG* msg)
{
    if (g_preTranslate && g_preTranslate(msg))
        return TRUE;
    // Dialogs made without the framework get their keyboard interface all the same.
    for (HWND h = msg->hwnd; h && W(h) && !IsDesktop(h); h = W(h)->parent)
        if (IsDialogWindow(h) && !(W(h)->style & WS_CHILD))
            return IsDialogMessageA(h, msg);
    return FALSE;
}

// Looks for one message in a fixed order: posted, quit, input, paint, hover, timer. Each source is
// reached only when those before it have nothing that fits. With remove false, posted and input
// messages stay queued, and a quit or timer stays due.
bool PeekAny(MSG* msg, HWND filter, UINT min, UINT max, bool remove)
{
    State& s = S();
    InputQueue& q = Q();
    // posted messages
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (!Matches(*it, filter, min, max))
            continue;
        // Copied before the erase, which invalidates the iterator.
        MSG m = *it;
        if (remove)
            s.posted.erase(it);
        *msg = m;
        if (remove)
            s.lastMessagePos = m.pt;
        return true;
    }
    // Comes after the posted messages, so all that fit the filter are delivered before the loop is
    // told to end. The window filter does not hold WM_QUIT back.
    if (s.quitPosted && (InRange(WM_QUIT, min, max))) {
        MSG m{};
        m.message = WM_QUIT;
        m.wParam = (WPARAM)s.quitCode;
        m.time = Now();
        m.pt = s.cursor;
        if (remove)
            s.quitPosted = false;
        *msg = m;
        return true;
    }
    // input
    PullDisplay();
    for (;;) {
        for (auto it = q.ready.begin(); it != q.ready.end(); ++it) {
            if (!W(it->hwnd)) {
                q.ready.erase(it);
                break;
            }
            if (!Matches(*it, filter, min, max))
                continue;
            MSG m = *it;
            if (remove) {
                q.ready.erase(it);
                s.lastMessagePos = m.pt;
            }
            *msg = m;
            return true;
        }
        // drop stale entries found above, then convert more input
        bool stale = false;
        for (const MSG& m : q.ready)
            if (!W(m.hwnd))
                stale = true;
        if (stale)
            continue;
        // Converts a little and looks again. ConvertNext reports true for messages that do not fit
        // the filter as well, so a search without a match goes on until the raw events are used
        // up.
        if (!ConvertNext())
            break;
    }
    // painting
    if (InRange(WM_PAINT, min, max)) {
        if (HWND p = NextPaintWindow(filter == (HWND)-1 ? nullptr : filter)) {
            MSG m{};
            m.hwnd = p;
            m.message = WM_PAINT;
            m.time = Now();
            m.pt = s.cursor;
            *msg = m;
            return true;
        }
    }
    // timers
    DWORD now = Now();
    if (q.hover.window && now >= q.hover.due && W(q.hover.window) && InRange(WM_MOUSEHOVER, min, max)) {
        HWND h = q.hover.window;
        q.hover.window = nullptr;
        MSG m{};
        m.hwnd = h;
        m.message = WM_MOUSEHOVER;
        m.wParam = MouseKeys();
        m.lParam = ClientPoint(h, s.cursor);
        m.time = now;
        m.pt = s.cursor;
        *msg = m;
        return true;
    }
    if (InRange(WM_TIMER, min, max)) {
        Timer* best = nullptr;
        for (Timer& t : s.timers) {
            if (t.due > now)
                continue;
            MSG probe{};
            probe.hwnd = t.window;
            probe.message = WM_TIMER;
            if (filter && !Matches(probe, filter, min, max))
                continue;
            // The timer longest overdue goes first, so a short interval cannot keep a longer one
            // from its turn.
            if (!best || t.due < best->due)
                best = &t;
        }
        if (best) {
            MSG m{};
            m.hwnd = best->window;
            m.message = WM_TIMER;
            m.wParam = best->id;
            // Carries the callback to DispatchMessageA, which calls it in place of the window
            // procedure.
            m.lParam = (LPARAM)best->proc;
            m.time = now;
            m.pt = s.cursor;
            // The next tick counts from now, not from the missed time, so late ticks merge into
            // one. A 50 ms timer due at 100 and taken at 220 fires once and is next due at 270.
            if (remove)
                best->due = now + best->elapse;
            *msg = m;
            return true;
        }
    }
    return false;
}

MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = Now();
    m.pt = S().cursor;
    return m;
}

// Waits for any message. WM_QUIT also returns true, so the caller has to look for it. False means
// that WaitInput gave up.
bool TakeMessage(MSG* msg)
{
    for (;;) {
        if (PeekAny(msg, nullptr, 0, 0, true))
            return true;
        if (!WaitInput(50))
            return false;
    }
}

// Waits at most timeoutMs for one event and stores it raw. False tells the message loops to stop
// waiting. A headless display runs the idle script instead and returns its answer.
bool WaitInput(DWORD timeoutMs)
{
    if (Q().closed)
        return false;
    KvUiDisplay& d = Display();
    if (d.IsHeadless())
        return RunIdleScript();
    // Shown before the thread sleeps, as drawing done so far would otherwise stay unseen until the
    // next event.
    PresentAll();
    DWORD now = Now();
    DWORD due = NextTimerDue();
    DWORD wait = timeoutMs;
    // Never sleeps past the next timer: with a timeout of 1000 and a timer due in 30 ms the wait
    // is 30, and with one overdue it is 0.
    if (due != 0xFFFFFFFFu)
        wait = due > now ? std::min(wait, due - now) : 0;
    KvUiInput in;
    // A Quit event stored here has no effect yet. It sets closed only when ConvertNext reaches it,
    // on the next pass through PeekAny.
    if (d.NextInput(in, true, wait))
        Q().raw.push_back(in);
    return !Q().closed;
}

// Removes what is queued for one window, along with its hover request. Raw events stay, since they
// name no window and will be hit-tested against the windows that remain.
void DropWindowFromQueue(HWND window)
{
    State& s = S();
    s.posted.erase(std::remove_if(s.posted.begin(), s.posted.end(), [&](const MSG& m) { return m.hwnd == window; }),
                   s.posted.end());
    auto& r = Q().ready;
    r.erase(std::remove_if(r.begin(), r.end(), [&](const MSG& m) { return m.hwnd == window; }), r.end());
    if (Q().hover.window == window)
        Q().hover.window = nullptr;
}

// Empties the queue and puts the cursor and beep records back to their start. The key state,
// focus, capture and timers are left as they are.
void ResetQueue()
{
    State& s = S();
    s.posted.clear();
    s.quitPosted = false;
    InputQueue& q = Q();
    q.raw.clear();
    q.ready.clear();
    q.closed = false;
    q.hover = InputQueue::Hover{};
    s.cursor = POINT{0, 0};
    s.lastMessagePos = POINT{0, 0};
    s.cursorShape = nullptr;
    s.beeps = 0;
    s.lastBeep = 0;
}

}  // namespace kvui

using namespace kvui;

bool KvUiDisplayClosed()
{
    return Q().closed;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(window, message, wParam, lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window && !W(window))
        return FALSE;
    if (window == HWND_BROADCAST) {
        EnsureDesktopWindow();
        for (HWND t : W(S().desktop)->children)
            PostMessageA(t, message, wParam, lParam);
        return TRUE;
    }
    // A null window is allowed and makes a message without a target. The loop must handle it
    // itself, because DispatchMessageA drops it.
    S().posted.push_back(MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

// Only sets a flag, so no WM_QUIT stands in the queue. A second call before it is taken replaces
// the exit code.
void PostQuitMessage(int exitCode)
{
    S().quitPosted = true;
    S().quitCode = exitCode;
}

// Returns FALSE for WM_QUIT and TRUE for other messages. The result is -1 for a null msg, when
// WaitInput gives up, or when the bounded number of waits runs out without a match.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    for (int spins = 0; spins < 1000000; ++spins) {
        if (PeekAny(msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        if (!WaitInput(1000))
            return -1;
    }
    return -1;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!msg)
        return FALSE;
    return PeekAny(msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    State& s = S();
    UINT vk = (UINT)msg->wParam & 0xFF;
    // The modifiers are read from the current key state, not from the message, so this belongs
    // right after the key message is taken and before the next one is.
    bool ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
    bool alt = (s.keys[VK_MENU] & 0x80) != 0;
    bool shift = (s.keys[VK_SHIFT] & 0x80) != 0;
    int ch = -1;
    // Printable characters come as typed text from the display; the keys below have no text.
    if (vk == VK_RETURN) ch = '\r';
    else if (vk == VK_ESCAPE) ch = 0x1B;
    else if (vk == VK_BACK) ch = 8;
    else if (vk == VK_TAB) ch = '\t';
    else if (ctrl && !alt && vk >= 'A' && vk <= 'Z') ch = (int)(vk - 'A' + 1);
    else if (msg->message == WM_SYSKEYDOWN && alt && ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')))
        ch = (vk >= 'A' && vk <= 'Z' && !shift) ? (int)(vk - 'A' + 'a') : (int)vk;
    if (ch < 0)
        return FALSE;
    MSG m = *msg;
    m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    m.wParam = (WPARAM)ch;
    // Put at the front so that the character follows its key message at once, ahead of anything
    // posted earlier. The copy keeps the window, time and position of the key press.
    S().posted.push_front(m);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (!msg)
        return 0;
    // Tested before the window is, because a timer set without a window has a callback but a null
    // window.
    if (msg->message == WM_TIMER && msg->lParam) {
        TIMERPROC proc = (TIMERPROC)msg->lParam;
        proc(msg->hwnd, WM_TIMER, (UINT_PTR)msg->wParam, Now());
        return 0;
    }
    if (!W(msg->hwnd))
        return 0;
    LRESULT r = Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A window that paints without validating would be asked again for ever.
        if (Window* w = W(msg->hwnd)) {
            if (w->frameDirty) {
                w->frameDirty = false;
                Send(msg->hwnd, WM_NCPAINT, 1, 0);
            }
            // Looked up again, as the frame painting just sent may have destroyed the window.
            if ((w = W(msg->hwnd)) != nullptr)
                ValidateRect(msg->hwnd, nullptr);
        }
    }
    return r;
}

DWORD GetMessagePos()
{
    // Set only when a posted or input message is removed. WM_PAINT, WM_TIMER and a mere peek leave
    // it alone.
    POINT p = S().lastMessagePos;
    return MAKELONG((WORD)(SHORT)p.x, (WORD)(SHORT)p.y);
}

// Gives the same number for the same name, whatever its case. Numbers follow the position in the
// list, 0xC000 for the first and 0xC001 for the second, so entries must never be removed. After
// 0x4000 names the result is 0.
UINT RegisterWindowMessageA(LPCSTR name)
{
    if (!name || !*name)
        return 0;
    std::string key = name;
    for (char& c : key)
        c = (char)std::tolower((unsigned char)c);
    auto& list = S().registeredMessages;
    for (auto& e : list)
        if (e.first == key)
            return e.second;
    UINT id = 0xC000 + (UINT)list.size();
    if (id > 0xFFFF)
        return 0;
    list.push_back({key, id});
    return id;
}

// ---- timers ----

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    State& s = S();
    // The interval is at least 10 ms, so a request for 0 cannot make a timer that is due at every
    // look.
    elapse = std::clamp<UINT>(elapse, 10u, 0x7FFFFFFFu);
    if (window && !W(window))
        return 0;
    if (!window) {
        // Without a window, an id is honoured only if it names such a timer already running, which
        // is then restarted. Otherwise the id passed in is ignored and a fresh one is returned,
        // which the caller must keep for KillTimer.
        for (Timer& t : s.timers)
            if (!t.window && t.id == id && id) {
                t.elapse = elapse, t.due = Now() + elapse, t.proc = proc;
                return id;
            }
        id = s.nextThreadTimer++;
        s.timers.push_back(Timer{nullptr, id, elapse, Now() + elapse, proc});
        return id;
    }
    // The same window and id restart the existing timer with its new interval and callback instead
    // of adding a second.
    for (Timer& t : s.timers)
        if (t.window == window && t.id == id) {
            t.elapse = elapse, t.due = Now() + elapse, t.proc = proc;
            return id ? id : 1;
        }
    s.timers.push_back(Timer{window, id, elapse, Now() + elapse, proc});
    // Since 0 means failure, a timer with id 0 reports 1. It is still stored under 0.
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    auto& t = S().timers;
    auto it = std::find_if(t.begin(), t.end(), [&](const Timer& x) { return x.window == window && x.id == id; });
    if (it == t.end())
        return FALSE;
    t.erase(it);
    // A WM_TIMER already taken for this timer is not recalled, as on the platform.
    return TRUE;
}


// ---- focus, activation, capture ----

HWND SetFocus(HWND window)
{
    State& s = S();
    HWND old = s.focus;
    if (window && !W(window))
        return nullptr;
    if (window == old)
        return old;
    if (window) {
        if (!IsWindowEnabled(window))
            return nullptr;
        HWND top = TopLevelOf(window);
        if (top != s.active) {
            SetActiveWindow(top);
            if (!W(window))
                return nullptr;
            // Read again, because the activation takes the focus from the old window, and its
            // handlers may already have set a new one.
            old = s.focus;
            if (old == window)
                return old;
        }
    }
    // Stored before the messages go out, so a handler that calls GetFocus sees the new window.
    s.focus = window;
    if (old && W(old))
        Send(old, WM_KILLFOCUS, (WPARAM)window, 0);
    // The WM_KILLFOCUS handler moved the focus elsewhere. That nested call has sent its own
    // messages, so a WM_SETFOCUS from here would be out of date.
    if (s.focus != window)
        return old;
    if (window && W(window))
        Send(window, WM_SETFOCUS, (WPARAM)(W(old) ? old : nullptr), 0);
    if (s.focus == window)
        TraceFocus(window);
    return W(old) ? old : nullptr;
}

HWND GetFocus()
{
    return W(S().focus) ? S().focus : nullptr;
}

// Activates the top-level window that contains the given one and returns the one active before.
// Null is returned for a refusal, but also when nothing was active, so the result alone does not
// show success.
HWND SetActiveWindow(HWND window)
{
    State& s = S();
    if (window)
        window = TopLevelOf(window);
    HWND old = W(s.active) ? s.active : nullptr;
    if (window == old)
        return old;
    if (window && (!W(window) || IsDesktop(window)))
        return nullptr;
    if (window && !IsWindowEnabled(window))
        return nullptr;
    s.active = window;
    if (old) {
        Send(old, WM_NCACTIVATE, FALSE, 0);
        Send(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), (LPARAM)window);
        // The focus leaves with the window that loses activation. This is skipped if a handler has
        // already activated something else.
        if (s.focus && IsDescendant(old, s.focus) && s.active == window) {
            HWND f = s.focus;
            s.focus = nullptr;
            Send(f, WM_KILLFOCUS, 0, 0);
        }
    }
    // Stops if the deactivation messages led to another activation or destroyed the window, which
    // must not then be raised.
    if (!window || s.active != window || !W(window))
        return old;
    // The active window comes to the top, its owned windows above it.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (Window* d = W(S().desktop)) {
        // Collected first, because raising a window reorders the very list being walked.
        std::vector<HWND> owned;
        for (HWND t : d->children)
            if (W(t) && W(t)->owner == window && (W(t)->style & WS_VISIBLE))
                owned.push_back(t);
        // Raised from the back forwards to keep their order: with A above B, B is raised first and
        // then A, which leaves A, B and then the owner.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            SetWindowPos(*it, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Send(window, WM_NCACTIVATE, TRUE, 0);
    if (W(window))
        Send(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), (LPARAM)old);
    return old;
}

HWND GetActiveWindow()
{
    return W(S().active) ? S().active : nullptr;
}

BOOL SetForegroundWindow(HWND window)
{
    // SetActiveWindow returns null when no window was active before, so the second test is what
    // recognises success in that case.
    return SetActiveWindow(window) || GetActiveWindow() == TopLevelOf(window);
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

HWND SetCapture(HWND window)
{
    State& s = S();
    HWND old = W(s.capture) ? s.capture : nullptr;
    if (window && !W(window))
        return old;
    // Changed before the old window is told, so its WM_CAPTURECHANGED handler already sees the new
    // state.
    s.capture = window;
    if (old && old != window)
        Send(old, WM_CAPTURECHANGED, 0, (LPARAM)window);
    return old;
}

BOOL ReleaseCapture()
{
    State& s = S();
    HWND old = W(s.capture) ? s.capture : nullptr;
    s.capture = nullptr;
    if (old)
        Send(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return W(S().capture) ? S().capture : nullptr;
}

// ---- mouse ----

HWND WindowFromPoint(POINT point)
{
    LRESULT hit;
    HWND h = HitWindow(point, hit);
    return h ? h : nullptr;
}

// Takes a point in the parent's client coordinates and looks at direct children only, sending no
// messages. The first match in the list wins. Inside the parent but on no child the answer is the
// parent itself, outside it null.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    Window* p = W(parent);
    if (!p)
        return nullptr;
    RECT c{0, 0, p->client.right - p->client.left, p->client.bottom - p->client.top};
    if (!PtInRect(&c, point))
        return nullptr;
    for (HWND k : p->children) {
        Window* kw = W(k);
        if (!kw)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) && !(kw->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (kw->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (kw->exStyle & WS_EX_TRANSPARENT))
            continue;
        if (PtInRect(&kw->rect, point))
            return k;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = S().cursor;
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return 500;
}

UINT GetCaretBlinkTime()
{
    return 530;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || !W(track->hwndTrack))
        return FALSE;
    State& s = S();
    if (track->dwFlags & TME_CANCEL) {
        if (track->dwFlags & TME_LEAVE)
            s.trackLeave = false;
        if (track->dwFlags & TME_HOVER)
            Q().hover.window = nullptr;
        return TRUE;
    }
    if (track->dwFlags & TME_LEAVE) {
        // If the pointer is not over the window, there will be no leaving to notice, so the
        // message is posted at once.
        if (s.hover != track->hwndTrack)
            PostMessageA(track->hwndTrack, WM_MOUSELEAVE, 0, 0);
        else
            s.trackLeave = true;
    }
    if (track->dwFlags & TME_HOVER) {
        Q().hover.window = track->hwndTrack;
        Q().hover.time = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
        Q().hover.due = Now() + Q().hover.time;
    }
    return TRUE;
}

// ---- cursors ----

namespace {
// Cursor handles are this base plus the resource number and point to nothing, so they must not be
// dereferenced. Number 32512 gives 0x7C007F00, and KvUiCursorId subtracts the base again.
const uintptr_t kCursorBase = 0x7C000000;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    WORD id = (WORD)(uintptr_t)name;
    if (id < 32512 || id > 32651)
        return nullptr;
    return (HCURSOR)(kCursorBase + id);
}

UINT KvUiCursorId(HCURSOR cursor)
{
    uintptr_t v = (uintptr_t)cursor;
    if (v >= kCursorBase + 32512 && v <= kCursorBase + 32651)
        return (UINT)(v - kCursorBase);
    // Null and handles not made by LoadCursorA come out as 0, which SetCursor then passes to the
    // display.
    return 0;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    State& s = S();
    HCURSOR old = s.cursorShape;
    s.cursorShape = cursor;
    Display().SetCursorShape(KvUiCursorId(cursor));
    return old;
}

HCURSOR GetCursor()
{
    return S().cursorShape;
}

int ShowCursor(BOOL show)
{
    static int count = 0;
    count += show ? 1 : -1;
    return count;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    if (instance || !IS_INTRESOURCE(name))
        return nullptr;
    return StandardIcon((WORD)(uintptr_t)name);
}

// ---- keyboard ----

SHORT GetKeyState(int vk)
{
    BYTE k = S().keys[vk & 0xFF];
    // Held becomes the sign bit and the toggle stays in bit 0: a stored 0x81 gives 0x8001, which
    // is negative as a SHORT, so callers can test for less than zero.
    return (SHORT)(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// ---- system information ----

int GetSystemMetrics(int index)
{
    KvUiDisplay& d = Display();
    switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: case SM_CXVIRTUALSCREEN: return d.Width();
    case SM_CYSCREEN: case SM_CYVIRTUALSCREEN: return d.Height();
    case SM_CYFULLSCREEN: return d.Height() - 19;
    case SM_XVIRTUALSCREEN: case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL: return 16;
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: case SM_CYMENU: return 19;
    case SM_CYSMCAPTION: return 15;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXSMSIZE: case SM_CYSMSIZE: return 12;
    case SM_CXMIN: case SM_CXMINTRACK: return 112;
    case SM_CYMIN: case SM_CYMINTRACK: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return 4;
    case SM_CXICONSPACING: case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_CXMAXIMIZED: return d.Width() + 8;
    case SM_CYMAXIMIZED: return d.Height() + 8;
    case SM_MOUSEPRESENT: case SM_MOUSEWHEELPRESENT: case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_CXFOCUSBORDER: case SM_CYFOCUSBORDER: return 1;
    case SM_SWAPBUTTON: case SM_MENUDROPALIGNMENT: return 0;
    }
    return 0;
}

BOOL SystemParametersInfoA(UINT action, UINT, void* value, UINT)
{
    if (!value)
        return FALSE;
    switch (action) {
    case SPI_GETWORKAREA: {
        KvUiDisplay& d = Display();
        *(RECT*)value = RECT{0, 0, d.Width(), d.Height()};
        return TRUE;
    }
    case SPI_GETKEYBOARDCUES:
        *(BOOL*)value = TRUE;
        return TRUE;
    }
    return FALSE;
}

BOOL MessageBeep(UINT type)
{
    CountBeep(type);
    return TRUE;
}

// ---- the monitor ----

namespace {
HMONITOR TheMonitor()
{
    return (HMONITOR)(uintptr_t)0x4D4F4E31;
}
// The right and bottom edges lie outside the rectangle, so one that ends at x = 0 does not touch
// the screen.
bool Overlaps(const RECT& r)
{
    KvUiDisplay& d = Display();
    return r.left < d.Width() && r.right > 0 && r.top < d.Height() && r.bottom > 0;
}
}  // namespace

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags)
{
    // Null is given only when the caller asks for it and the rectangle is off the screen.
    // Otherwise the single monitor is also the nearest and the primary one.
    if (rect && !Overlaps(*rect) && flags == MONITOR_DEFAULTTONULL)
        return nullptr;
    return TheMonitor();
}

HMONITOR MonitorFromPoint(POINT point, DWORD flags)
{
    // Widened to one pixel because an empty rectangle at (0,0) would not overlap. The point (0,0)
    // now does, while (-1,0) ends at x = 0 and does not.
    RECT r{point.x, point.y, point.x + 1, point.y + 1};
    return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags)
{
    if (!W(window))
        return flags == MONITOR_DEFAULTTONULL ? nullptr : TheMonitor();
    RECT r;
    GetWindowRect(window, &r);
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info)
{
    // The caller must fill in cbSize beforehand, or nothing is written.
    if (monitor != TheMonitor() || !info || info->cbSize < sizeof(MONITORINFO))
        return FALSE;
    KvUiDisplay& d = Display();
    info->rcMonitor = RECT{0, 0, d.Width(), d.Height()};
    info->rcWork = info->rcMonitor;
    info->dwFlags = MONITORINFOF_PRIMARY;
    return TRUE;
}
