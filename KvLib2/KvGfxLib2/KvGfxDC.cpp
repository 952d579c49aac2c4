/*
 * Mirrors GDI drawing onto two device contexts, one for colour and one for an alpha plane in which
 * white is opaque and black transparent. Figures go to both DCs with pens and brushes of the same
 * shape, while pixel copies whiten the alpha rectangle they cover. Most positions arrive in the
 * caller's coordinates and are moved by m_origin before they reach GDI. The object remembers what
 * each DC held before its first selection, and the destructor puts pens, brushes, palette and
 * raster mode back. Attach has to set the DC pair before anything else is called.
 */
#include "KvGfxLib2/KvGfxDC.h"

#include "KvGfxLib2/KvGfxRegion.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiPath.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/gdi/KvGdiText.h"

// The platform spells its text functions as macros over their A forms; the device-context
// pair's methods of the same names are meant here.
#undef GetTextMetrics
#undef DrawText
#undef TextOut

namespace {
// White has the same value whichever way the three colour bytes are ordered.
constexpr COLORREF kWhite = 0xFFFFFF;
}

KvGfxDC::KvGfxDC(HDC colour, HDC alpha, bool)
{
    Attach(colour, alpha);
}

KvGfxDC::~KvGfxDC()
{
    DropPens();
    DropBrushes();
    // Stock pens and brushes leave m_colourPen and its siblings null, so the Drop methods pass
    // them over. These selections put the original objects back in that case. The DCs themselves
    // are not deleted here and stay with the caller.
    if (m_colour && m_replacedColourPen)
        ::SelectObject(m_colour, m_replacedColourPen);
    if (m_colour && m_replacedColourBrush)
        ::SelectObject(m_colour, m_replacedColourBrush);
    if (m_alpha && m_replacedAlphaPen)
        ::SelectObject(m_alpha, m_replacedAlphaPen);
    if (m_alpha && m_replacedAlphaBrush)
        ::SelectObject(m_alpha, m_replacedAlphaBrush);
    RestorePalette();
    ClearClip();
    if (m_fontOwned)
        RestoreFont();
    RestoreROP2();
}

bool KvGfxDC::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxDC>(this, iid, IID_IKvGfxDC, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

// All bookkeeping is reset without releasing or deselecting anything, so call this only while the
// object holds no pen, brush, clip, font or palette.
void KvGfxDC::Attach(HDC colour, HDC alpha)
{
    m_colour = colour;
    m_alpha = alpha;
    m_replacedColourPen = m_replacedAlphaPen = nullptr;
    m_replacedColourBrush = m_replacedAlphaBrush = nullptr;
    m_replacedPalette = nullptr;
    // Raster modes are positive numbers, so -1 can stand for nothing saved yet.
    m_savedRop2 = -1;
    m_colourPen = m_alphaPen = nullptr;
    m_colourBrush = m_alphaBrush = nullptr;
    m_clip = nullptr;
    m_palette = nullptr;
    m_paletteOwned = 0;
    m_font = nullptr;
    m_fontOwned = 0;
    m_origin = KvPoint(0, 0);
    m_keyEnabled = 0;
    m_keyColour = 0;
    m_playingOnAlpha = 0;
    // This mode drops surplus rows and columns when shrinking; the default mode would combine them
    // bitwise and spoil colours.
    if (m_colour)
        ::SetStretchBltMode(m_colour, COLORONCOLOR);
    if (m_alpha)
        ::SetTextColor(m_alpha, kWhite);
}

void KvGfxDC::SetAlphaDC(HDC alpha)
{
    m_alpha = alpha;
    // Text colour belongs to the DC, so a new alpha DC needs white set again for its text to come
    // out opaque.
    if (m_alpha)
        ::SetTextColor(m_alpha, kWhite);
}

int KvGfxDC::GetDeviceCaps(int index)
{
    // Either DC can answer; with neither the result is 0.
    HDC dc = m_colour ? m_colour : m_alpha;
    return dc ? ::GetDeviceCaps(dc, index) : 0;
}

// ---- pens and brushes ----

void KvGfxDC::DropPens()
{
    // GDI does not delete a pen that is still selected, so the original goes back in first. The
    // remembered original is kept for the next selection and for the destructor.
    if (m_colour && m_colourPen) {
        ::SelectObject(m_colour, m_replacedColourPen);
        ::DeleteObject(m_colourPen);
    }
    m_colourPen = nullptr;
    DropAlphaPen();
}

void KvGfxDC::DropAlphaPen()
{
    // A stock pen never gets into m_alphaPen, so only pens created by this object reach
    // DeleteObject.
    if (m_alpha && m_alphaPen) {
        ::SelectObject(m_alpha, m_replacedAlphaPen);
        ::DeleteObject(m_alphaPen);
    }
    m_alphaPen = nullptr;
}

void KvGfxDC::DropBrushes()
{
    // Same order as for pens: deselect, then delete.
    if (m_colour && m_colourBrush) {
        ::SelectObject(m_colour, m_replacedColourBrush);
        ::DeleteObject(m_colourBrush);
    }
    m_colourBrush = nullptr;
    DropAlphaBrush();
}

void KvGfxDC::DropAlphaBrush()
{
    if (m_alpha && m_alphaBrush) {
        ::SelectObject(m_alpha, m_replacedAlphaBrush);
        ::DeleteObject(m_alphaBrush);
    }
    m_alphaBrush = nullptr;
}

namespace {
// The first selection remembers what the DC held before this pair touched it.
void SelectRemembering(HDC dc, HGDIOBJ object, HGDIOBJ& replaced)
{
    // A failed creation arrives as a null object and leaves the DC's current one selected.
    if (!dc || !object)
        return;
    HGDIOBJ previous = ::SelectObject(dc, object);
    // Only the first previous object is the DC's own. If the DC held P, then a stock pen and then
    // a created pen are selected, the second call returns the stock pen, but replaced stays P.
    if (!replaced)
        replaced = previous;
}
} // namespace

void KvGfxDC::SelectPen(COLORREF colour)
{
    if (m_colour) {
        DropPens();
        m_colourPen = ::CreatePen(PS_SOLID, 1, colour);
        SelectRemembering(m_colour, m_colourPen, m_replacedColourPen);
    }
    if (m_alpha) {
        DropAlphaPen();
        // The stock white pen is solid and one pixel wide like the colour pen. It is not stored in
        // m_alphaPen, since it is not this object's to delete.
        SelectRemembering(m_alpha, ::GetStockObject(WHITE_PEN), m_replacedAlphaPen);
    }
}

void KvGfxDC::SelectPenRGB(BYTE r, BYTE g, BYTE b)
{
    // A COLORREF keeps red in the low byte: r 0x12, g 0x34, b 0x56 give 0x563412.
    SelectPen(r | (g << 8) | (b << 16));
}

void KvGfxDC::SelectPenIndirect(int width, COLORREF colour, int style)
{
    DropPens();
    if (m_colour) {
        m_colourPen = ::CreatePen(style, width, colour);
        SelectRemembering(m_colour, m_colourPen, m_replacedColourPen);
    }
    if (m_alpha) {
        // The alpha pen repeats width and style, so dashes and thick lines cover the same pixels
        // in both planes.
        m_alphaPen = ::CreatePen(style, width, kWhite);
        SelectRemembering(m_alpha, m_alphaPen, m_replacedAlphaPen);
    }
}

void KvGfxDC::SelectBrush(COLORREF colour)
{
    DropBrushes();
    LOGBRUSH lb{BS_SOLID, colour, 0};
    if (m_colour) {
        // GDI applies a new brush origin to the next brush selected, so it is set before the
        // selection below.
        m_colourBrush = ::CreateBrushIndirect(&lb);
        ::SetBrushOrgEx(m_colour, m_origin.x, m_origin.y, nullptr);
        SelectRemembering(m_colour, m_colourBrush, m_replacedColourBrush);
    }
    if (m_alpha) {
        lb.lbColor = kWhite;
        m_alphaBrush = ::CreateBrushIndirect(&lb);
        ::SetBrushOrgEx(m_alpha, m_origin.x, m_origin.y, nullptr);
        SelectRemembering(m_alpha, m_alphaBrush, m_replacedAlphaBrush);
    }
}

void KvGfxDC::SelectBrushRGB(BYTE r, BYTE g, BYTE b)
{
    SelectBrush(r | (g << 8) | (b << 16));
}

// With null pens in both DCs, figures that are filled get no outline in either plane.
void KvGfxDC::SelectStockPen()
{
    DropPens();
    SelectRemembering(m_colour, ::GetStockObject(NULL_PEN), m_replacedColourPen);
    SelectRemembering(m_alpha, ::GetStockObject(NULL_PEN), m_replacedAlphaPen);
}

void KvGfxDC::SelectStockBrush()
{
    DropBrushes();
    SelectRemembering(m_colour, ::GetStockObject(NULL_BRUSH), m_replacedColourBrush);
    SelectRemembering(m_alpha, ::GetStockObject(NULL_BRUSH), m_replacedAlphaBrush);
}

void KvGfxDC::SelectTempPen(bool white, int width, int style)
{
    // Changes only the alpha side: white makes the outlines that follow opaque and black makes
    // them transparent. The colour pen is untouched, and the next call that drops the alpha pen
    // ends the effect.
    DropAlphaPen();
    if (m_alpha) {
        m_alphaPen = ::CreatePen(style, width, white ? kWhite : 0);
        SelectRemembering(m_alpha, m_alphaPen, m_replacedAlphaPen);
    }
}

void KvGfxDC::SelectTempBrush(bool white)
{
    // The brush counterpart of SelectTempPen; FloodFill also takes the alpha value it writes from
    // this brush.
    DropAlphaBrush();
    if (m_alpha) {
        m_alphaBrush = ::CreateSolidBrush(white ? kWhite : 0);
        ::SetBrushOrgEx(m_alpha, m_origin.x, m_origin.y, nullptr);
        SelectRemembering(m_alpha, m_alphaBrush, m_replacedAlphaBrush);
    }
}

// ---- colours and modes ----

void KvGfxDC::SetBkColor(COLORREF colour)
{
    if (m_colour)
        ::SetBkColor(m_colour, colour);
    // Whatever the colour, an opaque text background has to become opaque in the alpha plane too.
    if (m_alpha)
        ::SetBkColor(m_alpha, kWhite);
}

void KvGfxDC::SetTextColor(COLORREF colour)
{
    // The alpha DC keeps the white set by Attach; SetAlphaTextColor is the way to change it.
    if (m_colour)
        ::SetTextColor(m_colour, colour);
}

void KvGfxDC::SetAlphaTextColor(COLORREF colour)
{
    if (m_alpha)
        ::SetTextColor(m_alpha, colour);
}

void KvGfxDC::SetBkMode(int mode)
{
    if (m_colour)
        ::SetBkMode(m_colour, mode);
    if (m_alpha)
        ::SetBkMode(m_alpha, mode);
}

void KvGfxDC::SetROP2(int mode)
{
    if (!m_colour)
        return;
    // The raster mode applies to the colour DC alone. Only the mode found by the first call is
    // kept, so several changes in a row still restore the original.
    int previous = ::SetROP2(m_colour, mode);
    if (m_savedRop2 == -1)
        m_savedRop2 = previous;
}

void KvGfxDC::RestoreROP2()
{
    if (m_colour && m_savedRop2 != -1)
        ::SetROP2(m_colour, m_savedRop2);
}

void KvGfxDC::SetKeyColour(COLORREF colour)
{
    m_keyColour = colour;
    // A separate flag is needed because every colour, 0 (black) included, may be a key.
    m_keyEnabled = 1;
}

void KvGfxDC::ClearKeyColour()
{
    m_keyEnabled = 0;
}

// ---- figures ----

void KvGfxDC::ShiftPoints(KvPoint* points, int n, int sign) const
{
    // Sign -1 goes to device coordinates and 1 comes back. With origin (10, 20) the point (15, 25)
    // becomes (5, 5) and then (15, 25) again.
    for (int i = 0; i < n; ++i) {
        points[i].x += sign * m_origin.x;
        points[i].y += sign * m_origin.y;
    }
}

void KvGfxDC::MoveTo(int x, int y)
{
    // Each DC keeps its own current position, so both have to move for a later LineTo or
    // PolyBezierTo to start at the same place.
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::MoveToEx(dc, x - m_origin.x, y - m_origin.y, nullptr);
}

void KvGfxDC::LineTo(int x, int y)
{
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::LineTo(dc, x - m_origin.x, y - m_origin.y);
}

void KvGfxDC::PolyBezierTo(KvPoint* points, int n)
{
    if (!points || n <= 0)
        return;
    // The caller's array is shifted in place and shifted back after drawing, so it must be
    // writable and must not be read by others meanwhile. GDI expects three points per curve here,
    // since the first curve starts at the current position.
    ShiftPoints(points, n, -1);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::PolyBezierTo(dc, points, n);
    ShiftPoints(points, n, 1);
}

void KvGfxDC::DrawLine(int x0, int y0, int x1, int y1)
{
    MoveTo(x0, y0);
    LineTo(x1, y1);
}

void KvGfxDC::SetPixel(const KvPoint& p, COLORREF colour)
{
    if (m_colour)
        ::SetPixel(m_colour, p.x - m_origin.x, p.y - m_origin.y, colour);
    if (m_alpha)
        ::SetPixel(m_alpha, p.x - m_origin.x, p.y - m_origin.y, kWhite);
}

COLORREF KvGfxDC::GetPixel(const KvPoint& p, COLORREF* out)
{
    // CLR_INVALID is also what GDI answers for a point outside the clip, so callers can test for
    // one value.
    COLORREF c = m_colour ? ::GetPixel(m_colour, p.x - m_origin.x, p.y - m_origin.y) : CLR_INVALID;
    if (out)
        *out = c;
    return c;
}

void KvGfxDC::Rectangle(const KvRect& rect)
{
    // Each DC outlines and fills with its own pen and brush, and GDI leaves out the right and
    // bottom edges.
    KvRect d = ToDevice(rect);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::Rectangle(dc, d.left, d.top, d.right, d.bottom);
}

void KvGfxDC::RoundRect(const KvRect& rect, const KvPoint& corner)
{
    // The corner is a size, the width and height of the rounding ellipse, so the origin does not
    // apply to it.
    KvRect d = ToDevice(rect);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::RoundRect(dc, d.left, d.top, d.right, d.bottom, corner.x, corner.y);
}

void KvGfxDC::Ellipse(const KvRect& rect)
{
    KvRect d = ToDevice(rect);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::Ellipse(dc, d.left, d.top, d.right, d.bottom);
}

void KvGfxDC::Polyline(KvPoint* points, int n)
{
    if (!points || n <= 0)
        return;
    ShiftPoints(points, n, -1);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::Polyline(dc, points, n);
    ShiftPoints(points, n, 1);
}

void KvGfxDC::PolyBezier(KvPoint* points, int n)
{
    if (!points || n <= 0)
        return;
    // Unlike PolyBezierTo this takes its start from the array, so GDI expects one point plus three
    // for each curve.
    ShiftPoints(points, n, -1);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::PolyBezier(dc, points, n);
    ShiftPoints(points, n, 1);
}

void KvGfxDC::Arc(const KvRect& rect, const KvPoint& start, const KvPoint& end)
{
    // Start and end are positions that fix the arc's two rays, so they move with the origin like
    // the rectangle.
    KvRect d = ToDevice(rect);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::Arc(dc, d.left, d.top, d.right, d.bottom, start.x - m_origin.x, start.y - m_origin.y,
                  end.x - m_origin.x, end.y - m_origin.y);
}

namespace {

// The pixels that a flood fill of the DC from (x, y) up to the border colour takes, as one-row
// rectangles in device coordinates. They are found on a copy of the picture filled in the border
// colour itself, which changes exactly the pixels the fill takes. False when the picture is no DIB
// section of 16 bits or more, which such a copy needs.
bool FloodFillRuns(HDC dc, HRGN clip, int x, int y, COLORREF border, std::vector<RECT>& runs)
{
    // GetObject fills a whole DIBSECTION only for a DIB section and returns a smaller size for
    // other bitmaps, which is what the size test detects.
    DIBSECTION ds{};
    if (::GetObjectA(::GetCurrentObject(dc, OBJ_BITMAP), sizeof ds, &ds) != (int)sizeof ds ||
        ds.dsBmih.biBitCount < 16)
        return false;
    // BITMAPINFO has room for a single colour entry, while a bit-field format is followed by three
    // masks; this layout provides the space.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header = ds.dsBmih;
    // A negative height makes the copy top-down, so row 0 in memory is y 0 of the DC.
    info.header.biHeight = -ds.dsBm.bmHeight;  // rows from the top
    for (int i = 0; i < 3; ++i)
        info.masks[i] = ds.dsBitfields[i];
    void* bits = nullptr;
    HBITMAP copy = ::CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC scratch = ::CreateCompatibleDC(dc);
    HBRUSH brush = ::CreateSolidBrush(border);
    const bool ready = copy && bits && scratch && brush;
    if (ready) {
        const LONG w = ds.dsBm.bmWidth, h = ds.dsBm.bmHeight;
        // DIB rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and occupy 16.
        const size_t pixelBytes = ds.dsBmih.biBitCount / 8u, rowBytes = ((size_t)w * pixelBytes + 3) / 4 * 4;
        HGDIOBJ oldBitmap = ::SelectObject(scratch, copy);
        // The clip is selected only after the whole picture has been copied, so that it limits the
        // fill as on the real DC but not the copy.
        HGDIOBJ oldBrush = ::SelectObject(scratch, brush);
        ::BitBlt(scratch, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        ::SelectClipRgn(scratch, clip);
        const BYTE* after = static_cast<const BYTE*>(bits);
        // The snapshot has to be taken between the copy and the fill, because the runs are the
        // difference between the two states.
        const std::vector<BYTE> before(after, after + rowBytes * (size_t)h);
        // A fill that GDI refuses, for instance one started on the border colour, adds no runs,
        // yet the function still returns true: the answer is that nothing was filled.
        if (::FloodFill(scratch, x, y, border))
            for (LONG row = 0; row < h; ++row)
                for (LONG col = 0; col < w;) {
                    auto changed = [&](LONG c) {
                        // With 10 pixels of 32 bits a row takes 40 bytes, so row 2, column 3 lies
                        // at 2 * 40 + 3 * 4 = 92.
                        const size_t at = (size_t)row * rowBytes + (size_t)c * pixelBytes;
                        return std::memcmp(&before[at], after + at, pixelBytes) != 0;
                    };
                    if (!changed(col)) {
                        ++col;
                        continue;
                    }
                    LONG end = col + 1;
                    while (end < w && changed(end))
                        ++end;
                    // The right edge is exclusive: changed columns 3, 4 and 5 give left 3 and
                    // right 6, and the search goes on at column 6.
                    runs.push_back(RECT{col, row, end, row + 1});
                    col = end;
                }
        ::SelectObject(scratch, oldBrush);
        ::SelectObject(scratch, oldBitmap);
    }
    // Each handle is tested by itself, because one failed creation still leaves the others to be
    // released.
    if (scratch)
        ::DeleteDC(scratch);
    if (copy)
        ::DeleteObject(copy);
    if (brush)
        ::DeleteObject(brush);
    return ready;
}

}  // namespace

void KvGfxDC::FloodFill(const KvPoint& p, COLORREF border)
{
    const int x = p.x - m_origin.x, y = p.y - m_origin.y;
    // The alpha plane becomes opaque where the fill went on the colour pixels: a fill of the alpha
    // plane itself up to the border colour, which its grey levels do not hold, would spread over
    // the whole plane.
    std::vector<RECT> runs;
    // The runs must be found before the colour DC is filled, since the fill changes the picture
    // they are computed from.
    const bool followed = m_colour && m_alpha && FloodFillRuns(m_colour, m_clip, x, y, border, runs);
    if (m_colour)
        ::FloodFill(m_colour, x, y, border);
    if (!m_alpha)
        return;
    if (!followed) {
        ::FloodFill(m_alpha, x, y, border);
        return;
    }
    // The brush selected in the alpha DC decides what is written: white after SelectBrush, black
    // after SelectTempBrush(false).
    HBRUSH alphaBrush = (HBRUSH)::GetCurrentObject(m_alpha, OBJ_BRUSH);
    for (const RECT& run : runs)
        ::FillRect(m_alpha, &run, alphaBrush);
}

void KvGfxDC::Polygon(KvPoint* points, int n)
{
    if (!points || n <= 0)
        return;
    ShiftPoints(points, n, -1);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::Polygon(dc, points, n);
    ShiftPoints(points, n, 1);
}

void KvGfxDC::FillSolidRect(const KvRect& rect, COLORREF colour)
{
    KvRect d = ToDevice(rect);
    // An opaque ExtTextOut with no text paints the rectangle in the background colour, so no brush
    // has to be created. The colour DC keeps this background colour afterwards.
    if (m_colour) {
        ::SetBkColor(m_colour, colour);
        ::ExtTextOutA(m_colour, 0, 0, ETO_OPAQUE, &d, nullptr, 0, nullptr);
    }
    if (m_alpha)
        ::Rectangle(m_alpha, d.left, d.top, d.right, d.bottom);
}

void KvGfxDC::FillSolidRectLTRB(int l, int t, int r, int b, COLORREF colour)
{
    FillSolidRect(KvRect(l, t, r, b), colour);
}

// ---- text ----

void KvGfxDC::SelectFont(HFONT font)
{
    // A font created here is released before its handle is overwritten. The new font is borrowed,
    // so the caller must keep it alive while it is selected.
    if (m_fontOwned)
        RestoreFont();
    m_font = font;
    m_fontOwned = 0;
    for (HDC dc : {m_colour, m_alpha})
        if (dc && font)
            ::SelectObject(dc, font);
}

void KvGfxDC::CreateAndSelectFont(const LOGFONTA* font)
{
    if (m_fontOwned)
        RestoreFont();
    HFONT created = font ? ::CreateFontIndirectA(font) : nullptr;
    if (!created)
        return;
    // SelectFont marks its font as borrowed, so ownership can be recorded only after it returns.
    // When creation fails, a previously owned font is already gone and the system font is in its
    // place.
    SelectFont(created);
    m_fontOwned = 1;
}

void KvGfxDC::RestoreFont()
{
    if (!m_font)
        return;
    // A font cannot be deleted while a DC uses it, so the stock system font takes its place first.
    // The font the DC had before this object is not remembered.
    for (HDC dc : {m_colour, m_alpha})
        if (dc && ::GetStockObject(SYSTEM_FONT))
            ::SelectObject(dc, ::GetStockObject(SYSTEM_FONT));
    if (m_fontOwned)
        ::DeleteObject(m_font);
    m_font = nullptr;
    m_fontOwned = 0;
}

HDC KvGfxDC::MeasuringDC()
{
    // Both DCs get the same fonts through this object, so the alpha DC can measure when there is
    // no colour DC.
    return m_colour ? m_colour : m_alpha;
}

BOOL KvGfxDC::GetTextMetrics(TEXTMETRICA* out)
{
    HDC dc = MeasuringDC();
    return dc && out ? ::GetTextMetricsA(dc, out) : FALSE;
}

void KvGfxDC::DrawText(const char* text, KvRect* rect, UINT format)
{
    if (!text || !rect)
        return;
    // Zero is replaced by word wrapping with ampersands printed as they are. DT_LEFT and DT_TOP
    // are zero too, so a caller passing only those gets the same defaults.
    if (format == 0)
        format = DT_NOPREFIX | DT_WORDBREAK;
    // Each DC lays the text out in the rectangle as given; a measuring format hands back the
    // colour DC's answer (the alpha DC's without one).
    RECT colourRect = *rect;
    RECT alphaRect = *rect;
    if (m_colour)
        ::DrawTextA(m_colour, text, -1, &colourRect, format);
    if (m_alpha)
        ::DrawTextA(m_alpha, text, -1, &alphaRect, format);
    if (format & DT_CALCRECT)
        *rect = m_colour ? colourRect : alphaRect;
}

void KvGfxDC::CalcTextRect(const char* text, KvRect* inOut)
{
    HDC dc = MeasuringDC();
    if (!text || !inOut || !dc)
        return;
    // GDI wraps within the width given and adjusts the rectangle. It works on a copy, so a failed
    // measurement leaves the caller's rectangle unchanged.
    RECT r = *inOut;
    if (::DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK))
        *inOut = r;
}

void KvGfxDC::TextOut(int x, int y, const char* text, int count)
{
    if (!text || count <= 0)
        return;
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::TextOutA(dc, x - m_origin.x, y - m_origin.y, text, count);
}

void KvGfxDC::TextOutMasked(int x, int y, const char* text, int count, KvPoint* size)
{
    if (!text || count <= 0)
        return;
    KvPoint extent;
    GetTextExtent(text, count, extent);
    // The extent is reported even when nothing is drawn, for example without a colour DC.
    if (size)
        *size = extent;
    if (!m_colour || extent.x <= 0 || extent.y <= 0)
        return;
    // A holds the pixels under the text with the glyphs black; M is white with the glyphs black.
    // M laid on with NOTSRCERASE leaves black outside the glyphs and the inverse under them; A
    // laid on with SRCPAINT then brings the pixels outside the glyphs back.
    HDC scratch[2] = {::CreateCompatibleDC(m_colour), ::CreateCompatibleDC(m_colour)};
    HBITMAP bitmaps[2] = {::CreateCompatibleBitmap(m_colour, extent.x, extent.y),
                          ::CreateCompatibleBitmap(m_colour, extent.x, extent.y)};
    HGDIOBJ previous[2] = {nullptr, nullptr};
    bool ready = true;
    // The scratch DCs draw with the font the text was measured in.
    HGDIOBJ font = ::GetCurrentObject(m_colour, OBJ_FONT);
    // The loop goes on after a failure so that previous is right for each slot, which the clean-up
    // below depends on.
    for (int i = 0; i < 2; ++i) {
        if (!scratch[i] || !bitmaps[i]) {
            ready = false;
            continue;
        }
        previous[i] = ::SelectObject(scratch[i], bitmaps[i]);
        if (font)
            ::SelectObject(scratch[i], font);
        ::SetTextColor(scratch[i], 0);
        ::SetBkMode(scratch[i], TRANSPARENT);
    }
    if (ready) {
        // For one 24-bit pixel of 0x00FF00: outside a glyph the first step gives 0 and the OR
        // brings back 0x00FF00; under a glyph the first step gives 0xFF00FF and the OR with black
        // keeps it. The text therefore shows as the inverse of its background.
        HDC a = scratch[0], m = scratch[1];
        ::BitBlt(a, 0, 0, extent.x, extent.y, m_colour, x, y, SRCCOPY);
        ::TextOutA(a, 0, 0, text, count);
        ::PatBlt(m, 0, 0, extent.x, extent.y, WHITENESS);
        ::TextOutA(m, 0, 0, text, count);
        ::BitBlt(m_colour, x, y, extent.x, extent.y, m, 0, 0, NOTSRCERASE);
        ::BitBlt(m_colour, x, y, extent.x, extent.y, a, 0, 0, SRCPAINT);
    }
    for (int i = 0; i < 2; ++i) {
        // Font and bitmap are taken out before the DC goes, so the borrowed font is free again and
        // the bitmap can be deleted.
        if (scratch[i]) {
            ::SelectObject(scratch[i], ::GetStockObject(SYSTEM_FONT));
            if (previous[i])
                ::SelectObject(scratch[i], previous[i]);
            ::DeleteDC(scratch[i]);
        }
        if (bitmaps[i])
            ::DeleteObject(bitmaps[i]);
    }
}

void KvGfxDC::GetTextExtent(const char* text, int count, KvPoint& size)
{
    // GDI ignores the maximum extent when no fit count is asked for, so -1 sets no limit.
    GetTextExtentEx(text, count, -1, nullptr, nullptr, size);
}

void KvGfxDC::GetTextExtentEx(const char* text, int count, int maxExtent, int* fit, int* dx, KvPoint& size)
{
    SIZE measured{0, 0};
    HDC dc = MeasuringDC();
    if (!dc || !::GetTextExtentExPointA(dc, text, count, maxExtent, fit, dx, &measured)) {
        // On failure size and fit are zeroed, so a caller never works with stale values; the dx
        // array is not cleared.
        measured = SIZE{0, 0};
        if (fit)
            *fit = 0;
    }
    size.Set(measured.cx, measured.cy);
}

void KvGfxDC::SetTextJustification(int extra, int breaks)
{
    // Both DCs need the same extra spacing, or justified glyphs would drift apart between the
    // planes.
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::SetTextJustification(dc, extra, breaks);
}

// ---- clipping ----

void KvGfxDC::GetClipBox(KvRect& out)
{
    if (!m_clip) {
        out.SetEmpty();
        return;
    }
    // The region is held in device coordinates, so adding the origin turns its box back into the
    // caller's.
    RECT box{};
    ::GetRgnBox(m_clip, &box);
    out = box;
    out.Offset(m_origin.x, m_origin.y);
}

void KvGfxDC::SetClipRect(const KvRect& rect)
{
    // The empty value (0, 0, -1, -1), as given, stands for no clip; any other rectangle is a
    // clip, wherever the origin moves it.
    const bool removes = rect.IsEmpty();
    KvRect c = rect;
    if (!removes)
        c.Offset(-m_origin.x, -m_origin.y);
    // A new rectangle can only narrow the clip in force: (0, 0, 100, 100) followed by (50, 50,
    // 200, 80) leaves (50, 50, 100, 80). To widen it, call ClearClip first.
    if (m_clip && !removes) {
        RECT box{};
        ::GetRgnBox(m_clip, &box);
        KvRect both;
        // Rectangles that do not meet leave a region of no area, which clips everything away,
        // rather than the empty value that would lift the clip.
        if (!both.IntersectRects(c, box))
            both.Set(0, 0, 0, 0);
        c = both;
        ClearClip();
    }
    ClearClip();
    if (removes)
        return;
    // SelectClipRgn copies the region, so m_clip remains this object's to query and to delete.
    m_clip = ::CreateRectRgnIndirect(&c);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::SelectClipRgn(dc, m_clip);
}

void KvGfxDC::SetClipRegion(const KvGfxRegion& region)
{
    // Unlike SetClipRect this replaces the clip instead of intersecting with it, and a region that
    // yields no handle leaves drawing unclipped.
    ClearClip();
    m_clip = region.CreateHRGN();
    if (!m_clip)
        return;
    ::OffsetRgn(m_clip, -m_origin.x, -m_origin.y);
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::SelectClipRgn(dc, m_clip);
}

void KvGfxDC::ClearClip()
{
    if (!m_clip)
        return;
    // A null region lifts the clip in the DC; only then is the object's own copy deleted.
    for (HDC dc : {m_colour, m_alpha})
        if (dc)
            ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(m_clip);
    m_clip = nullptr;
}

// ---- palettes (colour DC only) ----

void KvGfxDC::SelectPalette(HPALETTE palette)
{
    // Restoring first keeps m_replacedPalette equal to the DC's original palette; otherwise it
    // would record the one being replaced.
    if (m_palette)
        RestorePalette();
    m_palette = palette;
    m_paletteOwned = 0;
    if (m_colour && palette)
        m_replacedPalette = ::SelectPalette(m_colour, palette, FALSE);
}

void KvGfxDC::CreateAndSelectPalette(const LOGPALETTE* palette)
{
    if (m_palette)
        RestorePalette();
    if (!palette)
        return;
    m_palette = ::CreatePalette(palette);
    // Ownership makes RestorePalette delete the palette later, and also lets SetPaletteEntries
    // change it.
    m_paletteOwned = m_palette ? 1 : 0;
    if (m_colour && m_palette)
        m_replacedPalette = ::SelectPalette(m_colour, m_palette, FALSE);
}

void KvGfxDC::SetPaletteEntries(UINT start, UINT count, const PALETTEENTRY* entries)
{
    // A borrowed palette belongs to the caller, so its entries are not rewritten here.
    if (m_palette && m_paletteOwned)
        ::SetPaletteEntries(m_palette, start, count, entries);
}

void KvGfxDC::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY* entries)
{
    if (m_palette)
        ::GetPaletteEntries(m_palette, start, count, entries);
}

void KvGfxDC::RealizePalette()
{
    if (m_colour)
        ::RealizePalette(m_colour);
}

void KvGfxDC::UnrealizePalette()
{
    // The next RealizePalette maps the held palette whole, as though never realised.
    if (m_palette)
        ::UnrealizeObject(m_palette);
}

void KvGfxDC::AnimatePalette(UINT start, UINT count, const PALETTEENTRY* entries)
{
    if (m_palette)
        ::AnimatePalette(m_palette, start, count, entries);
}

void KvGfxDC::RestorePalette()
{
    if (!m_palette)
        return;
    // The original goes back before the deletion, because a palette still selected in a DC must
    // not be deleted.
    if (m_colour && m_replacedPalette)
        ::SelectPalette(m_colour, m_replacedPalette, FALSE);
    if (m_paletteOwned)
        ::DeleteObject(m_palette);
    m_palette = nullptr;
    m_paletteOwned = 0;
    m_replacedPalette = nullptr;
}

// ---- copies ----

void KvGfxDC::Blit(IKvGfxDC* destination, const KvRect& source, const KvRect& destinationRect)
{
    if (!destination || source.right <= source.left)
        return;
    // The copied area becomes fully opaque in the destination. To carry the source's own alpha
    // over, call BlitEx after this, since this fill would overwrite it.
    destination->FillAlphaRectWhite(destinationRect);
    KvPoint destOrigin;
    destination->GetOrigin(destOrigin);
    KvRect s = ToDevice(source);
    KvRect d = destinationRect;
    // Each side has its own origin, so the destination rectangle is moved by the destination's and
    // not by this object's.
    d.Offset(-destOrigin.x, -destOrigin.y);
    HDC target = destination->GetHDC();
    if (!target || !m_colour)
        return;
    if (s.Width() == d.Width() && s.Height() == d.Height())
        ::BitBlt(target, d.left, d.top, d.Width(), d.Height(), m_colour, s.left, s.top, SRCCOPY);
    else
        ::StretchBlt(target, d.left, d.top, d.Width(), d.Height(), m_colour, s.left, s.top, s.Width(), s.Height(),
                     SRCCOPY);
}

void KvGfxDC::BlitEx(IKvGfxDC* destination, const KvRect& source, const KvRect& destinationRect, DWORD rop)
{
    if (!destination)
        return;
    KvPoint destOrigin;
    destination->GetOrigin(destOrigin);
    KvRect s = ToDevice(source);
    KvRect d = destinationRect;
    d.Offset(-destOrigin.x, -destOrigin.y);
    // Copies only between the alpha planes, and the caller's raster operation decides how the two
    // combine.
    HDC target = destination->GetAlphaHDC();
    if (!m_alpha || !target)
        return;
    if (s.Width() == d.Width() && s.Height() == d.Height())
        ::BitBlt(target, d.left, d.top, d.Width(), d.Height(), m_alpha, s.left, s.top, rop);
    else
        ::StretchBlt(target, d.left, d.top, d.Width(), d.Height(), m_alpha, s.left, s.top, s.Width(), s.Height(), rop);
}

void KvGfxDC::PatBlt(int x, int y, int w, int h, DWORD rop)
{
    // The alpha area turns opaque whatever the raster operation does to the colours.
    FillAlphaRectWhite(KvRect(x, y, x + w, y + h));
    if (m_colour)
        ::PatBlt(m_colour, x - m_origin.x, y - m_origin.y, w, h, rop);
}

void KvGfxDC::SetDIBitsToDevice(const KvRect& destination, const KvRect& source, const BITMAPINFO* info,
                                const void* bits, UINT usage)
{
    FillAlphaRectWhite(destination);
    if (!m_colour)
        return;
    // Nothing is scaled: the size copied is the destination's, and the source rectangle supplies
    // the start point and the number of scan lines.
    KvRect d = ToDevice(destination);
    ::SetDIBitsToDevice(m_colour, d.left, d.top, d.Width(), d.Height(), source.left, source.top, 0, source.Height(),
                        bits, info, usage);
}

void KvGfxDC::StretchDIBits(const KvRect& destination, const KvRect& source, const BITMAPINFO* info,
                            const void* bits, UINT usage, DWORD rop)
{
    FillAlphaRectWhite(destination);
    if (!m_colour)
        return;
    KvRect d = ToDevice(destination);
    // GDI mirrors the picture when the two heights differ in sign, so both are made positive: top
    // 30 and bottom 10 give 20. Widths keep their sign.
    LONG dh = d.Height() < 0 ? -d.Height() : d.Height();
    LONG sh = source.Height() < 0 ? -source.Height() : source.Height();
    ::StretchDIBits(m_colour, d.left, d.top, d.Width(), dh, source.left, source.top, source.Width(), sh, bits, info,
                    usage, rop);
}

// The platform's GDI keeps no metafiles, so there is no file to play: both answer false and
// leave the pixels and both DCs' state as they were.
bool KvGfxDC::PlayEnhMetaFile(HENHMETAFILE, const KvRect*)
{
    return false;
}

bool KvGfxDC::PlayMetaFile(HMETAFILE, const KvRect*)
{
    return false;
}

void KvGfxDC::ScrollDC(const KvRect& rect, const KvPoint& delta, KvRect& update)
{
    KvRect d = ToDevice(rect);
    RECT colourUpdate{0, 0, 0, 0};
    if (m_colour)
        ::ScrollDC(m_colour, delta.x, delta.y, &d, nullptr, nullptr, &colourUpdate);
    update = colourUpdate;
    update.Offset(m_origin.x, m_origin.y);
    // With both planes present the alpha DC's update box is the one returned. Scrolling a 100 by
    // 100 rectangle by (10, 5) uncovers a strip 10 wide on the left and one 5 high on top;
    // blackening their common box would wipe out everything just moved.
    if (m_alpha) {
        // A scroll along both axes uncovers an L of the rectangle, whose box is the whole
        // rectangle: the uncovered region itself becomes transparent, not its box.
        HRGN uncovered = ::CreateRectRgn(0, 0, 0, 0);
        RECT alphaUpdate{0, 0, 0, 0};
        ::ScrollDC(m_alpha, delta.x, delta.y, &d, nullptr, uncovered, &alphaUpdate);
        update = alphaUpdate;
        update.Offset(m_origin.x, m_origin.y);
        // The first GetRegionData call, without a buffer, only returns the size needed; 0 means
        // failure and skips the fill.
        std::vector<BYTE> data(::GetRegionData(uncovered, 0, nullptr));
        auto* rgn = reinterpret_cast<RGNDATA*>(data.data());
        if (!data.empty() && ::GetRegionData(uncovered, (DWORD)data.size(), rgn)) {
            const RECT* rects = reinterpret_cast<const RECT*>(rgn->Buffer);
            for (DWORD i = 0; i < rgn->rdh.nCount; ++i)
                ::FillRect(m_alpha, &rects[i], (HBRUSH)::GetStockObject(BLACK_BRUSH));
        }
        ::DeleteObject(uncovered);
    }
}

// ---- the alpha plane alone ----

void KvGfxDC::SetAlphaPixelClear(const KvPoint& p)
{
    // Makes a single pixel transparent without touching its colour.
    if (m_alpha)
        ::SetPixel(m_alpha, p.x - m_origin.x, p.y - m_origin.y, 0);
}

void KvGfxDC::SetAlphaPixel(const KvPoint& p)
{
    if (m_alpha)
        ::SetPixel(m_alpha, p.x - m_origin.x, p.y - m_origin.y, kWhite);
}

void KvGfxDC::FillAlphaRectBlack(const KvRect& rect)
{
    if (!m_alpha)
        return;
    // Uses a stock brush directly, so the brush selected in the alpha DC neither matters nor
    // changes.
    KvRect d = ToDevice(rect);
    ::FillRect(m_alpha, &d, (HBRUSH)::GetStockObject(BLACK_BRUSH));
}

void KvGfxDC::FillAlphaRectWhite(const KvRect& rect)
{
    // The copy methods call this before they test for a colour DC, so the alpha plane is marked
    // even when there is none.
    if (!m_alpha)
        return;
    KvRect d = ToDevice(rect);
    ::FillRect(m_alpha, &d, (HBRUSH)::GetStockObject(WHITE_BRUSH));
}
