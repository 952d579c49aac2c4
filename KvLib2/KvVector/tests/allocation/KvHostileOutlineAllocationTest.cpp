// What the stroke and the fill of a hostile letter hold, counted in bytes: a letter whose every
// curve is long and crosses the others strokes into hundreds of thousands of small pieces, and
// each piece and each of its edges is held until the fill is done, so their size per piece and per
// edge is what bounds the memory of such a letter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "KvVector/KvPolygonBuffered.h"
#include "KvVector/KvPolygonRenderer.h"
#include "KvVector/KvVectorDrawPen.h"
#include "KvLib2/KvVector/tests/allocation/KvAllocationCounts.h"

namespace {

// Off-curve points at fixed pseudo-random places across a box of `size`, as a font of such points
// gives them: each pair of on-curve midpoints is joined by a long quadratic curve, raised here to
// the cubic the font adapter makes of it.
KvInterfacePtr<IKvPolygon> ScatteredCurves(int points, float size)
{
    uint64_t state = 1;
    auto next = [&state, size] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<float>((state >> 33) % 10000) / 10000.0f * size;
    };
    std::vector<float> ox(static_cast<size_t>(points)), oy(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
        ox[static_cast<size_t>(i)] = next(), oy[static_cast<size_t>(i)] = next();
    std::vector<float> x, y;
    std::vector<BYTE> t;
    auto mid = [&](int i, bool second) {
        const size_t a = static_cast<size_t>(i % points), b = static_cast<size_t>((i + 1) % points);
        return second ? (oy[a] + oy[b]) / 2 : (ox[a] + ox[b]) / 2;
    };
    x.push_back(mid(0, false)), y.push_back(mid(0, true)), t.push_back(KV_PT_MOVETO_CLOSED);
    for (int i = 1; i <= points; ++i) {
        const float qx = ox[static_cast<size_t>(i % points)], qy = oy[static_cast<size_t>(i % points)];
        const float sx = x.back(), sy = y.back(), ex = mid(i, false), ey = mid(i, true);
        x.push_back(sx + (qx - sx) * 2 / 3), y.push_back(sy + (qy - sy) * 2 / 3), t.push_back(KV_PT_CUBIC);
        x.push_back(ex + (qx - ex) * 2 / 3), y.push_back(ey + (qy - ey) * 2 / 3), t.push_back(KV_PT_CUBIC);
        x.push_back(ex), y.push_back(ey), t.push_back(KV_PT_LINETO);
    }
    x.pop_back(), y.pop_back(), t.pop_back();  // the last curve ends on the first point
    KvInterfacePtr<IKvPolygon> p(static_cast<IKvPolygon*>(new KvPolygon));
    float *px, *py;
    BYTE* pt;
    p->AddContour(&px, &py, &pt, static_cast<DWORD>(x.size()), false, false);
    for (size_t i = 0; i < x.size(); ++i)
        px[i] = x[i], py[i] = y[i], pt[i] = t[i];
    return p;
}

}  // namespace

// A wide pen folds on the curves' tight turns, so every short chord becomes a piece of four
// points; a piece holds its points, its contour and its place in the list, not room for 64 points.
TEST(KvHostileOutlineAllocation, AStrokesPiecesHoldLittleMoreThanTheirPoints)
{
    const KvInterfacePtr<IKvPolygon> outline = ScatteredCurves(2000, 500.0f);
    KvVDPStrokeSettings pen;
    pen.width = 12;
    KvVectorDrawPen stroker;
    stroker.SetScale(1.0f);
    KvInterfacePtr<IKvPolygon> path(static_cast<IKvPolygon*>(new KvPolygonBuffered));
    const std::size_t before = g_heldBytes;
    stroker.Stroke(path, outline, pen);
    const std::size_t held = g_heldBytes - before;
    const DWORD pieces = path->GetContourCount(), points = path->GetPointCount();
    ASSERT_GT(pieces, 20000u);
    EXPECT_LE(held / pieces, 320u) << held << " bytes for " << pieces << " pieces of " << points << " points";
}

// A drawing that goes by area holds one edge record and one area edge for each edge, and its runs
// by the row, not two for every edge.
TEST(KvHostileOutlineAllocation, ADrawingByAreaHoldsOneRecordAndOneAreaEdgeAnEdge)
{
    // Thin needles through the middle of a box of 400, each crossing every other.
    KvInterfacePtr<IKvPolygon> needles(static_cast<IKvPolygon*>(new KvPolygon));
    constexpr int kNeedles = 12000;
    for (int i = 0; i < kNeedles; ++i) {
        const double a = 3.141592653589793 * i / kNeedles, c = std::cos(a) * 190, s = std::sin(a) * 190;
        const double w = 0.3;
        float *x, *y;
        BYTE* t;
        needles->AddContour(&x, &y, &t, 4, false, false);
        const double px[4] = {200 + c - s * w / 190, 200 + c + s * w / 190, 200 - c + s * w / 190, 200 - c - s * w / 190};
        const double py[4] = {200 + s + c * w / 190, 200 + s - c * w / 190, 200 - s - c * w / 190, 200 - s + c * w / 190};
        for (int k = 0; k < 4; ++k)
            x[k] = static_cast<float>(px[k]), y[k] = static_cast<float>(py[k]), t[k] = k ? KV_PT_LINETO : KV_PT_MOVETO_CLOSED;
    }
    const KvRect clip(0, 0, 400, 400);
    long rows = 0;
    auto count = [](void* context, KvGfxScanLine*) { ++*static_cast<long*>(context); };
    KvPolygonRenderer renderer;
    KvResetPeakBytes();
    const std::size_t before = g_heldBytes;
    renderer.RenderClipped({.polygon = needles, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true}, count,
                           &rows);
    const std::size_t held = g_peakBytes - before;
    EXPECT_GT(rows, 350);
    const std::size_t edges = 4 * kNeedles;
    EXPECT_LE(held / edges, sizeof(KvPolygonEdge) + 56) << held << " bytes at most for " << edges << " edges";
}
