#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "KvCoverageCapture.h"
#include "KvVector/KvPolygonRenderIntersect.h"
#include "KvVector/KvPolygonRenderStrips.h"

namespace {

// A renderer that records the bands of its sweep and the edges each band counts.
class BandRecorder : public KvPolygonRenderBase {
public:
    struct Band {
        LONG kind;
        float y, h;
        int counted;
    };
    std::vector<Band> bands;
    int counted = 0;

    void Run(IKvPolygon* poly, const KvRect& clip, LONG fillRule)
    {
        KvPolygonClipRects rects{&clip, 1};
        KvPolygonRenderInputs in{{KV_INPUT_POLYGON, poly, 0}, {KV_INPUT_REGION, &rects, 1}};
        DWORD n = BuildEdges(in, nullptr);
        KvPolygonBandContext ctx{fillRule};
        Sweep(GetEdges(), n, &ctx, KV_SWEEP_ANTIALIASED, 1.0f);
    }
    bool ProcessBand(const LONG& kind, const float& y, const float& h, KvPolygonBandContext* c) override
    {
        counted = 0;
        KvPolygonRenderBase::ProcessBand(kind, y, h, c);
        bands.push_back({kind, y, h, counted});
        return true;
    }
    void EdgeSpan(KvPolygonEdge*, const float&, const LONG&, KvPolygonBandContext*) override { ++counted; }
};

// The edge order as the halving-gap exchange sort leaves it, written out literally.
std::vector<DWORD> ReferenceOrder(const std::vector<float>& keys)
{
    const DWORD n = static_cast<DWORD>(keys.size());
    std::vector<DWORD> order(n);
    for (DWORD i = 0; i < n; ++i)
        order[i] = i;
    DWORD gap = std::max<DWORD>(n / 2, 1);
    while (gap > 0) {
        bool swapped = false;
        for (DWORD j = 0; j + gap < n; ++j)
            if (keys[order[j]] > keys[order[j + gap]]) {
                std::swap(order[j], order[j + gap]);
                swapped = true;
            }
        if (!swapped)
            gap /= 2;
    }
    return order;
}

class EdgeProbe : public KvPolygonEdgeProcessor {
public:
    DWORD Build(IKvPolygon* poly, const std::vector<KvRect>& rects = {})
    {
        KvPolygonClipRects clip{rects.data(), static_cast<DWORD>(rects.size())};
        KvPolygonRenderInputs in{{KV_INPUT_POLYGON, poly, 0}, {KV_INPUT_REGION, &clip, 1}, {7, poly, 0}};
        return BuildEdges(in, nullptr);
    }
    using KvPolygonEdgeProcessor::m_activeHead;
};

}  // namespace

TEST(KvPolygonEdgeProcessor, SortLeavesTiesInTheExchangeSortsOrder)
{
    std::mt19937 rng(12345);
    for (int trial = 0; trial < 20; ++trial) {
        // Zig-zag contours whose vertices share few rows: many equal end y.
        std::vector<std::pair<float, float>> pts;
        const int n = 20 + trial * 37;
        for (int i = 0; i < n; ++i)
            pts.push_back({static_cast<float>(i), static_cast<float>(rng() % 6) * 0.5f});
        pts.push_back({static_cast<float>(n), 10.0f});
        auto poly = KvMakePolygon({pts});
        EdgeProbe p;
        const DWORD count = p.Build(poly);
        std::vector<float> keys;
        for (DWORD i = 0; i < count; ++i)
            keys.push_back(p.GetEdges()[i].endY);
        std::vector<DWORD> got(p.GetSortedOrder(), p.GetSortedOrder() + count);
        EXPECT_EQ(got, ReferenceOrder(keys)) << "trial " << trial;
    }
}

// The edges' sort words are made four at a time: keys on both sides of zero, both zeros among
// them (equal, different bits), and counts that leave one to three words over.
TEST(KvPolygonEdgeProcessor, EdgeSortFoldsSignsAndZerosInEveryLane)
{
    std::mt19937 rng(777);
    for (int n : {3, 4, 5, 6, 9, 30, 63}) {
        std::vector<std::pair<float, float>> pts;
        for (int i = 0; i < n; ++i) {
            const float y = static_cast<float>(rng() % 4) * 0.5f;
            pts.push_back({static_cast<float>(i), rng() % 2 ? -y : y});
        }
        auto poly = KvMakePolygon({pts});
        EdgeProbe p;
        const DWORD count = p.Build(poly);
        std::vector<float> keys;
        bool negativeZero = false;
        for (DWORD i = 0; i < count; ++i) {
            keys.push_back(p.GetEdges()[i].endY);
            negativeZero |= keys.back() == 0.0f && std::signbit(keys.back());
        }
        std::vector<DWORD> got(p.GetSortedOrder(), p.GetSortedOrder() + count);
        EXPECT_EQ(got, ReferenceOrder(keys)) << n << " points";
        if (n >= 30) {
            EXPECT_TRUE(negativeZero) << "the case should hold a -0 key";
        }
    }
}

// Key arrays that stress the order among equal keys: few distinct rows, runs in both directions,
// signed zeros (equal, different bits), infinities and NaNs (which compare false with everything).
TEST(KvPolygonEdgeProcessor, SortByEndYGivesTheExchangeSortsOrder)
{
    std::mt19937 rng(2024);
    auto pick = [&](std::initializer_list<float> values) {
        return *(values.begin() + rng() % values.size());
    };
    struct Case {
        const char* name;
        std::function<float(DWORD i, DWORD n)> key;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = INFINITY;
    const std::vector<Case> cases = {
        {"all equal", [](DWORD, DWORD) { return 1.5f; }},
        {"ascending", [](DWORD i, DWORD) { return i * 0.25f; }},
        {"descending", [](DWORD i, DWORD n) { return (n - i) * 0.25f; }},
        {"two rows", [&](DWORD, DWORD) { return pick({0.0f, 1.0f}); }},
        {"few rows", [&](DWORD, DWORD) { return static_cast<float>(rng() % 5) * 0.25f; }},
        {"sawtooth", [](DWORD i, DWORD) { return static_cast<float>(i % 7); }},
        {"contours down and up", [](DWORD i, DWORD) { return std::fabs(static_cast<float>(i % 24) - 12.0f); }},
        {"signed zeros", [&](DWORD, DWORD) { return pick({0.0f, -0.0f, 0.25f, -0.25f}); }},
        {"infinities", [&](DWORD, DWORD) { return pick({-inf, inf, 0.0f, 3.0f}); }},
        {"some NaN", [&](DWORD, DWORD) { return rng() % 9 == 0 ? nan : static_cast<float>(rng() % 4); }},
        {"NaN first and last", [&](DWORD i, DWORD n) { return i == 0 || i + 1 == n ? nan : pick({2.0f, 1.0f}); }},
        {"distinct", [&](DWORD, DWORD) { return static_cast<float>(rng()) * 1e-3f; }},
    };
    std::vector<uint64_t> scratch;
    for (const Case& c : cases)
        for (DWORD n : {0u, 1u, 2u, 3u, 5u, 8u, 17u, 40u, 129u, 1000u, 5003u}) {
            std::vector<float> keys(n);
            for (DWORD i = 0; i < n; ++i)
                keys[i] = c.key(i, n);
            std::vector<DWORD> got(n);
            KvSortByEndY(keys.data(), n, got.data(), scratch);
            EXPECT_EQ(got, ReferenceOrder(keys)) << c.name << ", " << n << " keys";
        }
}

TEST(KvPolygonEdgeProcessor, NearestWholeMatchesTheLibrary)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values = {0.0f, -0.0f, 0.4f, -0.4f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f,
                                 8388607.5f, -8388607.5f, 8388608.0f, 16777215.0f, 1e30f, -1e30f, INFINITY,
                                 -INFINITY, 1e-45f, -1e-45f, std::nextafter(0.5f, 1.0f), std::nextafter(1.5f, 0.0f)};
    std::mt19937 rng(99);
    for (int i = 0; i < 2000; ++i)
        values.push_back(std::ldexp(static_cast<float>(static_cast<int>(rng() % 2001) - 1000), -static_cast<int>(rng() % 12)));
    for (float v : values) {
        const float want = std::nearbyint(v), got = KvNearestWhole(v);
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << v;
        EXPECT_EQ(got, want) << v;
    }
    EXPECT_TRUE(std::isnan(KvNearestWhole(nan)));
}

TEST(KvPolygonEdgeProcessor, EdgesFromContoursAndRegions)
{
    // Points on one snapped row give only horizontal edges; none ever becomes active.
    auto flat = KvMakePolygon({{{0, 2.1f}, {5, 1.9f}, {9, 2.05f}}});
    EdgeProbe p;
    ASSERT_EQ(p.Build(flat), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(p.GetEdges()[i].horizontal, 1);
        EXPECT_EQ(p.GetEdges()[i].endY, 2.0f);
    }
    KvSweepEvent ev;
    for (DWORD i = 0; i < 3; ++i)
        p.ProcessVertex(p.GetSortedOrder()[i], 2.0f, ev);
    EXPECT_EQ(p.GetActiveHead(), nullptr);

    // Regions: four edges a rectangle, none for an empty one; unknown input kinds add nothing.
    EXPECT_EQ(p.Build(flat, {KvRect(0, 0, 4, 4), KvRect(5, 0, 9, 4)}), 3u + 8u);
    EXPECT_EQ(p.GetEdges()[3].invSlope, 9999.0f);
    EXPECT_EQ(p.GetEdges()[6].next, 3);

    // A curve that ends on the first point closes the contour: no closing line after it.
    KvInterfacePtr<IKvPolygon> curve(static_cast<IKvPolygon*>(new KvPolygon()));
    KvInterfacePtr<IKvContour> c = curve->NewContourEx(false);
    c->AddPoint(0.0f, 0.0f, 0x10);
    c->AddPoint(10.0f, 0.0f, 0x14);
    c->AddPoint(10.0f, 10.0f, 0x18);
    c->AddPoint(0.0f, 10.0f, 0x18);
    const DWORD n = p.Build(curve);
    EXPECT_EQ(p.GetEdges()[n - 1].next, 0);
    EXPECT_EQ(p.GetEdges()[n - 1].endX, 0.0f);
    EXPECT_EQ(p.GetEdges()[n - 1].endY, 0.0f);
}

TEST(KvPolygonEdgeProcessor, NearestCrossingWinsAndEqualSlopesAskForASmallStep)
{
    // Two pairs of crossing edges: the pair crossing sooner is taken.
    auto poly = KvMakePolygon({{{0, 0}, {10, 10}, {0, 10}}, {{4, 0}, {-6, 10}, {4, 10}}});
    EdgeProbe p;
    const DWORD n = p.Build(poly);
    KvSweepEvent ev, crossing;
    for (DWORD i = 0; i < n; ++i)
        if (p.GetEdges()[p.GetSortedOrder()[i]].endY <= 0.0f)
            p.ProcessVertex(p.GetSortedOrder()[i], 0.0f, ev);
    float step = 10.0f;
    ASSERT_TRUE(p.FindNextCrossing(0.0f, step, crossing));
    EXPECT_FLOAT_EQ(step, 2.0f);  // x = t meets x = 4 - t at t = 2
    EXPECT_FLOAT_EQ(crossing.x, 2.0f);
    EXPECT_EQ(crossing.kind, KV_EVENT_CROSSING);

    // Parallel edges in the wrong order.
    KvPolygonEdge a{}, b{};
    a.x = 5;
    b.x = 4;
    a.slope = b.slope = 1;
    a.nextActive = &b;
    EdgeProbe q;
    q.m_activeHead = &a;
    step = 1.0f;
    EXPECT_FALSE(q.FindNextCrossing(0.0f, step, crossing));
    EXPECT_EQ(step, 0.0625f);
    EXPECT_TRUE(q.GetEqualSlopeFlag());
    q.m_activeHead = nullptr;
}

TEST(KvPolygonRenderBase, BandsAreCutAtVerticesAndRowBoundaries)
{
    // A vertex at y = 5.5: the row from 5 is cut into a first band to 5.5 and a last band to 6.
    // The sweep covers the rows where polygon and clip overlap: 2 to 8.
    auto poly = KvMakePolygon({{{1, 2}, {9, 2}, {9, 5.5f}, {5, 8}, {1, 5.5f}}});
    BandRecorder r;
    r.Run(poly, KvRect(0, 0, 10, 10), KV_FILL_EVEN_ODD);
    std::vector<std::tuple<LONG, float, float>> got;
    for (auto& b : r.bands)
        got.push_back({b.kind, b.y, b.h});
    const std::vector<std::tuple<LONG, float, float>> expected = {
        {4, 2, 1}, {4, 3, 1}, {4, 4, 1}, {1, 5, 0.5f}, {2, 5.5f, 0.5f}, {4, 6, 1}, {4, 7, 1}, {4, 8, 1},
    };
    EXPECT_EQ(got, expected);

    // Non-zero: nested contours of one orientation count only the outer edges (and the clip's).
    auto nested = KvMakePolygon({{{1, 1}, {9, 1}, {9, 9}, {1, 9}}, {{3, 3}, {7, 3}, {7, 7}, {3, 7}}});
    BandRecorder nz, eo;
    nz.Run(nested, KvRect(0, 0, 10, 10), KV_FILL_NON_ZERO);
    eo.Run(nested, KvRect(0, 0, 10, 10), KV_FILL_EVEN_ODD);
    auto at = [](const BandRecorder& rec, float y) {
        for (auto& b : rec.bands)
            if (b.y == y)
                return b.counted;
        return -1;
    };
    EXPECT_EQ(at(nz, 5), 4);
    EXPECT_EQ(at(eo, 5), 6);
}

TEST(KvPolygonRenderStrips, StripsLieInsideAndAccumulate)
{
    auto rect = KvMakePolygon({{{0, 0}, {100, 0}, {100, 40}, {0, 40}}});
    KvPolygonRenderStrips strips;
    std::vector<KvRect> out;
    EXPECT_TRUE(strips.RenderStripRects(rect, nullptr, out, 5, 10, 0));
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].left, 0);
        EXPECT_EQ(out[i].right, 100);
        EXPECT_EQ(out[i].top, 2 + 10 * static_cast<LONG>(i));
        EXPECT_EQ(out[i].bottom, 12 + 10 * static_cast<LONG>(i));
    }
    // Called again with the same output, the strips are added to what it holds.
    EXPECT_TRUE(strips.RenderStripRects(rect, nullptr, out, 5, 10, 0));
    EXPECT_EQ(out.size(), 6u);

    // A stretch narrower than the minimum width adds nothing.
    auto thin = KvMakePolygon({{{0, 0}, {3, 0}, {3, 40}, {0, 40}}});
    std::vector<KvRect> none;
    EXPECT_FALSE(strips.RenderStripRects(thin, nullptr, none, 5, 10, 0));

    // A triangle: every strip rectangle stays inside it.
    auto tri = KvMakePolygon({{{0, 0}, {60, 60}, {0, 60}}});
    std::vector<KvRect> t;
    strips.RenderStripRects(tri, nullptr, t, 1, 8, 1);
    EXPECT_FALSE(t.empty());
    for (const KvRect& r : t)
        EXPECT_LE(r.right, r.top) << "strip " << r.top;  // inside x <= y over the whole strip
}

TEST(KvPolygonRenderIntersect, PreparesItsBufferAndRecordsChains)
{
    KvPolygonRenderIntersect r;
    r.PrepareIntersect(0, 0, 0, 0);
    EXPECT_EQ(r.GetTagToggleCapacity(), 0u);
    auto diamond = KvMakePolygon({{{5, 0}, {10, 5}, {5, 10}, {0, 5}}});
    r.RecordChains(diamond, nullptr);
    r.PrepareIntersect(0, 0, 0, 0);
    EXPECT_EQ(r.GetTagToggleCapacity(), 3u);
    int withPoints = 0;
    for (const auto& c : r.GetChains())
        withPoints += c.pointCount > 0;
    EXPECT_GT(withPoints, 0);
}
