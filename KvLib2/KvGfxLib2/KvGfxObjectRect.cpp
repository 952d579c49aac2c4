/*
 * Keeps a shape both as a point array and as its bounding rectangle while it is set, copied and
 * transformed. An axis-aligned shape takes its corners from the bounds; a point list takes its
 * bounds from the points. Some kinds of transform preserve the first form, the others switch to
 * the second, which then lasts until a rectangle is set or assigned. The inscribed rectangle comes
 * straight from the bounds in the first form and from the geometry of the edges in the second.
 */
#include "KvGfxLib2/KvGfxObjectRect.h"

#include <cmath>
#include <initializer_list>

#include "KvUtil2/KvMatrixList.h"

KvGfxObjectRect::KvGfxObjectRect() : m_kind(kAxisAligned), m_bounds(0, 0, 0, 0), m_points(nullptr), m_count(0) {}

// Delegating first makes m_points null, which the assignment needs because Resize deletes the old
// array.
KvGfxObjectRect::KvGfxObjectRect(const KvGfxObjectRect& other) : KvGfxObjectRect()
{
    *this = other;
}

KvGfxObjectRect& KvGfxObjectRect::operator=(const KvGfxObjectRect& other)
{
    if (this == &other)
        return *this;
    // The points are copied into an array of this object's own; sharing the pointer would delete
    // it twice.
    if (other.m_kind == kPoints) {
        SetPoints(other.m_points, other.m_count);
    } else {
        m_kind = kAxisAligned;
        m_bounds = other.m_bounds;
        RebuildCorners();
    }
    return *this;
}

KvGfxObjectRect::~KvGfxObjectRect()
{
    delete[] m_points;
}

// Keeps the array when the count is unchanged, otherwise replaces it and loses the old points. The
// source given to SetPoints must therefore not be this object's own array unless n stays the same.
void KvGfxObjectRect::Resize(int n)
{
    if (n == m_count && (m_points || n == 0))
        return;
    delete[] m_points;
    m_points = n > 0 ? new KvFloatPoint[n]() : nullptr;
    m_count = n;
}

void KvGfxObjectRect::RebuildCorners()
{
    Resize(4);
    m_points[0].Set(m_bounds.left, m_bounds.top);
    m_points[1].Set(m_bounds.right, m_bounds.top);
    m_points[2].Set(m_bounds.right, m_bounds.bottom);
    m_points[3].Set(m_bounds.left, m_bounds.bottom);
}

void KvGfxObjectRect::SetRect(const KvRect& r)
{
    SetRect(KvFloatRect(r));
}

void KvGfxObjectRect::SetRect(const KvFloatRect& r)
{
    m_bounds = r;
    m_kind = kAxisAligned;
    RebuildCorners();
}

void KvGfxObjectRect::SetRectCentred(const KvRect& r)
{
    SetRectCentred(KvFloatRect(r));
}

// Moves the rectangle so that its centre lies at the origin: 10 to 30 across becomes -10 to 10.
void KvGfxObjectRect::SetRectCentred(const KvFloatRect& r)
{
    m_bounds = r;
    KvFloatPoint centre = r.GetCenter();
    m_bounds -= centre;
    m_kind = kAxisAligned;
    RebuildCorners();
}

void KvGfxObjectRect::SetPoints(const KvFloatPoint* points, int n)
{
    if (n < 0)
        n = 0;
    Resize(n);
    for (int i = 0; i < n; ++i)
        m_points[i] = points[i];
    m_kind = kPoints;
    m_bounds.SetBounds(m_points, n);
}

void KvGfxObjectRect::SetPoints(const KvPoint* points, int n)
{
    if (n < 0)
        n = 0;
    Resize(n);
    for (int i = 0; i < n; ++i)
        m_points[i] = KvFloatPoint(points[i]);
    m_kind = kPoints;
    m_bounds.SetBounds(m_points, n);
}

void KvGfxObjectRect::Transform(const KvMatrixList& m)
{
    DWORD kind = m.GetKind();
    // For this kind the offset is added to the bounds and the corners follow from them, so no
    // point is transformed.
    if (m_kind == kAxisAligned && kind == 1) {
        KvFloatPoint t;
        m.GetTranslation(&t);
        m_bounds += t;
        RebuildCorners();
        return;
    }
    // Corners may change sides, so the bounds are taken again from the minima and maxima: x from
    // 10 to 20 scaled by -1 gives -10 and -20, and left becomes -20.
    if (m_kind == kAxisAligned && (kind == 0 || kind == 2)) {
        RebuildCorners();
        m.TransformPoints(m_points, 4);
        KvFloatRect b(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y);
        for (int i = 1; i < 4; ++i) {
            if (m_points[i].x < b.left)
                b.left = m_points[i].x;
            if (m_points[i].x > b.right)
                b.right = m_points[i].x;
            if (m_points[i].y < b.top)
                b.top = m_points[i].y;
            if (m_points[i].y > b.bottom)
                b.bottom = m_points[i].y;
        }
        m_bounds = b;
        return;
    }
    // A rectangle's corners are already in m_points, so it turns into a point list without further
    // setup.
    if (m_count > 0)
        m.TransformPoints(m_points, m_count);
    m_bounds.SetBounds(m_points, m_count);
    m_kind = kPoints;
}

KvRect KvGfxObjectRect::GetOuterRect() const
{
    return m_bounds.GetOuterRect();
}

namespace {

// The point at fraction f along the edge from a to b.
KvFloatPoint PointAlong(const KvFloatPoint& a, const KvFloatPoint& b, float f)
{
    // The ends are returned exactly, without the rounding of the trigonometry below.
    if (f == 0.0f)
        return a;
    if (f == 1.0f)
        return b;
    double dx = b.x - a.x, dy = b.y - a.y;
    double angle = std::atan2(dy, dx);
    double length = std::sqrt(dx * dx + dy * dy);
    double along = f * length;
    return KvFloatPoint((float)(a.x + std::cos(angle) * along), (float)(a.y + std::sin(angle) * along));
}

void SortFour(float* v)
{
    // Each pass orders the pairs 0-1 and 2-3, then 1-2; two passes are enough for four values.
    // 4,3,2,1 becomes 3,1,4,2 and then 1,2,3,4.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i : {0, 2, 1})
            if (v[i] > v[i + 1]) {
                float t = v[i];
                v[i] = v[i + 1];
                v[i + 1] = t;
            }
    }
}

} // namespace

KvRect KvGfxObjectRect::GetInscribedRect() const
{
    if (m_kind == kAxisAligned)
        return m_bounds.GetInnerRect();
    if (m_count != 4)
        return KvRect();
    const KvFloatPoint* p = m_points;
    int t = 0;
    LONG minimum = 0x7FFFFFFF;
    for (int i = 0; i < 4; ++i)
        if (p[i].y < (float)minimum) {
            t = i;
            minimum = (LONG)p[i].y;
        }
    const KvFloatPoint& p0 = p[t];
    const KvFloatPoint& p1 = p[(t + 1) & 3];
    const KvFloatPoint& p2 = p[(t + 2) & 3];
    // With the corners in clockwise order, a1 is the direction of the first edge and a2 that of
    // the second turned back by a right angle. Equal angles thus mean a right-angled corner,
    // within 0.01 radians.
    double dx1 = p1.x - p0.x, dy1 = p1.y - p0.y;
    double a1 = std::atan2(dy1, dx1);
    double l1 = std::sqrt(dx1 * dx1 + dy1 * dy1);
    double dy2 = p2.y - p1.y, dx2 = p1.x - p2.x;
    double a2 = std::atan2(dx2, dy2);
    double l2 = std::sqrt(dx2 * dx2 + dy2 * dy2);
    if (!(std::fabs(a2 - a1) < 0.01))
        return KvRect();
    // Longer side over shorter. One zero side gives infinity and two give NaN; the negated test
    // turns both away with an empty rectangle.
    double ratio = l2 <= l1 ? l1 / l2 : l2 / l1;
    if (!(ratio < 4.0))
        return KvRect();
    // The fraction falls from 1 for a level first edge to 0 for a vertical one. The diamond
    // (10,0), (20,10), (10,20), (0,10) has a1 at 45 degrees, so f is 0.5 and the edge points are
    // (15,5), (15,15), (5,15), (5,5).
    float f = (float)(1.0 - a1 / 1.570796327);
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        KvFloatPoint q = PointAlong(p[i], p[(i + 1) & 3], f);
        xs[i] = q.x;
        ys[i] = q.y;
    }
    SortFour(xs);
    SortFour(ys);
    // The middle two values of each axis bound the result, with one pixel added at the right and
    // bottom: the diamond above gives 5 to 16 both ways.
    return KvFloatRect(xs[1], ys[1], xs[2] + 1.0f, ys[2] + 1.0f).GetInnerRect();
}
