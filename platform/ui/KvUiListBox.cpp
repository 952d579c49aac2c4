// The list box class, also the drop-down list of combo boxes ("ComboLBox"): items with text,
// data and heights, single or multiple selection, owner drawing (fixed or variable heights,
// measured as items arrive), the vertical scroll bar, and LBN_ notifications.
#include "platform/ui/KvUiListBox.h"

#include "platform/ui/KvUiCtlCommon.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiScrollBar.h"

namespace kvui {

namespace {

// Identifies the timer that repeats scrolling while a scroll bar part is held: MouseDown starts it
// at 300 ms, and each WM_TIMER restarts it at 50 ms.
constexpr UINT_PTR kRepeatTimer = 0x4B56;

// What one list window keeps between messages. A non-null combo turns it into a drop-down: styles,
// owner, control id and mouse handling then follow the combo box.
struct ListState {
    KvUiListItems items;
    HFONT font = nullptr;
    int itemHeight = 0;  // fixed lists; 0 until measured
    bool focused = false;
    // Set from a press until its release or, in a plain list, until the capture is lost; without
    // it a plain list ignores pointer moves.
    bool tracking = false;
    // The selection as it stood before the press; MouseUp compares with it to decide whether
    // LBN_SELCHANGE is due.
    int selectionAtDown = -1;
    // The fixed end of a Shift range in LBS_EXTENDEDSEL lists; -1 when there is none.
    int anchor = -1;
    KvUiVScroll bar;
    // Worked out anew by ItemArea, so it is current only after that call.
    bool barShown = false;
    // Drop-down list of a combo box.
    HWND combo = nullptr;
    // Stands in for the combo's live style once its window no longer exists.
    DWORD comboStyle = 0;
    bool dragged = false;  // the pointer went over the list since it dropped
    KvUiTypeAhead typeAhead;
};

KvUiStates<ListState> g_lists;

// Translates CBS_ styles to LBS_ ones for a drop-down; a combo with CBS_SORT and CBS_HASSTRINGS
// gives LBS_NOTIFY, LBS_SORT, LBS_HASSTRINGS and WS_VSCROLL. No multiple-selection style is set,
// so a drop-down is single selection.
DWORD ListStyle(HWND w, const ListState& s)
{
    if (!s.combo)
        return StyleOf(w);
    // A combo box's list takes the combo's item styles, as they are now (a subclass may add
    // owner drawing after the box was made).
    DWORD c = IsWindow(s.combo) ? StyleOf(s.combo) : s.comboStyle, st = LBS_NOTIFY;
    if (c & CBS_SORT)
        st |= LBS_SORT;
    if (c & CBS_OWNERDRAWFIXED)
        st |= LBS_OWNERDRAWFIXED;
    if (c & CBS_OWNERDRAWVARIABLE)
        st |= LBS_OWNERDRAWVARIABLE;
    if (c & CBS_HASSTRINGS)
        st |= LBS_HASSTRINGS;
    if (c & CBS_DISABLENOSCROLL)
        st |= LBS_DISABLENOSCROLL;
    return st | WS_VSCROLL;
}

bool OwnerDraw(DWORD st)
{
    return (st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}
// False only for owner-drawn lists without LBS_HASSTRINGS. There the LPARAM of an add or find
// message is the item's data and is not read as a text pointer.
bool HasStrings(DWORD st)
{
    return !OwnerDraw(st) || (st & LBS_HASSTRINGS);
}
bool Variable(DWORD st)
{
    return (st & LBS_OWNERDRAWVARIABLE) != 0;
}
bool Multiple(DWORD st)
{
    return (st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Who hears about the list: its parent, or for a drop-down the combo's parent in its name.
HWND OwnerOf(HWND w, const ListState& s)
{
    // The combo's own parent gets the measure, draw, compare and delete messages, and CtlTypeOf,
    // CtlIdOf and ItemWindow fill them in as if the combo had sent them.
    return s.combo ? GetParent(s.combo) : GetParent(w);
}
UINT CtlTypeOf(const ListState& s)
{
    return s.combo ? ODT_COMBOBOX : ODT_LISTBOX;
}
UINT CtlIdOf(HWND w, const ListState& s)
{
    return (UINT)IdOf(s.combo ? s.combo : w);
}
HWND ItemWindow(HWND w, const ListState& s)
{
    return s.combo ? s.combo : w;
}

void Notify(HWND w, const ListState& s, int code)
{
    if (s.combo)
        return;  // the combo box speaks for its list
    if (StyleOf(w) & LBS_NOTIFY)
        NotifyParent(w, code);
}

int FontHeight(HWND w, const ListState& s)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, ControlFont(s.font));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    // tm starts zeroed, so failed metrics leave a height of 0 and the answer becomes 13; a zero
    // height would stall the layout.
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int Measure(HWND w, ListState& s, int index, ULONG_PTR data)
{
    MEASUREITEMSTRUCT mi{};
    mi.CtlType = CtlTypeOf(s);
    mi.CtlID = CtlIdOf(w, s);
    mi.itemID = (UINT)index;
    RECT r;
    GetClientRect(w, &r);
    mi.itemWidth = (UINT)Width(r);
    // Offers the font height beforehand, so an owner that leaves the field alone still gets a
    // usable item. The answer is raised to at least 1, so each item takes up space.
    mi.itemHeight = (UINT)FontHeight(w, s);
    mi.itemData = data;
    if (HWND owner = OwnerOf(w, s))
        SendMessage(owner, WM_MEASUREITEM, (WPARAM)mi.CtlID, (LPARAM)&mi);
    return mi.itemHeight > 0 ? (int)mi.itemHeight : 1;
}

// Measured on first use and then cached. The owner is asked once, with index 0 and no data, for
// the whole LBS_OWNERDRAWFIXED list; LB_SETITEMHEIGHT can replace the value.
int FixedHeight(HWND w, ListState& s)
{
    if (s.itemHeight <= 0)
        s.itemHeight = (ListStyle(w, s) & LBS_OWNERDRAWFIXED) ? Measure(w, s, 0, 0) : FontHeight(w, s);
    return s.itemHeight;
}

// Variable lists use the height stored with the item, where 0 (not measured yet) counts as 1. An
// invalid index falls back to the fixed height.
int HeightOf(HWND w, ListState& s, int i)
{
    if (Variable(ListStyle(w, s)) && s.items.Valid(i))
        return s.items.At(i).height > 0 ? s.items.At(i).height : 1;
    return FixedHeight(w, s);
}

RECT ClientArea(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    return r;
}

// The first index that may stand at the top with the list's end still filling the view.
int MaxTop(HWND w, ListState& s, int viewHeight)
{
    // Walks back from the end while whole items fit. Ten items of 16 in a view of 60: three take
    // 48, a fourth would need 64, so the answer is 7. If even the last item is too tall, that item
    // may still stand at the top.
    int n = s.items.Count(), used = 0, i = n;
    while (i > 0 && used + HeightOf(w, s, i - 1) <= viewHeight) {
        used += HeightOf(w, s, i - 1);
        --i;
    }
    return i < n ? i : (n > 0 ? n - 1 : 0);
}

// Lays out the scroll bar; answers the items' area.
RECT ItemArea(HWND w, ListState& s)
{
    // Besides answering the area, this updates barShown and pulls items.top back into range, so
    // callers run it before they rely on either.
    RECT r = ClientArea(w);
    DWORD st = ListStyle(w, s);
    int n = s.items.Count();
    int total = 0;
    // Adding stops as soon as the total passes the view height, because only whether the items
    // overflow matters; total is not the full height of a long list.
    for (int i = 0; i < n && total <= Height(r); ++i)
        total += HeightOf(w, s, i);
    s.barShown = (st & WS_VSCROLL) && (total > Height(r) || (st & LBS_DISABLENOSCROLL));
    if (s.barShown) {
        int cx = GetSystemMetrics(SM_CXVSCROLL);
        RECT bar{r.right - cx, r.top, r.right, r.bottom};
        r.right -= cx;
        int maxTop = total > Height(r) ? MaxTop(w, s, Height(r)) : 0;
        if (s.items.top > maxTop)
            s.items.top = maxTop;
        // Counts the whole items visible from the top, which gives the bar its page size; a partly
        // visible last item is not counted.
        int page = 0, used = 0;
        for (int i = s.items.top; i < n && used + HeightOf(w, s, i) <= Height(r); ++i) {
            used += HeightOf(w, s, i);
            ++page;
        }
        s.bar.Layout(bar, maxTop, page, s.items.top);
    } else {
        s.items.top = 0;
    }
    return r;
}

// An item above the top gets a rectangle above the view: with items of 16, top 3 and index 1, y is
// 32 less than the area's top. An invalid index answers false and leaves out untouched.
bool ItemRect(HWND w, ListState& s, int index, RECT& out)
{
    RECT area = ItemArea(w, s);
    if (!s.items.Valid(index))
        return false;
    int y = area.top;
    if (index >= s.items.top) {
        for (int i = s.items.top; i < index; ++i)
            y += HeightOf(w, s, i);
    } else {
        for (int i = index; i < s.items.top; ++i)
            y -= HeightOf(w, s, i);
    }
    out = RECT{area.left, y, area.right, y + HeightOf(w, s, index)};
    return true;
}

// The item under a client point of the items' area; -1 below the last one.
int ItemAt(HWND w, ListState& s, int x, int y, bool clampOutside)
{
    RECT area = ItemArea(w, s);
    int n = s.items.Count();
    if (n == 0)
        return -1;
    if (!clampOutside && !Inside(area, x, y))
        return -1;
    // A clamped point above the view means the item just before the top one, or item 0 when the
    // list is already at its start.
    if (y < area.top)
        return s.items.top > 0 ? s.items.top - 1 : 0;
    int top = area.top;
    for (int i = s.items.top; i < n; ++i) {
        int h = HeightOf(w, s, i);
        if (y < top + h)
            return i;
        top += h;
    }
    return clampOutside ? n - 1 : -1;
}

void Repaint(HWND w)
{
    // No erase is asked for, because Paint fills the space below the last item itself and erasing
    // first would flicker.
    InvalidateRect(w, nullptr, FALSE);
}

// Scrolls no further than needed. With a view of 48, items of 16, top 0 and index 5, the items up
// to 5 need 96, so three leave at the top and items 3 to 5 show. The loop stops at index itself,
// so an item taller than the view ends up at the top.
void EnsureVisible(HWND w, ListState& s, int index)
{
    if (!s.items.Valid(index))
        return;
    RECT area = ItemArea(w, s);
    if (index < s.items.top) {
        s.items.top = index;
    } else {
        int used = 0;
        for (int i = s.items.top; i <= index; ++i)
            used += HeightOf(w, s, i);
        while (used > Height(area) && s.items.top < index) {
            used -= HeightOf(w, s, s.items.top);
            ++s.items.top;
        }
    }
    // Run again so that the bar takes over the new top position.
    ItemArea(w, s);
}

// The one way the wheel, bar and drag code move the view: the target is clamped to 0..MaxTop, and
// a repaint follows only if the top really changes.
void SetTop(HWND w, ListState& s, int top)
{
    int maxTop = MaxTop(w, s, Height(ItemArea(w, s)));
    top = top < 0 ? 0 : top > maxTop ? maxTop : top;
    if (top != s.items.top) {
        s.items.top = top;
        Repaint(w);
    }
}

// Moves selection and caret together; an invalid index such as -1 clears both. It sends no
// LBN_SELCHANGE, so callers acting for the user must send it themselves, while LB_SETCURSEL stays
// silent.
void Select(HWND w, ListState& s, int index)
{
    if (index != s.items.selection || index != s.items.caret) {
        s.items.selection = s.items.Valid(index) ? index : -1;
        s.items.caret = s.items.selection;
        EnsureVisible(w, s, index);
        Repaint(w);
    }
}

// Must run while the item is still in the list, since it reads the data from there. Items whose
// data is 0 are not announced.
void SendDelete(HWND w, ListState& s, int index)
{
    const KvUiListItem& it = s.items.At(index);
    if (!it.data)
        return;
    DELETEITEMSTRUCT di{};
    di.CtlType = CtlTypeOf(s);
    di.CtlID = CtlIdOf(w, s);
    di.itemID = (UINT)index;
    di.hwndItem = ItemWindow(w, s);
    di.itemData = it.data;
    if (HWND owner = OwnerOf(w, s))
        SendMessage(owner, WM_DELETEITEM, (WPARAM)di.CtlID, (LPARAM)&di);
}

// Asks the owner how an existing item compares with one not yet inserted, hence itemID2 of -1. A
// negative answer puts the existing item first; without an owner everything compares equal.
int CompareOwnerItems(HWND w, ListState& s, int index, ULONG_PTR data)
{
    COMPAREITEMSTRUCT ci{};
    ci.CtlType = CtlTypeOf(s);
    ci.CtlID = CtlIdOf(w, s);
    ci.hwndItem = ItemWindow(w, s);
    ci.itemID1 = (UINT)index;
    ci.itemData1 = s.items.At(index).data;
    ci.itemID2 = (UINT)-1;
    ci.itemData2 = data;
    HWND owner = OwnerOf(w, s);
    return owner ? (int)SendMessage(owner, WM_COMPAREITEM, (WPARAM)ci.CtlID, (LPARAM)&ci) : 0;
}

int AddItem(HWND w, ListState& s, int index, LPARAM lp, bool sorted)
{
    DWORD st = ListStyle(w, s);
    bool strings = HasStrings(st);
    const char* text = strings ? (lp ? (const char*)lp : "") : "";
    ULONG_PTR data = strings ? 0 : (ULONG_PTR)lp;
    if (sorted) {
        if (strings) {
            index = s.items.SortedPosition(text);
        } else {
            // Binary search for the place after all equal items. Adding 20 to 10, 20, 20, 30: mid
            // 2 is equal, so lo becomes 3; mid 3 is greater, so hi becomes 3, and the new item
            // goes to index 3.
            int lo = 0, hi = s.items.Count();
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (CompareOwnerItems(w, s, mid, data) <= 0)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            index = lo;
        }
    }
    if (index < -1 || index > s.items.Count())
        return LB_ERR;
    // The item goes in with height 0 and is measured afterwards, because WM_MEASUREITEM has to
    // name its real index. The owner sees the raw LPARAM as item data there, which is the text
    // pointer in a list with strings.
    int at = s.items.Insert(index, text, data, 0);
    if (Variable(st))
        s.items.At(at).height = Measure(w, s, at, (ULONG_PTR)lp);
    Repaint(w);
    return at;
}

bool DeleteItem(HWND w, ListState& s, int index)
{
    if (!s.items.Valid(index))
        return false;
    SendDelete(w, s, index);
    s.items.Delete(index);
    // An anchor past the new end would make the next Shift click mark items that no longer exist.
    if (s.anchor >= s.items.Count())
        s.anchor = -1;
    Repaint(w);
    return true;
}

void Reset(HWND w, ListState& s)
{
    // Every item is announced before any is removed, so the indexes in the WM_DELETEITEM messages
    // still match the list.
    for (int i = 0; i < s.items.Count(); ++i)
        SendDelete(w, s, i);
    s.items.Clear();
    s.anchor = -1;
    Repaint(w);
}

// Multiple-selection lists keep a flag in each item and read it without checking the index, so i
// must be valid there; single-selection lists compare with one index.
bool IsSelected(HWND w, const ListState& s, int i)
{
    if (Multiple(ListStyle(w, s)))
        return s.items.At(i).selected;
    return i == s.items.selection;
}

void PaintItem(HWND w, ListState& s, HDC dc, int i, const RECT& r, bool enabled)
{
    DWORD st = ListStyle(w, s);
    bool selected = IsSelected(w, s, i);
    bool caret = i == s.items.caret && s.focused;
    if (OwnerDraw(st)) {
        DRAWITEMSTRUCT di{};
        di.CtlType = CtlTypeOf(s);
        di.CtlID = CtlIdOf(w, s);
        di.itemID = (UINT)i;
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = (selected ? ODS_SELECTED : 0) | (caret ? ODS_FOCUS : 0) |
                       (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = ItemWindow(w, s);
        di.hDC = dc;
        di.rcItem = r;
        di.itemData = s.items.At(i).data;
        if (HWND owner = OwnerOf(w, s))
            SendMessage(owner, WM_DRAWITEM, (WPARAM)di.CtlID, (LPARAM)&di);
        return;
    }
    // Unselected items take the colours the DC already has, which is why Paint calls
    // ControlColours before any item is drawn.
    COLORREF back = GetBkColor(dc), fore = GetTextColor(dc);
    if (selected) {
        back = GetSysColor(COLOR_HIGHLIGHT);
        fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    // Comes after the highlight choice, so a disabled list shows grey text on its selected item
    // too.
    if (!enabled)
        fore = GetSysColor(COLOR_GRAYTEXT);
    FillColour(dc, r, back);
    COLORREF oldText = SetTextColor(dc, fore);
    int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT t = r;
    t.left += 2;
    const std::string& text = s.items.At(i).text;
    DrawText(dc, text.c_str(), (int)text.size(), &t,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX |
                 ((st & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0));
    // The next item reads its normal text colour from the DC; left unrestored, it would inherit
    // the highlight or grey colour.
    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    if (caret)
        DrawFocusRect(dc, &r);
}

void Paint(HWND w, ListState& s, HDC dc)
{
    bool enabled = IsWindowEnabled(w) != FALSE;
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s.font));
    HBRUSH brush = ControlColours(w, dc, WM_CTLCOLORLISTBOX, s.combo);
    RECT area = ItemArea(w, s);
    int y = area.top;
    // Goes on until y passes the bottom, so a last item that fits only in part is still drawn.
    for (int i = s.items.top; i < s.items.Count() && y < area.bottom; ++i) {
        int h = HeightOf(w, s, i);
        RECT r{area.left, y, area.right, y + h};
        PaintItem(w, s, dc, i, r, enabled);
        y += h;
    }
    RECT rest{area.left, y, area.right, area.bottom};
    if (Height(rest) > 0)
        FillRect(dc, &rest, brush);
    // With no item to carry the focus, an owner-drawn list sends itemID -1 and ODA_FOCUS, so that
    // the owner can show it in the space of one item.
    if (s.items.Count() == 0 && s.focused && OwnerDraw(ListStyle(w, s))) {
        DRAWITEMSTRUCT di{};
        di.CtlType = CtlTypeOf(s);
        di.CtlID = CtlIdOf(w, s);
        di.itemID = (UINT)-1;
        di.itemAction = ODA_FOCUS;
        di.itemState = ODS_FOCUS;
        di.hwndItem = ItemWindow(w, s);
        di.hDC = dc;
        di.rcItem = RECT{area.left, area.top, area.right, area.top + FixedHeight(w, s)};
        if (HWND owner = OwnerOf(w, s))
            SendMessage(owner, WM_DRAWITEM, (WPARAM)di.CtlID, (LPARAM)&di);
    }
    if (s.barShown)
        s.bar.Paint(dc, enabled);
    SelectObject(dc, oldFont);
}

void ScrollBy(HWND w, ListState& s, KvUiVScroll::Part part)
{
    int page = 0, used = 0;
    RECT area = ItemArea(w, s);
    for (int i = s.items.top; i < s.items.Count() && used + HeightOf(w, s, i) <= Height(area); ++i) {
        used += HeightOf(w, s, i);
        ++page;
    }
    // An item taller than the view gives a count of 0, and paging would then not move at all.
    if (page < 1)
        page = 1;
    switch (part) {
    case KvUiVScroll::kUp: SetTop(w, s, s.items.top - 1); break;
    case KvUiVScroll::kDown: SetTop(w, s, s.items.top + 1); break;
    case KvUiVScroll::kPageUp: SetTop(w, s, s.items.top - page); break;
    case KvUiVScroll::kPageDown: SetTop(w, s, s.items.top + page); break;
    default: break;
    }
}

// The number of whole items from the current top, at least 1; KeyTarget uses it for Page Up and
// Page Down.
int PageSize(HWND w, ListState& s)
{
    int page = 0, used = 0;
    RECT area = ItemArea(w, s);
    for (int i = s.items.top; i < s.items.Count() && used + HeightOf(w, s, i) <= Height(area); ++i) {
        used += HeightOf(w, s, i);
        ++page;
    }
    return page > 1 ? page : 1;
}

void MouseDown(HWND w, ListState& s, int x, int y, WPARAM keys)
{
    if (s.barShown) {
        KvUiVScroll::Part part = s.bar.HitTest(x, y);
        if (part != KvUiVScroll::kNone) {
            s.bar.pressed = part;
            // Remembers where the thumb was grabbed: a press at y 50 on a thumb whose top is 40
            // stores 10, so moving to y 70 asks for a thumb top of 60.
            if (part == KvUiVScroll::kThumb)
                s.bar.dragOffset = y - s.bar.ThumbRect().top;
            else {
                // Scrolls once at the press, then waits 300 ms before repeating, so a short click
                // moves a single step.
                ScrollBy(w, s, part);
                SetTimer(w, kRepeatTimer, 300, nullptr);
            }
            SetCapture(w);
            Repaint(w);
            return;
        }
    }
    // A drop-down leaves the focus where it is.
    if (!s.combo && GetFocus() != w)
        SetFocus(w);
    int i = ItemAt(w, s, x, y, false);
    // Taken before anything is selected and before the return for empty space, so MouseUp has a
    // fresh value to compare with.
    s.selectionAtDown = s.items.selection;
    s.tracking = true;
    SetCapture(w);
    if (i < 0)
        return;
    DWORD st = ListStyle(w, s);
    if (st & LBS_NOSEL)
        return;
    if (st & LBS_MULTIPLESEL) {
        s.items.At(i).selected = !s.items.At(i).selected;
        s.items.caret = i;
        Repaint(w);
        Notify(w, s, LBN_SELCHANGE);
        return;
    }
    // Without Control the old marks go first. Shift marks from the anchor to the clicked item and
    // keeps the anchor: with anchor 2, a click on 5 marks 2 to 5, and one on 1 then marks 1 to 2.
    // Other clicks mark or toggle the item and move the anchor to it.
    if (st & LBS_EXTENDEDSEL) {
        bool shift = (keys & MK_SHIFT) != 0, control = (keys & MK_CONTROL) != 0;
        if (!control)
            for (int k = 0; k < s.items.Count(); ++k)
                s.items.At(k).selected = false;
        if (shift && s.anchor >= 0) {
            int a = s.anchor < i ? s.anchor : i, b = s.anchor < i ? i : s.anchor;
            for (int k = a; k <= b; ++k)
                s.items.At(k).selected = true;
        } else {
            s.items.At(i).selected = control ? !s.items.At(i).selected : true;
            s.anchor = i;
        }
        s.items.caret = i;
        Repaint(w);
        return;
    }
    // LBN_SELCHANGE waits for MouseUp, so dragging across several items reports one change at
    // most.
    Select(w, s, i);
}

void MouseMove(HWND w, ListState& s, int x, int y)
{
    if (s.bar.pressed == KvUiVScroll::kThumb) {
        SetTop(w, s, s.bar.PositionForThumbTop(y - s.bar.dragOffset));
        return;
    }
    if (s.bar.pressed != KvUiVScroll::kNone)
        return;
    if (s.combo) {
        // A dropped list follows the pointer whether or not a button is held.
        RECT area = ItemArea(w, s);
        // Outside the items the last one stays selected. Passing over the list also sets dragged,
        // which lets a later release choose an item.
        if (Inside(area, x, y)) {
            s.dragged = true;
            int i = ItemAt(w, s, x, y, false);
            if (i >= 0)
                Select(w, s, i);
        }
        return;
    }
    if (!s.tracking || Multiple(ListStyle(w, s)) || (ListStyle(w, s) & LBS_NOSEL))
        return;
    RECT area = ItemArea(w, s);
    // Dragging past the top or bottom edge scrolls one item for each move message, and the clamped
    // lookup below then selects the nearest item.
    if (y < area.top)
        SetTop(w, s, s.items.top - 1);
    else if (y >= area.bottom)
        SetTop(w, s, s.items.top + 1);
    int i = ItemAt(w, s, x, y, true);
    if (i >= 0)
        Select(w, s, i);
}

void MouseUp(HWND w, ListState& s, int x, int y)
{
    if (s.bar.pressed != KvUiVScroll::kNone) {
        s.bar.pressed = KvUiVScroll::kNone;
        KillTimer(w, kRepeatTimer);
        // A dropped list keeps the capture after using its bar, because it needs it to notice
        // presses outside itself.
        if (!s.combo && GetCapture() == w)
            ReleaseCapture();
        Repaint(w);
        return;
    }
    if (s.combo) {
        RECT area = ItemArea(w, s);
        int i = Inside(area, x, y) ? ItemAt(w, s, x, y, false) : -1;
        // The button release that belongs to opening the list must not choose anything, so the
        // choice is made only once dragged is set. A release away from the items leaves the list
        // open.
        if (i >= 0 && s.dragged)
            ComboListCommit(s.combo, i);
        return;
    }
    if (!s.tracking)
        return;
    s.tracking = false;
    if (GetCapture() == w)
        ReleaseCapture();
    if (!Multiple(ListStyle(w, s)) && s.items.selection != s.selectionAtDown)
        Notify(w, s, LBN_SELCHANGE);
}

// The dropped list holds the capture: a press outside it either returns to the combo box or
// closes the list.
bool DroppedPressOutside(HWND w, ListState& s, int x, int y)
{
    // The scroll bar belongs to the client area, so pressing it does not close the list. True
    // tells the caller that the press is used up.
    RECT client = ClientArea(w);
    if (Inside(client, x, y))
        return false;
    // On the box itself as anywhere else, a press outside the list closes it unchosen.
    ComboListCancel(s.combo);
    return true;
}

// Answers the index a navigation key leads to, or -2 for other keys; -1 would not do, as VK_END
// gives it for an empty list. Paging keeps one item of overlap: from 10 with a page of 5, Page Up
// gives 6 and Page Down 14, cut to the last index.
int KeyTarget(HWND w, ListState& s, WPARAM key)
{
    int n = s.items.Count(), c = s.items.caret >= 0 ? s.items.caret : s.items.selection;
    switch (key) {
    case VK_UP: return c > 0 ? c - 1 : 0;
    case VK_DOWN: return c < 0 ? 0 : (c + 1 < n ? c + 1 : n - 1);
    case VK_HOME: return 0;
    case VK_END: return n - 1;
    case VK_PRIOR: return c - PageSize(w, s) + 1 > 0 ? c - PageSize(w, s) + 1 : 0;
    case VK_NEXT: {
        int t = (c < 0 ? 0 : c) + PageSize(w, s) - 1;
        return t < n ? t : n - 1;
    }
    default: return -2;
    }
}

LRESULT CALLBACK ListProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCDESTROY) {
        // The owner hears of the remaining items while the state still exists; only then is it
        // dropped.
        if (ListState* s = g_lists.Find(w))
            for (int i = 0; i < s->items.Count(); ++i)
                SendDelete(w, *s, i);
        g_lists.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    ListState& s = g_lists.Get(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { Paint(w, s, dc); }, painted))
        return painted;
    DWORD st = ListStyle(w, s);
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_MOUSEACTIVATE:
        if (s.combo)
            return MA_NOACTIVATE;
        break;
    case LB_ADDSTRING:
        return AddItem(w, s, -1, lp, (st & LBS_SORT) != 0);
    case LB_INSERTSTRING:
        // An explicit position is honoured even in a list with LBS_SORT.
        return AddItem(w, s, (int)(INT)wp, lp, false);
    case LB_DELETESTRING:
        if (!DeleteItem(w, s, (int)(INT)wp))
            return LB_ERR;
        return s.items.Count();
    case LB_RESETCONTENT:
        Reset(w, s);
        return 0;
    case LB_GETCOUNT:
        return s.items.Count();
    case LB_GETTEXTLEN:
        if (!s.items.Valid((int)(INT)wp))
            return LB_ERR;
        return HasStrings(st) ? (LRESULT)s.items.At((int)wp).text.size() : (LRESULT)sizeof(ULONG_PTR);
    case LB_GETTEXT: {
        if (!s.items.Valid((int)(INT)wp) || !lp)
            return LB_ERR;
        const KvUiListItem& it = s.items.At((int)wp);
        if (!HasStrings(st)) {
            std::memcpy((void*)lp, &it.data, sizeof it.data);
            return sizeof it.data;
        }
        // Copies the terminating null as well, so the caller's buffer needs one byte more than
        // LB_GETTEXTLEN answers.
        std::memcpy((void*)lp, it.text.c_str(), it.text.size() + 1);
        return (LRESULT)it.text.size();
    }
    case LB_GETITEMDATA:
        return s.items.Valid((int)(INT)wp) ? (LRESULT)s.items.At((int)wp).data : LB_ERR;
    case LB_SETITEMDATA:
        if (!s.items.Valid((int)(INT)wp))
            return LB_ERR;
        s.items.At((int)wp).data = (ULONG_PTR)lp;
        return 0;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
        if (!HasStrings(st))
            return s.items.FindData((int)(INT)wp, (ULONG_PTR)lp);
        return s.items.Find((int)(INT)wp, lp ? (const char*)lp : "", msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
        int i = HasStrings(st) ? s.items.Find((int)(INT)wp, lp ? (const char*)lp : "", false)
                               : s.items.FindData((int)(INT)wp, (ULONG_PTR)lp);
        if (i >= 0)
            Select(w, s, i);
        return i;
    }
    case LB_SETCURSEL:
        if (Multiple(st))
            return LB_ERR;
        Select(w, s, (int)(INT)wp);
        // Passing -1 clears the selection and still answers LB_ERR, so that answer alone does not
        // mean nothing happened.
        return s.items.Valid((int)(INT)wp) ? (LRESULT)wp : LB_ERR;
    case LB_GETCURSEL:
        if (Multiple(st))
            return s.items.caret;
        return s.items.selection;
    case LB_SETSEL: {
        if (!Multiple(st))
            return LB_ERR;
        int i = (int)(INT)lp;
        // An LPARAM of -1 marks or unmarks every item and leaves the caret where it was.
        for (int k = 0; k < s.items.Count(); ++k)
            if (i == -1 || k == i)
                s.items.At(k).selected = wp != 0;
        if (i >= 0)
            s.items.caret = i;
        Repaint(w);
        return 0;
    }
    case LB_GETSEL:
        if (!s.items.Valid((int)(INT)wp))
            return LB_ERR;
        return IsSelected(w, s, (int)wp) ? 1 : 0;
    case LB_GETSELCOUNT: {
        if (!Multiple(st))
            return LB_ERR;
        int n = 0;
        for (int k = 0; k < s.items.Count(); ++k)
            n += s.items.At(k).selected ? 1 : 0;
        return n;
    }
    case LB_GETSELITEMS: {
        if (!Multiple(st))
            return LB_ERR;
        int n = 0;
        auto* out = reinterpret_cast<INT*>(lp);
        // Writes the selected indexes in ascending order and stops at wp entries, the room the
        // caller says it has.
        for (int k = 0; k < s.items.Count() && n < (int)wp; ++k)
            if (s.items.At(k).selected)
                out[n++] = k;
        return n;
    }
    case LB_GETCARETINDEX:
        return s.items.caret;
    case LB_SETCARETINDEX:
        if (!s.items.Valid((int)(INT)wp))
            return LB_ERR;
        s.items.caret = (int)wp;
        EnsureVisible(w, s, (int)wp);
        Repaint(w);
        return 0;
    case LB_GETTOPINDEX:
        return s.items.Count() ? s.items.top : 0;
    case LB_SETTOPINDEX:
        if (s.items.Count() && !s.items.Valid((int)(INT)wp))
            return LB_ERR;
        SetTop(w, s, (int)(INT)wp);
        return 0;
    case LB_GETITEMHEIGHT:
        if (Variable(st) && !s.items.Valid((int)(INT)wp))
            return LB_ERR;
        return HeightOf(w, s, (int)(INT)wp);
    case LB_SETITEMHEIGHT: {
        int h = (int)LOWORD((DWORD)lp);
        // Accepts heights from 1 to 255. In a variable list the value goes to one item, otherwise
        // to the whole list.
        if (h <= 0 || h > 255)
            return LB_ERR;
        if (Variable(st)) {
            if (!s.items.Valid((int)(INT)wp))
                return LB_ERR;
            s.items.At((int)wp).height = h;
        } else {
            s.itemHeight = h;
        }
        Repaint(w);
        return 0;
    }
    case LB_GETITEMRECT: {
        RECT r{};
        if (!ItemRect(w, s, (int)(INT)wp, r) || !lp)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lp) = r;
        return 0;
    }
    case LB_ITEMFROMPOINT: {
        // The nearest item goes in the low word, with 1 in the high word when the point is outside
        // the items' area; an empty list reports index 0.
        int i = ItemAt(w, s, XOf(lp), YOf(lp), true);
        RECT area = ItemArea(w, s);
        bool outside = !Inside(area, XOf(lp), YOf(lp));
        return (LRESULT)MAKELONG((WORD)(i < 0 ? 0 : i), outside ? 1 : 0);
    }
    case WM_SETFONT:
        s.font = (HFONT)wp;
        // Makes FixedHeight measure again with the new font; owner-drawn lists keep the height
        // they have.
        if (!OwnerDraw(st))
            s.itemHeight = 0;
        if (lp)
            Repaint(w);
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case WM_SETFOCUS:
        s.focused = true;
        // Gives the caret a place to show the focus and a start for the keys, without selecting
        // anything.
        if (s.items.caret < 0 && s.items.Count())
            s.items.caret = s.items.selection >= 0 ? s.items.selection : 0;
        Repaint(w);
        Notify(w, s, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s.focused = false;
        Repaint(w);
        Notify(w, s, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
        if (s.combo) {
            if (DroppedPressOutside(w, s, XOf(lp), YOf(lp)))
                return 0;
            // A press inside the list is a deliberate choice, so its release may commit even if
            // the pointer never moved.
            s.dragged = true;
        }
        MouseDown(w, s, XOf(lp), YOf(lp), wp);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (s.combo) {
            if (!DroppedPressOutside(w, s, XOf(lp), YOf(lp)))
                MouseDown(w, s, XOf(lp), YOf(lp), wp);
            return 0;
        }
        MouseDown(w, s, XOf(lp), YOf(lp), wp);
        if (ItemAt(w, s, XOf(lp), YOf(lp), false) >= 0)
            Notify(w, s, LBN_DBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(w, s, XOf(lp), YOf(lp));
        return 0;
    case WM_LBUTTONUP:
        MouseUp(w, s, XOf(lp), YOf(lp));
        return 0;
    case WM_RBUTTONDOWN:
        if (s.combo && !Inside(ClientArea(w), XOf(lp), YOf(lp)))
            ComboListCancel(s.combo);
        return 0;
    case WM_CAPTURECHANGED:
        // No button release may follow once the capture is lost, so a plain list ends its drag and
        // scroll repeat here.
        if (!s.combo) {
            s.tracking = false;
            s.bar.pressed = KvUiVScroll::kNone;
            KillTimer(w, kRepeatTimer);
        }
        return 0;
    case WM_TIMER:
        if (wp == kRepeatTimer) {
            KvUiVScroll::Part p = s.bar.pressed;
            if (p == KvUiVScroll::kNone || p == KvUiVScroll::kThumb) {
                KillTimer(w, kRepeatTimer);
                return 0;
            }
            ScrollBy(w, s, p);
            // Setting the same timer id replaces the first 300 ms wait with the faster 50 ms
            // repeat.
            SetTimer(w, kRepeatTimer, 50, nullptr);
            return 0;
        }
        break;
    case WM_MOUSEWHEEL: {
        // The wheel distance is signed and 120 makes one notch of three items: from top 10, +120
        // goes to 7 and -120 to 13, before SetTop clamps it.
        int delta = (SHORT)HIWORD((DWORD)wp);
        SetTop(w, s, s.items.top - 3 * delta / 120);
        return 0;
    }
    case WM_KEYDOWN: {
        int target = KeyTarget(w, s, wp);
        if (target == -2 || s.items.Count() == 0 || (st & LBS_NOSEL))
            break;
        // With LBS_MULTIPLESEL the keys move only the caret and the space bar toggles the item;
        // with LBS_EXTENDEDSEL the target becomes the sole marked item and the new anchor.
        if (Multiple(st)) {
            s.items.caret = target;
            EnsureVisible(w, s, target);
            if (st & LBS_EXTENDEDSEL) {
                for (int k = 0; k < s.items.Count(); ++k)
                    s.items.At(k).selected = k == target;
                s.anchor = target;
                Notify(w, s, LBN_SELCHANGE);
            }
            Repaint(w);
            return 0;
        }
        if (target != s.items.selection) {
            Select(w, s, target);
            Notify(w, s, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_CHAR: {
        // Checked before type-ahead, which would otherwise take the space as a search character.
        if (wp == ' ' && (st & LBS_MULTIPLESEL) && s.items.Valid(s.items.caret)) {
            s.items.At(s.items.caret).selected = !s.items.At(s.items.caret).selected;
            Repaint(w);
            Notify(w, s, LBN_SELCHANGE);
            return 0;
        }
        if (wp < 32 || !HasStrings(st))
            return 0;
        int i = s.typeAhead.Next(s.items, s.items.caret, (char)wp, KvUiCurrentDisplay().Now());
        if (i >= 0 && i != s.items.selection && !Multiple(st)) {
            Select(w, s, i);
            Notify(w, s, LBN_SELCHANGE);
        }
        return 0;
    }
    case WM_SIZE:
        Repaint(w);
        break;
    case WM_ENABLE:
        Repaint(w);
        return 0;
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

WNDPROC KvUiListBoxProc()
{
    return ListProc;
}

// From here on the list acts as a drop-down, with its styles and owner messages going by the
// combo, so it should run before items are added that need measuring or sorting.
void ListAttachCombo(HWND list, HWND combo, DWORD comboStyle)
{
    ListState& s = g_lists.Get(list);
    s.combo = combo;
    s.comboStyle = comboStyle;
}

// Gives direct access to the items: changes made through it send no owner messages and cause no
// repaint. Null when the list has no state; the pointer must not outlive the list window.
KvUiListItems* ListItems(HWND list)
{
    ListState* s = g_lists.Find(list);
    return s ? &s->items : nullptr;
}

int ListItemHeight(HWND list, int index)
{
    ListState* s = g_lists.Find(list);
    return s ? HeightOf(list, *s, index) : 0;
}

void ListShowSelection(HWND list, int index)
{
    if (ListState* s = g_lists.Find(list)) {
        // Forgets earlier pointer movement, so the release of the click that opened the list does
        // not choose an item.
        s->dragged = false;
        Select(list, *s, index);
        // In view at the list's size now, also when the selection stayed.
        const int top = s->items.top;
        // Select does nothing when the index is unchanged, yet the list may have been resized
        // since, so the item is brought into view separately.
        EnsureVisible(list, *s, index);
        if (s->items.top != top)
            Repaint(list);
    }
}

}  // namespace kvui
