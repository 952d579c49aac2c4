// A drawing by area shares the rows an edge crosses whole out several at a time, without
// branches where the edge stays within two pixels of a row. These tests hold it to the bits of
// the rows shared out one by one, through every kind of row: edges within one pixel, across two
// and across many, upright on a pixel's side and on the bounds' sides, reaching past the bounds,
// and the wide stroke of a hostile outline, at each of the processor's wide levels.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "KvCoverageCapture.h"
#include "KvSelfCrossingOutlines.h"
#include "KvUtil2/KvCpu.h"

namespace {

// Draws every polygon by area, its rows shared out several at a time or one by one.
class AreaRenderer : public KvPolygonRenderer {
public:
    explicit AreaRenderer(bool rowByRow)
    {
        m_sweepWorkLimit = 0;
        m_areaRowByRow = rowByRow;
    }
    KvCoverageCapture Draw(const KvPolygonRenderRequest& request)
    {
        KvCoverageCapture cap;
        RenderClipped(request, &KvCoverageCapture::Callback, &cap);
        return cap;
    }
};

KvCrossingContour Quad(double x0, double y0, double x1, double y1, double width)
{
    KvCrossingContour c;
    c.Add(x0, y0, KV_PT_LINETO);
    c.Add(x1, y1, KV_PT_LINETO);
    c.Add(x1 + width, y1, KV_PT_LINETO);
    c.Add(x0 + width, y0, KV_PT_LINETO);
    return c;
}

// Thin slanted quadrilaterals whose sides cross each row within one pixel, across two, three or
// many, their ends on whole, half and odd fractions of a pixel.
KvInterfacePtr<IKvPolygon> Slants()
{
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    const double starts[] = {3.0, 7.5, 12.25, 18.1, 24.0, 31.7};
    const double runs[] = {0.0, 0.3, 1.0, 1.9, 2.0, 2.6, 45.0, -0.7, -1.5, -2.2};
    for (size_t i = 0; i < std::size(starts); ++i)
        for (size_t j = 0; j < std::size(runs); ++j) {
            const double y0 = 0.5 + static_cast<double>(j) * 0.37, rows = 40.0 + static_cast<double>(i);
            Quad(starts[i] + static_cast<double>(j) * 3.3, y0, starts[i] + static_cast<double>(j) * 3.3 + runs[j] * rows / 20.0,
                 y0 + rows, 0.6 + 0.25 * static_cast<double>(i))
                .AddTo(polygon);
        }
    return polygon;
}

// Upright sides on pixels' sides and on the bounds' own (0 and 80), and edges that reach past the
// bounds on both sides.
KvInterfacePtr<IKvPolygon> OnAndPastTheBounds()
{
    return KvCrossingPolygon({Quad(0.0, 1.0, 0.0, 55.0, 6.0), Quad(74.0, 2.25, 74.0, 50.0, 6.0),
                              Quad(20.0, 3.0, 20.0, 40.0, 1.0), Quad(33.0, 0.0, 33.0, 60.0, 0.5),
                              Quad(-30.0, 5.5, 60.0, 45.5, 3.0), Quad(70.0, 10.0, 130.0, 30.0, 4.0),
                              Quad(-10.0, 12.0, -2.0, 52.0, 30.0), Quad(79.5, 20.0, 79.9, 58.0, 0.3)});
}

// The stroke of an outline of scattered curves, the pen wider than the letter's curves are round:
// pieces that overlap all over, as the wide effects draw a hostile letter.
KvInterfacePtr<IKvPolygon> WideStroke() { return KvScatterStroke(60, 25.0, 15.0, 30.0, 14.0f); }

}  // namespace

TEST(KvAreaShares, RowsSharedSeveralAtATimeAreTheRowsSharedOneByOne)
{
    const struct {
        const char* name;
        KvInterfacePtr<IKvPolygon> polygon;
    } cases[] = {{"slants", Slants()}, {"on and past the bounds", OnAndPastTheBounds()}, {"wide stroke", WideStroke()}};
    const std::vector<KvRect> clip = {KvRect(0, 0, 80, 60)};
    for (const auto& c : cases)
        for (const KvCpuWide level : kCpuWideLevels)
            for (const bool nonZero : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + KvCpuWideName(level) + (nonZero ? ", non-zero" : ", even-odd"));
                const KvCpuWideScope wide(level);
                const KvPolygonRenderRequest request{.polygon = c.polygon, .clipRects = clip.data(), .clipCount = 1,
                                                     .nonZeroWinding = nonZero};
                AreaRenderer several(false), oneByOne(true);
                const KvCoverageCapture a = several.Draw(request), b = oneByOne.Draw(request);
                ASSERT_EQ(a.order, b.order);
                size_t covered = 0;
                for (const auto& [y, row] : b.rows) {
                    const KvCapturedRow& other = a.rows.at(y);
                    ASSERT_EQ(other.spans.size(), row.spans.size()) << "row " << y;
                    for (size_t i = 0; i < row.spans.size(); ++i) {
                        EXPECT_EQ(other.spans[i].x0, row.spans[i].x0) << "row " << y;
                        EXPECT_EQ(other.spans[i].x1, row.spans[i].x1) << "row " << y;
                        EXPECT_EQ(other.spans[i].kind, row.spans[i].kind) << "row " << y;
                    }
                    EXPECT_EQ(other.pixels, row.pixels) << "row " << y;
                    for (const auto& [x, v] : row.pixels)
                        covered += v > 0;
                }
                EXPECT_GT(covered, 300u);  // the drawing is no empty one
            }
}
