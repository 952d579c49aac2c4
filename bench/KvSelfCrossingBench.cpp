// Filling one letter of a hostile font: an outline that crosses itself all over, 200 pixels high
// in a layer of 1200 x 200 as the filter draws a one-letter headline there, under non-zero
// winding as glyphs are filled. The outlines are those of the made fonts: stars of 500, 1000 and
// 3000 points, a star of 4000 points with a quadratic control point between each pair (8000
// points), and a contour that winds 300 times. Processor time per fill; BM_SelfCrossingCounts
// fills each once and reports the bands and crossings of the sweep.
//
// BM_SelfCrossingStroke fills the stroke of the same outlines, 3 pixels wide with round joins as
// the outline effects draw them (the stroke made once, outside the timing). The second argument
// of both is the converter: 1 as it is, 0 with no bound on the sweep as a whole (only its guard
// on a row's crossings, as the converter had it before drawings went by area whole). And
// BM_SelfCrossingFreeType fills the outlines with FreeType's smooth rasteriser for comparison;
// BM_SelfCrossingVsFreeType reports ours over FreeType's per outline.
//
// BM_HostileStrokeHeld strokes a letter of 8000 scattered off-curve points (every curve long and
// across the letter) 200 pixels high, 6 pixels wide as the outline effects do, into the drawing
// engine's path and reports the pieces, points and heap bytes the stroke holds, per piece too;
// and one of 201, the most such curves whose outline runs under the length past which the font
// engine refuses a letter (kOutlineEmLimit, KvLib2/KvText/KvOutlineBounds.h;
// bench/make_hostile_fonts.py's bound-scatter.ttf).
// BM_HostileBands fills that stroke in 8 bands of rows as the host draws a large picture, and
// reports the edge records built over all bands per edge of the drawing.
//
// BM_DenseWideStroke fills the stroke of 2048 curves scattered in a small box with a pen wider
// than they are round (bench/make_hostile_fonts.py's bound-dense.ttf in the Neon effects): its
// pieces overlap all over and go by area, most of the work the rows their edges cross whole. Its
// argument: 0 shares those rows out one by one, 1 two a step with SSE2, 2 four a step with AVX2;
// BM_DenseWideStrokeGain gives 1 and 2 over 0, from the same run.
//
// Figures (one thread): the dense wide stroke takes 61-65 ms row by row, 35-36 ms two rows a step
// (0.55-0.57 of row by row) and 30.6-31 ms four a step (0.48-0.50). The stroke's 52,426 pieces
// of 304,474 points hold 15.9 MB, 318 bytes a piece (41.6 MB, 832 bytes a piece, before a
// contour's arrays took their first size as asked); the 8 bands build 1 edge record per edge of
// the drawing and take 120 ms of processor time (8 records and 235 ms before the first band kept
// its area edges for the others). The 201 curves under the font engine's bound stroke into 1,389
// pieces of 7,828 points holding 0.4 MB.
//
//   bin/KvSelfCrossingBench --benchmark_filter=BM_SelfCrossingFill
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <string>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "KvText/KvGlyphCoverage.h"
#include "KvLib2/KvVector/KvPolygonBuffered.h"
#include "KvLib2/KvVector/KvVectorDrawPen.h"
#include "KvUtil2/KvCpu.h"
#include "KvLib2/KvVector/tests/KvSelfCrossingOutlines.h"
#include "bench/KvBenchCoverage.h"
#include "bench/KvBenchPeers.h"
#include "bench/KvSweepCounts.h"

namespace {

constexpr int kWidth = 1200, kHeight = 200;

KvCrossingContour Contour(int which)
{
    const double cx = kWidth / 2.0, cy = kHeight / 2.0, r = kHeight / 2.0 - 2.0;
    switch (which) {
    case 0:
        return KvStarContour(500, 249, cx, cy, r);
    case 1:
        return KvStarContour(1000, 499, cx, cy, r);
    case 2:
        return KvStarContour(3000, 1499, cx, cy, r);
    case 3:
        return KvStarContour(4000, 1999, cx, cy, r, true);
    default:
        return KvWindingContour(300, 10, cx, cy, r);
    }
}

KvInterfacePtr<IKvPolygon> Outline(int which) { return KvCrossingPolygon({Contour(which)}); }

// The converter with no bound on the sweep's work as a whole, its guard at the bounds it had
// when it was the only one.
class SweepOnlyRenderer : public KvPolygonRenderer {
public:
    SweepOnlyRenderer()
    {
        m_sweepWorkLimit = ~uint64_t{0};
        m_crossingWorkLimits = {uint64_t{1} << 20, uint64_t{1} << 24, uint64_t{1} << 16};
    }
};

void Fill(benchmark::State& state, IKvPolygon* polygon, bool bounded)
{
    KvBenchCoverage buffer(kWidth, kHeight);
    const KvRect clip(0, 0, kWidth, kHeight);
    KvPolygonRenderer withBound;
    SweepOnlyRenderer sweepOnly;
    KvPolygonRenderer& renderer = bounded ? withBound : sweepOnly;
    for (auto _ : state) {
        renderer.RenderClipped({.polygon = polygon, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true},
                               &KvBenchCoverage::Write, &buffer);
        benchmark::DoNotOptimize(buffer.pixels.data());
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
    Fill(state, Outline(which), state.range(1) != 0);
    state.SetLabel(std::string(Name(which)) + (state.range(1) ? "" : " sweep only"));
}
BENCHMARK(BM_SelfCrossingFill)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(0.2);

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

void BM_SelfCrossingStroke(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    KvVDPStrokeSettings settings;
    settings.width = 3.0f;
    KvVectorDrawPen pen;
    KvInterfacePtr<IKvPolygon> stroke(static_cast<IKvPolygon*>(new KvPolygon));
    pen.Stroke(stroke, Outline(which), settings);
    Fill(state, stroke, state.range(1) != 0);
    state.counters["strokePoints"] = static_cast<double>(stroke->GetPointCount());
    state.SetLabel(std::string(Name(which)) + (state.range(1) ? "" : " sweep only"));
}
BENCHMARK(BM_SelfCrossingStroke)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(0.2);

KvInterfacePtr<IKvPolygon> HostileStroke(float width, int scattered = 8000)
{
    return KvScatterStroke(scattered, kWidth / 2.0 - 100, 0, kHeight, width);
}

void BM_HostileStrokeHeld(benchmark::State& state)
{
    double held = 0, pieces = 0, points = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        KvInterfacePtr<IKvPolygon> stroke = HostileStroke(6.0f, static_cast<int>(state.range(0)));
        held = static_cast<double>(mallinfo2().uordblks - before);
        pieces = stroke->GetContourCount();
        points = stroke->GetPointCount();
    }
    state.counters["pieces"] = pieces;
    state.counters["points"] = points;
    state.counters["heldMB"] = held / (1 << 20);
    state.counters["bytesPerPiece"] = held / pieces;
}
BENCHMARK(BM_HostileStrokeHeld)->Arg(8000)->Arg(201)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HostileBands(benchmark::State& state)
{
    KvInterfacePtr<IKvPolygon> stroke = HostileStroke(6.0f);
    KvBenchCoverage buffer(kWidth, kHeight);
    const KvRect clip(0, 0, kWidth, kHeight);
    KvPolygonRenderer renderer;
    constexpr LONG kBands = 8;
    for (auto _ : state)
        for (LONG b = 0; b < kBands; ++b)
            renderer.RenderClipped({.polygon = stroke, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true,
                                    .deliverTop = b * kHeight / kBands, .deliverBottom = (b + 1) * kHeight / kBands},
                                   &KvBenchCoverage::Write, &buffer);
    KvPolygonRenderer whole;
    whole.RenderClipped({.polygon = stroke, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true},
                        &KvBenchCoverage::Write, &buffer);
    state.counters["edgesBuiltPerEdge"] =
        static_cast<double>(renderer.EdgesBuilt()) / static_cast<double>(state.iterations()) /
        static_cast<double>(whole.EdgesBuilt());
}
BENCHMARK(BM_HostileBands)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The stroke of 2048 off-curve points scattered in a box 60 pixels wide, with a pen 100 pixels
// wide, the densest letter the font engine draws in a wide effect, 200 pixels high: its pieces
// overlap all over and it is drawn by area, most of its work the rows that its edges cross whole.
KvInterfacePtr<IKvPolygon> DenseWideStroke() { return KvScatterStroke(2048, kWidth / 2.0 - 30, 70, 60, 100.0f); }

// The converter that shares every row of an edge out on its own.
class RowByRowRenderer : public KvPolygonRenderer {
public:
    RowByRowRenderer() { m_areaRowByRow = true; }
};

void BM_DenseWideStroke(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const KvCpuWideScope wide(mode == 2 ? KvCpuWideAvx2 : KvCpuWideNone);
    KvInterfacePtr<IKvPolygon> stroke = DenseWideStroke();
    KvBenchCoverage buffer(kWidth, kHeight);
    const KvRect clip(0, 0, kWidth, kHeight);
    KvPolygonRenderer several;
    RowByRowRenderer rowByRow;
    KvPolygonRenderer& renderer = mode == 0 ? rowByRow : several;
    static const char* names[] = {"row by row", "several rows, SSE2", "several rows, AVX2"};
    const double start = KvBenchProcessSeconds();
    for (auto _ : state) {
        renderer.RenderClipped({.polygon = stroke, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = true},
                               &KvBenchCoverage::Write, &buffer);
        benchmark::DoNotOptimize(buffer.pixels.data());
    }
    KvBenchRecord(names[mode], start, state, 1.0);
    state.counters["strokePoints"] = static_cast<double>(stroke->GetPointCount());
    state.SetLabel(names[mode]);
}
BENCHMARK(BM_DenseWideStroke)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_DenseWideStrokeGain(benchmark::State& state)
{
    for (auto _ : state) {
    }
    KvBenchRatio(state, "SSE2", "several rows, SSE2", "row by row");
    KvBenchRatio(state, "AVX2", "several rows, AVX2", "row by row");
}
BENCHMARK(BM_DenseWideStrokeGain)->Iterations(1);

// Ours, recorded per outline for the ratio.
void BM_SelfCrossingOurs(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    KvInterfacePtr<IKvPolygon> polygon = Outline(which);
    const double start = KvBenchProcessSeconds();
    Fill(state, polygon, true);
    KvBenchRecord(std::string("Lumvero/") + Name(which), start, state, 1.0);
    state.SetLabel(Name(which));
}
BENCHMARK(BM_SelfCrossingOurs)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The same outline for FreeType's smooth rasteriser: on-curve points, and for the curved star its
// quadratic control points (raised to two cubic ones in ours), y up in 26.6 fixed point.
void BM_SelfCrossingFreeType(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const KvCrossingContour c = Contour(which);
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    for (size_t i = 0; i < c.x.size();) {
        if (c.types[i] == KV_PT_CUBIC) {
            // The quadratic control point back from the two cubic ones: q = (3 c1 - p0) / 2.
            const double p0x = c.x[i - 1], p0y = c.y[i - 1];
            const double qx = (3.0 * c.x[i] - p0x) / 2.0, qy = (3.0 * c.y[i] - p0y) / 2.0;
            points.push_back({static_cast<FT_Pos>(qx * 64), static_cast<FT_Pos>((kHeight - qy) * 64)});
            tags.push_back(FT_CURVE_TAG_CONIC);
            i += 2;
            continue;
        }
        points.push_back({static_cast<FT_Pos>(c.x[i] * 64), static_cast<FT_Pos>((kHeight - c.y[i]) * 64)});
        tags.push_back(FT_CURVE_TAG_ON);
        ++i;
    }
    short end = static_cast<short>(points.size() - 1);
    FT_Outline outline{};
    outline.n_contours = 1;
    outline.n_points = static_cast<short>(points.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = &end;
    outline.flags = FT_OUTLINE_NONE;
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    std::vector<unsigned char> gray(static_cast<size_t>(kWidth) * kHeight);
    const double start = KvBenchProcessSeconds();
    for (auto _ : state) {
        std::memset(gray.data(), 0, gray.size());
        KvFreeTypeCoverage(library, outline, gray.data(), kWidth, kHeight, -kWidth);  // y up
        benchmark::DoNotOptimize(gray.data());
    }
    KvBenchRecord(std::string("FreeType/") + Name(which), start, state, 1.0);
    FT_Done_FreeType(library);
    state.SetLabel(Name(which));
}
BENCHMARK(BM_SelfCrossingFreeType)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(0.5);

void BM_SelfCrossingVsFreeType(benchmark::State& state)
{
    for (auto _ : state) {
    }
    for (int which = 0; which < 5; ++which)
        KvBenchRatio(state, Name(which), std::string("Lumvero/") + Name(which), std::string("FreeType/") + Name(which));
}
BENCHMARK(BM_SelfCrossingVsFreeType)->Iterations(1);

}  // namespace
