// The plain mask blur over a glow's spread alpha: a band of text-like strokes with soft edges,
// 4000 x 300, every row live, at each blur level, by the processor's widest row sums, by those of
// a processor without AVX2 and one pixel at a time (the sums the blur had before it summed
// rows). All on this thread, so that the time is the blur's processor time.
#include <benchmark/benchmark.h>

#include <vector>

#include "KvImage/KvBlurKernel.h"
#include "KvUtil2/KvCpu.h"

namespace {

void BM_PlainBlur(benchmark::State& state)
{
    const LONG w = 4000, h = 300;
    std::vector<BYTE> source((size_t)(w * h)), target((size_t)(w * h));
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            const LONG m = (x + 7 * (y / 40)) % 30;
            source[(size_t)(y * w + x)] = m < 12 ? 255 : m < 16 ? (BYTE)(255 - 60 * (m - 11)) : 0;
        }
    const KvBlurKernel& kernel = KvBlurKernels()[state.range(0)];
    const KvRect area(0, 0, w, h);
    const KvBlurPlane s{source.data(), 0, 0, (ptrdiff_t)w}, d{target.data(), 0, 0, (ptrdiff_t)w};
    KvSetBlurPiecesForTesting(1);
    const KvCpuWideScope wide(state.range(1) == 1 ? KvCpuWideNone : KvCpuChosenWide());
    KvSetBlurSumsForTesting(state.range(1) == 2 ? KvBlurSumsForTesting::Scalar : KvBlurSumsForTesting::Chosen);
    for (auto _ : state) {
        KvBlurMask(s, d, area, area, kernel);
        benchmark::DoNotOptimize(target.data());
    }
    KvSetBlurSumsForTesting(KvBlurSumsForTesting::Chosen);
    KvSetBlurPiecesForTesting(0);
    state.SetItemsProcessed(state.iterations() * w * h);
}
// Args: blur level less one; sums 0 chosen, 1 without AVX2, 2 one pixel at a time.
BENCHMARK(BM_PlainBlur)
    ->ArgsProduct({{0, 2, 4}, {0, 1, 2}})
    ->ArgNames({"level", "sums"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
