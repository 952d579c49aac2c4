#include "KvText/KvGlyphCoverage.h"
#include "platform/win32/KvThreadSlot.h"

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>

namespace {

// Positions are in 1/256 pixel; the outline's 26.6 points are scaled up by 4.
constexpr int kPixelBits = 8;
constexpr long kOnePixel = 1L << kPixelBits;

inline long Upscale(FT_Pos v)
{
    return v * (kOnePixel >> 6);
}
inline int Trunc(long v)
{
    return (int)(v >> kPixelBits);
}
inline int Fract(long v)
{
    return (int)(v & (kOnePixel - 1));
}
inline long Abs(long v)
{
    return v < 0 ? -v : v;
}

// Cover: the signed height the edges cross in the cell; area: twice the signed area they leave
// to their right in it. Sums wrap as unsigned, as FreeType's do.
struct Cell {
    int32_t cover;
    int32_t area;
};

// Every point lies in the box, so the walk never leaves its cells: rows 0 .. height, `stride`
// cells each, the last row and column holding what lies on the box's top or right edge, which
// no pixel takes. (FreeType drops those cells; here they are left out of the sweep.)
struct Walk {
    Cell* cells;
    long stride;
    Cell* cell;  // the cell the walk is in
    long x, y;   // where the walk is
};

inline void SetCell(Walk& w, int ex, int ey)
{
    w.cell = w.cells + (long)ey * w.stride + ex;
}

inline void Add(Cell* c, int cover, int weight)
{
    c->cover = (int32_t)((uint32_t)c->cover + (uint32_t)cover);
    c->area = (int32_t)((uint32_t)c->area + (uint32_t)(cover * weight));
}
inline void Integrate(Walk& w, int cover, int weight)
{
    Add(w.cell, cover, weight);
}

// 0xFFFFFFFF / d for the short edges most of a small glyph's are; a division for the rest.
constexpr int kReciprocals = 4096;
struct Reciprocals {
    uint32_t of[kReciprocals];
    constexpr Reciprocals() : of()
    {
        for (int d = 1; d < kReciprocals; ++d)
            of[d] = 0xFFFFFFFFu / (uint32_t)d;
    }
};
constexpr Reciprocals kReciprocal;

inline uint64_t Reciprocal(long d)
{
    const unsigned long a = (unsigned long)(d < 0 ? -d : d);
    return a < (unsigned long)kReciprocals ? kReciprocal.of[a] : 0xFFFFFFFFul / a;
}

// The product FreeType takes in place of a division: num / d as num x (0xFFFFFFFF / d) >> 32.
inline int Divide(int64_t num, uint64_t reciprocal)
{
    return (int)(((uint64_t)num * reciprocal) >> 32);
}

// Which side of the cell an edge leaves by, in the order FreeType tries them: left, top, right,
// bottom. An edge going left can leave by the left or the top or bottom; one going right by the
// top, the right, or the bottom. `prod` is the edge's cross product with the cell's corner.
// An edge that starts and ends in one row of cells only leaves cells by their sides, and one
// in a column only by their tops or bottoms.
enum class Leaves { LeftFirst, TopBeforeRight, RightBeforeBottom, BySides, ByTops };

// The cells of an edge that crosses cells with neither dx nor dy zero. Each step leaves the
// cell by the side the edge's direction allows in x or the one in y; both exits are worked out
// and one is taken without a branch, as the choice hardly follows a pattern a predictor learns.
template <Leaves kOrder>
void WalkCells(Walk& w, long dx, long dy, int steps, int& fx1, int& fy1)
{
    int64_t prod = dx * (int64_t)fy1 - dy * (int64_t)fx1;
    const uint64_t rx = Reciprocal(dx), ry = Reciprocal(dy);
    const int64_t xDx = dx * kOnePixel, xDy = dy * kOnePixel;
    // Leaving by the x side: the left one for dx < 0, the right one for dx > 0.
    const bool goesLeft = dx < 0, goesUp = dy > 0;
    const int xEdge = goesLeft ? 0 : (int)kOnePixel, xNext = (int)kOnePixel - xEdge;
    const int64_t xProd = goesLeft ? -xDy : xDy;
    const long xCell = goesLeft ? -1 : 1;
    // Leaving by the y side: the top for dy > 0, the bottom for dy < 0.
    const int yEdge = goesUp ? (int)kOnePixel : 0, yNext = (int)kOnePixel - yEdge;
    const int64_t yProd = goesUp ? -xDx : xDx;
    const long yCell = goesUp ? w.stride : -w.stride;
    Cell* cell = w.cell;
    for (; steps > 0; --steps) {
        const int64_t a = prod - xDx, b = a + xDy;
        bool byX;
        if constexpr (kOrder == Leaves::BySides)
            byX = true;
        else if constexpr (kOrder == Leaves::ByTops)
            byX = false;
        else if constexpr (kOrder == Leaves::LeftFirst)
            byX = (a > 0) & (prod <= 0);
        else if constexpr (kOrder == Leaves::TopBeforeRight)
            byX = !((b > 0) & (a <= 0));
        else
            byX = (prod + xDy >= 0) & (b <= 0);
        // By x: y where the edge meets the side; by y: x where it meets the top or bottom.
        const int64_t xNum = goesLeft ? -prod : prod + xDy;
        const int64_t yNum = goesUp ? -a : prod;
        const int64_t num = byX ? xNum : yNum;
        const int at = Divide(num, byX ? rx : ry);
        const int fx2 = byX ? xEdge : at, fy2 = byX ? at : yEdge;
        Add(cell, fy2 - fy1, fx1 + fx2);
        prod += byX ? xProd : yProd;
        fx1 = byX ? xNext : fx2;
        fy1 = byX ? fy2 : yNext;
        cell += byX ? xCell : yCell;
    }
    w.cell = cell;
}

// A straight edge to (toX, toY) that leaves its first cell, cell by cell, with the sums
// FreeType's walk gives its cells. FreeType skips edges wholly above the box: here they lie on
// its top edge, and their sums are zero.
[[gnu::noinline]] void RenderLineAcross(Walk& w, long toX, long toY)
{
    int ey1 = Trunc(w.y);
    const int ey2 = Trunc(toY), ex1 = Trunc(w.x), ex2 = Trunc(toX);
    int fx1 = Fract(w.x), fy1 = Fract(w.y);
    const long dx = toX - w.x, dy = toY - w.y;
    const int steps = std::abs(ex2 - ex1) + std::abs(ey2 - ey1);
    if (dy == 0) {
        SetCell(w, ex2, ey2);
        w.x = toX, w.y = toY;
        return;
    } else if (dx == 0) {
        const int step = dy > 0 ? 1 : -1;
        const int from = dy > 0 ? 0 : (int)kOnePixel, to = (int)kOnePixel - from;
        do {
            Integrate(w, to - fy1, fx1 * 2);
            fy1 = from;
            ey1 += step;
            SetCell(w, ex1, ey1);
        } while (ey1 != ey2);
    } else if (ey1 == ey2) {
        WalkCells<Leaves::BySides>(w, dx, dy, steps, fx1, fy1);
    } else if (ex1 == ex2) {
        WalkCells<Leaves::ByTops>(w, dx, dy, steps, fx1, fy1);
    } else if (dx < 0) {
        WalkCells<Leaves::LeftFirst>(w, dx, dy, steps, fx1, fy1);
    } else if (dy > 0) {
        WalkCells<Leaves::TopBeforeRight>(w, dx, dy, steps, fx1, fy1);
    } else {
        WalkCells<Leaves::RightBeforeBottom>(w, dx, dy, steps, fx1, fy1);
    }
    Integrate(w, Fract(toY) - fy1, fx1 + Fract(toX));
    w.x = toX, w.y = toY;
}

inline void RenderLine(Walk& w, long toX, long toY)
{
    // Most chords of a curve stay in the cell they start in: their sums go to the walk's cell.
    if ((((w.x ^ toX) | (w.y ^ toY)) >> kPixelBits) == 0) {
        Integrate(w, Fract(toY) - Fract(w.y), Fract(w.x) + Fract(toX));
        w.x = toX, w.y = toY;
        return;
    }
    RenderLineAcross(w, toX, toY);
}

inline int64_t ShiftLeft(int64_t v, int by)
{
    return (int64_t)((uint64_t)v << by);
}

// A quadratic arc, as 2^n chords stepped by forward differences in 32.32 fixed point; n is
// chosen from the arc's second difference, four times smaller with each halving.
void RenderConic(Walk& w, const FT_Vector* control, const FT_Vector* to)
{
    const long p0x = w.x, p0y = w.y;
    const long p1x = Upscale(control->x), p1y = Upscale(control->y);
    const long p2x = Upscale(to->x), p2y = Upscale(to->y);
    const long bx = p1x - p0x, by = p1y - p0y;
    const long ax = p2x - p1x - bx, ay = p2y - p1y - by;
    long d = Abs(ax);
    if (d < Abs(ay))
        d = Abs(ay);
    if (d <= kOnePixel / 4) {
        RenderLine(w, p2x, p2y);
        return;
    }
    int shift = 0;
    do {
        d >>= 2;
        ++shift;
    } while (d > kOnePixel / 4);

    const int64_t rx = ShiftLeft(ax, 33 - 2 * shift), ry = ShiftLeft(ay, 33 - 2 * shift);
    int64_t qx = ShiftLeft(bx, 33 - shift) + ShiftLeft(ax, 32 - 2 * shift);
    int64_t qy = ShiftLeft(by, 33 - shift) + ShiftLeft(ay, 32 - 2 * shift);
    int64_t px = ShiftLeft(p0x, 32), py = ShiftLeft(p0y, 32);
    for (unsigned count = 1u << shift; count > 0; --count) {
        px += qx;
        py += qy;
        qx += rx;
        qy += ry;
        RenderLine(w, (long)(px >> 32), (long)(py >> 32));
    }
}

// Halves a cubic arc: base[0..3] (end first) becomes base[0..6], two arcs sharing base[3].
void SplitCubic(FT_Vector* base)
{
    for (FT_Pos FT_Vector::*axis : {&FT_Vector::x, &FT_Vector::y}) {
        base[6].*axis = base[3].*axis;
        long a = base[0].*axis + base[1].*axis;
        const long b = base[1].*axis + base[2].*axis;
        long c = base[2].*axis + base[3].*axis;
        base[5].*axis = c >> 1;
        c += b;
        base[4].*axis = c >> 2;
        base[1].*axis = a >> 1;
        a += b;
        base[2].*axis = a >> 2;
        base[3].*axis = (a + c) >> 3;
    }
}

// A cubic arc, halved until its control points lie near the chord's trisection points.
void RenderCubic(Walk& w, const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to)
{
    FT_Vector stack[16 * 3 + 1];
    FT_Vector* arc = stack;
    arc[0].x = Upscale(to->x);
    arc[0].y = Upscale(to->y);
    arc[1].x = Upscale(control2->x);
    arc[1].y = Upscale(control2->y);
    arc[2].x = Upscale(control1->x);
    arc[2].y = Upscale(control1->y);
    arc[3].x = w.x;
    arc[3].y = w.y;
    for (;;) {
        const long half = kOnePixel / 2;
        // The stack's last halving is drawn as it is; the box's small coordinates never get there.
        if (arc < stack + 15 * 3 &&
            (Abs(2 * arc[0].x - 3 * arc[1].x + arc[3].x) > half || Abs(2 * arc[0].y - 3 * arc[1].y + arc[3].y) > half ||
             Abs(arc[0].x - 3 * arc[2].x + 2 * arc[3].x) > half || Abs(arc[0].y - 3 * arc[2].y + 2 * arc[3].y) > half)) {
            SplitCubic(arc);
            arc += 3;
            continue;
        }
        RenderLine(w, arc[0].x, arc[0].y);
        if (arc == stack)
            return;
        arc -= 3;
    }
}

void MoveTo(Walk& w, const FT_Vector& to)
{
    w.x = Upscale(to.x);
    w.y = Upscale(to.y);
    SetCell(w, Trunc(w.x), Trunc(w.y));
}

inline void LineTo(Walk& w, const FT_Vector& to)
{
    RenderLine(w, Upscale(to.x), Upscale(to.y));
}

// The outline's contours as moves, edges and arcs, in the order and with the implied on-curve
// points (halfway between two conic controls, truncated) that FT_Outline_Decompose gives.
// False for an outline it refuses: a contour ending before it starts or past the points, one
// starting on a cubic control, or a cubic control not in a pair.
bool Decompose(const FT_Outline& outline, Walk& w)
{
    const FT_Vector* points = outline.points;
    const char* tags = outline.tags;
    int first = 0;
    for (int n = 0; n < outline.n_contours; ++n) {
        const int last = outline.contours[n];
        if (last < first || last >= outline.n_points)
            return false;
        // i: the point taken last; the contour's points run to `limit`.
        int i = first, limit = last;
        FT_Vector start = points[first];
        if (FT_CURVE_TAG(tags[first]) == FT_CURVE_TAG_CUBIC)
            return false;
        if (FT_CURVE_TAG(tags[first]) == FT_CURVE_TAG_CONIC) {
            // The first point is a conic control: start at the last point if it is on the
            // curve, or halfway between the two.
            if (FT_CURVE_TAG(tags[last]) == FT_CURVE_TAG_ON) {
                start = points[last];
                --limit;
            } else {
                start.x = (start.x + points[last].x) / 2;
                start.y = (start.y + points[last].y) / 2;
            }
            --i;
        }
        MoveTo(w, start);
        bool closed = false;
        while (i < limit && !closed) {
            ++i;
            switch (FT_CURVE_TAG(tags[i])) {
            case FT_CURVE_TAG_ON:
                LineTo(w, points[i]);
                break;
            case FT_CURVE_TAG_CONIC: {
                FT_Vector control = points[i];
                for (;;) {
                    if (i >= limit) {
                        RenderConic(w, &control, &start);
                        closed = true;
                        break;
                    }
                    ++i;
                    if (FT_CURVE_TAG(tags[i]) == FT_CURVE_TAG_ON) {
                        RenderConic(w, &control, &points[i]);
                        break;
                    }
                    if (FT_CURVE_TAG(tags[i]) != FT_CURVE_TAG_CONIC)
                        return false;
                    const FT_Vector middle{(control.x + points[i].x) / 2, (control.y + points[i].y) / 2};
                    RenderConic(w, &control, &middle);
                    control = points[i];
                }
                break;
            }
            default:  // a cubic control, whose pair follows
                if (i + 1 > limit || FT_CURVE_TAG(tags[i + 1]) != FT_CURVE_TAG_CUBIC)
                    return false;
                i += 2;
                if (i <= limit) {
                    RenderCubic(w, &points[i - 2], &points[i - 1], &points[i]);
                } else {
                    RenderCubic(w, &points[i - 2], &points[i - 1], &start);
                    closed = true;
                }
                break;
            }
        }
        if (!closed)
            LineTo(w, start);
        first = last + 1;
    }
    return true;
}

// Twice the area swept, 0 .. 2 x 256 x 256 a pixel, to a byte by the outline's fill rule.
inline unsigned char NonZero(int32_t area)
{
    int coverage = area >> (kPixelBits * 2 + 1 - 8);
    if (coverage & INT_MIN)
        coverage = ~coverage;
    return (unsigned char)(coverage > 255 ? 255 : coverage);
}
inline unsigned char EvenOdd(int32_t area)
{
    int coverage = area >> (kPixelBits * 2 + 1 - 8);
    if (coverage & 0x100)
        coverage = ~coverage;
    return (unsigned char)coverage;
}

// Eight cells no edge touched (a large glyph's inside and outside) leave eight pixels of the
// cover so far, and need no clearing.
inline bool Untouched8(const Cell* c)
{
    const __m128i* v = reinterpret_cast<const __m128i*>(c);
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                     _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// The cells to bytes, row by row, clearing the cells as it goes: the array is all zero between
// glyphs, so that a glyph clears only what it touched.
template <unsigned char (*Fill)(int32_t)>
void Sweep(Cell* cells, long stride, unsigned char* buffer, long width, long height, long pitch)
{
    for (long y = 0; y < height; ++y) {
        Cell* row = cells + y * stride;
        unsigned char* line = buffer + (height - 1 - y) * pitch;
        uint32_t cover = 0;
        long x = 0;
        auto pixel = [&](long at) {
            cover += (uint32_t)row[at].cover * (uint32_t)(kOnePixel * 2);
            line[at] = Fill((int32_t)(cover - (uint32_t)row[at].area));
            row[at] = Cell{0, 0};
        };
        for (; x + 8 <= width; x += 8) {
            if (Untouched8(row + x)) {
                const uint64_t same = 0x0101010101010101ull * Fill((int32_t)cover);
                std::memcpy(line + x, &same, 8);
                continue;
            }
            for (long k = x; k < x + 8; ++k)
                pixel(k);
        }
        for (; x < width; ++x)
            pixel(x);
        row[width] = Cell{0, 0};
    }
    std::memset(cells + height * stride, 0, (size_t)stride * sizeof(Cell));
}

constexpr long kMostCells = 1L << 15;

}  // namespace

bool KvFreeTypeCoverage(FT_Library lib, FT_Outline& outline, unsigned char* buffer, long width, long height, long pitch)
{
    FT_Bitmap bitmap{};
    bitmap.rows = (unsigned)height;
    bitmap.width = (unsigned)width;
    bitmap.pitch = (int)pitch;
    bitmap.buffer = buffer;
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Raster_Params params{};
    params.target = &bitmap;
    params.source = &outline;
    params.flags = FT_RASTER_FLAG_AA;
    return FT_Outline_Render(lib, &outline, &params) == 0;
}

bool KvOutlineCoverage(const FT_Outline& outline, unsigned char* buffer, long width, long height, long pitch)
{
    if (!kKvOutlineCoverageFollowsFreeType)
        return false;
    if (width <= 0 || height <= 0)
        return true;
    if (outline.n_points == 0 || outline.n_contours <= 0)
        return true;
    if (!outline.points || !outline.contours || outline.n_points != outline.contours[outline.n_contours - 1] + 1)
        return false;
    const long stride = width + 1;
    // The cells stay with the thread for the next glyph: at most 256 KiB of them, for boxes up
    // to about 180 x 180 pixels. Larger glyphs are few, and FreeType's own cells are as quick.
    // Boxes 681 pixels wide or more still fit while they are few rows high; a row there may
    // touch more cells than FreeType's band pool holds, where FreeType fails and leaves the box
    // blank and the walk draws it (the header says more).
    if (pitch < width || (stride * (height + 1)) > kMostCells)
        return false;
    const FT_Pos right = (FT_Pos)width * 64, top = (FT_Pos)height * 64;
    for (int k = 0; k < outline.n_points; ++k) {
        const FT_Vector& p = outline.points[k];
        if (p.x < 0 || p.y < 0 || p.x > right || p.y > top)
            return false;
    }
    // All zero between glyphs (the sweep clears what it reads).
    static constinit KvThreadObject<std::vector<Cell>> t_cells;
    std::vector<Cell>& cells = t_cells.Get();
    const size_t count = (size_t)stride * (size_t)(height + 1);
    if (cells.size() < count)
        cells.resize(count);
    Walk w{cells.data(), stride, cells.data(), 0, 0};
    if (!Decompose(outline, w)) {
        std::memset(cells.data(), 0, count * sizeof(Cell));
        return false;
    }
    if (outline.flags & FT_OUTLINE_EVEN_ODD_FILL)
        Sweep<EvenOdd>(cells.data(), stride, buffer, width, height, pitch);
    else
        Sweep<NonZero>(cells.data(), stride, buffer, width, height, pitch);
    return true;
}
