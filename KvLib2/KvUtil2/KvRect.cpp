/*
 * Does the rectangle arithmetic that is too long for the header: intersection, union, normalising,
 * aspect fitting, moving inside bounds, and rounding float edges to integers. Integer and float
 * rectangles share templates for intersecting, normalising and moving, so a change there alters
 * both kinds. Union and aspect fitting are written out for each, the integer form using 64-bit
 * products. Methods change the rectangle they are called on, except the outer and inner
 * conversions, which return a new one.
 */
#include "KvUtil2/KvRect.h"

#include "platform/win32/KvWinKernel.h"

#include <algorithm>
#include <cmath>

namespace {

// Round half to even, as the processor's default rounding mode does; values outside the 32-bit
// range and NaN give 0x80000000 like the processor's integer store.
LONG RoundNearest(float v)
{
    float r = std::nearbyint(v);
    // Negated so that NaN, which fails both comparisons, takes this branch too. The upper bound is
    // exclusive because 2147483647 has no exact float value.
    if (!(r >= -2147483648.0f && r < 2147483648.0f))
        return (LONG)0x80000000u;
    return (LONG)r;
}

// Just under half, so an edge on a whole number stays put: 20.0 + 0.499 rounds to 20, while 20.2 +
// 0.499 = 20.699 rounds to 21.
const float kEdgeBias = 0.499f;

// Keeps the size while moving. The bottom and right tests come last and so win when the rectangle
// is larger than the bounds: 2 to 15 within 0 to 10 moves to -3 to 10, and only clip cuts it to 0
// to 10.
template <class R, class V>
void MoveRectInside(R& r, const R& bounds, bool clip)
{
    if (r.top < bounds.top) {
        V d = bounds.top - r.top;
        r.top += d;
        r.bottom += d;
    }
    if (r.bottom > bounds.bottom) {
        V d = r.bottom - bounds.bottom;
        r.top -= d;
        r.bottom -= d;
    }
    if (r.left < bounds.left) {
        V d = bounds.left - r.left;
        r.left += d;
        r.right += d;
    }
    if (r.right > bounds.right) {
        V d = r.right - bounds.right;
        r.left -= d;
        r.right -= d;
    }
    if (clip) {
        r.left = std::max(r.left, bounds.left);
        r.top = std::max(r.top, bounds.top);
        r.right = std::min(r.right, bounds.right);
        r.bottom = std::min(r.bottom, bounds.bottom);
    }
}

// Larger left and top, smaller right and bottom; without area the four values become 0.
template <class R>
bool IntersectRect(R& r, const R& other)
{
    r.left = std::max(r.left, other.left);
    r.top = std::max(r.top, other.top);
    r.right = std::min(r.right, other.right);
    r.bottom = std::min(r.bottom, other.bottom);
    // Edges that merely touch give a difference of 0 and count as no intersection.
    if (r.right - r.left > 0 && r.bottom - r.top > 0)
        return true;
    r.left = r.top = r.right = r.bottom = 0;
    return false;
}

// The empty value (0, 0, -1, -1) becomes (-1, -1, 0, 0), which IsEmpty no longer accepts.
template <class R>
void NormalizeRect(R& r)
{
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
}

}  // namespace

KvPoint::KvPoint(const KvFloatPoint& p) : POINT{KvFtolf(p.x), KvFtolf(p.y)} {}

bool KvRect::Intersect(const RECT& other)
{
    KvRect o(other);
    return IntersectRect(*this, o);
}

bool KvRect::IntersectRects(const RECT& a, const RECT& b)
{
    // Copied first, since b may be this very rectangle, which the assignment overwrites.
    RECT second = b;
    *this = a;
    return Intersect(second);
}

// An empty rectangle joined with (10, 10, 20, 20) gives (0, 0, 20, 20), so callers gathering a
// union start from a real rectangle.
void KvRect::Union(const RECT& other)
{
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

void KvRect::Normalize() { NormalizeRect(*this); }

// A zero x or y makes both computed sizes 0, and a rectangle with positive sides collapses to no
// area.
void KvRect::FitAspect(LONG x, LONG y, bool centre)
{
    LONG w = Width(), h = Height();
    // 64-bit products so that large rectangles do not overflow before the division.
    LONG newWidth = y ? (LONG)((LONGLONG)h * x / y) : 0;
    LONG newHeight = x ? (LONG)((LONGLONG)w * y / x) : 0;
    // For 200 by 100 at 4 : 3 the new width is 133 and the new height 150, so only the width
    // shrinks; centred, left moves by 67 >> 1 = 33.
    if (newWidth < w) {
        if (centre)
            left += (w - newWidth) >> 1;
        right = left + newWidth;
    }
    if (newHeight < h) {
        if (centre)
            top += (h - newHeight) >> 1;
        bottom = top + newHeight;
    }
}

void KvRect::MoveInside(const RECT& bounds, bool clip)
{
    KvRect b(bounds);
    MoveRectInside<KvRect, LONG>(*this, b, clip);
}

void KvFloatRect::Union(const KvFloatRect& other, bool zeroIsEmpty)
{
    // Without this, the zeros would pull the union's left and top to the origin when the other
    // lies right of and below it.
    if (zeroIsEmpty && IsZero()) {
        *this = other;
        return;
    }
    SetUnion(*this, other);
}

void KvFloatRect::SetUnion(const KvFloatRect& a, const KvFloatRect& b)
{
    KvFloatRect r(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom));
    *this = r;
}

bool KvFloatRect::Intersect(const KvFloatRect& other) { return IntersectRect(*this, other); }

void KvFloatRect::Normalize() { NormalizeRect(*this); }

void KvFloatRect::SetBounds(const KvFloatPoint* points, int n)
{
    // No points gives the all-zero rectangle, which Union can then treat as empty.
    if (n <= 0 || !points) {
        Set(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Points (1, 2) and (4, 6) give (1, 2, 5, 7).
    Set(minX, minY, maxX + 1.0f, maxY + 1.0f);
}

KvRect KvFloatRect::GetOuterRect() const
{
    return KvRect(RoundNearest(left - kEdgeBias), RoundNearest(top - kEdgeBias), RoundNearest(right + kEdgeBias),
                  RoundNearest(bottom + kEdgeBias));
}

// A left edge of 10.2 becomes 10.699 and rounds to 11; a right edge of 20.2 becomes 19.701 and
// rounds to 20.
KvRect KvFloatRect::GetInnerRect() const
{
    return KvRect(RoundNearest(left + kEdgeBias), RoundNearest(top + kEdgeBias), RoundNearest(right - kEdgeBias),
                  RoundNearest(bottom - kEdgeBias));
}

// Only the aspect rectangle's width and height count, not its position; if either is 0, positive
// sides collapse to 0.
void KvFloatRect::FitAspect(const KvFloatRect& aspect, bool centre)
{
    float w = Width(), h = Height();
    float x = aspect.Width(), y = aspect.Height();
    float newWidth = y != 0.0f ? h * x / y : 0.0f;
    float newHeight = x != 0.0f ? w * y / x : 0.0f;
    if (newWidth < w) {
        if (centre)
            left += (w - newWidth) / 2.0f;
        right = left + newWidth;
    }
    if (newHeight < h) {
        if (centre)
            top += (h - newHeight) / 2.0f;
        bottom = top + newHeight;
    }
}

void KvFloatRect::MoveInside(const KvFloatRect& bounds, bool clip)
{
    MoveRectInside<KvFloatRect, float>(*this, bounds, clip);
}
