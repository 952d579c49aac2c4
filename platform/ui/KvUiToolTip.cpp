// The tooltip class: tools (a rectangle of a window, or a whole window) with their texts; the
// mouse messages relayed to it (or seen through TTF_SUBCLASS) start the initial delay, after
// which the tip shows below the pointer until the pointer leaves the tool, a button is pressed
// or the automatic pop delay ends. Timers run on the window layer's clock.
#include "platform/ui/KvUiCtlCommon.h"
// The module string table (platform/win32), declared here: its header and the window layer's
// both define the resource-id macros.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

#include <vector>

namespace kvui {

namespace {

// Decides when a tip appears, what it says and where, from mouse messages and three timers, with
// one TipState per tooltip window. A mouse move reaches Relay, from TTM_RELAYEVENT or from
// ToolSubclass, which finds the tool under the pointer and starts the show timer. When that fires,
// TipProc checks the pointer again and calls Show, which fetches the text, places the window and
// starts the pop and leave timers; Hide stops all three. A tracked tip goes round this path:
// messages show, move and end it, and Relay ignores the mouse meanwhile. The state refers to its
// tool by index, so whatever changes the tool list must keep that index right.
constexpr UINT_PTR kShowTimer = 1, kPopTimer = 2, kLeaveTimer = 3;
// The tool window hears nothing once the pointer has left it: the tip looks where the pointer
// is this often.
constexpr UINT kLeavePoll = 50;
constexpr int kDefaultInitial = 500;

// A tool is identified by hwnd and id together. With TTF_IDISHWND the id is itself the handle of
// the tool's window and rect is not used; otherwise rect is in client coordinates of hwnd. When
// callback is set, text stays empty and hwnd is asked for the text as it is needed.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::string text;
    bool callback = false;
    LPARAM lParam = 0;
    // The window procedure that was in place before ToolSubclass; null when nothing was replaced
    // for this tool.
    WNDPROC subclassed = nullptr;
};

// Idle, waiting for the show timer, or shown. After a button press or the pop delay, current still
// names the tool while waiting and shown are both false; Relay takes that as leave to start over.
struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    // Milliseconds: 500 before the first tip, 5000 until it goes by itself, 100 when moving from
    // one tool's visible tip to another tool.
    int initial = kDefaultInitial, autopop = 10 * kDefaultInitial, reshow = kDefaultInitial / 5;
    int current = -1;  // the tool under the pointer
    bool shown = false;
    bool waiting = false;
    // Zero or less means no limit and no wrapping.
    int maxWidth = -1;
    std::string shownText;
    HFONT font = nullptr;
    std::string title;
    bool tracking = false;  // a TTF_TRACK tool's tip, held where it was put
    POINT trackAt{};
};

KvUiStates<TipState> g_tips;
// Tool windows subclassed by TTF_SUBCLASS: which tooltip hears about them.
std::vector<std::pair<HWND, HWND>> g_subclassed;  // tool window, tooltip

bool SameTool(const Tool& t, HWND hwnd, UINT_PTR id)
{
    return t.hwnd == hwnd && t.id == id;
}

int FindTool(const TipState& s, HWND hwnd, UINT_PTR id)
{
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (SameTool(s.tools[i], hwnd, id))
            return (int)i;
    return -1;
}

// The tool's rectangle in screen coordinates.
RECT ToolScreenRect(const Tool& t)
{
    RECT r;
    // A whole-window tool follows its window as it moves or is resized, since the rectangle is
    // read afresh.
    if (t.flags & TTF_IDISHWND) {
        GetWindowRect((HWND)t.id, &r);
        return r;
    }
    r = t.rect;
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ClientToScreen(t.hwnd, &a);
    ClientToScreen(t.hwnd, &b);
    return RECT{a.x, a.y, b.x, b.y};
}

// Returns the first tool in list order that matches, so of two overlapping rectangles in one
// window the one added earlier wins; -1 when none does.
int ToolAt(const TipState& s, POINT screen)
{
    for (size_t i = 0; i < s.tools.size(); ++i) {
        const Tool& t = s.tools[i];
        HWND owner = (t.flags & TTF_IDISHWND) ? (HWND)t.id : t.hwnd;
        if (!IsWindow(owner) || !IsWindowVisible(owner))
            continue;
        if (!Inside(ToolScreenRect(t), screen.x, screen.y))
            continue;
        // Only where the tool's window is the one under the pointer (not covered).
        HWND under = WindowFromPoint(screen);
        // A child lying over the tool's window counts as part of it; another window on top does
        // not.
        if (under == owner || (under && IsChild(owner, under)))
            return (int)i;
    }
    return -1;
}

std::string TextFor(HWND tip, TipState& s, int index)
{
    Tool& t = s.tools[(size_t)index];
    // The owner can answer with a string pointer, with a string id plus module, or by filling
    // szText. The result is a copy, so it does not matter that info, and perhaps the text in it,
    // ends with this call.
    if (t.callback) {
        NMTTDISPINFOA info{};
        info.hdr.hwndFrom = tip;
        info.hdr.idFrom = t.id;
        info.hdr.code = TTN_GETDISPINFOA;
        info.uFlags = t.flags;
        info.lParam = t.lParam;
        HWND to = t.hwnd;
        if (to)
            SendMessage(to, WM_NOTIFY, (WPARAM)t.id, (LPARAM)&info);
        if (info.lpszText && !IS_INTRESOURCE(info.lpszText))
            return info.lpszText;
        if (info.lpszText && info.hinst) {
            char buffer[256];
            LoadStringA(info.hinst, (UINT)(ULONG_PTR)info.lpszText, buffer, sizeof buffer);
            return buffer;
        }
        return info.szText;
    }
    return t.text;
}

void NotifyOwner(HWND tip, const Tool& t, UINT code)
{
    NMHDR h{};
    h.hwndFrom = tip;
    h.idFrom = t.id;
    h.code = code;
    // The tip's parent hears the notification; a tip without one reports to the tool's own window.
    HWND owner = GetParent(tip);
    if (!owner)
        owner = t.hwnd;
    if (owner)
        SendMessage(owner, WM_NOTIFY, (WPARAM)t.id, (LPARAM)&h);
}

// Can be called in any state: timers and waiting are cleared even if no tip is up, and TTN_POP
// goes out just for a visible one. It leaves current alone, because the notification needs it;
// callers change the index afterwards.
void Hide(HWND tip, TipState& s)
{
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kPopTimer);
    KillTimer(tip, kLeaveTimer);
    s.waiting = false;
    if (s.shown) {
        // Cleared before the window is hidden and the owner told, so a call that comes back in
        // from there finds the tip already down.
        s.shown = false;
        ShowWindow(tip, SW_HIDE);
        if (s.current >= 0 && s.current < (int)s.tools.size())
            NotifyOwner(tip, s.tools[(size_t)s.current], TTN_POP);
    }
}

// How the tip's text is laid out: wrapped at the largest width, else on one line, or on the
// lines of the title and the text.
UINT TextFormat(const TipState& s)
{
    // Measuring and drawing share these flags, so the lines break in the same places. With a title
    // and no width limit the 0 lets the newline between title and text take effect.
    return DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : s.title.empty() ? DT_SINGLELINE : 0);
}

SIZE TipSize(HWND tip, TipState& s, const std::string& text)
{
    HDC dc = GetDC(tip);
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    // Without a limit, 10000 is just a width that ordinary tip text does not reach.
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 10000, 0};
    UINT f = DT_CALCRECT | TextFormat(s);
    DrawText(dc, text.c_str(), (int)text.size(), &r, f);
    SelectObject(dc, old);
    ReleaseDC(tip, dc);
    // Adds 3 pixels of padding left and right, 1 above and below, and the one-pixel border: text
    // of 60 by 13 gives a window of 68 by 17. Paint shrinks by the same amounts, so change both
    // together.
    return SIZE{Width(r) + 2 * 3 + 2, Height(r) + 2 * 1 + 2};
}

// Also used to move a tracked tip that is already up, so it fetches the text and measures again on
// each call.
void Show(HWND tip, TipState& s)
{
    if (s.current < 0 || s.current >= (int)s.tools.size())
        return;
    std::string text = TextFor(tip, s, s.current);
    // No text, no tip. The state stays not shown and not waiting, so a later mouse move over the
    // tool waits the initial delay and asks again.
    if (text.empty())
        return;
    s.shownText = s.title.empty() ? text : s.title + "\n" + text;
    POINT p;
    GetCursorPos(&p);
    SIZE size = TipSize(tip, s, s.shownText);
    int x = p.x, y = p.y + 20;  // below the arrow cursor
    if (s.tracking)
        x = s.trackAt.x, y = s.trackAt.y;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (x + size.cx > sw)
        x = sw - size.cx;
    // Too low, the tip flips above the pointer: on a 768 high screen with the pointer at 760 and a
    // tip 17 high, y is 780 and becomes 760 - 17 - 2 = 741. A tracked tip flips about its own
    // position.
    if (y + size.cy > sh)
        y = (s.tracking ? y : p.y) - size.cy - 2;
    // Comes after the right-edge correction, which goes negative for a tip wider than the screen;
    // its start is then what stays visible.
    if (x < 0)
        x = 0;
    NotifyOwner(tip, s.tools[(size_t)s.current], TTN_SHOW);
    SetWindowPos(tip, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    s.shown = true;
    InvalidateRect(tip, nullptr, TRUE);
    if (s.tracking)
        return;  // held until it is let go
    SetTimer(tip, kPopTimer, (UINT)s.autopop, nullptr);
    SetTimer(tip, kLeaveTimer, kLeavePoll, nullptr);
}

void Relay(HWND tip, TipState& s, const MSG* m)
{
    if (!m || !s.active || s.tracking)
        return;
    switch (m->message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN:
        // Releases are ignored; a press takes the tip down or cancels the wait. As current is
        // kept, the next move over the same tool starts the full initial delay.
        if (m->message != WM_LBUTTONUP && m->message != WM_RBUTTONUP && m->message != WM_MBUTTONUP)
            Hide(tip, s);
        return;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
        POINT p;
        // The pointer is asked for directly, so the coordinates in the message, client or screen,
        // play no part.
        GetCursorPos(&p);
        int t = ToolAt(s, p);
        if (t != s.current) {
            // Must be read before Hide clears it: it decides between the short reshow delay and
            // the initial one.
            bool wasShown = s.shown;
            Hide(tip, s);
            s.current = t;
            if (t >= 0) {
                s.waiting = true;
                SetTimer(tip, kShowTimer, (UINT)(wasShown ? s.reshow : s.initial), nullptr);
            }
        } else if (t >= 0 && !s.shown && !s.waiting) {
            // Still the same tool, but its tip went away or had no text: the wait begins again.
            s.waiting = true;
            SetTimer(tip, kShowTimer, (UINT)s.initial, nullptr);
        }
        return;
    }
    default: return;
    }
}

// Stands in for a tool window's own procedure: it relays mouse messages to the tooltips listed for
// the window, then passes the message on.
LRESULT CALLBACK ToolSubclass(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC base = nullptr;
    // One window can be listed more than once, so the loop goes on after a match.
    for (auto& [tool, tip] : g_subclassed) {
        if (tool != w)
            continue;
        if (TipState* s = g_tips.Find(tip)) {
            for (Tool& t : s->tools)
                if (((t.flags & TTF_IDISHWND) ? (HWND)t.id : t.hwnd) == w && t.subclassed)
                    base = t.subclassed;
            if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_NCMOUSEMOVE) {
                MSG m{};
                m.hwnd = w;
                m.message = msg;
                m.wParam = wp;
                m.lParam = lp;
                Relay(tip, *s, &m);
            }
        }
    }
    // The window is going, so its entries go too. The base procedure was already picked out above
    // and still gets this last message.
    if (msg == WM_NCDESTROY) {
        for (size_t i = 0; i < g_subclassed.size();)
            if (g_subclassed[i].first == w)
                g_subclassed.erase(g_subclassed.begin() + (long)i);
            else
                ++i;
    }
    return base ? CallWindowProc(base, w, msg, wp, lp) : DefWindowProc(w, msg, wp, lp);
}

void ReadTool(Tool& t, const TOOLINFOA* info)
{
    t.flags = info->uFlags;
    t.hwnd = info->hwnd;
    t.id = info->uId;
    t.rect = info->rect;
    t.hinst = info->hinst;
    // A caller with a smaller structure has no lParam field, and reading it would run past its
    // end.
    t.lParam = info->cbSize >= sizeof(TOOLINFOA) ? info->lParam : 0;
    // The callback mark is a pointer value, not a string, so it is compared before anything reads
    // through the pointer.
    t.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
    if (t.callback) {
        t.text.clear();
    } else if (info->lpszText && IS_INTRESOURCE(info->lpszText)) {
        char buffer[512] = "";
        LoadStringA(info->hinst, (UINT)(ULONG_PTR)info->lpszText, buffer, sizeof buffer);
        t.text = buffer;
    } else {
        // The text is copied, so the caller's buffer may go after the call; null becomes empty
        // text, for which Show puts up nothing.
        t.text = info->lpszText ? info->lpszText : "";
    }
}

// Leaves lpszText untouched; the text has its own message, TTM_GETTEXTA.
void WriteTool(const Tool& t, TOOLINFOA* info)
{
    info->uFlags = t.flags;
    info->hwnd = t.hwnd;
    info->uId = t.id;
    info->rect = t.rect;
    info->hinst = t.hinst;
    if (info->cbSize >= sizeof(TOOLINFOA))
        info->lParam = t.lParam;
}

void Paint(HWND tip, HDC dc, TipState& s)
{
    RECT r;
    GetClientRect(tip, &r);
    Frame(dc, r, GetSysColor(COLOR_INFOTEXT), GetSysColor(COLOR_INFOTEXT));
    RECT in = Shrunk(r, 1, 1);
    FillColour(dc, in, GetSysColor(COLOR_INFOBK));
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    RECT t = Shrunk(in, 3, 1);
    DrawText(dc, s.shownText.c_str(), (int)s.shownText.size(), &t, TextFormat(s));
    SelectObject(dc, old);
}

LRESULT CALLBACK TipProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCDESTROY) {
        if (TipState* s = g_tips.Find(w)) {
            for (Tool& t : s->tools) {
                HWND tool = (t.flags & TTF_IDISHWND) ? (HWND)t.id : t.hwnd;
                // The old procedure goes back just where ToolSubclass is still the one installed.
                // If something else was put on top since, overwriting it would cut that out.
                if (t.subclassed && IsWindow(tool) &&
                    (WNDPROC)GetWindowLongPtr(tool, GWLP_WNDPROC) == ToolSubclass)
                    SetWindowLongPtr(tool, GWLP_WNDPROC, (LONG_PTR)t.subclassed);
            }
        }
        for (size_t i = 0; i < g_subclassed.size();)
            if (g_subclassed[i].second == w)
                g_subclassed.erase(g_subclassed.begin() + (long)i);
            else
                ++i;
        // Last, because the loop over the tools above still reads this state.
        g_tips.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    TipState& s = g_tips.Get(w);
    switch (msg) {
    case TTM_ADDTOOLA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        if (!info)
            return FALSE;
        Tool t;
        ReadTool(t, info);
        // Adding a tool with a known hwnd and id replaces that entry in place, so the other
        // indexes do not shift.
        int existing = FindTool(s, t.hwnd, t.id);
        if (existing >= 0)
            s.tools[(size_t)existing] = t;
        else
            s.tools.push_back(t);
        if (t.flags & TTF_SUBCLASS) {
            HWND tool = (t.flags & TTF_IDISHWND) ? (HWND)t.id : t.hwnd;
            // Taken after the list has grown, since push_back may move the elements.
            Tool& stored = s.tools[existing >= 0 ? (size_t)existing : s.tools.size() - 1];
            if (IsWindow(tool)) {
                WNDPROC current = (WNDPROC)GetWindowLongPtr(tool, GWLP_WNDPROC);
                // Saving ToolSubclass as its own predecessor would make it call itself without
                // end, so the current procedure is recorded just when it is a different one.
                if (current != ToolSubclass) {
                    stored.subclassed = current;
                    SetWindowLongPtr(tool, GWLP_WNDPROC, (LONG_PTR)ToolSubclass);
                } else {
                    for (Tool& other : s.tools)
                        if (other.subclassed && &other != &stored)
                            stored.subclassed = other.subclassed;
                }
                g_subclassed.emplace_back(tool, w);
            }
        }
        return TRUE;
    }
    case TTM_DELTOOLA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        if (i >= 0) {
            // Hidden while the entry still exists, so that TTN_POP carries the right tool id.
            if (i == s.current)
                Hide(w, s);
            s.tools.erase(s.tools.begin() + i);
            // Later tools move down by one: with current 3, deleting tool 1 makes it 2.
            if (s.current > i)
                --s.current;
            else if (s.current == i)
                s.current = -1;
        }
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        if (i >= 0)
            s.tools[(size_t)i].rect = info->rect;
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        if (i < 0)
            return 0;
        Tool& t = s.tools[(size_t)i];
        t.callback = info->lpszText == LPSTR_TEXTCALLBACKA;
        if (!t.callback) {
            if (info->lpszText && IS_INTRESOURCE(info->lpszText)) {
                char buffer[512] = "";
                LoadStringA(info->hinst, (UINT)(ULONG_PTR)info->lpszText, buffer, sizeof buffer);
                t.text = buffer;
            } else {
                t.text = info->lpszText ? info->lpszText : "";
            }
        }
        if (s.shown && i == s.current) {
            s.shownText = TextFor(w, s, i);
            SIZE size = TipSize(w, s, s.shownText);
            SetWindowPos(w, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            InvalidateRect(w, nullptr, TRUE);
        }
        return 0;
    }
    case TTM_GETTEXTA: {
        auto* info = reinterpret_cast<TOOLINFOA*>(lp);
        int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        if (i < 0 || !info->lpszText)
            return 0;
        std::string text = s.tools[(size_t)i].text;
        std::memcpy(info->lpszText, text.c_str(), text.size() + 1);
        return 0;
    }
    case TTM_GETTOOLINFOA: {
        auto* info = reinterpret_cast<TOOLINFOA*>(lp);
        int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        if (i < 0)
            return FALSE;
        WriteTool(s.tools[(size_t)i], info);
        return TRUE;
    }
    case TTM_SETTOOLINFOA: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        if (i >= 0) {
            WNDPROC keep = s.tools[(size_t)i].subclassed;
            ReadTool(s.tools[(size_t)i], info);
            s.tools[(size_t)i].subclassed = keep;
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return (LRESULT)s.tools.size();
    case TTM_ACTIVATE:
        // Switching on shows nothing by itself; the next relayed mouse move does the work.
        s.active = wp != 0;
        if (!s.active)
            Hide(w, s);
        return 0;
    case TTM_SETDELAYTIME: {
        // The delay is a signed 16-bit value in the low word, so 0xFFFF reads as -1 and asks for
        // the default.
        int v = (int)(SHORT)LOWORD((DWORD)lp);
        switch (wp) {
        case TTDT_AUTOMATIC:
            if (v < 0)
                v = kDefaultInitial;
            // One value sets all three: 1000 gives 1000 initial, 10000 autopop and 200 reshow.
            s.initial = v;
            s.autopop = 10 * v;
            s.reshow = v / 5;
            break;
        case TTDT_INITIAL: s.initial = v < 0 ? kDefaultInitial : v; break;
        // A negative value here and for reshow derives the delay from the initial one in force
        // now; a later TTDT_INITIAL does not update it.
        case TTDT_AUTOPOP: s.autopop = v < 0 ? 10 * s.initial : v; break;
        case TTDT_RESHOW: s.reshow = v < 0 ? s.initial / 5 : v; break;
        default: break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (wp) {
        case TTDT_INITIAL: return s.initial;
        case TTDT_AUTOPOP: return s.autopop;
        case TTDT_RESHOW: return s.reshow;
        default: return s.initial;
        }
    case TTM_SETMAXTIPWIDTH: {
        int old = s.maxWidth;
        // Takes effect when the tip is next measured; a visible one is not resized here.
        s.maxWidth = (int)(INT)lp;
        return old;
    }
    case TTM_POP:
        Hide(w, s);
        return 0;
    case TTM_TRACKACTIVATE: {
        const auto* info = reinterpret_cast<const TOOLINFOA*>(lp);
        const int i = info ? FindTool(s, info->hwnd, info->uId) : -1;
        // Whatever tip is up ends first, its pop reported under the old index. The tracking flag
        // must then be set before Show, which reads it to choose the position and to leave out the
        // timers.
        Hide(w, s);
        s.tracking = false;
        if (wp && i >= 0 && (s.tools[(size_t)i].flags & TTF_TRACK)) {
            s.tracking = true;
            s.current = i;
            Show(w, s);
        }
        return 0;
    }
    case TTM_TRACKPOSITION:
        // Kept even while nothing is tracked, so the position can be set before the tip is
        // activated.
        s.trackAt = POINT{XOf(lp), YOf(lp)};
        if (s.tracking && s.shown)
            Show(w, s);
        return 0;
    case TTM_SETTITLEA:
        s.title = lp ? (LPCSTR)lp : "";
        return TRUE;
    case TTM_RELAYEVENT:
        Relay(w, s, reinterpret_cast<const MSG*>(lp));
        return 0;
    case WM_TIMER:
        if (wp == kShowTimer) {
            // Window timers repeat, and this one is wanted once.
            KillTimer(w, kShowTimer);
            s.waiting = false;
            POINT p;
            GetCursorPos(&p);
            int t = ToolAt(s, p);
            // The pointer may have moved since the timer was set. Over another tool, current is
            // updated without a tip, and the next mouse move there starts the wait.
            if (t >= 0 && t == s.current && s.active)
                Show(w, s);
            else
                s.current = t;
            return 0;
        }
        if (wp == kPopTimer) {
            Hide(w, s);
            return 0;
        }
        if (wp == kLeaveTimer) {
            POINT p;
            GetCursorPos(&p);
            if (ToolAt(s, p) != s.current) {
                Hide(w, s);
                // With no current tool, coming back counts as entering a new one and waits the
                // initial delay.
                s.current = -1;
            }
            return 0;
        }
        break;
    case WM_SETFONT:
        s.font = (HFONT)wp;
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case WM_NCHITTEST:
        // The tip takes no mouse input; hits pass on to what lies beneath it.
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Paint covers the whole client area, so erasing first would just add flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        Paint(w, dc, s);
        EndPaint(w, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

WNDPROC KvUiToolTipProc()
{
    return TipProc;
}

}  // namespace kvui
