/*
 * Creates pens and brushes and draws figures with them into a DC's bitmap. A drawing call builds a
 * Canvas for the DC, gives up when it is not valid, and fills before it strokes, so that the pen
 * lies over the fill. Polygons, polylines, curves and paths become KvGdiFigure lists that
 * FillFigures and StrokeFigures turn into rows and pixels; Rectangle works out its own rows.
 * EnsureDrawingObjects registers the stock pens and brushes and the path callbacks, and the Create
 * functions call it first. Exchange and Read change and answer the colours and modes kept in the
 * DC's KvGdiDrawState.
 */
#include "platform/gdi/KvGdiDraw.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/gdi/KvGdiCanvas.h"
#include "platform/gdi/KvGdiPath.h"

namespace kvgdi {

namespace {

// A pen of width w paints a w x w square around every point of its one-pixel path. The squares
// of neighbouring points overlap; a stroke in a mix mode that reads the pixel (R2_NOT,
// R2_XORPEN, ...) would put back what it painted twice, so such a stroke gathers the pixels of
// all its segments first and paints each of them once, as the one shape the pen covers. A styled
// one-pixel pen walks the same path with its dashes running on from segment to segment.
void StrokeSegments(const Canvas& c, const KvGdiPen& pen, const POINT* points, size_t n, bool closed,
                    KvGdiStyledStroke* styled)
{
    if (n < 2)
        return;
    auto segments = [&](auto at) {
        for (size_t i = 0; i + 1 < n; ++i)
            WalkLine(points[i], points[i + 1], at);
        if (closed)
            WalkLine(points[n - 1], points[0], at);
    };
    if (styled) {
        segments([&](LONG x, LONG y) { (*styled)(x, y); });
        return;
    }
    const DWORD raw = c.RawOf(pen.colour);
    const int w = std::max(1, pen.width);
    // The square reaches w / 2 pixels left and up: w = 3 covers offsets -1 to 1, w = 4 covers -2
    // to 1, so an even pen leans to the upper left.
    const LONG from = -(w / 2);
    // R2_COPYPEN writes the same value however often a pixel is hit, so overlapping squares do no
    // harm and no list is needed.
    if (w == 1 || c.rop2 == R2_COPYPEN) {
        segments([&](LONG x, LONG y) {
            for (LONG dy = from; dy < from + w; ++dy)
                for (LONG dx = from; dx < from + w; ++dx)
                    c.Plot(x + dx, y + dy, raw);
        });
        return;
    }
    // One row piece [x0, x1) per row of each square, merged per row where they meet.
    struct Piece {
        LONG y, x0, x1;
    };
    std::vector<Piece> pieces;
    segments([&](LONG x, LONG y) {
        for (LONG dy = from; dy < from + w; ++dy)
            pieces.push_back({y + dy, x + from, x + from + w});
    });
    // Sorted by row and left edge, a piece can only join the run just before it. Path points at x
    // = 5 and 6 with w = 3 give [4, 7) and [5, 8), which merge into one span [4, 8).
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; });
    for (size_t i = 0; i < pieces.size();) {
        const LONG y = pieces[i].y, x0 = pieces[i].x0;
        LONG x1 = pieces[i].x1;
        for (++i; i < pieces.size() && pieces[i].y == y && pieces[i].x0 <= x1; ++i)
            x1 = std::max(x1, pieces[i].x1);
        c.Span(x0, x1, y, raw);
    }
}

// Pixel centres inside the polygons, by the DC's fill mode.
void FillFigures(const Canvas& c, const std::vector<KvGdiFigure>& figures, const KvGdiPaint& paint, int fillMode)
{
    double top = 1e30, bottom = -1e30;
    for (const KvGdiFigure& f : figures)
        for (const POINT& p : f.points) {
            top = std::min(top, (double)p.y);
            bottom = std::max(bottom, (double)p.y);
        }
    if (top > bottom)
        return;
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> xs;
    for (LONG y = (LONG)std::floor(top); y <= (LONG)std::ceil(bottom); ++y) {
        // Rows are tested at their pixel centres. Vertices are whole numbers, so cy never falls on
        // one, and the test below skips horizontal edges, which keeps q.y - p.y from being zero.
        double cy = y + 0.5;
        xs.clear();
        for (const KvGdiFigure& f : figures) {
            size_t n = f.points.size();
            for (size_t i = 0; i < n; ++i) {
                POINT p = f.points[i], q = f.points[(i + 1) % n];
                if ((p.y <= cy) == (q.y <= cy))
                    continue;
                // Where the edge meets the row's centre line: from (0, 0) to (4, 8) in row 3, cy
                // is 3.5 and x = 3.5 * 4 / 8 = 1.75. The winding is 1 for an edge going down and
                // -1 for one going up.
                double x = p.x + (cy - p.y) * (double)(q.x - p.x) / (double)(q.y - p.y);
                xs.push_back({x, q.y > p.y ? 1 : -1});
            }
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].winding;
            // WINDING fills while the directions crossed so far do not cancel out; ALTERNATE fills
            // every second gap, beginning with the first. Of two nested squares drawn in the same
            // direction, ALTERNATE leaves the inner one empty and WINDING fills it.
            bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // A pixel is painted when its centre lies at or right of the left crossing and left of
            // the right one. Crossings at 1.75 and 5.5 give ceil(1.25) = 2 and ceil(5) = 5, so
            // pixels 2, 3 and 4 are painted.
            LONG x0 = (LONG)std::ceil(xs[i].x - 0.5), x1 = (LONG)std::ceil(xs[i + 1].x - 0.5);
            c.Span(x0, x1, y, paint);
        }
    }
}

// The figures of one call share one run of the pen's dashes.
void StrokeFigures(const Canvas& c, const KvGdiPen& pen, const std::vector<KvGdiFigure>& figures)
{
    const KvGdiDashes* dashes = DashesOf(pen);
    std::unique_ptr<KvGdiStyledStroke> styled;
    if (dashes)
        styled = std::make_unique<KvGdiStyledStroke>(c, pen, *dashes);
    for (const KvGdiFigure& f : figures)
        StrokeSegments(c, pen, f.points.data(), f.points.size(), f.closed, styled.get());
}

void PathFill(HDC dc, const std::vector<KvGdiFigure>& figures)
{
    Canvas c(dc);
    const KvGdiBrush* brush = BrushOf(dc);
    if (c.Valid() && FillsBrush(brush))
        FillFigures(c, figures, c.PaintOf(*brush), DrawStateOf(dc)->fillMode);
}

void PathStroke(HDC dc, const std::vector<KvGdiFigure>& figures)
{
    Canvas c(dc);
    const KvGdiPen* pen = PenOf(dc);
    if (c.Valid() && DrawsPen(pen))
        StrokeFigures(c, *pen, figures);
}

// Keeps the low four bits of the style, enough for the PS_ values 0 to 6, and raises a width of 0
// or less to 1. Add takes over the pen and answers its handle.
HGDIOBJ MakePen(int style, int width, COLORREF colour)
{
    auto pen = std::make_unique<KvGdiPen>();
    pen->style = style & 0xF;
    pen->width = width < 1 ? 1 : width;
    pen->colour = colour;
    return Add(std::move(pen));
}

// Every style but BS_NULL becomes solid, so a BS_HATCHED LOGBRUSH gives a plain brush of its
// lbColor.
HGDIOBJ MakeBrush(UINT style, COLORREF colour)
{
    auto brush = std::make_unique<KvGdiBrush>();
    brush->style = style == BS_NULL ? BS_NULL : BS_SOLID;
    brush->colour = colour;
    return Add(std::move(brush));
}

// The outline of a one-pixel styled pen around a box: counter-clockwise from the top-right
// corner (clockwise when the DC's arc direction says so), each pixel once.
void StrokeStyledBox(KvGdiStyledStroke& styled, LONG l, LONG t, LONG r, LONG b, bool clockwise)
{
    // In a box one pixel wide the loop over the corners would pass over the same pixels twice, so
    // it is walked in a single run. With t = 10 and b = 13, clockwise gives rows 12, 11, 10.
    if (r - l == 1) {
        for (LONG y = t; y < b; ++y)
            styled(l, clockwise ? b - 1 - (y - t) : y);
        return;
    }
    if (b - t == 1) {
        for (LONG x = r - 1; x >= l; --x)
            styled(clockwise ? l + (r - 1 - x) : x, t);
        return;
    }
    POINT corners[4] = {{r - 1, t}, {l, t}, {l, b - 1}, {r - 1, b - 1}};
    if (clockwise)
        std::swap(corners[1], corners[3]);
    for (int i = 0; i < 4; ++i)
        WalkLine(corners[i], corners[(i + 1) % 4], [&](LONG x, LONG y) { styled(x, y); });
}

} // namespace

// Runs its body once for the whole program, whichever caller comes first. The body must not call
// GetStockObject or CreatePen: they enter this function again, and std::call_once would wait for
// itself.
void EnsureDrawingObjects()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SetStockObject(WHITE_BRUSH, MakeBrush(BS_SOLID, 0xFFFFFF));
        SetStockObject(LTGRAY_BRUSH, MakeBrush(BS_SOLID, 0xC0C0C0));
        SetStockObject(GRAY_BRUSH, MakeBrush(BS_SOLID, 0x808080));
        SetStockObject(DKGRAY_BRUSH, MakeBrush(BS_SOLID, 0x404040));
        SetStockObject(BLACK_BRUSH, MakeBrush(BS_SOLID, 0));
        SetStockObject(NULL_BRUSH, MakeBrush(BS_NULL, 0));
        SetStockObject(WHITE_PEN, MakePen(PS_SOLID, 1, 0xFFFFFF));
        SetStockObject(BLACK_PEN, MakePen(PS_SOLID, 1, 0));
        SetStockObject(NULL_PEN, MakePen(PS_NULL, 1, 0));
        SetStockObject(DC_BRUSH, MakeBrush(BS_SOLID, 0xFFFFFF));
        SetStockObject(DC_PEN, MakePen(PS_SOLID, 1, 0));
        KvGdiPathPainter painter;
        painter.fill = PathFill;
        painter.stroke = PathStroke;
        SetPathPainter(painter);
    });
}

} // namespace kvgdi

using namespace kvgdi;

HPEN CreatePen(int style, int width, COLORREF colour)
{
    EnsureDrawingObjects();
    return (HPEN)MakePen(style, width, colour);
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    EnsureDrawingObjects();
    return (HBRUSH)MakeBrush(BS_SOLID, colour);
}

// Refuses a bitmap without pixels or area. The copy is stored row by row from y = 0, so pixel (x,
// y) sits at index y * width + x.
HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    const KvGdiBitmap* b = Get<KvGdiBitmap>(bitmap);
    if (!b || !b->dib.bits || b->dib.width <= 0 || b->dib.height <= 0)
        return nullptr;
    EnsureDrawingObjects();
    auto brush = std::make_unique<KvGdiBrush>();
    brush->style = BS_PATTERN;
    brush->bitmap = bitmap;
    brush->patternWidth = b->dib.width;
    brush->patternHeight = b->dib.height;
    brush->monochrome = b->dib.bitCount == 1;
    brush->pattern.reserve((size_t)b->dib.width * (size_t)b->dib.height);
    for (LONG y = 0; y < b->dib.height; ++y)
        for (LONG x = 0; x < b->dib.width; ++x)
            brush->pattern.push_back(brush->monochrome ? b->dib.ReadRaw(x, y) : b->dib.Read(x, y));
    return (HBRUSH)Add(std::move(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    if (brush->lbStyle == BS_PATTERN)
        return CreatePatternBrush((HBITMAP)brush->lbHatch);
    EnsureDrawingObjects();
    return (HBRUSH)MakeBrush(brush->lbStyle, brush->lbColor);
}

namespace {
// Replaces one setting of a DC's drawing state and answers the old one (failure for an unknown DC
// or a refused value).
template <class T>
T Exchange(HDC dc, T KvGdiDrawState::*field, T value, T failure, bool accepted = true)
{
    KvGdiDrawState* s = DrawStateOf(dc);
    if (!s || !accepted)
        return failure;
    T old = s->*field;
    s->*field = value;
    return old;
}

template <class T>
T Read(HDC dc, T KvGdiDrawState::*field, T failure)
{
    KvGdiDrawState* s = DrawStateOf(dc);
    return s ? s->*field : failure;
}
} // namespace

// Failure is CLR_INVALID here and not 0, because 0 is black, a proper colour. This holds for the
// four colour calls.
COLORREF SetBkColor(HDC dc, COLORREF colour)
{
    return Exchange(dc, &KvGdiDrawState::bkColour, colour, (COLORREF)CLR_INVALID);
}

COLORREF GetBkColor(HDC dc)
{
    return Read(dc, &KvGdiDrawState::bkColour, (COLORREF)CLR_INVALID);
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    return Exchange(dc, &KvGdiDrawState::textColour, colour, (COLORREF)CLR_INVALID);
}

COLORREF GetTextColor(HDC dc)
{
    return Read(dc, &KvGdiDrawState::textColour, (COLORREF)CLR_INVALID);
}

int SetBkMode(HDC dc, int mode)
{
    return Exchange(dc, &KvGdiDrawState::bkMode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}

int GetBkMode(HDC dc)
{
    return Read(dc, &KvGdiDrawState::bkMode, 0);
}

int SetROP2(HDC dc, int mode)
{
    return Exchange(dc, &KvGdiDrawState::rop2, mode, 0, mode >= R2_BLACK && mode <= R2_WHITE);
}

int GetROP2(HDC dc)
{
    return Read(dc, &KvGdiDrawState::rop2, 0);
}

int SetPolyFillMode(HDC dc, int mode)
{
    return Exchange(dc, &KvGdiDrawState::fillMode, mode, 0, mode == ALTERNATE || mode == WINDING);
}

int SetArcDirection(HDC dc, int direction)
{
    return Exchange(dc, &KvGdiDrawState::arcDirection, direction, 0,
                    direction == AD_COUNTERCLOCKWISE || direction == AD_CLOCKWISE);
}

int GetArcDirection(HDC dc)
{
    return Read(dc, &KvGdiDrawState::arcDirection, 0);
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous)
{
    KvGdiDrawState* s = DrawStateOf(dc);
    if (!s)
        return FALSE;
    if (previous)
        *previous = s->brushOrigin;
    s->brushOrigin = POINT{x, y};
    return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    Canvas c(dc);
    if (!c.Valid())
        return FALSE;
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const KvGdiPen* pen = PenOf(dc);
    const KvGdiBrush* brush = BrushOf(dc);
    if (!DrawsPen(pen)) {
        // Without a pen the fill loses one more row and column: (0, 0, 10, 10) fills 9 x 9 pixels.
        if (FillsBrush(brush))
            c.FillBox(left, top, right - 1, bottom - 1, c.PaintOf(*brush));
        return TRUE;
    }
    if (const KvGdiDashes* dashes = DashesOf(*pen)) {
        if (right <= left || bottom <= top)
            return TRUE;
        if (FillsBrush(brush))
            c.FillBox(left + 1, top + 1, right - 1, bottom - 1, c.PaintOf(*brush));
        KvGdiStyledStroke styled(c, *pen, *dashes);
        StrokeStyledBox(styled, left, top, right, bottom, DrawStateOf(dc)->arcDirection == AD_CLOCKWISE);
        return TRUE;
    }
    int w = std::max(1, pen->width);
    // A pen is centred on the figure's one-pixel outline; an inside-frame pen stays within it.
    LONG l = left, t = top, r = right, b = bottom;
    // With w = 3 and corners at 0 and 10, l becomes -1 and r becomes 10 - 1 - 1 + 3 = 11: the left
    // side covers columns -1 to 1, the right side 8 to 10, and the fill gets 2 to 7.
    if (pen->style != PS_INSIDEFRAME) {
        l = left - w / 2;
        t = top - w / 2;
        r = right - 1 - w / 2 + w;
        b = bottom - 1 - w / 2 + w;
    }
    if (FillsBrush(brush))
        c.FillBox(l + w, t + w, r - w, b - w, c.PaintOf(*brush));
    DWORD raw = c.RawOf(pen->colour);
    // Painting whole rows gives each corner pixel to one span, so mix modes that read the
    // destination do not undo it.
    for (LONG y = t; y < b; ++y) {
        bool rowEdge = y < t + w || y >= b - w;
        if (rowEdge) {
            c.Span(l, r, y, raw);
        } else {
            // A frame narrower than its two sides paints the pixels they share once.
            const LONG leftEnd = std::min(l + w, r);
            c.Span(l, leftEnd, y, raw);
            c.Span(std::max(r - w, leftEnd), r, y, raw);
        }
    }
    return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count)
{
    Canvas c(dc);
    if (!c.Valid() || !points || count < 2)
        return FALSE;
    std::vector<KvGdiFigure> figures(1);
    figures[0].points.assign(points, points + count);
    figures[0].closed = true;
    const KvGdiBrush* brush = BrushOf(dc);
    if (FillsBrush(brush))
        FillFigures(c, figures, c.PaintOf(*brush), DrawStateOf(dc)->fillMode);
    const KvGdiPen* pen = PenOf(dc);
    if (DrawsPen(pen))
        StrokeFigures(c, *pen, figures);
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    Canvas c(dc);
    if (!c.Valid() || !points || count < 2)
        return FALSE;
    const KvGdiPen* pen = PenOf(dc);
    if (DrawsPen(pen)) {
        std::vector<KvGdiFigure> figures(1);
        figures[0].points.assign(points, points + count);
        StrokeFigures(c, *pen, figures);
    }
    return TRUE;
}

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count)
{
    // A start point and three more for each curve: 4, 7, 10 and so on. Testing count < 4 first
    // also keeps count - 1 from wrapping at 0.
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    std::vector<POINT> flat{points[0]};
    // Each curve starts where the flattened line has got to. Collecting all curves before the one
    // Polyline call lets the pen's dashes run on across the joins.
    for (DWORD i = 1; i + 2 < count; i += 3)
        FlattenBezierTo(flat, flat.back(), points[i], points[i + 1], points[i + 2]);
    return Polyline(dc, flat.data(), (int)flat.size());
}

// Uses the brush passed in, not the DC's, and draws no outline. A BS_NULL brush paints nothing and
// still counts as success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    Canvas c(dc);
    const KvGdiBrush* b = Get<KvGdiBrush>(brush);
    if (!c.Valid() || !rect || !b)
        return 0;
    if (b->style != BS_NULL)
        c.FillBox(rect->left, rect->top, rect->right, rect->bottom, c.PaintOf(*b));
    return 1;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop)
{
    Canvas c(dc);
    if (!c.Valid())
        return FALSE;
    NormaliseExtent(x, width);
    NormaliseExtent(y, height);
    const KvGdiDib& dib = c.target->dib;
    // Keeps inverted values within the pixel's depth: at 8 bits ~0x0F is 0xFFFFFFF0, and the mask
    // 0xFF leaves 0xF0. 32 bits is set apart because shifting a 32-bit 1 by 32 is undefined.
    DWORD mask = dib.bitCount >= 32 ? 0xFFFFFFFFu : ((1u << dib.bitCount) - 1);
    const KvGdiBrush* brush = BrushOf(dc);
    KvGdiPaint pattern;
    if (FillsBrush(brush))
        pattern = c.PaintOf(*brush);
    for (LONG py = y; py < y + height; ++py)
        for (LONG px = x; px < x + width; ++px) {
            LONG dx = px + c.origin.x, dy = py + c.origin.y;
            if (dx < 0 || dy < 0 || dx >= dib.width || dy >= dib.height || !ClipContains(dc, dx, dy))
                continue;
            const DWORD p = pattern.Patterned() ? pattern.At(dx, dy) : pattern.raw;
            DWORD d = dib.ReadRaw(dx, dy), v;
            switch (rop) {
            case BLACKNESS: v = c.RawOf(0); break;
            case WHITENESS: v = c.RawOf(0xFFFFFF); break;
            case DSTINVERT: v = ~d; break;
            case PATINVERT: v = d ^ p; break;
            case PATCOPY: v = p; break;
            default: continue;
            }
            dib.WriteRaw(dx, dy, v & mask);
        }
    return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                 const INT* dx)
{
    Canvas c(dc);
    if (!c.Valid())
        return FALSE;
    if ((options & ETO_OPAQUE) && rect) {
        // The background replaces what is there whatever mix mode the DC is set to.
        Canvas copy(dc);
        copy.rop2 = R2_COPYPEN;
        KvGdiPaint back;
        back.raw = copy.RawOf(DrawStateOf(dc)->bkColour);
        copy.FillBox(rect->left, rect->top, rect->right, rect->bottom, back);
    }
    // Comes after the fill, so a call with no text but ETO_OPAQUE still paints the rectangle.
    if (count == 0 || !text)
        return TRUE;
    return DrawRun(dc, x, y, options, rect, text, count, dx, true) ? TRUE : FALSE;
}
