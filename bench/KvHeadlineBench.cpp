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

}  // namespace
