// The combo box class: drop-down (an edit and a list) and drop-down list (a selection field and
// a list), owner-drawn or not. The items live in the drop-down list, a popup list box of class
// "ComboLBox" owned by the combo box; the combo box keeps the selection, draws its field and
// arrow button and sends the CBN_ notifications.
#include "platform/ui/KvUiCtlCommon.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiListBox.h"

#include <algorithm>

namespace kvui {

namespace {

// The rows an open list of whole rows shows before it scrolls.
constexpr int kDefaultMinVisible = 30;

// What one combo box keeps between messages. The list has a highlighted row of its own
// (items->selection), which may differ from selection while the list is open.
struct ComboState {
    HWND edit = nullptr;
    HWND list = nullptr;
    WNDPROC editProc = nullptr;  // the edit's own procedure, under our subclass
    HFONT font = nullptr;
    // -1 when no item is chosen, which includes an edit holding typed text.
    int selection = -1;
    int fieldHeight = 0;    // the selection field (CB_GETITEMHEIGHT -1)
    int droppedHeight = 0;  // the whole box with its list, as the template gave it
    // Used only when wider than the box; 0 therefore means the box's own width.
    int droppedWidth = 0;
    // Limits the open list only for a box with integral height.
    int minVisible = kDefaultMinVisible;
    // Drop sets it and CloseUp clears it; both return early on it, so opening or closing twice
    // does nothing.
    bool dropped = false;
    bool buttonPushed = false;
    bool focused = false;
    bool extendedUi = false;
    bool settingEdit = false;  // the box writes its own edit: no CBN_EDITCHANGE
    bool editChangedSinceDrop = false;
    KvUiTypeAhead typeAhead;
};

// One state per combo box window. The edit's subclass procedure and the list's callbacks reach the
// box's state through here from its window handle.
KvUiStates<ComboState> g_combos;

// The low two style bits hold a number and not separate flags: simple is 1, drop-down 2 and
// drop-down list 3. Testing a single bit would mistake a drop-down list for either of the others,
// so callers compare the whole value.
LONG KindOf(HWND w)
{
    return (LONG)(StyleOf(w) & 3);
}
bool HasEdit(HWND w)
{
    return KindOf(w) == CBS_DROPDOWN || KindOf(w) == CBS_SIMPLE;
}
bool OwnerDrawn(HWND w)
{
    return (StyleOf(w) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
}

// Measures with the font selected into a borrowed DC, then puts the old font back before releasing
// it. Falls back to 13 if no metrics come back, so a field never gets a zero height.
int FontHeight(HWND w, HFONT font)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, ControlFont(font));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

constexpr int kBorder = 2;

RECT ButtonRect(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    int cx = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{r.right - kBorder - cx, r.top + kBorder, r.right - kBorder, r.bottom - kBorder};
}

// The field ends exactly where the button begins, so the two stay in step when the box is resized.
RECT FieldRect(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    RECT b = ButtonRect(w);
    return RECT{r.left + kBorder, r.top + kBorder, b.left, r.bottom - kBorder};
}

// The box's own height follows its selection field; the template's height is the dropped one.
void FitHeight(HWND w, ComboState& s)
{
    // With a field height of 15 the box is 15 + 4 + 2 = 21 high. SetWindowPos brings WM_SIZE back
    // into ComboProc, which finds the height already as wanted and so doesn't call here again.
    RECT wr;
    GetWindowRect(w, &wr);
    int want = s.fieldHeight + 2 * kBorder + 2;
    if (Height(wr) != want)
        SetWindowPos(w, nullptr, 0, 0, Width(wr), want, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (s.edit) {
        RECT f = FieldRect(w);
        MoveWindow(s.edit, f.left + 1, f.top + 1, Width(f) - 1, Height(f) - 2, TRUE);
    }
}

// The items' height from the first, as far as count of them goes.
int RowsHeight(ComboState& s, int count)
{
    int height = 0;
    for (int i = 0; i < count; ++i)
        height += ListItemHeight(s.list, i);
    return height;
}

// Where the list opens, frame included. At its tallest it is the template's dropped height for a
// box without integral height, else minVisible rows; it is no taller than its items (one row when
// it has none) and holds whole rows unless the box has no integral height; below the box where it
// fits on the screen, else above it where it fits there, else on the side with more room, cut to
// that room (in whole rows). entries false: the tallest list, whatever the items are.
RECT DroppedRect(HWND w, ComboState& s, bool entries)
{
    RECT wr;
    GetWindowRect(w, &wr);
    // A dropped width smaller than the box is ignored: the list is at least as wide as the box.
    const int width = s.droppedWidth > Width(wr) ? s.droppedWidth : Width(wr);
    const DWORD style = StyleOf(w);
    const bool integral = !(style & CBS_NOINTEGRALHEIGHT);
    // At least 1, because row divides the room further down.
    const int row = ListItemHeight(s.list, 0) > 0 ? ListItemHeight(s.list, 0) : 1;
    KvUiListItems* items = ListItems(s.list);
    const int count = items ? items->Count() : 0;
    const bool fixedRows = !(style & CBS_OWNERDRAWVARIABLE);
    int inside;  // the list's height within its frame
    if (integral) {
        // Fixed rows can be multiplied; variable ones have to be added up item by item, and only
        // as many as exist.
        inside = fixedRows ? s.minVisible * row : RowsHeight(s, std::min(count, s.minVisible));
    } else {
        // The template's height covers box and list together: 100 with a box of 21 leaves 100 - 21
        // - 2 = 77 inside the frame. A small template can make this negative, which the minimum of
        // one row below corrects.
        inside = s.droppedHeight - Height(wr) - 2;
    }
    if (entries)
        inside = std::min(inside, count > 0 ? RowsHeight(s, count) : row);
    inside = std::max(inside, row);
    const int screenBottom = GetSystemMetrics(SM_CYSCREEN);
    // The 2 is the list's frame, one pixel at the top and one at the bottom, so both values
    // compare directly with inside.
    const int below = screenBottom - (int)wr.bottom - 2, above = (int)wr.top - 2;
    bool up = false;
    if (inside > below) {
        // Say the box spans 479 to 500 on a screen 600 high: below is 98 and above 477. Ten rows
        // of 16 need 160, which doesn't fit below but does above, so the list opens upwards from
        // 317 to 479.
        up = inside <= above || above > below;
        const int room = std::max(up ? above : below, row);
        // If the room is 98 and a row is 16, an integral list of fixed rows is cut to 96, six
        // whole rows. One row is kept even where there is less room than that.
        if (inside > room)
            inside = integral && fixedRows ? std::max(row, room / row * row) : room;
    }
    const int height = inside + 2;
    RECT r = up ? RECT{wr.left, wr.top - height, wr.left + width, wr.top}
                : RECT{wr.left, wr.bottom, wr.left + width, wr.bottom + height};
    // Not past the screen's right or left edge either.
    int shift = std::min(0, GetSystemMetrics(SM_CXSCREEN) - (int)r.right);
    // The left edge is applied last and wins: a list wider than the screen starts at 0 and runs
    // off the right side.
    shift = std::max(shift, -(int)r.left);
    r.left += shift, r.right += shift;
    return r;
}

void NotifyCombo(HWND w, int code)
{
    NotifyParent(w, code);
}

// Returns a copy, and an empty string for any index that isn't an item, so callers may pass a
// selection of -1.
std::string ItemText(HWND w, ComboState& s, int index)
{
    KvUiListItems* items = ListItems(s.list);
    if (!items || !items->Valid(index))
        return std::string();
    (void)w;
    return items->At(index).text;
}

void SetEditText(HWND w, ComboState& s, const std::string& text, bool selectAll)
{
    if (!s.edit)
        return;
    // The edit reports its change to the box while SetWindowText is still running. The flag makes
    // EditChanged ignore that report; otherwise it would reset the selection that is just being
    // shown.
    s.settingEdit = true;
    SetWindowText(s.edit, text.c_str());
    if (selectAll && s.focused)
        SendMessage(s.edit, EM_SETSEL, 0, -1);
    s.settingEdit = false;
    (void)w;
}

// The common path for choosing an item: it keeps selection, the list's highlight and the shown
// text in step. An index that isn't an item clears the selection. It sends no notification, so
// callers acting for the user send CBN_SELCHANGE themselves.
void SetSelection(HWND w, ComboState& s, int index, bool updateText)
{
    KvUiListItems* items = ListItems(s.list);
    if (!items || !items->Valid(index))
        index = -1;
    s.selection = index;
    ListShowSelection(s.list, index);
    if (updateText) {
        // Without an edit the text is kept as the window's own text. It goes straight to
        // DefWindowProc because ComboProc's WM_SETTEXT would look the text up and call back into
        // this function, and with duplicate items could pick an earlier one.
        if (s.edit)
            SetEditText(w, s, index >= 0 ? ItemText(w, s, index) : std::string(), true);
        else
            DefWindowProc(w, WM_SETTEXT, 0, (LPARAM)(index >= 0 ? ItemText(w, s, index).c_str() : ""));
    }
    InvalidateRect(w, nullptr, FALSE);
}

void Drop(HWND w, ComboState& s)
{
    if (s.dropped || !IsWindowEnabled(w))
        return;
    // Sent before the list is measured, so items the owner adds in response count towards its
    // height.
    NotifyCombo(w, CBN_DROPDOWN);
    // The owner may destroy the box while handling the notification, and s must not be touched
    // after that.
    if (!IsWindow(w))
        return;
    RECT r = DroppedRect(w, s, true);
    s.dropped = true;
    s.editChangedSinceDrop = false;
    ListShowSelection(s.list, s.selection);
    // Shown without activation, so the keyboard focus stays where it was and keys keep reaching
    // the box or its edit.
    SetWindowPos(s.list, HWND_TOPMOST, r.left, r.top, Width(r), Height(r),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ListShowSelection(s.list, s.selection);  // scrolled into view at its final size
    // With the capture, the list gets mouse input from outside its own window too.
    SetCapture(s.list);
    InvalidateRect(w, nullptr, FALSE);
}

// Closes the list. With commit, chosen becomes the selection, or the present one stays if chosen
// is -1; without it, the list's highlight goes back to the selection. Choosing item 5 when 2 was
// selected sends CBN_SELENDOK, CBN_CLOSEUP and CBN_SELCHANGE, in that order.
void CloseUp(HWND w, ComboState& s, bool commit, int chosen)
{
    if (!s.dropped)
        return;
    // Cleared before anything is sent, so a call that comes back here from a notification or from
    // the loss of capture returns at once.
    s.dropped = false;
    s.buttonPushed = false;
    int before = s.selection;
    NotifyCombo(w, commit ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (GetCapture() == s.list)
        ReleaseCapture();
    ShowWindow(s.list, SW_HIDE);
    if (commit && chosen >= 0)
        SetSelection(w, s, chosen, true);
    else
        ListShowSelection(s.list, s.selection);
    InvalidateRect(w, nullptr, FALSE);
    NotifyCombo(w, CBN_CLOSEUP);
    // Arrow keys in an open list change the selection and notify as they go, so closing on the
    // same item sends no second CBN_SELCHANGE. For the same reason a cancel doesn't undo those
    // moves.
    if (commit && s.selection != before)
        NotifyCombo(w, CBN_SELCHANGE);
    if (s.edit && GetFocus() == s.edit)
        SendMessage(s.edit, EM_SETSEL, 0, -1);
}

void Repaint(HWND w)
{
    InvalidateRect(w, nullptr, FALSE);
}

// Draws the selection field. The background comes first in every case; then the edit, the owner or
// this function supplies the content. Highlight and focus rectangle appear only while the list is
// closed, since the open list shows the highlight itself.
void PaintField(HWND w, ComboState& s, HDC dc)
{
    RECT f = FieldRect(w);
    bool enabled = IsWindowEnabled(w) != FALSE;
    HBRUSH brush = ControlColours(w, dc, enabled ? WM_CTLCOLORLISTBOX : WM_CTLCOLORSTATIC);
    FillRect(dc, &f, brush);
    if (s.edit)
        return;  // the edit paints itself
    RECT item = Shrunk(f, 1, 1);
    bool showFocus = s.focused && !s.dropped;
    if (OwnerDrawn(w)) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_COMBOBOX;
        di.CtlID = (UINT)IdOf(w);
        // With nothing selected the owner gets (UINT)-1 as the item and 0 as its data, and has to
        // draw an empty field.
        di.itemID = (UINT)s.selection;
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = ODS_COMBOBOXEDIT | (showFocus ? (ODS_SELECTED | ODS_FOCUS) : 0) |
                       (enabled ? 0 : ODS_DISABLED);
        di.hwndItem = w;
        di.hDC = dc;
        di.rcItem = item;
        KvUiListItems* items = ListItems(s.list);
        di.itemData = items && items->Valid(s.selection) ? items->At(s.selection).data : 0;
        if (HWND parent = GetParent(w))
            SendMessage(parent, WM_DRAWITEM, (WPARAM)di.CtlID, (LPARAM)&di);
        return;
    }
    // An enabled box draws in the text colour the DC holds after ControlColours; the greyed and
    // highlighted cases replace it.
    COLORREF fore = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    if (showFocus) {
        FillColour(dc, item, GetSysColor(COLOR_HIGHLIGHT));
        fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    std::string text = ItemText(w, s, s.selection);
    SetTextColor(dc, fore);
    SetBkMode(dc, TRANSPARENT);
    RECT t = item;
    t.left += 2;
    // DT_NOPREFIX keeps an ampersand in an item as a plain character instead of an underline mark.
    DrawText(dc, text.c_str(), (int)text.size(), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (showFocus)
        DrawFocusRect(dc, &item);
}

void Paint(HWND w, ComboState& s, HDC dc)
{
    RECT r;
    GetClientRect(w, &r);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s.font));
    RECT edge = r;
    SunkenEdge(dc, edge);
    PaintField(w, s, dc);
    RECT b = ButtonRect(w);
    bool enabled = IsWindowEnabled(w) != FALSE;
    ArrowButton(dc, b, 1, s.buttonPushed, enabled);
    SelectObject(dc, oldFont);
}

// The edit of a drop-down combo box passes the box's keys to it.
LRESULT CALLBACK EditSubclass(HWND e, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND w = GetParent(e);
    ComboState* s = g_combos.Find(w);
    // The edit's own procedure isn't stored until the subclassing call has returned, and the state
    // may not be found at all; the standard edit procedure serves in both cases.
    WNDPROC base = s && s->editProc ? s->editProc : KvUiEditProc();
    if (s && (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN)) {
        bool alt = msg == WM_SYSKEYDOWN;
        // Up, Down and the page keys move through the items, so the box takes them. Home, End,
        // Left and Right aren't in this test and stay with the edit for its caret.
        if (wp == VK_F4 || (alt && (wp == VK_DOWN || wp == VK_UP)) ||
            (s->dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) ||
            (!alt && (wp == VK_UP || wp == VK_DOWN || wp == VK_PRIOR || wp == VK_NEXT)))
            return SendMessage(w, msg, wp, lp);
    }
    if (s && msg == WM_CHAR && s->dropped && (wp == '\r' || wp == 27))
        return 0;
    if (s && msg == WM_GETDLGCODE) {
        LRESULT code = CallWindowProc(base, e, msg, wp, lp);
        if (s->dropped)
            code |= DLGC_WANTALLKEYS;  // Enter and Escape close the list, not the dialog
        return code;
    }
    return CallWindowProc(base, e, msg, wp, lp);
}

// Tells whether the focus is still with the box as a whole, so that moving between the box and its
// edit doesn't count as leaving.
bool FocusInside(HWND w, HWND focus)
{
    return focus && (focus == w || GetParent(focus) == w);
}

// Handles keys for the box and those its edit passes on. Opening and closing keys come first, as
// they work with an empty list too; the rest pick a target row and select it.
void KeyDown(HWND w, ComboState& s, WPARAM key, bool alt)
{
    KvUiListItems* items = ListItems(s.list);
    int n = items ? items->Count() : 0;
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (s.dropped)
            CloseUp(w, s, true, items ? items->selection : -1);
        else
            Drop(w, s);
        return;
    }
    if (s.dropped && key == VK_RETURN) {
        CloseUp(w, s, true, items ? items->selection : -1);
        return;
    }
    if (s.dropped && key == VK_ESCAPE) {
        CloseUp(w, s, false, -1);
        return;
    }
    // Past this point there is at least one item, which also means items isn't null; the lines
    // below rely on that.
    if (n == 0)
        return;
    // In the extended interface, Down on a closed box opens the list instead of moving the
    // selection.
    if (key == VK_DOWN && s.extendedUi && !s.dropped) {
        Drop(w, s);
        return;
    }
    // An open list moves on from its highlighted row. After typing, selection is -1 while the list
    // may highlight a match at 3, and Down should then reach 4, not 0.
    int c = s.dropped && items->selection >= 0 ? items->selection : s.selection;
    int target;
    switch (key) {
    case VK_UP: target = c > 0 ? c - 1 : 0; break;
    case VK_DOWN: target = c < 0 ? 0 : (c + 1 < n ? c + 1 : n - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    // A page is 8 items, held within the list: from 5, page up gives 0, and page down among 10
    // items gives 9. With no selection c is -1, so page down among 20 items gives 7.
    case VK_PRIOR: target = c - 8 > 0 ? c - 8 : 0; break;
    case VK_NEXT: target = c + 8 < n ? c + 8 : n - 1; break;
    default: return;
    }
    // Nothing to do at either end of the list. An open list whose highlight has moved off the
    // selection still goes on, to bring the highlight back.
    if (target == s.selection && !(s.dropped && items->selection != target))
        return;
    SetSelection(w, s, target, true);
    NotifyCombo(w, CBN_SELCHANGE);
}

void CharTyped(HWND w, ComboState& s, char c)
{
    KvUiListItems* items = ListItems(s.list);
    // The cast keeps characters above 127, which are negative in a signed char, from being taken
    // for control characters. A box with an edit has no type-ahead here.
    if (!items || (unsigned char)c < 32 || s.edit)
        return;
    int i = s.typeAhead.Next(*items, s.selection, c, KvUiCurrentDisplay().Now());
    if (i >= 0 && i != s.selection) {
        SetSelection(w, s, i, true);
        NotifyCombo(w, CBN_SELCHANGE);
    }
}

void EditChanged(HWND w, ComboState& s, int code)
{
    // Covers both EN_UPDATE and EN_CHANGE, so text the box sets itself brings neither notification
    // to the owner.
    if (s.settingEdit)
        return;
    if (code == EN_UPDATE) {
        NotifyCombo(w, CBN_EDITUPDATE);
        return;
    }
    // Typed text is the box's value now, not a list item; an open list shows the first item
    // that begins with it.
    s.selection = -1;
    s.editChangedSinceDrop = true;
    if (s.dropped) {
        KvUiListItems* items = ListItems(s.list);
        std::string text = TextOf(s.edit);
        // Typing "app" with the item "apple" at 3 highlights row 3 while selection stays -1; Enter
        // then commits 3 and CBN_SELCHANGE follows. Empty text highlights nothing.
        int i = items && !text.empty() ? items->Find(-1, text.c_str(), false) : -1;
        ListShowSelection(s.list, i);
    } else {
        ListShowSelection(s.list, -1);
    }
    NotifyCombo(w, CBN_EDITCHANGE);
}

// Passes an item message to the list. LB_ERR and CB_ERR are both -1, so the list's answer can be
// returned to the combo box's caller as it is.
LRESULT Forward(ComboState& s, UINT msg, WPARAM wp, LPARAM lp)
{
    return s.list ? SendMessage(s.list, msg, wp, lp) : CB_ERR;
}

// Builds the list, then the edit, then works out the field height. FitHeight comes last because it
// needs that height and also gives the edit its real place; the 10 by 10 size is only a start.
void Create(HWND w, ComboState& s, const CREATESTRUCT* cs)
{
    s.droppedHeight = cs->cy;
    HINSTANCE inst = cs->hInstance;
    DWORD style = cs->style;
    s.list = CreateWindowEx(WS_EX_TOOLWINDOW, KV_COMBOLBOX_CLASS, "",
                            WS_POPUP | WS_BORDER | WS_VSCROLL, 0, 0, cs->cx, cs->cy, w, nullptr, inst,
                            nullptr);
    // For a popup the menu argument of CreateWindowEx means a menu and not a control id, so the id
    // is set afterwards.
    SetWindowLong(s.list, GWL_ID, KV_COMBO_LIST_ID);
    ListAttachCombo(s.list, w, style);
    if (HasEdit(w)) {
        // The edit shows its selection only while it has the focus (the open list keeps it there).
        DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (style & CBS_AUTOHSCROLL)
            es |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE)
            es |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE)
            es |= ES_LOWERCASE;
        s.edit = CreateWindowEx(0, WC_EDITA, "", es, 0, 0, 10, 10, w,
                                (HMENU)(INT_PTR)KV_COMBO_EDIT_ID, inst, nullptr);
        s.editProc = (WNDPROC)SetWindowLongPtr(s.edit, GWLP_WNDPROC, (LONG_PTR)EditSubclass);
    }
    int fh = FontHeight(w, s.font);
    if (OwnerDrawn(w)) {
        MEASUREITEMSTRUCT mi{};
        mi.CtlType = ODT_COMBOBOX;
        mi.CtlID = (UINT)IdOf(w);
        mi.itemID = (UINT)-1;
        mi.itemWidth = (UINT)cs->cx;
        // The font's height is what the field gets if the owner leaves the measurement unchanged.
        // The item number -1 asks for the field and not for a list item.
        mi.itemHeight = (UINT)fh;
        if (HWND parent = GetParent(w))
            SendMessage(parent, WM_MEASUREITEM, (WPARAM)mi.CtlID, (LPARAM)&mi);
        s.fieldHeight = (int)mi.itemHeight;
        if (style & CBS_OWNERDRAWFIXED)
            ListItemHeight(s.list, 0);  // measures the list's items once
    } else {
        s.fieldHeight = fh + 2;
    }
    FitHeight(w, s);
}

LRESULT CALLBACK ComboProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCDESTROY) {
        // Find and not Get, so a window that has no state isn't given one while it goes away. The
        // list is destroyed first because its handle is in the state; IsWindow covers a list that
        // has already gone.
        if (ComboState* s = g_combos.Find(w))
            if (s->list && IsWindow(s->list))
                DestroyWindow(s->list);
        g_combos.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    ComboState& s = g_combos.Get(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { Paint(w, s, dc); }, painted))
        return painted;
    switch (msg) {
    case WM_CREATE:
        Create(w, s, reinterpret_cast<const CREATESTRUCT*>(lp));
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
        s.font = (HFONT)wp;
        if (s.edit)
            SendMessage(s.edit, WM_SETFONT, wp, lp);
        if (s.list)
            SendMessage(s.list, WM_SETFONT, wp, 0);
        // An owner-drawn field keeps the height its owner measured or set; only a field drawn here
        // follows the font.
        if (!OwnerDrawn(w)) {
            s.fieldHeight = FontHeight(w, s.font) + 2;
            FitHeight(w, s);
        }
        if (lp)
            Repaint(w);
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case WM_SIZE: {
        // A height other than the box's own is the box with its list open, as a program sizes a
        // combo box: it becomes the list's height, and the box keeps its own.
        RECT wr;
        GetWindowRect(w, &wr);
        // A field height of 0 means creation hasn't finished, and the height says nothing yet.
        // Later, sizing a box of 21 to 150 stores 150 as the dropped height and FitHeight brings
        // the box back to 21.
        if (s.fieldHeight > 0 && Height(wr) != s.fieldHeight + 2 * kBorder + 2) {
            s.droppedHeight = Height(wr);
            FitHeight(w, s);
        }
    }
        // Needed even when the height was right, since a change of width alone moves the field's
        // right edge.
        if (s.edit) {
            RECT f = FieldRect(w);
            MoveWindow(s.edit, f.left + 1, f.top + 1, Width(f) - 1, Height(f) - 2, TRUE);
        }
        Repaint(w);
        break;
    case WM_COMMAND:
        // The second test matters in a box without an edit: a command with no control handle has
        // lp 0, which would equal the null edit.
        if ((HWND)lp == s.edit && s.edit) {
            int code = HIWORD((DWORD)wp);
            if (code == EN_CHANGE || code == EN_UPDATE)
                EditChanged(w, s, code);
            return 0;
        }
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
        // The edit's and the list's colours are the box owner's to give.
        if (HWND parent = GetParent(w))
            return SendMessage(parent, msg, wp, lp);
        break;
    case WM_SETFOCUS:
        if (s.edit) {
            SetFocus(s.edit);
            return 0;
        }
        if (!s.focused) {
            s.focused = true;
            NotifyCombo(w, CBN_SETFOCUS);
        }
        Repaint(w);
        return 0;
    case WM_KILLFOCUS:
        if (!FocusInside(w, (HWND)wp)) {
            if (s.dropped)
                CloseUp(w, s, false, -1);
            if (s.focused) {
                s.focused = false;
                NotifyCombo(w, CBN_KILLFOCUS);
            }
        }
        Repaint(w);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (!IsWindowEnabled(w))
            return 0;
        RECT b = ButtonRect(w);
        bool onButton = Inside(b, XOf(lp), YOf(lp));
        // Without an edit the whole box acts as the button; with one, a click in the field only
        // gives the edit the focus.
        if (!s.edit || onButton) {
            if (!FocusInside(w, GetFocus()))
                SetFocus(s.edit ? s.edit : w);
            if (s.dropped) {
                CloseUp(w, s, false, -1);
            } else {
                s.buttonPushed = true;
                Drop(w, s);
            }
        } else if (s.edit) {
            SetFocus(s.edit);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (s.buttonPushed && !s.dropped) {
            s.buttonPushed = false;
            Repaint(w);
        }
        return 0;
    case WM_KEYDOWN:
        KeyDown(w, s, wp, false);
        return 0;
    case WM_SYSKEYDOWN:
        // Other Alt keys go on to DefWindowProc, so Alt+F4 keeps its system meaning, also when the
        // edit has passed it here.
        if (wp == VK_DOWN || wp == VK_UP) {
            KeyDown(w, s, wp, true);
            return 0;
        }
        break;
    case WM_CHAR:
        CharTyped(w, s, (char)wp);
        return 0;
    case WM_MOUSEWHEEL: {
        // The cast to SHORT keeps the sign, as turning the wheel towards the user gives a negative
        // delta. On a closed box each message counts as one arrow key, whatever the size of the
        // delta.
        int delta = (SHORT)HIWORD((DWORD)wp);
        if (s.dropped)
            return SendMessage(s.list, msg, wp, lp);
        KeyDown(w, s, delta > 0 ? VK_UP : VK_DOWN, false);
        return 0;
    }
    case WM_ENABLE:
        if (s.edit)
            EnableWindow(s.edit, (BOOL)wp);
        // Drop refuses a disabled box, and a list already open is closed as cancelled for the same
        // rule.
        if (!wp && s.dropped)
            CloseUp(w, s, false, -1);
        Repaint(w);
        return 0;
    case WM_SETTEXT:
        if (s.edit) {
            std::string text = lp ? (LPCSTR)lp : "";
            // The selection survives only if the new text is exactly that item's text; otherwise
            // the box holds free text and no item.
            if (s.selection >= 0 && ItemText(w, s, s.selection) != text) {
                s.selection = -1;
                ListShowSelection(s.list, -1);
            }
            SetEditText(w, s, text, false);
            return TRUE;
        } else {
            // A drop-down list shows the item of that text, when there is one.
            KvUiListItems* items = ListItems(s.list);
            int i = items && lp ? items->Find(-1, (LPCSTR)lp, true) : -1;
            if (i < 0)
                return CB_ERR;
            SetSelection(w, s, i, true);
            return TRUE;
        }
    case WM_GETTEXT:
        if (s.edit)
            return SendMessage(s.edit, msg, wp, lp);
        break;
    case WM_GETTEXTLENGTH:
        if (s.edit)
            return SendMessage(s.edit, msg, wp, lp);
        break;

    case CB_ADDSTRING: {
        LRESULT i = Forward(s, LB_ADDSTRING, 0, lp);
        // A sorted list may place the new item before the selected one. With selection 2 and a new
        // item at 1, the chosen item is now at 3.
        if (i >= 0 && i <= s.selection)
            ++s.selection;
        return i;
    }
    case CB_INSERTSTRING: {
        LRESULT i = Forward(s, LB_INSERTSTRING, wp, lp);
        if (i >= 0 && i <= s.selection)
            ++s.selection;
        return i;
    }
    case CB_DELETESTRING: {
        int i = (int)(INT)wp;
        LRESULT r = Forward(s, LB_DELETESTRING, wp, 0);
        if (r >= 0) {
            // Deleting the selected item clears the selection, but an edit keeps its text.
            // Deleting item 1 with selection 4 leaves the same item chosen, now at 3.
            if (i == s.selection) {
                s.selection = -1;
                if (!s.edit)
                    DefWindowProc(w, WM_SETTEXT, 0, (LPARAM)"");
            } else if (i < s.selection) {
                --s.selection;
            }
            ListShowSelection(s.list, s.selection);
            Repaint(w);
        }
        return r;
    }
    case CB_RESETCONTENT:
        Forward(s, LB_RESETCONTENT, 0, 0);
        s.selection = -1;
        if (s.edit)
            SetEditText(w, s, std::string(), false);
        else
            DefWindowProc(w, WM_SETTEXT, 0, (LPARAM)"");
        Repaint(w);
        return CB_OKAY;
    case CB_GETCOUNT:
        return Forward(s, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT:
        return Forward(s, LB_GETTEXT, wp, lp);
    case CB_GETLBTEXTLEN:
        return Forward(s, LB_GETTEXTLEN, wp, lp);
    case CB_FINDSTRING:
        return Forward(s, LB_FINDSTRING, wp, lp);
    case CB_FINDSTRINGEXACT:
        return Forward(s, LB_FINDSTRINGEXACT, wp, lp);
    case CB_SELECTSTRING: {
        // Only the search is left to the list; selecting goes through SetSelection so that the
        // box's selection and text change with it. No CBN_SELCHANGE is sent, as the program asked
        // for the change.
        LRESULT i = Forward(s, LB_FINDSTRING, wp, lp);
        if (i >= 0)
            SetSelection(w, s, (int)i, true);
        return i;
    }
    case CB_GETITEMDATA:
        return Forward(s, LB_GETITEMDATA, wp, lp);
    case CB_SETITEMDATA:
        return Forward(s, LB_SETITEMDATA, wp, lp);
    case CB_GETTOPINDEX:
        return Forward(s, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
        return Forward(s, LB_SETTOPINDEX, wp, 0) == LB_ERR ? CB_ERR : 0;
    case CB_SETCURSEL: {
        int i = (int)(INT)wp;
        KvUiListItems* items = ListItems(s.list);
        bool valid = items && items->Valid(i);
        // Passing -1 is the way to clear the selection, and it also returns CB_ERR.
        SetSelection(w, s, valid ? i : -1, true);
        return valid ? i : CB_ERR;
    }
    case CB_GETCURSEL:
        return s.selection;
    case CB_GETEDITSEL:
        return s.edit ? SendMessage(s.edit, EM_GETSEL, wp, lp) : CB_ERR;
    case CB_SETEDITSEL:
        if (!s.edit)
            return CB_ERR;
        // Each half is widened as a signed 16-bit value, so 0xFFFF reaches the edit as -1 and not
        // as 65535; EM_SETSEL gives -1 a special meaning.
        SendMessage(s.edit, EM_SETSEL, (WPARAM)(INT)(SHORT)LOWORD((DWORD)lp),
                    (LPARAM)(INT)(SHORT)HIWORD((DWORD)lp));
        return TRUE;
    case CB_LIMITTEXT:
        if (!s.edit)
            return CB_ERR;
        SendMessage(s.edit, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_SHOWDROPDOWN:
        if (wp)
            Drop(w, s);
        else
            CloseUp(w, s, false, -1);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return s.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT:
        // The open list where it is; a closed box answers where its tallest list would open.
        if (lp) {
            RECT r{};
            if (s.dropped)
                GetWindowRect(s.list, &r);
            else
                r = DroppedRect(w, s, false);
            *reinterpret_cast<RECT*>(lp) = r;
        }
        return TRUE;
    case CB_SETMINVISIBLE:
        if ((int)(INT)wp < 1)
            return FALSE;
        // Read by DroppedRect, so a list that is already open keeps its size until it is opened
        // again.
        s.minVisible = (int)wp;
        return TRUE;
    case CB_GETMINVISIBLE:
        return s.minVisible;
    case CB_SETDROPPEDWIDTH:
        s.droppedWidth = (int)wp;
        return s.droppedWidth;
    case CB_GETDROPPEDWIDTH: {
        RECT wr;
        GetWindowRect(w, &wr);
        return s.droppedWidth > Width(wr) ? s.droppedWidth : Width(wr);
    }
    case CB_SETEXTENDEDUI:
        s.extendedUi = wp != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return s.extendedUi ? TRUE : FALSE;
    case CB_GETITEMHEIGHT:
        if ((int)(INT)wp == -1)
            return s.fieldHeight;
        return Forward(s, LB_GETITEMHEIGHT, wp, 0);
    case CB_SETITEMHEIGHT: {
        int h = (int)LOWORD((DWORD)lp);
        if (h <= 0 || h > 255)
            return CB_ERR;
        // Item -1 is the selection field, whose height also sets the box's own; other indexes
        // concern the list's rows.
        if ((int)(INT)wp == -1) {
            s.fieldHeight = h;
            FitHeight(w, s);
            Repaint(w);
            return 0;
        }
        return Forward(s, LB_SETITEMHEIGHT, wp, lp);
    }
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

// Closes the box's list with the item at index as the choice. Does nothing for a window without
// combo state or with its list closed.
void ComboListCommit(HWND combo, int index)
{
    if (ComboState* s = g_combos.Find(combo))
        CloseUp(combo, *s, true, index);
}

// Closes the list without choosing; the highlight returns to the box's selection.
void ComboListCancel(HWND combo)
{
    if (ComboState* s = g_combos.Find(combo))
        CloseUp(combo, *s, false, -1);
}

WNDPROC KvUiComboBoxProc()
{
    return ComboProc;
}

}  // namespace kvui
