// Outlines that cross themselves all over: a row's crossings each end a band that visits every
// active edge, so a star of n points costs the sweep some n^3 / 2 edge visits. Past a bound on a
// row's crossing work the rest of the row is finished by area; these tests hold the sweep's work
// to that bound, check the area rows' coverage against what the crossings make of each pixel, and
// check that such rows come out the same whole and drawn in bands of rows.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "KvCoverageCapture.h"
#include "KvSelfCrossingOutlines.h"

namespace {

// Counts the crossing searches of its sweeps and the active edges each one walks, and the rows
// finished by area; its bounds on the crossing work may be set.
class CountingRenderer : public KvPolygonRenderer {
public:
    CountingRenderer() = default;
    explicit CountingRenderer(const KvCrossingWorkLimits& limits) { m_crossingWorkLimits = limits; }
    uint64_t searchVisits = 0;
    std::set<LONG> areaRows;

    bool FindNextCrossing(const float& sweepY, float& step, KvSweepEvent& crossing) override
    {
        for (const KvPolygonEdge* e = GetActiveHead(); e; e = e->nextActive)
            ++searchVisits;
        return KvPolygonRenderer::FindNextCrossing(sweepY, step, crossing);
    }
    void AreaBand(const float& bandTop, const float& bandHeight, KvPolygonBandContext* context) override
    {
        areaRows.insert(KvFloorRow(bandTop));
        KvPolygonRenderer::AreaBand(bandTop, bandHeight, context);
    }
    KvCoverageCapture Draw(const KvPolygonRenderRequest& request)
    {
        KvCoverageCapture cap;
        RenderClipped(request, &KvCoverageCapture::Callback, &cap);
        return cap;
    }
};

// The winding number at (x, y) of straight contours, counted as the sweep counts it: +1 for an
// edge whose y grows along the path, -1 for one whose y falls, for every edge left of the point.
int WindingAt(const std::vector<KvCrossingContour>& contours, double x, double y)
{
    int w = 0;
    for (const KvCrossingContour& c : contours)
        for (size_t i = 0; i < c.x.size(); ++i) {
            const size_t j = (i + 1) % c.x.size();
            const double y0 = c.y[i], y1 = c.y[j];
            if ((y0 <= y) == (y1 <= y))
                continue;
            const double xAt = c.x[i] + (y - y0) * (c.x[j] - c.x[i]) / (y1 - y0);
            if (xAt < x)
                w += y1 > y0 ? 1 : -1;
        }
    return w;
}

// Whether an edge of the contours meets the pixel (x, y), its borders included: where none does,
// the winding is the same all over the pixel.
bool EdgeMeetsPixel(const std::vector<KvCrossingContour>& contours, LONG x, LONG y)
{
    for (const KvCrossingContour& c : contours)
        for (size_t i = 0; i < c.x.size(); ++i) {
            const size_t j = (i + 1) % c.x.size();
            double x0 = c.x[i], y0 = c.y[i], x1 = c.x[j], y1 = c.y[j];
            // The segment cut to the pixel's rows, then tested against its columns.
            if (y0 > y1)
                std::swap(x0, x1), std::swap(y0, y1);
            if (y1 < y || y0 > y + 1)
                continue;
            const double t0 = y1 > y0 ? std::max(0.0, (y - y0) / (y1 - y0)) : 0.0;
            const double t1 = y1 > y0 ? std::min(1.0, (y + 1 - y0) / (y1 - y0)) : 1.0;
            const double xa = x0 + (x1 - x0) * t0, xb = x0 + (x1 - x0) * t1;
            if (std::max(xa, xb) >= x && std::min(xa, xb) <= x + 1)
                return true;
        }
    return false;
}

// Points on quarter rows, so that the converter's snapping leaves the outline as it is.
KvCrossingContour OnQuarterRows(KvCrossingContour c)
{
    for (float& y : c.y)
        y = std::nearbyint(y * 4.0f) / 4.0f;
    return c;
}

}  // namespace

// The crossing searches of a star of 300 points and of one of 600 in the same 40 rows: four
// times the crossings, and eight times the work where every crossing ends a band. Bounded, the
// work of a row grows with its active edges only.
TEST(KvSelfCrossingRows, TheSweepsWorkDoesNotGrowWithTheCrossings)
{
    const KvRect clip(0, 0, 64, 40);
    uint64_t visits[2];
    DWORD edges[2];
    for (int i = 0; i < 2; ++i) {
        const int points = 300 << i;
        KvInterfacePtr<IKvPolygon> star = KvCrossingPolygon({KvStarContour(points, points / 2 - 1, 32, 20, 19.5)});
        CountingRenderer renderer;
        renderer.Draw({.polygon = star, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true});
        visits[i] = renderer.searchVisits;
        edges[i] = static_cast<DWORD>(points + 4);
        // The drawing's crossing work allowed, then per row a row's, and a search per vertex band
        // and row end.
        const KvCrossingWorkLimits& limits = KvPolygonRenderer::kCrossingWork;
        EXPECT_LE(visits[i], limits.sweep + 40 * (limits.row + 64 * uint64_t{edges[i]})) << points;
        EXPECT_FALSE(renderer.areaRows.empty()) << points;
    }
    EXPECT_LT(visits[1], 3 * visits[0]);
}

// Pixels that no edge meets lie wholly inside or wholly outside the filled area, by the winding
// number at their centre, and come out full and empty in the rows finished by area, under
// both fill rules, with the clip's stretches as the rows' runs.
TEST(KvSelfCrossingRows, AreaRowsCoverWhatTheWindingCovers)
{
    const std::vector<KvCrossingContour> contours = {
        OnQuarterRows(KvStarContour(801, 268, 40, 30, 28)),
        OnQuarterRows(KvStarContour(7, 3, 40, 30, 20)),  // windings of 2 and 3 under the big star
    };
    KvInterfacePtr<IKvPolygon> polygon = KvCrossingPolygon({contours[0], contours[1]});
    const std::vector<KvRect> clip = {KvRect(0, 0, 30, 60), KvRect(34, 0, 80, 60)};
    for (bool nonZero : {false, true}) {
        SCOPED_TRACE(nonZero ? "non-zero" : "even-odd");
        CountingRenderer renderer;
        const KvCoverageCapture cap = renderer.Draw(
            {.polygon = polygon, .clipRects = clip.data(), .clipCount = 2, .nonZeroWinding = nonZero});
        ASSERT_GT(renderer.areaRows.size(), 10u);
        int wholeChecked = 0;
        for (LONG y : renderer.areaRows) {
            SCOPED_TRACE(testing::Message() << "row " << y);
            const auto row = cap.rows.find(y);
            ASSERT_NE(row, cap.rows.end());
            ASSERT_EQ(row->second.spans.size(), 2u);
            for (size_t i = 0; i < 2; ++i) {
                EXPECT_EQ(row->second.spans[i].x0, clip[i].left);
                EXPECT_EQ(row->second.spans[i].x1, clip[i].right);
                EXPECT_EQ(row->second.spans[i].kind, KV_SPAN_COVERAGE);
            }
            for (LONG x = 0; x < 80; ++x) {
                if ((x >= 30 && x < 34) || EdgeMeetsPixel(contours, x, y))
                    continue;
                const int w = WindingAt(contours, x + 0.5, y + 0.5);
                EXPECT_EQ(cap.At(x, y), (nonZero ? w != 0 : (w & 1) != 0) ? 255 : 0) << "x " << x << ", winding " << w;
                ++wholeChecked;
            }
        }
        EXPECT_GT(wholeChecked, 100);
    }
}

// A row finished by area right after its first crossing: the pixels of a plain shape beside the
// crossing ones, its sides on fractions of a pixel and one of them slanted, come out as the plain
// sweep draws that shape alone, within the level or two that the band before the area part rounds.
TEST(KvSelfCrossingRows, AreaRowsGiveAPlainShapeItsPartialPixels)
{
    KvCrossingContour shape;
    shape.Add(90.25, 6.5, KV_PT_LINETO);
    shape.Add(110.75, 6.5, KV_PT_LINETO);
    shape.Add(96.4, 53.25, KV_PT_LINETO);
    shape.Add(90.25, 53.25, KV_PT_LINETO);
    KvInterfacePtr<IKvPolygon> polygon = KvCrossingPolygon({KvStarContour(61, 30, 40, 30, 28), shape});
    KvInterfacePtr<IKvPolygon> alone = KvCrossingPolygon({shape});
    const KvRect clip(0, 0, 120, 60);
    for (bool nonZero : {false, true}) {
        SCOPED_TRACE(nonZero ? "non-zero" : "even-odd");
        CountingRenderer renderer({1, 0, 1});  // the rest of a row goes by area after one crossing
        const KvCoverageCapture cap =
            renderer.Draw({.polygon = polygon, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = nonZero});
        const KvCoverageCapture plain = KvRender(alone, nonZero, {clip});
        ASSERT_GT(renderer.areaRows.size(), 20u);
        for (LONG y : renderer.areaRows)
            for (LONG x = 86; x < 115; ++x)
                EXPECT_NEAR(cap.At(x, y), plain.At(x, y), 2) << "x " << x << ", row " << y;
    }
}

// A drawing delivered in bands of rows, as the host draws it, goes on from where the band above
// left its sweep: rows finished by area, and the rows after them, come out as in the whole
// drawing, with no clip, with a banded clip and through a mask.
TEST(KvSelfCrossingRows, AreaRowsDrawnInBandsAreTheWholeDrawingsRows)
{
    KvInterfacePtr<IKvPolygon> star = KvCrossingPolygon({KvStarContour(400, 199, 30, 24, 23, true)});
    const std::vector<KvRect> banded = {KvRect(0, 0, 25, 20), KvRect(30, 0, 61, 20), KvRect(4, 20, 58, 49)};
    std::vector<BYTE> maskBits(64 * 50);
    for (size_t i = 0; i < maskBits.size(); ++i)
        maskBits[i] = static_cast<BYTE>((i * 37) % 251);
    const KvPolygonCoverageMask mask{maskBits.data(), 64, KvRect(-2, -1, 62, 49)};
    const KvPolygonRenderRequest cases[] = {
        {.polygon = star, .nonZeroWinding = true},
        {.polygon = star, .clipRects = banded.data(), .clipCount = 3},
        {.polygon = star, .nonZeroWinding = true, .mask = &mask},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        CountingRenderer renderer;
        const KvCoverageCapture whole = renderer.Draw(cases[c]);
        ASSERT_GT(renderer.areaRows.size(), 5u);
        KvCoverageCapture parts;
        for (LONG top = -1; top < 50; top += 3) {
            KvPolygonRenderRequest part = cases[c];
            part.deliverTop = top;
            part.deliverBottom = top + 3 < 50 ? top + 3 : KvPolygonRenderRequest{}.deliverBottom;
            renderer.RenderClipped(part, &KvCoverageCapture::Callback, &parts);
        }
        ASSERT_EQ(parts.rows.size(), whole.rows.size());
        for (const auto& [y, row] : whole.rows) {
            const auto found = parts.rows.find(y);
            ASSERT_NE(found, parts.rows.end()) << "row " << y;
            EXPECT_EQ(found->second.pixels, row.pixels) << "row " << y;
            EXPECT_EQ(found->second.spans.size(), row.spans.size()) << "row " << y;
        }
        EXPECT_EQ(renderer.KeptSweepBytes(), 0u);
    }
}
