// The glow's alpha spread over a layer of text-like alpha: runs of 255, soft edges and gaps, at
// the radii the effects reach in a preview and a final render.
#include <benchmark/benchmark.h>

#include <vector>

#include "plugin/headline/KvPSGlow.h"

namespace {

// Strokes 12 pixels wide every 30 columns with one-pixel soft edges, on rows 40 to 160.
std::vector<BYTE> KvTextLikeAlpha(LONG w, LONG h)
{
    std::vector<BYTE> a((size_t)(w * h), 0);
    for (LONG y = 40; y < 160 && y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const LONG m = x % 30;
            a[(size_t)(y * w + x)] = m < 12 ? 255 : (m == 12 ? 128 : 0);
        }
    return a;
}

void BM_GlowSpread(benchmark::State& state)
{
    const LONG w = 800, h = 200;
    const int radius = (int)state.range(0);
    std::vector<BYTE> source = KvTextLikeAlpha(w, h), target((size_t)(w * h));
    const KvRect area(0, 0, w, h);
    const KvBlurPlane s{source.data(), 0, 0, (ptrdiff_t)w}, d{target.data(), 0, 0, (ptrdiff_t)w};
    for (auto _ : state) {
        std::fill(target.begin(), target.end(), 0);
        KvPSSpreadAlpha(s, d, area, radius, 255);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_GlowSpread)->Arg(1)->Arg(4)->Arg(12);

// A final render's layer, 10000 x 1310, its letters on the middle 700 rows, at the largest radius
// the glowing effects reach there, in the given number of pieces (1: all on this thread) or
// (0) cut as for the workers (KV_THREADS of them): the processor time of the whole process,
// against the wall time.
void BM_GlowSpreadLargeLayer(benchmark::State& state)
{
    const LONG w = 10000, h = 1310, letters = 700;
    const int radius = 150;
    std::vector<BYTE> source((size_t)(w * h), 0), target((size_t)(w * h));
    const std::vector<BYTE> line = KvTextLikeAlpha(w, 200);
    for (LONG y = 0; y < letters; ++y)
        std::copy_n(line.data() + (size_t)((40 + y % 120) * w), (size_t)w,
                    source.data() + (size_t)((h - letters) / 2 + y) * (size_t)w);
    const KvRect area(0, 0, w, h);
    const KvBlurPlane s{source.data(), 0, 0, (ptrdiff_t)w}, d{target.data(), 0, 0, (ptrdiff_t)w};
    for (auto _ : state) {
        if (state.range(0) > 0)
            KvPSSpreadAlphaInPieces(s, d, area, radius, 255, true, state.range(0));
        else
            KvPSSpreadAlpha(s, d, area, radius, 255, true);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_GlowSpreadLargeLayer)
    ->Arg(1)
    ->Arg(24)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// A band of a layer as the host's render draws it: 4000 columns, R = 100, the band's 256 rows
// and 2R + 5 rows drawn beyond either side, the letters over all of them. Arg 1 spreads the
// whole band surface, arg 0 only the rows a 5-row blur reads about the band's rows.
void BM_GlowSpreadBandRows(benchmark::State& state)
{
    const LONG w = 4000, band = 256, reach = 205, h = band + 2 * reach;
    const int radius = 100;
    std::vector<BYTE> source((size_t)(w * h), 0), target((size_t)(w * h));
    const std::vector<BYTE> line = KvTextLikeAlpha(w, 200);
    for (LONG y = 0; y < h; ++y)
        std::copy_n(line.data() + (size_t)((40 + y % 120) * w), (size_t)w, source.data() + (size_t)y * (size_t)w);
    const KvRect area(0, 0, w, h), rows(0, reach - 2, w, reach + band + 2);
    const KvBlurPlane s{source.data(), 0, 0, (ptrdiff_t)w}, d{target.data(), 0, 0, (ptrdiff_t)w};
    for (auto _ : state) {
        KvPSSpreadAlphaInPieces(s, d, area, radius, 255, true, 1, state.range(0) ? nullptr : &rows);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * w * band);
}
BENCHMARK(BM_GlowSpreadBandRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
