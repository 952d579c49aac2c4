// The static class: text, bitmaps, icons, rectangles, frames and etched lines. A static with
// SS_NOTIFY takes the mouse and reports clicks; one without lets the mouse through to its parent.
#include "platform/ui/KvUiCtlCommon.h"

namespace kvui {

namespace {

// Paints a static control and keeps its picture, with one StaticState per window held in g_statics
// until WM_NCDESTROY drops it. StaticProc is the entry: it offers a message to PaintMessage first,
// which calls back into Paint, and handles the rest in its switch. Paint picks the look from the
// style's type bits and hands pictures and text to the three helpers. A picture comes in through a
// template at WM_CREATE or through STM_SETIMAGE and STM_SETICON; both ways end in SetImage, which
// keeps handle, type and ownership in step, may resize the control and asks for a repaint.
struct StaticState {
    HFONT font = nullptr;
    HANDLE image = nullptr;
    UINT imageType = IMAGE_BITMAP;
    bool ownsImage = false;  // loaded from the template's resource id
};

KvUiStates<StaticState> g_statics;

LONG TypeOf(HWND w)
{
    return (LONG)(StyleOf(w) & SS_TYPEMASK);
}

// Draws the bitmap at its own size, never stretched. The brush is used where no centring is asked
// for or there is nothing to draw; a centred picture brings its own background colour.
void PaintBitmap(HWND w, HDC dc, const StaticState& s, const RECT& r, HBRUSH brush)
{
    BITMAP bm{};
    // With no picture, or a handle GetObject does not know as a bitmap, the control still has to
    // cover its area, so it paints plain background.
    if (!s.image || !GetObject((HBITMAP)s.image, sizeof bm, &bm)) {
        FillRect(dc, &r, brush);
        return;
    }
    // A bitmap's height can be negative for top-down rows; -16 counts as 16 here, or the centring
    // and BitBlt would go wrong.
    int bh = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, (HBITMAP)s.image);
    int x = r.left, y = r.top;
    if (StyleOf(w) & SS_CENTERIMAGE) {
        // Around a centred picture the control shows the picture's top-left colour.
        FillColour(dc, r, GetPixel(mem, 0, 0));
        // A 40 wide picture in a 100 wide control starts 30 in; a 140 wide one starts at -20, so
        // its middle part is what shows.
        x = r.left + (Width(r) - bm.bmWidth) / 2;
        y = r.top + (Height(r) - bh) / 2;
    } else {
        FillRect(dc, &r, brush);
    }
    BitBlt(dc, x, y, bm.bmWidth, bh, mem, 0, 0, SRCCOPY);
    // The bitmap must be out of the memory DC before the DC goes, and it stays usable for the next
    // paint.
    SelectObject(mem, old);
    DeleteDC(mem);
}

void PaintIcon(HWND w, HDC dc, const StaticState& s, const RECT& r, HBRUSH brush)
{
    FillRect(dc, &r, brush);
    if (!s.image)
        return;
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    int x = r.left, y = r.top;
    if (StyleOf(w) & SS_CENTERIMAGE) {
        // Centring goes by the system icon size: with 32 in a control 50 wide the icon starts 9
        // in.
        x = r.left + (Width(r) - cx) / 2;
        y = r.top + (Height(r) - cy) / 2;
    }
    DrawIconEx(dc, x, y, (HICON)s.image, 0, 0, 0, nullptr, DI_NORMAL);
}

void PaintText(HWND w, HDC dc, const StaticState& s, RECT r, HBRUSH brush)
{
    DWORD style = StyleOf(w);
    LONG t = TypeOf(w);
    FillRect(dc, &r, brush);
    UINT format = 0;
    // The type chooses alignment and wrapping; SS_LEFT has no case of its own and lands in the
    // default, which wraps and expands tabs.
    switch (t) {
    case SS_CENTER: format = DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format = DT_RIGHT | DT_WORDBREAK; break;
    case SS_LEFTNOWORDWRAP: format = DT_LEFT | DT_EXPANDTABS; break;
    case SS_SIMPLE: format = DT_LEFT | DT_SINGLELINE; break;
    default: format = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS; break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    // DT_VCENTER has effect on single-line text alone, so centring vertically takes word wrapping
    // away again.
    if (style & SS_CENTERIMAGE)
        format = (format & ~(UINT)DT_WORDBREAK) | DT_VCENTER | DT_SINGLELINE;
    if (style & SS_ENDELLIPSIS)
        format |= DT_END_ELLIPSIS;
    // The previous font is not kept here, because Paint saved it before the call and puts it back
    // afterwards.
    SelectObject(dc, ControlFont(s.font));
    SetBkMode(dc, TRANSPARENT);
    ControlText(dc, TextOf(w), r, format, IsWindowEnabled(w) != FALSE);
}

void Paint(HWND w, HDC dc, const StaticState& s)
{
    RECT r;
    GetClientRect(w, &r);
    DWORD style = StyleOf(w);
    // The sunken edge takes one pixel on each side and the content moves inside it. SetImage adds
    // 2 to both dimensions for the same edge, so the two must change together.
    if (style & SS_SUNKEN) {
        Frame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
        r = Shrunk(r, 1, 1);
    }
    // The font goes in ahead of the switch, so the DC already carries it when the parent draws an
    // SS_OWNERDRAW static.
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s.font));
    LONG t = TypeOf(w);
    switch (t) {
    case SS_OWNERDRAW: {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_STATIC;
        di.CtlID = (UINT)IdOf(w);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = IsWindowEnabled(w) ? 0 : ODS_DISABLED;
        di.hwndItem = w;
        di.hDC = dc;
        di.rcItem = r;
        // The structure lives on this stack frame; that works because SendMessage returns after
        // the parent has finished drawing.
        if (HWND parent = GetParent(w))
            SendMessage(parent, WM_DRAWITEM, (WPARAM)di.CtlID, (LPARAM)&di);
        break;
    }
    case SS_BITMAP: PaintBitmap(w, dc, s, r, ControlColours(w, dc, WM_CTLCOLORSTATIC)); break;
    case SS_ICON: PaintIcon(w, dc, s, r, ControlColours(w, dc, WM_CTLCOLORSTATIC)); break;
    case SS_BLACKRECT: FillColour(dc, r, GetSysColor(COLOR_WINDOWFRAME)); break;
    case SS_GRAYRECT: FillColour(dc, r, GetSysColor(COLOR_3DSHADOW)); break;
    case SS_WHITERECT: FillColour(dc, r, GetSysColor(COLOR_3DHILIGHT)); break;
    case SS_BLACKFRAME:
        Frame(dc, r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        break;
    case SS_GRAYFRAME:
        Frame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DSHADOW));
        break;
    case SS_WHITEFRAME:
        Frame(dc, r, GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DHILIGHT));
        break;
    // The etched line is two one-pixel rows, shadow above highlight, at the top of the control;
    // any height below them is left unpainted here.
    case SS_ETCHEDHORZ:
        FillColour(dc, RECT{r.left, r.top, r.right, r.top + 1}, GetSysColor(COLOR_3DSHADOW));
        FillColour(dc, RECT{r.left, r.top + 1, r.right, r.top + 2}, GetSysColor(COLOR_3DHILIGHT));
        break;
    case SS_ETCHEDVERT:
        FillColour(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, GetSysColor(COLOR_3DSHADOW));
        FillColour(dc, RECT{r.left + 1, r.top, r.left + 2, r.bottom}, GetSysColor(COLOR_3DHILIGHT));
        break;
    // Two nested one-pixel frames with their colours swapped give the groove.
    case SS_ETCHEDFRAME:
        Frame(dc, r, GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT));
        Frame(dc, Shrunk(r, 1, 1), GetSysColor(COLOR_3DHILIGHT), GetSysColor(COLOR_3DSHADOW));
        break;
    default: PaintText(w, dc, s, r, ControlColours(w, dc, WM_CTLCOLORSTATIC)); break;
    }
    SelectObject(dc, oldFont);
}

// Replaces the picture and records who must delete it. With owns false the handle stays the
// caller's, and neither a later change nor the window's end deletes it.
void SetImage(HWND w, StaticState& s, HANDLE image, UINT type, bool owns)
{
    // Setting the same handle again must not delete it, since it is about to be stored as the
    // current picture.
    if (s.ownsImage && s.image && s.image != image)
        DeleteObject(s.image);
    s.image = image;
    s.imageType = type;
    s.ownsImage = owns;
    // A bitmap static takes its picture's size unless it centres the picture in its own.
    BITMAP bm{};
    DWORD style = StyleOf(w);
    if (type == IMAGE_BITMAP && (style & SS_TYPEMASK) == SS_BITMAP && !(style & SS_CENTERIMAGE) && image &&
        GetObject((HBITMAP)image, sizeof bm, &bm)) {
        // A 32 by 16 bitmap in a sunken static needs a client area of 34 by 18, one pixel of edge
        // on each side.
        int frame = (style & SS_SUNKEN) ? 2 : 0;
        RECT wr, cr;
        GetWindowRect(w, &wr);
        GetClientRect(w, &cr);
        // SetWindowPos takes the outer size, so whatever the window has around its client area is
        // measured and added: window 102 and client 100 give 2 more.
        int extraX = Width(wr) - Width(cr), extraY = Height(wr) - Height(cr);
        int h = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
        SetWindowPos(w, nullptr, 0, 0, bm.bmWidth + frame + extraX, h + frame + extraY,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(w, nullptr, TRUE);
}

// A template's "text" of a bitmap or icon static names a resource of the dialog's module.
void LoadTemplateImage(HWND w, StaticState& s, const CREATESTRUCT* cs)
{
    LONG t = (LONG)(cs->style & SS_TYPEMASK);
    if ((t != SS_BITMAP && t != SS_ICON) || !cs->lpszName)
        return;
    LPCSTR name = cs->lpszName;
    // An id (MAKEINTRESOURCE), a name, or the resource template form: 0xFFFF and the id.
    if (!IS_INTRESOURCE(name)) {
        if (!*name)
            return;
        // In this form the id follows the two marker bytes: FF FF 65 00 gives 0x0065, id 101 on a
        // little-endian machine.
        if ((BYTE)name[0] == 0xFF && (BYTE)name[1] == 0xFF)
            name = MAKEINTRESOURCEA(*(const WORD*)(name + 2));
    }
    if (t == SS_BITMAP) {
        // The bitmap loaded here belongs to the control, as no one else holds its handle; the icon
        // below is recorded as not owned, so DeleteObject is not called on it.
        HANDLE b = LoadImageA(cs->hInstance, name, IMAGE_BITMAP, 0, 0, 0);
        if (b)
            SetImage(w, s, b, IMAGE_BITMAP, true);
    } else {
        HANDLE i = LoadImageA(cs->hInstance, name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
        if (i)
            SetImage(w, s, i, IMAGE_ICON, false);
    }
}

LRESULT CALLBACK StaticProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Handled ahead of Get, so the picture is deleted while its record still exists and the record
    // is not used after Drop.
    if (msg == WM_NCDESTROY) {
        if (StaticState* s = g_statics.Find(w))
            if (s->ownsImage && s->image)
                DeleteObject(s->image);
        g_statics.Drop(w);
        return DefWindowProc(w, msg, wp, lp);
    }
    StaticState& s = g_statics.Get(w);
    LRESULT painted;
    // When PaintMessage takes the message, it leaves the result to return in painted.
    if (PaintMessage(w, msg, wp, [&](HDC dc) { Paint(w, dc, s); }, painted))
        return painted;
    switch (msg) {
    case WM_CREATE:
        LoadTemplateImage(w, s, reinterpret_cast<const CREATESTRUCT*>(lp));
        return 0;
    case WM_NCHITTEST:
        return (StyleOf(w) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        if (StyleOf(w) & SS_NOTIFY)
            NotifyParent(w, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
        if (StyleOf(w) & SS_NOTIFY)
            NotifyParent(w, STN_DBLCLK);
        return 0;
    // The repaint is needed with or without SS_NOTIFY, because text and owner-drawn items depend
    // on the enabled state.
    case WM_ENABLE:
        if (StyleOf(w) & SS_NOTIFY)
            NotifyParent(w, wp ? STN_ENABLE : STN_DISABLE);
        InvalidateRect(w, nullptr, TRUE);
        return 0;
    case STM_SETIMAGE: {
        HANDLE old = s.image;
        if (s.ownsImage)
            old = nullptr;  // ours: deleted below, not handed back
        // The new picture stays the caller's. The old handle, if it was the caller's too, goes
        // back as the result so that it can be freed there.
        SetImage(w, s, (HANDLE)lp, (UINT)wp, false);
        return (LRESULT)old;
    }
    case STM_GETIMAGE:
        return (LRESULT)s.image;
    case STM_SETICON: {
        HANDLE old = s.image;
        SetImage(w, s, (HANDLE)wp, IMAGE_ICON, false);
        return (LRESULT)old;
    }
    case STM_GETICON:
        // A bitmap set in this control is not reported as an icon; STM_GETIMAGE returns the handle
        // whatever its type.
        return s.imageType == IMAGE_ICON ? (LRESULT)s.image : 0;
    case WM_SETFONT:
        s.font = (HFONT)wp;
        if (lp)
            InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return (LRESULT)s.font;
    case WM_SETTEXT: {
        // The default procedure stores the text first; the repaint asked for next reads it back
        // through TextOf.
        LRESULT r = DefWindowProc(w, msg, wp, lp);
        InvalidateRect(w, nullptr, TRUE);
        return r;
    }
    default:
        break;
    }
    return DefWindowProc(w, msg, wp, lp);
}

}  // namespace

WNDPROC KvUiStaticProc()
{
    return StaticProc;
}

}  // namespace kvui
