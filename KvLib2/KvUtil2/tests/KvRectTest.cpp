/*
 * Pins down the arithmetic of the integer and float rectangles and points with small worked cases.
 * The integer checks go largely through a helper that takes a platform RECT, which a KvRect can be
 * passed as directly; float results are compared with the types' own equality. The cases settle
 * the conventions that callers depend on: right and bottom edges lie outside the area, the empty
 * rectangle is one particular value, and conversions between float and integer follow fixed
 * rounding rules.
 */
#include "KvUtil2/KvRect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace {

void ExpectRect(const RECT& r, LONG l, LONG t, LONG rr, LONG b)
{
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST(KvRect, LayoutMatchesThePlatformRecords)
{
    // The platform reads these records by position, so a virtual method or an added field would
    // break their use; 16 is four 4-byte floats and 8 is two.
    static_assert(offsetof(KvRect, left) == 0 && offsetof(KvRect, bottom) == 12);
    static_assert(sizeof(KvFloatRect) == 16 && sizeof(KvFloatPoint) == 8);
    KvRect r(1, 2, 3, 4);
    RECT* asRect = &r;  // passed to platform calls as it is
    ExpectRect(*asRect, 1, 2, 3, 4);
    RECT copy;
    EXPECT_EQ(r.CopyTo(&copy), &copy);
    ExpectRect(copy, 1, 2, 3, 4);
}

TEST(KvRect, EmptyIsOnlyTheDefaultValue)
{
    KvRect r;
    ExpectRect(r, 0, 0, -1, -1);
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(r.Width(), -1);
    // No area is not the same as empty: only right and bottom of -1 with left and top of 0 are
    // shown to count, so code that cares about area must look at the width and height.
    EXPECT_FALSE(KvRect(5, 5, 5, 5).IsEmpty());
    EXPECT_FALSE(KvRect(0, 0, 0, 0).IsEmpty());
    r.Set(1, 1, 2, 2);
    r.SetEmpty();
    EXPECT_TRUE(r.IsEmpty());
}

TEST(KvRect, IntersectUnionContains)
{
    KvRect a(0, 0, 10, 10);
    // The larger left and top and the smaller right and bottom win: max(0, 5) = 5, max(0, -5) = 0,
    // min(10, 20) = 10, min(10, 8) = 8.
    EXPECT_TRUE(a.Intersect(KvRect(5, -5, 20, 8)));
    ExpectRect(a, 5, 0, 10, 8);

    KvRect disjoint(0, 0, 10, 10);
    EXPECT_FALSE(disjoint.Intersect(KvRect(20, 20, 30, 30)));
    // A failed intersection leaves four zeros, which is not the empty value, so the return value
    // is what tells the caller.
    ExpectRect(disjoint, 0, 0, 0, 0);
    EXPECT_FALSE(disjoint.IsEmpty());

    KvRect touching(0, 0, 10, 10);
    EXPECT_FALSE(touching.Intersect(KvRect(10, 0, 20, 10)));  // zero width is no area

    KvRect both;
    EXPECT_TRUE(both.IntersectRects(KvRect(0, 0, 4, 4), KvRect(2, 2, 6, 6)));
    ExpectRect(both, 2, 2, 4, 4);
    KvRect self(0, 0, 4, 4);
    EXPECT_TRUE(self.IntersectRects(KvRect(1, 1, 9, 9), self));  // aliasing its own argument
    ExpectRect(self, 1, 1, 4, 4);

    KvRect u(0, 0, 5, 5);
    u.Union(KvRect());  // the empty value takes part as it is
    ExpectRect(u, 0, 0, 5, 5);
    // The smaller left and top and the larger right and bottom win, each on its own: -3 and 9 come
    // from the argument, 0 and 5 from u.
    u.Union(KvRect(-3, 2, 4, 9));
    ExpectRect(u, -3, 0, 5, 9);

    KvRect outer(0, 0, 10, 10);
    EXPECT_TRUE(outer.Contains(KvRect(0, 0, 10, 10)));
    EXPECT_FALSE(outer.Contains(KvRect(0, 0, 11, 10)));
    // Left and top edges belong to the rectangle, right and bottom do not: x = 10 is already
    // outside a width of 10.
    EXPECT_TRUE(outer.PtInRect(KvPoint(0, 9)));
    EXPECT_FALSE(outer.PtInRect(KvPoint(10, 0)));
}

TEST(KvRect, MovesAndNormalizes)
{
    KvRect r(1, 2, 3, 4);
    r.Offset(10, 20);
    ExpectRect(r, 11, 22, 13, 24);
    r -= KvPoint(10, 20);
    ExpectRect(r, 1, 2, 3, 4);
    // Each side moves outward, so the width grows by twice the amount: 2 + 2 * 1 = 4, and the
    // height 2 + 2 * 2 = 6.
    r.Inflate(1, 2);
    ExpectRect(r, 0, 0, 4, 6);
    EXPECT_EQ(r.Area(), 24);
    KvRect flipped(5, 6, 1, 2);
    flipped.Normalize();
    ExpectRect(flipped, 1, 2, 5, 6);
}

TEST(KvRect, FitAspect)
{
    struct {
        KvRect start;
        LONG x, y;
        bool centre;
        KvRect expected;
    } cases[] = {
        {KvRect(0, 0, 100, 50), 1, 1, true, KvRect(25, 0, 75, 50)},
        {KvRect(0, 0, 100, 50), 1, 1, false, KvRect(0, 0, 50, 50)},
        {KvRect(0, 0, 50, 100), 1, 1, true, KvRect(0, 25, 50, 75)},
        {KvRect(0, 0, 101, 50), 1, 1, true, KvRect(25, 0, 75, 50)},  // (101 - 50) >> 1
        {KvRect(0, 0, 100, 50), 2, 1, true, KvRect(0, 0, 100, 50)},  // already fits: never grows
        {KvRect(0, 0, 100, 50), 1, 0, false, KvRect(0, 0, 0, 0)},    // y of 0: both sizes collapse
    };
    for (const auto& c : cases) {
        KvRect r = c.start;
        // The side that is too long for x:y shrinks and the other stays: 100x50 at 1:1 becomes 50
        // wide, and centring moves it by (100 - 50) >> 1 = 25. At a width of 101 the odd pixel is
        // left on the right.
        r.FitAspect(c.x, c.y, c.centre);
        EXPECT_EQ(r, c.expected) << c.start.right << "x" << c.start.bottom << " " << c.x << ":" << c.y;
    }
}

TEST(KvRect, MoveInside)
{
    KvRect r(90, -10, 120, 20);
    // The size of 30 by 30 is kept: the right edge is 20 too far, so x moves by -20, and the top
    // is 10 too high, so y moves by 10.
    r.MoveInside(KvRect(0, 0, 100, 100), false);
    ExpectRect(r, 70, 0, 100, 30);

    KvRect big(-5, -5, 150, 20);
    big.MoveInside(KvRect(0, 0, 100, 100), false);
    ExpectRect(big, -55, 0, 100, 25);  // aligned with the right edge before any clip
    // With the flag set, what still sticks out after the move is cut off, here the 55 columns left
    // of 0.
    big.MoveInside(KvRect(0, 0, 100, 100), true);
    ExpectRect(big, 0, 0, 100, 25);

    KvFloatRect f(90.0f, -10.0f, 120.0f, 20.0f);
    f.MoveInside(KvFloatRect(0.0f, 0.0f, 100.0f, 100.0f), false);
    EXPECT_EQ(f, KvFloatRect(70.0f, 0.0f, 100.0f, 30.0f));
}

TEST(KvFloatRect, CoveringAndInnerIntegerRects)
{
    struct {
        KvFloatRect f;
        KvRect outer, inner;
    } cases[] = {
        {KvFloatRect(0.5f, 0.5f, 10.5f, 10.5f), KvRect(0, 0, 11, 11), KvRect(1, 1, 10, 10)},
        {KvFloatRect(1.0f, 1.0f, 2.0f, 2.0f), KvRect(1, 1, 2, 2), KvRect(1, 1, 2, 2)},
        {KvFloatRect(0.002f, -0.002f, 3.4f, 3.6f), KvRect(0, -1, 4, 4), KvRect(1, 0, 3, 3)},
        {KvFloatRect(-1.5f, -2.5f, 1.0f, 2.0f), KvRect(-2, -3, 1, 2), KvRect(-1, -2, 1, 2)},
    };
    for (const auto& c : cases) {
        // The outer rectangle rounds left and top down and right and bottom up; the inner one does
        // the reverse. With a bias of 0.499 before rounding to nearest, 0.5 - 0.499 = 0.001 gives
        // 0 and 10.5 + 0.499 = 10.999 gives 11.
        EXPECT_EQ(c.f.GetOuterRect(), c.outer) << c.f.left << "," << c.f.top;
        KvRect inner;
        c.f.GetInnerRect(&inner);
        EXPECT_EQ(inner, c.inner) << c.f.left << "," << c.f.top;
    }
    // Exact halves after the bias round to even, not away from zero.
    const float bias = 0.499f;
    float half = 0.5f + bias, oneAndHalf = 1.5f + bias;
    // Taking the bias off again must give exact halves in float, or the checks below would not
    // test a tie at all. The ties then go to the even neighbour: 0.5 to 0 and 1.5 to 2.
    ASSERT_EQ(half - bias, 0.5f);
    ASSERT_EQ(oneAndHalf - bias, 1.5f);
    KvRect out;
    KvFloatRect(half, oneAndHalf, 0.0f, 0.0f).GetOuterRect(out);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.top, 2);
    // Values out of the 32-bit range and NaN give the processor's integer indefinite.
    EXPECT_EQ(KvFloatRect(-1e20f, 0.0f, NAN, 0.0f).GetOuterRect(), KvRect((LONG)0x80000000u, 0, (LONG)0x80000000u, 0));
}

TEST(KvFloatRect, UnionIntersectBounds)
{
    KvFloatRect none;
    // With the flag set, a rectangle of zeros adopts the argument whole; without it, the zeros
    // take part and pull left and top to the origin.
    none.Union(KvFloatRect(500.0f, 600.0f, 700.0f, 800.0f), true);
    EXPECT_EQ(none, KvFloatRect(500.0f, 600.0f, 700.0f, 800.0f));
    KvFloatRect zero;
    zero.Union(KvFloatRect(500.0f, 600.0f, 700.0f, 800.0f), false);
    EXPECT_EQ(zero, KvFloatRect(0.0f, 0.0f, 700.0f, 800.0f));

    KvFloatRect u;
    u.SetUnion(KvFloatRect(0.0f, 1.0f, 2.0f, 3.0f), KvFloatRect(-1.0f, 2.0f, 1.0f, 5.0f));
    EXPECT_EQ(u, KvFloatRect(-1.0f, 1.0f, 2.0f, 5.0f));

    KvFloatRect i(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_TRUE(i.Intersect(KvFloatRect(0.5f, 0.5f, 2.0f, 2.0f)));
    EXPECT_EQ(i, KvFloatRect(0.5f, 0.5f, 1.0f, 1.0f));
    // The left edge would be max(0.5, 1) = 1 and the right min(1, 2) = 1, which leaves no width,
    // so the result is reset to the default.
    EXPECT_FALSE(i.Intersect(KvFloatRect(1.0f, 0.0f, 2.0f, 2.0f)));
    EXPECT_EQ(i, KvFloatRect());

    KvFloatPoint pts[] = {{3.0f, -1.0f}, {-2.0f, 4.0f}, {0.5f, 0.5f}};
    KvFloatRect b(9.0f, 9.0f, 9.0f, 9.0f);
    // The old value plays no part. Right and bottom lie one past the largest coordinates, 3 + 1 =
    // 4 and 4 + 1 = 5, and a count of 0 gives the default rectangle.
    b.SetBounds(pts, 3);
    EXPECT_EQ(b, KvFloatRect(-2.0f, -1.0f, 4.0f, 5.0f));
    b.SetBounds(pts, 0);
    EXPECT_EQ(b, KvFloatRect());

    KvFloatRect moved = KvFloatRect(0.0f, 0.0f, 1.0f, 1.0f).OffsetCopy(2.0f, 3.0f);
    EXPECT_EQ(moved, KvFloatRect(2.0f, 3.0f, 3.0f, 4.0f));
    EXPECT_EQ(moved.GetCenter(), KvFloatPoint(2.5f, 3.5f));
    EXPECT_EQ(KvFloatRect(KvRect(1, 2, 3, 4)), KvFloatRect(1.0f, 2.0f, 3.0f, 4.0f));

    KvFloatRect fit(0.0f, 0.0f, 100.0f, 50.0f);
    // The argument supplies only a ratio, here 1:1, and its position and size do not show in the
    // result.
    fit.FitAspect(KvFloatRect(0.0f, 0.0f, 1.0f, 1.0f), true);
    EXPECT_EQ(fit, KvFloatRect(25.0f, 0.0f, 75.0f, 50.0f));
}

TEST(KvPoint, ConversionsTruncateTowardZero)
{
    // Dropping the fraction takes -2.9 to -2, where rounding down would give -3.
    EXPECT_EQ(KvPoint(KvFloatPoint(2.9f, -2.9f)), KvPoint(2, -2));
    EXPECT_EQ(KvPoint(5, 7) - KvPoint(1, 2), KvPoint(4, 5));
    KvFloatPoint f(KvPoint(-3, 4));
    EXPECT_EQ(f, KvFloatPoint(-3.0f, 4.0f));
    // NaN differs from itself, so two points with the same NaN coordinate are unequal.
    EXPECT_TRUE(KvFloatPoint(NAN, 0.0f) != KvFloatPoint(NAN, 0.0f));
}

}  // namespace
