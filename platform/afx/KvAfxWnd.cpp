// The framework's windows: the handle maps, the framework window procedure, message-map
// routing with reflection, CDialog's modal loop and dialog data exchange.
#include "platform/afx/KvAfxWnd.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/afx/KvAfxWin.h"
#include "platform/ui/KvUiState.h"
#include "platform/win32/KvModuleEnd.h"
#include "platform/win32/KvWinResource.h"

namespace {

// The maps outlive every window object of the module: static windows detach from them at its end.
std::map<HWND, CWnd*>& Permanent() { return KvModuleSingleton<std::map<HWND, CWnd*>, struct PermanentWindows>(); }

// Temporary window objects stand for windows they do not own: at the module's end they are
// detached before they go, so that none of them touches a window (or the window table) again.
struct TemporaryWindows {
    std::map<HWND, std::unique_ptr<CWnd>> map;
    ~TemporaryWindows()
    {
        for (auto& [window, object] : map)
            object->m_hWnd = nullptr;
    }
};

std::map<HWND, std::unique_ptr<CWnd>>& Temporary()
{
    return KvModuleSingleton<TemporaryWindows, TemporaryWindows>().map;
}

// The messages being handled, innermost last. A handler that sends another message nests a second
// entry on top, and the outer one is current again once that returns.
std::vector<MSG>& CurrentMessages() { return KvModuleSingleton<std::vector<MSG>, struct CurrentMessageStack>(); }

// The object waiting for the window that is about to be created. It is set just before the create
// call and taken by OnCreateHook for the first window that appears.
CWnd* g_pendingCreate = nullptr;

}  // namespace

void KvAfxDeleteTempObjects();

namespace {

void OnCreateHook(HWND window);
BOOL OnPreTranslate(MSG* msg);

// Installs the hooks once, from whichever of Attach, CreateEx or the dialog calls comes first. The
// idle hook also sweeps out the temporary objects whose windows no longer exist.
void EnsureHooks()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    kvui::SetCreateHook(OnCreateHook);
    kvui::SetPreTranslateHook(OnPreTranslate);
    kvui::SetIdleHook([] {
        KvAfxDeleteTempObjects();
        auto& t = Temporary();
        for (auto it = t.begin(); it != t.end();)
            if (!::IsWindow(it->first)) {
                // With the handle cleared, the destructor that erase runs returns at once. The
                // iterator comes from erase, as the old one is invalid by then.
                it->second->m_hWnd = nullptr;
                it = t.erase(it);
            } else {
                ++it;
            }
    });
}

}  // namespace

struct KvAfxWndAccess {
    static void Own(CWnd* w, bool owns) { w->m_ownsWindow = owns; }
    static bool Owns(CWnd* w) { return w->m_ownsWindow; }
};

namespace {

// Ties the new window to the pending object while the create call is still running, so that the
// object already receives the messages sent during creation, WM_INITDIALOG among them.
void OnCreateHook(HWND window)
{
    CWnd* w = g_pendingCreate;
    if (!w)
        return;
    // Cleared before anything else runs, so that windows created from here on, such as a dialog's
    // controls, are not taken for the same object.
    g_pendingCreate = nullptr;
    w->Attach(window);
    kvui::Window* kw = kvui::W(window);
    if (!kw)
        return;
    w->PreSubclassWindow();
    // The procedure that was in place is kept as m_pfnSuper; DefWindowProc passes on to it what
    // the object does not handle.
    WNDPROC old = (WNDPROC)SetWindowLongPtrA(window, GWL_WNDPROC, (LONG_PTR)&CWnd::AfxWndProc);
    // The member is protected; named through a class derived from CWnd it is reached on any
    // window object, without pretending the object is of that class.
    struct Access : CWnd {
        static void SetSuper(CWnd* c, WNDPROC p) { c->*(&Access::m_pfnSuper) = p; }
    };
    Access::SetSuper(w, old);
}

BOOL OnPreTranslate(MSG* msg)
{
    // Offers the message to the objects from the target window upwards and stops after the first
    // window that is not a child. For an edit in a dialog that means the edit, then the dialog,
    // but not the dialog's owner.
    for (HWND h = msg->hwnd; h && IsWindow(h); h = GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h))
            if (w->PreTranslateMessage(msg))
                return TRUE;
        if (!(GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

// The reflected message of a child notification.
UINT Reflected(UINT message)
{
    // A listed message is moved up by OCM__BASE, which is 0x2000: WM_COMMAND, 0x0111, becomes
    // OCM_COMMAND, 0x2111. Zero tells the caller that the message is not reflected.
    switch (message) {
    case WM_COMMAND: case WM_NOTIFY: case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN: case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
    case WM_DRAWITEM: case WM_MEASUREITEM: case WM_DELETEITEM: case WM_COMPAREITEM: case WM_VKEYTOITEM:
    case WM_CHARTOITEM: case WM_HSCROLL: case WM_VSCROLL: case WM_PARENTNOTIFY:
        return OCM__BASE + message;
    }
    return 0;
}

// Whether a map entry takes the message.
bool EntryMatches(const AFX_MSGMAP_ENTRY& e, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (e.nMessage != message)
        return false;
    if (message == WM_COMMAND || message == OCM_COMMAND) {
        // Without a control handle the command comes from a menu or an accelerator. An accelerator
        // has 1 in the high word, so the code is forced to 0 and one entry serves both sources.
        UINT code = lParam ? HIWORD((DWORD)wParam) : 0;
        if (e.nCode != code)
            return false;
        // A parent tells its controls apart by the id range. A reflected command has already
        // reached the control concerned, so its id is not compared.
        if (message == WM_COMMAND) {
            UINT id = LOWORD((DWORD)wParam);
            return id >= e.nID && id <= e.nLastID;
        }
        return true;
    }
    if (message == WM_NOTIFY || message == OCM_NOTIFY) {
        const NMHDR* n = (const NMHDR*)lParam;
        // The notification code must match in both forms; the id range counts only for the
        // parent's form, as with commands.
        if (!n || e.nCode != n->code)
            return false;
        if (message == WM_NOTIFY)
            return n->idFrom >= e.nID && n->idFrom <= e.nLastID;
        return true;
    }
    return true;
}

}  // namespace

void AfxThrowUserException()
{
    throw CUserException();
}

// ---- CCmdTarget ----

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // An entry without a function ends a table, and a map without a base function ends the chain.
    // This map does both and is where the walk through the base classes stops.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code)
{
    // Every matching entry in turn, most derived first, until one takes it (the _EX forms may not).
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
            if (e->nMessage == WM_COMMAND && e->nCode == (UINT)code && id >= e->nID && id <= e->nLastID) {
                // The handler sees a command without a control handle. If it returns false, the
                // search goes on with the later entries and then the base maps.
                LRESULT r = 0;
                if (e->pfn(this, WM_COMMAND, MAKEWPARAM((WORD)id, (WORD)code), 0, &r))
                    return TRUE;
            }
    return FALSE;
}

// ---- CWnd's own map: the child notifications that it reflects by default ----

const AFX_MSGMAP* CWnd::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP* CWnd::GetThisMessageMap()
{
    typedef CWnd ThisClass;
    // These entries give a notification to the child's own object first and fall back to Default
    // when the child has none or declines. A derived class's map is searched earlier, so it can
    // take the message before any reflection happens.
    static const AFX_MSGMAP_ENTRY entries[] = {
        ON_WM_CTLCOLOR()
        ON_WM_DRAWITEM()
        ON_WM_MEASUREITEM()
        ON_WM_HSCROLL()
        ON_WM_VSCROLL()
        KV_AFX_ENTRY(WM_DELETEITEM, 0, 0, 0,
                     { auto* d = (DELETEITEMSTRUCT*)lParam; if (d && CWnd::ReflectLastMsg(d->hwndItem, result)) return TRUE;
                       *result = self->Default(); return TRUE; })
        KV_AFX_ENTRY(WM_COMPAREITEM, 0, 0, 0,
                     { auto* c = (COMPAREITEMSTRUCT*)lParam; if (c && CWnd::ReflectLastMsg(c->hwndItem, result)) return TRUE;
                       *result = self->Default(); return TRUE; })
        KV_AFX_ENTRY(WM_PARENTNOTIFY, 0, 0, 0,
                     { UINT ev = LOWORD((DWORD)wParam); if ((ev == WM_CREATE || ev == WM_DESTROY) && CWnd::ReflectLastMsg((HWND)lParam, result)) return TRUE;
                       *result = self->Default(); return TRUE; })
        {0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, entries};
    return &map;
}

// A window this object created is destroyed with it; one it merely subclassed lives on with its
// former procedure. A handle that was only stored is just dropped.
CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    HWND h = m_hWnd;
    if (m_ownsWindow && ::IsWindow(h)) {
        ::DestroyWindow(h);  // WM_NCDESTROY detaches
        // The handle is still here only if WM_NCDESTROY did not reach AfxWndProc for this object,
        // so the map entry is removed by hand.
        if (m_hWnd == h)
            Detach();
        return;
    }
    // The old procedure goes back only while AfxWndProc is still the outermost one. If someone
    // subclassed the window later, writing it here would cut that procedure out of the chain.
    if (m_pfnSuper && ::IsWindow(h) && (WNDPROC)GetWindowLongPtrA(h, GWL_WNDPROC) == &CWnd::AfxWndProc)
        SetWindowLongPtrA(h, GWL_WNDPROC, (LONG_PTR)m_pfnSuper);
    Detach();
}

// Looks up without creating, so null means that no lasting object is attached to the window.
// Routing and reflection rely on this and pass temporary objects by.
CWnd* CWnd::FromHandlePermanent(HWND window)
{
    auto& m = Permanent();
    auto it = m.find(window);
    return it == m.end() ? nullptr : it->second;
}

// Gives the attached object if there is one, else a temporary one owned by the map. The idle sweep
// deletes a temporary object after its window is gone, and Attach deletes it when a real object
// takes over, so callers must not keep the pointer.
CWnd* CWnd::FromHandle(HWND window)
{
    if (!window)
        return nullptr;
    if (CWnd* p = FromHandlePermanent(window))
        return p;
    auto& t = Temporary();
    auto it = t.find(window);
    if (it != t.end()) {
        // Handles can be reused, but an object whose window is gone is dropped here and a fresh
        // one made.
        if (::IsWindow(window))
            return it->second.get();
        t.erase(it);
    }
    auto w = std::make_unique<CWnd>();
    w->m_hWnd = window;
    CWnd* raw = w.get();
    t[window] = std::move(w);
    return raw;
}

BOOL CWnd::Attach(HWND window)
{
    EnsureHooks();
    // Keeps the pairing one to one: it fails for a null handle, for an object that already has a
    // window and for a window that already has an object.
    if (!window || m_hWnd || FromHandlePermanent(window))
        return FALSE;
    m_hWnd = window;
    Permanent()[window] = this;
    auto& t = Temporary();
    auto it = t.find(window);
    if (it != t.end()) {
        // The permanent object replaces the temporary one; pointers that FromHandle gave out for
        // this window end here.
        it->second->m_hWnd = nullptr;
        t.erase(it);
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        auto& m = Permanent();
        auto it = m.find(h);
        // The entry is erased only if it names this object, so a temporary object for the same
        // window cannot remove the permanent one.
        if (it != m.end() && it->second == this)
            m.erase(it);
    }
    m_hWnd = nullptr;
    // Ownership ends with the attachment: whoever takes the returned handle is responsible for the
    // window, and the destructor will leave it alone.
    m_ownsWindow = false;
    return h;
}

BOOL CWnd::SubclassWindow(HWND window)
{
    // The window must exist and have no object yet; Attach checks the second condition and
    // registers the object before PreSubclassWindow, which may therefore use m_hWnd.
    if (!::IsWindow(window) || !Attach(window))
        return FALSE;
    PreSubclassWindow();
    WNDPROC old = (WNDPROC)SetWindowLongPtrA(window, GWL_WNDPROC, (LONG_PTR)&CWnd::AfxWndProc);
    // If AfxWndProc was already installed, storing it as the previous procedure would make
    // DefWindowProc call back into this object without end.
    if (old != &CWnd::AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (!parent)
        return FALSE;
    HWND h = ::GetDlgItem(parent->m_hWnd, (int)id);
    return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    // The procedure is put back while m_hWnd is still set, since Detach clears it. The window
    // itself stays alive and its handle goes to the caller.
    if (m_pfnSuper)
        SetWindowLongPtrA(m_hWnd, GWL_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = nullptr;
    return Detach();
}

// The override point before creation: changes to the structure are used for the window, and FALSE
// makes CreateEx fail without creating one.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    EnsureHooks();
    if (m_hWnd)
        return FALSE;
    CREATESTRUCT cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = (LONG)style;
    cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs))
        return FALSE;
    // Set only after PreCreateWindow has run, so that a window created inside that override does
    // not get attached to this object.
    g_pendingCreate = this;
    HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, (DWORD)cs.style, cs.x, cs.y, cs.cx, cs.cy,
                               cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    // Still set only if the hook did not run, for example because the class is not registered.
    // Left in place, it would claim the next unrelated window.
    if (g_pendingCreate == this)
        g_pendingCreate = nullptr;
    if (!h) {
        // The hook may have attached the object before creation failed, and a failed create must
        // leave it without a handle so that it can be tried again.
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    // From here on the destructor destroys the window. Attach and SubclassWindow do not set this,
    // so windows taken over that way survive their object.
    m_ownsWindow = true;
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param)
{
    // The edges become a size: left 10 and right 110 give a width of 100. A child's id travels in
    // the menu parameter, as CreateWindowEx expects.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, (HMENU)(uintptr_t)id, param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  void* context)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    HWND h = m_hWnd;
    BOOL ok = ::DestroyWindow(h);
    if (m_hWnd == h && !::IsWindow(h))
        Detach();
    return ok;
}

// ---- routing ----

LRESULT CWnd::AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Looked up afresh for each message, so a window whose object has been detached falls through
    // to the system's default handling.
    CWnd* w = FromHandlePermanent(window);
    if (!w)
        return ::DefWindowProcA(window, message, wParam, lParam);
    MSG m{};
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // Default and ReflectLastMsg take their message from this stack, so it has to hold the
    // original parameters while WindowProc runs.
    CurrentMessages().push_back(m);
    LRESULT r = w->WindowProc(message, wParam, lParam);
    CurrentMessages().pop_back();
    // WM_NCDESTROY is the last message a window gets. A handler may have detached or deleted the
    // object by now, so the map is asked again, comparing the pointer without following it.
    if (message == WM_NCDESTROY && FromHandlePermanent(window) == w) {
        w->Detach();
        w->m_pfnSuper = nullptr;
        // This comes last because nothing of the object may be touched afterwards; the return
        // value is a local.
        w->PostNcDestroy();  // may delete w
    }
    return r;
}

// The pointer leads into a vector that grows with nested messages, so it must be used before
// another message is sent.
const MSG* CWnd::GetCurrentMessage()
{
    auto& v = CurrentMessages();
    return v.empty() ? nullptr : &v.back();
}

// Passes the message being handled to the previous procedure with its original parameters. Outside
// any message there is nothing to pass and the answer is 0.
LRESULT CWnd::Default()
{
    const MSG* m = GetCurrentMessage();
    if (!m)
        return 0;
    return DefWindowProc(m->message, m->wParam, m->lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window keeps its old behaviour through the previous procedure; without one the
    // system's default applies.
    if (m_pfnSuper)
        return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT local = 0;
    if (!result)
        result = &local;
    // Commands and notifications have virtual methods of their own, which try the child before
    // this window's map. The other messages go straight to the map below.
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *result = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY) {
        if (!lParam)
            return FALSE;
        *result = 0;
        // The handler writes its answer directly into *result, preset to 0, and that value goes
        // back to the control that sent the notification.
        return OnNotify(wParam, lParam, result);
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
            if (EntryMatches(*e, message, wParam, lParam)) {
                // A fresh result for each entry: one that declines leaves no value behind, and the
                // walk continues towards the base classes.
                LRESULT r = 0;
                if (e->pfn(this, message, wParam, lParam, &r)) {
                    *result = r;
                    return TRUE;
                }
            }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND control = (HWND)lParam;
    if (control) {
        // The control's own object is offered the command first, as OCM_COMMAND. A click on button
        // 5 reaches this window's entries, those whose id range contains 5, only if the button's
        // object declines.
        if (CWnd* child = FromHandlePermanent(control)) {
            LRESULT r = 0;
            if (child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r))
                return TRUE;
        }
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
            if (EntryMatches(*e, WM_COMMAND, wParam, lParam)) {
                LRESULT r = 0;
                if (e->pfn(this, WM_COMMAND, wParam, lParam, &r))
                    return TRUE;
            }
    return FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const NMHDR* n = (const NMHDR*)lParam;
    if (!n)
        return FALSE;
    // As with commands, the sender's object comes first; a notification it takes does not reach
    // this window's map.
    if (CWnd* child = FromHandlePermanent(n->hwndFrom))
        if (child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result))
            return TRUE;
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
            if (EntryMatches(*e, WM_NOTIFY, wParam, lParam))
                if (e->pfn(this, WM_NOTIFY, wParam, lParam, result))
                    return TRUE;
    return FALSE;
}

// Called on the child with its parent's message. Overriding it lets a control class handle its
// notifications without a map entry; the default looks for a reflected entry.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT reflected = Reflected(message);
    if (!reflected)
        return FALSE;
    LRESULT local = 0;
    // The reflected number differs from WM_COMMAND and WM_NOTIFY, so OnWndMsg goes directly to the
    // child's map and does not reflect again.
    return OnWndMsg(reflected, wParam, lParam, result ? result : &local);
}

// Hands the message on top of the stack to a child, so it makes sense only while the parent is
// handling that message. It answers FALSE for a window without a permanent object, and the caller
// then falls back to Default.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result)
{
    CWnd* w = FromHandlePermanent(child);
    const MSG* m = GetCurrentMessage();
    if (!w || !m)
        return FALSE;
    LRESULT local = 0;
    return w->OnChildNotify(m->message, m->wParam, m->lParam, result ? result : &local);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL deep)
{
    // Each child gets the message before its own children do. Without deep only the direct
    // children are reached.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        ::SendMessageA(c, message, wParam, lParam);
        if (deep && ::GetWindow(c, GW_CHILD)) {
            // A local object lends the handle a method to recurse with and is not attached, so the
            // window's real object stays registered. Clearing the handle makes its destructor do
            // nothing.
            CWnd tmp;
            tmp.m_hWnd = c;
            tmp.SendMessageToDescendants(message, wParam, lParam, TRUE);
            tmp.m_hWnd = nullptr;
        }
    }
}

// ---- default handlers ----

int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// These handlers ignore their arguments and pass on the message as it arrived. An override that
// calls its base with other values therefore does not change what the window sees, unless it
// writes through a pointer the message carries.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCSTR) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return (BOOL)Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnMouseHover(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }

void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar)
{
    // With no scroll bar control there is no child to ask, and the message goes straight to the
    // default.
    if (bar && ReflectLastMsg(bar->m_hWnd))
        return;
    Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar)
{
    if (bar && ReflectLastMsg(bar->m_hWnd))
        return;
    Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* control, UINT)
{
    LRESULT r = 0;
    // A dialog is also asked for its own background colour, with itself as the control, so the
    // handle test keeps it from reflecting to itself. A child's answer is the brush to paint with.
    if (control && control->m_hWnd != m_hWnd && ReflectLastMsg(control->m_hWnd, &r))
        return (HBRUSH)r;
    return (HBRUSH)Default();
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item)
{
    // For a menu item hwndItem holds a menu handle, not a window, so it must not be looked up as a
    // child.
    if (item && item->CtlType != ODT_MENU && ReflectLastMsg(item->hwndItem))
        return;
    Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item)
{
    // This structure carries no window handle, so the child is found through its id.
    if (item && item->CtlType != ODT_MENU)
        if (HWND child = ::GetDlgItem(m_hWnd, id))
            if (ReflectLastMsg(child))
                return;
    Default();
}

// ---- state and geometry ----

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    // Bits are removed first and added second, so a bit named in both ends up set. FALSE means
    // that the style already was as asked, and then the window is not touched.
    DWORD s = GetStyle(), n = (s & ~remove) | add;
    if (s == n)
        return FALSE;
    SetWindowLongPtrA(m_hWnd, GWL_STYLE, (LONG_PTR)(LONG)n);
    // Nonzero flags, such as SWP_FRAMECHANGED, make the window take notice of the new style;
    // position, size, order and activation are held fixed.
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

void CWnd::GetWindowText(CString& text) const
{
    int n = GetWindowTextLength();
    // One more byte for the terminator: "abc" has length 3 and needs 4. An empty text still gets a
    // buffer of one zero byte.
    std::vector<char> buf((size_t)n + 1, 0);
    ::GetWindowTextA(m_hWnd, buf.data(), n + 1);
    text = buf.data();
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    HWND c = ::GetDlgItem(m_hWnd, id);
    if (!c) {
        // A missing control gives the same answer as an empty one, so callers cannot tell the two
        // apart by the result.
        text.Empty();
        return 0;
    }
    int n = ::GetWindowTextLengthA(c);
    std::vector<char> buf((size_t)n + 1, 0);
    ::GetWindowTextA(c, buf.data(), n + 1);
    text = buf.data();
    // The copied text is measured, because the length reported by the system beforehand may be
    // larger than the real one.
    return text.GetLength();
}

void CWnd::SetFont(CFont* font, BOOL redraw)
{
    // Null selects the system font. The window does not take ownership, so the font object must
    // live as long as the window uses it.
    SendMessage(WM_SETFONT, (WPARAM)(font ? (HFONT)font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    HFONT f = (HFONT)SendMessage(WM_GETFONT);
    return f ? CFont::FromHandle(f) : nullptr;
}

// The rectangle is converted in place as two points, its top left and bottom right corners; a null
// window on either side stands for the screen.
void CWnd::ClientToScreen(LPRECT r) const
{
    ::MapWindowPoints(m_hWnd, nullptr, (POINT*)r, 2);
}

void CWnd::ScreenToClient(LPRECT r) const
{
    ::MapWindowPoints(nullptr, m_hWnd, (POINT*)r, 2);
}

void CWnd::MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
}

void CWnd::MapWindowPoints(CWnd* to, LPRECT rect) const
{
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, (POINT*)rect, 2);
}

// These objects carry the system's special ordering values in place of real windows. Their one use
// is as the insertAfter argument of SetWindowPos, which reads the handle from them.
const CWnd CWnd::wndTop(HWND_TOP), CWnd::wndBottom(HWND_BOTTOM), CWnd::wndTopMost(HWND_TOPMOST),
    CWnd::wndNoTopMost(HWND_NOTOPMOST);

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT me;
    ::GetWindowRect(m_hWnd, &me);
    // The whole primary screen is the fallback area, used when there is no owner or a top-level
    // window's owner is hidden.
    RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    bool child = (GetStyle() & WS_CHILD) != 0;
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    // A child is positioned in its parent's client coordinates, a top-level window in screen
    // coordinates, so the area is taken in the matching system.
    if (child && owner) {
        ::GetClientRect(owner, &around);
    } else if (owner && ::IsWindowVisible(owner)) {
        ::GetWindowRect(owner, &around);
    }
    int w = me.right - me.left, h = me.bottom - me.top;
    // With an area from 100 to 500 and a window 200 wide, x is (100 + 500 - 200) / 2 = 200,
    // leaving 100 on either side.
    int x = (around.left + around.right - w) / 2, y = (around.top + around.bottom - h) / 2;
    if (!child) {
        // Keeps a top-level window on the primary screen. The lower bound is applied last, so a
        // window larger than the screen starts at 0 and keeps its caption in reach.
        x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
        y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's owner, or for a window that has none (every child window) its parent: the
// window that hears its commands.
CWnd* CWnd::GetOwner() const
{
    if (const HWND owner = ::GetWindow(m_hWnd, GW_OWNER))
        return FromHandle(owner);
    return GetParent();
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

// Runs DoDataExchange in one direction: TRUE reads the controls into the members, FALSE fills the
// controls. A failed check arrives as an exception and becomes FALSE; members read before the
// failing control keep their new values.
BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    if (!dc)
        return 0;
    // The handle is noted before Detach separates it from the object, as the system call still
    // needs it.
    HDC h = dc->m_hDC;
    dc->Detach();
    return ::ReleaseDC(m_hWnd, h);
}

CDC* CWnd::BeginPaint(LPPAINTSTRUCT paint)
{
    return CDC::FromHandle(::BeginPaint(m_hWnd, paint));
}

// Runs messages until the dialog ends and returns its result. The counter is held by a local
// object so that it drops again on every way out, exceptions included.
int CWnd::RunModalLoop(DWORD)
{
    struct Depth {
        Depth() { ++kvui::S().modalDepth; }
        ~Depth() { --kvui::S().modalDepth; }
    } nesting;
    m_modalRunning = true;
    // The result if the window disappears without anyone having ended the dialog.
    m_modalResult = IDCANCEL;
    HWND self = m_hWnd;
    // There are three ways to end: the window is gone, the dialog was marked as ended, whose
    // result is then taken over, or EndModalLoop cleared the flag.
    auto ended = [&] {
        kvui::Window* w = kvui::W(self);
        if (!w)
            return true;
        if (w->dialog && w->dialog->ended) {
            m_modalResult = (int)w->dialog->result;
            return true;
        }
        return !m_modalRunning;
    };
    while (!ended()) {
        MSG msg;
        if (kvui::PeekAny(&msg, nullptr, 0, 0, true)) {
            if (msg.message == WM_QUIT) {
                // The quit message was meant for the whole program, so it is posted again for the
                // loop outside this one before leaving.
                PostQuitMessage((int)msg.wParam);
                break;
            }
            if (kvui::PreTranslate(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            // Waiting messages are worked off first; the idle part below runs only when the queue
            // is empty.
            continue;
        }
        if (ended())
            break;
        if (HWND owner = ::GetWindow(self, GW_OWNER))
            ::SendMessageA(owner, WM_ENTERIDLE, 0, (LPARAM)self);
        // The owner's WM_ENTERIDLE handler may have ended the dialog, so this is tested again
        // before waiting for input that may not come.
        if (ended())
            break;
        // A false answer ends the dialog with IDCANCEL in either mode; only the note on stderr is
        // limited to headless runs.
        if (!kvui::WaitInput(1000)) {
            if (kvui::Headless()) {
                char title[128] = "";
                ::GetWindowTextA(self, title, sizeof title);
                std::fprintf(stderr, "modal window \"%s\": no more input, ended with IDCANCEL\n", title);
            }
            m_modalResult = IDCANCEL;
            break;
        }
    }
    m_modalRunning = false;
    return m_modalResult;
}

// Only records the result and clears the flag. RunModalLoop returns when it next tests for the
// end, after the current handler has finished.
void CWnd::EndModalLoop(int result)
{
    m_modalResult = result;
    m_modalRunning = false;
}

// ---- dialog data exchange ----

HWND CDataExchange::PrepareCtrl(int id)
{
    // A missing control throws, so callers of this method can use the handle without a test.
    HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!h) {
        std::fprintf(stderr, "dialog data exchange: no control %d\n", id);
        AfxThrowUserException();
    }
    // Fail uses this to find the control to point the user to. It stays set until the next
    // exchange, which lets a range check that follows act on the same control.
    m_lastControl = h;
    m_lastIsEdit = false;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND h = PrepareCtrl(id);
    // Set after PrepareCtrl, which resets it.
    m_lastIsEdit = true;
    return h;
}

void CDataExchange::Fail()
{
    // Only when reading does the focus move to the offending control, with an edit's whole text
    // selected for retyping. The method then throws in both directions, so code after a call to it
    // does not run.
    if (m_bSaveAndValidate && m_lastControl && ::IsWindow(m_lastControl)) {
        ::SetFocus(m_lastControl);
        if (m_lastIsEdit)
            ::SendMessageA(m_lastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Binding happens on the first exchange, whichever its direction, and later ones skip it. In a
    // dialog that is normally the UpdateData(FALSE) in OnInitDialog.
    if (control.m_hWnd)
        return;  // bound on an earlier exchange
    HWND h = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(h)) {
        std::fprintf(stderr, "DDX_Control: control %d is bound to another window object\n", id);
        AfxThrowUserException();
    }
}

namespace {

CString TextOf(HWND h)
{
    int n = ::GetWindowTextLengthA(h);
    std::vector<char> buf((size_t)n + 1, 0);
    ::GetWindowTextA(h, buf.data(), n + 1);
    return CString(buf.data());
}

const char* SkipBlanks(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    return p;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = TextOf(h);
    else
        ::SetWindowTextA(h, value);
}

namespace {

// A number in an edit: written with format, read back by parse (which answers false for a value
// out of the type's range); text that is no such number gets complaint and fails the exchange.
template <class T, class Parse>
void ExchangeNumber(CDataExchange* dx, int id, T& value, const char* format, const char* complaint, Parse parse)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!dx->m_bSaveAndValidate) {
        char buf[64];
        std::snprintf(buf, sizeof buf, format, value);
        ::SetWindowTextA(h, buf);
        return;
    }
    CString t = TextOf(h);
    const char* p = SkipBlanks(t);
    char* end = nullptr;
    // The conversion functions set errno on overflow but do not clear it on success, so an old
    // value would reject a good number.
    errno = 0;
    T v{};
    bool ok = parse(p, &end, v);
    // Rejects a value out of range, text without digits, trailing characters and overflow. "12 "
    // passes because blanks are skipped after the number; "12x" stops at the x and fails.
    if (!ok || end == p || *SkipBlanks(end) || errno) {
        AfxMessageBox(complaint, MB_ICONEXCLAMATION);
        // Throws, so value keeps its old content after bad input.
        dx->Fail();
    }
    value = v;
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value)
{
    ExchangeNumber(dx, id, value, "%d", "Please enter an integer.", [](const char* p, char** end, int& v) {
        // Read in a wider type so that the range can be tested: 3000000000 is parsed in full,
        // found greater than INT_MAX and refused instead of being stored cut down.
        long long x = std::strtoll(p, end, 10);
        v = (int)x;
        return x >= INT_MIN && x <= INT_MAX;
    });
}

void DDX_Text(CDataExchange* dx, int id, long& value)
{
    // Goes through the int form, so the same range and the same complaint apply.
    int v = (int)value;
    DDX_Text(dx, id, v);
    value = v;
}

void DDX_Text(CDataExchange* dx, int id, UINT& value)
{
    ExchangeNumber(dx, id, value, "%u", "Please enter a positive integer.", [](const char* p, char** end, UINT& v) {
        *end = const_cast<char*>(p);
        // strtoull would accept "-1" and wrap it to a huge value, so a minus sign is refused
        // beforehand. The end pointer is already set at that point because the caller reads it.
        if (*p == '-')
            return false;
        unsigned long long x = std::strtoull(p, end, 10);
        v = (UINT)x;
        return x <= 0xFFFFFFFFull;
    });
}

void DDX_Text(CDataExchange* dx, int id, double& value)
{
    ExchangeNumber(dx, id, value, "%.15g", "Please enter a number.", [](const char* p, char** end, double& v) {
        // There is no range to test here: an overflow such as 1e999 sets errno, which
        // ExchangeNumber checks.
        v = std::strtod(p, end);
        return true;
    });
}

namespace {

// A value out of its range: the framework's message, then the exchange fails on its control.
template <class T>
void CheckRange(CDataExchange* dx, T value, T minimum, T maximum, const char* format)
{
    // Both limits are allowed values, and nothing is checked while the controls are being filled.
    // The check must directly follow the exchange of its control, since Fail goes to the control
    // prepared last.
    if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return;
    CString msg;
    msg.Format(format, minimum, maximum);
    AfxMessageBox(msg, MB_ICONEXCLAMATION);
    dx->Fail();
}

}  // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum)
{
    CheckRange(dx, value, minimum, maximum, "Please enter an integer between %d and %d.");
}

// ---- CDialog ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEA((WORD)templateId)), m_nIDHelp(templateId), m_pParentWnd(parent)
{
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    // Creating a dialog does not mark the window as owned, so CWnd's destructor would only detach
    // from it and leave it on screen.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        // A modeless dialog still up when its object goes: it goes too.
        HWND h = m_hWnd;
        ::DestroyWindow(h);
        if (m_hWnd == h)
            Detach();
    }
}

BOOL CDialog::InitModalIndirect(const KvDialogTemplate* dialog, CWnd* parent)
{
    // Only the pointer is kept, so the template must stay alive until the dialog has been created.
    // It takes precedence over a template name.
    m_lpDialogTemplate = dialog;
    if (parent)
        m_pParentWnd = parent;
    return dialog != nullptr;
}

const KvDialogTemplate* CDialog::ResolveTemplate() const
{
    if (m_lpDialogTemplate)
        return m_lpDialogTemplate;
    if (!m_lpszTemplateName)
        return nullptr;
    // The module's resource handle is tried first, then a search without a module.
    const KvDialogTemplate* t = KvFindDialogTemplate(AfxGetResourceHandle(), m_lpszTemplateName);
    if (!t)
        t = KvFindDialogTemplate(nullptr, m_lpszTemplateName);
    return t;
}

namespace {

// The framework centres a dialog box its initialisation left where the template put it: one
// still hidden, not a child, whose owner is disabled (as a modal box's is) or that has none, and
// whose template asks for no placement of its own.
void CentreIfNotPlaced(CDialog* dialog, const RECT& before, DWORD styleBefore)
{
    // OnInitDialog has already run and may have destroyed the window, shown it or moved it; each
    // of these leaves the position as it is.
    HWND window = dialog->m_hWnd;
    if (!window || !::IsWindow(window) || (styleBefore & WS_VISIBLE))
        return;
    const DWORD style = dialog->GetStyle();
    if (style & (WS_VISIBLE | WS_CHILD | DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN))
        return;
    RECT now;
    ::GetWindowRect(window, &now);
    // Only the top left corner is compared, so a dialog that merely changed its size is still
    // centred.
    if (now.left != before.left || now.top != before.top)
        return;
    HWND owner = ::GetWindow(window, GW_OWNER);
    if (owner && ::IsWindowEnabled(owner))
        return;
    dialog->CenterWindow();
}

}  // namespace

INT_PTR CDialog::DialogProc(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        if (auto* d = dynamic_cast<CDialog*>(FromHandlePermanent(window))) {
            // Position and style are noted before OnInitDialog, so that what it changed can be
            // told from what the template set.
            RECT before;
            ::GetWindowRect(window, &before);
            const DWORD styleBefore = d->GetStyle();
            const BOOL focus = d->OnInitDialog();
            CentreIfNotPlaced(d, before, styleBefore);
            // TRUE lets the system put the focus on the first control; FALSE says that
            // OnInitDialog placed it itself.
            return focus;
        }
    return FALSE;
}

BOOL CDialog::CreateIndirect(const KvDialogTemplate* dialog, CWnd* parent)
{
    EnsureHooks();
    if (!dialog || m_hWnd)
        return FALSE;
    if (parent)
        m_pParentWnd = parent;
    // The hook must have attached this object before WM_INITDIALOG, because DialogProc finds the
    // dialog through the permanent map.
    g_pendingCreate = this;
    HWND h = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), dialog, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr,
                                          DialogProc, (LPARAM)this);
    if (g_pendingCreate == this)
        g_pendingCreate = nullptr;
    if (!h) {
        if (m_hWnd)
            Detach();
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    // The id travels as a pointer value in place of a name, so both forms share one path.
    return Create(MAKEINTRESOURCEA((WORD)templateId), parent);
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent)
{
    m_lpszTemplateName = templateName;
    const KvDialogTemplate* t = ResolveTemplate();
    if (!t) {
        std::fprintf(stderr, "CDialog::Create: no dialog template\n");
        return FALSE;
    }
    return CreateIndirect(t, parent);
}

INT_PTR CDialog::DoModal()
{
    EnsureHooks();
    const KvDialogTemplate* t = ResolveTemplate();
    // -1 means that the dialog did not run, either for lack of a template or because this object
    // already has a window.
    if (!t || m_hWnd) {
        if (!t)
            std::fprintf(stderr, "CDialog::DoModal: no dialog template\n");
        return -1;
    }
    HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    // Without a parent the application's main window stands in, and failing that the active
    // window.
    if (!parent) {
        CWnd* main = AfxGetMainWnd();
        parent = main && main->m_hWnd ? main->m_hWnd : ::GetActiveWindow();
    }
    // An owner must be a top-level window, so a parent that is itself a child, such as a panel, is
    // replaced by the window at the top of its chain.
    HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
    // Remembers whether this call disables the owner. If an outer modal dialog already has, the
    // owner stays disabled when this one ends.
    bool disabled = owner && ::IsWindowEnabled(owner);
    if (disabled)
        ::EnableWindow(owner, FALSE);
    // The template is shared and constant, so a copy is changed. Without WS_VISIBLE the dialog
    // stays hidden until OnInitDialog and the centring are done, and does not jump on screen.
    KvDialogTemplate copy = *t;
    copy.style &= ~WS_VISIBLE;
    m_modal = true;
    g_pendingCreate = this;
    HWND h = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), &copy, owner, DialogProc, (LPARAM)this);
    if (g_pendingCreate == this)
        g_pendingCreate = nullptr;
    INT_PTR result = -1;
    if (h && ::IsWindow(h)) {
        kvui::Window* w = kvui::W(h);
        // OnInitDialog may already have ended the dialog. It is then not shown, and RunModalLoop
        // returns the recorded result on its first test.
        if (!(w && w->dialog && w->dialog->ended)) {
            ::ShowWindow(h, SW_SHOWNORMAL);
            HWND f = ::GetFocus();
            // A focus that OnInitDialog set inside the dialog is respected; otherwise the first
            // tab stop gets it.
            if ((!f || !::IsChild(h, f)) && ::IsWindow(h))
                if (HWND first = ::GetNextDlgTabItem(h, nullptr, FALSE))
                    kvui::SetDialogFocus(h, first);
        }
        result = RunModalLoop(0);
    }
    // The owner is enabled before the dialog is destroyed, because the system does not activate a
    // disabled window and would pick some other one.
    if (disabled && ::IsWindow(owner))
        ::EnableWindow(owner, TRUE);
    if (h && ::IsWindow(h)) {
        if (owner && ::IsWindow(owner) && ::GetActiveWindow() == h)
            ::SetActiveWindow(owner);
        ::DestroyWindow(h);
    }
    if (m_hWnd && !::IsWindow(m_hWnd))
        Detach();
    m_modal = false;
    return result;
}

void CDialog::EndDialog(int result)
{
    if (!m_hWnd)
        return;
    ::EndDialog(m_hWnd, result);
    // A modal dialog is destroyed by DoModal after its loop ends. A modeless one is only hidden
    // here, and its window lasts until it is destroyed or its object goes.
    if (m_modal)
        EndModalLoop(result);
    else
        ::ShowWindow(m_hWnd, SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    // Fills the controls from the members and binds the control members, so an override calls this
    // before it uses them.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When a check fails, the dialog stays open with the focus on the control concerned.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The message map goes first, so an entry for IDOK or IDCANCEL replaces the default below.
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    // BN_CLICKED is 0, so a command without a control handle counts as a click and reaches OnOK or
    // OnCancel too.
    UINT code = lParam ? HIWORD((DWORD)wParam) : 0;
    if (code == BN_CLICKED) {
        switch (LOWORD((DWORD)wParam)) {
        case IDOK: OnOK(); return TRUE;
        case IDCANCEL: OnCancel(); return TRUE;
        }
    }
    // What neither the dialog nor its controls took is offered to the application object.
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(LOWORD((DWORD)wParam), (int)code);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Only messages for this dialog or a window inside it are considered, so that it does not
    // consume the keys of others.
    if (!m_hWnd || !msg->hwnd || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)))
        return FALSE;
    // Handles Tab, the arrow keys, Enter and Esc. TRUE means that the message has been dealt with
    // and must not be dispatched again.
    return ::IsDialogMessageA(m_hWnd, msg);
}

BOOL CDialog::OnCmdMsg(UINT id, int code)
{
    if (CWnd::OnCmdMsg(id, code))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, code);
}

// ---- message boxes ----

int AfxMessageBox(LPCSTR text, UINT type, UINT)
{
    CWnd* main = AfxGetMainWnd();
    HWND owner = main && main->m_hWnd ? main->m_hWnd : ::GetActiveWindow();
    CWinApp* app = AfxGetApp();
    // With a null caption the system shows its own default title.
    LPCSTR caption = app && app->m_pszAppName ? app->m_pszAppName : nullptr;
    return ::MessageBoxA(owner, text, caption, type);
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    char buf[1024] = "";
    // If the string is not found the text stays empty and the box still appears; one longer than
    // the buffer is cut off.
    LoadStringA(AfxGetResourceHandle(), promptId, buf, sizeof buf);
    return AfxMessageBox(buf, type, helpId == (UINT)-1 ? promptId : helpId);
}
