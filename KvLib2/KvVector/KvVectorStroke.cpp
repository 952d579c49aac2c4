// The shared stroke primitives, the cubic routine every pen passes its curves through, and the
// plain pen. Offsets use the bit-level inverse square root; only lengths that are compared or
// stepped along take a run-time square root.
#include "KvVector/KvVectorStroke.h"
#include "platform/win32/KvThreadSlot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <cstring>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// Radius beyond which a disc gets no more points: the count grows with the radius, and a width
// read from a record must not make one disc cost millions of points.
constexpr int kMaxDiscQuarterSteps = 1024;

IKvContour* AddPiece(IKvPolygon* out, DWORD n, float** x, float** y, BYTE** types)
{
    return out->AddContour(x, y, types, n, false, false);
}

void MarkPiece(BYTE* types, DWORD n)
{
    std::memset(types, KV_PT_LINETO, n);
    types[0] = KV_PT_MOVETO_CLOSED;
}

}  // namespace

float DirectionAngle(float dx, float dy)
{
    if (dx == 0.0f) {
        if (dy > 0.0f || dy == 0.0f)
            return 0.0f;
        if (dy < 0.0f)
            return kPi;
        return 0.0f;
    }
    if (dy == 0.0f) {
        if (dx > 0.0f)
            return 1.5707964f;
        if (dx < 0.0f)
            return 4.712389f;
        return 0.0f;
    }
    const double a = std::atan(static_cast<double>(dx / dy));
    if (dx > 0.0f && dy > 0.0f)
        return static_cast<float>(a);
    if (dy < 0.0f && (dx > 0.0f || dx < 0.0f))
        return static_cast<float>(a + static_cast<double>(kPi));
    if (dx < 0.0f && dy > 0.0f)
        return static_cast<float>(a + static_cast<double>(kTwoPi));
    return 0.0f;  // NaN
}

void AddSegmentQuad(IKvPolygon* out, const float* x0, const float* y0, const float* x1, const float* y1,
                    const float* halfWidth)
{
    const float dx = *x1 - *x0, dy = *y1 - *y0;
    const float k = KvInvSqrt(dx * dx + dy * dy) * *halfWidth;
    const float nx = -(k * dy), ny = k * dx;
    float *x, *y;
    BYTE* t;
    AddPiece(out, 4, &x, &y, &t);
    x[0] = *x0 + nx, y[0] = *y0 + ny;
    x[1] = *x0 - nx, y[1] = *y0 - ny;
    x[2] = *x1 - nx, y[2] = *y1 - ny;
    x[3] = *x1 + nx, y[3] = *y1 + ny;
    MarkPiece(t, 4);
}

void AddSegmentCapsule(IKvPolygon* out, const float* x0, const float* y0, const float* x1, const float* y1,
                       const float* halfWidth)
{
    const float dx = *x1 - *x0, dy = *y1 - *y0;
    const float len = static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    if ((dx == 0.0f && dy == 0.0f) || !(len <= KV_STROKE_MAX_SEGMENT))
        return;
    const float k = *halfWidth / len;
    const float ox = dx * k, oy = dy * k;
    const float cx = ox * 1.333333f, cy = oy * 1.333333f;
    float *x, *y;
    BYTE* t;
    AddPiece(out, 8, &x, &y, &t);
    x[0] = *x0 - oy, y[0] = *y0 + ox;
    x[1] = x[0] - cx, y[1] = y[0] - cy;
    x[2] = x[1] + 2 * oy, y[2] = y[1] - 2 * ox;
    x[3] = x[2] + cx, y[3] = y[2] + cy;
    x[4] = x[3] + dx, y[4] = y[3] + dy;
    x[5] = x[4] + cx, y[5] = y[4] + cy;
    x[6] = x[5] - 2 * oy, y[6] = y[5] + 2 * ox;
    x[7] = x[6] - cx, y[7] = y[6] - cy;
    static const BYTE kTypes[8] = {KV_PT_MOVETO_CLOSED, KV_PT_CUBIC, KV_PT_CUBIC, KV_PT_LINETO,
                                   KV_PT_LINETO,        KV_PT_CUBIC, KV_PT_CUBIC, KV_PT_LINETO};
    std::memcpy(t, kTypes, 8);
}

DWORD DiscPointCount(float r)
{
    int m = std::fabs(r) >= 2.0f * kMaxDiscQuarterSteps ? kMaxDiscQuarterSteps : static_cast<int>(r) >> 1;
    if (m <= 0)
        m = 1;
    return 8 * static_cast<DWORD>(m);
}

void AddDisc(IKvPolygon* out, const float* cx, const float* cy, const float* radius)
{
    const float r = *radius;
    if (!std::isfinite(r) || !std::isfinite(*cx) || !std::isfinite(*cy))
        return;
    const DWORD n = DiscPointCount(r);
    float *x, *y;
    BYTE* t;
    AddPiece(out, n, &x, &y, &t);
    // The offsets from the centre, kept for the last radius: a stroke's round joins and dash
    // ends are discs of one radius, and the cosines and sines were most of their cost. The
    // points are the same to the bit as when each is worked out afresh.
    struct Offsets {
        float radius = std::numeric_limits<float>::quiet_NaN();
        std::vector<double> xy;  // x, y of each point after the first
    };
    static constinit KvThreadObject<Offsets> t_offsets;
    Offsets& kept = t_offsets.Get();
    float& offsetsRadius = kept.radius;
    std::vector<double>& offsets = kept.xy;
    if (!(offsetsRadius == r) || offsets.size() != 2 * static_cast<size_t>(n - 1)) {
        offsets.resize(2 * static_cast<size_t>(n - 1));
        const float step = kTwoPi / static_cast<float>(n);
        float a = 0.0f;
        for (DWORD i = 1; i < n; ++i) {
            a += step;
            offsets[2 * (i - 1)] = r * std::cos(static_cast<double>(a));
            offsets[2 * (i - 1) + 1] = r * std::sin(static_cast<double>(a));
        }
        offsetsRadius = r;
    }
    x[0] = *cx + r, y[0] = *cy;
    for (DWORD i = 1; i < n; ++i) {
        x[i] = static_cast<float>(*cx + offsets[2 * (i - 1)]);
        y[i] = static_cast<float>(*cy + offsets[2 * (i - 1) + 1]);
    }
    MarkPiece(t, n);
}

void OffsetPolyline(float* fx, float* fy, float* bx, float* by, const float* x, const float* y, int n,
                    const float* halfWidth)
{
    const float h = *halfWidth;
    for (int i = 0; i < n - 1; ++i) {
        const float dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
        const float k = -h * KvInvSqrt(dx * dx + dy * dy);
        *fx++ = x[i] - k * dy, *fy++ = y[i] + k * dx;
        *bx-- = x[i] + k * dy, *by-- = y[i] - k * dx;
    }
    if (n < 1)
        return;
    const int last = n - 1;
    const float dx = x[last - 1] - x[last], dy = y[last - 1] - y[last];
    const float k = h * KvInvSqrt(dx * dx + dy * dy);
    *fx = x[last] - k * dy, *fy = y[last] + k * dx;
    *bx = x[last] + k * dy, *by = y[last] - k * dx;
}

namespace {

// The unit normal of the chord from point i to i + 1, to its left with y up; 0 for no length.
void ChordNormal(const float* x, const float* y, int i, double& nx, double& ny)
{
    const double dx = static_cast<double>(x[i + 1]) - x[i], dy = static_cast<double>(y[i + 1]) - y[i];
    const double len = std::sqrt(dx * dx + dy * dy);
    nx = len > 0.0 ? -dy / len : 0.0;
    ny = len > 0.0 ? dx / len : 0.0;
}

// The convex piece around (px, py) spanned by the offsets a and -a, b and -b, in the order that
// gives it positive area.
void AddCornerDiamond(IKvPolygon* out, double px, double py, double ax, double ay, double bx, double by)
{
    const double cross = ax * by - ay * bx;
    if (cross == 0.0 || !std::isfinite(cross))
        return;
    if (cross < 0.0)
        bx = -bx, by = -by;
    float *x, *y;
    BYTE* t;
    AddPiece(out, 4, &x, &y, &t);
    x[0] = static_cast<float>(px + ax), y[0] = static_cast<float>(py + ay);
    x[1] = static_cast<float>(px + bx), y[1] = static_cast<float>(py + by);
    x[2] = static_cast<float>(px - ax), y[2] = static_cast<float>(py - ay);
    x[3] = static_cast<float>(px - bx), y[3] = static_cast<float>(py - by);
    MarkPiece(t, 4);
}

}  // namespace

void AddFoldedRibbon(IKvPolygon* out, const float* x, const float* y, int n, const float* halfWidth,
                     const float* ends)
{
    const double h = *halfWidth;
    double pnx = 0.0, pny = 0.0;
    bool havePrevious = false;
    for (int i = 0; i + 1 < n; ++i) {
        double nx, ny;
        ChordNormal(x, y, i, nx, ny);
        if (nx == 0.0 && ny == 0.0)
            continue;
        AddSegmentQuad(out, &x[i], &y[i], &x[i + 1], &y[i + 1], halfWidth);
        if (havePrevious)
            AddCornerDiamond(out, x[i], y[i], h * pnx, h * pny, h * nx, h * ny);
        else if (ends)
            AddCornerDiamond(out, x[i], y[i], (ends[0] - ends[2]) / 2.0, (ends[1] - ends[3]) / 2.0, h * nx, h * ny);
        pnx = nx, pny = ny;
        havePrevious = true;
    }
    if (havePrevious && ends)
        AddCornerDiamond(out, x[n - 1], y[n - 1], h * pnx, h * pny, (ends[6] - ends[4]) / 2.0, (ends[7] - ends[5]) / 2.0);
}

void StrokeSegmentPlain(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s)
{
    if (info->roundEnds)
        AddSegmentCapsule(out, &s->prevX, &s->prevY, &s->curX, &s->curY, &s->halfWidth);
    else
        AddSegmentQuad(out, &s->prevX, &s->prevY, &s->curX, &s->curY, &s->halfWidth);
}

void StrokeCurvePlain(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, const float* e)
{
    const KvVDPPointBuffer* b = s->curve.buffer;
    const int n = s->curve.end;
    if (n < 2)
        return;
    AddRibbon(out, b, n, &s->halfWidth, e);
    if (info->roundEnds) {
        const int f = s->curve.first;
        if (!(s->haveEndDisc && s->endDiscX == b->x[f] && s->endDiscY == b->y[f] && s->endDiscRadius == s->halfWidth))
            AddDisc(out, &b->x[f], &b->y[f], &s->halfWidth);
        AddDisc(out, &b->x[n - 1], &b->y[n - 1], &s->halfWidth);
        s->haveEndDisc = true;
        s->endDiscX = b->x[n - 1], s->endDiscY = b->y[n - 1], s->endDiscRadius = s->halfWidth;
    }
}

namespace {

// Whether a ribbon side's offsets run against the path anywhere: side[i] is the offset of point i.
bool SideFolds(const float* sx, const float* sy, const float* x, const float* y, int n)
{
    for (int i = 0; i + 1 < n; ++i) {
        const double dx = static_cast<double>(x[i + 1]) - x[i], dy = static_cast<double>(y[i + 1]) - y[i];
        if (dx == 0.0 && dy == 0.0)
            continue;
        const double ox = static_cast<double>(sx[i + 1]) - sx[i], oy = static_cast<double>(sy[i + 1]) - sy[i];
        if (ox * dx + oy * dy <= 0.0)
            return true;
    }
    return false;
}

}  // namespace

bool RibbonSides(const float* x, const float* y, int n, const float* halfWidth, const float* ends,
                 std::vector<float>& sides)
{
    sides.resize(4 * static_cast<size_t>(n));
    float* rx = sides.data();
    float* ry = rx + n;
    float* lx = ry + n;
    float* ly = lx + n;
    OffsetPolyline(rx, ry, lx + n - 1, ly + n - 1, x, y, n, halfWidth);
    // backward offsets were written from the end down: put the left side in path order
    std::reverse(lx, lx + n);
    std::reverse(ly, ly + n);
    if (ends) {
        // The end points take the curve's own normals there, as the ends do: offset along the
        // first or last chord's normal instead, each end would cross itself in a thin bow tie
        // whose negative half cuts a hairline out of the stroke where the next piece meets it.
        // An end normal of no length (a control point on its end point) keeps the chord's.
        if (ends[0] != ends[2] || ends[1] != ends[3])
            rx[0] = ends[2], ry[0] = ends[3], lx[0] = ends[0], ly[0] = ends[1];
        if (ends[4] != ends[6] || ends[5] != ends[7])
            rx[n - 1] = ends[4], ry[n - 1] = ends[5], lx[n - 1] = ends[6], ly[n - 1] = ends[7];
    }
    return n >= 2 && (SideFolds(rx, ry, x, y, n) || SideFolds(lx, ly, x, y, n));
}

void AddRibbon(IKvPolygon* out, const KvVDPPointBuffer* b, int n, const float* halfWidth, const float* e)
{
    // A side that folds back over itself (a pen wider than the curve is round there) would count
    // negatively under non-zero winding and cut a hole where another piece covers it, so such a
    // ribbon goes out as pieces of positive area instead.
    static constinit KvThreadObject<std::vector<float>> t_sides;
    std::vector<float>& sides = t_sides.Get();
    if (RibbonSides(b->x, b->y, n, halfWidth, e, sides)) {
        AddFoldedRibbon(out, b->x, b->y, n, halfWidth, e);
        return;
    }
    const float* rx = sides.data();
    const float* ry = rx + n;
    const float* lx = ry + n;
    const float* ly = lx + n;
    const DWORD total = 2 * n + (e ? 4 : 0);
    float *x, *y;
    BYTE* t;
    AddPiece(out, total, &x, &y, &t);
    const int first = e ? 1 : 0;
    for (int i = 0; i < n; ++i) {
        x[first + i] = rx[i], y[first + i] = ry[i];
        x[total - 1 - first - i] = lx[i], y[total - 1 - first - i] = ly[i];
    }
    if (e) {
        x[0] = e[2], y[0] = e[3];
        x[n + 1] = e[4], y[n + 1] = e[5];
        x[n + 2] = e[6], y[n + 2] = e[7];
        x[2 * n + 3] = e[0], y[2 * n + 3] = e[1];
    }
    MarkPiece(t, total);
}

void StrokeCubic(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, const float* x, const float* y)
{
    KvVDPPointBuffer* b = s->curve.buffer;
    float step;
    int count;
    ComputeBezierSteps(step, count, x, y, &info->curveScale, 0.01f, 0.3f);
    if (count > b->capacity)
        count = b->capacity;
    FlattenBezier(b->x, b->y, x, y, step, count);
    b->count = count;
    s->curve.first = 0;
    s->curve.end = count;
    float e[8];
    const float* ends = nullptr;
    if (info->styleFlags & 5) {
        const float h = s->halfWidth;
        float dx = x[1] - x[0], dy = y[1] - y[0];
        float k = h * KvInvSqrt(dx * dx + dy * dy);
        e[0] = x[0] - k * dy, e[1] = y[0] + k * dx;
        e[2] = x[0] + k * dy, e[3] = y[0] - k * dx;
        dx = x[2] - x[3], dy = y[2] - y[3];
        k = h * KvInvSqrt(dx * dx + dy * dy);
        e[4] = x[3] - k * dy, e[5] = y[3] + k * dx;
        e[6] = x[3] + k * dy, e[7] = y[3] - k * dx;
        ends = e;
    }
    info->curve(out, info, s, ends);
}

void StrokeQuadratic(IKvPolygon* out, KvVDPLineInfo* info, KvVDPLineState* s, const float* x, const float* y)
{
    const float cx[4] = {x[0], x[0] + (x[1] - x[0]) * (2.0f / 3.0f), x[2] + (x[1] - x[2]) * (2.0f / 3.0f), x[2]};
    const float cy[4] = {y[0], y[0] + (y[1] - y[0]) * (2.0f / 3.0f), y[2] + (y[1] - y[2]) * (2.0f / 3.0f), y[2]};
    info->cubic(out, info, s, cx, cy);
}
