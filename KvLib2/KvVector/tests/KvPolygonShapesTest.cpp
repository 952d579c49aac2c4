// Standard shapes against worked values, and the point-in-polygon test on them.
#include <gtest/gtest.h>

#include <cmath>

#include "KvVector/KvEditContour.h"
#include "KvVector/KvPolygonCreator.h"
#include "KvVector/KvPolygonHitTest.h"
#include "KvVector/KvPolygonRecordReader.h"
#include "KvVector/KvVectorFoundation.h"
#include "KvVectorTestPoints.h"

namespace {

using P = KvTestPoint;

std::vector<std::vector<P>> Contours(const KvInterfacePtr<IKvPolygon>& polygon)
{
    return KvTestContours(polygon);
}

bool IsEditable(const KvInterfacePtr<IKvPolygon>& polygon)
{
    KvContourPosition pos = polygon->GetHeadPosition();
    KvInterfacePtr<IKvEditContour> edit;
    return pos && polygon->GetNext(pos)->QueryInterface(IID_IKvEditContour, &edit);
}

class ShapesTest : public ::testing::Test {
protected:
    KvInterfacePtr<IKvPolygon> polygon = KvPolygonRecordReader::NewPolygon();
    KvPolygonCreator creator;
};

TEST_F(ShapesTest, RegularPolygonCornersOnRadiusFifty)
{
    creator.BuildRegularPolygon(polygon, 0, 3);
    creator.BuildRegularPolygon(polygon, 0, 4);
    auto c = Contours(polygon);
    ASSERT_EQ(c.size(), 2u);
    ASSERT_EQ(c[0].size(), 3u);
    EXPECT_EQ(c[0][0].x, 0.0f);
    EXPECT_EQ(c[0][0].y, -50.0f);
    EXPECT_NEAR(c[0][1].x, 43.30127f, 1e-4);  // 120 degrees on
    EXPECT_NEAR(c[0][1].y, 25.0f, 1e-4);
    EXPECT_NEAR(c[0][2].x, -43.30127f, 1e-4);
    EXPECT_EQ(c[0][0].type, 0x10);
    EXPECT_EQ(c[0][2].type, 0x14);
    // An even count straddles the top: corners at (+-35.36, +-35.36), none on the axes.
    for (const P& p : c[1]) {
        EXPECT_NEAR(std::fabs(p.x), 35.355339f, 1e-4);
        EXPECT_NEAR(std::fabs(p.y), 35.355339f, 1e-4);
    }
    EXPECT_FALSE(IsEditable(polygon));

    // Counts of 0 and absurd counts add nothing.
    creator.BuildRegularPolygon(polygon, 0, 0);
    creator.BuildStar(polygon, 0, 0x80000000u, 0);
    EXPECT_EQ(polygon->GetContourCount(), 2u);
}

TEST_F(ShapesTest, StarAlternatesOuterAndInnerRadius)
{
    creator.BuildStar(polygon, 0, 5, 0);
    creator.BuildStar(polygon, 0, 3, 0);
    auto c = Contours(polygon);
    ASSERT_EQ(c[0].size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_NEAR(std::hypot(c[0][i].x, c[0][i].y), i % 2 ? 25.0 : 50.0, 1e-4) << i;
    EXPECT_NEAR(std::hypot(c[1][1].x, c[1][1].y), 15.0, 1e-4);
    // The first inner corner sits half a step (36 degrees) clockwise of the top.
    EXPECT_NEAR(c[0][1].x, 25.0 * std::sin(M_PI / 5), 1e-4);
    EXPECT_NEAR(c[0][1].y, -25.0 * std::cos(M_PI / 5), 1e-4);
}

TEST_F(ShapesTest, RectangleEllipseAndRoundedRectangle)
{
    creator.BuildRectangle(polygon, KvFloatRect(10, 20, 30, 40));
    creator.BuildEllipse(polygon, KvFloatRect(0, 0, 100, 40));
    creator.BuildRoundedRectangle(polygon, KvFloatRect(0, 0, 10, 20), KvFloatPoint(50, 50));
    auto c = Contours(polygon);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].size(), 4u);
    EXPECT_EQ(c[0][2].x, 30.0f);
    EXPECT_EQ(c[0][2].y, 40.0f);
    EXPECT_TRUE(IsEditable(polygon));

    ASSERT_EQ(c[1].size(), 13u);
    EXPECT_EQ(c[1][0].x, 0.0f);
    EXPECT_EQ(c[1][0].y, 20.0f);
    EXPECT_EQ(c[1][1].y, 40.0f - 40.0f * 0.225f);
    EXPECT_EQ(c[1][2].x, 100.0f * 0.225f);
    EXPECT_EQ(c[1][12].x, c[1][0].x);  // the ellipse repeats its first point
    EXPECT_EQ(c[1][12].type, 0x14);

    // Radii above the size take the full width and height: the bottom side runs backwards.
    ASSERT_EQ(c[2].size(), 16u);
    EXPECT_EQ(c[2][0].y, 0.0f);    // B - ry with ry = 20
    EXPECT_EQ(c[2][3].x, 10.0f);   // L + rx with rx = 10
    EXPECT_EQ(c[2][4].x, 0.0f);    // R - rx
    EXPECT_EQ(c[2][1].y, 20.0f - 0.45f * 20.0f);
    std::vector<BYTE> types;
    for (const P& p : c[2])
        types.push_back(p.type);
    EXPECT_EQ(types, (std::vector<BYTE>{0x10, 0x18, 0x18, 0x14, 0x14, 0x18, 0x18, 0x14, 0x14, 0x18, 0x18, 0x14,
                                         0x14, 0x18, 0x18, 0x14}));
}

TEST_F(ShapesTest, SetRoundedRectangleNeedsSixteenPoints)
{
    KvInterfacePtr<IKvContour> contour = polygon->NewContourEx(false);
    contour->SetCount(15, true);
    float* x;
    float* y;
    BYTE* t;
    DWORD n;
    contour->GetArraysForWrite(&x, &y, &t, &n, true);
    for (DWORD i = 0; i < n; ++i)
        x[i] = 7, y[i] = 7, t[i] = 0x14;
    creator.SetRoundedRectangle(contour, KvFloatRect(0, 0, 10, 10), KvFloatPoint(2, 2), true);
    EXPECT_EQ(Contours(polygon)[0][0].x, 7.0f);

    contour->SetCount(16, true);
    contour->GetArraysForWrite(&x, &y, &t, &n, true);
    t[1] = 0x14;
    creator.SetRoundedRectangle(contour, KvFloatRect(0, 0, 10, 10), KvFloatPoint(2, 2), false);
    auto c = Contours(polygon)[0];
    EXPECT_EQ(c[0].y, 8.0f);
    EXPECT_EQ(c[1].type, 0x14);  // types left as they were
}

TEST_F(ShapesTest, FramesAndCornerBands)
{
    creator.BuildRoundedRectangleFrame(polygon, KvFloatRect(0, 0, 100, 100), 10, KvFloatPoint(4, 4));
    auto c = Contours(polygon);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0][0].x, -5.0f);   // outer grown by 5
    EXPECT_EQ(c[0][0].y, 105.0f - 9.0f);
    // The inner radii 4 - 5 fall below zero: square corners.
    EXPECT_EQ(c[1][0].y, 95.0f);
    EXPECT_EQ(c[1][3].x, 5.0f);

    KvInterfacePtr<IKvPolygon> bands = KvPolygonRecordReader::NewPolygon();
    creator.BuildCornerBand(bands, KvFloatRect(0, 0, 100, 50), 0, 10);
    creator.BuildCornerBand(bands, KvFloatRect(0, 0, 100, 50), 7, 10);
    creator.BuildCornerBand(bands, KvFloatRect(0, 0, 100, 50), 8, 10);
    auto b = Contours(bands);
    ASSERT_EQ(b.size(), 3u);
    ASSERT_EQ(b[0].size(), 6u);
    EXPECT_EQ(b[0][0].x, 5.0f);    // (iL, oB)
    EXPECT_EQ(b[0][0].y, 55.0f);
    EXPECT_EQ(b[1][0].x, 95.0f);   // (iR, iT)
    EXPECT_EQ(b[1][0].y, 5.0f);
    EXPECT_EQ(b[2].size(), 0u);    // unknown kind: an empty contour
}

TEST_F(ShapesTest, CurveKinds)
{
    KvFloatRect flipped(100, 50, 0, 0);  // normalised first
    creator.BuildCurve(polygon, flipped, KvCurveArch, 0);
    creator.BuildCurve(polygon, KvFloatRect(0, 0, 100, 50), KvCurveWave, 0);
    creator.BuildCurve(polygon, KvFloatRect(0, 0, 100, 50), KvCurveKind(5), 0);
    creator.BuildCurve(polygon, KvFloatRect(10, 10, 10, 10), KvCurveSpiral, 0);
    creator.BuildCurve(polygon, KvFloatRect(0, 0, 40, 40), KvCurveSpiral, -1);
    creator.BuildCurve(polygon, KvFloatRect(0, 0, 100, 40), KvCurveClosedEllipse, 0);
    auto c = Contours(polygon);
    ASSERT_EQ(c.size(), 5u);  // kind 5 adds nothing

    // Arch: hx = 50, hy = 25, k(25) = 13, k(50) = 27.
    ASSERT_EQ(c[0].size(), 7u);
    EXPECT_EQ(c[0][0].type, 0x11);
    EXPECT_EQ(c[0][1].y, 50.0f - 13.0f);
    EXPECT_EQ(c[0][2].x, 50.0f - 27.0f);
    EXPECT_EQ(c[0][3].x, 50.0f);
    EXPECT_EQ(c[0][3].y, 0.0f);

    // Wave: crest at (25, 0), trough at (75, 50), through the middle at x = 50.
    ASSERT_EQ(c[1].size(), 10u);
    EXPECT_EQ(c[1][3].x, 25.0f);
    EXPECT_EQ(c[1][6].x, 75.0f);
    EXPECT_EQ(c[1][6].y, 50.0f);
    EXPECT_EQ(c[1][4].x, 50.0f);
    EXPECT_EQ(c[1][1].x, 6.0f);   // hx >> 3
    EXPECT_EQ(c[1][1].y, 13.0f);  // 25 - (hy >> 1)

    // Spiral of radius 0: one point, at the centre pushed down by g * pi / 2 (truncated).
    ASSERT_EQ(c[2].size(), 1u);
    // cos of the float quarter turn is a hair below 0, so x truncates to 9.
    EXPECT_EQ(c[2][0].x, 9.0f);
    EXPECT_EQ(c[2][0].y, 11.0f);
    // Spacing at or below 0 uses 0.8: r = 20, n = trunc(20 / (pi/2 * 0.8) + 1) = 16, 46 points.
    EXPECT_EQ(c[3].size(), 46u);
    EXPECT_EQ(c[3][0].type, 0x11);
    EXPECT_EQ(c[3][3].type, 0x14);

    // Closed ellipse of 12 points ending in the control points of the closing curve.
    ASSERT_EQ(c[4].size(), 12u);
    EXPECT_EQ(c[4][0].x, 50.0f);
    EXPECT_EQ(c[4][1].x, 50.0f + 0.55f * 50.0f);
    EXPECT_EQ(c[4][11].type, 0x18);
}

class HitTestTest : public ::testing::Test {
protected:
    KvInterfacePtr<IKvPolygon> polygon = KvPolygonRecordReader::NewPolygon();
    KvPolygonCreator creator;
    KvPolygonRenderHitTest hit;

    void AddContour(const std::vector<P>& pts)
    {
        KvInterfacePtr<IKvContour> c = polygon->NewContourEx(false);
        for (const P& p : pts)
            c->AddPoint(p.x, p.y, p.type);
    }
    bool Inside(float x, float y) { return hit.HitTest(polygon, KvFloatPoint(x, y), true, false); }
};

TEST_F(HitTestTest, SquareEdgesAreHalfOpen)
{
    AddContour({{0, 0, 0x10}, {10, 0, 0x14}, {10, 10, 0x14}, {0, 10, 0x14}});
    struct Case {
        float x, y;
        bool winding, boundsOnly, expected;
    };
    const Case cases[] = {
        {5, 5, true, false, true},    {15, 5, true, false, false}, {10, 5, true, false, false},
        {0, 5, true, false, false},   {5, 0, true, false, false},  {5, 5, false, false, false},
        {5, 5, true, true, true},     {9.9f, 0, true, true, true}, {10, 10, true, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hit.HitTest(polygon, KvFloatPoint(c.x, c.y), c.winding, c.boundsOnly), c.expected)
            << c.x << "," << c.y << " winding " << c.winding << " bounds " << c.boundsOnly;
}

TEST_F(HitTestTest, NestedFramesAndHoles)
{
    creator.BuildRectangleFrame(polygon, KvFloatRect(0, 0, 20, 20), 4);
    // Both squares run the same way: the inner area sums to 2 and stays inside.
    EXPECT_TRUE(Inside(10, 10));
    EXPECT_TRUE(Inside(0, 10));
    KvContourPosition pos = polygon->GetHeadPosition();
    polygon->GetNext(pos);
    polygon->GetNext(pos)->Reverse();
    // Reversed, the inner square is a hole; the ring itself is still inside.
    EXPECT_FALSE(Inside(10, 10));
    EXPECT_TRUE(Inside(0, 10));
}

TEST_F(HitTestTest, VertexOnTheTestLineCountsOnce)
{
    AddContour({{5, 0, 0x10}, {10, 5, 0x14}, {5, 10, 0x14}, {0, 5, 0x14}});
    EXPECT_TRUE(Inside(4, 5));
    EXPECT_TRUE(Inside(9, 5));
    EXPECT_FALSE(Inside(0.5f, 1));
}

TEST_F(HitTestTest, CurvesOpenContoursAndOddTypes)
{
    // The closed ellipse of the curve builder closes with its curve: a point just inside the
    // left-top arc but outside the chord from the last control point is inside.
    creator.BuildCurve(polygon, KvFloatRect(0, 0, 100, 100), KvCurveClosedEllipse, 0);
    EXPECT_TRUE(Inside(50, 50));
    EXPECT_TRUE(Inside(20, 20));
    EXPECT_FALSE(Inside(5, 5));

    polygon->RemoveAll();
    AddContour({{0, 0, 0x11}, {10, 0, 0x14}, {10, 10, 0x14}, {0, 10, 0x14}});  // open: closed by a line
    EXPECT_TRUE(Inside(5, 5));

    polygon->RemoveAll();
    // Type 0x33 stops the walk of its contour: only the closing edge (crossing at x = 5) and the
    // first edge (x = 0) count, so the right half is outside; walked on, it would be inside.
    AddContour({{0, 0, 0x10}, {0, 10, 0x14}, {5, 10, 0x33}, {5, 0, 0x14}, {10, 0, 0x14}, {10, 10, 0x14}});
    EXPECT_TRUE(Inside(2, 5));
    EXPECT_FALSE(Inside(7, 5));
    AddContour({});  // an empty contour adds nothing
    EXPECT_TRUE(Inside(2, 5));
}

TEST_F(HitTestTest, EmptyPolygonIsNeverHit)
{
    EXPECT_FALSE(hit.HitTest(polygon, KvFloatPoint(0, 0), true, false));
    EXPECT_FALSE(hit.HitTest(polygon, KvFloatPoint(0, 0), true, true));
}

}  // namespace
