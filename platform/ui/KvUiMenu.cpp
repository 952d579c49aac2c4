// Menus: items kept per menu handle; the popup menu window draws them in the classic look and
// tracks the mouse and keys while it holds the capture.
#include "platform/ui/KvUiMenu.h"

#include "platform/ui/KvUiCtlCommon.h"

#include <map>
#include <set>
#include <vector>

// The object behind an HMENU: the handle is this struct's address, accepted only while the address
// is in Menus(). An item with MF_POPUP carries its sub-menu in popup and leaves id at 0; other
// items use id.
struct KvUiMenuObject {
    struct Item {
        UINT flags = 0;
        UINT_PTR id = 0;
        std::string text;
        HMENU popup = nullptr;
    };
    std::vector<Item> items;
    bool popup = false;
    HWND systemOf = nullptr;  // the window whose system menu this is
};

namespace {

// The live menus. Make adds to the set and DestroyMenu removes from it, so membership decides
// whether a handle may be dereferenced.
std::set<KvUiMenuObject*>& Menus()
{
    static std::set<KvUiMenuObject*> menus;
    return menus;
}

// Turns a handle into its object. The pointer is looked up before it is dereferenced, so null,
// foreign and destroyed handles all come back as nullptr, and callers need only that one check.
KvUiMenuObject* M(HMENU menu)
{
    auto* m = static_cast<KvUiMenuObject*>(menu);
    return m && Menus().count(m) ? m : nullptr;
}

HMENU Make(bool popup)
{
    auto* m = new KvUiMenuObject;
    m->popup = popup;
    Menus().insert(m);
    return static_cast<HMENU>(m);
}

// The item an identifier names: by position, or by command id searched through the sub-menus.
KvUiMenuObject::Item* Find(KvUiMenuObject* m, UINT item, UINT flags, KvUiMenuObject** owner = nullptr,
                           size_t* index = nullptr)
{
    if (!m)
        return nullptr;
    // A position counts only in the menu given, never in its sub-menus. The pointer returned here
    // and below points into the items vector, so it is dead after an insertion or removal in that
    // menu.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return nullptr;
        if (owner)
            *owner = m;
        if (index)
            *index = item;
        return &m->items[item];
    }
    // Depth-first search in item order; the first match wins. Separators and popup entries cannot
    // be found by id. owner and index are written only on success, and they name the menu that
    // really holds the item, which may be a sub-menu.
    for (size_t i = 0; i < m->items.size(); ++i) {
        KvUiMenuObject::Item& it = m->items[i];
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner)
                *owner = m;
            if (index)
                *index = i;
            return &it;
        }
        if (it.flags & MF_POPUP)
            if (KvUiMenuObject::Item* sub = Find(M(it.popup), item, flags, owner, index))
                return sub;
    }
    return nullptr;
}

// Builds an item from the arguments of the append, insert and modify calls. With MF_POPUP the id
// argument is really the sub-menu's handle. The flags left after masking are the item's state, so
// MF_GRAYED or MF_CHECKED given here takes effect at once.
KvUiMenuObject::Item MakeItem(UINT flags, UINT_PTR id, LPCSTR text)
{
    KvUiMenuObject::Item it;
    it.flags = flags & ~(UINT)(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    if (flags & MF_POPUP)
        it.popup = (HMENU)id;
    else
        it.id = id;
    if (!(flags & MF_SEPARATOR) && !(flags & MF_OWNERDRAW) && text)
        it.text = text;
    return it;
}

// The system menu of each window that has asked for one. Destroying a menu must also remove its
// entry here, or the map would keep a dead handle.
std::map<HWND, HMENU>& SystemMenus()
{
    static std::map<HWND, HMENU> menus;
    return menus;
}

HMENU BuildSystemMenu(HWND window)
{
    HMENU menu = CreatePopupMenu();
    // This mark is what later makes TrackPopupMenu report the choice as WM_SYSCOMMAND instead of
    // WM_COMMAND.
    M(menu)->systemOf = window;
    DWORD style = (DWORD)GetWindowLong(window, GWL_STYLE);
    bool sizable = (style & WS_THICKFRAME) != 0;
    if (sizable || (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)))
        AppendMenuA(menu, MF_STRING | MF_GRAYED, SC_RESTORE, "&Restore");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
    if (sizable)
        AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
    if (style & WS_MINIMIZEBOX)
        AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    if (style & WS_MAXIMIZEBOX)
        AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    // Move is in the menu by now, so a count above 1 means that something else is too. A plain
    // dialog frame without size or caption boxes has a count of 1 and gets just Move and Close,
    // with no separator.
    if (GetMenuItemCount(menu) > 1 || sizable)
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    return menu;
}

}  // namespace

HMENU CreateMenu()
{
    return Make(false);
}

HMENU CreatePopupMenu()
{
    return Make(true);
}

// Destroys the menu together with its sub-menus. A sub-menu that was destroyed earlier does no
// harm, because M no longer knows its handle and the nested call returns FALSE.
BOOL DestroyMenu(HMENU menu)
{
    KvUiMenuObject* m = M(menu);
    if (!m)
        return FALSE;
    for (KvUiMenuObject::Item& it : m->items)
        if (it.flags & MF_POPUP)
            DestroyMenu(it.popup);
    // Takes the menu out of the window map as well, so that GetSystemMenu builds a new one next
    // time. One entry at most can match, since BuildSystemMenu makes a separate menu for each
    // window.
    for (auto it = SystemMenus().begin(); it != SystemMenus().end(); ++it)
        if (it->second == menu) {
            SystemMenus().erase(it);
            break;
        }
    Menus().erase(m);
    delete m;
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    return M(menu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    KvUiMenuObject* m = M(menu);
    if (!m)
        return FALSE;
    m->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    KvUiMenuObject* m = M(menu);
    if (!m)
        return FALSE;
    // These defaults mean the end of the given menu. Find overwrites them when it finds the item
    // to insert before, which for a command id may lie in a sub-menu; then the new item goes
    // there.
    KvUiMenuObject* owner = m;
    size_t index = m->items.size();
    // Position -1 skips the search and appends. Otherwise an unknown command id is an error, while
    // a position past the end is not.
    if (position != (UINT)-1 && !Find(m, position, flags, &owner, &index)) {
        if (!(flags & MF_BYPOSITION))
            return FALSE;
        index = owner->items.size();  // past the end: appended
    }
    owner->items.insert(owner->items.begin() + (long)index, MakeItem(flags, id, text));
    return TRUE;
}

// Replaces the whole item, flags included: a check mark or grayed state that is not passed again
// in flags is lost.
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    KvUiMenuObject::Item* it = Find(M(menu), position, flags);
    if (!it)
        return FALSE;
    *it = MakeItem(flags, id, text);
    return TRUE;
}

// Takes the item out but leaves its sub-menu alive, so the handle can be used again; DeleteMenu
// destroys the sub-menu too.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    KvUiMenuObject* owner = nullptr;
    size_t index = 0;
    if (!Find(M(menu), position, flags, &owner, &index))
        return FALSE;
    owner->items.erase(owner->items.begin() + (long)index);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    KvUiMenuObject* owner = nullptr;
    size_t index = 0;
    KvUiMenuObject::Item* it = Find(M(menu), position, flags, &owner, &index);
    if (!it)
        return FALSE;
    // Must come before the erase, since it points into the vector that the erase changes.
    if (it->flags & MF_POPUP)
        DestroyMenu(it->popup);
    owner->items.erase(owner->items.begin() + (long)index);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    KvUiMenuObject* m = M(menu);
    return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    KvUiMenuObject* m = M(menu);
    if (!m || position < 0 || position >= (int)m->items.size())
        return (UINT)-1;
    const KvUiMenuObject::Item& it = m->items[(size_t)position];
    if (it.flags & MF_POPUP)
        return (UINT)-1;
    return (UINT)it.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    KvUiMenuObject* m = M(menu);
    if (!m || position < 0 || position >= (int)m->items.size())
        return nullptr;
    const KvUiMenuObject::Item& it = m->items[(size_t)position];
    return (it.flags & MF_POPUP) ? it.popup : nullptr;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags)
{
    KvUiMenuObject::Item* it = Find(M(menu), item, flags);
    if (!it)
        return 0;
    // Without a usable buffer the answer is the full length, not counting the terminator, so a
    // caller can ask for the size first.
    if (!buffer || size <= 0)
        return (int)it->text.size();
    // Cuts the text to leave room for the terminator. "&Close\tAlt+F4" has 13 characters; with
    // size 7 the buffer gets "&Close" and the answer is 6. The ampersand and the tab are part of
    // the text.
    int n = (int)it->text.size() < size - 1 ? (int)it->text.size() : size - 1;
    std::memcpy(buffer, it->text.data(), (size_t)n);
    buffer[n] = 0;
    return n;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    KvUiMenuObject::Item* it = Find(M(menu), item, flags);
    if (!it)
        return (UINT)-1;
    UINT state = it->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_DEFAULT);
    // A popup's item count goes into the bits from 8 upwards: an enabled popup with 3 items gives
    // 0x310.
    if (it->flags & MF_POPUP)
        state |= (UINT)GetMenuItemCount(it->popup) << 8;
    return state;
}

// Returns the former check state. 0 means it was unchecked, and only -1 means that there is no
// such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    KvUiMenuObject::Item* it = Find(M(menu), item, flags);
    if (!it)
        return (DWORD)-1;
    DWORD old = it->flags & MF_CHECKED;
    it->flags = (it->flags & ~(UINT)MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    KvUiMenuObject::Item* it = Find(M(menu), item, flags);
    if (!it)
        return (BOOL)-1;
    BOOL old = (BOOL)(it->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so MF_ENABLED, which is 0, clears grayed and disabled
    // alike. The return value 0 means that the item was enabled before, not that the call failed.
    it->flags = (it->flags & ~(UINT)(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

HMENU GetSystemMenu(HWND window, BOOL revert)
{
    if (!IsWindow(window))
        return nullptr;
    auto& menus = SystemMenus();
    auto it = menus.find(window);
    if (revert) {
        if (it != menus.end()) {
            HMENU old = it->second;
            // The entry goes first because DestroyMenu erases from the same map and would leave
            // this iterator dangling. The next call without revert builds a fresh menu.
            menus.erase(it);
            DestroyMenu(old);
        }
        return nullptr;
    }
    // Tested before the stored menu is looked at, so a window that has lost WS_SYSMENU gets
    // nullptr even if it had a menu earlier.
    if (!(GetWindowLong(window, GWL_STYLE) & WS_SYSMENU))
        return nullptr;
    if (it != menus.end() && M(it->second))
        return it->second;
    HMENU menu = BuildSystemMenu(window);
    menus[window] = menu;
    return menu;
}

// ---- the popup menu window ----

namespace {

constexpr const char* kMenuClass = "#32768";

// State of the one menu being tracked. It lives on the stack of TrackPopupMenu, and MenuProc and
// its helpers reach it through g_open. hot is the highlighted item or -1; done ends the modal
// loop; result is the chosen id, or 0 when the menu was dismissed.
struct OpenMenu {
    HWND window = nullptr;
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT flags = 0;
    int hot = -1;
    UINT result = 0;
    bool done = false;
    bool system = false;
};

// Set only while TrackPopupMenu runs. Being non-null also makes a second, nested TrackPopupMenu
// fail.
OpenMenu* g_open = nullptr;

// Used for measuring as well as for laying out, which keeps the window's size and the item
// rectangles in step.
int ItemHeight(const KvUiMenuObject::Item& it, int textHeight)
{
    return (it.flags & MF_SEPARATOR) ? 9 : textHeight + 6;
}

int TextHeight(HWND w)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

// Item rectangles in the menu window's client coordinates.
std::vector<RECT> ItemRects(HWND w, KvUiMenuObject* m)
{
    RECT c;
    GetClientRect(w, &c);
    // The first item starts 3 pixels down, inside the frame. With a text height of 13 an item
    // covers 3 to 22 and a separator after it 22 to 31. There is one rectangle per item,
    // separators included, so indexes match those of m->items.
    int th = TextHeight(w), y = 3;
    std::vector<RECT> rects;
    for (const KvUiMenuObject::Item& it : m->items) {
        int h = ItemHeight(it, th);
        rects.push_back(RECT{3, y, c.right - 3, y + h});
        y += h;
    }
    return rects;
}

SIZE MenuSize(HWND w, KvUiMenuObject* m)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The 6 is the 3 pixel frame at the top and at the bottom. width and accel collect the widest
    // label and the widest shortcut separately, since the two are drawn as columns.
    int width = 0, accel = 0, height = 6;
    for (const KvUiMenuObject::Item& it : m->items) {
        height += ItemHeight(it, tm.tmHeight);
        std::string label = it.text, key;
        // The tab divides the label from the shortcut text, as in "&Close\tAlt+F4".
        size_t tab = label.find('\t');
        if (tab != std::string::npos) {
            key = label.substr(tab + 1);
            label = label.substr(0, tab);
        }
        RECT r{0, 0, 0, 0};
        DrawText(dc, label.c_str(), (int)label.size(), &r, DT_CALCRECT | DT_SINGLELINE);
        if (kvui::Width(r) > width)
            width = kvui::Width(r);
        if (!key.empty()) {
            SIZE e{};
            GetTextExtentPoint32(dc, key.c_str(), (int)key.size(), &e);
            if (e.cx > accel)
                accel = e.cx;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    // A shortcut column costs its width plus a gap of 24, and only if some item has one. The 40
    // covers the margins that Paint leaves around the text, and the 6 is the frame on both sides.
    // Labels of 60 and shortcuts of 40 give 60 + 64 + 46 = 170.
    return SIZE{width + (accel ? accel + 24 : 0) + 40 + 6, height};
}

// Popup entries pass this test, so they can be highlighted, but Choose still refuses them.
bool Selectable(const KvUiMenuObject::Item& it)
{
    return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

void Paint(HWND w, HDC dc)
{
    RECT c;
    GetClientRect(w, &c);
    RECT e = c;
    kvui::RaisedEdge(dc, e);
    kvui::FillColour(dc, e, GetSysColor(COLOR_MENU));
    // The frame and background are drawn in any case; items need the tracking state, which is gone
    // once TrackPopupMenu has returned.
    if (!g_open || g_open->window != w)
        return;
    KvUiMenuObject* m = M(g_open->menu);
    if (!m)
        return;
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    std::vector<RECT> rects = ItemRects(w, m);
    for (size_t i = 0; i < m->items.size(); ++i) {
        const KvUiMenuObject::Item& it = m->items[i];
        RECT r = rects[i];
        if (it.flags & MF_SEPARATOR) {
            // A dark line with a light one below it gives the etched look; starting 4 pixels down
            // puts the pair near the middle of the 9 pixel separator.
            int y = r.top + 4;
            kvui::FillColour(dc, RECT{r.left + 1, y, r.right - 1, y + 1}, GetSysColor(COLOR_3DSHADOW));
            kvui::FillColour(dc, RECT{r.left + 1, y + 1, r.right - 1, y + 2}, GetSysColor(COLOR_3DHILIGHT));
            continue;
        }
        bool hot = (int)i == g_open->hot;
        bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
        if (hot)
            kvui::FillColour(dc, r, GetSysColor(COLOR_HIGHLIGHT));
        std::string label = it.text, key;
        size_t tab = label.find('\t');
        if (tab != std::string::npos) {
            key = label.substr(tab + 1);
            label = label.substr(0, tab);
        }
        // The 18 pixels at the left hold the check mark. Label and shortcut share this rectangle,
        // one aligned left and the other right, and MenuSize has made it wide enough for both.
        RECT t{r.left + 18, r.top, r.right - 8, r.bottom};
        if (it.flags & MF_CHECKED)
            kvui::CheckMark(dc, r.left + 1, r.top + (kvui::Height(r) - 13) / 2,
                            GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        // A disabled item that is nevertheless hot, as can happen when MoveHot finds nothing
        // selectable, goes on to the plain drawing below and gets gray text on the highlight.
        if (!enabled && !hot) {
            kvui::ControlText(dc, label, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE, false);
            if (!key.empty())
                kvui::ControlText(dc, key, t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, false);
            continue;
        }
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        DrawText(dc, label.c_str(), (int)label.size(), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        if (!key.empty())
            DrawText(dc, key.c_str(), (int)key.size(), &t, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, old);
}

void Close(UINT result)
{
    if (!g_open || g_open->done)
        return;
    // Set before the capture is released: that brings WM_CAPTURECHANGED to MenuProc, which calls
    // Close(0), and the test above then keeps the nested call from replacing the result with 0.
    g_open->done = true;
    g_open->result = result;
    if (GetCapture() == g_open->window)
        ReleaseCapture();
    ShowWindow(g_open->window, SW_HIDE);
}

// Gives -1 on the frame and outside the window, where the capture still delivers the mouse.
// Separators and disabled items do return their index, so callers must test for them.
int ItemAt(HWND w, int x, int y)
{
    KvUiMenuObject* m = g_open ? M(g_open->menu) : nullptr;
    if (!m)
        return -1;
    std::vector<RECT> rects = ItemRects(w, m);
    for (size_t i = 0; i < rects.size(); ++i)
        if (kvui::Inside(rects[i], x, y))
            return (int)i;
    return -1;
}

// Closes the menu with the item's id. For a separator, a disabled item, a popup entry or an index
// out of range nothing happens and the menu stays open.
void Choose(int index)
{
    KvUiMenuObject* m = g_open ? M(g_open->menu) : nullptr;
    if (!m || index < 0 || index >= (int)m->items.size() || !Selectable(m->items[(size_t)index]) ||
        (m->items[(size_t)index].flags & MF_POPUP))
        return;
    Close((UINT)m->items[(size_t)index].id);
}

void MoveHot(int step)
{
    KvUiMenuObject* m = g_open ? M(g_open->menu) : nullptr;
    if (!m || m->items.empty())
        return;
    int n = (int)m->items.size(), h = g_open->hot;
    for (int k = 0; k < n; ++k) {
        // With nothing hot, Down starts at the first item and Up at the last. After that the index
        // wraps: with 5 items, h 0 and step -1 give (0 - 1 + 5) % 5 = 4. The loop goes on past
        // items that are not selectable and ends after n steps even if none is.
        h = h < 0 ? (step > 0 ? 0 : n - 1) : (h + step + n) % n;
        if (Selectable(m->items[(size_t)h]))
            break;
    }
    g_open->hot = h;
    InvalidateRect(g_open->window, nullptr, FALSE);
}

LRESULT CALLBACK MenuProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_MOUSEACTIVATE:
        // Keeps a click from activating the menu window, so the window that opened the menu stays
        // active.
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        int i = ItemAt(w, kvui::XOf(lp), kvui::YOf(lp));
        // Leaving the items clears the highlight, while moving onto a separator or disabled item
        // keeps the old one. An index of 0 or more proves that the menu is alive, because ItemAt
        // returns -1 otherwise.
        if (g_open && i != g_open->hot && (i < 0 || Selectable(M(g_open->menu)->items[(size_t)i]))) {
            g_open->hot = i;
            InvalidateRect(w, nullptr, FALSE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        RECT c;
        GetClientRect(w, &c);
        // Thanks to the capture, a press anywhere else arrives here with coordinates outside the
        // client area and dismisses the menu.
        if (!kvui::Inside(c, kvui::XOf(lp), kvui::YOf(lp)))
            Close(0);
        return 0;
    }
    // The choice is made on release, so it also works to press, drag to an item and let go.
    case WM_LBUTTONUP: {
        int i = ItemAt(w, kvui::XOf(lp), kvui::YOf(lp));
        if (i >= 0)
            Choose(i);
        return 0;
    }
    case WM_KEYDOWN:
        switch (wp) {
        case VK_ESCAPE: Close(0); return 0;
        case VK_UP: MoveHot(-1); return 0;
        case VK_DOWN: MoveHot(1); return 0;
        case VK_RETURN:
            if (g_open)
                Choose(g_open->hot);
            return 0;
        default: return 0;
        }
    case WM_CHAR: {
        // The underlined letter of an item chooses it.
        KvUiMenuObject* m = g_open ? M(g_open->menu) : nullptr;
        if (!m)
            return 0;
        for (size_t i = 0; i < m->items.size(); ++i) {
            const std::string& t = m->items[i].text;
            size_t amp = t.find('&');
            if (amp != std::string::npos && amp + 1 < t.size() &&
                std::tolower((unsigned char)t[amp + 1]) == std::tolower((int)wp)) {
                // Only the first item with the letter counts: if it is disabled, Choose does
                // nothing and later items are not tried. For "Mi&nimize" the letter is n, in
                // either case.
                Choose((int)i);
                break;
            }
        }
        return 0;
    }
    // Another window has taken the mouse, so clicks outside could no longer be seen; the menu
    // closes without a choice.
    case WM_CAPTURECHANGED:
        if (g_open && g_open->window == w && (HWND)lp != w)
            Close(0);
        return 0;
    case WM_ERASEBKGND:
        // Paint fills the whole client area itself, so erasing first would only cause flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        Paint(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

// One window serves all menus in turn and is merely hidden between them. It is created on first
// use, and again if it has been destroyed; the 10 by 10 size is replaced by TrackPopupMenu before
// showing.
HWND MenuWindow()
{
    static HWND window = nullptr;
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kMenuClass, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_SAVEBITS | CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = MenuProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kMenuClass;
        RegisterClassA(&wc);
    }
    if (!window || !IsWindow(window))
        window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kMenuClass, "", WS_POPUP, 0, 0, 10,
                                10, nullptr, nullptr, nullptr, nullptr);
    return window;
}

}  // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND window, const RECT*)
{
    KvUiMenuObject* m = M(menu);
    if (!m || !IsWindow(window) || g_open)
        return FALSE;
    HWND w = MenuWindow();
    if (!w)
        return FALSE;
    OpenMenu open;
    open.window = w;
    open.menu = menu;
    open.owner = window;
    open.flags = flags;
    open.system = m->systemOf == window;
    g_open = &open;
    // Sent before measuring, so that the window can still change, check or gray items in its
    // handler and the size below fits the result.
    SendMessage(window, WM_INITMENUPOPUP, (WPARAM)menu, MAKELPARAM(0, open.system ? 1 : 0));
    SIZE size = MenuSize(w, m);
    if (flags & TPM_RIGHTALIGN)
        x -= size.cx;
    else if (flags & TPM_CENTERALIGN)
        x -= size.cx / 2;
    if (flags & TPM_BOTTOMALIGN)
        y -= size.cy;
    // Right and bottom are corrected first, left and top last, so a menu larger than the screen
    // shows its upper left part. On a screen 1024 wide, a menu 170 wide asked for at x 1000 moves
    // to 854.
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    if (x + size.cx > sw)
        x = sw - size.cx;
    if (y + size.cy > sh)
        y = sh - size.cy;
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    SetWindowPos(w, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    InvalidateRect(w, nullptr, TRUE);
    SetCapture(w);
    // The menu's own loop: keys go to the menu window (the mouse already does, by the capture)
    // until an item is chosen or the menu is dismissed.
    HWND focus = GetFocus();
    KvUiRunModalLoop(
        &open.done,
        [](MSG* msg, void* context) -> BOOL {
            auto* m = static_cast<OpenMenu*>(context);
            // Pressing Alt alone dismisses the menu. Other keys pressed with Alt are handed on as
            // WM_KEYDOWN, the only key-down message MenuProc handles. Key releases are claimed
            // too, but nothing is done with them.
            if (msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSKEYDOWN) {
                if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_MENU)
                    Close(0);
                else
                    SendMessage(m->window, msg->message == WM_SYSKEYDOWN ? WM_KEYDOWN : msg->message,
                                msg->wParam, msg->lParam);
                return TRUE;
            }
            return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
        },
        &open);
    // The loop may also end without a choice or dismissal; this still hides the window and gives
    // up the capture. It has to run before g_open is cleared, because Close works through it.
    if (!open.done)
        Close(0);
    g_open = nullptr;
    if (IsWindow(focus))
        SetFocus(focus);
    UINT result = open.result;
    // The caller gets the id itself and no message is posted. As 0 stands for a dismissed menu, an
    // item with id 0 cannot be told from no choice at all.
    if (flags & TPM_RETURNCMD)
        return (BOOL)result;
    // Posted rather than sent, so the window handles the command only after this call has finished
    // and a handler may open another menu.
    if (result && !(flags & TPM_NONOTIFY)) {
        if (open.system)
            PostMessage(window, WM_SYSCOMMAND, result, 0);
        else
            PostMessage(window, WM_COMMAND, MAKEWPARAM((WORD)result, 0), 0);
    }
    return result ? TRUE : FALSE;
}

HWND KvUiOpenMenuWindow()
{
    return g_open ? g_open->window : nullptr;
}

void KvUiShowSystemMenu(HWND window)
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu)
        return;
    RECT wr;
    GetWindowRect(window, &wr);
    // The menu's corner goes inside the frame and just under the caption: for a window at (100,
    // 50), a border of 3 and a caption of 19 it is (103, 72).
    int border = GetSystemMetrics(SM_CXDLGFRAME);
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN, wr.left + border,
                   wr.top + border + GetSystemMetrics(SM_CYCAPTION), 0, window, nullptr);
}

namespace kvui {

// Unlike GetSystemMenu with revert, this does not ask IsWindow, so it also works for a handle that
// is no longer valid. The entry is erased before DestroyMenu for the same iterator reason as
// there.
void DropSystemMenu(HWND window)
{
    auto& menus = SystemMenus();
    auto it = menus.find(window);
    if (it == menus.end())
        return;
    HMENU menu = it->second;
    menus.erase(it);
    DestroyMenu(menu);
}

}  // namespace kvui
