/*
 * Checks region arithmetic by comparing the exact rectangle lists that each operation leaves. A
 * region is read as horizontal bands, top to bottom, each holding spans from left to right, and
 * touching pieces are fused so that equal areas give equal lists. The tests rely on this form when
 * they compare regions built in different ways. Right and bottom edges are exclusive throughout.
 * The infinite region is a state of its own, and turns into finite rectangles once a part is cut
 * out of it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KvGfxLib2/KvGfxRegion.h"
#include "KvUtil2/KvTransform.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiRegion.h"

namespace {

// Copies the list out, so a result stays usable after the region changes or goes away.
std::vector<KvRect> Rects(const KvGfxRegion& r)
{
    int n = 0;
    const KvRect* rects = r.GetRects(&n);
    return std::vector<KvRect>(rects, rects + n);
}

// Order counts: the same area listed in another sequence, or split differently, is not the same.
bool Same(const std::vector<KvRect>& a, const std::vector<KvRect>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

TEST(KvGfxRegion, NewRegionIsEmpty)
{
    KvGfxRegion r;
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_TRUE(Rects(r).empty());
    // Empty bounds are inverted, with right below left, so they cannot pass for a rectangle at the
    // origin.
    EXPECT_EQ(*r.GetBounds(), KvRect(0, 0, -1, -1));
}

TEST(KvGfxRegion, UnionFusesTouchingSpansAndBands)
{
    struct Case {
        KvRect second;
        LONG kind;
        std::vector<KvRect> rects;
    };
    // The first two cases share an edge and fuse into one rectangle. The third leaves a gap at x
    // 10..20. The last overlaps, so the bands break at y 5 and 10, wherever the set of spans
    // changes.
    const Case cases[] = {
        {KvRect(10, 0, 20, 10), KvGfxRegion::Simple, {KvRect(0, 0, 20, 10)}},
        {KvRect(0, 10, 10, 20), KvGfxRegion::Simple, {KvRect(0, 0, 10, 20)}},
        {KvRect(20, 0, 30, 10), KvGfxRegion::Complex, {KvRect(0, 0, 10, 10), KvRect(20, 0, 30, 10)}},
        {KvRect(5, 5, 15, 15), KvGfxRegion::Complex,
         {KvRect(0, 0, 10, 5), KvRect(0, 5, 15, 10), KvRect(5, 10, 15, 15)}},
    };
    for (const Case& c : cases) {
        KvGfxRegion r;
        r.UnionRect(KvRect(0, 0, 10, 10));
        EXPECT_EQ(r.GetKind(), KvGfxRegion::Simple);
        r.UnionRect(c.second);
        EXPECT_EQ(r.GetKind(), c.kind);
        EXPECT_TRUE(Same(Rects(r), c.rects)) << c.second.left << "," << c.second.top;
    }
}

TEST(KvGfxRegion, SubtractPunchesAHole)
{
    KvGfxRegion r(KvRect(0, 0, 10, 10));
    r.SubtractRect(KvRect(3, 3, 6, 6));
    EXPECT_TRUE(Same(Rects(r), {KvRect(0, 0, 10, 3), KvRect(0, 3, 3, 6), KvRect(6, 3, 10, 6), KvRect(0, 6, 10, 10)}));
    EXPECT_EQ(*r.GetBounds(), KvRect(0, 0, 10, 10));
    // Filling the hole again merges the bands back into one rectangle.
    r.UnionRect(KvRect(3, 3, 6, 6));
    EXPECT_TRUE(Same(Rects(r), {KvRect(0, 0, 10, 10)}));
    r.SubtractRect(KvRect(-5, -5, 20, 20));
    EXPECT_TRUE(r.IsEmpty());
}

TEST(KvGfxRegion, FinitePlaneBoundsTheInfiniteRegion)
{
    KvGfxRegion r;
    // Coordinates past the plane are clamped to it, while a rectangle wholly beyond it adds
    // nothing.
    r.UnionRect(KvRect(-0x7FFFFFF0, 0, 10, 10));
    EXPECT_EQ(*r.GetBounds(), KvRect(kKvGfxPlaneMin, 0, 10, 10));
    KvGfxRegion outside;
    outside.UnionRect(KvRect(0x40000000, 0, 0x40000010, 10));
    EXPECT_TRUE(outside.IsEmpty());

    KvGfxRegion all;
    all.SetInfinite();
    all.SubtractRect(KvRect(0, 0, 10, 10));
    EXPECT_EQ(all.GetKind(), KvGfxRegion::Complex);
    EXPECT_EQ(*all.GetBounds(), KvGfxRegion::FinitePlane());
    // A hole in the plane leaves four rectangles: the band above, one piece on either side, and
    // the band below.
    EXPECT_EQ(Rects(all).size(), 4u);

    KvGfxRegion inverted(KvRect(0, 0, 10, 10));
    inverted.Invert();
    EXPECT_EQ(*inverted.GetBounds(), KvGfxRegion::FinitePlane());
    // Inverting a rectangle must equal subtracting it from the infinite region, down to the order
    // of the list.
    EXPECT_TRUE(Same(Rects(inverted), Rects(all)));
    KvGfxRegion none;
    none.Invert();
    EXPECT_TRUE(none.IsInfinite());
    none.Invert();
    EXPECT_TRUE(none.IsEmpty());
}

TEST(KvGfxRegion, IntersectionWithRectanglesAndRegions)
{
    KvGfxRegion infinite;
    infinite.SetInfinite();
    KvGfxRegion copy = infinite;
    // The return value tells whether anything is left, as the zero-width rectangle further down
    // shows by returning false and emptying the region.
    EXPECT_TRUE(copy.IntersectRect(KvRect(1, 2, 3, 4)));
    EXPECT_TRUE(Same(Rects(copy), {KvRect(1, 2, 3, 4)}));

    KvGfxRegion r(KvRect(0, 0, 10, 10));
    r.UnionRect(KvRect(20, 0, 30, 10));
    KvGfxRegion before = r;
    r.Intersect(infinite);
    EXPECT_TRUE(r == before);

    KvGfxRegion other(KvRect(5, 5, 25, 20));
    r.Intersect(other);
    // The clip spans x 5..25 and y 5..20, so it trims the left piece to 5..10, the right one to
    // 20..25, and both to y 5..10.
    EXPECT_TRUE(Same(Rects(r), {KvRect(5, 5, 10, 10), KvRect(20, 5, 25, 10)}));

    EXPECT_FALSE(r.IntersectRect(KvRect(5, 5, 5, 10)));
    EXPECT_TRUE(r.IsEmpty());

    KvGfxRegion a(KvRect(0, 0, 10, 10));
    a.SubtractRect(KvRect(3, 3, 6, 6));
    KvGfxRegion b = infinite;
    b.Intersect(a);
    EXPECT_TRUE(Same(Rects(b), Rects(a)));
}

TEST(KvGfxRegion, OffsetMovesBoundsAndCachedRectangles)
{
    KvGfxRegion r(KvRect(0, 0, 10, 10));
    int n = 0;
    // This call fills the cached rectangle list before the move; without it the test could not
    // notice a cache left at the old position.
    r.GetRects(&n);
    r.Offset(KvPoint(5, -5));
    EXPECT_EQ(*r.GetBounds(), KvRect(5, -5, 15, 5));
    EXPECT_TRUE(Same(Rects(r), {KvRect(5, -5, 15, 5)}));
    int n1 = 0, n2 = 0;
    // Two reads with no change between them must return the same array.
    EXPECT_EQ(r.GetRects(&n1), r.GetRects(&n2));
}

TEST(KvGfxRegion, TransformByWholeTranslationEqualsOffset)
{
    KvGfxRegion r(KvRect(0, 0, 10, 10));
    r.UnionRect(KvRect(20, 5, 30, 15));
    KvGfxRegion moved = r;
    moved.Offset(KvPoint(3, 4));
    KvTransform t;
    t.Translate(3.0f, 4.0f, 0.0f);
    r.Transform(t.GetMatrixList(), true);
    EXPECT_TRUE(Same(Rects(r), Rects(moved)));
}

TEST(KvGfxRegion, InflateGrowsEachRectangleAndLeavesInfiniteAlone)
{
    KvGfxRegion r(KvRect(0, 0, 10, 10));
    r.UnionRect(KvRect(20, 0, 30, 10));
    // The arguments are left, top, right and bottom amounts. The first rectangle grows to x -1..13
    // and the second starts at 19, so they still do not touch and remain two.
    r.Inflate(1, 2, 3, 4);
    KvGfxRegion expected(KvRect(-1, -2, 13, 14));
    expected.UnionRect(KvRect(19, -2, 33, 14));
    EXPECT_EQ(Rects(r).size(), 2u);
    EXPECT_TRUE(Same(Rects(r), Rects(expected)));

    KvGfxRegion infinite;
    infinite.SetInfinite();
    infinite.Inflate(1, 1, 1, 1);
    EXPECT_TRUE(infinite.IsInfinite());
}

TEST(KvGfxRegionBand, SpanArrayGrowsInStepsOfTen)
{
    KvGfxRegionBand append(0, 1);
    // Gaps of 5 between the spans keep them from fusing, so each call adds one.
    for (LONG i = 0; i < 11; ++i)
        append.AddSpan(i * 10, i * 10 + 5);
    EXPECT_EQ(append.spanCount, 11);
    EXPECT_EQ(append.spanCapacity, 20);
    EXPECT_TRUE(append.spansAllocated);

    KvGfxRegionBand insert(0, 1);
    // Starting at 1 leaves room in front for the span at 0, which forces an insertion instead of
    // an append.
    for (LONG i = 1; i < 10; ++i)
        insert.AddSpan(i * 10, i * 10 + 5);
    EXPECT_EQ(insert.spanCapacity, 10);
    insert.AddSpan(0, 5); // tenth span, inside the list
    // The insertion grows the array already at the tenth span, although ten would fit in the
    // capacity of 10.
    EXPECT_EQ(insert.spanCapacity, 20);
    KvGfxRegionBand copy(insert);
    EXPECT_TRUE(copy.SpansEqual(insert));
    EXPECT_EQ(copy.spans[0].x0, 0);
}

TEST(KvGfxRegion, PurgeExpandMergesIntoTheLargestRectangle)
{
    KvGfxRegion r(KvRect(0, 0, 10, 10));
    r.UnionRect(KvRect(20, 0, 22, 2));
    r.PurgeExpand(1, 0);
    // Unlike Purge, this may add area: the covered 100 + 4 units become one rectangle of 220.
    EXPECT_TRUE(Same(Rects(r), {KvRect(0, 0, 22, 10)}));
}

TEST(KvGfxRegion, Win32RegionRoundTrip)
{
    KvGfxRegion r(KvRect(0, 0, 10, 10));
    r.SubtractRect(KvRect(3, 3, 6, 6));
    HRGN h = r.CreateHRGN();
    // A failed creation ends the test here, before the handle is used.
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(PtInRegion(h, 0, 0));
    EXPECT_FALSE(PtInRegion(h, 4, 4));
    EXPECT_TRUE(PtInRegion(h, 9, 9));
    KvGfxRegion back;
    back.SetFromHRGN(h);
    EXPECT_TRUE(Same(Rects(back), Rects(r)));
    // The handle belongs to the caller, so the test deletes it once the rectangles have been read
    // back.
    DeleteObject(h);
}

// Purge drops spans no bigger than the share of the bounds first, then the smallest rectangles
// until maxRects remain; it never adds area.
TEST(KvGfxRegion, PurgeDropsSmallSpansThenTheSmallestRectangles)
{
    // Vertical gaps keep the four in separate bands. Their areas are 500, 4, 100 and 200, which
    // decides the order in which they are dropped.
    const KvRect a(0, 0, 50, 10), b(0, 20, 2, 22), c(0, 30, 10, 40), d(0, 50, 20, 60);
    auto build = [&] {
        KvGfxRegion r(a);
        for (const KvRect& x : {b, c, d})
            r.UnionRect(x);
        return r;
    };
    KvGfxRegion r = build();
    r.Purge(10, 0);
    // Neither limit bites: the share is 0 and four rectangles are within the ten allowed.
    EXPECT_TRUE(Same(Rects(r), {a, b, c, d}));
    r.Purge(10, 1);  // 1% of 50 x 60 is 30: only b is that small
    EXPECT_TRUE(Same(Rects(r), {a, c, d}));
    KvGfxRegion s = build();
    s.Purge(2, 0);
    // Two must go, so the areas 4 and 100 are dropped and 500 and 200 stay.
    EXPECT_TRUE(Same(Rects(s), {a, d}));
    s.Purge(0, 0);
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
