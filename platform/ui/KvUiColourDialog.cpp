// The colour chooser: 48 basic colours, 16 custom colours, and (opened full) a hue and
// saturation field, a luminance bar, the chosen colour and its six numbers, and "Add to Custom
// Colours". Its cells, field and bar are small window classes of this file.
#include "platform/ui/KvUiCommonDialogs.h"

#include "platform/ui/KvUiColourMath.h"
#include "platform/ui/KvUiCtlCommon.h"
#include "platform/ui/KvUiDialogBuild.h"

#include <cstdio>
#include <cstdlib>

namespace kvui {

namespace {

// Runs the modal colour chooser and writes the outcome into the caller's CHOOSECOLORA.
// ChooseColorA builds one Chooser on its stack and hands it to the dialog, which keeps the pointer
// in DWLP_USER, where the cells, field, bar and sample find it through their parent. A pick or a
// typed number changes the colour and its hue, luminance and saturation together, then calls
// Refresh to rewrite the numbers and repaint the child windows. The updating flag keeps numbers
// written by the code from being taken for typing.
constexpr const char* kCellClass = "KvColourCell";
constexpr const char* kSpectrumClass = "KvColourSpectrum";
constexpr const char* kLumClass = "KvColourLum";
constexpr const char* kSampleClass = "KvColourSample";

// The basic colours: seven hues (red, orange, yellow, green, cyan, blue, magenta) from light
// tints down to dark shades, and a column of greys from white to black.
COLORREF BasicColour(int index)
{
    static const int kHues[7] = {0, 20, 40, 80, 120, 160, 200};  // on the 0..240 scale
    static const int kLums[6] = {204, 168, 120, 84, 60, 30};
    static const BYTE kGreys[6] = {255, 224, 192, 128, 64, 0};
    // Takes 0 to 47, row by row. Index 10 is row 1, column 2: hue 40 at luminance 168. Index 15 is
    // row 1, column 7: the grey 224.
    int row = index / 8, col = index % 8;
    if (col == 7)
        return RGB(kGreys[row], kGreys[row], kGreys[row]);
    return KvUiHlsToRgb(kHues[col], kLums[row], kHlsMax);
}

// The colour is held twice, as RGB and as hls, because turning one into the other rounds and a
// grey has no hue of its own. Code that changes one must bring the other along.
struct Chooser {
    CHOOSECOLORA* cc = nullptr;
    HWND dialog = nullptr;
    COLORREF colour = 0;
    KvUiHls hls{kHueUndefined, 0, 0};
    COLORREF custom[16];
    // -1 when the colour did not come from a basic cell.
    int basicSelected = -1;
    // Also the slot that "Add to Custom Colours" writes to, so it has to stay within 0 to 15.
    int customSelected = 0;
    bool full = false;
    // Set while the code itself writes to the edit fields; EditChanged then returns at once.
    bool updating = false;
    // Window widths in pixels, measured in WM_INITDIALOG before the first ShowFull.
    int collapsedWidth = 0, fullWidth = 0;
};

// Gives null until WM_INITDIALOG has stored the pointer. The child windows exist before that, so
// their procedures must cope with null.
Chooser* ChooserOf(HWND anyItem)
{
    HWND d = GetParent(anyItem);
    return d ? reinterpret_cast<Chooser*>(GetWindowLongPtr(d, DWLP_USER)) : nullptr;
}

COLORREF CellColour(const Chooser& c, int id)
{
    if (id >= KV_CC_BASIC_FIRST && id < KV_CC_BASIC_FIRST + 48)
        return BasicColour(id - KV_CC_BASIC_FIRST);
    // The mask keeps the index inside the sixteen entries whatever id is passed.
    return c.custom[(id - KV_CC_CUSTOM_FIRST) & 15];
}

bool CellSelected(const Chooser& c, int id)
{
    if (id >= KV_CC_BASIC_FIRST && id < KV_CC_BASIC_FIRST + 48)
        return c.basicSelected == id - KV_CC_BASIC_FIRST;
    return c.customSelected == id - KV_CC_CUSTOM_FIRST;
}

// Declared ahead because the pick functions call it. The default arguments stand here and may not
// be repeated at the definition.
void Refresh(Chooser& c, bool fromEdits = false, int editing = 0);

void SetColour(Chooser& c, COLORREF colour, bool keepHls = false)
{
    // Drops the top byte, which is not part of the colour and would spoil the comparison with the
    // basic colours.
    c.colour = colour & 0xFFFFFF;
    if (!keepHls) {
        KvUiHls h = KvUiRgbToHls(c.colour);
        // A grey keeps the hue the field showed.
        if (h.sat == 0)
            h.hue = c.hls.hue;
        c.hls = h;
    }
}

void PaintCell(HWND w, HDC dc, Chooser* c)
{
    RECT r;
    GetClientRect(w, &r);
    FillColour(dc, r, GetSysColor(COLOR_3DFACE));
    if (c) {
        int id = GetDlgCtrlID(w);
        bool selected = CellSelected(*c, id);
        RECT box = Shrunk(r, 2, 2);
        if (selected)
            Frame(dc, Shrunk(r, 1, 1), GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOWTEXT));
        SunkenEdge(dc, box);
        FillColour(dc, box, CellColour(*c, id));
        if (GetFocus() == w)
            DrawFocusRect(dc, &r);
    }
}

LRESULT CALLBACK CellProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Chooser* c = ChooserOf(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { PaintCell(w, dc, c); }, painted))
        return painted;
    switch (msg) {
    case WM_GETDLGCODE:
        // Without this answer the dialog manager would use the arrow keys to move the focus itself
        // and they would not arrive as WM_KEYDOWN.
        return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetFocus(w);
        // A double click is reported by its own code; the dialog selects the cell on both and
        // closes with OK on the second.
        NotifyParent(w, msg == WM_LBUTTONDOWN ? BN_CLICKED : BN_DOUBLECLICKED);
        return 0;
    case WM_KEYDOWN: {
        // Relies on the custom ids lying above the basic ones.
        int id = GetDlgCtrlID(w), base = id >= KV_CC_CUSTOM_FIRST ? KV_CC_CUSTOM_FIRST : KV_CC_BASIC_FIRST;
        int count = base == KV_CC_CUSTOM_FIRST ? 16 : 48, i = id - base, to = i;
        switch (wp) {
        case VK_LEFT: to = i - 1; break;
        case VK_RIGHT: to = i + 1; break;
        case VK_UP: to = i - 8; break;
        case VK_DOWN: to = i + 8; break;
        case VK_SPACE: NotifyParent(w, BN_CLICKED); return 0;
        default: return DefWindowProc(w, msg, wp, lp);
        }
        // Left and right run on over the row ends, so right from 7 goes to 8. Moves that leave the
        // block are ignored: up from 3 would be -5, and down from 45 would be 53. The arrows do
        // not cross from one block to the other.
        if (to >= 0 && to < count) {
            HWND next = GetDlgItem(GetParent(w), base + to);
            SetFocus(next);
            // Moving also selects, as with radio buttons, and is reported by the new cell so that
            // the dialog gets the right id.
            NotifyParent(next, BN_CLICKED);
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    default:
        return DefWindowProc(w, msg, wp, lp);
    }
}

// Hue runs across the field, saturation up it.
void SpectrumPick(HWND w, Chooser& c, int x, int y)
{
    RECT r;
    GetClientRect(w, &r);
    RECT in = Shrunk(r, 2, 2);
    // While the mouse is captured the point can lie outside the window, so it is held to the
    // nearest pixel of the field.
    int cx = x < in.left ? in.left : x >= in.right ? in.right - 1 : x;
    int cy = y < in.top ? in.top : y >= in.bottom ? in.bottom - 1 : y;
    // The left column gives 0 and the right one kHlsMax - 1, since hue is a circle on which
    // kHlsMax would be 0 again. Saturation runs from kHlsMax at the top to 0 at the bottom. The
    // divisor is kept at 1 or more for a field too small to divide by.
    int hue = (cx - in.left) * (kHlsMax - 1) / (Width(in) > 1 ? Width(in) - 1 : 1);
    int sat = kHlsMax - (cy - in.top) * kHlsMax / (Height(in) > 1 ? Height(in) - 1 : 1);
    c.hls.hue = hue;
    c.hls.sat = sat;
    // Luminance keeps its value here; the bar alone sets it by mouse.
    c.colour = KvUiHlsToRgb(c.hls.hue, c.hls.lum, c.hls.sat);
    // The colour no longer comes from a basic cell, so its mark goes.
    c.basicSelected = -1;
    Refresh(c);
}

// The field and the bar pick from the press on, while the left button is held.
bool TrackPick(HWND w, UINT msg, LPARAM lp, Chooser* c, void (*pick)(HWND, Chooser&, int, int))
{
    switch (msg) {
    case WM_LBUTTONDOWN:
        SetCapture(w);
        [[fallthrough]];
    case WM_MOUSEMOVE:
        if (GetCapture() == w && c)
            pick(w, *c, XOf(lp), YOf(lp));
        return true;
    case WM_LBUTTONUP:
        if (GetCapture() == w)
            ReleaseCapture();
        return true;
    default:
        return false;
    }
}

void PaintSpectrum(HWND w, HDC dc, Chooser* c)
{
    RECT r;
    GetClientRect(w, &r);
    RECT in = r;
    SunkenEdge(dc, in);
    // The field is drawn at middle luminance in bands of four pixels.
    for (int y = in.top; y < in.bottom; y += 4)
        for (int x = in.left; x < in.right; x += 4) {
            int hue = (x - in.left) * (kHlsMax - 1) / (Width(in) > 1 ? Width(in) - 1 : 1);
            int sat = kHlsMax - (y - in.top) * kHlsMax / (Height(in) > 1 ? Height(in) - 1 : 1);
            // The last band is cut at the edge when the size is not a multiple of four.
            RECT b{x, y, x + 4 < in.right ? x + 4 : in.right, y + 4 < in.bottom ? y + 4 : in.bottom};
            FillColour(dc, b, KvUiHlsToRgb(hue, kHlsMax / 2, sat));
        }
    if (c) {
        // The cross of the chosen hue and saturation.
        int x = in.left + c->hls.hue * (Width(in) - 1) / (kHlsMax - 1);
        int y = in.top + (kHlsMax - c->hls.sat) * (Height(in) - 1) / kHlsMax;
        COLORREF k = RGB(0, 0, 0);
        // Four arms around an open middle, which leaves the picked spot itself visible.
        FillColour(dc, RECT{x - 9, y - 1, x - 3, y + 2}, k);
        FillColour(dc, RECT{x + 4, y - 1, x + 10, y + 2}, k);
        FillColour(dc, RECT{x - 1, y - 9, x + 2, y - 3}, k);
        FillColour(dc, RECT{x - 1, y + 4, x + 2, y + 10}, k);
    }
}

LRESULT CALLBACK SpectrumProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Chooser* c = ChooserOf(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { PaintSpectrum(w, dc, c); }, painted))
        return painted;
    if (TrackPick(w, msg, lp, c, SpectrumPick))
        return 0;
    return DefWindowProc(w, msg, wp, lp);
}

// The rest of the window, to the right of the bar, is room for the arrow.
constexpr int kLumBarWidth = 12;

// The horizontal position is ignored, so a press beside the bar, at the arrow, picks too.
void LumPick(HWND w, Chooser& c, int, int y)
{
    RECT r;
    GetClientRect(w, &r);
    int top = r.top + 2, bottom = r.bottom - 2;
    int cy = y < top ? top : y >= bottom ? bottom - 1 : y;
    // The top pixel gives kHlsMax and the bottom one 0: with 100 rows the last offset is 99, and
    // 99 * kHlsMax / 99 takes everything away.
    c.hls.lum = kHlsMax - (cy - top) * kHlsMax / (bottom - top > 1 ? bottom - top - 1 : 1);
    c.colour = KvUiHlsToRgb(c.hls.hue, c.hls.lum, c.hls.sat);
    c.basicSelected = -1;
    Refresh(c);
}

void PaintLum(HWND w, HDC dc, Chooser* c)
{
    RECT r;
    GetClientRect(w, &r);
    FillColour(dc, r, GetSysColor(COLOR_3DFACE));
    RECT bar{r.left, r.top, r.left + kLumBarWidth, r.bottom};
    RECT in = bar;
    SunkenEdge(dc, in);
    if (c) {
        for (int y = in.top; y < in.bottom; y += 2) {
            int lum = kHlsMax - (y - in.top) * kHlsMax / (Height(in) > 1 ? Height(in) - 1 : 1);
            // The strips use the chosen hue and saturation, so the bar must be repainted when
            // either of them changes; Refresh sees to that.
            FillColour(dc, RECT{in.left, y, in.right, y + 2 < in.bottom ? y + 2 : in.bottom},
                       KvUiHlsToRgb(c->hls.hue, lum, c->hls.sat));
        }
        // The arrow at the chosen luminance, pointing at the bar.
        int y = in.top + (kHlsMax - c->hls.lum) * (Height(in) - 1) / kHlsMax;
        // Five columns that are 1, 3, 5, 7 and 9 pixels high, growing away from the bar, make a
        // triangle with its tip towards it.
        for (int k = 0; k < 5; ++k)
            FillColour(dc, RECT{bar.right + 2 + k, y - k, bar.right + 3 + k, y + k + 1},
                       GetSysColor(COLOR_WINDOWTEXT));
    }
}

LRESULT CALLBACK LumProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Chooser* c = ChooserOf(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { PaintLum(w, dc, c); }, painted))
        return painted;
    if (TrackPick(w, msg, lp, c, LumPick))
        return 0;
    return DefWindowProc(w, msg, wp, lp);
}

void PaintSample(HWND w, HDC dc, Chooser* c)
{
    RECT r;
    GetClientRect(w, &r);
    RECT in = r;
    SunkenEdge(dc, in);
    FillColour(dc, in, c ? c->colour : GetSysColor(COLOR_3DFACE));
}

LRESULT CALLBACK SampleProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Chooser* c = ChooserOf(w);
    LRESULT painted;
    if (PaintMessage(w, msg, wp, [&](HDC dc) { PaintSample(w, dc, c); }, painted))
        return painted;
    return DefWindowProc(w, msg, wp, lp);
}

// Global classes, as the standard controls' are: a fresh headless screen keeps them.
void RegisterClasses()
{
    struct {
        const char* name;
        WNDPROC proc;
    } classes[] = {{kCellClass, CellProc}, {kSpectrumClass, SpectrumProc}, {kLumClass, LumProc},
                   {kSampleClass, SampleProc}};
    for (auto& k : classes) {
        WNDCLASSA existing{};
        // The chooser registers on each call, so a class that is already there is left alone.
        if (GetClassInfoA(nullptr, k.name, &existing))
            continue;
        WNDCLASSA wc{};
        // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK; without it a double click on a
        // cell would arrive as two single ones and not close the dialog.
        wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
        wc.lpfnWndProc = k.proc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = k.name;
        RegisterClassA(&wc);
    }
}

// The controls of the right pane, hidden while the dialog is collapsed. The plain numbers are the
// ids that ChooserLayout gives to the labels there; a control added to that pane needs its id here
// as well.
const int kFullOnly[] = {KV_CC_SPECTRUM, KV_CC_LUMBAR, KV_CC_SAMPLE, KV_CC_HUE, KV_CC_SAT, KV_CC_LUM,
                         KV_CC_RED, KV_CC_GREEN, KV_CC_BLUE, KV_CC_ADD, 0x2D1, 0x2D2, 0x2D3, 0x2D4,
                         0x2D5, 0x2D6, 0x2D7};

void SetNumber(HWND d, int id, int value, int editing)
{
    // The field being typed in is left alone, since rewriting it would move the caret and disturb
    // a half-typed number. An editing value of 0 matches no field.
    if (id == editing)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetDlgItemTextA(d, id, text);
}

void Refresh(Chooser& c, bool fromEdits, int editing)
{
    HWND d = c.dialog;
    // Setting the text of an edit field sends EN_CHANGE back to the dialog before the call
    // returns, so the flag needs to be up only around these calls.
    c.updating = true;
    if (!fromEdits || editing) {
        SetNumber(d, KV_CC_HUE, c.hls.hue, editing);
        SetNumber(d, KV_CC_SAT, c.hls.sat, editing);
        SetNumber(d, KV_CC_LUM, c.hls.lum, editing);
        SetNumber(d, KV_CC_RED, GetRValue(c.colour), editing);
        SetNumber(d, KV_CC_GREEN, GetGValue(c.colour), editing);
        SetNumber(d, KV_CC_BLUE, GetBValue(c.colour), editing);
    }
    c.updating = false;
    for (int id : {KV_CC_SPECTRUM, KV_CC_LUMBAR, KV_CC_SAMPLE})
        if (HWND w = GetDlgItem(d, id))
            InvalidateRect(w, nullptr, FALSE);
    for (int i = 0; i < 48; ++i)
        InvalidateRect(GetDlgItem(d, KV_CC_BASIC_FIRST + i), nullptr, FALSE);
    for (int i = 0; i < 16; ++i)
        InvalidateRect(GetDlgItem(d, KV_CC_CUSTOM_FIRST + i), nullptr, FALSE);
}

void ShowFull(Chooser& c, bool full)
{
    c.full = full;
    for (int id : kFullOnly)
        if (HWND w = GetDlgItem(c.dialog, id))
            ShowWindow(w, full ? SW_SHOW : SW_HIDE);
    // The button has done its work once the pane is open, and CC_PREVENTFULLOPEN keeps it disabled
    // from the start.
    EnableWindow(GetDlgItem(c.dialog, KV_CC_DEFINE), !full && !(c.cc->Flags & CC_PREVENTFULLOPEN));
    RECT wr;
    GetWindowRect(c.dialog, &wr);
    SetWindowPos(c.dialog, nullptr, 0, 0, full ? c.fullWidth : c.collapsedWidth, Height(wr),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The button holding the focus was just disabled and would get no more keys, so the focus goes
    // to a control of the opened pane.
    if (full && GetFocus() == GetDlgItem(c.dialog, KV_CC_DEFINE))
        SetFocus(GetDlgItem(c.dialog, KV_CC_ADD));
}

void EditChanged(Chooser& c, int id)
{
    if (c.updating)
        return;
    BOOL ok = FALSE;
    int v = (int)GetDlgItemInt(c.dialog, id, &ok, FALSE);
    // An empty field is no number: the colour stays as it was until digits are there.
    if (!ok)
        return;
    bool hlsField = id == KV_CC_HUE || id == KV_CC_SAT || id == KV_CC_LUM;
    // Hue ends one short of kHlsMax because it wraps round.
    int maximum = hlsField ? (id == KV_CC_HUE ? kHlsMax - 1 : kHlsMax) : 255;
    if (v > maximum) {
        v = maximum;
        c.updating = true;
        // Typing 300 for red turns into 255 in the field as well. The 0 stops SetNumber from
        // skipping the very field being edited, and the flag stops the change from coming back in
        // here.
        SetNumber(c.dialog, id, v, 0);
        c.updating = false;
    }
    if (hlsField) {
        if (id == KV_CC_HUE)
            c.hls.hue = v;
        else if (id == KV_CC_SAT)
            c.hls.sat = v;
        else
            c.hls.lum = v;
        // The typed numbers are kept as they are and only the RGB value is worked out; going back
        // through SetColour could round them to something the user did not type.
        c.colour = KvUiHlsToRgb(c.hls.hue, c.hls.lum, c.hls.sat);
    } else {
        COLORREF k = c.colour;
        // The casts below lose nothing, as the value was limited to 255 above.
        BYTE r = GetRValue(k), g = GetGValue(k), b = GetBValue(k);
        if (id == KV_CC_RED)
            r = (BYTE)v;
        else if (id == KV_CC_GREEN)
            g = (BYTE)v;
        else
            b = (BYTE)v;
        SetColour(c, RGB(r, g, b));
    }
    c.basicSelected = -1;
    // Passing the id leaves the edited field untouched while the other five follow.
    Refresh(c, true, id);
}

void Finish(Chooser& c, bool ok)
{
    // The custom colours are the caller's to keep, whichever way the dialog closed.
    if (c.cc->lpCustColors)
        for (int i = 0; i < 16; ++i)
            c.cc->lpCustColors[i] = c.custom[i];
    // On Cancel the caller's colour stays as it was.
    if (ok)
        c.cc->rgbResult = c.colour;
    EndDialog(c.dialog, ok ? IDOK : IDCANCEL);
}

INT_PTR CALLBACK ChooserProc(HWND d, UINT msg, WPARAM wp, LPARAM lp)
{
    Chooser* c = reinterpret_cast<Chooser*>(GetWindowLongPtr(d, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        c = reinterpret_cast<Chooser*>(lp);
        // The dialog handle and the stored pointer must be in place before ShowFull and Refresh,
        // which work through them and make the child windows look up the record.
        c->dialog = d;
        SetWindowLongPtr(d, DWLP_USER, (LONG_PTR)c);
        RECT wr;
        GetWindowRect(d, &wr);
        // The layout is made at full width, so this has to be measured before ShowFull shrinks the
        // window.
        c->fullWidth = Width(wr);
        // Collapsed, the dialog ends as far right of the left pane as the pane starts left.
        RECT define, client;
        GetWindowRect(GetDlgItem(d, KV_CC_DEFINE), &define);
        GetClientRect(d, &client);
        POINT a{define.left, 0}, b{define.right, 0};
        ScreenToClient(d, &a);
        ScreenToClient(d, &b);
        // The client area shrinks to the button's right edge plus a margin equal to the one on its
        // left. With a client width of 600 and a button from 8 to 288, it becomes 296, so 304
        // comes off the window width.
        c->collapsedWidth = c->fullWidth - (Width(client) - (b.x + a.x));
        for (int id : {KV_CC_HUE, KV_CC_SAT, KV_CC_LUM, KV_CC_RED, KV_CC_GREEN, KV_CC_BLUE})
            SendDlgItemMessage(d, id, EM_LIMITTEXT, 3, 0);
        ShowWindow(GetDlgItem(d, pshHelp), (c->cc->Flags & CC_SHOWHELP) ? SW_SHOW : SW_HIDE);
        // CC_PREVENTFULLOPEN wins when both flags are set.
        ShowFull(*c, (c->cc->Flags & CC_FULLOPEN) && !(c->cc->Flags & CC_PREVENTFULLOPEN));
        Refresh(*c);
        HWND first = GetDlgItem(d, KV_CC_BASIC_FIRST + (c->basicSelected >= 0 ? c->basicSelected : 0));
        SetFocus(first);
        // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
        // focus to its own choice.
        return FALSE;
    }
    case WM_COMMAND: {
        // Controls can send notifications while the dialog is still being created, before the
        // record is known.
        if (!c)
            return FALSE;
        int id = LOWORD((DWORD)wp), code = HIWORD((DWORD)wp);
        if (id >= KV_CC_BASIC_FIRST && id < KV_CC_BASIC_FIRST + 48) {
            c->basicSelected = id - KV_CC_BASIC_FIRST;
            SetColour(*c, BasicColour(c->basicSelected));
            Refresh(*c);
            if (code == BN_DOUBLECLICKED)
                Finish(*c, true);
            return TRUE;
        }
        if (id >= KV_CC_CUSTOM_FIRST && id < KV_CC_CUSTOM_FIRST + 16) {
            // Selecting a custom cell also makes it the one that the next Add overwrites, even
            // when it already holds a colour.
            c->customSelected = id - KV_CC_CUSTOM_FIRST;
            c->basicSelected = -1;
            SetColour(*c, c->custom[c->customSelected]);
            Refresh(*c);
            if (code == BN_DOUBLECLICKED)
                Finish(*c, true);
            return TRUE;
        }
        switch (id) {
        case IDOK: Finish(*c, true); return TRUE;
        case IDCANCEL: Finish(*c, false); return TRUE;
        case KV_CC_DEFINE: ShowFull(*c, true); return TRUE;
        case KV_CC_ADD:
            c->custom[c->customSelected] = c->colour;
            // Moves on so that repeated Adds fill one slot after another; after slot 15 comes 0
            // again.
            c->customSelected = (c->customSelected + 1) % 16;
            Refresh(*c);
            return TRUE;
        case KV_CC_HUE:
        case KV_CC_SAT:
        case KV_CC_LUM:
        case KV_CC_RED:
        case KV_CC_GREEN:
        case KV_CC_BLUE:
            if (code == EN_CHANGE)
                EditChanged(*c, id);
            return TRUE;
        default: return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

// Positions and sizes are in dialog units. The order of the items is the Tab order, and a label
// with an access key must come right before its control, because the key moves the focus to the
// next control that can take it.
KvUiDlgLayout ChooserLayout()
{
    KvUiDlgLayout l;
    l.caption = "Colour";
    l.style = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT;
    l.cx = 300;
    l.cy = 184;
    auto add = [&](const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy) {
        // Everything starts visible; ShowFull then hides the right pane if the dialog opens
        // collapsed.
        l.items.push_back(KvUiDlgItem{cls, text, id, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy});
    };
    add(WC_STATICA, "&Basic colours:", -1, SS_LEFT, 4, 4, 140, 9);
    // Eight cells to a row, with two units between them: cell 10 is column 2, row 1, at x = 4 + 36
    // = 40 and y = 14 + 14 = 28. Only the first cell of a block is a tab stop, so Tab enters the
    // block once and the arrow keys of CellProc do the rest.
    for (int i = 0; i < 48; ++i)
        add(kCellClass, "", KV_CC_BASIC_FIRST + i, (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
            4 + (i % 8) * 18, 14 + (i / 8) * 14, 16, 12);
    add(WC_STATICA, "&Custom colours:", -1, SS_LEFT, 4, 102, 140, 9);
    for (int i = 0; i < 16; ++i)
        add(kCellClass, "", KV_CC_CUSTOM_FIRST + i, (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
            4 + (i % 8) * 18, 112 + (i / 8) * 14, 16, 12);
    add(WC_BUTTONA, "&Define Custom Colours >>", KV_CC_DEFINE, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 4,
        146, 140, 14);
    add(WC_BUTTONA, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 4, 166, 44, 14);
    add(WC_BUTTONA, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 52, 166, 44, 14);
    // Placed in every layout and shown or hidden in WM_INITDIALOG according to CC_SHOWHELP.
    add(WC_BUTTONA, "&Help", pshHelp, BS_PUSHBUTTON | WS_TABSTOP, 100, 166, 44, 14);
    add(kSpectrumClass, "", KV_CC_SPECTRUM, WS_GROUP, 152, 4, 118, 116);
    add(kLumClass, "", KV_CC_LUMBAR, 0, 276, 4, 18, 116);
    add(kSampleClass, "", KV_CC_SAMPLE, 0, 152, 124, 40, 26);
    add(WC_STATICA, "Colour|Sol&id", 0x2D1, SS_CENTER, 152, 151, 40, 9);
    add(WC_STATICA, "Hu&e:", 0x2D2, SS_RIGHT, 194, 126, 20, 9);
    add(WC_EDITA, "", KV_CC_HUE, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP | WS_GROUP | WS_BORDER, 216, 124, 20, 12);
    add(WC_STATICA, "&Sat:", 0x2D3, SS_RIGHT, 194, 140, 20, 9);
    add(WC_EDITA, "", KV_CC_SAT, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP | WS_BORDER, 216, 138, 20, 12);
    add(WC_STATICA, "&Lum:", 0x2D4, SS_RIGHT, 194, 154, 20, 9);
    add(WC_EDITA, "", KV_CC_LUM, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP | WS_BORDER, 216, 152, 20, 12);
    add(WC_STATICA, "&Red:", 0x2D5, SS_RIGHT, 240, 126, 30, 9);
    add(WC_EDITA, "", KV_CC_RED, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP | WS_BORDER, 272, 124, 20, 12);
    add(WC_STATICA, "&Green:", 0x2D6, SS_RIGHT, 240, 140, 30, 9);
    add(WC_EDITA, "", KV_CC_GREEN, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP | WS_BORDER, 272, 138, 20, 12);
    add(WC_STATICA, "Bl&ue:", 0x2D7, SS_RIGHT, 240, 154, 30, 9);
    add(WC_EDITA, "", KV_CC_BLUE, ES_AUTOHSCROLL | ES_NUMBER | WS_TABSTOP | WS_BORDER, 272, 152, 20, 12);
    add(WC_BUTTONA, "&Add to Custom Colours", KV_CC_ADD, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 152, 166, 142, 14);
    return l;
}

}  // namespace

}  // namespace kvui

BOOL ChooseColorA(LPCHOOSECOLORA cc)
{
    using namespace kvui;
    // A structure smaller than this one may lack fields read below, so it is refused before
    // anything is touched.
    if (!cc || cc->lStructSize < sizeof(CHOOSECOLORA))
        return FALSE;
    KvUiRegisterControls();
    RegisterClasses();
    Chooser c;
    c.cc = cc;
    // Without a caller's array the slots start white, and Finish then has nowhere to write them
    // back.
    for (int i = 0; i < 16; ++i)
        c.custom[i] = cc->lpCustColors ? cc->lpCustColors[i] & 0xFFFFFF : RGB(255, 255, 255);
    SetColour(c, (cc->Flags & CC_RGBINIT) ? cc->rgbResult : RGB(0, 0, 0));
    // Marks the cell whose colour matches the starting one exactly. Black, the start without
    // CC_RGBINIT, is found at index 47, the last grey; a colour with no match leaves -1 and the
    // focus goes to the first cell.
    for (int i = 0; i < 48; ++i)
        if (BasicColour(i) == c.colour) {
            c.basicSelected = i;
            break;
        }
    // The address of a local may be passed because the dialog is modal: its procedures use the
    // record only until this call returns.
    INT_PTR r = KvUiRunDialog(ChooserLayout(), cc->hwndOwner, ChooserProc, (LPARAM)&c);
    // Cancel, or any other answer than IDOK, is reported as FALSE.
    return r == IDOK ? TRUE : FALSE;
}
