// Flood fills: the area is found first, one row span at a time from a stack of seeds, and painted
// with the brush afterwards, so that what the brush paints never changes which pixels belong.
#include "platform/gdi/KvGdiCanvas.h"

#include <vector>

using namespace kvgdi;

namespace {

// The bits of a raw pixel value that hold its colour (not the unused byte of 32-bit pixels).
DWORD ColourBits(const KvGdiDib& dib)
{
    if (dib.bitCount <= 8)
        return (1u << dib.bitCount) - 1;
    if (dib.compression == BI_BITFIELDS)
        return dib.masks[0] | dib.masks[1] | dib.masks[2];
    switch (dib.bitCount) {
    case 16: return 0x7FFF;
    case 24:
    case 32: return 0xFFFFFF;
    default: return 0xFFFFFFFFu;
    }
}

struct Span {
    LONG y, x0, x1;  // target coordinates, x1 exclusive
};

}  // namespace

BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF colour, UINT type)
{
    Canvas c(dc);
    if (!c.Valid() || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE))
        return FALSE;
    const KvGdiDib& dib = c.target->dib;
    const DWORD bits = ColourBits(dib);
    const DWORD key = c.RawOf(colour) & bits;
    const bool surface = type == FLOODFILLSURFACE;
    const LONG w = dib.width, h = dib.height;
    std::vector<bool> taken((size_t)w * (size_t)h, false);
    auto belongs = [&](LONG tx, LONG ty) {
        if (tx < 0 || ty < 0 || tx >= w || ty >= h || taken[(size_t)ty * (size_t)w + (size_t)tx])
            return false;
        if (c.clip && !ClipContains(dc, tx, ty))
            return false;
        return ((dib.ReadRaw(tx, ty) & bits) == key) == surface;
    };
    const LONG sx = x + c.origin.x, sy = y + c.origin.y;
    if (!belongs(sx, sy))
        return FALSE;
    std::vector<Span> area;
    std::vector<POINT> seeds{{sx, sy}};
    while (!seeds.empty()) {
        const POINT s = seeds.back();
        seeds.pop_back();
        if (!belongs(s.x, s.y))
            continue;
        LONG x0 = s.x, x1 = s.x + 1;
        while (belongs(x0 - 1, s.y))
            --x0;
        while (belongs(x1, s.y))
            ++x1;
        for (LONG px = x0; px < x1; ++px)
            taken[(size_t)s.y * (size_t)w + (size_t)px] = true;
        area.push_back({s.y, x0, x1});
        // One seed for each run of member pixels on the rows above and below.
        for (LONG ny : {s.y - 1, s.y + 1})
            for (LONG px = x0; px < x1; ++px)
                if (belongs(px, ny) && (px == x0 || !belongs(px - 1, ny)))
                    seeds.push_back({px, ny});
    }
    const KvGdiBrush* brush = BrushOf(dc);
    if (FillsBrush(brush)) {
        const KvGdiPaint paint = c.PaintOf(*brush);
        for (const Span& s : area)
            c.Span(s.x0 - c.origin.x, s.x1 - c.origin.x, s.y - c.origin.y, paint);
    }
    return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF border)
{
    return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}
