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
#include "KvLib2/KvVector/tests/KvSelfCrossingOutlines.h"
#include "KvLib2/KvVector/tests/allocation/KvAllocationCounts.h"

// A wide pen folds on the curves' tight turns, so every short chord becomes a piece of four
// points; a piece holds its points, its contour and its place in the list, not room for 64 points.
TEST(KvHostileOutlineAllocation, AStrokesPiecesHoldLittleMoreThanTheirPoints)
{
    const KvInterfacePtr<IKvPolygon> outline = KvCrossingPolygon({KvScatterContour(2000, 0, 0, 500)});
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
