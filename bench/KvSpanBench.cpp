// The colour and blit span routines in pixels per second, each beside a memset of the same
// destination bytes as the physical reference (bytes per second of that fill are what memory
// allows). Colour spans run over 1024-pixel rows with a coverage run (anti-aliased edges all
// along, the general blend path) or a solid run; blits over a 512 x 512 rectangle whose source
// alpha mixes transparent, opaque and partial stretches as a text layer does.
//
// KV_CPU=avx2 (or sse) holds the steps to AVX2 (or to SSE2 and single pixels), so one machine
// times what a processor without AVX-512 (or AVX2) runs; the default is the widest the machine
// runs. The level in force is named in the context ("span steps").
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "KvGfxSpans/blit/KvGfxBlitSpan.h"
#include "KvGfxSpans/colour/KvGfxColourSpan.h"
#include "KvUtil2/KvCpu.h"

namespace {

const bool kWideLevelNamed = [] {
    KvCpuInit();
    benchmark::AddCustomContext("span steps", KvCpuWideName(KvCpuChosenWide()));
    return true;
}();

constexpr LONG kRowWidth = 1024;
constexpr LONG kRows = 64;
constexpr LONG kBlitSide = 512;

struct Plane {
    std::vector<BYTE> bytes;
    KvGfxSurfaceDib dib;
    // depth 15 and 16: 5-5-5 and 5-6-5 pixels.
    Plane(int depth, LONG width, LONG height)
    {
        KvGfxPixelFormat format;
        format.SetFromBitCount(depth == 15 ? 16 : depth, depth == 16);
        const LONG pitch = KvGfxSurfaceDib::RowPitch(width, format.bitsPerPixel);
        bytes.assign(size_t(pitch) * size_t(height), 0x40);
        dib = KvGfxSurfaceDib(format, bytes.data(), pitch, KvRect(0, 0, width, height), 0);
    }
};

enum RunKind { Coverage, Solid };

void ColourSpanBench(benchmark::State& state, KvGfxSpanCallback routine, int depth, bool destinationAlpha, RunKind kind,
                     BYTE opacity = 255, BYTE planeAlpha = 200)
{
    Plane dst(depth, kRowWidth, kRows), alpha(8, kRowWidth, kRows);
    std::vector<BYTE> coverage(kRowWidth);
    std::mt19937 rng(1);
    for (BYTE& c : coverage)
        c = BYTE(1 + rng() % 254);
    memset(alpha.bytes.data(), planeAlpha, alpha.bytes.size());
    KvGfxColourSpanContext ctx;
    ctx.destination = &dst.dib;
    ctx.destinationAlpha = destinationAlpha ? &alpha.dib : nullptr;
    ctx.colour = depth <= 16 ? 0x3366 : 0x336699;
    ctx.opacity = &opacity;
    KvGfxSpan run{0, kRowWidth, kind == Coverage ? KV_SPAN_COVERAGE : KV_SPAN_FULL};
    KvGfxScanLine line{coverage.data(), 0, &run, 1};
    for (auto _ : state) {
        // A fresh layer stays fresh: its plane is cleared again before each pass, a memset of
        // a quarter of the colour bytes that the time includes.
        if (destinationAlpha && planeAlpha == 0)
            memset(alpha.bytes.data(), 0, alpha.bytes.size());
        for (LONG y = 0; y < kRows; ++y) {
            line.y = y;
            routine(&ctx, &line);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRowWidth * kRows);
}

void MemsetRows(benchmark::State& state, int bytesPerPixel, LONG width, LONG rows)
{
    std::vector<BYTE> buffer(size_t(width) * size_t(rows) * size_t(bytesPerPixel));
    for (auto _ : state) {
        memset(buffer.data(), 0x5A, buffer.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * rows);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void BlitSpanBench(benchmark::State& state, KvGfxBlitSpanRoutine routine, int depth, BYTE opacity)
{
    Plane src(depth, kBlitSide, kBlitSide), dst(depth, kBlitSide, kBlitSide);
    Plane srcAlpha(8, kBlitSide, kBlitSide), dstAlpha(8, kBlitSide, kBlitSide);
    std::mt19937 rng(2);
    for (size_t i = 0; i < srcAlpha.bytes.size(); i += 64) {
        const int kind = int(rng() % 3);
        for (size_t k = i; k < i + 64 && k < srcAlpha.bytes.size(); ++k)
            srcAlpha.bytes[k] = kind == 0 ? 0 : kind == 1 ? 255 : BYTE(rng());
    }
    memset(dstAlpha.bytes.data(), 180, dstAlpha.bytes.size());
    KvGfxBlitSpanArgs args;
    args.source = &src.dib;
    args.destination = &dst.dib;
    args.sourceAlpha = &srcAlpha.dib;
    args.destinationAlpha = &dstAlpha.dib;
    args.sourceRect = args.placement = args.area = KvRect(0, 0, kBlitSide, kBlitSide);
    args.inverseOpacity = 255 - opacity;
    const std::vector<BYTE> original = dst.bytes, originalAlpha = dstAlpha.bytes;
    for (auto _ : state) {
        routine(&args);
        benchmark::ClobberMemory();
        state.PauseTiming();
        dst.bytes = original;  // each pass blends over the same destination
        dstAlpha.bytes = originalAlpha;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlitSide * kBlitSide);
}

}  // namespace

BENCHMARK_CAPTURE(MemsetRows, Row24, 3, kRowWidth, kRows);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage24, ColourSpan24X87, 24, false, Coverage);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage24DstAlpha, ColourSpanDstAlpha24X87, 24, true, Coverage);
BENCHMARK_CAPTURE(ColourSpanBench, Solid24, ColourSpan24X87, 24, false, Solid);
BENCHMARK_CAPTURE(ColourSpanBench, Solid24DstAlpha, ColourSpanDstAlpha24X87, 24, true, Solid);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage24Opacity, ColourSpanOpacity24X87, 24, false, Coverage, 200);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage24OpacityDstAlpha, ColourSpanOpacityDstAlpha24X87, 24, true, Coverage, 200);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage24DstAlphaReplace, ColourSpanDstAlphaReplace24X87, 24, true, Coverage);
BENCHMARK_CAPTURE(MemsetRows, Row32, 4, kRowWidth, kRows);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage32, ColourSpan32MMX, 32, false, Coverage);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage32DstAlpha, ColourSpanDstAlpha32MMX, 32, true, Coverage);
// The first pass over a fresh layer: every alpha byte 0.
BENCHMARK_CAPTURE(ColourSpanBench, Coverage32DstAlphaEmpty, ColourSpanDstAlpha32MMX, 32, true, Coverage, 255, 0);
BENCHMARK_CAPTURE(ColourSpanBench, Solid32, ColourSpan32MMX, 32, false, Solid);
BENCHMARK_CAPTURE(ColourSpanBench, Solid32DstAlpha, ColourSpanDstAlpha32MMX, 32, true, Solid);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage32Opacity, ColourSpanOpacity32MMX, 32, false, Coverage, 200);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage32OpacityDstAlpha, ColourSpanOpacityDstAlpha32MMX, 32, true, Coverage, 200);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage32DstAlphaReplace, ColourSpanDstAlphaReplace32MMX, 32, true, Coverage);
BENCHMARK_CAPTURE(MemsetRows, Row16, 2, kRowWidth, kRows);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage555, ColourSpan555X87, 15, false, Coverage);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage555DstAlpha, ColourSpanDstAlpha555X87, 15, true, Coverage);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage555OpacityDstAlpha, ColourSpanOpacityDstAlpha555X87, 15, true, Coverage, 200);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage565, ColourSpan565X87, 16, false, Coverage);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage565DstAlpha, ColourSpanDstAlpha565X87, 16, true, Coverage);
BENCHMARK_CAPTURE(ColourSpanBench, Coverage565OpacityDstAlpha, ColourSpanOpacityDstAlpha565X87, 16, true, Coverage, 200);

BENCHMARK_CAPTURE(MemsetRows, Blit24, 3, kBlitSide, kBlitSide);
BENCHMARK_CAPTURE(BlitSpanBench, SrcAlpha24X87, BlitSpanSrcAlpha24X87, 24, 255);
BENCHMARK_CAPTURE(BlitSpanBench, SrcAlpha24MMX, BlitSpanSrcAlpha24MMX, 24, 255);
BENCHMARK_CAPTURE(BlitSpanBench, Opacity24MMX, BlitSpanOpacity24MMX, 24, 128);
BENCHMARK_CAPTURE(BlitSpanBench, SrcDstAlpha24X87, BlitSpanSrcDstAlpha24X87, 24, 255);
BENCHMARK_CAPTURE(BlitSpanBench, SrcDstAlpha24MMX, BlitSpanSrcDstAlpha24MMX, 24, 255);
BENCHMARK_CAPTURE(MemsetRows, Blit32, 4, kBlitSide, kBlitSide);
BENCHMARK_CAPTURE(BlitSpanBench, SrcAlpha32X87, BlitSpanSrcAlpha32X87, 32, 255);
BENCHMARK_CAPTURE(BlitSpanBench, SrcAlpha32MMX, BlitSpanSrcAlpha32MMX, 32, 255);
BENCHMARK_CAPTURE(BlitSpanBench, SrcAlpha32SSE, BlitSpanSrcAlpha32SSE, 32, 255);
BENCHMARK_CAPTURE(BlitSpanBench, SrcDstAlpha32X87, BlitSpanSrcDstAlpha32X87, 32, 255);
BENCHMARK_CAPTURE(BlitSpanBench, SrcDstAlpha32MMX, BlitSpanSrcDstAlpha32MMX, 32, 255);
BENCHMARK_CAPTURE(BlitSpanBench, Opacity32MMX, BlitSpanOpacity32MMX, 32, 128);
BENCHMARK_CAPTURE(BlitSpanBench, OpacityDstAlpha32X87, BlitSpanOpacityDstAlpha32X87, 32, 128);
BENCHMARK_CAPTURE(BlitSpanBench, OpacitySrcDstAlpha32MMX, BlitSpanOpacitySrcDstAlpha32MMX, 32, 128);
