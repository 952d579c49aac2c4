#include "platform/gdi/KvGdiDraw.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <mutex>

#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiPath.h"
#include "platform/gdi/KvGdiRegion.h"

namespace kvgdi {

namespace {

struct KvGdiPen : KvGdiObject {
    KvGdiPen() : KvGdiObject(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct KvGdiBrush : KvGdiObject {
    KvGdiBrush() : KvGdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;
    COLORREF colour = 0;
};

struct KvGdiDrawState : KvGdiDCExtension {
    COLORREF bkColour = 0xFFFFFF;
    COLORREF textColour = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    POINT brushOrigin = {0, 0};
};

KvGdiDrawState* State(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return nullptr;
    if (!d->draw)
        d->draw = std::make_unique<KvGdiDrawState>();
    return static_cast<KvGdiDrawState*>(d->draw.get());
}

// Where and how one DC's drawing lands: the target pixels, the logical-to-device shift, the clip
// and the mix mode, gathered once per call.
struct Canvas {
    KvGdiBitmap* target = nullptr;
    POINT origin = {0, 0};
    const std::vector<RECT>* clip = nullptr;
    int rop2 = R2_COPYPEN;
    HDC dc = nullptr;

    explicit Canvas(HDC h) : dc(h)
    {
        KvGdiDC* d = GetDCObject(h);
        if (!d)
            return;
        target = TargetBitmap(h);
        origin = TargetOffset(d);
        clip = ClipRects(h);
        if (KvGdiDrawState* s = State(h))
            rop2 = s->rop2;
    }
    bool Valid() const { return target && target->dib.bits; }

    // Palette-index colours name a table entry directly on palette surfaces.
    DWORD RawOf(COLORREF c) const
    {
        const KvGdiDib& dib = target->dib;
        if ((c >> 24) == 1 && dib.bitCount <= 8)
            return c & 0xFF;
        if ((c >> 24) == 1) {
            KvGdiDC* d = GetDCObject(dc);
            PALETTEENTRY e{};
            if (d && GetPaletteEntries(d->palette, c & 0xFF, 1, &e) == 1)
                c = RGB(e.peRed, e.peGreen, e.peBlue);
        }
        // Convert through a one-pixel picture of the same format.
        DWORD scratch = 0;
        KvGdiDib one = dib;
        one.bits = reinterpret_cast<BYTE*>(&scratch);
        one.width = 1;
        one.height = 1;
        one.rowBytes = 4;
        one.topDown = true;
        one.Write(0, 0, c & 0xFFFFFF);
        return one.ReadRaw(0, 0);
    }

    void PlotDevice(LONG x, LONG y, DWORD raw) const
    {
        const KvGdiDib& dib = target->dib;
        if (x < 0 || y < 0 || x >= dib.width || y >= dib.height)
            return;
        if (clip && !ClipContains(dc, x, y))
            return;
        DWORD mask = dib.bitCount >= 32 ? 0xFFFFFFFFu : ((1u << dib.bitCount) - 1);
        DWORD d = dib.ReadRaw(x, y);
        DWORD v;
        switch (rop2) {
        case R2_BLACK: v = 0; break;
        case R2_WHITE: v = mask; break;
        case R2_NOP: return;
        case R2_NOT: v = ~d; break;
        case R2_XORPEN: v = d ^ raw; break;
        case R2_NOTXORPEN: v = ~(d ^ raw); break;
        case R2_MERGEPEN: v = d | raw; break;
        case R2_MASKPEN: v = d & raw; break;
        case R2_NOTCOPYPEN: v = ~raw; break;
        default: v = raw; break;
        }
        dib.WriteRaw(x, y, v & mask);
    }

    // One row of device pixels [x0, x1) in logical coordinates.
    void Span(LONG x0, LONG x1, LONG y, DWORD raw) const
    {
        if (rop2 == R2_COPYPEN) {
            CopySpan(x0 + origin.x, x1 + origin.x, y + origin.y, raw);
            return;
        }
        for (LONG x = x0; x < x1; ++x)
            PlotDevice(x + origin.x, y + origin.y, raw);
    }

    // A copy-pen span in device pixels: what the pixels get does not depend on what they held,
    // so the span is cut to the picture and to each clip rectangle (writing twice where they
    // overlap changes nothing) and whole-byte formats are written as rows.
    void CopySpan(LONG x0, LONG x1, LONG y, DWORD raw) const
    {
        const KvGdiDib& dib = target->dib;
        if (y < 0 || y >= dib.height)
            return;
        x0 = std::max<LONG>(x0, 0);
        x1 = std::min<LONG>(x1, dib.width);
        if (x0 >= x1)
            return;
        const DWORD mask = dib.bitCount >= 32 ? 0xFFFFFFFFu : ((1u << dib.bitCount) - 1);
        raw &= mask;
        if (!clip) {
            Fill(x0, x1, y, raw);
            return;
        }
        for (const RECT& r : *clip)
            if (y >= r.top && y < r.bottom) {
                const LONG a = std::max<LONG>(x0, r.left), b = std::min<LONG>(x1, r.right);
                if (a < b)
                    Fill(a, b, y, raw);
            }
    }

    void Fill(LONG x0, LONG x1, LONG y, DWORD raw) const
    {
        const KvGdiDib& dib = target->dib;
        BYTE* row = dib.Row(y);
        switch (dib.bitCount) {
        case 8:
            std::memset(row + x0, (int)raw, (size_t)(x1 - x0));
            return;
        case 24:
            for (BYTE* p = row + 3 * x0; p < row + 3 * x1; p += 3) {
                p[0] = (BYTE)raw;
                p[1] = (BYTE)(raw >> 8);
                p[2] = (BYTE)(raw >> 16);
            }
            return;
        case 32:
            for (LONG x = x0; x < x1; ++x)
                std::memcpy(row + 4 * x, &raw, 4);
            return;
        default:
            for (LONG x = x0; x < x1; ++x)
                dib.WriteRaw(x, y, raw);
        }
    }
    void Plot(LONG x, LONG y, DWORD raw) const { PlotDevice(x + origin.x, y + origin.y, raw); }
};

const KvGdiPen* PenOf(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    return d ? Get<KvGdiPen>(d->pen) : nullptr;
}

const KvGdiBrush* BrushOf(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    return d ? Get<KvGdiBrush>(d->brush) : nullptr;
}

bool DrawsPen(const KvGdiPen* pen)
{
    return pen && pen->style != PS_NULL;
}

bool FillsBrush(const KvGdiBrush* brush)
{
    return brush && brush->style != BS_NULL;
}

// Bresenham from a to b, leaving out b as LineTo does: calls at(x, y) for each point of the
// one-pixel path.
template <class At>
void WalkLine(POINT a, POINT b, At at)
{
    LONG dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    LONG sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    LONG err = dx + dy;
    LONG x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
        at(x, y);
        LONG e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// A pen of width w paints a w x w square around every point of its one-pixel path. The squares
// of neighbouring points overlap; a stroke in a mix mode that reads the pixel (R2_NOT,
// R2_XORPEN, ...) would put back what it painted twice, so such a stroke gathers the pixels of
// all its segments first and paints each of them once, as the one shape the pen covers.
void StrokeSegments(const Canvas& c, const KvGdiPen& pen, const POINT* points, size_t n, bool closed)
{
    if (n < 2)
        return;
    const DWORD raw = c.RawOf(pen.colour);
    const int w = std::max(1, pen.width);
    const LONG from = -(w / 2);
    auto segments = [&](auto at) {
        for (size_t i = 0; i + 1 < n; ++i)
            WalkLine(points[i], points[i + 1], at);
        if (closed)
            WalkLine(points[n - 1], points[0], at);
    };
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
void FillFigures(const Canvas& c, const std::vector<KvGdiFigure>& figures, DWORD raw, int fillMode)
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
        double cy = y + 0.5;
        xs.clear();
        for (const KvGdiFigure& f : figures) {
            size_t n = f.points.size();
            for (size_t i = 0; i < n; ++i) {
                POINT p = f.points[i], q = f.points[(i + 1) % n];
                if ((p.y <= cy) == (q.y <= cy))
                    continue;
                double x = p.x + (cy - p.y) * (double)(q.x - p.x) / (double)(q.y - p.y);
                xs.push_back({x, q.y > p.y ? 1 : -1});
            }
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].winding;
            bool inside = fillMode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            LONG x0 = (LONG)std::ceil(xs[i].x - 0.5), x1 = (LONG)std::ceil(xs[i + 1].x - 0.5);
            c.Span(x0, x1, y, raw);
        }
    }
}

void StrokeFigures(const Canvas& c, const KvGdiPen& pen, const std::vector<KvGdiFigure>& figures)
{
    for (const KvGdiFigure& f : figures)
        StrokeSegments(c, pen, f.points.data(), f.points.size(), f.closed);
}

void PathFill(HDC dc, const std::vector<KvGdiFigure>& figures)
{
    Canvas c(dc);
    const KvGdiBrush* brush = BrushOf(dc);
    if (c.Valid() && FillsBrush(brush))
        FillFigures(c, figures, c.RawOf(brush->colour), State(dc)->fillMode);
}

void PathStroke(HDC dc, const std::vector<KvGdiFigure>& figures)
{
    Canvas c(dc);
    const KvGdiPen* pen = PenOf(dc);
    if (c.Valid() && DrawsPen(pen))
        StrokeFigures(c, *pen, figures);
}

HGDIOBJ MakePen(int style, int width, COLORREF colour)
{
    auto pen = std::make_unique<KvGdiPen>();
    pen->style = style & 0xF;
    pen->width = width < 1 ? 1 : width;
    pen->colour = colour;
    return Add(std::move(pen));
}

HGDIOBJ MakeBrush(UINT style, COLORREF colour)
{
    auto brush = std::make_unique<KvGdiBrush>();
    brush->style = style == BS_NULL ? BS_NULL : BS_SOLID;
    brush->colour = colour;
    return Add(std::move(brush));
}

void FillBox(const Canvas& c, LONG l, LONG t, LONG r, LONG b, DWORD raw)
{
    for (LONG y = t; y < b; ++y)
        c.Span(l, r, y, raw);
}

} // namespace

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

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    EnsureDrawingObjects();
    return (HBRUSH)MakeBrush(brush->lbStyle, brush->lbColor);
}

namespace {
// Replaces one setting of a DC's drawing state and answers the old one (failure for an unknown DC
// or a refused value).
template <class T>
T Exchange(HDC dc, T KvGdiDrawState::*field, T value, T failure, bool accepted = true)
{
    KvGdiDrawState* s = State(dc);
    if (!s || !accepted)
        return failure;
    T old = s->*field;
    s->*field = value;
    return old;
}

template <class T>
T Read(HDC dc, T KvGdiDrawState::*field, T failure)
{
    KvGdiDrawState* s = State(dc);
    return s ? s->*field : failure;
}
} // namespace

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

BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* previous)
{
    KvGdiDrawState* s = State(dc);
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
        if (FillsBrush(brush))
            FillBox(c, left, top, right - 1, bottom - 1, c.RawOf(brush->colour));
        return TRUE;
    }
    int w = std::max(1, pen->width);
    // A pen is centred on the figure's one-pixel outline; an inside-frame pen stays within it.
    LONG l = left, t = top, r = right, b = bottom;
    if (pen->style != PS_INSIDEFRAME) {
        l = left - w / 2;
        t = top - w / 2;
        r = right - 1 - w / 2 + w;
        b = bottom - 1 - w / 2 + w;
    }
    if (FillsBrush(brush))
        FillBox(c, l + w, t + w, r - w, b - w, c.RawOf(brush->colour));
    DWORD raw = c.RawOf(pen->colour);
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

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int, int)
{
    // Corners are drawn square: nothing on the filter's road rounds them.
    return Rectangle(dc, left, top, right, bottom);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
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
    bool drawsPen = DrawsPen(pen);
    int w = drawsPen ? std::max(1, pen->width) : 0;
    double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    if (!drawsPen) {
        rx -= 0.5;
        ry -= 0.5;
        cx -= 0.5;
        cy -= 0.5;
    }
    if (rx <= 0 || ry <= 0)
        return TRUE;
    auto inside = [&](double px, double py, double shrink) {
        double ax = rx - shrink, ay = ry - shrink;
        if (ax <= 0 || ay <= 0)
            return false;
        double nx = (px - cx) / ax, ny = (py - cy) / ay;
        return nx * nx + ny * ny <= 1.0;
    };
    DWORD fill = FillsBrush(brush) ? c.RawOf(brush->colour) : 0;
    DWORD line = drawsPen ? c.RawOf(pen->colour) : 0;
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x) {
            double px = x + 0.5, py = y + 0.5;
            if (!inside(px, py, 0))
                continue;
            if (drawsPen && !inside(px, py, w))
                c.Plot(x, y, line);
            else if (FillsBrush(brush))
                c.Plot(x, y, fill);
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
        FillFigures(c, figures, c.RawOf(brush->colour), State(dc)->fillMode);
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
    if (DrawsPen(pen))
        StrokeSegments(c, *pen, points, (size_t)count, false);
    return TRUE;
}

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count)
{
    if (!points || count < 4 || (count - 1) % 3 != 0)
        return FALSE;
    std::vector<POINT> flat{points[0]};
    for (DWORD i = 1; i + 2 < count; i += 3)
        FlattenBezierTo(flat, flat.back(), points[i], points[i + 1], points[i + 2]);
    return Polyline(dc, flat.data(), (int)flat.size());
}

BOOL Arc(HDC, int, int, int, int, int, int, int, int)
{
    return FALSE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    Canvas c(dc);
    const KvGdiBrush* b = Get<KvGdiBrush>(brush);
    if (!c.Valid() || !rect || !b)
        return 0;
    if (b->style != BS_NULL)
        FillBox(c, rect->left, rect->top, rect->right, rect->bottom, c.RawOf(b->colour));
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
    DWORD mask = dib.bitCount >= 32 ? 0xFFFFFFFFu : ((1u << dib.bitCount) - 1);
    const KvGdiBrush* brush = BrushOf(dc);
    DWORD pattern = brush && brush->style != BS_NULL ? c.RawOf(brush->colour) : 0;
    for (LONG py = y; py < y + height; ++py)
        for (LONG px = x; px < x + width; ++px) {
            LONG dx = px + c.origin.x, dy = py + c.origin.y;
            if (dx < 0 || dy < 0 || dx >= dib.width || dy >= dib.height || !ClipContains(dc, dx, dy))
                continue;
            DWORD d = dib.ReadRaw(dx, dy), v;
            switch (rop) {
            case BLACKNESS: v = c.RawOf(0); break;
            case WHITENESS: v = c.RawOf(0xFFFFFF); break;
            case DSTINVERT: v = ~d; break;
            case PATINVERT: v = d ^ pattern; break;
            case PATCOPY: v = pattern; break;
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
        Canvas copy(dc);
        copy.rop2 = R2_COPYPEN;
        FillBox(copy, rect->left, rect->top, rect->right, rect->bottom, copy.RawOf(State(dc)->bkColour));
    }
    if (count == 0 || !text)
        return TRUE;
    return DrawRun(dc, x, y, options, rect, text, count, dx, true) ? TRUE : FALSE;
}

BOOL FloodFill(HDC, int, int, COLORREF)
{
    return FALSE;
}

BOOL ScrollDC(HDC, int, int, const RECT*, const RECT*, HRGN, RECT* updateRect)
{
    if (updateRect)
        *updateRect = RECT{0, 0, 0, 0};
    return FALSE;
}
