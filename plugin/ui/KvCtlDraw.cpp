/*
 * Draws the parts of custom controls, such as frames, text, list rows, arrows and hatches, and
 * recolours bitmaps, with most colours taken from the system colour table the caller passes in.
 * Text helpers run inside a KvDCTextState, so the device context comes back with its font, colours
 * and background mode unchanged. The bitmap functions copy pixels into 24-bit top-down buffers,
 * work out each result there and write the destination back in one go. That destination has to
 * exist at its final size beforehand, except in KvCopyBitmap, which creates it.
 */
#include "plugin/ui/KvCtlDraw.h"

#include "KvImage/KvDIBBuffer.h"

namespace {

// Rings of the frame kinds 1 to 4: top-left and bottom-right colour index of the outer ring,
// then of the inner ring (-1: none).
struct FrameRings {
    int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};
// Indexed by kind - 1, so the order of the rows has to follow the frame kinds.
const FrameRings kFrameRings[4] = {
    {KvSysColourTable::Shadow, KvSysColourTable::Highlight, KvSysColourTable::DarkShadow, KvSysColourTable::Light},
    {KvSysColourTable::Light, KvSysColourTable::DarkShadow, KvSysColourTable::Highlight, KvSysColourTable::Shadow},
    {KvSysColourTable::Highlight, KvSysColourTable::DarkShadow, KvSysColourTable::Light, KvSysColourTable::Shadow},
    {KvSysColourTable::WindowText, KvSysColourTable::WindowText, -1, -1},
};

// Keeps a device context's font, colours and background mode for a scope.
class KvDCTextState {
public:
    // Also selects DEFAULT_GUI_FONT, so text drawn while this object lives uses that font whatever
    // the caller had selected.
    explicit KvDCTextState(CDC* dc)
        : m_dc(dc), m_font(dc->SelectStockObject(DEFAULT_GUI_FONT)), m_text(dc->GetTextColor()),
          m_back(dc->GetBkColor()), m_mode(dc->GetBkMode())
    {
    }
    ~KvDCTextState()
    {
        if (m_font)
            m_dc->SelectObject(m_font);
        m_dc->SetTextColor(m_text);
        m_dc->SetBkColor(m_back);
        m_dc->SetBkMode(m_mode);
    }
    KvDCTextState(const KvDCTextState&) = delete;
    KvDCTextState& operator=(const KvDCTextState&) = delete;

private:
    CDC* m_dc;
    CGdiObject* m_font;
    COLORREF m_text, m_back;
    int m_mode;
};

void DrawTextIn(CDC* dc, const char* text, const CRect& rect, UINT format)
{
    // DrawText may write to the rectangle it is given, as with DT_CALCRECT, so it works on a copy
    // and the caller's stays as it was.
    CRect r = rect;
    dc->DrawText(text, -1, &r, format);
}

// A 24-bit top-down buffer of the bitmap's size, with the bitmap's pixels when read is set.
bool ReadBitmap24(CDC& dc, CBitmap* bitmap, KvDIBBuffer& buffer, bool read)
{
    BITMAP bm = {};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetBitmap(&bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return false;
    // The negative height asks for top-down rows, so y = 0 in Pixel is the top row of the picture.
    buffer.Create(bm.bmWidth, -bm.bmHeight, 24, nullptr);
    if (!read)
        return true;
    // GetDIBits returns the number of rows copied, 0 on failure. It requires that the bitmap is
    // not selected into a device context at the time.
    return ::GetDIBits(dc.GetSafeHdc(), (HBITMAP)bitmap->GetSafeHandle(), 0, (UINT)bm.bmHeight, buffer.GetBits(),
                       buffer.GetBitmapInfo(), DIB_RGB_COLORS) > 0;
}

void WriteBitmap24(CDC& dc, CBitmap* bitmap, const KvDIBBuffer& buffer)
{
    ::SetDIBits(dc.GetSafeHdc(), (HBITMAP)bitmap->GetSafeHandle(), 0, KvDIBBuffer::AbsHeight(buffer.GetHeight()),
                buffer.GetBits(), buffer.GetBitmapInfo(), DIB_RGB_COLORS);
}

// Does no range check: x and y must lie inside the buffer.
BYTE* Pixel(const KvDIBBuffer& b, LONG x, LONG y)
{
    return b.GetBits() + (size_t)y * b.GetRowBytes() + (size_t)x * 3;
}

void PutColour(BYTE* p, COLORREF c)
{
    p[0] = GetBValue(c);
    p[1] = GetGValue(c);
    p[2] = GetRValue(c);
}

// All three channels must exceed 184, so the button grey 192 counts as light and the grey 128 as
// dark.
bool IsLight(const BYTE* p)
{
    return p[0] > 0xB8 && p[1] > 0xB8 && p[2] > 0xB8;
}

// Each channel may differ from grey by 7 at most: for 192 that accepts 185 to 199, for 255 it
// accepts 248 and up.
bool Near(const BYTE* p, int grey)
{
    for (int i = 0; i < 3; ++i)
        if (p[i] - grey >= 8 || grey - p[i] >= 8)
            return false;
    return true;
}

}  // namespace

// Shrinks rect to the area inside the frame, so the caller can go on drawing there: 100 x 20
// becomes 96 x 16, or 98 x 18 for a kind with a single ring. An unknown kind or a side under 4
// pixels draws nothing and leaves rect alone.
void KvDrawFrame3D(CDC* dc, int kind, CRect& rect, const KvSysColourTable* colours)
{
    if (kind < KVFRAME_SUNKEN || kind > KVFRAME_FLAT || rect.Width() < 4 || rect.Height() < 4)
        return;
    const FrameRings& rings = kFrameRings[kind - 1];
    dc->Draw3dRect(&rect, (*colours)[rings.outerTopLeft], (*colours)[rings.outerBottomRight]);
    rect.DeflateRect(1, 1);
    if (rings.innerTopLeft < 0)
        return;
    dc->Draw3dRect(&rect, (*colours)[rings.innerTopLeft], (*colours)[rings.innerBottomRight]);
    rect.DeflateRect(1, 1);
}

// Expects inner to lie within outer. The top and bottom strips take the full width and the side
// strips only the height of inner, so no pixel is painted twice.
void KvFillFrame(CDC* dc, const CRect& outer, const CRect& inner, COLORREF colour)
{
    dc->FillSolidRect(outer.left, outer.top, outer.Width(), inner.top - outer.top, colour);
    dc->FillSolidRect(outer.left, inner.bottom, outer.Width(), outer.bottom - inner.bottom, colour);
    dc->FillSolidRect(outer.left, inner.top, inner.left - outer.left, inner.Height(), colour);
    dc->FillSolidRect(inner.right, inner.top, outer.right - inner.right, inner.Height(), colour);
}

void KvDrawWindowFrame(CWnd* window, const KvSysColourTable* colours)
{
    CRect windowRect, client;
    window->GetWindowRect(&windowRect);
    window->GetClientRect(&client);
    // The window's device context has its origin at the window's top left corner, hence a frame
    // starting at 0, 0 and not at screen coordinates.
    CRect frame(0, 0, windowRect.Width(), windowRect.Height());
    // Half the height that the client area lacks: a window 24 high with a client height of 20 has
    // a border of 2, with 22 a border of 1. A border of 1 has room for one ring only, so it
    // overrides the other kinds.
    const int border = (windowRect.Height() - client.Height()) / 2;
    const DWORD style = window->GetStyle();
    const DWORD exStyle = window->GetExStyle();
    if (!(style & WS_BORDER) && !(exStyle & WS_EX_CLIENTEDGE))
        return;
    int kind = KVFRAME_SUNKEN;
    if (!window->GetParent())
        kind = KVFRAME_RAISED;
    if (border == 1)
        kind = KVFRAME_FLAT;
    CDC* dc = window->GetWindowDC();
    if (!dc)
        return;
    KvDrawFrame3D(dc, kind, frame, colours);
    window->ReleaseDC(dc);
}

void KvDrawText(CDC* dc, const char* text, const CRect& rect, UINT format, const KvSysColourTable* colours)
{
    KvDCTextState keep(dc);
    dc->SetTextColor((*colours)[KvSysColourTable::WindowText]);
    dc->SetBkMode(TRANSPARENT);
    DrawTextIn(dc, text, rect, format);
}

// Gives an engraved look. The highlight copy, one pixel down and right, goes first and opaque, so
// it also lays the face colour behind the text; the shadow copy must follow transparently or it
// would wipe out the highlight.
void KvDrawTextDisabled(CDC* dc, const char* text, const CRect& rect, UINT format, const KvSysColourTable* colours)
{
    KvDCTextState keep(dc);
    CRect moved = rect;
    moved.OffsetRect(1, 1);
    dc->SetTextColor((*colours)[KvSysColourTable::Highlight]);
    dc->SetBkColor((*colours)[KvSysColourTable::Face]);
    dc->SetBkMode(OPAQUE);
    DrawTextIn(dc, text, moved, format);
    dc->SetTextColor((*colours)[KvSysColourTable::Shadow]);
    dc->SetBkMode(TRANSPARENT);
    DrawTextIn(dc, text, rect, format);
}

void KvDrawTextHalftone(CDC* dc, const char* text, const CRect& rect, UINT format, const KvSysColourTable* colours)
{
    {
        KvDCTextState keep(dc);
        // The halftone brush is a monochrome pattern, so the text and background colours set below
        // become the two colours of its dots.
        CBrush* brush = CDC::GetHalftoneBrush();
        CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
        CBrush* oldBrush = dc->SelectObject(brush);
        dc->SetTextColor((*colours)[KvSysColourTable::Highlight]);
        dc->SetBkColor((*colours)[KvSysColourTable::Face]);
        // The null pen leaves out the right and bottom edges: one more on each side covers the rectangle.
        dc->Rectangle(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
        dc->SelectObject(oldBrush);
        if (oldPen)
            dc->SelectObject(oldPen);
    }
    KvDrawText(dc, text, rect, format, colours);
}

// Disabled outranks selected, and focused matters only for a selected row: a disabled selected row
// is grey on the face colour, a selected row without focus is normal text on it.
void KvGetListItemColours(const KvSysColourTable* colours, bool selected, bool disabled, bool focused,
                          COLORREF& text, COLORREF& background)
{
    const KvSysColourTable& c = *colours;
    if (disabled) {
        text = c[KvSysColourTable::GreyText];
        background = c[KvSysColourTable::Face];
    } else if (!selected) {
        text = c[KvSysColourTable::WindowText];
        background = c[KvSysColourTable::Window];
    } else if (!focused) {
        text = c[KvSysColourTable::WindowText];
        background = c[KvSysColourTable::Face];
    } else {
        text = c[KvSysColourTable::HighlightText];
        background = c[KvSysColourTable::Selection];
    }
}

void KvDrawListItemText(CDC* dc, const char* text, const CRect& rect, bool selected, bool disabled, bool focused,
                        const KvSysColourTable* colours)
{
    COLORREF textColour = 0, background = 0;
    KvGetListItemColours(colours, selected, disabled, focused, textColour, background);
    {
        KvDCTextState keep(dc);
        dc->SetTextColor(textColour);
        dc->SetBkColor(background);
        const CSize extent = dc->GetTextExtent(text, (int)strlen(text));
        // ETO_OPAQUE fills the whole rectangle, so no separate erase is needed. Text 13 high in a
        // row of 20 starts (20 - 13) / 2 = 3 pixels down.
        dc->ExtTextOut(rect.left + 3, rect.top + (rect.Height() - extent.cy) / 2, ETO_OPAQUE | ETO_CLIPPED, &rect, text,
                       (UINT)strlen(text), nullptr);
    }
    // The focus rectangle is drawn by XOR, and a second one on top would erase the first. The
    // opaque fill above gives it a fresh background on each call.
    if (focused)
        dc->DrawFocusRect(&rect);
}

// Measures with the font currently selected in dc, so select the one the text will be drawn with.
// If letters are 7 wide and the dots 9, a limit of 50 leaves 41, so 5 letters fit and "abcdefghij"
// becomes "abcde...". With no room at all just the dots remain, even if they are wider than the
// limit.
void KvEllipsisText(CString& text, CDC* dc, int maxWidth)
{
    const int length = text.GetLength();
    if (dc->GetTextExtent(text, length).cx <= maxWidth)
        return;
    const int room = maxWidth - dc->GetTextExtent("...", 3).cx;
    int fit = 0;
    CSize size;
    if (room <= 0 || !dc->GetTextExtentExPoint(text, length, room, &fit, nullptr, &size))
        fit = 0;
    text = text.Left(fit) + "...";
}

// Sets the pixels where x - y is a multiple of 8, which makes diagonals that line up across
// neighbouring rectangles. With left 10, row 12 starts at x = 12; row 5 gives -5 % 8 = -5, which
// the added 8 turns into 3, so it starts at x = 13.
void KvFillHatch(CDC* dc, const CRect& rect, COLORREF colour)
{
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left + (((y - rect.left) % 8) + 8) % 8; x < rect.right; x += 8)
            dc->SetPixelV(x, y, colour);
}

// Builds the triangle from n lines that grow from 1 pixel at the tip to 2n - 1 at the base,
// centred about p. Pointing down with n = 4 at (10, 10), the tip is at y = 12 and the base at y =
// 9, 7 pixels wide from x = 7. Any other direction value points left.
void KvDrawArrow(CDC* dc, int direction, CPoint p, int n, COLORREF colour)
{
    for (int i = 0; i < n; ++i) {
        switch (direction) {
        case KVARROW_RIGHT:
            dc->FillSolidRect(p.x + n / 2 - i, p.y - i, 1, 2 * i + 1, colour);
            break;
        case KVARROW_UP:
            dc->FillSolidRect(p.x - i, p.y - n / 2 + i, 2 * i + 1, 1, colour);
            break;
        case KVARROW_DOWN:
            dc->FillSolidRect(p.x - i, p.y + n / 2 - i, 2 * i + 1, 1, colour);
            break;
        default:
            dc->FillSolidRect(p.x - n / 2 + i, p.y - i, 1, 2 * i + 1, colour);
            break;
        }
    }
}

void KvDrawArrow3D(CDC* dc, int direction, CPoint point, int size, bool enabled, const KvSysColourTable* colours)
{
    if (enabled) {
        KvDrawArrow(dc, direction, point, size, (*colours)[KvSysColourTable::WindowText]);
        return;
    }
    KvDrawArrow(dc, direction, point + CPoint(1, 1), size, (*colours)[KvSysColourTable::Highlight]);
    KvDrawArrow(dc, direction, point, size, (*colours)[KvSysColourTable::Shadow]);
}

// Any bitmap the destination held is deleted, and the new one takes the source's size and colour
// depth. An unusable source leaves the destination as it was.
void KvCopyBitmap(CBitmap* source, CBitmap* destination)
{
    BITMAP bm = {};
    if (!source || !source->GetSafeHandle() || !source->GetBitmap(&bm))
        return;
    destination->DeleteObject();
    CDC screen;
    screen.Attach(::GetDC(nullptr));
    CDC from, to;
    from.CreateCompatibleDC(&screen);
    to.CreateCompatibleDC(&screen);
    destination->CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr);
    CBitmap* oldFrom = from.SelectObject(source);
    CBitmap* oldTo = to.SelectObject(destination);
    to.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &from, 0, 0, SRCCOPY);
    // Both bitmaps are taken out again so that the caller can use them elsewhere. Detach keeps the
    // CDC destructor from deleting a screen context that has to be released instead.
    from.SelectObject(oldFrom);
    to.SelectObject(oldTo);
    ::ReleaseDC(nullptr, screen.Detach());
}

void KvMakeDisabledBitmap(CBitmap* source, CBitmap* destination, const KvSysColourTable* colours)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    KvDIBBuffer in, out;
    if (!ReadBitmap24(dc, source, in, true) || !ReadBitmap24(dc, destination, out, false))
        return;
    const LONG w = in.GetWidth(), h = -in.GetHeight();
    const LONG outW = out.GetWidth(), outH = -out.GetHeight();
    const COLORREF face = (*colours)[KvSysColourTable::Face];
    const COLORREF highlight = (*colours)[KvSysColourTable::Highlight];
    const COLORREF shadow = (*colours)[KvSysColourTable::Shadow];
    // Runs one row and column past the source, where the destination has room, for the highlight
    // edge of dark pixels at the right and bottom.
    for (LONG y = 0; y <= h && y < outH; ++y) {
        for (LONG x = 0; x <= w && x < outW; ++x) {
            COLORREF result;
            // Dark pixels turn to shadow, and a light pixel turns to highlight if its upper left
            // neighbour is dark, else to face. A lone dark pixel at (3, 3) gives shadow there and
            // highlight at (4, 4). The tests for x == w, y == h and 0 come first because they keep
            // Pixel inside the source.
            if (x == w || y == h || IsLight(Pixel(in, x, y)))
                result = (x == 0 || y == 0 || IsLight(Pixel(in, x - 1, y - 1))) ? face : highlight;
            else
                result = shadow;
            PutColour(Pixel(out, x, y), result);
        }
    }
    WriteBitmap24(dc, destination, out);
}

// Swaps near-white, near-192 and near-128 greys for the current highlight, face and shadow colours
// and copies other pixels as they are. Only the area common to both bitmaps is mapped; null
// colours means the shared table.
void KvMapSysColoursBitmap(CBitmap* source, CBitmap* destination, const KvSysColourTable* colours)
{
    if (!colours)
        colours = KvSysColourTable::Get();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    KvDIBBuffer in, out;
    if (!ReadBitmap24(dc, source, in, true) || !ReadBitmap24(dc, destination, out, false))
        return;
    const LONG w = std::min(in.GetWidth(), out.GetWidth()), h = std::min(-in.GetHeight(), -out.GetHeight());
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) {
            const BYTE* s = Pixel(in, x, y);
            BYTE* d = Pixel(out, x, y);
            if (Near(s, 255))
                PutColour(d, (*colours)[KvSysColourTable::Highlight]);
            else if (Near(s, 192))
                PutColour(d, (*colours)[KvSysColourTable::Face]);
            else if (Near(s, 128))
                PutColour(d, (*colours)[KvSysColourTable::Shadow]);
            else
                memcpy(d, s, 3);
        }
    }
    WriteBitmap24(dc, destination, out);
}
