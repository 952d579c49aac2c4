// The application framework's windows: CWnd over a window handle, message maps, command and
// notification routing with reflection to the child that sent them, CDialog with dialog data
// exchange and AfxMessageBox; CStringList (KvAfxStringList.h) comes with it.
//
// Message maps: a class declares DECLARE_MESSAGE_MAP() and lists its handlers between
// BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP() with the ON_* entries below; the first
// entry of the most derived class that matches a message wins. Anything a map does not handle
// goes to DefWindowProc (the window's original procedure). WindowProc and OnWndMsg are virtual
// for classes that want every message.
#pragma once

#include "platform/afx/KvAfxGdi.h"
#include "platform/afx/KvAfxString.h"
#include "platform/afx/KvAfxStringList.h"
#include "platform/ui/KvUiWindows.h"

#include <stdexcept>

#define afx_msg

// The framework's standard command ids.
#define ID_CONTEXT_HELP 0xE145
#define ID_HELP 0xE146
#define ID_DEFAULT_HELP 0xE147
#define ID_HELP_INDEX 0xE142
#define ID_HELP_FINDER 0xE143

class CCmdTarget;
class CWnd;
class CDataExchange;
class CScrollBar;
class CMenu;

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // WM_*, or OCM_* for reflected messages
    UINT nCode;     // notification code of WM_COMMAND/WM_NOTIFY entries
    UINT nID;       // control id range of WM_COMMAND/WM_NOTIFY entries
    UINT nLastID;
    // Calls the handler; answers FALSE when the handler declined (the _EX and ON_NOTIFY forms),
    // so that routing goes on.
    BOOL (*pfn)(CCmdTarget* self, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                         \
protected:                                            \
    static const AFX_MSGMAP* GetThisMessageMap();     \
    const AFX_MSGMAP* GetMessageMap() const override; \
                                                      \
private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                              \
    {                                                                            \
        using ThisClass [[maybe_unused]] = theClass;                             \
        typedef baseClass TheBaseClass;                                          \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                               \
    {0, 0, 0, 0, nullptr}};                                                             \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, _messageEntries}; \
    return &messageMap;                                                                 \
    }

// One entry: msg, code, id range, then the body run with `self` (ThisClass*), wParam, lParam,
// `result` (LRESULT*). The body answers TRUE (handled) unless it says otherwise.
#define KV_AFX_ENTRY(msg, code, id, lastId, body)                                          \
    {(UINT)(msg), (UINT)(code), (UINT)(id), (UINT)(lastId),                                \
     [](CCmdTarget* w_, UINT message_, WPARAM wParam, LPARAM lParam, LRESULT* result) -> BOOL { \
         ThisClass* self = static_cast<ThisClass*>(w_);                                    \
         (void)self, (void)message_, (void)wParam, (void)lParam, (void)result;             \
         body                                                                              \
     }},

#define KV_AFX_POINT(l) CPoint((int)(SHORT)LOWORD((DWORD)(l)), (int)(SHORT)HIWORD((DWORD)(l)))

// ---- window messages ----
#define ON_WM_CREATE() KV_AFX_ENTRY(WM_CREATE, 0, 0, 0, *result = self->OnCreate((LPCREATESTRUCT)lParam); return TRUE;)
#define ON_WM_DESTROY() KV_AFX_ENTRY(WM_DESTROY, 0, 0, 0, self->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() KV_AFX_ENTRY(WM_NCDESTROY, 0, 0, 0, self->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() KV_AFX_ENTRY(WM_CLOSE, 0, 0, 0, self->OnClose(); return TRUE;)
#define ON_WM_PAINT() KV_AFX_ENTRY(WM_PAINT, 0, 0, 0, self->OnPaint(); return TRUE;)
#define ON_WM_NCPAINT() KV_AFX_ENTRY(WM_NCPAINT, 0, 0, 0, self->OnNcPaint(); return TRUE;)
#define ON_WM_ERASEBKGND() \
    KV_AFX_ENTRY(WM_ERASEBKGND, 0, 0, 0, *result = self->OnEraseBkgnd(CDC::FromHandle((HDC)wParam)); return TRUE;)
#define ON_WM_SIZE() \
    KV_AFX_ENTRY(WM_SIZE, 0, 0, 0, self->OnSize((UINT)wParam, (SHORT)LOWORD((DWORD)lParam), (SHORT)HIWORD((DWORD)lParam)); return TRUE;)
#define ON_WM_MOVE() \
    KV_AFX_ENTRY(WM_MOVE, 0, 0, 0, self->OnMove((SHORT)LOWORD((DWORD)lParam), (SHORT)HIWORD((DWORD)lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGING() KV_AFX_ENTRY(WM_WINDOWPOSCHANGING, 0, 0, 0, self->OnWindowPosChanging((WINDOWPOS*)lParam); return TRUE;)
#define ON_WM_WINDOWPOSCHANGED() KV_AFX_ENTRY(WM_WINDOWPOSCHANGED, 0, 0, 0, self->OnWindowPosChanged((WINDOWPOS*)lParam); return TRUE;)
#define ON_WM_GETMINMAXINFO() KV_AFX_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, self->OnGetMinMaxInfo((MINMAXINFO*)lParam); return TRUE;)
#define ON_WM_SHOWWINDOW() KV_AFX_ENTRY(WM_SHOWWINDOW, 0, 0, 0, self->OnShowWindow((BOOL)wParam, (UINT)lParam); return TRUE;)
#define ON_WM_ENABLE() KV_AFX_ENTRY(WM_ENABLE, 0, 0, 0, self->OnEnable((BOOL)wParam); return TRUE;)
#define ON_WM_SETFOCUS() KV_AFX_ENTRY(WM_SETFOCUS, 0, 0, 0, self->OnSetFocus(CWnd::FromHandle((HWND)wParam)); return TRUE;)
#define ON_WM_KILLFOCUS() KV_AFX_ENTRY(WM_KILLFOCUS, 0, 0, 0, self->OnKillFocus(CWnd::FromHandle((HWND)wParam)); return TRUE;)
#define ON_WM_ACTIVATE() \
    KV_AFX_ENTRY(WM_ACTIVATE, 0, 0, 0, self->OnActivate(LOWORD((DWORD)wParam), CWnd::FromHandle((HWND)lParam), HIWORD((DWORD)wParam)); return TRUE;)
#define ON_WM_MOUSEACTIVATE() \
    KV_AFX_ENTRY(WM_MOUSEACTIVATE, 0, 0, 0, *result = self->OnMouseActivate(CWnd::FromHandle((HWND)wParam), LOWORD((DWORD)lParam), HIWORD((DWORD)lParam)); return TRUE;)
#define ON_WM_TIMER() KV_AFX_ENTRY(WM_TIMER, 0, 0, 0, self->OnTimer((UINT_PTR)wParam); return TRUE;)
#define ON_WM_CAPTURECHANGED() KV_AFX_ENTRY(WM_CAPTURECHANGED, 0, 0, 0, self->OnCaptureChanged(CWnd::FromHandle((HWND)lParam)); return TRUE;)
#define ON_WM_CANCELMODE() KV_AFX_ENTRY(WM_CANCELMODE, 0, 0, 0, self->OnCancelMode(); return TRUE;)
#define ON_WM_SYSCOLORCHANGE() KV_AFX_ENTRY(WM_SYSCOLORCHANGE, 0, 0, 0, self->OnSysColorChange(); return TRUE;)
#define ON_WM_SETTINGCHANGE() KV_AFX_ENTRY(WM_SETTINGCHANGE, 0, 0, 0, self->OnSettingChange((UINT)wParam, (LPCSTR)lParam); return TRUE;)
#define ON_WM_SYSCOMMAND() KV_AFX_ENTRY(WM_SYSCOMMAND, 0, 0, 0, self->OnSysCommand((UINT)wParam, lParam); return TRUE;)
#define ON_WM_CONTEXTMENU() \
    KV_AFX_ENTRY(WM_CONTEXTMENU, 0, 0, 0, self->OnContextMenu(CWnd::FromHandle((HWND)wParam), KV_AFX_POINT(lParam)); return TRUE;)
#define ON_WM_HELPINFO() KV_AFX_ENTRY(WM_HELP, 0, 0, 0, *result = self->OnHelpInfo((HELPINFO*)lParam); return TRUE;)
#define ON_WM_NCHITTEST() KV_AFX_ENTRY(WM_NCHITTEST, 0, 0, 0, *result = (LRESULT)self->OnNcHitTest(KV_AFX_POINT(lParam)); return TRUE;)
#define ON_WM_SETCURSOR() \
    KV_AFX_ENTRY(WM_SETCURSOR, 0, 0, 0, *result = self->OnSetCursor(CWnd::FromHandle((HWND)wParam), (SHORT)LOWORD((DWORD)lParam), HIWORD((DWORD)lParam)); return TRUE;)
#define ON_WM_GETDLGCODE() KV_AFX_ENTRY(WM_GETDLGCODE, 0, 0, 0, *result = (LRESULT)self->OnGetDlgCode(); return TRUE;)
#define ON_WM_STYLECHANGED() KV_AFX_ENTRY(WM_STYLECHANGED, 0, 0, 0, self->OnStyleChanged((int)wParam, (LPSTYLESTRUCT)lParam); return TRUE;)

// mouse: OnXxx(UINT flags, CPoint point)
#define KV_AFX_MOUSE(msg, fn) KV_AFX_ENTRY(msg, 0, 0, 0, self->fn((UINT)wParam, KV_AFX_POINT(lParam)); return TRUE;)
#define ON_WM_MOUSEMOVE() KV_AFX_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() KV_AFX_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() KV_AFX_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KV_AFX_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KV_AFX_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() KV_AFX_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() KV_AFX_MOUSE(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() KV_AFX_MOUSE(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() KV_AFX_MOUSE(WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEWHEEL()                                                                    \
    KV_AFX_ENTRY(WM_MOUSEWHEEL, 0, 0, 0,                                                      \
                 *result = self->OnMouseWheel(LOWORD((DWORD)wParam), (short)HIWORD((DWORD)wParam), \
                                              KV_AFX_POINT(lParam));                          \
                 return TRUE;)
#define ON_WM_MOUSELEAVE() KV_AFX_ENTRY(WM_MOUSELEAVE, 0, 0, 0, self->OnMouseLeave(); return TRUE;)
#define ON_WM_MOUSEHOVER() KV_AFX_MOUSE(WM_MOUSEHOVER, OnMouseHover)

// keys: OnXxx(UINT nChar, UINT nRepCnt, UINT nFlags)
#define KV_AFX_KEY(msg, fn)                                                                       \
    KV_AFX_ENTRY(msg, 0, 0, 0,                                                                    \
                 self->fn((UINT)wParam, LOWORD((DWORD)lParam), HIWORD((DWORD)lParam)); return TRUE;)
#define ON_WM_KEYDOWN() KV_AFX_KEY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() KV_AFX_KEY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() KV_AFX_KEY(WM_CHAR, OnChar)
#define ON_WM_SYSKEYDOWN() KV_AFX_KEY(WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSKEYUP() KV_AFX_KEY(WM_SYSKEYUP, OnSysKeyUp)
#define ON_WM_SYSCHAR() KV_AFX_KEY(WM_SYSCHAR, OnSysChar)

// scrolling: OnHScroll(UINT code, UINT pos, CScrollBar* bar)
#define ON_WM_HSCROLL()                                                                     \
    KV_AFX_ENTRY(WM_HSCROLL, 0, 0, 0,                                                       \
                 self->OnHScroll(LOWORD((DWORD)wParam), (SHORT)HIWORD((DWORD)wParam),      \
                                 (CScrollBar*)CWnd::FromHandle((HWND)lParam)); return TRUE;)
#define ON_WM_VSCROLL()                                                                     \
    KV_AFX_ENTRY(WM_VSCROLL, 0, 0, 0,                                                       \
                 self->OnVScroll(LOWORD((DWORD)wParam), (SHORT)HIWORD((DWORD)wParam),      \
                                 (CScrollBar*)CWnd::FromHandle((HWND)lParam)); return TRUE;)

// child controls, to the parent: OnCtlColor(CDC*, CWnd* control, UINT CTLCOLOR_*), OnDrawItem(int id,
// LPDRAWITEMSTRUCT), OnMeasureItem(int id, LPMEASUREITEMSTRUCT)
#define ON_WM_CTLCOLOR()                                                                      \
    KV_AFX_ENTRY(WM_CTLCOLORMSGBOX, 0, 0, 0, *result = (LRESULT)self->OnCtlColor(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), CTLCOLOR_MSGBOX); return TRUE;) \
    KV_AFX_ENTRY(WM_CTLCOLOREDIT, 0, 0, 0, *result = (LRESULT)self->OnCtlColor(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), CTLCOLOR_EDIT); return TRUE;) \
    KV_AFX_ENTRY(WM_CTLCOLORLISTBOX, 0, 0, 0, *result = (LRESULT)self->OnCtlColor(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), CTLCOLOR_LISTBOX); return TRUE;) \
    KV_AFX_ENTRY(WM_CTLCOLORBTN, 0, 0, 0, *result = (LRESULT)self->OnCtlColor(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), CTLCOLOR_BTN); return TRUE;) \
    KV_AFX_ENTRY(WM_CTLCOLORDLG, 0, 0, 0, *result = (LRESULT)self->OnCtlColor(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), CTLCOLOR_DLG); return TRUE;) \
    KV_AFX_ENTRY(WM_CTLCOLORSCROLLBAR, 0, 0, 0, *result = (LRESULT)self->OnCtlColor(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), CTLCOLOR_SCROLLBAR); return TRUE;) \
    KV_AFX_ENTRY(WM_CTLCOLORSTATIC, 0, 0, 0, *result = (LRESULT)self->OnCtlColor(CDC::FromHandle((HDC)wParam), CWnd::FromHandle((HWND)lParam), CTLCOLOR_STATIC); return TRUE;)
#define ON_WM_DRAWITEM() KV_AFX_ENTRY(WM_DRAWITEM, 0, 0, 0, self->OnDrawItem((int)wParam, (LPDRAWITEMSTRUCT)lParam); *result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM() KV_AFX_ENTRY(WM_MEASUREITEM, 0, 0, 0, self->OnMeasureItem((int)wParam, (LPMEASUREITEMSTRUCT)lParam); *result = TRUE; return TRUE;)

// reflected to the control itself: HBRUSH CtlColor(CDC*, UINT), void DrawItem/MeasureItem
// (as their virtuals), void HScroll(UINT code, UINT pos)
#define KV_AFX_CTLCOLOR_REFLECT(ocm, kind) \
    KV_AFX_ENTRY(ocm, 0, 0, 0, HBRUSH b_ = self->CtlColor(CDC::FromHandle((HDC)wParam), kind); if (!b_) return FALSE; *result = (LRESULT)b_; return TRUE;)
#define ON_WM_CTLCOLOR_REFLECT()                                  \
    KV_AFX_CTLCOLOR_REFLECT(OCM_CTLCOLORMSGBOX, CTLCOLOR_MSGBOX)  \
    KV_AFX_CTLCOLOR_REFLECT(OCM_CTLCOLOREDIT, CTLCOLOR_EDIT)      \
    KV_AFX_CTLCOLOR_REFLECT(OCM_CTLCOLORLISTBOX, CTLCOLOR_LISTBOX) \
    KV_AFX_CTLCOLOR_REFLECT(OCM_CTLCOLORBTN, CTLCOLOR_BTN)        \
    KV_AFX_CTLCOLOR_REFLECT(OCM_CTLCOLORDLG, CTLCOLOR_DLG)        \
    KV_AFX_CTLCOLOR_REFLECT(OCM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR) \
    KV_AFX_CTLCOLOR_REFLECT(OCM_CTLCOLORSTATIC, CTLCOLOR_STATIC)
#define ON_WM_DRAWITEM_REFLECT() KV_AFX_ENTRY(OCM_DRAWITEM, 0, 0, 0, self->DrawItem((LPDRAWITEMSTRUCT)lParam); *result = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM_REFLECT() KV_AFX_ENTRY(OCM_MEASUREITEM, 0, 0, 0, self->MeasureItem((LPMEASUREITEMSTRUCT)lParam); *result = TRUE; return TRUE;)
#define ON_WM_HSCROLL_REFLECT() KV_AFX_ENTRY(OCM_HSCROLL, 0, 0, 0, self->HScroll(LOWORD((DWORD)wParam), (SHORT)HIWORD((DWORD)wParam)); return TRUE;)
#define ON_WM_VSCROLL_REFLECT() KV_AFX_ENTRY(OCM_VSCROLL, 0, 0, 0, self->VScroll(LOWORD((DWORD)wParam), (SHORT)HIWORD((DWORD)wParam)); return TRUE;)

// any message: LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(msg, fn) KV_AFX_ENTRY(msg, 0, 0, 0, *result = self->fn(wParam, lParam); return TRUE;)

// ---- commands and notifications ----
// WM_COMMAND from menus/accelerators/controls: void fn()
#define ON_COMMAND(id, fn) KV_AFX_ENTRY(WM_COMMAND, 0, id, id, self->fn(); return TRUE;)
#define ON_COMMAND_RANGE(id, lastId, fn) KV_AFX_ENTRY(WM_COMMAND, 0, id, lastId, self->fn((UINT)LOWORD((DWORD)wParam)); return TRUE;)
#define ON_COMMAND_EX(id, fn) KV_AFX_ENTRY(WM_COMMAND, 0, id, id, return self->fn((UINT)LOWORD((DWORD)wParam));)
// a control's notification code: void fn()
#define ON_CONTROL(code, id, fn) KV_AFX_ENTRY(WM_COMMAND, code, id, id, self->fn(); return TRUE;)
#define ON_CONTROL_RANGE(code, id, lastId, fn) KV_AFX_ENTRY(WM_COMMAND, code, id, lastId, self->fn((UINT)LOWORD((DWORD)wParam)); return TRUE;)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(5, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(6, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(7, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(0x0100, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(0x0200, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(0x0300, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(0x0400, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(0x0501, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(0, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(1, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(1, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(2, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(4, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(5, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(1, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(2, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(3, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(4, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(5, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(6, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(7, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(8, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(9, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(10, id, fn)
// WM_NOTIFY: void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, fn) KV_AFX_ENTRY(WM_NOTIFY, code, id, id, self->fn((NMHDR*)lParam, result); return TRUE;)
#define ON_NOTIFY_RANGE(code, id, lastId, fn) \
    KV_AFX_ENTRY(WM_NOTIFY, code, id, lastId, self->fn((UINT)((NMHDR*)lParam)->idFrom, (NMHDR*)lParam, result); return TRUE;)
#define ON_NOTIFY_EX(code, id, fn) KV_AFX_ENTRY(WM_NOTIFY, code, id, id, return self->fn((UINT)((NMHDR*)lParam)->idFrom, (NMHDR*)lParam, result);)
// Reflected to the control: void fn() / BOOL fn() (FALSE lets the parent handle it too),
// void fn(NMHDR*, LRESULT*) / BOOL fn(NMHDR*, LRESULT*).
#define ON_CONTROL_REFLECT(code, fn) KV_AFX_ENTRY(OCM_COMMAND, code, 0, 0, self->fn(); return TRUE;)
#define ON_CONTROL_REFLECT_EX(code, fn) KV_AFX_ENTRY(OCM_COMMAND, code, 0, 0, return self->fn();)
#define ON_NOTIFY_REFLECT(code, fn) KV_AFX_ENTRY(OCM_NOTIFY, code, 0, 0, self->fn((NMHDR*)lParam, result); return TRUE;)
#define ON_NOTIFY_REFLECT_EX(code, fn) KV_AFX_ENTRY(OCM_NOTIFY, code, 0, 0, return self->fn((NMHDR*)lParam, result);)

// Thrown by dialog data exchange when a field fails validation (UpdateData answers FALSE).
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "dialog data validation failed"; }
};
[[noreturn]] void AfxThrowUserException();

// The framework's base of everything with a message map: windows and the application object
// (commands a dialog does not handle go on to the application, as ID_HELP does).
class CCmdTarget {
public:
    CCmdTarget() = default;
    virtual ~CCmdTarget() = default;
    // Runs the command handler of this object's map for the id and notification code (0 for
    // menu commands and button clicks); FALSE when there is none.
    virtual BOOL OnCmdMsg(UINT id, int code);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---- CWnd ----
class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    // A wrapper that only names the handle (the wndTop ... constants): not in the handle map.
    explicit CWnd(HWND window) { m_hWnd = window; }
    virtual ~CWnd();  // destroys the window if this object still owns it
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    bool operator==(const CWnd& other) const { return other.m_hWnd == m_hWnd; }
    bool operator!=(const CWnd& other) const { return other.m_hWnd != m_hWnd; }

    // The permanent object of a window, else a temporary one (owned by the framework, freed at
    // the next idle of the message loop); null for a null handle.
    static CWnd* FromHandle(HWND window);
    static CWnd* FromHandlePermanent(HWND window);
    // Binds this object to the window (permanent map); messages are not routed through it
    // (use SubclassWindow for that).
    BOOL Attach(HWND window);
    HWND Detach();
    // Routes the window's messages through this object (WindowProc); the window's previous
    // procedure becomes this object's DefWindowProc. Calls PreSubclassWindow first.
    BOOL SubclassWindow(HWND window);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* context = nullptr);
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                          int x, int y, int width, int height, HWND parent, HMENU idOrMenu,
                          LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual void PreSubclassWindow() {}
    // Called after WM_NCDESTROY, when the window is gone; the object may delete itself here.
    virtual void PostNcDestroy() {}

    // ---- message routing ----
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The message map walk (reflection and the WM_COMMAND/WM_NOTIFY routing included);
    // FALSE when nothing handled the message.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A child's notification (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*, WM_DRAWITEM, WM_MEASUREITEM,
    // WM_DELETEITEM, WM_COMPAREITEM, WM_HSCROLL/VSCROLL, WM_PARENTNOTIFY) comes to the child's
    // object here first; the default reflects it as OCM_* through the child's message map.
    // TRUE: the child handled it and the parent does not.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
    // Calls DefWindowProc with the message being handled.
    LRESULT Default();
    static const MSG* GetCurrentMessage();
    // The framework's window procedure of subclassed windows.
    static LRESULT AfxWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::PostMessageA(m_hWnd, message, wParam, lParam);
    }
    void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

    // ---- state ----
    DWORD GetStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_STYLE); }
    DWORD GetExStyle() const { return (DWORD)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    // An object without a window keeps its enabled state itself (the host's main window object
    // stands for a window the host owns); answers whether it was disabled before.
    BOOL EnableWindow(BOOL enable = TRUE)
    {
        if (!m_hWnd) {
            BOOL wasDisabled = !m_enabledWithoutWindow;
            m_enabledWithoutWindow = enable != FALSE;
            return wasDisabled;
        }
        return ::EnableWindow(m_hWnd, enable);
    }
    BOOL IsWindowEnabled() const { return m_hWnd ? ::IsWindowEnabled(m_hWnd) : m_enabledWithoutWindow; }
    BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
    BOOL IsChild(const CWnd* window) const { return window && ::IsChild(m_hWnd, window->m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }

    void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
    int GetWindowText(LPSTR text, int count) const { return ::GetWindowTextA(m_hWnd, text, count); }
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;

    // ---- geometry ----
    void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
    void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
    void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
    void ClientToScreen(LPRECT r) const;
    void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
    void ScreenToClient(LPRECT r) const;
    void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const;
    void MapWindowPoints(CWnd* to, LPRECT rect) const;
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, x, y, width, height, repaint);
    }
    void MoveWindow(LPCRECT rect, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
    }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    void CenterWindow(CWnd* alternateOwner = nullptr);
    static const CWnd wndTop, wndBottom, wndTopMost, wndNoTopMost;

    // ---- relations ----
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
    CWnd* GetOwner() const;
    CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
    CWnd* GetNextWindow(UINT cmd = GW_HWNDNEXT) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
    CWnd* GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    void GetDlgItem(int id, HWND* window) const { *window = ::GetDlgItem(m_hWnd, id); }
    CWnd* ChildWindowFromPoint(POINT p) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, p)); }
    CWnd* ChildWindowFromPoint(POINT p, UINT flags) const
    {
        return FromHandle(::ChildWindowFromPointEx(m_hWnd, p, flags));
    }
    static CWnd* WindowFromPoint(POINT p) { return FromHandle(::WindowFromPoint(p)); }
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const;

    // ---- dialog items ----
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
    }
    void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
    int GetDlgItemText(int id, LPSTR text, int count) const { return (int)::GetDlgItemTextA(m_hWnd, id, text, count); }
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
    }
    void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
    UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
    void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange*) {}

    // ---- painting ----
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
    void InvalidateRgn(CRgn* region, BOOL erase = TRUE) { ::InvalidateRgn(m_hWnd, region ? (HRGN)*region : nullptr, erase); }
    void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn* region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE)
    {
        return ::RedrawWindow(m_hWnd, rect, region ? (HRGN)*region : nullptr, flags);
    }
    void SetRedraw(BOOL redraw = TRUE) { ::SendMessageA(m_hWnd, WM_SETREDRAW, (WPARAM)redraw, 0); }
    BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE) { return ::GetUpdateRect(m_hWnd, rect, erase); }
    CDC* GetDC();  // a temporary CDC; give it back with ReleaseDC
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    CDC* BeginPaint(LPPAINTSTRUCT paint);
    void EndPaint(LPPAINTSTRUCT paint) { ::EndPaint(m_hWnd, paint); }

    // ---- input ----
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    // The window's system menu (defined with the controls' menus, KvAfxControls.cpp).
    CMenu* GetSystemMenu(BOOL revert) const;
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK)
    {
        return ::MessageBoxA(m_hWnd, text, caption, type);
    }
    // The framework's modal loop for this window (CDialog::DoModal runs it): until EndModalLoop.
    int RunModalLoop(DWORD flags = 0);
    virtual void EndModalLoop(int result);
    BOOL ContinueModal() const { return m_modalRunning; }

protected:
    // ---- handlers (listed in message maps; the defaults answer Default()) ----
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnNcPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnSetFocus(CWnd* oldWindow);
    afx_msg void OnKillFocus(CWnd* newWindow);
    afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
    afx_msg int OnMouseActivate(CWnd* desktop, UINT hitTest, UINT message);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnCaptureChanged(CWnd* window);
    afx_msg void OnCancelMode();
    afx_msg void OnSysColorChange();
    afx_msg void OnSettingChange(UINT flags, LPCSTR section);
    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnContextMenu(CWnd* window, CPoint point);
    afx_msg BOOL OnHelpInfo(HELPINFO* info);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnStyleChanged(int which, LPSTYLESTRUCT style);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnMouseHover(UINT flags, CPoint point);
    afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysKeyUp(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    // The default asks the control's reflection first, then Default().
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

    WNDPROC m_pfnSuper = nullptr;  // the window's procedure before SubclassWindow
    bool m_modalRunning = false;
    int m_modalResult = 0;

private:
    friend struct KvAfxWndAccess;
    bool m_ownsWindow = false;  // made by Create: destroyed with the object
    bool m_enabledWithoutWindow = true;
};

// The standard scroll bar control's class (the framework's wrapper; its messages are the
// controls' business).
class CScrollBar : public CWnd {};

// ---- dialog data exchange ----
class CDataExchange {
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }
    BOOL m_bSaveAndValidate;  // TRUE: controls to members (and validate)
    CWnd* m_pDlgWnd;
    HWND PrepareCtrl(int id);      // the control's handle; fails (throws) when there is none
    HWND PrepareEditCtrl(int id);  // the same, remembered as an edit for Fail's selection
    // Puts the focus on the last prepared control (selecting an edit's text) and throws
    // CUserException.
    [[noreturn]] void Fail();

private:
    HWND m_lastControl = nullptr;
    bool m_lastIsEdit = false;
};

// Subclasses the dialog's control id into control on the first exchange (control must not be
// bound to a window yet, or be bound to that very control).
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Text(CDataExchange* dx, int id, int& value);    // a bad number fails with a message box
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
// value: index of the checked radio button in the group starting at id (-1 none).
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);

// ---- CDialog ----
class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
    ~CDialog() override;

    // Template data in place of a registered template.
    BOOL InitModalIndirect(const KvDialogTemplate* dialog, CWnd* parent = nullptr);
    BOOL CreateIndirect(const KvDialogTemplate* dialog, CWnd* parent = nullptr);
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
    using CWnd::Create;  // the window's own form, not hidden by the template forms

    // Runs the dialog modally: IDOK/IDCANCEL (or EndDialog's value), -1 when it cannot be made.
    virtual INT_PTR DoModal();
    void EndDialog(int result);
    void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id); }
    DWORD GetDefID() const { return (DWORD)SendMessage(DM_GETDEFID); }
    void MapDialogRect(LPRECT rect) const { ::MapDialogRect(m_hWnd, rect); }

    virtual BOOL OnInitDialog();  // UpdateData(FALSE); TRUE: focus to the first tab stop
    virtual void OnSetFont(CFont*) {}
    BOOL PreTranslateMessage(MSG* msg) override;  // IsDialogMessage for the dialog
    // Commands the dialog leaves go on to the application object.
    BOOL OnCmdMsg(UINT id, int code) override;

    LPCSTR m_lpszTemplateName = nullptr;
    UINT m_nIDHelp = 0;
    const KvDialogTemplate* m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    virtual void OnOK();      // UpdateData(TRUE), then EndDialog(IDOK) when it succeeded
    virtual void OnCancel();  // EndDialog(IDCANCEL)
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    const KvDialogTemplate* ResolveTemplate() const;
    static INT_PTR DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    static const AFX_MSGMAP* GetThisMessageMap();
    const AFX_MSGMAP* GetMessageMap() const override;

private:
    bool m_modal = false;
};

// Message box owned by the application's main window (or the active window), with the
// application's name as caption.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = (UINT)-1);
