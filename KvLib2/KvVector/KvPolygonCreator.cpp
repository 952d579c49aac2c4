/*
 * Each shape is worked out as a list of points with a type byte apiece and appended to the
 * caller's polygon as one contour, or two for a frame. Rectangles, ellipses and corner bands go in
 * point by point through an editable contour; regular polygons, stars and curves ask for a plain
 * contour of known size and write straight into its arrays. A curved stretch is a start point, two
 * cubic controls and an end point marked as a line-to. The class keeps no state between calls, so
 * the calls need no order.
 */
#include "KvVector/KvPolygonCreator.h"

#include <cmath>
#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvPolygonCreator, 0x2B03081E, 0xBED8, 0x4728, 0xAD, 0xA6, 0x20, 0x13, 0x94, 0x52, 0xEA, 0xCE);
KV_DEFINE_GUID(CLSID_KvPolygonCreator, 0x5790C2EF, 0xFD14, 0x48F1, 0xBF, 0x60, 0x0F, 0xFB, 0xEF, 0x29, 0xAD, 0xBB);

namespace {

// The point types, short for the tables below.
constexpr BYTE kMove = KV_PT_MOVETO_CLOSED, kOpen = KV_PT_MOVETO_OPEN, kLine = KV_PT_LINETO, kCubic = KV_PT_CUBIC;

constexpr float kTwoPi = 6.2831855f;

struct Pt {
    float x, y;
};

// A negative d shrinks the rectangle, and the result is not normalised: a side from 0 to 10 shrunk
// by 6 runs from 6 to 4.
KvFloatRect Inflated(const KvFloatRect& r, float d)
{
    return KvFloatRect(r.left - d, r.top - d, r.right + d, r.bottom + d);
}

KvFloatRect Normalized(const KvFloatRect& r)
{
    KvFloatRect n = r;
    if (n.left > n.right)
        std::swap(n.left, n.right);
    if (n.top > n.bottom)
        std::swap(n.top, n.bottom);
    return n;
}

// A new editable contour of the polygon, filled one point at a time (each point gets an id).
void AddEditablePoints(KvInterfacePtr<IKvPolygon>& polygon, const Pt* pts, const BYTE* types, DWORD n)
{
    KvInterfacePtr<IKvContour> contour = polygon->NewContourEx(true);
    if (!contour.IsValid())
        return;
    for (DWORD i = 0; i < n; ++i)
        contour->AddPoint(pts[i].x, pts[i].y, types[i]);
}

// A new plain contour of n points with ids; its arrays are handed back for writing.
bool AddPlainContour(KvInterfacePtr<IKvPolygon>& polygon, DWORD n, float*& x, float*& y, BYTE*& t)
{
    // Cleared first, so that arrays the call does not hand back show as null in the test below.
    x = nullptr;
    y = nullptr;
    t = nullptr;
    polygon->AddContour(&x, &y, &t, n, true, false);
    return x && y && t;
}

void SinCos(float& s, float& c, float angle)
{
    s = (float)std::sin((double)angle);
    c = (float)std::cos((double)angle);
}

int Trunc(double v)
{
    return (int)v;  // toward zero, as the integer curves are specified
}

}  // namespace

bool KvPolygonCreator::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonCreator>(this, iid, IID_IKvPolygonCreator, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPolygonCreator::BuildRectangle(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& r)
{
    if (!polygon.IsValid())
        return;
    const Pt pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    const BYTE types[4] = {KV_PT_MOVETO_CLOSED, KV_PT_LINETO, KV_PT_LINETO, KV_PT_LINETO};
    AddEditablePoints(polygon, pts, types, 4);
}

// Rewrites an existing contour in place. With setTypes false only the coordinates change, which
// suits a contour whose types were set by an earlier call.
void KvPolygonCreator::SetRoundedRectangle(KvInterfacePtr<IKvContour>& contour, const KvFloatRect& r,
                                           const KvFloatPoint& radii, bool setTypes)
{
    if (!contour.IsValid())
        return;
    float* x;
    float* y;
    BYTE* t;
    DWORD count;
    contour->GetArraysForWrite(&x, &y, &t, &count, true);
    // A contour with fewer than 16 points is left untouched, since the loop below writes all 16
    // without further checks.
    if (count < 16)
        return;
    float L = r.left, T = r.top, R = r.right, B = r.bottom;
    // Radii are held between 0 and the side length. A frame's inner radius can arrive negative,
    // such as 3 - 5 = -2, and becomes 0, which draws square corners.
    float rx = radii.x < 0 ? 0 : radii.x;
    float ry = radii.y < 0 ? 0 : radii.y;
    if (rx > R - L)
        rx = R - L;
    if (ry > B - T)
        ry = B - T;
    // Distance of a control point from the corner: 0.45 of the radius leaves 0.55 between it and
    // the point where the arc starts, close to a quarter ellipse. A radius of 20 puts the controls
    // 9 from the corner and 11 from the arc's end.
    float kx = 0.45f * rx, ky = 0.45f * ry;
    const Pt pts[16] = {{L, B - ry},      {L, B - ky},      {L + kx, B},      {L + rx, B},
                        {R - rx, B},      {R - kx, B},      {R, B - ky},      {R, B - ry},
                        {R, T + ry},      {R, T + ky},      {R - kx, T},      {R - rx, T},
                        {L + rx, T},      {L + kx, T},      {L, T + ky},      {L, T + ry}};
    // The walk goes from the left side along the bottom, up the right and back along the top. Each
    // corner takes four points; the left side itself is the closing edge from the last point to
    // the first.
    static const BYTE types[16] = {kMove, kCubic, kCubic, kLine, kLine, kCubic, kCubic, kLine,
                                   kLine, kCubic, kCubic, kLine, kLine, kCubic, kCubic, kLine};
    for (int i = 0; i < 16; ++i) {
        x[i] = pts[i].x;
        y[i] = pts[i].y;
        if (setTypes)
            t[i] = types[i];
    }
}

void KvPolygonCreator::BuildRoundedRectangle(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                             const KvFloatPoint& radii)
{
    if (!polygon.IsValid())
        return;
    KvInterfacePtr<IKvContour> contour = polygon->NewContourEx(true);
    if (!contour.IsValid())
        return;
    // The contour must have its 16 points before the call below, which returns without writing
    // when there are fewer.
    contour->SetCount(16, true);
    SetRoundedRectangle(contour, rect, radii, true);
}

void KvPolygonCreator::BuildEllipse(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& r)
{
    if (!polygon.IsValid())
        return;
    float L = r.left, T = r.top, R = r.right, B = r.bottom;
    // 0.225 of the full width is 0.45 of the half width, the same control distance as the rounded
    // corners use.
    float kx = (R - L) * 0.225f, ky = (B - T) * 0.225f;
    float cx = (L + R) / 2, cy = (T + B) / 2;
    // Runs left, bottom, right, top, the opposite way round to BuildRectangle, which matters where
    // the two share a polygon filled by winding. The last point repeats the first to end the
    // fourth arc.
    const Pt pts[13] = {{L, cy},      {L, B - ky}, {L + kx, B}, {cx, B},     {R - kx, B}, {R, B - ky}, {R, cy},
                        {R, T + ky},  {R - kx, T}, {cx, T},     {L + kx, T}, {L, T + ky}, {L, cy}};
    const BYTE types[13] = {kMove,  kCubic, kCubic, kLine,  kCubic, kCubic, kLine,
                            kCubic, kCubic, kLine,  kCubic, kCubic, kLine};
    AddEditablePoints(polygon, pts, types, 13);
}

void KvPolygonCreator::BuildRegularPolygon(KvInterfacePtr<IKvPolygon>& polygon, DWORD, DWORD corners)
{
    float* x;
    float* y;
    BYTE* t;
    // AddPlainContour stands last because it changes the polygon: a refused corner count must not
    // leave a contour behind.
    if (!polygon.IsValid() || corners == 0 || corners > kMaxCorners || !AddPlainContour(polygon, corners, x, y, t))
        return;
    x[0] = 0;
    y[0] = -50;
    t[0] = KV_PT_MOVETO_CLOSED;
    float step = kTwoPi / (float)corners;
    // An even count starts half a step round, so that an edge rather than a corner faces negative
    // y. Four corners start at about (35.4, -35.4) and give a square with sides parallel to the
    // axes; three start at (0, -50).
    if (corners % 2 == 0) {
        float s, c;
        SinCos(s, c, step * 0.5f);
        x[0] = -s * -50.0f;
        y[0] = c * -50.0f;
    }
    float angle = 0;
    for (DWORD i = 1; i < corners; ++i) {
        angle += step;
        // Each corner is the first one rotated by the running angle, not the previous corner
        // rotated again, so rounding in the coordinates does not build up.
        double c = std::cos((double)angle), s = std::sin((double)angle);
        x[i] = (float)(c * x[0] - s * y[0]);
        y[i] = (float)(c * y[0] + s * x[0]);
        t[i] = KV_PT_LINETO;
    }
}

void KvPolygonCreator::BuildStar(KvInterfacePtr<IKvPolygon>& polygon, DWORD, DWORD points, DWORD)
{
    float* x;
    float* y;
    BYTE* t;
    // The limit applies to the star's points; the contour holds twice as many, an outer and an
    // inner one in turn.
    if (!polygon.IsValid() || points == 0 || points > kMaxCorners || !AddPlainContour(polygon, points * 2, x, y, t))
        return;
    x[0] = 0;
    y[0] = -50;
    t[0] = KV_PT_MOVETO_CLOSED;
    float inner = points == 3 ? -15.0f : -25.0f;
    float step = kTwoPi / (float)points;
    float s0, c0;
    SinCos(s0, c0, step * 0.5f);
    // The first inner point lies half a step past the first outer one. With five points that is 36
    // degrees, at about (14.7, -20.2).
    x[1] = -inner * s0;
    y[1] = inner * c0;
    t[1] = KV_PT_LINETO;
    float angle = 0;
    // Even indices take the outer point at (0, -50) and odd ones the first inner point, both
    // rotated by the same angle.
    for (DWORD i = 2; i < points * 2; i += 2) {
        angle += step;
        double c = std::cos((double)angle), s = std::sin((double)angle);
        x[i] = (float)(-s * -50.0);
        y[i] = (float)(c * -50.0);
        x[i + 1] = (float)(c * x[1] - s * y[1]);
        y[i + 1] = (float)(c * y[1] + s * x[1]);
        t[i] = KV_PT_LINETO;
        t[i + 1] = KV_PT_LINETO;
    }
}

// The width is centred on the rectangle's edge, half outside and half inside. While the rectangle
// is larger than the width, both contours run the same way, so the inner one is a hole under
// even-odd filling but not under nonzero winding.
void KvPolygonCreator::BuildRectangleFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                           const float& width)
{
    float h = width / 2;
    BuildRectangle(polygon, Inflated(rect, h));
    BuildRectangle(polygon, Inflated(rect, -h));
}

void KvPolygonCreator::BuildEllipseFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                         const float& width)
{
    float h = width / 2;
    BuildEllipse(polygon, Inflated(rect, h));
    BuildEllipse(polygon, Inflated(rect, -h));
}

void KvPolygonCreator::BuildRoundedRectangleFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                                  const float& width, const KvFloatPoint& radii)
{
    float h = width / 2;
    // Moving the edge by h and changing the radius by h keeps both arcs on the same centre, so the
    // band has even thickness round the corners.
    BuildRoundedRectangle(polygon, Inflated(rect, h), KvFloatPoint(radii.x + h, radii.y + h));
    BuildRoundedRectangle(polygon, Inflated(rect, -h), KvFloatPoint(radii.x - h, radii.y - h));
}

void KvPolygonCreator::BuildCornerBand(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                       const DWORD& kind, const float& width)
{
    if (!polygon.IsValid())
        return;
    float h = width / 2;
    KvFloatRect o = Inflated(rect, h), in = Inflated(rect, -h);
    float oL = o.left, oT = o.top, oR = o.right, oB = o.bottom;
    float iL = in.left, iT = in.top, iR = in.right, iB = in.bottom;
    // Kinds 0 and 4 follow left and top, 1 and 5 top and right, 2 and 6 left and bottom, 3 and 7
    // right and bottom. In the mitred set 4 and 7 together make the whole frame, as do 5 and 6.
    // For a rectangle from 0 to 100 and width 10, kind 0 starts (5, 105), (5, 5), (105, 5).
    const Pt bands[8][6] = {
        {{iL, oB}, {iL, iT}, {oR, iT}, {oR, oT}, {oL, oT}, {oL, oB}},
        {{oL, iT}, {iR, iT}, {iR, oB}, {oR, oB}, {oR, oT}, {oL, oT}},
        {{oR, iB}, {iL, iB}, {iL, oT}, {oL, oT}, {oL, oB}, {oR, oB}},
        {{iR, oT}, {iR, iB}, {oL, iB}, {oL, oB}, {oR, oB}, {oR, oT}},
        {{iL, iB}, {iL, iT}, {iR, iT}, {oR, oT}, {oL, oT}, {oL, oB}},
        {{iL, iT}, {iR, iT}, {iR, iB}, {oR, oB}, {oR, oT}, {oL, oT}},
        {{iR, iB}, {iL, iB}, {iL, iT}, {oL, oT}, {oL, oB}, {oR, oB}},
        {{iR, iT}, {iR, iB}, {iL, iB}, {oL, oB}, {oR, oB}, {oR, oT}},
    };
    static const BYTE types[6] = {kMove, kLine, kLine, kLine, kLine, kLine};
    // The contour is added whatever the kind; an unknown kind leaves it empty.
    KvInterfacePtr<IKvContour> contour = polygon->NewContourEx(true);
    if (!contour.IsValid() || kind > 7)
        return;
    for (int i = 0; i < 6; ++i)
        contour->AddPoint(bands[kind][i].x, bands[kind][i].y, types[i]);
}

void KvPolygonCreator::BuildCurve(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect, KvCurveKind kind,
                                  const float& spacing)
{
    if (!polygon.IsValid() || kind > KvCurveSpiral)
        return;
    // The half sizes and the spiral's radius below count on left <= right and top <= bottom.
    KvFloatRect r = Normalized(rect);
    float L = r.left, T = r.top, R = r.right, B = r.bottom;
    int hy = Trunc(B - T) >> 1;
    int hx = Trunc(R - L) >> 1;
    float* x;
    float* y;
    BYTE* t;

    if (kind == KvCurveClosedEllipse) {
        float rx = (R - L) / 2, ry = (B - T) / 2;
        float cx = L + rx, cy = T + ry;
        float kx = 0.55f * rx, ky = 0.55f * ry;
        const Pt pts[12] = {{cx, T},      {cx + kx, T}, {R, cy - ky}, {R, cy},      {R, cy + ky}, {cx + kx, B},
                            {cx, B},      {cx - kx, B}, {L, cy + ky}, {L, cy},      {L, cy - ky}, {cx - kx, T}};
        // Twelve points suffice here: the last two controls have no end point after them, and the
        // edge builder then ends that curve on the first point.
        static const BYTE types[12] = {kMove, kCubic, kCubic, kLine, kCubic, kCubic,
                                       kLine, kCubic, kCubic, kLine, kCubic, kCubic};
        if (!AddPlainContour(polygon, 12, x, y, t))
            return;
        for (int i = 0; i < 12; ++i) {
            x[i] = pts[i].x;
            y[i] = pts[i].y;
            t[i] = types[i];
        }
        return;
    }

    struct IPt {
        int x, y;
        BYTE type;
    };
    // 0.55 in whole numbers, rounded toward zero: 50 gives 27.
    auto k = [](int v) { return v * 550 / 1000; };
    std::vector<IPt> pts;
    // For a rectangle of 100 by 80 at the origin the points are (0, 80), (0, 58), (23, 0), (50,
    // 0), (77, 0), (100, 58), (100, 80).
    if (kind == KvCurveArch) {
        IPt p0{Trunc(L), Trunc(B), kOpen}, p1{Trunc(hx + L), Trunc(T), kLine}, p2{Trunc(R), Trunc(B), kLine};
        pts = {p0,
               {p0.x, p0.y - k(hy), kCubic},
               {p1.x - k(hx), p1.y, kCubic},
               p1,
               {p1.x + k(hx), p1.y, kCubic},
               {p2.x, p0.y - k(hy), kCubic},
               p2};
    } else if (kind == KvCurveSideArch) {
        IPt p0{Trunc(L), Trunc(T), kOpen}, p1{Trunc(R), Trunc(hy + T), kLine}, p2{Trunc(L), Trunc(B), kLine};
        pts = {p0,
               {p0.x + k(hx), p0.y, kCubic},
               {p1.x, p1.y - k(hy), kCubic},
               p1,
               {p1.x, p1.y + k(hy), kCubic},
               {p0.x + k(hx), p2.y, kCubic},
               p2};
    } else if (kind == KvCurveWave) {
        IPt p0{Trunc(L), Trunc(hy + T), kOpen}, p1{Trunc((hx >> 1) + L), Trunc(T), kLine};
        // Both middle controls share the centre x, one at the top and one at the bottom, which
        // carries the wave from its crest at a quarter of the width to its trough at three
        // quarters.
        int p2x = Trunc(hx + L);
        IPt p3{Trunc(R - (hx >> 1)), Trunc(B), kLine}, p4{Trunc(R), Trunc(hy + T), kLine};
        pts = {p0,
               {p0.x + (hx >> 3), p0.y - (hy >> 1), kCubic},
               {p1.x - (hx >> 2), p1.y, kCubic},
               p1,
               {p2x, p1.y, kCubic},
               {p2x, p3.y, kCubic},
               p3,
               {p3.x + (hx >> 2), p3.y, kCubic},
               {p4.x - (hx >> 3), p0.y + (hy >> 1), kCubic},
               p4};
    } else {
        int radius = hx < hy ? hx : hy;
        // The spiral is built a quarter turn at a time, so the turns counted below are quarters.
        // The radius grows by g for each radian: spacing 10 and radius 50 give g = 5, 50 / 7.85 +
        // 1 = 7.4, hence 7 steps.
        float step = kTwoPi * 0.25f;
        float g = spacing > 0 ? spacing * 0.5f : 0.8f;
        double turns = (double)radius / (double)(step * g) + 1.0;
        // Written so that NaN also becomes 1. At least one step is needed, as 3 * n - 2 would wrap
        // round for n = 0.
        if (!(turns >= 1.0))
            turns = 1.0;
        // Applied before the conversion, since a tiny spacing can give a quotient too large for a
        // DWORD.
        if (turns > kMaxSpiralTurns)
            turns = kMaxSpiralTurns;
        DWORD n = (DWORD)turns;
        pts.reserve(3 * n - 2);
        float angle = 0, turned = 0;
        int xp = 0, yp = 0;
        for (DWORD i = 0; i < n; ++i) {
            angle += step;
            turned += step;
            // Only the angle for sine and cosine is wrapped; turned keeps growing because the
            // radius follows from it.
            if (angle > kTwoPi)
                angle -= kTwoPi;
            float rad = g * turned;
            int X = Trunc(std::cos((double)angle) * rad + hx + L);
            int Y = Trunc(std::sin((double)angle) * rad + hy + T);
            if (i == 0) {
                pts.push_back({X, Y, kOpen});
            } else if (i % 2 == 1) {
                // An odd step leaves a point straight above or below the centre, so the arc sets
                // off horizontally and arrives vertically. Even steps after the first do the
                // reverse.
                pts.push_back({Trunc((X - xp) * 0.55 + xp), yp, kCubic});
                pts.push_back({X, Trunc((yp - Y) * 0.55 + Y), kCubic});
                pts.push_back({X, Y, kLine});
            } else {
                pts.push_back({xp, Trunc((Y - yp) * 0.55 + yp), kCubic});
                pts.push_back({Trunc((xp - X) * 0.55 + X), Y, kCubic});
                pts.push_back({X, Y, kLine});
            }
            xp = X;
            yp = Y;
        }
    }
    if (!AddPlainContour(polygon, (DWORD)pts.size(), x, y, t))
        return;
    for (size_t i = 0; i < pts.size(); ++i) {
        x[i] = (float)pts[i].x;
        y[i] = (float)pts[i].y;
        t[i] = pts[i].type;
    }
}
