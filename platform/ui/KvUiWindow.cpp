// Window classes and windows: creation and destruction, the window tree and its z-order,
// positions, styles and the other long values, text, showing and enabling.
#include "platform/ui/KvUiState.h"
#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#ifdef KV_UI_HAVE_CONTROLS
#include "platform/ui/KvUiControls.h"
#endif

namespace kvui {

namespace {

// Compares without regard to case. The casts matter: std::tolower is undefined for a negative
// char, which a byte above 127 can be.
bool SameName(const std::string& a, const char* b)
{
    if (!b)
        return false;
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
            return false;
    return true;
}

// A name as stored: the text itself, or "#" and the number for an integer resource name (built by
// appending: gcc 12 at -O3 warns falsely of overlap inside the inlined "#" + std::string).
std::string ResourceName(LPCSTR name)
{
    // An integer resource name is a small number in a pointer's place and must not be read as
    // text.
    if (!IS_INTRESOURCE(name))
        return name;
    std::string text = "#";
    text += std::to_string((uintptr_t)name);
    return text;
}

// A window property's key: its name, lower-cased.
std::string PropKey(LPCSTR name)
{
    std::string key = ResourceName(name);
    for (char& c : key)
        c = (char)std::tolower((unsigned char)c);
    return key;
}

// The one hook for new windows, or null; CreateWindowExA runs it through RunCreateHook.
CreateHook g_createHook = nullptr;

}  // namespace

State& S()
{
    // Freed at the module's end, so that an unloaded plug-in leaves no windows or classes behind.
    return KvModuleSingleton<State, State>();
}

// Looks a handle up; null for a null, unknown or destroyed one. The map owns the Window, so the
// pointer dies with FreeWindow. Since a message handler may destroy windows, code in this file
// looks the handle up again after a Send before it goes on using the window.
Window* W(HWND window)
{
    if (!window)
        return nullptr;
    auto& ws = S().windows;
    auto it = ws.find(window);
    return it == ws.end() ? nullptr : it->second.get();
}

// Finds a class by atom or by name. A class registered by the same instance wins at once; failing
// that, the first match open to other instances is returned: a CS_GLOBALCLASS or layer-owned one,
// or a match where either side has no instance.
WndClass* FindClass(LPCSTR name, HINSTANCE instance)
{
    EnsureLayerClasses();
    if (!name)
        return nullptr;
    State& s = S();
    WndClass* global = nullptr;
    for (auto& c : s.classes) {
        bool match = IS_INTRESOURCE(name) ? c->atom == (ATOM)(uintptr_t)name : SameName(c->name, name);
        if (!match)
            continue;
        if (c->wc.hInstance == instance)
            return c.get();
        if (!global && ((c->wc.style & CS_GLOBALCLASS) || c->layerOwned || !instance || !c->wc.hInstance))
            global = c.get();
    }
    return global;
}

void SetCreateHook(CreateHook hook)
{
    g_createHook = hook;
}

// The one idle hook, or null for none.
IdleHook g_idleHook = nullptr;

void SetIdleHook(IdleHook hook)
{
    g_idleHook = hook;
}

// Holds the hook back while modalDepth is not zero.
void RunIdleHook()
{
    if (g_idleHook && S().modalDepth == 0)
        g_idleHook();
}

void RunCreateHook(HWND window)
{
    if (g_createHook)
        g_createHook(window);
}

// The test for null keeps a null handle from matching while no desktop exists.
bool IsDesktop(HWND window)
{
    return window && window == S().desktop;
}

// Climbs for as long as the window is a WS_CHILD, stopping below the desktop. A window that is not
// a child is its own answer; an unknown handle gives null.
HWND TopLevelOf(HWND window)
{
    Window* w = W(window);
    while (w && w->parent && !IsDesktop(w->parent) && (w->style & WS_CHILD))
        w = W(w->parent);
    return w ? w->handle : nullptr;
}

// A window counts as its own descendant, which lets the focus and capture checks cover a window
// together with its branch. The desktop is compared before the loop stops at it, so it is an
// ancestor of every window attached to it.
bool IsDescendant(HWND ancestor, HWND window)
{
    for (Window* w = W(window); w; w = W(w->parent)) {
        if (w->handle == ancestor)
            return true;
        if (IsDesktop(w->handle))
            break;
    }
    return false;
}

// Adds up offsets to the desktop: rect is relative to the parent's client area, client to the
// window's own corner. A frame at (40, 40) whose client starts at (4, 23), with a frameless child
// at (10, 10), puts the child's origin at (54, 73).
POINT ClientOrigin(HWND window)
{
    POINT p{0, 0};
    for (Window* w = W(window); w && !IsDesktop(w->handle); w = W(w->parent)) {
        p.x += w->rect.left + w->client.left;
        p.y += w->rect.top + w->client.top;
    }
    return p;
}

RECT WindowScreenRect(HWND window)
{
    Window* w = W(window);
    if (!w)
        return RECT{0, 0, 0, 0};
    if (IsDesktop(window))
        return w->rect;
    // The rectangle is relative to the parent's client area, so the parent's origin is what has to
    // be added, not the window's own.
    POINT o = ClientOrigin(w->parent);
    return RECT{w->rect.left + o.x, w->rect.top + o.y, w->rect.right + o.x, w->rect.bottom + o.y};
}

RECT ClientScreenRect(HWND window)
{
    Window* w = W(window);
    if (!w)
        return RECT{0, 0, 0, 0};
    POINT o = ClientOrigin(window);
    return RECT{o.x, o.y, o.x + (w->client.right - w->client.left), o.y + (w->client.bottom - w->client.top)};
}

// True only if the window and each ancestor below the desktop have WS_VISIBLE. A chain that breaks
// off before the desktop counts as hidden.
bool Visible(HWND window)
{
    for (Window* w = W(window); w; w = W(w->parent)) {
        if (IsDesktop(w->handle))
            return true;
        if (!(w->style & WS_VISIBLE))
            return false;
    }
    return false;
}

namespace {

// Frame thicknesses of a style (the classic metrics).
RECT FrameOf(DWORD style, DWORD exStyle)
{
    // The base frames exclude one another, the widest first; the edge styles are added on top.
    // WS_THICKFRAME with WS_EX_CLIENTEDGE gives 4 + 2 = 6 on each side.
    int b = 0;
    if (style & WS_THICKFRAME)
        b = 4;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        b = 3;
    else if (style & WS_BORDER)
        b = 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        b += 2;
    if (exStyle & WS_EX_STATICEDGE)
        b += 1;
    RECT r{b, b, b, b};
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together, so both must be present; testing
    // for either would give a caption to a window with only a border.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += (exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    return r;
}

// Recomputes the client rectangle through WM_NCCALCSIZE.
void CalcClient(Window& w)
{
    // The message takes the window rectangle and hands back the client rectangle in the same
    // coordinates. It is stored relative to the window's corner, so a later move need not
    // recompute it.
    RECT r = w.rect;
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = r;
    Send(w.handle, WM_NCCALCSIZE, FALSE, (LPARAM)&p.rgrc[0]);
    // The window procedure may have destroyed the window, and then w no longer refers to anything.
    Window* again = W(w.handle);
    if (!again)
        return;
    RECT c = p.rgrc[0];
    // A window smaller than its frame gets an empty client area, not an inverted one.
    c.right = std::max(c.left, c.right);
    c.bottom = std::max(c.top, c.bottom);
    again->client = RECT{c.left - r.left, c.top - r.top, c.right - r.left, c.bottom - r.top};
}

// The counter only goes up, and ResetWindows does not wind it back, so a stale handle is not
// mistaken for a newer window.
HWND NewHandle()
{
    State& s = S();
    s.nextHandle += 2;
    return (HWND)s.nextHandle;
}

// Takes the handle off the parent's list only; w.parent keeps its value for the caller to change.
void RemoveFromParent(Window& w)
{
    if (Window* p = W(w.parent)) {
        auto& c = p->children;
        c.erase(std::remove(c.begin(), c.end(), w.handle), c.end());
    }
}

// Top-level windows with WS_EX_TOPMOST stay above the others.
void InsertInZOrder(Window& parent, HWND window, HWND after)
{
    auto& c = parent.children;
    // The children are listed from the top of the z-order down. Taking the window out first makes
    // this serve for moving as well as adding, and makes the positions found below right for the
    // shortened list.
    c.erase(std::remove(c.begin(), c.end(), window), c.end());
    Window* w = W(window);
    bool topLevel = IsDesktop(parent.handle);
    // These two values set or clear the topmost style of a top-level window, then act as HWND_TOP.
    // For a child only the move to the top remains.
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        if (topLevel && w) {
            if (after == HWND_TOPMOST)
                w->exStyle |= WS_EX_TOPMOST;
            else
                w->exStyle &= ~WS_EX_TOPMOST;
        }
        after = HWND_TOP;
    }
    size_t pos;
    if (after == HWND_TOP) {
        pos = 0;
        // An ordinary top-level window goes below the leading topmost ones: with two of those in
        // front, it gets index 2.
        if (topLevel && w && !(w->exStyle & WS_EX_TOPMOST))
            while (pos < c.size() && W(c[pos]) && (W(c[pos])->exStyle & WS_EX_TOPMOST))
                ++pos;
    } else if (after == HWND_BOTTOM) {
        pos = c.size();
    } else {
        auto it = std::find(c.begin(), c.end(), after);
        // Directly below the given sibling, or on top if that one is not in the list.
        pos = it == c.end() ? 0 : (size_t)(it - c.begin()) + 1;
    }
    c.insert(c.begin() + (ptrdiff_t)pos, window);
}

// Builds the root of the window tree by hand, without CreateWindowExA and its messages, because
// creating a window needs a desktop as its parent already. Does nothing while one exists.
void EnsureDesktop()
{
    State& s = S();
    if (s.desktop && W(s.desktop))
        return;
    auto w = std::make_unique<Window>();
    w->handle = NewHandle();
    w->style = WS_VISIBLE | WS_CLIPCHILDREN;
    KvUiDisplay& d = Display();
    w->rect = RECT{0, 0, d.Width(), d.Height()};
    w->client = w->rect;
    w->proc = DefWindowProcA;
    // The lookup by atom also registers the layer's classes on first use, which is where this atom
    // is given out.
    w->cls = FindClass(MAKEINTATOM(0x8001), nullptr);
    s.desktop = w->handle;
    s.windows[w->handle] = std::move(w);
    InvalidateWhole(s.desktop, false);
}

}  // namespace

void EnsureDesktopWindow()
{
    EnsureDesktop();
}

RECT FrameThickness(DWORD style, DWORD exStyle)
{
    return FrameOf(style, exStyle);
}

// Runs its registrations once per process, at the first class lookup.
void EnsureLayerClasses()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so that a FindClass reached during the registrations returns here at
    // once and does not start them again.
    done = true;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BACKGROUND + 1);
    wc.lpszClassName = "#32769";
    RegisterClassExA(&wc);
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DialogWndProc;
    wc.cbWndExtra = 3 * (int)sizeof(LONG_PTR);
    wc.hbrBackground = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32770";
    RegisterClassExA(&wc);
    State& s = S();
    // The mark makes a class findable from any instance and keeps it through UnregisterClassA and
    // ResetWindows.
    for (auto& c : s.classes)
        c->layerOwned = true;
    // The desktop and dialog classes answer to their atoms as well.
    for (auto& c : s.classes) {
        if (c->name == "#32769")
            c->atom = 0x8001;
        if (c->name == "#32770")
            c->atom = 0x8002;
    }
#ifdef KV_UI_HAVE_CONTROLS
    KvUiRegisterControls();
#endif
}

// Drops the windows and classes of a session (KvUiOpenHeadless).
void ResetWindows()
{
    State& s = S();
    // Destroy top-level windows the ordinary way so that their owners see it.
    for (int round = 0; round < 4; ++round) {
        // Handlers may create new windows while others are destroyed, so this is repeated, but at
        // most four times; whatever is left is dropped without messages below.
        Window* d = W(s.desktop);
        if (!d || d->children.empty())
            break;
        // A copy, because DestroyWindow changes the desktop's list.
        std::vector<HWND> tops = d->children;
        for (HWND h : tops)
            DestroyWindow(h);
    }
    s.windows.clear();
    s.desktop = nullptr;
    // Only after the windows are gone, since each holds a plain pointer to its class. Layer-owned
    // and global classes outlive the session.
    s.classes.erase(std::remove_if(s.classes.begin(), s.classes.end(),
                                   [](const std::unique_ptr<WndClass>& c) {
                                       return !c->layerOwned && !(c->wc.style & CS_GLOBALCLASS);
                                   }),
                    s.classes.end());
    s.focus = s.active = s.capture = nullptr;
    s.hover = nullptr;
    s.lastClickWindow = nullptr;
    s.timers.clear();
    std::memset(s.keys, 0, sizeof s.keys);
    s.modalDepth = 0;
}

}  // namespace kvui

using namespace kvui;

// ---- classes ----

ATOM RegisterClassExA(const WNDCLASSEXA* wc)
{
    if (!wc || !wc->lpszClassName || (!IS_INTRESOURCE(wc->lpszClassName) && !*wc->lpszClassName) ||
        wc->cbWndExtra < 0 || wc->cbClsExtra < 0 || wc->cbWndExtra > 40000 || wc->cbClsExtra > 40000)
        return 0;
    State& s = S();
    // The same name may be registered by different instances, but only once by each.
    for (auto& c : s.classes)
        if (SameName(c->name, wc->lpszClassName) && c->wc.hInstance == wc->hInstance)
            return 0;
    auto c = std::make_unique<WndClass>();
    c->name = ResourceName(wc->lpszClassName);
    // The structure is copied, but its string pointers belong to the caller and may not last, so
    // they are cleared.
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;  // the name lives in c->name
    c->wc.lpszMenuName = nullptr;
    c->atom = s.nextAtom++;
    c->classExtra.assign((size_t)wc->cbClsExtra, 0);
    // Read before the move, after which c is empty.
    ATOM atom = c->atom;
    s.classes.push_back(std::move(c));
    return atom;
}

// Widens the older structure and registers through RegisterClassExA, so that both calls obey the
// same checks. A null pointer gives 0.
ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc)
        return 0;
    WNDCLASSEXA ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszClassName = wc->lpszClassName;
    return RegisterClassExA(&ex);
}

// Only the instance that registered a class can remove it, and layer-owned classes are passed
// over.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance)
{
    State& s = S();
    for (auto it = s.classes.begin(); it != s.classes.end(); ++it) {
        WndClass* c = it->get();
        bool match = IS_INTRESOURCE(className) ? c->atom == (ATOM)(uintptr_t)className : SameName(c->name, className);
        if (!match || c->wc.hInstance != instance || c->layerOwned)
            continue;
        // Windows point straight at their class, so erasing it under one would leave that pointer
        // dangling.
        for (auto& w : s.windows)
            if (w.second->cls == c)
                return FALSE;  // still in use
        s.classes.erase(it);
        return TRUE;
    }
    return FALSE;
}

BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, WNDCLASSA* wc)
{
    WndClass* c = FindClass(className, instance);
    if (!c || !wc)
        return FALSE;
    wc->style = c->wc.style;
    wc->lpfnWndProc = c->wc.lpfnWndProc;
    wc->cbClsExtra = c->wc.cbClsExtra;
    wc->cbWndExtra = c->wc.cbWndExtra;
    wc->hInstance = c->wc.hInstance;
    wc->hIcon = c->wc.hIcon;
    wc->hCursor = c->wc.hCursor;
    wc->hbrBackground = c->wc.hbrBackground;
    wc->lpszMenuName = nullptr;
    // For an atom the name returned points into the class record and is valid only while the class
    // is registered; otherwise the caller gets its own pointer back.
    wc->lpszClassName = IS_INTRESOURCE(className) ? c->name.c_str() : className;
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR name, int count)
{
    Window* w = W(window);
    if (!w || !w->cls || !name || count <= 0)
        return 0;
    // count includes the terminator: "Button" with count 4 is cut to "But" and returns 3.
    int n = std::min<int>((int)w->cls->name.size(), count - 1);
    std::memcpy(name, w->cls->name.data(), (size_t)n);
    name[n] = 0;
    return n;
}

// ---- creating ----

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // The desktop must exist first, as it is the parent of each window that is not a child.
    EnsureDesktop();
    State& s = S();
    WndClass* cls = FindClass(className, instance);
    if (!cls) {
        std::fprintf(stderr, "CreateWindowEx: no window class \"%s\"\n",
                     IS_INTRESOURCE(className) ? "#atom" : (className ? className : "(null)"));
        return nullptr;
    }
    // A message-only window is treated as a top-level one without an owner.
    if (parent == HWND_MESSAGE)
        parent = nullptr;
    if ((style & WS_CHILD) && !W(parent))
        return nullptr;  // a child needs a parent
    if (parent && !W(parent))
        return nullptr;

    auto wp = std::make_unique<Window>();
    Window& w = *wp;
    // The window is filled in completely before it enters the map, because from the hook and the
    // first message on, other code can find it by its handle.
    w.handle = NewHandle();
    w.cls = cls;
    w.proc = cls->wc.lpfnWndProc ? cls->wc.lpfnWndProc : DefWindowProcA;
    w.style = style;
    w.exStyle = exStyle;
    if ((style & WS_CAPTION) == WS_CAPTION || (exStyle & WS_EX_DLGMODALFRAME))
        w.exStyle |= WS_EX_WINDOWEDGE;
    if (style & WS_CHILD) {
        // For a child the menu argument carries the control's id.
        w.parent = parent;
        w.id = (LONG_PTR)menu;
    } else {
        w.parent = s.desktop;
        // The owner of a top-level window is the top-level window of the one given.
        w.owner = parent ? TopLevelOf(parent) : nullptr;
        // A window that is neither child nor popup is an overlapped one, which gets a caption
        // whether asked for or not.
        if (!(style & WS_POPUP))
            w.style |= WS_CLIPSIBLINGS | WS_CAPTION;
    }
    w.text = (windowName && !IS_INTRESOURCE(windowName)) ? windowName : "";
    w.instance = instance;
    w.extra.assign((size_t)cls->wc.cbWndExtra, 0);
    // The default in x overrides y too, and below the one in width overrides height.
    if (x == CW_USEDEFAULT) {
        x = 40, y = 40;
    }
    if (width == CW_USEDEFAULT) {
        width = 400, height = 300;
    }
    w.rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    HWND h = w.handle;
    // Ownership passes to the map; the reference w stays good because the object itself does not
    // move.
    s.windows[h] = std::move(wp);
    Window* pw = W(w.parent);
    if (w.style & WS_CHILD)
        pw->children.push_back(h);  // children: below their older siblings
    else
        InsertInZOrder(*pw, h, HWND_TOP);

    // Runs before the window has had any message, so a hook can act ahead of WM_NCCREATE.
    RunCreateHook(h);

    // Holds the style as requested, not as adjusted above, while position and size already have
    // their defaults filled in.
    CREATESTRUCTA cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
    cs.style = (LONG)style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // Zero refuses the window. As with each message below, the handler may have destroyed the
    // window already, so the handle is checked before it is used again.
    if (!Send(h, WM_NCCREATE, 0, (LPARAM)&cs)) {
        if (W(h))
            DestroyWindow(h);
        return nullptr;
    }
    if (!W(h))
        return nullptr;
    // Between the two creation messages, so that a WM_CREATE handler can already ask for the
    // client size, for instance to place its children.
    CalcClient(*W(h));
    if (!W(h))
        return nullptr;
    if (Send(h, WM_CREATE, 0, (LPARAM)&cs) == -1) {
        if (W(h))
            DestroyWindow(h);
        return nullptr;
    }
    Window* made = W(h);
    if (!made)
        return nullptr;
    RECT c = made->client;
    // Sent directly, whether or not the window will be shown, so a procedure can do its first
    // layout here.
    Send(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top));
    if ((made = W(h)) == nullptr)
        return nullptr;
    // Gives the client area's corner, not the window's, hence the sum of both offsets.
    Send(h, WM_MOVE, 0, MAKELPARAM((WORD)(made->rect.left + c.left), (WORD)(made->rect.top + c.top)));
    if ((made = W(h)) == nullptr)
        return nullptr;
    if ((made->style & WS_CHILD) && !(made->exStyle & WS_EX_NOPARENTNOTIFY))
        Send(made->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, (WORD)made->id), (LPARAM)h);
    // ShowWindow returns early for a window that already has WS_VISIBLE. Taking the bit off first
    // makes it go through the whole showing: WM_SHOWWINDOW, painting and activation.
    if ((made = W(h)) && (made->style & WS_VISIBLE)) {
        made->style &= ~WS_VISIBLE;
        ShowWindow(h, SW_SHOW);
    }
    // A handler run by the showing may have destroyed the window.
    return W(h) ? h : nullptr;
}

namespace {

// First half of destruction: WM_DESTROY goes to the window, then down its branch. Nothing is freed
// yet, so a parent's handler can still read its children.
void SendDestroy(HWND h)
{
    Window* w = W(h);
    if (!w)
        return;
    Send(h, WM_DESTROY, 0, 0);
    if (!(w = W(h)))
        return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        if (Window* cw = W(c)) {
            // Makes a DestroyWindow call on this child, from one of the handlers, return without
            // starting a second teardown.
            cw->destroying = true;
            SendDestroy(c);
        }
}

// Second half: frees the branch from the leaves up, so that WM_NCDESTROY reaches children before
// their parent.
void FreeWindow(HWND h)
{
    Window* w = W(h);
    if (!w)
        return;
    std::vector<HWND> kids = w->children;
    for (HWND c : kids)
        FreeWindow(c);
    Send(h, WM_NCDESTROY, 0, 0);
    // Looked up again, as freeing the children and the message both ran other code.
    w = W(h);
    if (!w)
        return;
    State& s = S();
    // From here on each place that still holds the handle is cleared: timers, input state, queue,
    // parent's list and paint state.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == h; }),
                   s.timers.end());
    if (s.capture == h)
        s.capture = nullptr;
    if (s.focus == h)
        s.focus = nullptr;
    if (s.active == h)
        s.active = nullptr;
    if (s.hover == h)
        s.hover = nullptr;
    if (s.lastClickWindow == h)
        s.lastClickWindow = nullptr;
    DropWindowFromQueue(h);
    RemoveFromParent(*w);
    DropPaintState(*w);
    // Last, because it frees the object that w points to.
    s.windows.erase(h);
}

}  // namespace

// Destroys in a fixed order: owned windows, notice to the parent, hiding, release of focus and
// capture, WM_DESTROY for the branch, freeing, and then a new active window. The desktop is
// refused.
BOOL DestroyWindow(HWND window)
{
    Window* w = W(window);
    if (!w || IsDesktop(window))
        return FALSE;
    // A call from within the window's own teardown counts as done.
    if (w->destroying)
        return TRUE;
    w->destroying = true;
    State& s = S();
    // Owned top-level windows go first.
    if (!(w->style & WS_CHILD)) {
        // Collected first, since each DestroyWindow changes the list being read.
        std::vector<HWND> owned;
        if (Window* d = W(s.desktop))
            for (HWND t : d->children)
                if (W(t) && W(t)->owner == window)
                    owned.push_back(t);
        for (HWND o : owned)
            DestroyWindow(o);
    }
    if (!(w = W(window)))
        return TRUE;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        Send(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, (WORD)w->id), (LPARAM)window);
    if (!(w = W(window)))
        return TRUE;
    // Noted now, because after FreeWindow neither the owner nor the ancestry can be looked up.
    HWND owner = w->owner;
    bool wasActive = s.active && IsDescendant(window, s.active);
    if (w->style & WS_VISIBLE) {
        // Hide it without the messages a hide sends: what was under it repaints.
        RECT r = WindowScreenRect(window);
        w->style &= ~WS_VISIBLE;
        InvalidateScreen(r);
    }
    if (s.focus && IsDescendant(window, s.focus)) {
        HWND keep = (w->style & WS_CHILD) ? w->parent : nullptr;
        // Cleared directly, so no focus message is sent from here.
        s.focus = nullptr;
        (void)keep;
    }
    if (s.capture && IsDescendant(window, s.capture))
        ReleaseCapture();
    // The branch gets its messages while it is still whole; only then is it freed.
    SendDestroy(window);
    DropSystemMenu(window);
    FreeWindow(window);
    if (wasActive) {
        s.active = nullptr;
        // The owner is preferred if it can be used; otherwise the uppermost visible and enabled
        // top-level window takes over. If there is none, nothing is active.
        HWND next = (owner && IsWindowEnabled(owner) && Visible(owner)) ? owner : nullptr;
        if (!next)
            if (Window* d = W(s.desktop))
                for (HWND t : d->children)
                    if (Visible(t) && IsWindowEnabled(t)) {
                        next = t;
                        break;
                    }
        if (next)
            SetActiveWindow(next);
    }
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    Window* w = W(window);
    return w != nullptr;
}

// Unlike IsDescendant, a window is not its own child, and the walk ends at the first window
// without WS_CHILD, so an owned popup is not a child of its owner.
BOOL IsChild(HWND parent, HWND window)
{
    Window* w = W(window);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent)
            return TRUE;
        w = W(w->parent);
    }
    return FALSE;
}

// Answers with the parent for a child and the owner for a popup. An overlapped window gives null
// even if it has an owner.
HWND GetParent(HWND window)
{
    Window* w = W(window);
    if (!w)
        return nullptr;
    if (w->style & WS_CHILD)
        return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND SetParent(HWND window, HWND parent)
{
    Window* w = W(window);
    if (!w || IsDesktop(window))
        return nullptr;
    // Null stands for the desktop.
    if (!parent)
        parent = S().desktop;
    Window* p = W(parent);
    // Moving a window into its own branch would close a loop in the tree, and the walks up to the
    // desktop would not end.
    if (!p || IsDescendant(window, parent))
        return nullptr;
    HWND old = w->parent;
    // Measured while the window still hangs on its old parent; afterwards the same rect is
    // relative to the new one and gives another place on the screen.
    RECT before = WindowScreenRect(window);
    bool visible = Visible(window);
    RemoveFromParent(*w);
    w->parent = parent;
    InsertInZOrder(*p, window, HWND_TOP);
    if (visible) {
        InvalidateScreen(before);
        InvalidateWhole(window, true);
    }
    // A former top-level window gives null, the same value as a failure.
    return IsDesktop(old) ? nullptr : old;
}

HWND GetDesktopWindow()
{
    EnsureDesktop();
    return S().desktop;
}

// GA_PARENT is the direct parent, the desktop for a top-level window. GA_ROOT climbs parents only;
// GA_ROOTOWNER goes on from there along the owners.
HWND GetAncestor(HWND window, UINT flags)
{
    Window* w = W(window);
    if (!w || IsDesktop(window))
        return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent;
    case GA_ROOT: return TopLevelOf(window);
    case GA_ROOTOWNER: {
        HWND h = TopLevelOf(window);
        while (W(h) && W(h)->owner)
            h = W(h)->owner;
        return h;
    }
    }
    return nullptr;
}

// Null asks for the uppermost top-level window.
HWND GetTopWindow(HWND window)
{
    EnsureDesktop();
    Window* w = W(window ? window : S().desktop);
    return w && !w->children.empty() ? w->children.front() : nullptr;
}

HWND GetWindow(HWND window, UINT cmd)
{
    Window* w = W(window);
    if (!w)
        return nullptr;
    if (cmd == GW_CHILD)
        return w->children.empty() ? nullptr : w->children.front();
    if (cmd == GW_OWNER)
        return w->owner;
    // Looks for the uppermost visible and enabled window owned by this one; null if there is none.
    if (cmd == GW_ENABLEDPOPUP) {
        if (Window* d = W(S().desktop))
            for (HWND t : d->children)
                if (W(t) && W(t)->owner == window && Visible(t) && IsWindowEnabled(t))
                    return t;
        return nullptr;
    }
    // The remaining commands concern siblings. The desktop has no parent and so gets null.
    Window* p = W(w->parent);
    if (!p)
        return nullptr;
    const auto& c = p->children;
    auto it = std::find(c.begin(), c.end(), window);
    if (it == c.end())
        return nullptr;
    switch (cmd) {
    // The list runs from the top down, so "next" is the sibling just below and "prev" the one just
    // above.
    case GW_HWNDFIRST: return c.front();
    case GW_HWNDLAST: return c.back();
    case GW_HWNDNEXT: return it + 1 == c.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == c.begin() ? nullptr : *(it - 1);
    }
    return nullptr;
}

// Visits the whole branch, each child before its own children. When the callback returns FALSE,
// that result passes up through the recursion and ends the entire walk.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE;
    EnsureDesktop();
    Window* p = W(parent ? parent : S().desktop);
    if (!p)
        return FALSE;
    // A copy, so that the callback may create or destroy windows. Those destroyed meanwhile are
    // skipped, and new ones on this level are not visited.
    std::vector<HWND> kids = p->children;
    for (HWND c : kids) {
        if (!W(c))
            continue;
        if (!proc(c, param))
            return FALSE;
        if (W(c) && !EnumChildWindows(c, proc, param))
            return FALSE;
    }
    return TRUE;
}

// Searches the top-level windows from the top down. A null argument matches anything; the class
// name is compared without regard to case, the title exactly.
HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    EnsureDesktop();
    for (HWND t : W(S().desktop)->children) {
        Window* w = W(t);
        if (!w)
            continue;
        if (className && !(IS_INTRESOURCE(className) ? w->cls->atom == (ATOM)(uintptr_t)className
                                                     : SameName(w->cls->name, className)))
            continue;
        if (windowName && w->text != windowName)
            continue;
        return t;
    }
    return nullptr;
}

// ---- long values ----

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    Window* w = W(window);
    if (!w)
        return 0;
    // Negative indices name fixed fields; those from 0 up are byte offsets into the window's extra
    // bytes.
    switch (index) {
    case GWL_WNDPROC: return (LONG_PTR)w->proc;
    case GWL_HINSTANCE: return (LONG_PTR)w->instance;
    case GWL_HWNDPARENT: return (LONG_PTR)((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_STYLE: return (LONG_PTR)(LONG)w->style;
    case GWL_EXSTYLE: return (LONG_PTR)(LONG)w->exStyle;
    case GWL_USERDATA: return w->userData;
    case GWL_ID: return w->id;
    }
    if (index < 0 || (size_t)index >= w->extra.size())
        return 0;
    LONG_PTR v = 0;
    // A read near the end is cut to the bytes that exist: with 12 extra bytes, index 8 yields 4.
    size_t n = std::min(sizeof v, w->extra.size() - (size_t)index);
    std::memcpy(&v, w->extra.data() + index, n);
    if (n == 4) {  // a 32-bit slot reads as a signed 32-bit value
        int32_t v32;
        std::memcpy(&v32, w->extra.data() + index, 4);
        v = v32;
    }
    return v;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    Window* w = W(window);
    if (!w)
        return 0;
    // Read before anything changes, since this is the value returned.
    LONG_PTR old = GetWindowLongPtrA(window, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is ignored, so that w->proc can still be called.
        if (value)
            w->proc = (WNDPROC)value;
        return old;
    case GWL_HINSTANCE: w->instance = (HINSTANCE)value; return old;
    case GWL_HWNDPARENT:
        // Changes the owner only. For a child this has no effect; SetParent is the way to move it.
        if (!(w->style & WS_CHILD))
            w->owner = (HWND)value;
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The handler of WM_STYLECHANGING may alter styleNew, so the style stored below is taken
        // from ss and not from value.
        STYLESTRUCT ss{(DWORD)old, (DWORD)value};
        Send(window, WM_STYLECHANGING, (WPARAM)index, (LPARAM)&ss);
        if (!(w = W(window)))
            return 0;
        if (index == GWL_STYLE) {
            // WS_CHILD cannot change after creation; WS_VISIBLE changes without painting.
            w->style = (ss.styleNew & ~WS_CHILD) | (w->style & WS_CHILD);
        } else {
            w->exStyle = ss.styleNew;
        }
        Send(window, WM_STYLECHANGED, (WPARAM)index, (LPARAM)&ss);
        return old;
    }
    case GWL_USERDATA: w->userData = value; return old;
    case GWL_ID: w->id = value; return old;
    }
    if (index < 0 || (size_t)index >= w->extra.size())
        return 0;
    // The write is cut at the end of the extra bytes just as the read is, so it cannot run past
    // them.
    size_t n = std::min(sizeof value, w->extra.size() - (size_t)index);
    std::memcpy(w->extra.data() + index, &value, n);
    return old;
}

ULONG_PTR GetClassLongPtrA(HWND window, int index)
{
    Window* w = W(window);
    if (!w || !w->cls)
        return 0;
    switch (index) {
    case GCL_HBRBACKGROUND: return (ULONG_PTR)w->cls->wc.hbrBackground;
    case GCL_HCURSOR: return (ULONG_PTR)w->cls->wc.hCursor;
    case GCL_STYLE: return w->cls->wc.style;
    }
    return 0;
}

// Writes to the class record, so the change applies to each window of that class, not just the one
// given. An unlisted index changes nothing and gives 0.
ULONG_PTR SetClassLongPtrA(HWND window, int index, LONG_PTR value)
{
    Window* w = W(window);
    if (!w || !w->cls)
        return 0;
    ULONG_PTR old = GetClassLongPtrA(window, index);
    switch (index) {
    case GCL_HBRBACKGROUND: w->cls->wc.hbrBackground = (HBRUSH)value; break;
    case GCL_HCURSOR: w->cls->wc.hCursor = (HCURSOR)value; break;
    case GCL_STYLE: w->cls->wc.style = (UINT)value; break;
    default: return 0;
    }
    return old;
}

int GetDlgCtrlID(HWND window)
{
    Window* w = W(window);
    // Only children have an id; for others the menu argument was not stored as one.
    return w && (w->style & WS_CHILD) ? (int)w->id : 0;
}

BOOL SetPropA(HWND window, LPCSTR name, HANDLE data)
{
    Window* w = W(window);
    if (!w || !name)
        return FALSE;
    // Keys ignore case, so setting "Foo" and then "FOO" leaves one property with the second value.
    std::string key = PropKey(name);
    w->props[key] = data;
    return TRUE;
}

HANDLE GetPropA(HWND window, LPCSTR name)
{
    Window* w = W(window);
    if (!w || !name)
        return nullptr;
    std::string key = PropKey(name);
    auto it = w->props.find(key);
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND window, LPCSTR name)
{
    // Fetched first, since the value is returned to the caller after its entry is gone.
    HANDLE h = GetPropA(window, name);
    if (Window* w = W(window)) {
        std::string key = PropKey(name);
        w->props.erase(key);
    }
    return h;
}

// ---- text ----

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    if (!W(window))
        return FALSE;
    // Goes through the window procedure, so a control can keep its text in its own way. Null is
    // sent as an empty string.
    return Send(window, WM_SETTEXT, 0, (LPARAM)(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR text, int count)
{
    if (!text || count <= 0)
        return 0;
    // Written before the window is checked, so that the caller has a terminated string even for an
    // unknown handle.
    text[0] = 0;
    if (!W(window))
        return 0;
    return (int)Send(window, WM_GETTEXT, (WPARAM)count, (LPARAM)text);
}

int GetWindowTextLengthA(HWND window)
{
    if (!W(window))
        return 0;
    return (int)Send(window, WM_GETTEXTLENGTH, 0, 0);
}

// ---- position and size ----

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    Window* w = W(window);
    if (!w || IsDesktop(window))
        return FALSE;
    WINDOWPOS pos{window, insertAfter, x, y, width, height, flags};
    // The parts to be left alone are filled with the present values, so that a
    // WM_WINDOWPOSCHANGING handler sees true numbers and the comparisons further down find no
    // change.
    if (flags & SWP_NOMOVE)
        pos.x = w->rect.left, pos.y = w->rect.top;
    if (flags & SWP_NOSIZE)
        pos.cx = w->rect.right - w->rect.left, pos.cy = w->rect.bottom - w->rect.top;
    pos.cx = std::max(0, pos.cx);
    pos.cy = std::max(0, pos.cy);
    if (!(flags & SWP_NOSENDCHANGING)) {
        Send(window, WM_WINDOWPOSCHANGING, 0, (LPARAM)&pos);
        if (!(w = W(window)))
            return FALSE;
    }
    // The handler may have altered the flags as well as the numbers; both are taken from pos from
    // here on.
    flags = pos.flags;
    // Visibility and screen area are noted before the change, as they tell what has to be
    // repainted where the window used to be.
    bool wasVisible = Visible(window);
    RECT before = WindowScreenRect(window);
    RECT oldRect = w->rect, oldClient = w->client;
    RECT next{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    bool moved = next.left != oldRect.left || next.top != oldRect.top;
    bool sized = (next.right - next.left) != (oldRect.right - oldRect.left) ||
                 (next.bottom - next.top) != (oldRect.bottom - oldRect.top);
    w->rect = next;
    // A mere move skips this, because the client rectangle is relative to the window's corner.
    if (sized || (flags & SWP_FRAMECHANGED)) {
        CalcClient(*w);
        if (!(w = W(window)))
            return FALSE;
    }
    bool zChanged = false;
    if (!(flags & SWP_NOZORDER)) {
        Window* p = W(w->parent);
        // Comparing the order before and after avoids repainting when the window was already in
        // its place.
        std::vector<HWND> old = p->children;
        InsertInZOrder(*p, window, pos.hwndInsertAfter);
        zChanged = old != p->children;
    }
    // Both are true only for a real change of the style bit, so showing a visible window neither
    // repaints nor activates it.
    bool show = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
    bool hide = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
    if (show)
        w->style |= WS_VISIBLE;
    if (hide)
        w->style &= ~WS_VISIBLE;
    bool nowVisible = Visible(window);
    if (!(flags & SWP_NOREDRAW)) {
        // The old area is repainted for what it uncovers, then the window itself at its new place.
        // A hide needs only the first, a show only the second.
        if (wasVisible && (moved || sized || hide || zChanged))
            InvalidateScreen(before);
        if (nowVisible && (moved || sized || show || zChanged || (flags & SWP_FRAMECHANGED)))
            InvalidateWhole(window, true);
    }
    if (!(flags & SWP_NOACTIVATE) && show && !(w->style & WS_CHILD))
        SetActiveWindow(window);
    if (!W(window))
        return FALSE;
    // Reports the rectangle that was set, also for parts the caller had excluded by flags.
    pos.x = next.left, pos.y = next.top, pos.cx = next.right - next.left, pos.cy = next.bottom - next.top;
    pos.flags = flags;
    Send(window, WM_WINDOWPOSCHANGED, 0, (LPARAM)&pos);
    (void)oldClient;
    return W(window) ? TRUE : FALSE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    // Leaves z-order and activation as they are; without repaint the invalidation is suppressed as
    // well.
    return SetWindowPos(window, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND window)
{
    return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns whether the window was visible before, not whether the call succeeded. Each command
// other than SW_HIDE counts as showing.
BOOL ShowWindow(HWND window, int cmd)
{
    Window* w = W(window);
    if (!w || IsDesktop(window))
        return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    bool show = cmd != SW_HIDE;
    // Nothing to change, so no message is sent.
    if (show == (was != FALSE))
        return was;
    Send(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (!(w = W(window)))
        return was;
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW);
    // Children and the commands or styles that ask for no activation are shown without it.
    bool activate = show && !(w->style & WS_CHILD) && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
                    cmd != SW_SHOWMINNOACTIVE && !(w->exStyle & WS_EX_NOACTIVATE);
    if (!activate)
        flags |= SWP_NOACTIVATE;
    else
        flags &= ~SWP_NOZORDER;
    // Done before the hiding, so that the focus is not left in a branch that can no longer be
    // seen.
    if (!show && S().focus && IsDescendant(window, S().focus)) {
        // Hiding the focus window's branch hands the focus on: to the parent for a child.
        HWND to = (w->style & WS_CHILD) ? w->parent : nullptr;
        SetFocus(to);
        if (!(w = W(window)))
            return was;
    }
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
    // Only after the window is hidden is a successor sought: a visible owner, or else the
    // uppermost other window that is visible and enabled.
    if (!show && W(window) && !(W(window)->style & WS_CHILD) && S().active == window) {
        // Activate the owner, or the next top-level window.
        HWND next = W(window)->owner;
        if (!next || !Visible(next))
            next = nullptr;
        if (!next)
            for (HWND t : W(S().desktop)->children)
                if (t != window && Visible(t) && IsWindowEnabled(t)) {
                    next = t;
                    break;
                }
        S().active = nullptr;
        if (next)
            SetActiveWindow(next);
    }
    return was;
}

BOOL IsWindowVisible(HWND window)
{
    return Visible(window) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    Window* w = W(window);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw)
{
    Window* w = W(window);
    if (!w)
        return 0;
    // The window owns its region and deletes the old one when it is replaced. Passing the same
    // handle again must not delete it, hence the comparison. A null region removes the shape.
    if (w->shape && w->shape != region)
        DeleteObject(w->shape);
    w->shape = region;
    if (redraw)
        InvalidateRect(window, nullptr, TRUE);
    return 1;
}

int GetWindowRgn(HWND window, HRGN region)
{
    Window* w = W(window);
    if (!w || !w->shape || !region)
        return ERROR;
    // Copies into the caller's region, so the window's own stays with the window.
    return CombineRgn(region, w->shape, nullptr, RGN_COPY);
}

BOOL IsZoomed(HWND window)
{
    Window* w = W(window);
    return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was disabled before, which is not a sign of success.
BOOL EnableWindow(HWND window, BOOL enable)
{
    Window* w = W(window);
    if (!w)
        return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    // Already in the wanted state: no WM_ENABLE is sent.
    if ((enable != FALSE) == !wasDisabled)
        return wasDisabled;
    State& s = S();
    if (!enable) {
        w->style |= WS_DISABLED;
        // A disabled window must not go on receiving input, so focus and capture are taken from
        // its whole branch.
        if (s.focus && IsDescendant(window, s.focus))
            SetFocus(nullptr);
        if (s.capture && IsDescendant(window, s.capture))
            ReleaseCapture();
    } else {
        w->style &= ~WS_DISABLED;
    }
    // The changes of focus and capture may have run handlers that destroyed the window.
    if (W(window))
        Send(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

// Looks at the window's own style only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND window)
{
    Window* w = W(window);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND window, RECT* rect)
{
    Window* w = W(window);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    if (!W(window) || !rect)
        return FALSE;
    *rect = WindowScreenRect(window);
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    if (!W(window) || !point)
        return FALSE;
    POINT o = ClientOrigin(window);
    point->x += o.x, point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    if (!W(window) || !point)
        return FALSE;
    POINT o = ClientOrigin(window);
    point->x -= o.x, point->y -= o.y;
    return TRUE;
}

// Null for either window means screen coordinates. From origin (54, 73) to origin (44, 63) each
// point moves by (10, 10), and the same offset is returned packed in two 16-bit halves. Null
// points still give the offset.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    if ((from && !W(from)) || (to && !W(to)))
        return 0;
    POINT a = from ? ClientOrigin(from) : POINT{0, 0};
    POINT b = to ? ClientOrigin(to) : POINT{0, 0};
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i)
        points[i].x += dx, points[i].y += dy;
    return (int)MAKELONG((WORD)(SHORT)dx, (WORD)(SHORT)dy);
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    if ((style & WS_CAPTION) == WS_CAPTION || (exStyle & WS_EX_DLGMODALFRAME))
        exStyle |= WS_EX_WINDOWEDGE;
    // Grows a client rectangle by the thicknesses for the style, the top including the caption.
    // The unnamed menu argument has no influence.
    RECT f = FrameOf(style, exStyle);
    rect->left -= f.left, rect->top -= f.top, rect->right += f.right, rect->bottom += f.bottom;
    return TRUE;
}

// ---- rectangles ----

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

BOOL CopyRect(RECT* dest, const RECT* source)
{
    if (!dest || !source)
        return FALSE;
    *dest = *source;
    return TRUE;
}

// A null, inverted or zero-width rectangle counts as empty.
BOOL IsRectEmpty(const RECT* rect)
{
    return !rect || rect->left >= rect->right || rect->top >= rect->bottom;
}

// Left and top belong to the rectangle, right and bottom do not, so a point on the line between
// two adjoining ones lies in just one of them.
BOOL PtInRect(const RECT* rect, POINT p)
{
    return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left += dx, rect->right += dx, rect->top += dy, rect->bottom += dy;
    return TRUE;
}

// Moves each side outwards; negative amounts shrink, and nothing stops the sides from crossing.
BOOL InflateRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    rect->left -= dx, rect->right += dx, rect->top -= dy, rect->bottom += dy;
    return TRUE;
}

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    // Built in a local first, so dest may be the same object as a or b. Rectangles that merely
    // touch, such as 0 to 10 and 10 to 20, give an empty result and FALSE.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    // An empty rectangle is left out, as its coordinates would otherwise stretch the union towards
    // a place that covers nothing.
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    if (ea) {
        *dest = *b;
        return TRUE;
    }
    if (eb) {
        *dest = *a;
        return TRUE;
    }
    *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
    return TRUE;
}

BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    // A copy, so that dest may be the same object as a.
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        // Only a full-width or full-height cut leaves a rectangle.
        if (i.left == r.left && i.right == r.right) {
            // Cutting 0 to 30 off the left of a 100-wide rectangle, at full height, leaves 30 to
            // 100. A cut through the middle or at a corner leaves a as it was. If b covers a
            // wholly, this branch moves top down to bottom and the result is empty.
            if (i.top == r.top)
                r.top = i.bottom;
            else if (i.bottom == r.bottom)
                r.bottom = i.top;
        } else if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left)
                r.left = i.right;
            else if (i.right == r.right)
                r.right = i.left;
        }
    }
    if (IsRectEmpty(&r)) {
        *dest = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b)
{
    // A null pointer equals nothing, not even another null.
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
