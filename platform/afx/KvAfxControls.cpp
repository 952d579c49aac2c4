/*
 * Turns owner-draw messages into virtual calls, reads list text into strings, describes tooltip
 * tools, and settles who destroys an image list or a menu. A reflected message enters at a
 * control's OnChildNotify, which answers it through the control's own virtual or passes it to
 * CWnd. The tooltip bodies here that name a tool share FillInToolInfo, so a tool is looked up
 * under the same window and id it was added with. Menu objects reached by handle come from one
 * process-wide map and do not destroy their menu, while an ordinary CMenu destroys the one
 * attached to it.
 */
#include "platform/afx/KvAfxControls.h"

#include <map>
#include <memory>
#include <string>

namespace {

// The owner-draw messages a parent reflects to the control they are about.
template <class C>
bool ReflectOwnerDraw(C& control, UINT message, LPARAM lParam, LRESULT* result)
{
    switch (message) {
    case WM_DRAWITEM: control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM: {
        // The answer is the sort order itself, so it cannot share the TRUE below: an item that
        // sorts first must be reported as -1, not as 1.
        LRESULT r = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
        if (result)
            *result = r;
        return true;
    }
    case WM_DELETEITEM: control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return false;
    }
    if (result)
        *result = TRUE;
    return true;
}

// A list item's text read into a buffer of the length its list reports (below 0: no such item).
template <class Read>
CString ItemText(int length, Read read)
{
    // A missing item has length -1, which would make the buffer below 0 bytes long.
    if (length < 0)
        return CString();
    // The extra byte is for the terminator: a text of 5 characters needs 6 bytes, and an empty one
    // still gets 1.
    std::string buffer((size_t)length + 1, '\0');
    read(buffer.data());
    return CString(buffer.c_str());
}

}  // namespace

// A drawn message counts as handled even when DrawItem is the empty base version, so an
// owner-drawn control stays blank until a derived class overrides it.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result)
            *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (result)
            *result = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

void CListBox::GetText(int index, CString& out) const
{
    // The lambda's buffer is an LPSTR, so the inner call picks the other overload and does not
    // recurse.
    out = ItemText(GetTextLen(index), [&](LPSTR buffer) { GetText(index, buffer); });
}

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (ReflectOwnerDraw(*this, message, lParam, result))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

void CComboBox::GetLBText(int index, CString& out) const
{
    out = ItemText(GetLBTextLen(index), [&](LPSTR buffer) { GetLBText(index, buffer); });
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (ReflectOwnerDraw(*this, message, lParam, result))
        return TRUE;
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

// ---- tooltips ----

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style)
{
    // Comes before CreateEx, which finds the tooltip's window class by name and fails if it is not
    // registered.
    KvUiRegisterControls();
    RECT none{0, 0, 0, 0};
    return CWnd::CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, none,
                          parent, 0);
}

// Fills in the owner window and id that together identify a tool. The text and rectangle stay zero
// for the caller to set; an id of 0 stands for the window as a whole, any other for an area inside
// it.
void CToolTipCtrl::FillInToolInfo(TOOLINFOA& info, CWnd* window, UINT_PTR id) const
{
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    HWND w = window ? window->m_hWnd : nullptr;
    if (id == 0) {
        // The whole window is the tool, heard about through its parent.
        info.hwnd = w ? ::GetParent(w) : nullptr;
        info.uFlags = TTF_IDISHWND;
        info.uId = (UINT_PTR)w;
    } else {
        info.hwnd = w;
        info.uFlags = 0;
        info.uId = id;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* window, LPCSTR text, LPCRECT rect, UINT_PTR id)
{
    TOOLINFOA info;
    FillInToolInfo(info, window, id);
    if (rect)
        info.rect = *rect;
    info.lpszText = const_cast<LPSTR>(text);
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&info);
}

BOOL CToolTipCtrl::AddTool(CWnd* window, UINT textId, LPCRECT rect, UINT_PTR id)
{
    TOOLINFOA info;
    FillInToolInfo(info, window, id);
    if (rect)
        info.rect = *rect;
    info.hinst = AfxGetResourceHandle();
    // The string's id travels in the pointer itself, which works only below 65536, hence the cast
    // to WORD; hinst names the module that holds the string.
    info.lpszText = const_cast<LPSTR>(MAKEINTRESOURCEA((WORD)textId));
    return (BOOL)SendMessage(TTM_ADDTOOLA, 0, (LPARAM)&info);
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* window, UINT_PTR id)
{
    TOOLINFOA info;
    FillInToolInfo(info, window, id);
    info.lpszText = const_cast<LPSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&info);
}

void CToolTipCtrl::UpdateTipText(UINT textId, CWnd* window, UINT_PTR id)
{
    TOOLINFOA info;
    FillInToolInfo(info, window, id);
    info.hinst = AfxGetResourceHandle();
    info.lpszText = const_cast<LPSTR>(MAKEINTRESOURCEA((WORD)textId));
    SendMessage(TTM_UPDATETIPTEXTA, 0, (LPARAM)&info);
}

void CToolTipCtrl::GetText(CString& out, CWnd* window, UINT_PTR id) const
{
    TOOLINFOA info;
    FillInToolInfo(info, window, id);
    // Starts empty, so a tool that is not found gives an empty string.
    char buffer[1024] = "";
    info.lpszText = buffer;
    ::SendMessage(m_hWnd, TTM_GETTEXTA, 0, (LPARAM)&info);
    out = buffer;
}

// ---- image lists ----

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    // The new list is made before the held one is touched: if that fails, Attach refuses the null
    // handle and the old list stays.
    return Attach(ImageList_Create(cx, cy, flags, initial, grow));
}

BOOL CImageList::DeleteImageList()
{
    if (!m_hImageList)
        return FALSE;
    BOOL ok = ImageList_Destroy(m_hImageList);
    m_hImageList = nullptr;
    return ok;
}

// Takes ownership of the list; whatever was held before is destroyed.
BOOL CImageList::Attach(HIMAGELIST list)
{
    if (!list)
        return FALSE;
    DeleteImageList();
    m_hImageList = list;
    return TRUE;
}

// Gives ownership to the caller, so the destructor finds nothing left to destroy.
HIMAGELIST CImageList::Detach()
{
    HIMAGELIST l = m_hImageList;
    m_hImageList = nullptr;
    return l;
}

int CImageList::Add(CBitmap* image, CBitmap* mask)
{
    return ImageList_Add(m_hImageList, image ? (HBITMAP)image->GetSafeHandle() : nullptr,
                         mask ? (HBITMAP)mask->GetSafeHandle() : nullptr);
}

int CImageList::Add(CBitmap* image, COLORREF mask)
{
    return ImageList_AddMasked(m_hImageList, image ? (HBITMAP)image->GetSafeHandle() : nullptr, mask);
}

BOOL CImageList::Draw(CDC* dc, int index, POINT at, UINT style)
{
    return ImageList_Draw(m_hImageList, index, dc ? dc->GetSafeHdc() : nullptr, at.x, at.y, style);
}

// ---- menus ----

namespace {

std::map<HMENU, std::unique_ptr<CMenu>>& TemporaryMenus()
{
    static std::map<HMENU, std::unique_ptr<CMenu>> menus;
    return menus;
}

}  // namespace

CMenu* CMenu::FromHandle(HMENU menu)
{
    // Checked before the map is indexed, because indexing would add an entry for a handle that is
    // no menu.
    if (!menu || !IsMenu(menu))
        return nullptr;
    std::unique_ptr<CMenu>& m = TemporaryMenus()[menu];
    if (!m) {
        m = std::make_unique<CMenu>();
        m->m_hMenu = menu;
        m->m_temporary = true;
    }
    return m.get();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (!menu)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU m = m_hMenu;
    m_hMenu = nullptr;
    return m;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    // The menu belongs to whoever made it, so a temporary object only lets go of the handle, and
    // FALSE says nothing was destroyed.
    if (m_temporary) {
        m_hMenu = nullptr;
        return FALSE;
    }
    BOOL ok = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return ok;
}

int CMenu::GetMenuString(UINT id, CString& out, UINT flags) const
{
    // With no buffer the call gives only the text's length, which then sizes the buffer: 7
    // characters make 8 bytes, and a failure or an empty text makes 1.
    int n = ::GetMenuStringA(m_hMenu, id, nullptr, 0, flags);
    std::string buffer((size_t)(n > 0 ? n : 0) + 1, '\0');
    int got = ::GetMenuStringA(m_hMenu, id, buffer.data(), (int)buffer.size(), flags);
    out = buffer.c_str();
    return got;
}

CMenu* KvAfxGetSystemMenu(const CWnd* window, BOOL revert)
{
    // Reverting resets the window's menu and gives no handle, so the caller then gets a null
    // pointer, as it does for a null window.
    HMENU m = window ? ::GetSystemMenu(window->m_hWnd, revert) : nullptr;
    return CMenu::FromHandle(m);
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const
{
    return KvAfxGetSystemMenu(this, revert);
}
