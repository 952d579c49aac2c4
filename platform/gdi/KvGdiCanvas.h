// Internals of the drawing area: the pen and brush objects, a DC's drawing state (colours, modes,
// brush origin, arc direction), and the Canvas through which the figures, fills and flood fills
// reach a DC's pixels with its clip and mix mode.
#pragma once

#include <vector>

#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiRegion.h"

namespace kvgdi {

struct KvGdiPen : KvGdiObject {
    KvGdiPen() : KvGdiObject(OBJ_PEN) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

struct KvGdiBrush : KvGdiObject {
    KvGdiBrush() : KvGdiObject(OBJ_BRUSH) {}
    UINT style = BS_SOLID;  // BS_SOLID, BS_NULL or BS_PATTERN
    COLORREF colour = 0;
    // BS_PATTERN: the bitmap's pixels as they were when the brush was made, rows from the top.
    // A one-bit bitmap is monochrome: its pixels are 0 or 1 and take the colours of the DC that
    // the brush paints (0 the text colour, 1 the background colour).
    HBITMAP bitmap = nullptr;
    LONG patternWidth = 0;
    LONG patternHeight = 0;
    bool monochrome = false;
    std::vector<COLORREF> pattern;
};

struct KvGdiDrawState : KvGdiDCExtension {
    COLORREF bkColour = 0xFFFFFF;
    COLORREF textColour = 0;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fillMode = ALTERNATE;
    int arcDirection = AD_COUNTERCLOCKWISE;
    POINT brushOrigin = {0, 0};  // device coordinates of the patterns' top-left pixel
};

// The DC's drawing state, made on first use; null for an unknown DC.
KvGdiDrawState* DrawStateOf(HDC dc);
const KvGdiPen* PenOf(HDC dc);
const KvGdiBrush* BrushOf(HDC dc);
inline bool DrawsPen(const KvGdiPen* pen)
{
    return pen && pen->style != PS_NULL;
}
inline bool FillsBrush(const KvGdiBrush* brush)
{
    return brush && brush->style != BS_NULL;
}

// How a brush paints one DC's pixels: one value of the target's format, or a pattern of them
// repeated from its anchor.
struct KvGdiPaint {
    DWORD raw = 0;
    std::vector<DWORD> pattern;
    LONG width = 0, height = 0;
    POINT anchor = {0, 0};  // target coordinates of a pattern's top-left pixel
    bool Patterned() const { return !pattern.empty(); }
    DWORD At(LONG tx, LONG ty) const
    {
        LONG px = (tx - anchor.x) % width, py = (ty - anchor.y) % height;
        if (px < 0)
            px += width;
        if (py < 0)
            py += height;
        return pattern[(size_t)py * (size_t)width + (size_t)px];
    }
};

// Where and how one DC's drawing lands: the target pixels, the logical-to-target shift, the clip
// and the mix mode, gathered once per call. Coordinates are logical unless a name says device.
struct Canvas {
    KvGdiBitmap* target = nullptr;
    POINT origin = {0, 0};
    const std::vector<RECT>* clip = nullptr;
    int rop2 = R2_COPYPEN;
    HDC dc = nullptr;

    explicit Canvas(HDC h);
    bool Valid() const { return target && target->dib.bits; }

    // A colour in the target's format; palette-index colours name a table entry directly on
    // palette surfaces.
    DWORD RawOf(COLORREF c) const;
    // The brush as it paints this DC now (its pattern in the DC's text and background colours
    // and from the DC's brush origin).
    KvGdiPaint PaintOf(const KvGdiBrush& brush) const;

    void PlotDevice(LONG x, LONG y, DWORD raw) const;
    void Plot(LONG x, LONG y, DWORD raw) const { PlotDevice(x + origin.x, y + origin.y, raw); }
    void Plot(LONG x, LONG y, const KvGdiPaint& paint) const
    {
        const LONG tx = x + origin.x, ty = y + origin.y;
        PlotDevice(tx, ty, paint.Patterned() ? paint.At(tx, ty) : paint.raw);
    }
    // One row of pixels [x0, x1).
    void Span(LONG x0, LONG x1, LONG y, DWORD raw) const;
    void Span(LONG x0, LONG x1, LONG y, const KvGdiPaint& paint) const;
    void FillBox(LONG l, LONG t, LONG r, LONG b, const KvGdiPaint& paint) const
    {
        for (LONG y = t; y < b; ++y)
            Span(l, r, y, paint);
    }

private:
    void CopySpan(LONG x0, LONG x1, LONG y, DWORD raw) const;
    void Fill(LONG x0, LONG x1, LONG y, DWORD raw) const;
};

// The dashes of a one-pixel styled pen: on and off lengths in pixels, starting with an on.
struct KvGdiDashes {
    int count;
    int lengths[6];
    int period;
};
// Null for a pen that draws solid: PS_SOLID, PS_INSIDEFRAME, and every pen wider than one pixel.
const KvGdiDashes* DashesOf(const KvGdiPen& pen);

// Paints the pixels of one outline in the order they are given, one step of the pen's dashes
// each: dashes in the pen's colour, gaps in the background colour when the background mode is
// OPAQUE and left alone when it is TRANSPARENT.
class KvGdiStyledStroke {
public:
    KvGdiStyledStroke(const Canvas& canvas, const KvGdiPen& pen, const KvGdiDashes& dashes);
    void operator()(LONG x, LONG y);

private:
    const Canvas& m_canvas;
    const KvGdiDashes& m_dashes;
    DWORD m_pen;
    DWORD m_gap;
    bool m_opaqueGaps;
    int m_position = 0;  // steps into the period
};

// Bresenham from a to b, leaving out b as LineTo does: calls at(x, y) for each point of the
// one-pixel path.
template <class At>
void WalkLine(POINT a, POINT b, At&& at)
{
    LONG dx = a.x < b.x ? b.x - a.x : a.x - b.x, dy = -(a.y < b.y ? b.y - a.y : a.y - b.y);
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

}  // namespace kvgdi
