#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "KvCoverageCapture.h"

namespace {

using Contour = std::vector<std::pair<float, float>>;

std::vector<KvGfxSpan> Spans(std::initializer_list<KvGfxSpan> l) { return l; }

bool SameSpans(const std::vector<KvGfxSpan>& a, const std::vector<KvGfxSpan>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x0 != b[i].x0 || a[i].x1 != b[i].x1 || a[i].kind != b[i].kind)
            return false;
    return true;
}

// Area of a convex or simple polygon inside the unit pixel (px, py), by clipping to its four sides.
// The scan converter snaps every y to quarter rows, so the reference does too.
double PixelArea(const Contour& poly, int px, int py)
{
    std::vector<std::pair<double, double>> pts;
    for (auto [x, y] : poly)
        pts.push_back({x, std::nearbyint(y * 4.0) / 4.0});
    auto clip = [&](auto inside, auto cut) {
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < pts.size(); ++i) {
            auto a = pts[i], b = pts[(i + 1) % pts.size()];
            bool ia = inside(a), ib = inside(b);
            if (ia)
                out.push_back(a);
            if (ia != ib)
                out.push_back(cut(a, b));
        }
        pts = out;
    };
    auto cutX = [](double c) {
        return [c](std::pair<double, double> a, std::pair<double, double> b) {
            double t = (c - a.first) / (b.first - a.first);
            return std::pair<double, double>{c, a.second + t * (b.second - a.second)};
        };
    };
    auto cutY = [](double c) {
        return [c](std::pair<double, double> a, std::pair<double, double> b) {
            double t = (c - a.second) / (b.second - a.second);
            return std::pair<double, double>{a.first + t * (b.first - a.first), c};
        };
    };
    clip([&](auto p) { return p.first >= px; }, cutX(px));
    clip([&](auto p) { return p.first <= px + 1; }, cutX(px + 1));
    clip([&](auto p) { return p.second >= py; }, cutY(py));
    clip([&](auto p) { return p.second <= py + 1; }, cutY(py + 1));
    double a = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        auto p = pts[i], q = pts[(i + 1) % pts.size()];
        a += p.first * q.second - q.first * p.second;
    }
    return std::fabs(a) / 2;
}

}  // namespace

TEST(KvPolygonRenderer, AxisAlignedSquareOnPixelBoundsIsOneFullRunPerRow)
{
    auto poly = KvMakePolygon({{{2, 3}, {12, 3}, {12, 13}, {2, 13}}});
    for (bool nonZero : {false, true}) {
        KvCoverageCapture cap = KvRender(poly, nonZero);
        ASSERT_EQ(cap.rows.size(), 10u);
        for (LONG y = 3; y < 13; ++y)
            EXPECT_TRUE(SameSpans(cap.rows[y].spans, Spans({{2, 2, 2}, {2, 12, 1}, {12, 12, 2}}))) << y;
        EXPECT_EQ(cap.order, (std::vector<LONG>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    }
}

TEST(KvPolygonRenderer, FractionalSidesGivePartialPixelsBesideTheFullRun)
{
    auto poly = KvMakePolygon({{{10.25f, 0}, {20.75f, 0}, {20.75f, 4}, {10.25f, 4}}});
    KvCoverageCapture cap = KvRender(poly, false);
    ASSERT_EQ(cap.rows.size(), 4u);
    for (LONG y = 0; y < 4; ++y) {
        EXPECT_TRUE(SameSpans(cap.rows[y].spans, Spans({{10, 11, 2}, {11, 20, 1}, {20, 21, 2}})));
        EXPECT_EQ(cap.At(10, y), 191);
        EXPECT_EQ(cap.At(20, y), 191);
        EXPECT_EQ(cap.At(15, y), 255);
    }
}

TEST(KvPolygonRenderer, RowCutByVerticesIsDeliveredOnceWithWeightsSummingTo255)
{
    // Top and bottom at half rows: rows 0 and 5 are cut into two bands each.
    auto poly = KvMakePolygon({{{2, 0.5f}, {8, 0.5f}, {8, 5.5f}, {2, 5.5f}}});
    KvCoverageCapture cap = KvRender(poly, false);
    EXPECT_EQ(cap.order, (std::vector<LONG>{0, 1, 2, 3, 4, 5}));
    // Band weights: 127.5 rounds (v - 0.499) to 127, and the last band takes the remaining 128.
    EXPECT_TRUE(SameSpans(cap.rows[0].spans, Spans({{2, 8, 2}})));
    EXPECT_EQ(cap.At(2, 0), 128);
    EXPECT_EQ(cap.At(7, 0), 128);
    EXPECT_EQ(cap.At(4, 5), 127);
    EXPECT_EQ(cap.At(4, 3), 255);
}

TEST(KvPolygonRenderer, CutRowInteriorsOfEveryLengthCoverExactlyTheirPixels)
{
    // The top at half a row cuts row 0, so its interior is added to the coverage row and the whole
    // clip width is delivered from it. A narrow drawing adds it straight (in steps of sixteen
    // bytes and a last partial step); a wide one as a step at each end, summed over the row when
    // it is delivered, in stretches of sixteen cells that a stretch of nothing passes.
    const struct {
        LONG width;
        std::vector<LONG> lefts;
        LONG longest;
    } cases[] = {
        {40, {3, 10}, 28},
        {64, {3, 10}, 40},
        {300, {0, 13, 31, 32, 47, 250}, 49},
    };
    for (const auto& c : cases) {
        const std::vector<KvRect> clip = {KvRect(0, 0, c.width, 3)};
        for (LONG left : c.lefts)
            for (LONG length = 1; length <= c.longest && left + length <= c.width; ++length) {
                const float l = static_cast<float>(left), r = static_cast<float>(left + length);
                auto poly = KvMakePolygon({{{l, 0.5f}, {r, 0.5f}, {r, 2.0f}, {l, 2.0f}}});
                KvCoverageCapture cap = KvRender(poly, false, clip);
                for (LONG x = 0; x < c.width; ++x)
                    ASSERT_EQ(cap.At(x, 0), x >= left && x < left + length ? 128 : 0)
                        << "width " << c.width << " left " << left << " length " << length << " x " << x;
            }
    }
}

TEST(KvPolygonRenderer, ARowLeftUnfinishedLeavesNothingForTheNextDrawing)
{
    // A call that stops above a row cut at a vertex still sweeps that row's first band, whose
    // interiors no delivery sums; the renderer's next drawing must not see them.
    const std::vector<KvRect> clip = {KvRect(0, 0, 300, 12)};
    auto cut = KvMakePolygon({{{5, 0.5f}, {290, 0.5f}, {290, 5.5f}, {5, 5.5f}}});
    auto next = KvMakePolygon({{{20.5f, 2.25f}, {296.25f, 3.5f}, {250, 9.75f}, {1.75f, 8}}});
    const KvCoverageCapture fresh = KvRender(next, true, clip);
    KvPolygonRenderer r;
    KvCoverageCapture first, second;
    r.RenderClipped({.polygon = cut, .clipRects = clip.data(), .clipCount = 1, .deliverBottom = 5},
                    &KvCoverageCapture::Callback, &first);
    EXPECT_EQ(first.order, (std::vector<LONG>{0, 1, 2, 3, 4}));
    r.RenderClipped({.polygon = next, .clipRects = clip.data(), .clipCount = 1, .nonZeroWinding = true},
                    &KvCoverageCapture::Callback, &second);
    ASSERT_EQ(second.order, fresh.order);
    for (LONG y = 0; y < 12; ++y)
        for (LONG x = 0; x < 300; ++x)
            ASSERT_EQ(second.At(x, y), fresh.At(x, y)) << x << ", " << y;
}

TEST(KvPolygonRenderer, RowRoundingIsNearestTiesToEvenHeldWithinTwoToThe30)
{
    constexpr LONG kLimit = 1 << 30;
    const struct {
        float v;
        LONG rounded;
    } cases[] = {
        {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {-0.5f, 0}, {-1.5f, -2}, {3.7f, 4}, {-3.7f, -4},
        {1e20f, kLimit}, {-1e20f, -kLimit}, {1073741824.0f, kLimit}, {-1073741824.0f, -kLimit},
        {INFINITY, kLimit}, {-INFINITY, -kLimit}, {NAN, -kLimit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KvRoundEven(c.v), c.rounded) << c.v;
    // A value within 0.001 below a row boundary already belongs to the next row.
    EXPECT_EQ(KvFloorRow(2.0f), 2);
    EXPECT_EQ(KvFloorRow(1.9995f), 2);
    EXPECT_EQ(KvFloorRow(1.998f), 1);
    EXPECT_EQ(KvCeilRow(2.0f), 2);
    EXPECT_EQ(KvCeilRow(2.002f), 3);
}

TEST(KvPolygonRenderer, CoverageIsTheExactAreaOfEachPixel)
{
    // Triangles and quads off the pixel grid, slopes steep and shallow, both orientations.
    const std::vector<Contour> shapes = {
        {{1.3f, 1.1f}, {17.8f, 4.6f}, {6.2f, 15.7f}},
        {{6.2f, 15.7f}, {17.8f, 4.6f}, {1.3f, 1.1f}},
        {{0.5f, 0.25f}, {30.f, 2.75f}, {2.f, 9.9f}},
        {{3.1f, 0.2f}, {4.4f, 19.6f}, {2.2f, 12.3f}},
        {{2.7f, 2.2f}, {14.1f, 3.3f}, {12.9f, 11.6f}, {4.05f, 13.4f}},
        {{5.f, 1.f}, {9.5f, 6.5f}, {5.f, 12.f}, {0.5f, 6.5f}},
    };
    for (size_t k = 0; k < shapes.size(); ++k) {
        auto poly = KvMakePolygon({shapes[k]});
        for (bool nonZero : {false, true}) {
            KvCoverageCapture cap = KvRender(poly, nonZero);
            EXPECT_TRUE(cap.runsOrdered);
            int worst = 0;
            for (int y = -1; y < 22; ++y)
                for (int x = -1; x < 32; ++x) {
                    int expected = static_cast<int>(std::lround(255.0 * PixelArea(shapes[k], x, y)));
                    worst = std::max(worst, std::abs(cap.At(x, y) - expected));
                }
            EXPECT_LE(worst, 2) << "shape " << k;
        }
    }
}

TEST(KvPolygonRenderer, HolesAndOverlapsFollowTheFillRule)
{
    const Contour outer = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    const Contour innerSame = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    const Contour innerReversed = {{5, 5}, {5, 15}, {15, 15}, {15, 5}};
    const Contour overlapping = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    struct Case {
        std::vector<Contour> contours;
        bool nonZero;
        int hole;     // at (10, 10) or the overlap (15, 15)
        int outside;  // at (25, 25) for the overlap, (2, 2) in the ring
    };
    const Case cases[] = {
        {{outer, innerReversed}, true, 0, 255},
        {{outer, innerReversed}, false, 0, 255},
        {{outer, innerSame}, false, 0, 255},
        {{outer, innerSame}, true, 255, 255},
        {{outer, overlapping}, false, 0, 255},
        {{outer, overlapping}, true, 255, 255},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto poly = KvMakePolygon(cases[i].contours);
        KvCoverageCapture cap = KvRender(poly, cases[i].nonZero);
        const bool overlap = cases[i].contours[1][2].first == 30;
        EXPECT_EQ(cap.At(overlap ? 15 : 10, overlap ? 15 : 10), cases[i].hole) << i;
        EXPECT_EQ(cap.At(overlap ? 25 : 2, overlap ? 25 : 2), cases[i].outside) << i;
        EXPECT_TRUE(cap.runsOrdered) << i;
    }
}

TEST(KvPolygonRenderer, ClipCutsRowsAndRunsButNotTheCoverageInside)
{
    const Contour tri = {{-40.3f, -30.2f}, {60.7f, 5.1f}, {-10.4f, 70.6f}};
    auto poly = KvMakePolygon({tri});
    KvCoverageCapture whole = KvRender(poly, true);
    const std::vector<KvRect> clip = {KvRect(0, 0, 16, 12), KvRect(20, 12, 30, 20)};
    KvCoverageCapture cut = KvRender(poly, true, clip);
    for (const auto& [y, row] : cut.rows) {
        for (const KvGfxSpan& s : row.spans) {
            bool inside = false;
            for (const KvRect& r : clip)
                inside |= y >= r.top && y < r.bottom && s.x0 >= r.left && s.x1 <= r.right;
            EXPECT_TRUE(inside) << "run " << s.x0 << ".." << s.x1 << " of row " << y;
        }
    }
    int compared = 0;
    for (const KvRect& r : clip)
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x, ++compared)
                EXPECT_EQ(cut.At(x, y), whole.At(x, y)) << x << "," << y;
    EXPECT_EQ(compared, 16 * 12 + 10 * 8);
}

TEST(KvPolygonRenderer, EmptyDegenerateAndNonFinitePolygonsDrawNothing)
{
    const float nan = std::nanf("");
    const std::vector<std::vector<Contour>> inputs = {
        {},                                             // no contours
        {{}},                                           // an empty contour
        {{{3, 4}, {9, 4}, {12, 4}}},                    // all on one row
        {{{3, 4}, {3, 9}}},                             // a line: two edges only
        {{{1, 1}, {nan, 5}, {8, 8}}},                   // NaN
        {{{1, 1}, {INFINITY, 5}, {8, 8}}},              // infinity
    };
    for (size_t i = 0; i < inputs.size(); ++i) {
        auto poly = KvMakePolygon(inputs[i]);
        KvCoverageCapture cap = KvRender(poly, false);
        EXPECT_TRUE(cap.rows.empty()) << i;
    }
}

TEST(KvPolygonRenderer, EdgesFarOutsideTheRowBufferStayOutOfMemoryAndKeepTheInterior)
{
    // A sliver thousands of pixels wide under a small clip: the edges' partial pixels lie far
    // beyond the row buffer on both sides.
    auto poly = KvMakePolygon({{{-50000.f, 0.3f}, {50000.f, 1.7f}, {50000.f, 12.2f}, {-50000.f, 10.9f}}});
    const std::vector<KvRect> clip = {KvRect(0, 0, 40, 14)};
    KvCoverageCapture cap = KvRender(poly, false, clip);
    EXPECT_EQ(cap.At(10, 5), 255);
    EXPECT_EQ(cap.At(10, 13), 0);
    EXPECT_TRUE(cap.runsOrdered);
}

// Polygons with points near the float limits (x at 2^23 and 2^24, y at 1e30 and 3e38). In the
// first the huge slopes leave the active list out of order, and runs once reached hundreds of
// thousands of pixels past the clip, so that every consumer read and wrote beyond the coverage
// row. The second once had the sweep start 2^30 rows above the clip and walk down row by row.
TEST(KvPolygonRenderer, RunsOfPolygonsNearTheFloatLimitsStayInsideTheClip)
{
    struct Point {
        float x, y;
        BYTE type;
    };
    constexpr BYTE M = KV_PT_MOVETO_CLOSED, L = KV_PT_LINETO, C = KV_PT_CUBIC;
    using Contours = std::vector<std::vector<Point>>;
    const Contours outOfOrder = {
        {{8.40000057f, 16777216.f, M}, {34.2000008f, -3.9000001f, L}, {8388607.5f, 24.f, L},
         {-335.220001f, 234.210007f, L}, {-19.2399998f, 22.f, L}, {-3.9000001f, 24.6000004f, L},
         {-335.589996f, 18.5f, L}, {-262.330017f, 51.4300003f, C}},
        {{0.75f, -339.660004f, M}, {1.75f, 2.5f, L}, {-0.900000036f, -2.5f, C}, {-233.470001f, 7.80000019f, L},
         {18.f, 87.6900024f, C}, {21.8299999f, -230.880005f, L}, {5.25f, -50.6900024f, C}, {-330.410004f, 6.25f, L}},
        {{-10000000.f, -3.75f, M}, {6.5f, -10000000.f, L}, {-243.089996f, 31.25f, L}, {-74.f, 92.8700027f, L},
         {18.25f, -1.00000002e+30f, L}, {28.f, -4.80000019f, L}, {18.f, 9.9999461e-41f, C},
         {286.380005f, 3.00000001e+38f, L}, {-2.5f, 324.48999f, L}, {2.25f, -4.20000029f, L},
         {3.70000005f, 5.5f, L}, {2.5f, 20.1000004f, L}, {1.00000002e+30f, 10.f, L}, {16777216.f, 25.2000008f, L}},
    };
    const Contours farAbove = {
        {{38.1000023f, -3.00000001e+38f, M}, {0.125f, 177.229996f, L}, {3.00000001e+38f, 4.5f, C},
         {19.8000011f, 3.00000001e+38f, L}, {36.9000015f, 8388607.5f, L}, {39.3000031f, 21.25f, L},
         {-19.6100006f, -0.25f, L}, {9.9999461e-41f, 27.3000011f, L}, {-126.540001f, 35.f, L}, {30.6000004f, -1.5f, C}},
        {{34.5f, 8.5f, M}, {27.25f, 7.f, L}, {-0.25f, 18.5f, L}, {-1.f, -172.419998f, L}, {39.9000015f, 25.25f, L},
         {29.5f, 8388607.5f, C}, {17.25f, 18.25f, L}, {0.f, 14.8000002f, C}, {18.75f, 5.75f, L}, {-4.75f, 17.f, L},
         {41.7000008f, 2.5f, C}, {10000000.f, 7.50000048f, C}, {-74.7399979f, 11.f, L}, {26.25f, -238.650009f, C}},
        {{7.80000019f, -2.4000001f, M}, {15.000001f, 12.5f, L}, {18.9000015f, 31.25f, C}},
    };
    auto polygonOf = [](const Contours& contours) {
        KvInterfacePtr<IKvPolygon> poly(static_cast<IKvPolygon*>(new KvPolygon()));
        for (const auto& c : contours) {
            float *x, *y;
            BYTE* t;
            poly->AddContour(&x, &y, &t, static_cast<DWORD>(c.size()), false, false);
            for (size_t i = 0; i < c.size(); ++i)
                x[i] = c[i].x, y[i] = c[i].y, t[i] = c[i].type;
        }
        return poly;
    };
    struct Check {
        KvRect clip;
        int rows = 0, outside = 0;
        static void Callback(void* context, KvGfxScanLine* line)
        {
            auto* self = static_cast<Check*>(context);
            ++self->rows;
            if (line->y < self->clip.top || line->y >= self->clip.bottom)
                ++self->outside;
            for (LONG i = 0; i < line->spanCount; ++i) {
                const KvGfxSpan& run = line->spans[i];
                if (run.x0 < self->clip.left || run.x1 > self->clip.right || run.x1 < run.x0)
                    ++self->outside;
            }
        }
    };
    const struct {
        const Contours& contours;
        KvRect clip;
    } cases[] = {{outOfOrder, KvRect(-28, -22, 102, 78)}, {farAbove, KvRect(-27, -24, 95, 113)}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        KvInterfacePtr<IKvPolygon> poly = polygonOf(cases[i].contours);
        for (BYTE uncovered = 0; uncovered < 2; ++uncovered)
            for (BYTE nonZero = 0; nonZero < 2; ++nonZero) {
                Check check{cases[i].clip};
                KvPolygonRenderer r;
                r.RenderClipped({.polygon = poly,
                                 .clipRects = &check.clip,
                                 .clipCount = 1,
                                 .nonZeroWinding = nonZero != 0,
                                 .uncoveredRuns = uncovered != 0},
                                &Check::Callback, &check);
                if (i == 0) {
                    EXPECT_GT(check.rows, 0);  // the second paints nothing: its edges' x become NaN
                }
                EXPECT_EQ(check.outside, 0) << i << ": non-zero " << int(nonZero) << ", uncovered " << int(uncovered);
            }
    }
}

TEST(KvPolygonRenderer, UncoveredRunsFillTheClipOutsideThePolygon)
{
    auto poly = KvMakePolygon({{{4, 0}, {8, 0}, {8, 2}, {4, 2}}});
    const KvRect clip(0, 0, 12, 2);
    KvCoverageCapture cap;
    KvPolygonRenderer r;
    r.RenderClipped({.polygon = poly, .clipRects = &clip, .clipCount = 1, .uncoveredRuns = true},
                    &KvCoverageCapture::Callback, &cap);
    ASSERT_EQ(cap.rows.size(), 2u);
    EXPECT_TRUE(SameSpans(cap.rows[0].spans, Spans({{0, 4, 0}, {4, 4, 2}, {4, 8, 1}, {8, 8, 2}, {8, 12, 0}})));
}

// A polygon that encloses nothing (no contours, a line of two edges, two such lines) covers no
// pixel, so the uncovered runs are the whole clip, each row once, under either fill rule: a
// masking fill clears everything it is drawn over, however few edges the polygon adds.
TEST(KvPolygonRenderer, UncoveredRunsOfAPolygonWithoutAreaAreTheWholeClip)
{
    const std::vector<std::vector<Contour>> inputs = {
        {},                                                     // no contours
        {{{2.3f, 5.8f}, {9.6f, 0.2f}}},                         // a line: two edges
        {{{2.3f, 5.8f}, {9.6f, 0.2f}}, {{1, 1}, {11, 5}}},      // two lines
        {{{3, 1}, {6, 4}, {9, 7}}},                             // three points on one line
    };
    const KvRect clip(0, 0, 12, 6);
    for (bool nonZero : {false, true})
        for (size_t i = 0; i < inputs.size(); ++i) {
            auto poly = KvMakePolygon(inputs[i]);
            KvCoverageCapture cap;
            KvPolygonRenderer r;
            r.RenderClipped(
                {.polygon = poly, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = nonZero, .uncoveredRuns = true},
                &KvCoverageCapture::Callback, &cap);
            EXPECT_EQ(cap.order.size(), 6u) << i << " non-zero " << nonZero;
            for (LONG y = 0; y < 6; ++y) {
                LONG runs = 0;
                int coverage = 0;
                for (const KvGfxSpan& s : cap.rows[y].spans)
                    runs += s.x1 - s.x0;
                for (const auto& [x, c] : cap.rows[y].pixels)
                    coverage += c;
                EXPECT_EQ(runs, 12) << i << " non-zero " << nonZero << " row " << y;
                EXPECT_EQ(coverage, 0) << i << " non-zero " << nonZero << " row " << y;
            }
        }
}

TEST(KvPolygonRenderer, MaskWeightsAndClipsTheCoverage)
{
    // The mask covers columns 0..7 of rows 0..3: 255 masks out, 0 keeps, 128 halves.
    auto poly = KvMakePolygon({{{0.5f, 0}, {9, 0}, {9, 6}, {0.5f, 6}}});
    std::vector<BYTE> bits(8 * 4, 0);
    for (int y = 0; y < 4; ++y) {
        bits[y * 8 + 3] = 255;
        bits[y * 8 + 5] = 128;
    }
    const KvPolygonCoverageMask mask{bits.data(), 8, KvRect(0, 0, 8, 4)};
    KvCoverageCapture cap;
    KvPolygonRenderer r;
    const KvRect clip(0, 0, 10, 6);
    r.RenderClipped({.polygon = poly, .clipRects = &clip, .clipCount = 1, .mask = &mask}, &KvCoverageCapture::Callback,
                    &cap);
    EXPECT_EQ(cap.rows.size(), 4u);  // rows outside the mask are not delivered
    for (LONG y = 0; y < 4; ++y) {
        EXPECT_TRUE(SameSpans(cap.rows[y].spans, Spans({{0, 8, 2}}))) << y;
        EXPECT_EQ(cap.At(0, y), (127 * 255) >> 8);  // half-covered pixel under mask 0
        EXPECT_EQ(cap.At(2, y), 255);
        EXPECT_EQ(cap.At(3, y), 0);
        EXPECT_EQ(cap.At(5, y), 127);
        EXPECT_EQ(cap.At(8, y), 0);  // cut to the mask's rectangle
    }
}

TEST(KvPolygonRenderer, MaskSectionsDeliverTheMaskOverTheClip)
{
    std::vector<BYTE> bits = {10, 20, 30, 40, 50, 60};  // 3 x 2, placed at (5, 7)
    const KvPolygonCoverageMask mask{bits.data(), 3, KvRect(5, 7, 8, 9)};
    const std::vector<KvRect> clip = {KvRect(0, 0, 6, 20), KvRect(7, 0, 20, 20)};
    for (BYTE invert : {0, 1}) {
        KvCoverageCapture cap;
        KvPolygonRenderer r;
        r.RenderMaskSections(&KvCoverageCapture::Callback, &cap, mask, clip.data(), 2, invert);
        ASSERT_EQ(cap.rows.size(), 2u);
        EXPECT_TRUE(SameSpans(cap.rows[7].spans, Spans({{5, 6, 2}, {7, 8, 2}})));
        EXPECT_EQ(cap.At(5, 7), invert ? 245 : 10);
        EXPECT_EQ(cap.At(7, 8), invert ? 195 : 60);
        EXPECT_EQ(cap.At(6, 8), 0);
    }
}

#if KV_HAVE_MATRIX_LIST
TEST(KvPolygonRenderer, TransformMovesThePolygonWhileTheOwnClipStaysUntransformed)
{
    auto poly = KvMakePolygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
    KvTransform t;
    const float dx = 5, dy = 0, dz = 0;
    t.Translate(dx, dy, dz);
    KvMatrixList list = t.GetMatrixList();
    KvCoverageCapture cap;
    KvPolygonRenderer r;
    r.RenderClipped({.polygon = poly, .transform = &list}, &KvCoverageCapture::Callback, &cap);
    ASSERT_EQ(cap.rows.size(), 10u);
    // The moved square spans 5..15 but the clip is the untransformed 0..10.
    EXPECT_TRUE(SameSpans(cap.rows[3].spans, Spans({{5, 5, 2}, {5, 10, 1}, {10, 10, 2}})));
    EXPECT_EQ(cap.At(12, 3), 0);
}
#endif
