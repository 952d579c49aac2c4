// Linear and radial gradient renderers in pixels per second over 32-bit rows of 1024 pixels,
// beside pixman's linear and radial gradients compositing the same rows when pixman is there.
// Two coverages: every pixel fully covered (pixman OP_SRC), and a disc of diameter 1024 whose
// rows carry anti-aliased edge runs (pixman OP_OVER through an a8 mask of the same coverage).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "KvGfxSpans/gradient/KvGfxGradientSpanTable.h"

#ifdef KV_BENCH_PIXMAN
#include <pixman.h>
#endif

namespace {

// Paints a buffer of 1024 x 256 pixels row by row with a gradient, once through the renderer taken
// from the span table and once through pixman. Disc() supplies the rows for both sides: Ours hands
// its runs to the renderer, and Pixman spreads the same runs into a mask. Ramp and Descriptor on
// one side and PixmanGradient on the other describe matching colours and geometry, so a change to
// one needs the same change to the other. The rate counts the pixels inside the runs, or the whole
// buffer when there is no disc.
constexpr LONG kWidth = 1024;
constexpr LONG kRows = 256;  // rows of the disc taken, spread over its height

std::vector<DWORD> Ramp()
{
    std::vector<DWORD> ramp(KvGfxGradientRampAllocated, 0);
    // The low byte rises while the second falls: entry 0 has 0 and 255, entry 500 has 127 and 128,
    // entry 999 has 255 and 0. The third byte stays 0x40. Entries past KvGfxGradientRampLength
    // keep their zeros.
    for (int i = 0; i < KvGfxGradientRampLength; ++i)
        ramp[i] = DWORD(i * 255 / 999) | DWORD(255 - i * 255 / 999) << 8 | 0x400000;
    return ramp;
}

// One row of a disc: an edge run of coverage, the inside fully covered, the other edge.
struct DiscRow {
    std::vector<KvGfxSpan> runs;
    std::vector<BYTE> coverage = std::vector<BYTE>(kWidth, 0);
};

// Coverage of a pixel by the disc, from 4 x 4 samples: enough for a benchmark's edges.
BYTE DiscCoverage(double x, double y, double r)
{
    int in = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            // Samples sit at the centres of a 4 x 4 grid in the pixel, measured from the disc's
            // centre at (r, r).
            const double px = x + (sx + 0.5) / 4 - r, py = y + (sy + 0.5) / 4 - r;
            in += px * px + py * py <= r * r;
        }
    // 8 samples of 16 give 127 and 15 give 239; only all 16 give 255, so Disc() can take 255 as
    // fully covered.
    return BYTE(in * 255 / 16);
}

std::vector<DiscRow> Disc()
{
    std::vector<DiscRow> rows(kRows);
    const double r = kWidth / 2.0;
    for (LONG i = 0; i < kRows; ++i) {
        // Spreads 256 rows over the height of 1024: row 0 lies at y = 2, row 1 at y = 6 and row
        // 255 at y = 1022.
        const double y = (i + 0.5) * kWidth / kRows;
        DiscRow& row = rows[size_t(i)];
        // Run ends are half-open, and -1 means not found yet. A disc is convex, so its fully
        // covered pixels in a row are contiguous and the first and last of them bound the middle
        // run.
        LONG x0 = -1, x1 = -1, full0 = -1, full1 = -1;
        for (LONG x = 0; x < kWidth; ++x) {
            const BYTE c = DiscCoverage(x, y, r);
            row.coverage[size_t(x)] = c;
            if (c && x0 < 0)
                x0 = x;
            if (c)
                x1 = x + 1;
            if (c == 255 && full0 < 0)
                full0 = x;
            if (c == 255)
                full1 = x + 1;
        }
        if (x0 < 0)
            continue;
        // A row that touches the disc without a fully covered pixel is a single edge run.
        if (full0 < 0) {
            row.runs.push_back({x0, x1, KV_SPAN_COVERAGE});
            continue;
        }
        // An edge run may be empty. Row 127, at y = 510, is fully covered from x = 0 to 1024, so
        // its edge runs are {0, 0} and {1024, 1024}.
        row.runs.push_back({x0, full0, KV_SPAN_COVERAGE});
        row.runs.push_back({full0, full1, KV_SPAN_FULL});
        row.runs.push_back({full1, x1, KV_SPAN_COVERAGE});
    }
    return rows;
}

KvGfxGradientDescriptor Descriptor(KvGfxGradientShape shape, bool oblique, const std::vector<DWORD>& ramp)
{
    KvGfxGradientDescriptor g;
    // The descriptor points into the caller's ramp, which has to outlive it.
    g.ramp = const_cast<DWORD*>(ramp.data());
    if (shape == KvGfxGradientLinear) {
        g.linearScale = 1.0f / kWidth;
        if (oblique) {
            // The three values belong together: 2 is 1 / 0.5, and 0.4 is 0.5 / (1 + 0.5 * 0.5).
            // PixmanGradient has the same slope, 512 down over 1024 across.
            g.slope = 0.5f;
            g.inverseSlope = 2;
            g.slopeFactor = 0.4f;
        }
    } else {
        g.originX = g.originY = kWidth / 2.0f;
        // The radius is about 724.2, just over the 724.1 from the centre to a corner, so the
        // square's corners stay within the gradient.
        g.radialScale = 1.0f / (kWidth * 0.7072f);
    }
    return g;
}

void Ours(benchmark::State& state, KvGfxGradientShape shape, bool oblique, bool disc)
{
    const std::vector<DWORD> ramp = Ramp();
    const KvGfxGradientDescriptor g = Descriptor(shape, oblique, ramp);
    // Without a disc the rows have no runs, so the sum below gives 0 and `painted` is set to the
    // full 1024 * 256 = 262144 instead.
    const std::vector<DiscRow> rows = disc ? Disc() : std::vector<DiscRow>(kRows);
    std::vector<DWORD> pixels(size_t(kWidth) * kRows, 0xFF808080);
    KvGfxMapRenderContext ctx;
    ctx.params = &g;
    ctx.uMax = ctx.vMax = kWidth - 1;
    const KvGfxMapSpanRenderer renderer = KvGfxGradSpanTable[KvGfxGradSpanSlot(shape, false, false, Format32)];
    KvGfxSpan full{0, kWidth, KV_SPAN_FULL};
    int64_t painted = 0;
    for (const DiscRow& row : rows)
        for (const KvGfxSpan& s : row.runs)
            painted += s.x1 - s.x0;
    if (!disc)
        painted = int64_t(kWidth) * kRows;
    for (auto _ : state) {
        for (LONG i = 0; i < kRows; ++i) {
            const DiscRow& row = rows[size_t(i)];
            KvGfxScanLine line{const_cast<BYTE*>(row.coverage.data()), i,
                               disc ? const_cast<KvGfxSpan*>(row.runs.data()) : &full, disc ? LONG(row.runs.size()) : 1};
            ctx.destRow = reinterpret_cast<BYTE*>(pixels.data() + size_t(i) * kWidth);
            // The steps are passed by address, so they are set afresh for each row. v follows the
            // same spacing as Disc(): row 0 is at 2.
            float du = 1, dv = 0;
            const float v = (i + 0.5f) * kWidth / kRows;
            renderer(&ctx, &line, 0.5f, v, &du, &dv);
        }
        // Makes the compiler treat the pixels as read, so the painting is not optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * painted);
}

#ifdef KV_BENCH_PIXMAN
pixman_image_t* PixmanGradient(KvGfxGradientShape shape, bool oblique)
{
    // The stops match the ends of Ramp(): red stays at 0x40 while green falls from full to 0 and
    // blue rises from 0 to full.
    pixman_gradient_stop_t stops[2] = {{0, {0x4040, 0xFFFF, 0, 0xFFFF}}, {pixman_fixed_1, {0x4040, 0, 0xFFFF, 0xFFFF}}};
    if (shape == KvGfxGradientLinear) {
        pixman_point_fixed_t p1 = {0, 0};
        pixman_point_fixed_t p2 = {pixman_int_to_fixed(kWidth), oblique ? pixman_int_to_fixed(kWidth / 2) : 0};
        return pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    }
    pixman_point_fixed_t c = {pixman_int_to_fixed(kWidth / 2), pixman_int_to_fixed(kWidth / 2)};
    return pixman_image_create_radial_gradient(&c, &c, 0, pixman_double_to_fixed(kWidth * 0.7072), stops, 2);
}

void Pixman(benchmark::State& state, KvGfxGradientShape shape, bool oblique, bool disc)
{
    std::vector<uint32_t> pixels(size_t(kWidth) * kRows, 0xFF808080);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kRows, pixels.data(), kWidth * 4);
    pixman_image_t* source = PixmanGradient(shape, oblique);
    // The same disc rows as our runs, as an a8 mask.
    const std::vector<DiscRow> rows = Disc();
    // pixman needs row strides that are multiples of four bytes; 1024 already is one.
    const int maskPitch = (kWidth + 3) & ~3;
    std::vector<uint8_t> maskBytes(size_t(maskPitch) * kRows, 0);
    int64_t painted = 0;
    for (LONG i = 0; i < kRows; ++i) {
        for (const KvGfxSpan& s : rows[size_t(i)].runs) {
            painted += s.x1 - s.x0;
            for (LONG x = s.x0; x < s.x1; ++x)
                maskBytes[size_t(i) * maskPitch + x] = s.kind == KV_SPAN_FULL ? 255 : rows[size_t(i)].coverage[size_t(x)];
        }
    }
    // pixman uses the memory it is given without copying it, so the vectors have to live until the
    // images are released at the end.
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kWidth, kRows, reinterpret_cast<uint32_t*>(maskBytes.data()), maskPitch);
    if (!disc)
        painted = int64_t(kWidth) * kRows;
    for (auto _ : state) {
        // Row by row, as the span renderers are called.
        for (LONG i = 0; i < kRows; ++i) {
            if (disc)
                pixman_image_composite32(PIXMAN_OP_OVER, source, mask, dest, 0, i, 0, i, 0, i, kWidth, 1);
            else
                pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, i, 0, 0, 0, i, kWidth, 1);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * painted);
    pixman_image_unref(mask);
    pixman_image_unref(source);
    pixman_image_unref(dest);
}
#endif

}  // namespace

// The flags after the shape are `oblique` and `disc`. The radial cases pass false for `oblique`,
// which is read only for linear gradients.
BENCHMARK_CAPTURE(Ours, LinearAxisFull, KvGfxGradientLinear, false, false);
BENCHMARK_CAPTURE(Ours, LinearAxisDisc, KvGfxGradientLinear, false, true);
BENCHMARK_CAPTURE(Ours, LinearObliqueFull, KvGfxGradientLinear, true, false);
BENCHMARK_CAPTURE(Ours, LinearObliqueDisc, KvGfxGradientLinear, true, true);
BENCHMARK_CAPTURE(Ours, RadialFull, KvGfxGradientRadial, false, false);
BENCHMARK_CAPTURE(Ours, RadialDisc, KvGfxGradientRadial, false, true);
#ifdef KV_BENCH_PIXMAN
BENCHMARK_CAPTURE(Pixman, LinearAxisSrc, KvGfxGradientLinear, false, false);
BENCHMARK_CAPTURE(Pixman, LinearAxisOverDisc, KvGfxGradientLinear, false, true);
BENCHMARK_CAPTURE(Pixman, LinearObliqueSrc, KvGfxGradientLinear, true, false);
BENCHMARK_CAPTURE(Pixman, LinearObliqueOverDisc, KvGfxGradientLinear, true, true);
BENCHMARK_CAPTURE(Pixman, RadialSrc, KvGfxGradientRadial, false, false);
BENCHMARK_CAPTURE(Pixman, RadialOverDisc, KvGfxGradientRadial, false, true);
#endif
