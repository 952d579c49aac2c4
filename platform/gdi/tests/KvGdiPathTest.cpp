/*
 * Checks how a device context collects, reports and uses up a path, without looking at pixels. The
 * fixture swaps the path painter for two recorders, which copy the figures they are handed into
 * globals that the tests then inspect. SetUp clears those globals and keeps the painter it
 * replaced, and TearDown puts that one back.
 */
#include <gtest/gtest.h>

#include "platform/gdi/KvGdiPath.h"

namespace {

// Each recorder overwrites its list, so these hold the figures of the latest call only.
std::vector<kvgdi::KvGdiFigure> g_filled, g_stroked;

void RecordFill(HDC, const std::vector<kvgdi::KvGdiFigure>& f) { g_filled = f; }
void RecordStroke(HDC, const std::vector<kvgdi::KvGdiFigure>& f) { g_stroked = f; }

class GdiPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dc = CreateCompatibleDC(nullptr);
        g_filled.clear();
        g_stroked.clear();
        kvgdi::KvGdiPathPainter painter;
        painter.fill = RecordFill;
        painter.stroke = RecordStroke;
        previous = kvgdi::SetPathPainter(painter);
    }
    void TearDown() override
    {
        kvgdi::SetPathPainter(previous);  // the figures of the tests after are painted again
        DeleteDC(dc);
    }
    // Asks for the count with a size of 0 first, then fetches. Without a finished path GetPath
    // gives -1, and the result is empty.
    std::vector<BYTE> Types()
    {
        int n = GetPath(dc, nullptr, nullptr, 0);
        std::vector<POINT> p(n > 0 ? n : 0);
        std::vector<BYTE> t(p.size());
        if (n > 0)
            GetPath(dc, p.data(), t.data(), n);
        return t;
    }
    HDC dc = nullptr;
    kvgdi::KvGdiPathPainter previous;
};

TEST_F(GdiPathTest, CollectsFiguresBetweenBeginAndEnd)
{
    ASSERT_TRUE(BeginPath(dc));
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 10, 0);
    const POINT bezier[3] = {{10, 5}, {5, 10}, {0, 10}};
    ASSERT_TRUE(PolyBezierTo(dc, bezier, 3));
    // A curve takes three points, two controls and an end, so two are refused; the type list below
    // shows that nothing was added.
    EXPECT_FALSE(PolyBezierTo(dc, bezier, 2));
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1);  // not ended yet
    ASSERT_TRUE(CloseFigure(dc));
    LineTo(dc, 20, 20);  // after a closed figure: a new one from the current position
    ASSERT_TRUE(EndPath(dc));
    EXPECT_FALSE(EndPath(dc));

    // The closing flag sits on the curve's last point, and the second PT_MOVETO comes from LineTo
    // itself.
    EXPECT_EQ(Types(), (std::vector<BYTE>{PT_MOVETO, PT_LINETO, PT_BEZIERTO, PT_BEZIERTO,
                                          PT_BEZIERTO | PT_CLOSEFIGURE, PT_MOVETO, PT_LINETO}));
    POINT pos;
    GetCurrentPositionEx(dc, &pos);
    EXPECT_EQ(pos.x, 20);

    POINT small[2];
    BYTE smallTypes[2];
    // The path has seven points, so room for two is an error, not a partial copy.
    EXPECT_EQ(GetPath(dc, small, smallTypes, 2), -1);

    ASSERT_TRUE(FlattenPath(dc));
    std::vector<BYTE> flat = Types();
    ASSERT_GT(flat.size(), 7u);
    // Masking off the closing flag keeps a curve point that also closes its figure from slipping
    // through.
    for (size_t i = 1; i < flat.size(); ++i)
        EXPECT_NE(flat[i] & ~PT_CLOSEFIGURE, PT_BEZIERTO);
}

TEST_F(GdiPathTest, StrokeAndFillConsumesThePathAndClosesFigures)
{
    BeginPath(dc);
    MoveToEx(dc, 1, 1, nullptr);
    LineTo(dc, 5, 1);
    LineTo(dc, 5, 5);
    EXPECT_FALSE(StrokeAndFillPath(dc));  // the path is still open
    EndPath(dc);
    ASSERT_TRUE(StrokeAndFillPath(dc));
    ASSERT_EQ(g_filled.size(), 1u);
    // Filling closes the figure without a CloseFigure call, and the start point is not repeated:
    // three points stay three.
    EXPECT_TRUE(g_filled[0].closed);
    EXPECT_EQ(g_filled[0].points.size(), 3u);
    EXPECT_EQ(g_stroked.size(), 1u);
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1);
    EXPECT_FALSE(StrokeAndFillPath(dc));
}

TEST_F(GdiPathTest, LinesOutsideAPathStrokeAndAbortDiscards)
{
    // With no path open, LineTo strokes at once and moves the current position to (7, 4), which
    // the path below relies on.
    MoveToEx(dc, 3, 4, nullptr);
    LineTo(dc, 7, 4);
    ASSERT_EQ(g_stroked.size(), 1u);
    EXPECT_EQ(g_stroked[0].points[0].x, 3);
    EXPECT_EQ(g_stroked[0].points[1].x, 7);

    BeginPath(dc);
    LineTo(dc, 9, 9);  // starts at the current position (7, 4)
    EndPath(dc);
    POINT p[2];
    BYTE t[2];
    ASSERT_EQ(GetPath(dc, p, t, 2), 2);
    EXPECT_EQ(p[0].x, 7);
    EXPECT_EQ(t[0], PT_MOVETO);
    ASSERT_TRUE(AbortPath(dc));
    EXPECT_EQ(GetPath(dc, nullptr, nullptr, 0), -1);
    EXPECT_FALSE(BeginPath(nullptr));
}

}  // namespace
