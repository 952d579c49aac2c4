// The rounded figures: Ellipse, RoundRect and Arc. Each is a box whose corners are quarters of an
// ellipse (an ellipse is the box whose corners take it whole); a pixel belongs to the figure when
// its centre lies inside, to the pen's ring when it lies inside but not inside the figure shrunk
// by the pen's width, and to the fill otherwise.
#include "platform/gdi/KvGdiCanvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace kvgdi;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The box with centre (cx, cy), half sides (hx, hy) and corner radii (a, b), in continuous
// coordinates: pixel (x, y) has its centre at (x + 0.5, y + 0.5).
struct RoundedBox {
    double cx, cy, hx, hy, a, b;

    bool Contains(double px, double py, double shrink) const
    {
        const double ex = hx - shrink, ey = hy - shrink;
        if (ex <= 0 || ey <= 0)
            return false;
        const double dx = std::abs(px - cx), dy = std::abs(py - cy);
        if (dx > ex || dy > ey)
            return false;
        const double ra = a - shrink, rb = b - shrink;
        if (ra <= 0 || rb <= 0)
            return true;
        const double qx = dx - (ex - ra), qy = dy - (ey - rb);
        if (qx <= 0 || qy <= 0)
            return true;
        const double nx = qx / ra, ny = qy / rb;
        return nx * nx + ny * ny <= 1.0;
    }
    // Counter-clockwise angle on the screen (y grows downwards) of a point seen from the centre,
    // in [0, 2 pi).
    double Angle(double px, double py) const
    {
        const double t = std::atan2(-(py - cy), px - cx);
        return t < 0 ? t + kTwoPi : t;
    }
};

// The box of a figure's rectangle: with a pen it spans the rectangle; without one (a fill alone)
// it is one pixel narrower and lower, as every figure's fill is.
RoundedBox BoxOf(int left, int top, int right, int bottom, bool withPen)
{
    RoundedBox box{(left + right) / 2.0, (top + bottom) / 2.0, (right - left) / 2.0, (bottom - top) / 2.0, 0, 0};
    if (!withPen) {
        box.cx -= 0.5;
        box.cy -= 0.5;
        box.hx -= 0.5;
        box.hy -= 0.5;
    }
    return box;
}

void Normalise(int& left, int& top, int& right, int& bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

// How far along the figure's outline, from `start` in the DC's direction, a pixel lies.
double Along(const RoundedBox& box, double start, bool clockwise, LONG x, LONG y)
{
    const double t = box.Angle(x + 0.5, y + 0.5);
    const double d = clockwise ? start - t : t - start;
    return d < 0 ? d + kTwoPi : d;
}

struct RingPixel {
    double along;
    LONG x, y;
};

// Paints the pixels of the rectangle's box: the fill with the brush (when given), the ring with
// the pen (when given) where keep(x, y) says so. A styled one-pixel pen paints the ring in order
// along the outline from the angle `start`.
void PaintBox(HDC dc, const Canvas& c, const RoundedBox& box, int left, int top, int right, int bottom,
              const KvGdiPen* pen, const KvGdiBrush* brush, double start, bool (*keep)(const void*, double),
              const void* keepData)
{
    const int w = pen ? std::max(1, pen->width) : 0;
    const KvGdiDashes* dashes = pen ? DashesOf(*pen) : nullptr;
    const bool clockwise = DrawStateOf(dc)->arcDirection == AD_CLOCKWISE;
    KvGdiPaint fill;
    if (brush)
        fill = c.PaintOf(*brush);
    const DWORD line = pen ? c.RawOf(pen->colour) : 0;
    std::vector<RingPixel> ring;
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            if (!box.Contains(px, py, 0))
                continue;
            if (pen && !box.Contains(px, py, w)) {
                const double along = Along(box, start, clockwise, x, y);
                if (keep && !keep(keepData, along))
                    continue;
                if (dashes)
                    ring.push_back({along, x, y});
                else
                    c.Plot(x, y, line);
            } else if (brush) {
                c.Plot(x, y, fill);
            }
        }
    if (!dashes)
        return;
    std::stable_sort(ring.begin(), ring.end(), [](const RingPixel& a, const RingPixel& b) { return a.along < b.along; });
    KvGdiStyledStroke styled(c, *pen, *dashes);
    for (const RingPixel& p : ring)
        styled(p.x, p.y);
}

const KvGdiPen* DrawnPen(HDC dc)
{
    const KvGdiPen* pen = PenOf(dc);
    return DrawsPen(pen) ? pen : nullptr;
}

const KvGdiBrush* FilledBrush(HDC dc)
{
    const KvGdiBrush* brush = BrushOf(dc);
    return FillsBrush(brush) ? brush : nullptr;
}

// A box with corners rounded by quarter ellipses of the half-axes given (at most the box's own),
// outlined with the pen and filled with the brush.
BOOL PaintRoundedBox(HDC dc, int left, int top, int right, int bottom, double a, double b)
{
    Canvas c(dc);
    if (!c.Valid())
        return FALSE;
    Normalise(left, top, right, bottom);
    const KvGdiPen* pen = DrawnPen(dc);
    RoundedBox box = BoxOf(left, top, right, bottom, pen != nullptr);
    if (box.hx <= 0 || box.hy <= 0)
        return TRUE;
    box.a = std::min(a, box.hx);
    box.b = std::min(b, box.hy);
    PaintBox(dc, c, box, left, top, right, bottom, pen, FilledBrush(dc), 0.0, nullptr, nullptr);
    return TRUE;
}

}  // namespace

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom)
{
    const double whole = std::numeric_limits<double>::infinity();
    return PaintRoundedBox(dc, left, top, right, bottom, whole, whole);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height)
{
    width = std::abs(width);
    height = std::abs(height);
    if (width == 0 || height == 0)
        return Rectangle(dc, left, top, right, bottom);
    return PaintRoundedBox(dc, left, top, right, bottom, width / 2.0, height / 2.0);
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    Canvas c(dc);
    if (!c.Valid())
        return FALSE;
    Normalise(left, top, right, bottom);
    const KvGdiPen* pen = DrawnPen(dc);
    RoundedBox box = BoxOf(left, top, right, bottom, true);
    if (!pen || box.hx <= 0 || box.hy <= 0)
        return TRUE;
    box.a = box.hx;
    box.b = box.hy;
    const bool clockwise = DrawStateOf(dc)->arcDirection == AD_CLOCKWISE;
    const double start = box.Angle(xStart + 0.5, yStart + 0.5);
    const double end = box.Angle(xEnd + 0.5, yEnd + 0.5);
    double sweep = clockwise ? start - end : end - start;
    if (sweep < 0)
        sweep += kTwoPi;
    if (sweep == 0)
        sweep = kTwoPi;  // one radial: the whole outline
    const auto within = [](const void* data, double along) { return along <= *static_cast<const double*>(data); };
    PaintBox(dc, c, box, left, top, right, bottom, pen, nullptr, start, within, &sweep);
    return TRUE;
}
