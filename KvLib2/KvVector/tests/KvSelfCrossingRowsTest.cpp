// Outlines that cross themselves all over, and strokes of them whose many edges are active
// together: a row's crossings and vertices each end a band that visits every active edge, so a
// star of n points costs the sweep some n^3 / 2 edge visits. A drawing whose sweep would cost past
// a bound is drawn by area, every row of it; the sweep keeps a guard of its own that finishes a
// row by area should its crossings cost more than that. These tests hold the work to the bound,
// check the coverage by area against what the windings make of each pixel and against the sweep
// on plain shapes, check that a drawing comes out alike in all its rows (no seam where a method
// would change), and that it comes out the same whole and drawn in bands of rows.
#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "KvCoverageCapture.h"
#include "KvSelfCrossingOutlines.h"
#include "KvUtil2/KvTransform.h"

namespace {

// Counts the crossing searches of its sweeps and the active edges each one walks, the active
// edges its bands visit, and the rows the sweep's guard finished by area; its bounds on the work
// may be set.
class CountingRenderer : public KvPolygonRenderer {
public:
    CountingRenderer() { m_observeSweep = true; }
    CountingRenderer(const KvCrossingWorkLimits& limits, uint64_t sweepWork)
    {
        m_observeSweep = true;
        m_crossingWorkLimits = limits;
        m_sweepWorkLimit = sweepWork;
    }
    uint64_t searchVisits = 0;
    uint64_t bandVisits = 0;
    std::set<LONG> areaRows;

    bool Swept() const { return searchVisits + bandVisits > 0; }
    void OnCrossingSearch(bool) override
    {
        for (const KvPolygonEdge* e = GetActiveHead(); e; e = e->nextActive)
            ++searchVisits;
    }
    void OnBand(LONG, float, float, KvPolygonBandContext*) override { bandVisits += m_activeCount; }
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

// No bound on the sweep's work as a whole: rows are finished by area by the sweep's guard alone, at
// the bounds the guard had when it was the only one.
constexpr uint64_t kNoBound = ~uint64_t{0};
constexpr KvCrossingWorkLimits kGuardOnly{uint64_t{1} << 20, uint64_t{1} << 24, uint64_t{1} << 16};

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

// Rings of many points inside one another, which cross nowhere, as the stroke of a hostile
// glyph's outline has them: every row holds hundreds of vertices among a thousand active edges.
KvInterfacePtr<IKvPolygon> NestedRings(int rings, int points, double cx, double cy, double radius)
{
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    for (int k = 0; k < rings; ++k) {
        KvCrossingContour c;
        const double r = radius * (1.0 - 0.9 * k / rings);
        for (int i = 0; i < points; ++i) {
            const double a = 6.283185307179586 * i / points;
            c.Add(cx + r * std::cos(a), cy + r * std::sin(a), KV_PT_LINETO);
        }
        c.AddTo(polygon);
    }
    return polygon;
}

}  // namespace

// The sweep's work (the active edges its crossing searches and its bands visit) stays within a
// small multiple of the bound whatever the outline: stars of ever more crossings, and rings whose
// vertices, not crossings, make the bands. Outlines past the bound are drawn by area, without a
// sweep.
TEST(KvSelfCrossingRows, TheSweepsWorkStaysWithinTheBound)
{
    const KvRect clip(0, 0, 64, 40);
    struct Case {
        const char* name;
        KvInterfacePtr<IKvPolygon> polygon;
        bool pastBound;
    } cases[] = {
        {"star 100", KvCrossingPolygon({KvStarContour(100, 49, 32, 20, 19.5)}), false},
        {"star 600", KvCrossingPolygon({KvStarContour(600, 299, 32, 20, 19.5)}), true},
        {"star 2400", KvCrossingPolygon({KvStarContour(2400, 1199, 32, 20, 19.5)}), true},
        {"rings", NestedRings(600, 300, 32, 20, 19.5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingRenderer renderer;
        const KvCoverageCapture cap =
            renderer.Draw({.polygon = c.polygon, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true});
        EXPECT_LE(renderer.searchVisits + renderer.bandVisits, 2 * KvPolygonRenderer::kSweepWork);
        EXPECT_EQ(renderer.Swept(), !c.pastBound);
        EXPECT_TRUE(renderer.areaRows.empty());
        EXPECT_GT(cap.rows.size(), 30u);
    }
}

// Pixels that no edge meets lie wholly inside or wholly outside the filled area, by the winding
// number at their centre, and come out full and empty by area, under both fill rules: in a drawing
// drawn by area, its runs inside the clip's stretches, and in the rows the sweep's guard finished
// by area, with the clip's stretches as the rows' runs.
TEST(KvSelfCrossingRows, AreaRowsCoverWhatTheWindingCovers)
{
    const std::vector<KvCrossingContour> contours = {
        OnQuarterRows(KvStarContour(801, 268, 40, 30, 28)),
        OnQuarterRows(KvStarContour(7, 3, 40, 30, 20)),  // windings of 2 and 3 under the big star
    };
    KvInterfacePtr<IKvPolygon> polygon = KvCrossingPolygon({contours[0], contours[1]});
    const std::vector<KvRect> clip = {KvRect(0, 0, 30, 60), KvRect(34, 0, 80, 60)};
    for (bool guard : {false, true})
        for (bool nonZero : {false, true}) {
            SCOPED_TRACE(testing::Message() << (guard ? "the sweep's guard, " : "the whole drawing, ")
                                            << (nonZero ? "non-zero" : "even-odd"));
            CountingRenderer renderer(guard ? kGuardOnly : KvPolygonRenderer::kCrossingWork,
                                      guard ? kNoBound : KvPolygonRenderer::kSweepWork);
            const KvCoverageCapture cap = renderer.Draw(
                {.polygon = polygon, .clipRects = clip.data(), .clipCount = 2, .nonZeroWinding = nonZero});
            std::set<LONG> rows = renderer.areaRows;
            if (guard) {
                ASSERT_GT(rows.size(), 10u);
            } else {
                EXPECT_FALSE(renderer.Swept());
                for (const auto& [y, row] : cap.rows)
                    rows.insert(y);
                ASSERT_GT(rows.size(), 50u);
            }
            int wholeChecked = 0;
            for (LONG y : rows) {
                SCOPED_TRACE(testing::Message() << "row " << y);
                const auto row = cap.rows.find(y);
                ASSERT_NE(row, cap.rows.end());
                // The rows the guard finishes go out as the clip's stretches; a drawing by area
                // leaves out the ends of a stretch that no edge reaches, and hands out its whole
                // pixels as fully covered runs.
                const std::vector<KvGfxSpan>& runs = row->second.spans;
                if (guard) {
                    ASSERT_EQ(runs.size(), 2u);
                }
                for (const KvGfxSpan& run : runs) {
                    const KvRect& stretch = clip[run.x0 >= clip[1].left ? 1 : 0];
                    if (guard) {
                        EXPECT_EQ(run.x0, stretch.left);
                        EXPECT_EQ(run.x1, stretch.right);
                        EXPECT_EQ(run.kind, KV_SPAN_COVERAGE);
                    } else {
                        EXPECT_GE(run.x0, stretch.left);
                        EXPECT_LE(run.x1, stretch.right);
                    }
                }
                for (LONG x = 0; x < 80; ++x) {
                    if ((x >= 30 && x < 34) || EdgeMeetsPixel(contours, x, y))
                        continue;
                    const int w = WindingAt(contours, x + 0.5, y + 0.5);
                    EXPECT_EQ(cap.At(x, y), (nonZero ? w != 0 : (w & 1) != 0) ? 255 : 0)
                        << "x " << x << ", winding " << w;
                    ++wholeChecked;
                }
            }
            EXPECT_GT(wholeChecked, 100);
        }
}

// Plain shapes drawn by area come out as the sweep draws them, within the level or two that the
// sweep's bands round apart: sides on fractions of a pixel, slanted and upright, a hole, both fill
// rules, a clip of two stretches, a mask, and runs of the pixels left uncovered.
TEST(KvSelfCrossingRows, ByAreaAPlainShapeComesOutAsSwept)
{
    KvInterfacePtr<IKvPolygon> shape = KvMakePolygon({
        {{10.25f, 6.5f}, {70.75f, 3.5f}, {56.4f, 53.25f}, {30.0f, 44.0f}, {10.25f, 53.25f}},
        {{24.5f, 20.25f}, {30.1f, 34.0f}, {47.8f, 17.75f}},  // a hole of the other direction
    });
    const std::vector<KvRect> clip = {KvRect(0, 0, 40, 60), KvRect(43, 0, 80, 60)};
    std::vector<BYTE> maskBits(80 * 60);
    for (size_t i = 0; i < maskBits.size(); ++i)
        maskBits[i] = static_cast<BYTE>((i * 37) % 251);
    const KvPolygonCoverageMask mask{maskBits.data(), 80, KvRect(0, 0, 80, 60)};
    for (int c = 0; c < 4; ++c)
        for (bool nonZero : {false, true}) {
            SCOPED_TRACE(testing::Message() << "case " << c << (nonZero ? ", non-zero" : ", even-odd"));
            KvPolygonRenderRequest request{.polygon = shape, .clipRects = clip.data(), .clipCount = 2,
                                           .nonZeroWinding = nonZero};
            if (c == 1)
                request.clipCount = 1;
            if (c == 2)
                request.mask = &mask;
            if (c == 3)
                request.uncoveredRuns = true;
            CountingRenderer swept, byArea(KvPolygonRenderer::kCrossingWork, 0);
            const KvCoverageCapture a = swept.Draw(request), b = byArea.Draw(request);
            ASSERT_TRUE(swept.Swept());
            ASSERT_FALSE(byArea.Swept());
            if (c == 3) {
                EXPECT_EQ(b.rows.size(), 60u);  // every row of the clip, as the sweep gives them
            }
            int differ = 0;
            for (LONG y = -1; y <= 61; ++y)
                for (LONG x = -1; x <= 81; ++x) {
                    EXPECT_NEAR(a.At(x, y), b.At(x, y), 2) << "x " << x << ", row " << y;
                    differ += a.At(x, y) != b.At(x, y);
                }
            // Partial pixels round apart; whole ones do not (the shape has some 2000). Through the
            // mask a row the sweep cuts into bands scales its whole pixels from 255, a level below.
            EXPECT_LT(differ, 500);
        }
}

// The star of the made font's letter, symmetric about its middle row: drawn by one method over
// all its rows, each row agrees with its mirror row, and no row jumps from the one above, under
// both fill rules.
TEST(KvSelfCrossingRows, AStarComesOutAlikeInAllItsRows)
{
    constexpr LONG kSize = 160;
    KvInterfacePtr<IKvPolygon> star = KvCrossingPolygon({KvStarContour(3000, 1499, 80, 80, 78)});
    const KvRect clip(0, 0, kSize, kSize);
    for (bool nonZero : {false, true}) {
        SCOPED_TRACE(nonZero ? "non-zero" : "even-odd");
        KvPolygonRenderer renderer;
        KvCoverageCapture cap;
        renderer.RenderClipped({.polygon = star, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = nonZero},
                               &KvCoverageCapture::Callback, &cap);
        auto mean = [&](LONG y, LONG from, LONG to) {
            double sum = 0;
            for (LONG x = from; x < to; ++x)
                sum += cap.At(x, y);
            return sum / (to - from);
        };
        double worstMirror = 0, worstStep = 0;
        for (LONG y = 4; y < kSize - 4; ++y) {
            // The middle third of the row, where every chord passes.
            worstMirror = std::max(worstMirror, std::fabs(mean(y, 54, 106) - mean(kSize - 1 - y, 54, 106)));
            if (y > 30 && y < kSize - 30)
                worstStep = std::max(worstStep, std::fabs(mean(y, 54, 106) - mean(y - 1, 54, 106)));
        }
        EXPECT_LT(worstMirror, 3.0);
        // The rings of the star's pattern change by some 20 levels from row to row; a change of
        // method between two rows would show as some 80.
        EXPECT_LT(worstStep, 30.0);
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
        CountingRenderer renderer({1, 0, 1}, kNoBound);  // the rest of a row goes by area after one crossing
        const KvCoverageCapture cap =
            renderer.Draw({.polygon = polygon, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = nonZero});
        const KvCoverageCapture plain = KvRender(alone, nonZero, {clip});
        ASSERT_GT(renderer.areaRows.size(), 20u);
        for (LONG y : renderer.areaRows)
            for (LONG x = 86; x < 115; ++x)
                EXPECT_NEAR(cap.At(x, y), plain.At(x, y), 2) << "x " << x << ", row " << y;
    }
}

// A drawing delivered in bands of rows, as the host draws it: by area, each band draws its own
// rows; under the sweep's guard, each goes on from where the band above left its sweep. Either
// way the rows come out as in the whole drawing, with no clip, with a banded clip and through a
// mask.
TEST(KvSelfCrossingRows, AreaRowsDrawnInBandsAreTheWholeDrawingsRows)
{
    KvInterfacePtr<IKvPolygon> star = KvCrossingPolygon({KvStarContour(1000, 499, 30, 24, 23, true)});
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
    for (bool guard : {false, true})
        for (size_t c = 0; c < std::size(cases); ++c) {
            SCOPED_TRACE(testing::Message() << (guard ? "the sweep's guard, " : "the whole drawing, ") << "case " << c);
            CountingRenderer renderer(guard ? kGuardOnly : KvPolygonRenderer::kCrossingWork,
                                      guard ? kNoBound : KvPolygonRenderer::kSweepWork);
            const KvCoverageCapture whole = renderer.Draw(cases[c]);
            if (guard) {
                ASSERT_GT(renderer.areaRows.size(), 5u);
            } else {
                ASSERT_FALSE(renderer.Swept());
            }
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
            if (!guard) {
                EXPECT_FALSE(renderer.Swept());
            }
        }
}

// The bands of a drawing by area that the host draws in turn: the first keeps the drawing's area
// edges and the others draw their rows from them, so the edges are built once for all the bands,
// and the rows are those of the whole drawing, by either rule and with a clip of two stretches.
TEST(KvSelfCrossingRows, BandsOfADrawingByAreaBuildItsEdgesOnce)
{
    KvInterfacePtr<IKvPolygon> star = KvCrossingPolygon({KvStarContour(1000, 499, 30, 24, 23, true)});
    const std::vector<KvRect> banded = {KvRect(0, 0, 25, 20), KvRect(30, 0, 61, 20), KvRect(4, 20, 58, 49)};
    const KvRect all(0, 0, 61, 49);
    const KvPolygonRenderRequest cases[] = {
        {.polygon = star, .clipRects = &all, .clipCount = 1, .nonZeroWinding = true},
        {.polygon = star, .clipRects = banded.data(), .clipCount = 3},
    };
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(testing::Message() << "case " << c);
        CountingRenderer wholeRenderer(KvPolygonRenderer::kCrossingWork, KvPolygonRenderer::kSweepWork);
        const KvCoverageCapture whole = wholeRenderer.Draw(cases[c]);
        ASSERT_FALSE(wholeRenderer.Swept());
        const uint64_t oneBuild = wholeRenderer.EdgesBuilt();
        CountingRenderer renderer(KvPolygonRenderer::kCrossingWork, KvPolygonRenderer::kSweepWork);
        KvCoverageCapture parts;
        int bands = 0;
        for (LONG top = 0; top < 49; top += 3, ++bands) {
            KvPolygonRenderRequest part = cases[c];
            part.deliverTop = top;
            part.deliverBottom = std::min<LONG>(top + 3, 49);
            renderer.RenderClipped(part, &KvCoverageCapture::Callback, &parts);
        }
        EXPECT_FALSE(renderer.Swept());
        EXPECT_EQ(renderer.EdgesBuilt(), oneBuild) << "over " << bands << " bands";
        ASSERT_EQ(parts.rows.size(), whole.rows.size());
        for (const auto& [y, row] : whole.rows) {
            const auto found = parts.rows.find(y);
            ASSERT_NE(found, parts.rows.end()) << "row " << y;
            EXPECT_EQ(found->second.pixels, row.pixels) << "row " << y;
            EXPECT_EQ(found->second.spans.size(), row.spans.size()) << "row " << y;
        }
        // The last band ended the drawing: the same drawing again builds its edges once more,
        // for all its bands again.
        for (LONG top = 0; top < 49; top += 3) {
            KvPolygonRenderRequest part = cases[c];
            part.deliverTop = top;
            part.deliverBottom = std::min<LONG>(top + 3, 49);
            renderer.RenderClipped(part, &KvCoverageCapture::Callback, &parts);
        }
        EXPECT_EQ(renderer.EdgesBuilt(), 2 * oneBuild);
    }
}

namespace {

// The estimate on a polygon's edges as a render call builds them, before any sweep moves them.
class EstimateProbe : public KvPolygonRenderer {
public:
    void Build(IKvPolygon* polygon, const KvRect& clip)
    {
        m_bounds = clip;
        m_clip = {&clip, 1};
        const PolygonRenderInput inputs[] = {{KV_INPUT_POLYGON, polygon, 0}, {KV_INPUT_REGION, &m_clip, 1}};
        BuildEdges(inputs, nullptr, false);
    }
    // A limit below the bound of edges^3 alone, so that the rows' bound is worked out.
    uint64_t RowsLimit() const
    {
        const double n = m_edgeCount;
        return static_cast<uint64_t>(n * n + 1.5 * n * n * n) - 1;
    }
    uint64_t Bound(uint64_t limit) { return SweepWorkBound(limit, m_clip.rects, 1); }
    uint64_t OverlapBound(uint64_t limit) { return SweepWorkOverlapBound(limit, m_clip.rects, 1); }
    // The overlap bound as the estimate takes it, from the rows the rows' bound made.
    uint64_t SharedOverlapBound(uint64_t limit)
    {
        uint64_t rows = 0, overlap = 0;
        SweepWorkBounds(limit, m_clip.rects, 1, rows, overlap);
        EXPECT_EQ(rows, Bound(limit));
        return overlap;
    }
    bool CountPast(uint64_t limit) { return SweepWorkPast(limit, m_clip.rects, 1); }
    // The count's total, given a limit it is within: the least limit it is not past.
    uint64_t Count(uint64_t within)
    {
        uint64_t lo = 0;
        while (lo < within) {
            const uint64_t mid = lo + (within - lo) / 2;
            if (CountPast(mid))
                lo = mid + 1;
            else
                within = mid;
        }
        return lo;
    }
    void SetLimit(uint64_t limit) { m_sweepWorkLimit = limit; }
    static bool SameKey(IKvPolygon* a, IKvPolygon* b)
    {
        EstimateProbe probe;
        const KvRect clip(0, 0, 64, 40);
        AreaInputKey ka, kb;
        probe.m_bounds = clip;
        EXPECT_TRUE(probe.MakeAreaInputKey({.polygon = a}, &clip, 1, KV_FILL_NON_ZERO, ka));
        EXPECT_TRUE(probe.MakeAreaInputKey({.polygon = b}, &clip, 1, KV_FILL_NON_ZERO, kb));
        return ka == kb;
    }

private:
    KvPolygonClipRects m_clip{};
};

// Small stars in a column, a few rows each, so that most pairs of a row's lines cross: the rows'
// bound lies close to the count.
KvInterfacePtr<IKvPolygon> StarColumn(int stars, int points, double size)
{
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    for (int i = 0; i < stars; ++i)
        KvStarContour(points, points / 2 - 1, 20 + (i % 3) * size * 0.4, 4 + i * size * 0.7, size / 2).AddTo(polygon);
    return polygon;
}

// A line of text's stroke as the effects draw it: round rings side by side (the letters' bowls)
// and waves under them, stroked with an 8-unit round-join pen (`dashed` false) or a 4-unit pen
// of 12-unit dashes and 8-unit gaps. Its rows hold many lines that mostly keep apart.
KvInterfacePtr<IKvPolygon> TextLikeStroke(bool dashed)
{
    KvInterfacePtr<IKvPolygon> outline;
    outline.Attach(new KvPolygon);
    for (int k = 0; k < 24; ++k) {
        KvCrossingContour ring, wave;
        for (int i = 0; i < 32; ++i) {
            const double a = 6.283185307179586 * i / 32;
            ring.Add(30 + 44 * k + 18 * std::cos(a), 40 + 26 * std::sin(a), KV_PT_LINETO);
        }
        for (int i = 0; i <= 16; ++i)
            wave.Add(12 + 44 * k + 2.6 * i, 88 + 6 * std::sin(i * 1.2) + (i == 16 ? 8 : 0), KV_PT_LINETO);
        ring.AddTo(outline);
        wave.AddTo(outline);
    }
    KvVDPStrokeSettings pen;
    pen.hasStyle = true;
    pen.joinKind = 2;
    pen.width = dashed ? 4.0f : 8.0f;
    pen.styleFlags = dashed ? 4 : 1;
    if (dashed)
        pen.pattern = {12, -8};
    KvVectorDrawPen stroker;
    stroker.SetScale(1.0f);
    KvInterfacePtr<IKvPolygon> stroke(static_cast<IKvPolygon*>(new KvPolygonBuffered));
    stroker.Stroke(stroke, outline, pen);
    return stroke;
}

}  // namespace

// The bounds that let a drawing be swept without its count hold whatever the count finds: the
// rows' (every pair of a row's lines may cross) and the tighter one of the lines whose x ranges
// meet in a row. A stroke's rows hold too many lines for the rows' bound to keep it under the
// renderer's limit, and the tighter bound does.
TEST(KvSelfCrossingRows, TheRowsBoundHoldsTheCount)
{
    struct Case {
        const char* name;
        KvInterfacePtr<IKvPolygon> polygon;
        KvRect clip;
        uint64_t count;       // the count's total, as its one-by-one insertions of the rows' lines found it
        bool stroke = false;  // only the tighter bound keeps it within kSweepWork
    } cases[] = {
        {"star column", StarColumn(40, 31, 6), KvRect(0, 0, 40, 180), 635984},
        {"dense star column", StarColumn(30, 61, 4), KvRect(0, 0, 40, 90), 3725378},
        {"star column, clipped", StarColumn(40, 31, 6), KvRect(16, 30, 24, 120), 356368},
        {"scatter stroke", KvScatterStroke(400, 2, 2, 60, 3.0f), KvRect(0, 0, 64, 64), 83965319},
        {"rings", NestedRings(200, 100, 32, 20, 19.5), KvRect(0, 0, 64, 40), 19448512},
        {"round stroke", TextLikeStroke(false), KvRect(0, 0, 1080, 110), 16140104, true},
        {"dashed stroke", TextLikeStroke(true), KvRect(0, 0, 1080, 110), 9260126, true},
        {"dashed stroke, clipped", TextLikeStroke(true), KvRect(100, 20, 700, 90), 6028135, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EstimateProbe probe;
        probe.Build(c.polygon, c.clip);
        const uint64_t limit = probe.RowsLimit();
        const uint64_t bound = probe.Bound(limit);
        ASSERT_LE(bound, limit);
        EXPECT_FALSE(probe.CountPast(bound));
        EXPECT_EQ(probe.Count(bound), c.count);
        const uint64_t overlap = probe.OverlapBound(limit);
        EXPECT_LE(overlap, bound);
        EXPECT_FALSE(probe.CountPast(overlap));
        // Taking the rows the rows' bound made answers alike, where that bound is past the
        // limit, and again.
        ASSERT_GT(bound, 0u);
        const uint64_t below = bound - 1;
        EXPECT_EQ(probe.SharedOverlapBound(below), probe.OverlapBound(below));
        EXPECT_EQ(probe.SharedOverlapBound(below), probe.OverlapBound(below));
        EXPECT_EQ(probe.SharedOverlapBound(limit), bound);
        if (c.stroke) {
            const uint64_t past = KvPolygonRenderer::kSweepWork;
            EXPECT_GT(probe.Bound(past), past);
            const uint64_t strokeBound = probe.SharedOverlapBound(past);
            EXPECT_LE(strokeBound, past);
            EXPECT_EQ(probe.OverlapBound(past), strokeBound);
        }
    }
}

// The key a drawing's estimate is kept under tells apart inputs that differ in any one point's x
// or y, in any type, or in where one contour ends and the next begins: in the points and types
// read two and eight at a time and in those left over past them.
TEST(KvSelfCrossingRows, AnEstimatesKeyTellsApartEachPointAndType)
{
    // Contours of 11 and 6 points: pairs and one left over, eight types and three, and six.
    struct Points {
        std::vector<float> x, y;
        std::vector<BYTE> types;
        size_t firstCount = 11;
    };
    Points base;
    for (int i = 0; i < 17; ++i) {
        base.x.push_back(3.0f + i * 1.25f);
        base.y.push_back(5.0f + (i % 5) * 2.5f);
        base.types.push_back(i == 0 || i == 11 ? BYTE{KV_PT_MOVETO_CLOSED} : BYTE{KV_PT_LINETO});
    }
    auto polygon = [](const Points& p) {
        KvInterfacePtr<IKvPolygon> polygon;
        polygon.Attach(new KvPolygon);
        for (const auto& [from, to] : {std::pair{size_t{0}, p.firstCount}, std::pair{p.firstCount, p.x.size()}}) {
            float *px, *py;
            BYTE* pt;
            polygon->AddContour(&px, &py, &pt, static_cast<DWORD>(to - from), true, false);
            std::copy(p.x.begin() + from, p.x.begin() + to, px);
            std::copy(p.y.begin() + from, p.y.begin() + to, py);
            std::copy(p.types.begin() + from, p.types.begin() + to, pt);
        }
        return polygon;
    };
    EXPECT_TRUE(EstimateProbe::SameKey(polygon(base), polygon(base)));
    struct Change {
        const char* name;
        void (*apply)(Points&);
    } changes[] = {
        {"x of a pair's first", [](Points& p) { p.x[2] += 0.5f; }},
        {"y of a pair's second", [](Points& p) { p.y[3] += 0.5f; }},
        {"x of the point left over", [](Points& p) { p.x[10] += 0.5f; }},
        {"y of the point left over", [](Points& p) { p.y[10] -= 0.5f; }},
        {"x and y swapped", [](Points& p) { std::swap(p.x[4], p.y[4]); }},
        {"two points swapped", [](Points& p) { std::swap(p.x[5], p.x[6]), std::swap(p.y[5], p.y[6]); }},
        {"a type of the eight", [](Points& p) { p.types[7] = KV_PT_CUBIC; }},
        {"a type of the three left over", [](Points& p) { p.types[9] = KV_PT_CUBIC; }},
        {"the second contour's last type", [](Points& p) { p.types[16] = KV_PT_CUBIC; }},
        {"a point moved to the second contour", [](Points& p) { p.firstCount = 10; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Points changed = base;
        c.apply(changed);
        EXPECT_FALSE(EstimateProbe::SameKey(polygon(base), polygon(changed)));
    }
}

// A drawing whose count was kept for its input is counted again under another limit or clip.
TEST(KvSelfCrossingRows, AKeptCountServesTheSameDrawingOnly)
{
    struct Renderer : CountingRenderer {
        void SetLimit(uint64_t limit) { m_sweepWorkLimit = limit; }
    } renderer;
    KvInterfacePtr<IKvPolygon> star = KvCrossingPolygon({KvStarContour(600, 299, 32, 20, 19.5)});
    auto swept = [&](const KvRect& clip) {
        renderer.searchVisits = renderer.bandVisits = 0;
        renderer.Draw({.polygon = star, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true});
        return renderer.Swept();
    };
    const KvRect whole(0, 0, 64, 40), topRows(0, 0, 64, 2);
    EXPECT_FALSE(swept(whole));
    EXPECT_FALSE(swept(whole));
    EXPECT_TRUE(swept(topRows));
    // Past the star's count but within what its edges alone bound: counted again, and swept.
    EstimateProbe probe;
    probe.Build(star, whole);
    ASSERT_GT(probe.Bound(probe.RowsLimit()), probe.RowsLimit());
    ASSERT_FALSE(probe.CountPast(probe.RowsLimit()));
    renderer.SetLimit(probe.RowsLimit());
    EXPECT_TRUE(swept(whole));
    renderer.SetLimit(KvPolygonRenderer::kSweepWork);
    EXPECT_FALSE(swept(whole));
}

// The first band of a drawing by area keeps the drawing's area edges for the bands after it and
// gives its edge records back (three times the area edges' bytes) rather than only emptying them.
TEST(KvSelfCrossingRows, TheFirstBandOfADrawingByAreaGivesItsEdgeRecordsBack)
{
    struct Renderer : CountingRenderer {
        size_t RecordRoom() const { return m_edges.capacity(); }
    } renderer;
    // Past the 2^16 records a renderer holds on to.
    KvInterfacePtr<IKvPolygon> star = KvCrossingPolygon({KvStarContour(70001, 35000, 30, 24, 23)});
    const KvRect all(0, 0, 61, 49);
    KvCoverageCapture cap;
    renderer.RenderClipped({.polygon = star, .clipRects = &all, .clipCount = 1, .nonZeroWinding = true, .deliverTop = 0,
                            .deliverBottom = 3},
                           &KvCoverageCapture::Callback, &cap);
    ASSERT_FALSE(renderer.Swept());
    ASSERT_FALSE(cap.rows.empty());
    EXPECT_EQ(renderer.RecordRoom(), 0u);
}

// A large build counts its curves' chords before it makes a record, so that the records take
// their room once: the count is the edges the build makes, with and without a transform, the
// curves flattened before or after it.
TEST(KvSelfCrossingRows, TheEdgesCountedBeforeABuildAreTheEdgesItMakes)
{
    struct Probe : KvPolygonRenderer {
        DWORD Built(IKvPolygon* polygon, const KvMatrixList* transform)
        {
            const PolygonRenderInput inputs[] = {{KV_INPUT_POLYGON, polygon, 0}};
            return BuildEdges(inputs, transform, false);
        }
        static size_t Counted(IKvPolygon* polygon, const KvMatrixList* transform)
        {
            size_t mostPoints = 0;
            const bool flattenFirst = transform && (transform->GetKindBits() & 0x40) != 0;
            return CountPolygonEdges(polygon, transform, flattenFirst, mostPoints);
        }
    } probe;
    KvTransform scaled, turned;
    scaled.Scale(40.0f, 25.0f, 1.0f);
    turned.Rotate(0.6f, 0.3f, 0.2f);
    turned.Scale(30.0f, 30.0f, 1.0f);
    const KvMatrixList scaledList = scaled.GetMatrixList(), turnedList = turned.GetMatrixList();
    ASSERT_NE(turnedList.GetKindBits() & 0x40, 0);
    const KvInterfacePtr<IKvPolygon> polygons[] = {
        KvCrossingPolygon({KvStarContour(600, 299, 32, 20, 19.5, true)}),
        KvCrossingPolygon({KvStarContour(90, 37, 32, 20, 19.5), KvScatterContour(300, 3, 4, 30)}),
        KvScatterStroke(60, 25.0, 15.0, 30.0, 14.0f),
    };
    const KvMatrixList* transforms[] = {nullptr, &scaledList, &turnedList};
    for (size_t p = 0; p < std::size(polygons); ++p)
        for (size_t t = 0; t < std::size(transforms); ++t) {
            SCOPED_TRACE(testing::Message() << "polygon " << p << ", transform " << t);
            const DWORD built = probe.Built(polygons[p], transforms[t]);
            ASSERT_GT(built, 0u);
            EXPECT_EQ(Probe::Counted(polygons[p], transforms[t]), built);
        }
}
