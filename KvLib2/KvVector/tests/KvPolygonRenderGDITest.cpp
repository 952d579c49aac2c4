/*
 * Checks how contours become GDI path commands and what gets painted from them. The fixture puts a
 * recording painter in place of the real drawing, so Render leaves its figures and stroke count in
 * the two globals, which SetUp clears before each test. RenderUntransformed is instead run inside
 * a path opened by the test, whose points and types are then read back.
 */
#include <gtest/gtest.h>

#include "KvUtil2/KvMatrix4x4.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvPolygonCreator.h"
#include "KvVector/KvPolygonRecordReader.h"
#include "KvVector/KvPolygonRenderGDI.h"
#include "KvVector/KvVectorFoundation.h"
#include "platform/gdi/KvGdiPath.h"

namespace {

std::vector<kvgdi::KvGdiFigure> g_filled;
int g_strokes = 0;

class PolygonRenderGDITest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        g_filled.clear();
        g_strokes = 0;
        kvgdi::KvGdiPathPainter painter;
        painter.fill = [](HDC, const std::vector<kvgdi::KvGdiFigure>& f) { g_filled = f; };
        painter.stroke = [](HDC, const std::vector<kvgdi::KvGdiFigure>&) { ++g_strokes; };
        kvgdi::SetPathPainter(painter);
    }
    void TearDown() override
    {
        // The painter is set for the whole library and outlives the fixture, so it is taken out
        // again here.
        kvgdi::SetPathPainter({});
        DeleteDC(dc);
    }
    void AddContour(const std::vector<std::tuple<float, float, BYTE>>& pts)
    {
        KvInterfacePtr<IKvContour> c = polygon->NewContourEx(false);
        for (auto [x, y, t] : pts)
            c->AddPoint(x, y, t);
    }
    // The figures as issued, read back from a path of our own around RenderUntransformed.
    void Issued(std::vector<POINT>& points, std::vector<BYTE>& types)
    {
        BeginPath(dc);
        renderer.RenderUntransformed(dc, polygon);
        EndPath(dc);
        // With a size of 0, GetPath returns the number of points without copying. It works only on
        // a finished path, hence EndPath first, and it leaves the path in place until AbortPath
        // drops it.
        int n = GetPath(dc, nullptr, nullptr, 0);
        points.resize(n);
        types.resize(n);
        GetPath(dc, points.data(), types.data(), n);
        AbortPath(dc);
    }

    HDC dc = nullptr;
    KvInterfacePtr<IKvPolygon> polygon = KvPolygonRecordReader::NewPolygon();
    KvPolygonRenderGDI renderer;
};

// The shift is applied before the cut to whole pixels: 10.9 + 5 = 15.9 gives 15, where cutting
// first would also give 15, but -10.9 gives -10 and not the -11 of rounding down.
TEST_F(PolygonRenderGDITest, RenderPaintsOneClosedFigurePerContour)
{
    AddContour({{0, 0, 0x10}, {10.9f, 0, 0x14}, {10.9f, 10, 0x14}, {0, 10, 0x14}});
    KvMatrix4x4 step;
    step.Translate(5.0f, -10.9f, 0.0f);
    KvMatrixList shift(step);
    renderer.Render(dc, polygon, &shift, nullptr);
    ASSERT_EQ(g_filled.size(), 1u);
    EXPECT_TRUE(g_filled[0].closed);  // StrokeAndFillPath closes it
    ASSERT_EQ(g_filled[0].points.size(), 4u);
    EXPECT_EQ(g_filled[0].points[0].x, 5);
    EXPECT_EQ(g_filled[0].points[0].y, -10);  // -10.9 truncates toward zero
    EXPECT_EQ(g_filled[0].points[1].x, 15);   // 15.9
    EXPECT_EQ(g_strokes, 1);
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1);  // the path was consumed
}

// The two 0x18 points and the 0x14 point after them form one cubic piece. The point of type 0x33
// issues nothing, so index 5 is already the second contour's start. No entry carries a close flag,
// although the first contour starts with the closed type 0x10.
TEST_F(PolygonRenderGDITest, UntransformedIssuesMovesLinesAndCubicPieces)
{
    AddContour({{0, 0, 0x10}, {1, 0, 0x18}, {2, 1, 0x18}, {2, 2, 0x14}, {0, 2, 0x14}, {5, 5, 0x33}});
    AddContour({{-10.9f, 3, 0x11}, {4, 4, 0x14}});
    std::vector<POINT> p;
    std::vector<BYTE> t;
    Issued(p, t);
    EXPECT_EQ(t, (std::vector<BYTE>{PT_MOVETO, PT_BEZIERTO, PT_BEZIERTO, PT_BEZIERTO, PT_LINETO, PT_MOVETO,
                                    PT_LINETO}));
    EXPECT_EQ(p[5].x, -10);
    EXPECT_EQ(g_filled.size(), 0u);  // nothing painted by itself
    EXPECT_EQ(g_strokes, 0);
}

// Four cubic pieces need 1 + 4 * 3 = 13 path points, but the contour stores 12: its last curve has
// just two control points, and the renderer supplies the first point as the end.
TEST_F(PolygonRenderGDITest, ClosingCurveEndsAtTheFirstPoint)
{
    KvPolygonCreator creator;
    creator.BuildCurve(polygon, KvFloatRect(0, 0, 100, 40), KvCurveClosedEllipse, 0);  // 12 points, closing curve
    std::vector<POINT> p;
    std::vector<BYTE> t;
    Issued(p, t);
    ASSERT_EQ(t.size(), 13u);  // a move and four cubic pieces
    EXPECT_EQ(p.back().x, p.front().x);
    EXPECT_EQ(p.back().y, p.front().y);
}

}  // namespace
