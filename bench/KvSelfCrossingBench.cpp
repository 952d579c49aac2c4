// Filling one letter of a hostile font: an outline that crosses itself all over, 200 pixels high
// in a layer of 1200 x 200 as the filter draws a one-letter headline there, under non-zero
// winding as glyphs are filled. The outlines are those of the made fonts: stars of 500, 1000 and
// 3000 points, a star of 4000 points with a quadratic control point between each pair (8000
// points), and a contour that winds 300 times. Processor time per fill; BM_SelfCrossingCounts
// fills each once and reports the bands and crossings of the sweep.
//
//   bin/KvSelfCrossingBench --benchmark_filter=BM_SelfCrossingFill
#include <benchmark/benchmark.h>

#include "KvLib2/KvVector/tests/KvSelfCrossingOutlines.h"
#include "bench/KvBenchCoverage.h"
#include "bench/KvSweepCounts.h"

namespace {

constexpr int kWidth = 1200, kHeight = 200;

KvInterfacePtr<IKvPolygon> Outline(int which)
{
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, r = kHeight / 2.0 - 2.0;
    switch (which) {
    case 0:
        return KvCrossingPolygon({KvStarContour(500, 249, cx, cy, r)});
    case 1:
        return KvCrossingPolygon({KvStarContour(1000, 499, cx, cy, r)});
    case 2:
        return KvCrossingPolygon({KvStarContour(3000, 1499, cx, cy, r)});
    case 3:
        return KvCrossingPolygon({KvStarContour(4000, 1999, cx, cy, r, true)});
    default:
        return KvCrossingPolygon({KvWindingContour(300, 10, cx, cy, r)});
    }
}

const char* Name(int which)
{
    static const char* names[] = {"star500", "star1000", "star3000", "conic8000", "winding300"};
    return names[which];
}

void BM_SelfCrossingFill(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    KvInterfacePtr<IKvPolygon> polygon = Outline(which);
    KvBenchCoverage buffer(kWidth, kHeight);
    const KvRect clip(0, 0, kWidth, kHeight);
    KvPolygonRenderer renderer;
    for (auto _ : state) {
        renderer.RenderClipped({.polygon = polygon, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true},
                               &KvBenchCoverage::Write, &buffer);
        benchmark::DoNotOptimize(buffer.pixels.data());
    }
    state.SetLabel(Name(which));
}
BENCHMARK(BM_SelfCrossingFill)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_SelfCrossingCounts(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    KvInterfacePtr<IKvPolygon> polygon = Outline(which);
    KvBenchCoverage buffer(kWidth, kHeight);
    const KvRect clip(0, 0, kWidth, kHeight);
    KvSweepCounts counts;
    KvCountingPolygonRenderer renderer(counts);
    for (auto _ : state)
        renderer.Render(&KvBenchCoverage::Write, &buffer, polygon, clip, 1);
    counts.Report(state);
    state.SetLabel(Name(which));
}
BENCHMARK(BM_SelfCrossingCounts)->DenseRange(0, 4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
