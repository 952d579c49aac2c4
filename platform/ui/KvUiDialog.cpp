// The dialog manager: dialogs made from templates in dialog units, the dialog class's window
// procedure and DefDlgProc, the dialog item functions, tab and group order, the keyboard
// interface (IsDialogMessage), modal loops and message boxes.
//
// Dialog font: templates name "MS Sans Serif" 8 point, which Linux lacks. It resolves to
// Liberation Sans (metric-compatible with Arial) at 11 pixels to the em, the em size of 8 point
// at 96 dpi; its base units are 6 x 12 against the platform's 6 x 13, so dialogs come out the same
// width and a little (one pixel in thirteen) shorter.
#include "platform/ui/KvUiState.h"
#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kvui {

namespace {

// One registered template. Just the pointer is kept, so the template and its item array must stay
// alive as long as they can be looked up.
struct TemplateEntry {
    HINSTANCE instance;
    std::string name;  // "#123" for ids
    const KvDialogTemplate* dialog;
};

std::vector<TemplateEntry>& Templates()
{
    return KvModuleSingleton<std::vector<TemplateEntry>, TemplateEntry>();
}

// Puts ids and names into one key space: id 101 becomes "#101" and names are upper-cased, so
// lookups ignore case. The string "#101" yields the same key as the id 101.
std::string TemplateKey(LPCSTR name)
{
    if (IS_INTRESOURCE(name)) {
        // Appended rather than "#" + std::string, of which gcc 12 at -O3 warns falsely (overlap).
        std::string id = "#";
        id += std::to_string((uintptr_t)name);
        return id;
    }
    std::string k = name ? name : "";
    for (char& c : k)
        c = (char)std::toupper((unsigned char)c);
    return k;
}

// What CreateDialogIndirectParam hands the dialog window through WM_NCCREATE.
struct CreateData {
    DLGPROC proc;
    HFONT font;
    // True for a font made from the template, which the dialog deletes at WM_NCDESTROY; false for
    // the stock font.
    bool ownsFont;
    // Pixels covered by 4 horizontal and by 8 vertical dialog units.
    SIZE base;
};

// Null both for a window that is gone and for one without dialog state, so callers also use it to
// test whether a dialog still exists.
DialogData* D(HWND window)
{
    Window* w = W(window);
    return w ? w->dialog.get() : nullptr;
}

// An atom not listed gives null, which CreateDialogIndirectParamA treats as a control that could
// not be made.
LPCSTR AtomClass(WORD atom)
{
    switch (atom) {
    case KV_ATOM_BUTTON: return "Button";
    case KV_ATOM_EDIT: return "Edit";
    case KV_ATOM_STATIC: return "Static";
    case KV_ATOM_LISTBOX: return "ListBox";
    case KV_ATOM_SCROLLBAR: return "ScrollBar";
    case KV_ATOM_COMBOBOX: return "ComboBox";
    }
    return nullptr;
}

// With a message, the control can answer for that very key; with null it describes itself in
// general.
UINT DlgCode(HWND control, MSG* msg)
{
    return (UINT)Send(control, WM_GETDLGCODE, msg ? msg->wParam : 0, (LPARAM)msg);
}

bool Usable(HWND h)
{
    return W(h) && Visible(h) && IsWindowEnabled(h);
}

// The dialog's controls in tab order, stepping into WS_EX_CONTROLPARENT children.
void Controls(HWND parent, std::vector<HWND>& out)
{
    Window* p = W(parent);
    if (!p)
        return;
    for (HWND c : p->children) {
        Window* cw = W(c);
        if (!cw)
            continue;
        // A visible, enabled container is replaced by its children. A hidden or disabled one is
        // listed itself, which keeps its children out of the order, and Usable then rejects it as
        // a stop.
        if ((cw->exStyle & WS_EX_CONTROLPARENT) && (cw->style & WS_VISIBLE) && !(cw->style & WS_DISABLED)) {
            Controls(c, out);
            continue;
        }
        out.push_back(c);
    }
}

// Where a window stands in the dialog's order: its own place, or for a control's own child (the
// edit of a combo box) the place of the control it belongs to; all.end() for none.
std::vector<HWND>::const_iterator PlaceOf(const std::vector<HWND>& all, HWND window)
{
    // Climbs from the window through its parents until one of them is in the list.
    for (HWND h = window; h && W(h) && !IsDesktop(h); h = W(h)->parent) {
        auto at = std::find(all.begin(), all.end(), h);
        if (at != all.end())
            return at;
    }
    return all.end();
}

bool IsPushButton(UINT code)
{
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Does nothing for controls that are not push buttons, so callers may pass any control. A button
// that already has the wanted look is left alone, which saves a redraw.
void SetButtonDefault(HWND button, bool isDefault)
{
    UINT code = DlgCode(button, nullptr);
    if (!IsPushButton(code))
        return;
    if (((code & DLGC_DEFPUSHBUTTON) != 0) == isDefault)
        return;
    Send(button, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

// Asks by message instead of reading defId, so a dialog procedure that answers DM_GETDEFID itself
// is respected. The high word tells whether the low word holds an id at all.
HWND DefaultButton(HWND dialog)
{
    LRESULT r = Send(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD((DWORD)r) == DC_HASDEFID)
        return GetDlgItem(dialog, (int)(SHORT)LOWORD((DWORD)r));
    return nullptr;
}

// Compares the letter after the first single '&', ignoring case. A doubled '&' is a literal
// ampersand and is stepped over as a pair: "Save && E&xit" matches 'x' and nothing else.
bool Mnemonic(const std::string& text, char ch)
{
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::tolower((unsigned char)text[i + 1]) == std::tolower((unsigned char)ch);
    }
    return false;
}

bool HandleMnemonic(HWND dialog, char ch)
{
    std::vector<HWND> all;
    Controls(dialog, all);
    HWND focus = GetFocus();
    auto start = PlaceOf(all, focus);
    size_t n = all.size();
    // The search starts behind the focused control and wraps round, so pressing a letter again
    // moves on to the next control that shares it. With the focus on the last of 5 controls, first
    // is 5 and the first index tried is 5 % 5 = 0.
    size_t first = start == all.end() ? 0 : (size_t)(start - all.begin()) + 1;
    for (size_t k = 0; k < n; ++k) {
        HWND c = all[(first + k) % n];
        Window* cw = W(c);
        if (!cw || !Visible(c))
            continue;
        if (!Mnemonic(cw->text, ch))
            continue;
        UINT code = DlgCode(c, nullptr);
        if (code & DLGC_STATIC) {
            // A label: the next control that takes the focus.
            HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            if (next)
                SetDialogFocus(dialog, next);
            return true;
        }
        // A disabled control does not use up the letter; the search goes on to another control
        // with the same mnemonic.
        if (!IsWindowEnabled(c))
            continue;
        if (code & DLGC_BUTTON) {
            SetDialogFocus(dialog, c);
            Send(c, BM_CLICK, 0, 0);
        } else {
            SetDialogFocus(dialog, c);
        }
        return true;
    }
    return false;
}

// Multiplies in 64 bits so that large units cannot overflow, then cuts the fraction. With base
// units of 6 x 12, 50 horizontal units give 50 * 6 / 4 = 75 pixels and 14 vertical units give 14 *
// 12 / 8 = 21.
int ToPixels(int units, int base, int div)
{
    return (int)(((LONGLONG)units * base) / div);
}

}  // namespace

bool IsDialogWindow(HWND window)
{
    return D(window) != nullptr;
}

// Moves the focus together with the look of the default button, which a bare SetFocus would leave
// on the wrong button. The id kept for DM_GETDEFID does not change here; what changes is which
// button is drawn as default.
void SetDialogFocus(HWND dialog, HWND control)
{
    if (!W(control))
        return;
    HWND old = GetFocus();
    UINT oldCode = old ? DlgCode(old, nullptr) : 0;
    UINT newCode = DlgCode(control, nullptr);
    // The default push button follows the focus among push buttons, and returns to the
    // dialog's default when the focus leaves them.
    if (IsPushButton(newCode)) {
        // Between two push buttons the old one hands over the look. Coming from any other control,
        // it is the dialog's own default button that has to give it up.
        if (old && IsPushButton(oldCode) && old != control)
            SetButtonDefault(old, false);
        else if (HWND def = DefaultButton(dialog))
            if (def != control)
                SetButtonDefault(def, false);
        SetButtonDefault(control, true);
    } else if (old && IsPushButton(oldCode)) {
        SetButtonDefault(old, false);
        if (HWND def = DefaultButton(dialog))
            SetButtonDefault(def, true);
    }
    SetFocus(control);
    // A focus handler may have sent the focus elsewhere, so it is checked before the text is
    // selected. With all text selected, typing replaces the field's content.
    if (GetFocus() == control && (newCode & DLGC_HASSETSEL))
        Send(control, EM_SETSEL, 0, -1);
}

// Window procedure of the dialog class. It offers each message to the dialog procedure first and
// passes what that declines to DefDlgProcA. The dialog state is made at WM_NCCREATE, early enough
// for the dialog procedure to receive that message too.
LRESULT DialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(window);
    if (!w)
        return 0;
    if (message == WM_NCCREATE && !w->dialog) {
        auto* cs = (CREATESTRUCTA*)lParam;
        auto* data = cs ? (CreateData*)cs->lpCreateParams : nullptr;
        w->dialog = std::make_unique<DialogData>();
        if (data) {
            w->dialog->proc = data->proc;
            w->dialog->font = data->font;
            w->dialog->ownsFont = data->ownsFont;
            w->dialog->baseUnits = data->base;
            // The window long is what counts from here on: it is read again for every message, so
            // a procedure replaced through DWL_DLGPROC takes effect with the next one.
            SetWindowLongPtrA(window, DWL_DLGPROC, (LONG_PTR)data->proc);
        }
    }
    DialogData* d = w->dialog.get();
    DLGPROC proc = d ? (DLGPROC)GetWindowLongPtrA(window, DWL_DLGPROC) : nullptr;
    if (proc) {
        // Cleared so that a result from an earlier message is not returned for this one. A message
        // sent to the same dialog from inside the procedure clears it as well, so the procedure
        // should set DWL_MSGRESULT last, just before it returns TRUE.
        SetWindowLongPtrA(window, DWL_MSGRESULT, 0);
        INT_PTR handled = proc(window, message, wParam, lParam);
        // The procedure may have destroyed the window, and w and d with it; neither may be touched
        // after that.
        if (!W(window))
            return handled;
        if (handled) {
            // For these messages the procedure's return value is itself the answer, such as a
            // brush or an item index. For others it just means "handled", and the answer is in
            // DWL_MSGRESULT.
            switch (message) {
            case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_COMPAREITEM:
            case WM_VKEYTOITEM: case WM_CHARTOITEM: case WM_QUERYDRAGICON: case WM_INITDIALOG:
                return handled;
            }
            return GetWindowLongPtrA(window, DWL_MSGRESULT);
        }
    }
    return DefDlgProcA(window, message, wParam, lParam);
}

// Returns a cached icon that later calls hand out again, so callers must not destroy it. Unknown
// ids give null; 32512 and 32516 both produce the 'i' balloon.
HICON StandardIcon(WORD id)
{
    // The four message-box icons of the classic look, drawn once: a red disc with a white
    // cross, a white balloon with a blue '?' or 'i', a yellow triangle with a black '!'.
    static std::map<WORD, HICON> icons;
    switch (id) {
    case 32512: case 32513: case 32514: case 32515: case 32516: break;
    default: return nullptr;
    }
    auto it = icons.find(id);
    if (it != icons.end())
        return it->second;
    const int n = 32;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = n;
    // A negative height makes the rows run from top to bottom.
    bi.bmiHeader.biHeight = -n;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HBITMAP mask = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC cdc = CreateCompatibleDC(nullptr), mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ oc = SelectObject(cdc, colour), om = SelectObject(mdc, mask);
    RECT all{0, 0, n, n};
    FillRect(cdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    // In an icon mask white is transparent and black opaque. The colour bitmap is black outside
    // the shape, so those pixels leave the screen as it was.
    FillRect(mdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    // Draws one outline into both bitmaps, so that the opaque area of the mask covers exactly the
    // coloured shape.
    auto shape = [&](COLORREF fill, bool disc) {
        HBRUSH b = CreateSolidBrush(fill);
        HGDIOBJ ob = SelectObject(cdc, b);
        HGDIOBJ op = SelectObject(cdc, GetStockObject(BLACK_PEN));
        HGDIOBJ mb = SelectObject(mdc, GetStockObject(BLACK_BRUSH));
        HGDIOBJ mp = SelectObject(mdc, GetStockObject(BLACK_PEN));
        if (disc) {
            Ellipse(cdc, 1, 1, 31, 31);
            Ellipse(mdc, 1, 1, 31, 31);
        } else {
            POINT t[3] = {{15, 1}, {30, 29}, {1, 29}};
            Polygon(cdc, t, 3);
            Polygon(mdc, t, 3);
        }
        // The old objects go back first, since a brush still selected into a DC must not be
        // deleted.
        SelectObject(cdc, ob), SelectObject(cdc, op), SelectObject(mdc, mb), SelectObject(mdc, mp);
        DeleteObject(b);
    };
    const char* glyph = "";
    COLORREF glyphColour = 0;
    if (id == 32513) {
        shape(RGB(255, 0, 0), true);
        glyph = "X";
        glyphColour = RGB(255, 255, 255);
    } else if (id == 32515) {
        shape(RGB(255, 255, 0), false);
        glyph = "!";
    } else {
        shape(RGB(255, 255, 255), true);
        glyph = id == 32514 ? "?" : "i";
        glyphColour = RGB(0, 0, 255);
    }
    HFONT f = CreateFontA(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ of = SelectObject(cdc, f);
    SetBkMode(cdc, TRANSPARENT);
    SetTextColor(cdc, glyphColour);
    // The triangle is widest near its base, so its glyph is centred in a box that starts lower.
    RECT tr{0, id == 32515 ? 6 : 2, n, n};
    DrawTextA(cdc, glyph, 1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(cdc, of);
    DeleteObject(f);
    // Both bitmaps have to leave their DCs before the icon is made from them.
    SelectObject(cdc, oc), SelectObject(mdc, om);
    DeleteDC(cdc), DeleteDC(mdc);
    ICONINFO info{TRUE, 16, 16, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // CreateIconIndirect copies the bitmaps, so these two are still ours to delete.
    DeleteObject(colour), DeleteObject(mask);
    icons[id] = icon;
    return icon;
}

}  // namespace kvui

using namespace kvui;

// Registering the same instance and name again replaces the template in place, so there is one
// entry for each pair.
BOOL KvRegisterDialogTemplate(HINSTANCE instance, LPCSTR name, const KvDialogTemplate* dialog)
{
    if (!name || !dialog)
        return FALSE;
    std::string key = TemplateKey(name);
    for (TemplateEntry& e : Templates())
        if (e.instance == instance && e.name == key) {
            e.dialog = dialog;
            return TRUE;
        }
    Templates().push_back(TemplateEntry{instance, key, dialog});
    return TRUE;
}

// An entry of the asked instance wins wherever it stands in the list. Failing that, the first one
// registered under the name for any other instance is used, so a caller with a different instance
// handle still finds it.
const KvDialogTemplate* KvFindDialogTemplate(HINSTANCE instance, LPCSTR name)
{
    if (!name)
        return nullptr;
    std::string key = TemplateKey(name);
    const KvDialogTemplate* any = nullptr;
    for (const TemplateEntry& e : Templates()) {
        if (e.name != key)
            continue;
        if (e.instance == instance)
            return e.dialog;
        if (!any)
            any = e.dialog;
    }
    return any;
}

SIZE KvDialogBaseUnits(LPCSTR fontName, int pointSize, int weight, BOOL italic)
{
    // Points to pixels at 96 dpi, where adding 36 rounds to the nearest: 8 points give (8 * 96 +
    // 36) / 72 = 11. The minus sign asks for an em height instead of a cell height.
    HFONT f = CreateFontA(-(pointSize * 96 + 36) / 72, 0, 0, 0, weight ? weight : FW_NORMAL, italic, 0, 0,
                          DEFAULT_CHARSET, 0, 0, 0, 0, fontName ? fontName : "MS Sans Serif");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    SIZE s{0, 0};
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &s);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(f);
    // The average width of the 52 letters, rounded: an extent of 286 gives 286 / 26 = 11 for a
    // pair of letters, and (11 + 1) / 2 = 6 for one.
    return SIZE{(s.cx / 26 + 1) / 2, tm.tmHeight};
}

// Base units of the system font, width in the low word and height in the high word. Templates
// without a font of their own are scaled by these.
LONG GetDialogBaseUnits()
{
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    SIZE s{0, 0};
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &s);
    DeleteDC(dc);
    return (LONG)MAKELONG((WORD)((s.cx / 26 + 1) / 2), (WORD)tm.tmHeight);
}

// Converts in place with the base units this dialog was made with, so controls added later line up
// with those from the template. A window without dialog state returns FALSE and leaves the
// rectangle unchanged.
BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    DialogData* d = D(dialog);
    if (!d || !rect)
        return FALSE;
    rect->left = ToPixels(rect->left, d->baseUnits.cx, 4);
    rect->right = ToPixels(rect->right, d->baseUnits.cx, 4);
    rect->top = ToPixels(rect->top, d->baseUnits.cy, 8);
    rect->bottom = ToPixels(rect->bottom, d->baseUnits.cy, 8);
    return TRUE;
}

// Builds the dialog hidden, then its controls, picks the default button, sends WM_INITDIALOG, sets
// the focus and shows the window last. Handlers that run on the way may destroy the dialog, hence
// the repeated checks that it still exists. On failure the result is null.
HWND CreateDialogIndirectParamA(HINSTANCE instance, const KvDialogTemplate* t, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    if (!t || t->itemCount < 0 || (t->itemCount > 0 && !t->items))
        return nullptr;
    EnsureLayerClasses();
    CreateData data{proc, nullptr, false, SIZE{6, 13}};
    if ((t->style & DS_SETFONT) && t->fontName) {
        int pt = t->pointSize ? t->pointSize : 8;
        data.font = CreateFontA(-(pt * 96 + 36) / 72, 0, 0, 0, t->weight ? t->weight : FW_NORMAL, t->italic, 0, 0,
                                DEFAULT_CHARSET, 0, 0, 0, 0, t->fontName);
        data.ownsFont = true;
        // Measured with the same font name, size and weight as the font just made, so the layout
        // scales with the text the controls will show.
        data.base = KvDialogBaseUnits(t->fontName, pt, t->weight, t->italic);
    } else {
        data.font = (HFONT)GetStockObject(SYSTEM_FONT);
        LONG b = GetDialogBaseUnits();
        data.base = SIZE{LOWORD((DWORD)b), HIWORD((DWORD)b)};
    }
    SIZE b = data.base;
    DWORD style = t->style;
    bool child = (style & WS_CHILD) != 0;
    // The template gives the size of the client area; AdjustWindowRectEx then adds border and
    // caption for the outer size.
    RECT client{0, 0, ToPixels(t->cx, b.cx, 4), ToPixels(t->cy, b.cy, 8)};
    RECT frame = client;
    DWORD ex = t->exStyle;
    if (style & DS_MODALFRAME)
        ex |= WS_EX_DLGMODALFRAME;
    AdjustWindowRectEx(&frame, style, FALSE, ex);
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    int x = ToPixels(t->x, b.cx, 4), y = ToPixels(t->y, b.cy, 8);
    // A child dialog keeps its coordinates relative to the parent's client area; the placement
    // below is for top-level dialogs, which need screen coordinates.
    if (!child) {
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        // DS_CENTER centres over the owner's top-level window, or on the screen without an owner.
        // DS_CENTERMOUSE centres on the screen here.
        if (style & (DS_CENTER | DS_CENTERMOUSE)) {
            RECT around = area;
            if (owner && W(owner) && !(style & DS_CENTERMOUSE))
                GetWindowRect(TopLevelOf(owner), &around);
            x = around.left + (around.right - around.left - width) / 2;
            y = around.top + (around.bottom - around.top - height) / 2;
        } else if (!(style & DS_ABSALIGN) && owner && W(owner)) {
            POINT o = ClientOrigin(owner);
            x += o.x, y += o.y;
        }
        // Kept on the screen, as the platform keeps dialogs.
        x = std::max<int>(area.left, std::min<int>(x, area.right - width));
        // The lower bound is applied last, so a dialog too tall for the screen keeps its caption
        // visible: with a screen of 768 and a height of 800, min gives at most -32 and max brings
        // it back to 0.
        y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
    }
    LPCSTR cls = t->className ? t->className : WC_DIALOG;
    // WS_VISIBLE is held back so that no half-built dialog appears. The dialog class reads data
    // during WM_NCCREATE, inside this call, so a local variable lives long enough.
    HWND dlg = CreateWindowExA(ex | (child ? 0 : WS_EX_CONTROLPARENT), cls, t->caption ? t->caption : "",
                               style & ~WS_VISIBLE, x, y, width, height, owner, nullptr, instance, &data);
    if (!dlg) {
        if (data.ownsFont)
            DeleteObject(data.font);
        return nullptr;
    }
    if (!D(dlg)) {
        // A registered class of the caller's own: the dialog manager's state all the same.
        Window* w = W(dlg);
        w->dialog = std::make_unique<DialogData>();
        w->dialog->proc = proc;
        w->dialog->font = data.font;
        w->dialog->ownsFont = data.ownsFont;
        w->dialog->baseUnits = data.base;
    }
    // The dialog gets its font before the controls exist; each control is sent the same handle
    // right after it is made, and the dialog keeps the ownership.
    Send(dlg, WM_SETFONT, (WPARAM)data.font, FALSE);
    for (int i = 0; i < t->itemCount && W(dlg); ++i) {
        const KvDialogItem& it = t->items[i];
        LPCSTR itemClass = it.className ? it.className : AtomClass(it.classAtom);
        RECT r{ToPixels(it.x, b.cx, 4), ToPixels(it.y, b.cy, 8), 0, 0};
        // Size is scaled apart from position, so controls with equal cx come out equally wide
        // wherever they stand, which scaling the right edge would not ensure.
        r.right = r.left + ToPixels(it.cx, b.cx, 4);
        r.bottom = r.top + ToPixels(it.cy, b.cy, 8);
        // Ids are cut to 16 bits, so an item with id -1 becomes 65535; GetDlgItem cuts its
        // argument the same way and still finds it.
        WORD id = (WORD)it.id;
        HWND c = itemClass ? CreateWindowExA(it.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, it.text ? it.text : "",
                                             it.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                             dlg, (HMENU)(uintptr_t)id, instance, it.createParams)
                           : nullptr;
        if (!c) {
            // With DS_NOFAILCREATE a control that cannot be made is left out and the dialog goes
            // on. Otherwise one failure takes down the whole dialog.
            if (!(style & DS_NOFAILCREATE)) {
                std::fprintf(stderr, "dialog \"%s\": control %d (%s) could not be made\n",
                             t->caption ? t->caption : "", it.id, itemClass ? itemClass : "no class");
                DestroyWindow(dlg);
                return nullptr;
            }
            continue;
        }
        Send(c, WM_SETFONT, (WPARAM)data.font, FALSE);
    }
    if (!W(dlg))
        return nullptr;
    // The first push button with BS_DEFPUSHBUTTON is the default.
    if (DialogData* d = D(dlg)) {
        std::vector<HWND> all;
        Controls(dlg, all);
        // Done before WM_INITDIALOG, so the dialog procedure can already ask for the default or
        // replace it with DM_SETDEFID.
        for (HWND c : all)
            if (DlgCode(c, nullptr) & DLGC_DEFPUSHBUTTON) {
                d->defId = GetDlgCtrlID(c);
                break;
            }
    }
    HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
    LRESULT focus = Send(dlg, WM_INITDIALOG, (WPARAM)first, param);
    if (!W(dlg))
        return nullptr;
    // Nonzero asks the dialog manager to set the focus; zero means the procedure has placed it
    // itself. The first stop is looked up anew because the procedure may have hidden, disabled or
    // added controls.
    if (focus) {
        HWND f = GetNextDlgTabItem(dlg, nullptr, FALSE);
        if (f)
            SetDialogFocus(dlg, f);
    }
    if (style & WS_VISIBLE) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        // Showing the window can activate it and so place the focus already; it is set again just
        // when it is still outside the dialog.
        if (focus && W(dlg))
            if (HWND f = GetNextDlgTabItem(dlg, nullptr, FALSE))
                if (!GetFocus() || !IsDescendant(dlg, GetFocus()))
                    SetDialogFocus(dlg, f);
    }
    return W(dlg) ? dlg : nullptr;
}

HWND CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    const KvDialogTemplate* t = KvFindDialogTemplate(instance, name);
    if (!t) {
        std::fprintf(stderr, "CreateDialog: no dialog template %s\n", TemplateKey(name).c_str());
        return nullptr;
    }
    return CreateDialogIndirectParamA(instance, t, owner, proc, param);
}

namespace {

struct ModalContext {
    HWND dialog;
};

// TRUE tells the loop that the message is used up. PreTranslate comes first and can take a message
// before the dialog's keyboard handling sees it.
BOOL DialogFilter(MSG* msg, void* context)
{
    auto* c = (ModalContext*)context;
    if (PreTranslate(msg))
        return TRUE;
    return IsDialogMessageA(c->dialog, msg);
}

}  // namespace

// Pumps messages until *done becomes true, which the filter or a handler has to bring about. A
// filter that returns TRUE keeps the message from being dispatched. FALSE means that the loop
// ended for another reason: WM_QUIT, a failed wait, or too many waits without a message.
BOOL KvUiRunModalLoop(const bool* done, KvUiMessageFilter filter, void* context)
{
    State& s = S();
    ++s.modalDepth;
    BOOL ok = TRUE;
    int guard = 0;
    while (!*done) {
        MSG msg;
        if (PeekAny(&msg, nullptr, 0, 0, true)) {
            guard = 0;
            if (msg.message == WM_QUIT) {
                // The quit goes on to the outer loop; the modal loop ends.
                PostQuitMessage((int)msg.wParam);
                ok = FALSE;
                break;
            }
            if (filter && filter(&msg, context))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
            continue;
        }
        if (*done)
            break;
        if (!WaitInput(1000)) {
            ok = FALSE;
            break;
        }
        // Counts waits in a row that brought no message, and any message sets it back to 0. It
        // stops a loop that keeps being woken without getting anything to do.
        if (++guard > 100000) {
            ok = FALSE;
            break;
        }
    }
    --s.modalDepth;
    return ok;
}

// Creates the dialog, disables the owner, runs a loop until EndDialog marks the dialog, then
// enables the owner and destroys the dialog. Returns the value given to EndDialog, or -1 when the
// dialog could not be made.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const KvDialogTemplate* t, HWND owner, DLGPROC proc,
                                LPARAM param)
{
    // The owner is raised to its top-level window, since disabling a child alone would leave the
    // rest of that window open to input.
    if (owner)
        owner = TopLevelOf(owner);
    // A copy, because WS_VISIBLE has to be cleared and the caller's template is const. The dialog
    // must not show before its owner is disabled.
    KvDialogTemplate copy = t ? *t : KvDialogTemplate{};
    if (!t)
        return -1;
    copy.style &= ~WS_VISIBLE;
    HWND dlg = CreateDialogIndirectParamA(instance, &copy, owner, proc, param);
    if (!dlg)
        return -1;
    DialogData* d = D(dlg);
    // Remembered so that an owner that was disabled before, for example by an outer modal dialog,
    // is not enabled when this one ends.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled)
        EnableWindow(owner, FALSE);
    INT_PTR result = IDCANCEL;
    // The dialog procedure may call EndDialog during WM_INITDIALOG; the dialog is then not shown
    // and its result is returned at once.
    if (d && !d->ended) {
        ShowWindow(dlg, SW_SHOWNORMAL);
        if (W(dlg) && (!GetFocus() || !IsDescendant(dlg, GetFocus())))
            if (HWND f = GetNextDlgTabItem(dlg, nullptr, FALSE))
                SetDialogFocus(dlg, f);
    }
    if (W(dlg) && D(dlg)) {
        // The destructor lowers the depth again on every way out of this block.
        struct Depth {
            Depth() { ++S().modalDepth; }
            ~Depth() { --S().modalDepth; }
        } nesting;
        ModalContext c{dlg};
        // The loop ends when EndDialog marks the dialog, or when the dialog disappears.
        struct Done {
            HWND dlg;
            bool flag = false;
        } done{dlg};
        // The dialog state is fetched anew on each turn, because a dispatched message may have
        // destroyed the window and the state with it.
        while (W(dlg) && D(dlg) && !D(dlg)->ended) {
            bool stop = false;
            MSG msg;
            if (PeekAny(&msg, nullptr, 0, 0, true)) {
                if (msg.message == WM_QUIT) {
                    // Posted again so that the loop outside this one sees the quit and ends too.
                    PostQuitMessage((int)msg.wParam);
                    break;
                }
                if (!DialogFilter(&msg, &c)) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
                continue;
            }
            // Sent each time the queue is found empty, before waiting, so the owner can do idle
            // work while it is disabled. Its handler may end or destroy the dialog, hence the
            // check that follows.
            if (owner && W(owner))
                Send(owner, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, (LPARAM)dlg);
            if (!W(dlg) || D(dlg)->ended)
                break;
            if (!WaitInput(1000))
                stop = true;
            if (stop) {
                if (Headless())
                    std::fprintf(stderr, "modal dialog \"%s\": no more input, ended with IDCANCEL\n",
                                 W(dlg)->text.c_str());
                // When the wait reports no more input, the dialog ends as if it had been
                // cancelled, so that the caller is not left hanging.
                D(dlg)->ended = true;
                D(dlg)->result = IDCANCEL;
                break;
            }
        }
        (void)done;
        if (W(dlg) && D(dlg))
            result = D(dlg)->result;
    }
    // The owner comes back before the dialog goes, so that it gets the activation.
    if (ownerWasEnabled && W(owner))
        EnableWindow(owner, TRUE);
    if (W(dlg)) {
        if (owner && W(owner) && GetActiveWindow() == dlg)
            SetActiveWindow(owner);
        DestroyWindow(dlg);
    }
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param)
{
    const KvDialogTemplate* t = KvFindDialogTemplate(instance, name);
    if (!t) {
        std::fprintf(stderr, "DialogBox: no dialog template %s\n", TemplateKey(name).c_str());
        return -1;
    }
    return DialogBoxIndirectParamA(instance, t, owner, proc, param);
}

// Just records the result and marks the dialog as ended. The window stays alive, so code after
// this call in the dialog procedure may still read the controls; DialogBoxIndirectParamA sees the
// mark and destroys the window. Calling it again replaces the result.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogData* d = D(dialog);
    if (!d)
        return FALSE;
    d->ended = true;
    d->result = result;
    return TRUE;
}

// Default handling for what the dialog procedure declined: background, closing, default button and
// focus memory. A window without dialog state gets the ordinary default procedure.
LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = W(dialog);
    DialogData* d = D(dialog);
    if (!w || !d)
        return DefWindowProcA(dialog, message, wParam, lParam);
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_ERASEBKGND: {
        HDC dc = (HDC)wParam;
        // The dialog asks itself for the brush, so its own procedure can choose the background by
        // answering WM_CTLCOLORDLG.
        HBRUSH b = (HBRUSH)Send(dialog, WM_CTLCOLORDLG, wParam, (LPARAM)dialog);
        if (!b)
            b = GetSysColorBrush(COLOR_3DFACE);
        RECT r;
        GetClipBox(dc, &r);
        FillRect(dc, &r, b);
        return 1;
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return 0;
        }
        // Closing is turned into the command of the Cancel button, so a dialog procedure needs one
        // path for both. It is posted, so the command runs after WM_CLOSE has returned. Without a
        // Cancel button the command still comes, with a null control handle.
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
        return 0;
    }
    case DM_GETDEFID:
        // An id of 0 stands for no default; the answer 0 then lacks DC_HASDEFID in its high word.
        if (d->defId)
            return MAKELONG((WORD)d->defId, DC_HASDEFID);
        return 0;
    case DM_SETDEFID: {
        // The old button is looked up before defId is overwritten, since it has to lose the
        // default look when the new one gains it.
        HWND old = d->defId ? GetDlgItem(dialog, d->defId) : nullptr;
        d->defId = (int)wParam;
        HWND now = GetDlgItem(dialog, (int)wParam);
        if (old && old != now)
            SetButtonDefault(old, false);
        if (now)
            SetButtonDefault(now, true);
        return TRUE;
    }
    case DM_REPOSITION:
        return 0;
    case WM_NEXTDLGCTL: {
        HWND target;
        // The low word of lParam selects the meaning of wParam: nonzero makes it the window to
        // focus, zero makes it a direction, with nonzero wParam for the previous stop.
        if (LOWORD((DWORD)lParam))
            target = (HWND)wParam;
        else
            target = GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
        if (target)
            SetDialogFocus(dialog, target);
        return 0;
    }
    // Leaving the dialog remembers the focused control, and coming back restores it. If that
    // control is gone, the first tab stop is used, and if nothing usable is found the dialog
    // itself takes the focus so that keys still reach it.
    case WM_ACTIVATE:
        if (LOWORD((DWORD)wParam) == WA_INACTIVE) {
            HWND f = GetFocus();
            if (f && IsDescendant(dialog, f) && f != dialog)
                d->savedFocus = f;
        } else {
            HWND f = d->savedFocus;
            if (!f || !W(f) || !IsDescendant(dialog, f))
                f = GetNextDlgTabItem(dialog, nullptr, FALSE);
            if (f && Usable(f))
                SetDialogFocus(dialog, f);
            else if (!GetFocus() || !IsDescendant(dialog, GetFocus()))
                SetFocus(dialog);
        }
        return 0;
    // Focus given to the dialog window is passed on to a control. The test against the dialog
    // itself prevents the message from setting itself off again.
    case WM_SETFOCUS: {
        HWND f = d->savedFocus;
        if (!f || !W(f) || !Usable(f))
            f = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (f && f != dialog)
            SetDialogFocus(dialog, f);
        return 0;
    }
    case WM_SETFONT:
        // An owned font is not exchanged for another, because this handle is what WM_NCDESTROY
        // needs to delete it.
        if (d->font != (HFONT)wParam && d->ownsFont) {
            // The template's font stays owned until the dialog goes.
        } else {
            d->font = (HFONT)wParam;
        }
        return 0;
    case WM_GETFONT:
        return (LRESULT)d->font;
    // The controls are destroyed before their parent gets this message, so none of them still
    // draws with the font.
    case WM_NCDESTROY:
        if (d->ownsFont && d->font)
            DeleteObject(d->font);
        d->font = nullptr;
        return DefWindowProcA(dialog, message, wParam, lParam);
    case WM_COMMAND:
    case WM_NOTIFY:
        return 0;
    case WM_CHARTOITEM:
    case WM_VKEYTOITEM:
    case WM_COMPAREITEM:
        return 0;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

// Searches direct children and compares the low 16 bits of the ids. If several children share an
// id, the first in child order is found.
HWND GetDlgItem(HWND dialog, int id)
{
    Window* w = W(dialog);
    if (!w)
        return nullptr;
    LONG_PTR want = (LONG_PTR)(WORD)id;
    for (HWND c : w->children)
        if (Window* cw = W(c))
            if ((LONG_PTR)(WORD)cw->id == want)
                return c;
    return nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? Send(c, message, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int count)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control leaves an empty string, so the caller does not read an uninitialised
        // buffer.
        if (text && count > 0)
            text[0] = 0;
        return 0;
    }
    return (UINT)GetWindowTextA(c, text, count);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char buf[32];
    if (isSigned)
        std::snprintf(buf, sizeof buf, "%d", (int)value);
    else
        std::snprintf(buf, sizeof buf, "%u", value);
    return SetDlgItemTextA(dialog, id, buf);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Set to FALSE first, so each early return below reports failure. A returned 0 is ambiguous
    // without this flag.
    if (translated)
        *translated = FALSE;
    char buf[64];
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return 0;
    int n = GetWindowTextA(c, buf, sizeof buf);
    if (n <= 0)
        return 0;
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // For an unsigned read the minus sign is not consumed, so "-5" fails at the digit test below.
    if (*p == '-' && isSigned) {
        negative = true;
        ++p;
    }
    if (!std::isdigit((unsigned char)*p))
        return 0;
    unsigned long long v = 0;
    while (std::isdigit((unsigned char)*p)) {
        v = v * 10 + (unsigned)(*p - '0');
        // Tested after each digit, so v is at most 4294967295 * 10 + 9 before the test and cannot
        // overflow its 64 bits however many digits follow.
        if (v > 0xFFFFFFFFull)
            return 0;
        ++p;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    // Anything but blanks after the digits makes the whole text invalid: "12 " is 12, "12a" fails.
    if (*p)
        return 0;
    if (isSigned) {
        // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not. The
        // negation below is done in 64 bits for the sake of that value.
        if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull)
            return 0;
        if (translated)
            *translated = TRUE;
        return negative ? (UINT)(-(long long)v) : (UINT)v;
    }
    if (translated)
        *translated = TRUE;
    return (UINT)v;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND c = GetDlgItem(dialog, id);
    if (!c)
        return FALSE;
    Send(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND c = GetDlgItem(dialog, id);
    return c ? (UINT)Send(c, BM_GETCHECK, 0, 0) : 0;
}

// Checks one button and clears the others in the id range. Ids without a control are skipped, and
// a check value outside the range clears them all.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    if (!W(dialog))
        return FALSE;
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dialog, id))
            Send(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

// Finds the next or previous usable control with WS_TABSTOP, wrapping at the ends. A null control
// gives the first stop, or the last one when going backwards.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    if (!W(dialog))
        return nullptr;
    std::vector<HWND> all;
    Controls(dialog, all);
    std::vector<HWND> stops;
    for (HWND c : all)
        if ((W(c)->style & WS_TABSTOP) && Usable(c))
            stops.push_back(c);
    if (stops.empty())
        return control && W(control) ? control : nullptr;
    // From the control's place in the whole order, so that a control without WS_TABSTOP
    // still has a next and a previous stop, and the edit of a combo box has its box's.
    auto pos = PlaceOf(all, control);
    if (pos == all.end())
        return previous ? stops.back() : stops.front();
    size_t n = all.size(), at = (size_t)(pos - all.begin());
    for (size_t k = 1; k <= n; ++k) {
        // Adding n keeps the backward index from going below zero: with 5 controls, from index 0,
        // k = 1 gives (0 + 5 - 1) % 5 = 4. The last turn, k = n, comes back to the starting place,
        // so a lone stop finds itself.
        size_t i = previous ? (at + n - k) % n : (at + k) % n;
        HWND c = all[i];
        if ((W(c)->style & WS_TABSTOP) && Usable(c))
            return c;
    }
    return control;
}

// Moves within the control's group and wraps at its ends; WS_TABSTOP plays no part, so radio
// buttons without it are reached. If no member is usable, the control itself is returned.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    if (!W(dialog))
        return nullptr;
    std::vector<HWND> all;
    Controls(dialog, all);
    if (all.empty())
        return nullptr;
    auto pos = PlaceOf(all, control);
    if (pos == all.end())
        return previous ? all.back() : all.front();
    size_t at = (size_t)(pos - all.begin());
    // The group: from the last WS_GROUP at or before the control to before the next WS_GROUP.
    size_t start = at;
    while (start > 0 && !(W(all[start])->style & WS_GROUP))
        --start;
    size_t end = at + 1;
    while (end < all.size() && !(W(all[end])->style & WS_GROUP))
        ++end;
    size_t n = end - start;
    for (size_t k = 1; k <= n; ++k) {
        // Steps are counted relative to the group's start. For a group at indexes 3 to 5, going
        // forward from 5 gives 3 + (2 + 1) % 3 = 3.
        size_t i = start + (previous ? (at - start + n - k) % n : (at - start + k) % n);
        if (Usable(all[i]))
            return all[i];
    }
    return control;
}

// Handles keyboard navigation and dispatches everything else for the dialog and its descendants
// itself. TRUE therefore means that the message is finished, and the caller must not dispatch it
// again; FALSE means that it belongs to another window.
BOOL IsDialogMessageA(HWND dialog, MSG* msg)
{
    if (!msg || !W(dialog) || !msg->hwnd || !IsDescendant(dialog, msg->hwnd))
        return FALSE;
    HWND from = msg->hwnd;
    switch (msg->message) {
    case WM_KEYDOWN: {
        UINT code = DlgCode(from, msg);
        if (code & DLGC_WANTALLKEYS)
            break;
        UINT vk = (UINT)msg->wParam;
        bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        switch (vk) {
        case VK_TAB:
            // This break leaves the inner switch; the one behind that switch leads to the dispatch
            // below, so the control receives the key itself.
            if (code & DLGC_WANTTAB)
                break;
            if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), shift))
                SetDialogFocus(dialog, next);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
            if (code & DLGC_WANTARROWS)
                break;
            bool prev = vk == VK_LEFT || vk == VK_UP;
            HWND next = GetNextDlgGroupItem(dialog, GetFocus(), prev);
            if (next && next != GetFocus()) {
                SetDialogFocus(dialog, next);
                UINT nextCode = DlgCode(next, nullptr);
                // An automatic radio button is clicked as it gains the focus, so the selection
                // follows the arrow keys. Other controls are just focused.
                if ((nextCode & DLGC_RADIOBUTTON) && ((W(next)->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON))
                    Send(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_RETURN: {
            HWND focus = GetFocus();
            int id = IDOK;
            HWND button = nullptr;
            // Enter presses the focused push button; from any other control it presses the
            // dialog's default, or IDOK when there is none. The command goes out even if no
            // control has that id, with a null handle.
            if (focus && IsDescendant(dialog, focus) && IsPushButton(DlgCode(focus, nullptr))) {
                button = focus;
                id = GetDlgCtrlID(focus);
            } else {
                LRESULT def = Send(dialog, DM_GETDEFID, 0, 0);
                if (HIWORD((DWORD)def) == DC_HASDEFID)
                    id = (int)(SHORT)LOWORD((DWORD)def);
                button = GetDlgItem(dialog, id);
            }
            if (button && !IsWindowEnabled(button)) {
                MessageBeep(0);
                return TRUE;
            }
            Send(dialog, WM_COMMAND, MAKEWPARAM((WORD)id, BN_CLICKED), (LPARAM)button);
            return TRUE;
        }
        // Escape sends IDCANCEL even to a dialog without a Cancel button; a disabled one blocks
        // it.
        case VK_ESCAPE: {
            HWND cancel = GetDlgItem(dialog, IDCANCEL);
            if (cancel && !IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return TRUE;
            }
            Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)cancel);
            return TRUE;
        }
        }
        break;
    }
    case WM_CHAR: {
        UINT code = DlgCode(from, msg);
        char ch = (char)msg->wParam;
        if (ch == '\t' || ch == '\r' || ch == 0x1B)
            if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | (ch == '\t' ? DLGC_WANTTAB : 0))))
                return TRUE;  // already handled as keys
        // A letter without Alt works as a mnemonic just when the control does not take characters,
        // so typing in a text field stays typing. Blanks and control characters are excluded; the
        // unsigned cast keeps letters above 127 in.
        if (!(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) && (unsigned char)ch > ' ')
            if (HandleMnemonic(dialog, ch))
                return TRUE;
        break;
    }
    // With Alt held, the mnemonic is tried whatever input the control wants.
    case WM_SYSCHAR:
        if (HandleMnemonic(dialog, (char)msg->wParam))
            return TRUE;
        break;
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

// ---- message boxes ----

namespace {

struct BoxState {
    // Borrowed from the caller of MessageBoxA, which does not return before the dialog is gone.
    const char* text;
    HICON icon;
    RECT textRect;
    // The answer for Escape and the close box; 0 when the box has none.
    int cancelId;
};

std::map<HWND, BoxState>& Boxes()
{
    return KvModuleSingleton<std::map<HWND, BoxState>, BoxState>();
}

INT_PTR BoxProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // Copies the state that MessageBoxA keeps on its stack, filed under the window so that
        // nested boxes do not mix.
        Boxes()[dlg] = *(BoxState*)lParam;
        return TRUE;
    case WM_PAINT: {
        auto it = Boxes().find(dlg);
        if (it == Boxes().end())
            return FALSE;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dlg, &ps);
        if (it->second.icon)
            DrawIconEx(dc, 11, 11, it->second.icon, 32, 32, 0, nullptr, DI_NORMAL);
        HGDIOBJ old = SelectObject(dc, (HGDIOBJ)Send(dlg, WM_GETFONT, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT r = it->second.textRect;
        // The break and tab flags must match those used for measuring in MessageBoxA, or the text
        // would wrap differently from the space reserved for it.
        DrawTextA(dc, it->second.text, -1, &r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
        EndPaint(dlg, &ps);
        return TRUE;
    }
    case WM_COMMAND: {
        int id = LOWORD((DWORD)wParam);
        // Cancel, Escape and the close box all arrive as IDCANCEL and are translated to the box's
        // cancel answer: a box with just OK returns IDOK, while a Yes/No box stays open.
        if (id == IDCANCEL) {
            auto it = Boxes().find(dlg);
            int cancel = it == Boxes().end() ? 0 : it->second.cancelId;
            if (!cancel)
                return TRUE;  // no way out by Escape when there is no cancel answer
            id = cancel;
        }
        if (GetDlgItem(dlg, id) || id == IDOK || id == IDCANCEL)
            EndDialog(dlg, id);
        return TRUE;
    }
    case WM_NCDESTROY:
        Boxes().erase(dlg);
        // FALSE lets the default handling run on, which deletes the dialog's font.
        return FALSE;
    }
    (void)lParam;
    return FALSE;
}

}  // namespace

// Measures the text, builds a dialog template in memory and runs it with BoxProc. The layout is
// worked out in pixels and turned into dialog units at the end, since templates are given in
// units.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    EnsureLayerClasses();
    struct Button {
        int id;
        const char* label;
    };
    std::vector<Button> buttons;
    int cancelId = 0;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}; cancelId = IDCANCEL; break;
    case MB_ABORTRETRYIGNORE: buttons = {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}; break;
    case MB_YESNOCANCEL: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}; cancelId = IDCANCEL; break;
    case MB_YESNO: buttons = {{IDYES, "&Yes"}, {IDNO, "&No"}}; break;
    case MB_RETRYCANCEL: buttons = {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}; cancelId = IDCANCEL; break;
    default: buttons = {{IDOK, "OK"}}; cancelId = IDOK; break;
    }
    if (type & MB_HELP)
        buttons.push_back({IDHELP, "Help"});
    WORD iconId = 0;
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: iconId = 32513; break;
    case MB_ICONQUESTION: iconId = 32514; break;
    case MB_ICONEXCLAMATION: iconId = 32515; break;
    case MB_ICONASTERISK: iconId = 32516; break;
    }
    // The default button is numbered from bit 8 upwards: 0x100 gives index 1, the second button.
    // An index beyond the last button falls back to the first.
    int defIndex = (int)((type & MB_DEFMASK) >> 8);
    if (defIndex >= (int)buttons.size())
        defIndex = 0;
    if (!text)
        text = "";
    if (!caption)
        caption = "Error";
    SIZE base = KvDialogBaseUnits("MS Sans Serif", 8, FW_NORMAL, FALSE);

    // Measure the text with the dialog font: wrapped at most at three quarters of the screen.
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // On a screen 1024 wide this allows 1024 * 3 / 4 - 80 = 688 pixels of text. DT_CALCRECT then
    // sets the rectangle to the size the text really needs.
    int maxWidth = GetSystemMetrics(SM_CXSCREEN) * 3 / 4 - 80;
    RECT tr{0, 0, std::max(40, maxWidth), 0};
    DrawTextA(dc, text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    DeleteObject(font);

    // Pixels to dialog units for the template (rounded up so that nothing is cut).
    auto du_x = [&](int px) { return (short)((px * 4 + base.cx - 1) / base.cx); };
    // With a base height of 12, 22 pixels become (22 * 8 + 11) / 12 = 15 units, which scale back
    // to 22. Plain division would give 14 units and 21 pixels.
    auto du_y = [&](int px) { return (short)((px * 8 + base.cy - 1) / base.cy); };
    int iconSpace = iconId ? 32 + 11 + 12 : 11;
    int textW = tr.right - tr.left, textH = tr.bottom - tr.top;
    int top = 11;
    // Text lower than the icon is centred beside it: a 12 pixel line starts at 11 + (32 - 12) / 2
    // = 21.
    int textTop = top + (iconId && textH < 32 ? (32 - textH) / 2 : 0);
    int contentH = std::max(iconId ? 32 : 0, textH);
    int btnW = ToPixels(50, base.cx, 4), btnH = ToPixels(14, base.cy, 8), gap = 6;
    int buttonsW = (int)buttons.size() * btnW + ((int)buttons.size() - 1) * gap;
    // The wider of the text row and the button row decides the width, so a short text does not cut
    // off the buttons.
    int clientW = std::max(iconSpace + textW + 11, buttonsW + 24);
    int clientH = top + contentH + 12 + btnH + 10;

    std::vector<KvDialogItem> items;
    int bx = (clientW - buttonsW) / 2;
    for (size_t i = 0; i < buttons.size(); ++i) {
        KvDialogItem it{};
        it.className = "Button";
        it.text = buttons[i].label;
        it.id = buttons[i].id;
        // WS_GROUP on the first button alone puts all buttons in one group, so the arrow keys move
        // among them.
        it.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ((int)i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                   (i == 0 ? WS_GROUP : 0);
        it.x = du_x(bx + (int)i * (btnW + gap));
        it.y = du_y(top + contentH + 12);
        it.cx = 50;
        it.cy = 14;
        items.push_back(it);
    }
    KvDialogTemplate t{};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    t.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
    t.cx = du_x(clientW);
    t.cy = du_y(clientH);
    t.caption = caption;
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    // The template points into the items vector, which must not change or go away until the dialog
    // has ended.
    t.items = items.data();
    t.itemCount = (int)items.size();
    BoxState state{text, iconId ? StandardIcon(iconId) : nullptr,
                   RECT{iconSpace, textTop, iconSpace + textW, textTop + textH}, cancelId};
    // Without a button class the dialog could not be made, so the text goes to stderr and the
    // default button counts as the answer.
    if (!FindClass("Button", nullptr)) {
        std::fprintf(stderr, "MessageBox \"%s\": %s (no button class; answered %d)\n", caption, text,
                     buttons[(size_t)defIndex].id);
        return buttons[(size_t)defIndex].id;
    }
    if (iconId == 32513 || iconId == 32515)
        MessageBeep(type & MB_ICONMASK);
    HWND focusBefore = GetFocus();
    INT_PTR r = DialogBoxIndirectParamA(nullptr, &t, owner, BoxProc, (LPARAM)&state);
    // Restored after the dialog has ended, when the owner is enabled again. The window may have
    // been destroyed, disabled or hidden meanwhile, and is then left alone.
    if (focusBefore && W(focusBefore) && IsWindowEnabled(focusBefore) && Visible(focusBefore))
        SetFocus(focusBefore);
    // -1 means that the dialog could not be made. The cancel answer is returned if the box has
    // one, otherwise the default button's, so callers get an id they asked for.
    if (r == -1 || r == 0)
        return cancelId ? cancelId : buttons[(size_t)defIndex].id;
    // Without a cancel answer, the modal loop's own ending (no more input) takes the default.
    if (r == IDCANCEL && !cancelId)
        return buttons[(size_t)defIndex].id;
    return (int)r;
}
