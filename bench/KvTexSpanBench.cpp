// Affine texturing of a 512 x 512 32-bit texture into 32-bit rows of 1024 pixels: the renderers
// the selection rule picks on an SSE processor (nearest, bilinear), fully covered and with an
// anti-aliased edge, beside a plain per-pixel loop and, when it is installed, pixman compositing
// the same texture through the same transform. Items per second are pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"

#ifdef KV_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {

// With these values u stays between about 52.6 and 500.0 and v between 20.3 and 170.1 over the
// whole 1024 x 64 target, so sampling keeps inside the 512 x 512 texture; changing them can bring
// the edge handling into the timings.
constexpr int kTex = 512, kWidth = 1024, kRows = 64;
// Destination to texture: u = a x + b y + c, v = d x + e y + f, at pixel centres.
constexpr float kA = 0.43f, kB = -0.12f, kC = 60.0f, kD = 0.12f, kE = 0.43f, kF = 20.0f;

struct Scene {
    std::vector<uint32_t> texture = std::vector<uint32_t>(size_t(kTex) * kTex);
    std::vector<uint32_t> dest = std::vector<uint32_t>(size_t(kWidth) * kRows);
    std::vector<BYTE> coverage = std::vector<BYTE>(kWidth, 255);
    Scene()
    {
        // The fixed seed gives every run the same texels; the OR below makes each one opaque.
        std::mt19937 rng(7);
        for (uint32_t& t : texture)
            t = rng() | 0xFF000000u;
        // A ramp of six pixels at both ends, mirrored: pixels 0 and 1023 get 20, pixels 5 and 1018
        // get 220, and the rest stay 255.
        for (int i = 0; i < 6; ++i)
            coverage[size_t(i)] = coverage[size_t(kWidth - 1 - i)] = BYTE(40 * i + 20);
    }
};

Scene& TheScene()
{
    // Built on first use and shared by the benchmarks, so the destination keeps what the previous
    // one drew.
    static Scene scene;
    return scene;
}

int SlotOf(KvGfxTexSpanKind kind)
{
    return KvGfxTexSpanSlot(KvGfxTexSpanDirectory(KvGfxCpuSSE), kind, 0, Format32);
}

void Texture(benchmark::State& state, KvGfxTexSpanKind kind, bool edge)
{
    Scene& s = TheScene();
    const KvGfxMapSpanRenderer render = KvGfxTexSpanTable[SlotOf(kind)];
    state.SetLabel(KvGfxTexSpanName(SlotOf(kind)));
    KvGfxMapRenderContext ctx;
    // The last valid texel index, 511, not the size.
    ctx.uMax = ctx.vMax = kTex - 1;
    ctx.texBits = reinterpret_cast<BYTE*>(s.texture.data());
    ctx.texPitch = kTex * 4;
    KvGfxSpan fullRun[1] = {{0, kWidth, KV_SPAN_FULL}};
    // The runs are half-open and abut: 0 to 6, 6 to 1018, 1018 to 1024. The outer two must stay as
    // long as the coverage ramp.
    KvGfxSpan edgeRuns[3] = {{0, 6, KV_SPAN_COVERAGE}, {6, kWidth - 6, KV_SPAN_FULL}, {kWidth - 6, kWidth, KV_SPAN_COVERAGE}};
    KvGfxScanLine line{s.coverage.data(), 0, edge ? edgeRuns : fullRun, edge ? 3 : 1};
    float du = kA, dv = kD;
    for (auto _ : state)
        for (int y = 0; y < kRows; ++y) {
            ctx.destRow = reinterpret_cast<BYTE*>(s.dest.data() + size_t(y) * kWidth);
            const float yc = float(y) + 0.5f;
            // The row starts at the centre of pixel 0: for row 0, u = 0.215 - 0.06 + 60 = 60.155
            // and v = 0.06 + 0.215 + 20 = 20.275.
            render(&ctx, &line, kA * 0.5f + kB * yc + kC, kD * 0.5f + kE * yc + kF, &du, &dv);
            // Makes the compiler treat the pixels as read, so the writes can't be dropped.
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

// The plain loop a first implementation would write: one clamped, truncated texel per pixel.
void PlainNearest(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
        for (int y = 0; y < kRows; ++y) {
            uint32_t* d = s.dest.data() + size_t(y) * kWidth;
            const float yc = float(y) + 0.5f;
            float u = kA * 0.5f + kB * yc + kC, v = kD * 0.5f + kE * yc + kF;
            for (int x = 0; x < kWidth; ++x, u += kA, v += kD) {
                // The cast rounds toward zero, which equals floor for these positive coordinates:
                // the first pixel, at (60.155, 20.275), reads texel (60, 20).
                const int i = std::clamp(int(u), 0, kTex - 1), j = std::clamp(int(v), 0, kTex - 1);
                d[x] = s.texture[size_t(j) * kTex + size_t(i)];
            }
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

BENCHMARK_CAPTURE(Texture, NearestFull, KvGfxTexSpanNearest, false);
BENCHMARK_CAPTURE(Texture, NearestEdge, KvGfxTexSpanNearest, true);
BENCHMARK_CAPTURE(Texture, BilinearFull, KvGfxTexSpanBilinear, false);
BENCHMARK_CAPTURE(Texture, BilinearEdge, KvGfxTexSpanBilinear, true);
BENCHMARK(PlainNearest);

#ifdef KV_BENCH_PIXMAN
void Pixman(benchmark::State& state, pixman_filter_t filter, pixman_op_t op)
{
    Scene& s = TheScene();
    // Both images work directly on the scene's vectors, with strides in bytes.
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTex, kTex, s.texture.data(), kTex * 4);
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kRows, s.dest.data(), kWidth * 4);
    pixman_transform_t t;
    // Identity first, as only the top two rows are set below; the last must stay 0 0 1 for an
    // affine map.
    pixman_transform_init_identity(&t);
    // Converted to 16.16 fixed point, so the steps differ slightly from the float ones.
    t.matrix[0][0] = pixman_double_to_fixed(kA);
    t.matrix[0][1] = pixman_double_to_fixed(kB);
    t.matrix[0][2] = pixman_double_to_fixed(kC);
    t.matrix[1][0] = pixman_double_to_fixed(kD);
    t.matrix[1][1] = pixman_double_to_fixed(kE);
    t.matrix[1][2] = pixman_double_to_fixed(kF);
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, filter, nullptr, 0);
    // Repeats the border texels outside the texture, as the clamp in PlainNearest does.
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(op, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kWidth, kRows);
        benchmark::ClobberMemory();
    }
    // Releases the image objects only; the pixels still belong to the scene.
    pixman_image_unref(src);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
BENCHMARK_CAPTURE(Pixman, NearestSrc, PIXMAN_FILTER_NEAREST, PIXMAN_OP_SRC);
// With an opaque texture, OVER yields the same pixels as SRC.
BENCHMARK_CAPTURE(Pixman, NearestOver, PIXMAN_FILTER_NEAREST, PIXMAN_OP_OVER);
BENCHMARK_CAPTURE(Pixman, BilinearSrc, PIXMAN_FILTER_BILINEAR, PIXMAN_OP_SRC);
BENCHMARK_CAPTURE(Pixman, BilinearOver, PIXMAN_FILTER_BILINEAR, PIXMAN_OP_OVER);
#endif

}  // namespace
