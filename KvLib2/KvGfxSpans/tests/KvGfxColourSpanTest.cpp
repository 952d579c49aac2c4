/*
 * Checks each slot of the colour span table against a slow reference that works one pixel at a
 * time. RefPixel derives a weight from run kind, coverage and opacity, then copies, mixes through
 * RefBlend or composites through RefComposite, changing pixel and alpha in place. The two
 * table-wide tests randomise a destination and an alpha surface, copy both, run the reference on
 * the copies and DrawSlot on the originals, and compare the storage. They recover format and mode
 * from the slot number, so they rely on the index order that the first test pins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "KvGfxSpans/colour/KvGfxColourSpan.h"
#include "KvUtil2/KvCpu.h"
#include "KvGfxSpanTestReference.h"
#include "KvGfxSpanTestSurface.h"

namespace {

// Each field floor((c * a + d * (255 - a)) / 256) on its value, put back in place.
DWORD RefBlend(int f, DWORD c, DWORD d, DWORD a)
{
    // Bits outside the three field masks stay 0, so a mixed 32-bit pixel loses its top byte. The
    // weights add up to 255 but the divisor is 256: white over white at 128 gives 255 * 255 / 256
    // = 254.
    DWORD out = 0;
    for (DWORD m : kMasks[f].m) {
        int shift = __builtin_ctz(m);
        DWORD cf = (c & m) >> shift, df = (d & m) >> shift;
        out |= ((cf * a + df * (255 - a)) / 256) << shift;
    }
    return out;
}

// One pixel by the rules of the six modes.
void RefPixel(int f, int mode, LONG kind, DWORD cov, DWORD o, DWORD c, DWORD& d, BYTE* da)
{
    // Modes 3 to 5 repeat 0 to 2 with opacity added, so mode 5 means opacity with alpha treatment
    // 2.
    const bool opacity = mode >= 3;
    const int alpha = mode % 3;  // 0 untouched, 1 over, 2 replaced
    if (alpha == 2) {
        // Replace never mixes: it stores the colour and a weight. A full run stores its weight
        // even at 0, while a covered pixel of weight 0 keeps both planes. Coverage 255 stores o in
        // both replace modes. With opacity, coverage 2 at o = 77 gives 154 >> 8 = 0 and changes
        // nothing.
        DWORD w;
        if (kind == KV_SPAN_FULL)
            w = opacity ? o : 255;
        else if (cov == 0)
            return;
        else if (cov == 255)
            w = o;
        else if ((w = opacity ? (cov * o) >> 8 : cov) == 0)
            return;
        d = c;
        *da = BYTE(w);
        return;
    }
    DWORD a = kind == KV_SPAN_FULL ? 255 : cov;
    if (opacity)
        a = kind == KV_SPAN_FULL ? o : (cov * o) >> 8;
    if (a == 0)
        return;
    // With opacity on a coverage run, a is at most 255 * 255 >> 8 = 254, so such a pixel is mixed
    // even at full coverage. A copy keeps the colour's top byte, which RefBlend would clear.
    const bool copies = (kind == KV_SPAN_FULL && !opacity) || (a == 255 && !(opacity && kind != KV_SPAN_FULL));
    if (alpha == 0) {
        d = copies ? c : RefBlend(f, c, d, a);
        return;
    }
    if (kind == KV_SPAN_FULL && !opacity) {
        d = c;
        *da = 255;
    } else if (*da == 0) {
        // Nothing lies beneath an alpha of 0, so the colour goes in unmixed and the weight becomes
        // the alpha. The composite below therefore runs with *da above 0 and a between 1 and 254.
        d = c;
        *da = BYTE(a);
    } else if (copies) {
        d = c;
        *da = 255;
    } else {
        DWORD ap;
        d = RefComposite(f, c, a, d, *da, ap);
        *da = BYTE(ap);
    }
}

const char* const kModeNames[6] = {"", "DstAlpha", "DstAlphaReplace", "Opacity", "OpacityDstAlpha", "OpacityDstAlphaReplace"};
const char* const kFormatNames[4] = {"555", "565", "24", "32"};

TEST(KvGfxColourSpanTable, SlotNamesFollowTheIndexRule)
{
    for (int half = 0; half < 2; ++half)
        for (int cpu = 0; cpu < 2; ++cpu)
            for (int mode = 0; mode < 6; ++mode)
                for (int f = 0; f < 4; ++f) {
                    std::string name = std::string(half ? "ColourSpanAlt" : "ColourSpan") + kModeNames[mode] + kFormatNames[f] + (cpu ? "MMX" : "X87");
                    // The four fixed entries after the loops fit 48 * half + 24 * cpu + 4 * mode +
                    // f: slot 31 is 24 + 4 + 3, and slot 95 is 48 + 24 + 20 + 3. They tie the
                    // function pointers to the order, which the names alone would not.
                    int slot = KvGfxColourSpanSlot(half, cpu, mode, f);
                    EXPECT_EQ(name, KvGfxColourSpanNames[slot]) << slot;
                    EXPECT_NE(KvGfxColourSpanTable[slot], nullptr);
                }
    EXPECT_EQ(KvGfxColourSpanTable[23], &ColourSpanOpacityDstAlphaReplace32X87);
    EXPECT_EQ(KvGfxColourSpanTable[31], &ColourSpanDstAlpha32MMX);
    EXPECT_EQ(KvGfxColourSpanTable[51], &ColourSpanAlt32X87);
    EXPECT_EQ(KvGfxColourSpanTable[95], &ColourSpanAltOpacityDstAlphaReplace32MMX);
}

void DrawSlot(int slot, SpanTestSurface& dst, SpanTestSurface& alpha, DWORD colour, BYTE& opacity, KvGfxScanLine* line)
{
    KvGfxColourSpanContext ctx;
    ctx.destination = &dst.dib;
    ctx.destinationAlpha = &alpha.dib;
    ctx.colour = colour;
    // The context holds a pointer to the opacity, so the caller's byte must stay alive through the
    // call. It is set for each mode, including those without opacity.
    ctx.opacity = &opacity;
    KvGfxColourSpanTable[slot](&ctx, line);
}

// A line at y = 2 of a surface starting at x = -3, with runs of every kind, an empty run, a run
// ending before its start (which ends the line) and a run after it.
struct LineFixture {
    std::vector<BYTE> coverageRow;
    std::vector<KvGfxSpan> runs;
    // Holds raw pointers into the two vectors above, so a copied fixture would still point at the
    // first one's buffers.
    KvGfxScanLine line{};
    static constexpr LONG kLeft = -3;

    explicit LineFixture(std::mt19937& rng) : coverageRow(48)
    {
        for (auto& c : coverageRow)
            c = BYTE(rng());
        // Shifts the base so that cov is indexed by x: cov[-3] is coverageRow[0] and cov[44] is
        // the last byte.
        BYTE* cov = coverageRow.data() - kLeft;
        const BYTE pattern[] = {0, 255, 1, 128, 254, 2};
        for (int i = 0; i < 6; ++i)
            cov[2 + i] = pattern[i];
        for (int x = 18; x < 24; ++x)
            cov[x] = 255;  // a long opaque stretch for the replace modes
        for (int x = 24; x < 30; ++x)
            cov[x] = 0;
        runs = {{kLeft, 2, KV_SPAN_FULL}, {2, 2, KV_SPAN_COVERAGE}, {2, 10, KV_SPAN_COVERAGE}, {10, 14, KV_SPAN_UNCOVERED},
                {14, 18, 3},           {18, 33, KV_SPAN_COVERAGE}, {33, 36, KV_SPAN_FULL},     {38, 36, KV_SPAN_COVERAGE},
                {36, 40, KV_SPAN_FULL}};
        line.coverage = cov;
        line.y = 2;
        line.spans = runs.data();
        line.spanCount = LONG(runs.size());
    }
};

TEST(KvGfxColourSpanTable, EverySlotFollowsItsModeOverEveryRunKind)
{
    std::mt19937 rng(7);
    const KvRect area(LineFixture::kLeft, 0, 41, 4);
    for (int slot = 0; slot < KvGfxColourSpanSlotCount; ++slot) {
        // Undoes the slot order: slot 79 gives f = 79 % 4 = 3 and mode = (79 % 24) / 4 = 1.
        const int f = slot % 4, mode = (slot % 24) / 4;
        for (DWORD o : {0u, 1u, 77u, 128u, 254u, 255u}) {
            LineFixture fx(rng);
            SpanTestSurface dst(SpanTestDepth(f), area), alpha(8, area);
            dst.Randomise(rng);
            alpha.Randomise(rng);
            // Plants both alpha extremes under the runs: x = -3, 3, 9 get 0 and x = 0, 6, 12 get
            // 255, so the unmixed and opaque branches are reached whatever the random bytes are.
            for (int x = area.left; x < area.right; x += 3)
                alpha.SetPixel(x, 2, x % 2 ? 0 : 255);
            SpanTestSurface wantDst = dst, wantAlpha = alpha;
            const DWORD colour = DWORD(rng()) & kPixelMask[f];
            for (const KvGfxSpan& run : fx.runs) {
                // A run that ends before its start stops the whole line, whereas an empty run or
                // an unknown kind is merely passed over. The last run of the fixture must
                // therefore stay unpainted.
                if (run.x1 < run.x0)
                    break;
                if (run.kind != KV_SPAN_FULL && run.kind != KV_SPAN_COVERAGE)
                    continue;
                for (LONG x = run.x0; x < run.x1; ++x) {
                    DWORD d = wantDst.Pixel(x, 2);
                    RefPixel(f, mode, run.kind, fx.line.coverage[x], o, colour, d, wantAlpha.Address(x, 2));
                    wantDst.SetPixel(x, 2, d);
                }
            }
            BYTE opacity = BYTE(o);
            DrawSlot(slot, dst, alpha, colour, opacity, &fx.line);
            ASSERT_EQ(dst.Storage(), wantDst.Storage()) << dst.FirstDifference(wantDst) << " " << KvGfxColourSpanNames[slot] << " opacity " << o;
            ASSERT_EQ(alpha.Storage(), wantAlpha.Storage()) << alpha.FirstDifference(wantAlpha) << " " << KvGfxColourSpanNames[slot] << " opacity " << o;
            EXPECT_EQ(opacity, o);
        }
    }
}

// Long coverage runs at every start offset and length up to a few vector steps, over coverage
// mixing zero, full and partial stretches, catch a wide path that disagrees with the pixel
// rule at its edges or writes past the run.
TEST(KvGfxColourSpanTable, LongCoverageRunsMatchThePixelRule)
{
    std::mt19937 rng(11);
    const KvRect area(0, 0, 160, 1);
    // With the widest steps where the processor has them, with the AVX2 ones, and with the
    // narrower ones alone.
    for (const KvCpuWide level : kCpuWideLevels)
    for (int slot = 0; slot < KvGfxColourSpanSlotCount; ++slot) {
        // Must live until the slot's trials are done, since the level applies while this object is
        // in scope.
        const KvCpuWideScope wide(level);
        const int f = slot % 4, mode = (slot % 24) / 4;
        for (int trial = 0; trial < 24; ++trial) {
            std::vector<BYTE> coverage(160);
            for (size_t x = 0; x < coverage.size();) {
                const int kind = int(rng() % 4);
                // Each stretch is 1 to 12 pixels of one kind, cut off at the end of the row, so
                // changes of kind fall at varying places within a vector step.
                for (size_t end = std::min(coverage.size(), x + 1 + rng() % 12); x < end; ++x)
                    coverage[x] = kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? BYTE(rng() % 2 ? 1 : 254) : BYTE(rng());
            }
            // Starts at 0 to 4 and may reach 160 exactly. A length of 0 is possible and must leave
            // both surfaces as they were.
            const LONG x0 = LONG(rng() % 5), x1 = x0 + LONG(rng() % (160 - x0 + 1));
            SpanTestSurface dst(SpanTestDepth(f), area), alpha(8, area);
            dst.Randomise(rng);
            alpha.Randomise(rng);
            for (int x = 0; x < 160; x += 1 + int(rng() % 4))
                alpha.SetPixel(x, 0, rng() % 2 ? 0 : 255);
            if (trial % 4 == 1)
                alpha.Fill(0);  // a fresh layer
            SpanTestSurface wantDst = dst, wantAlpha = alpha;
            const DWORD colour = DWORD(rng()) & kPixelMask[f];
            // A third of the trials use opacity 255, where full coverage still weighs 254 in the
            // opacity modes.
            const DWORD o = trial % 3 == 0 ? 255 : rng() % 256;
            for (LONG x = x0; x < x1; ++x) {
                DWORD d = wantDst.Pixel(x, 0);
                RefPixel(f, mode, KV_SPAN_COVERAGE, coverage[x], o, colour, d, wantAlpha.Address(x, 0));
                wantDst.SetPixel(x, 0, d);
            }
            KvGfxSpan run{x0, x1, KV_SPAN_COVERAGE};
            KvGfxScanLine line{coverage.data(), 0, &run, 1};
            BYTE opacity = BYTE(o);
            DrawSlot(slot, dst, alpha, colour, opacity, &line);
            ASSERT_EQ(dst.Storage(), wantDst.Storage()) << dst.FirstDifference(wantDst) << " " << KvGfxColourSpanNames[slot] << " run " << x0 << ".." << x1;
            ASSERT_EQ(alpha.Storage(), wantAlpha.Storage()) << alpha.FirstDifference(wantAlpha) << " " << KvGfxColourSpanNames[slot] << " run " << x0 << ".." << x1;
        }
    }
}

struct WorkedValue {
    KvGfxSpanCallback routine;
    const char* what;
    LONG kind;
    BYTE coverage, opacity, alphaBefore;
    DWORD colour, before, after;
    BYTE alphaAfter;
};

TEST(KvGfxColourSpan, WorkedValues)
{
    // Traces: 5-5-5 red is 31 * 128 / 256 = 15. Opacity 255 on coverage 255 weighs 254, and 255 *
    // 254 / 256 = 253 = 0xFD. Blue 255 at 128 over 0 is 127 = 0x7F. Rows whose routine has no
    // alpha treatment expect the starting alpha of 9 back.
    const WorkedValue cases[] = {
        {ColourSpan32X87, "white over white at 128 loses a step, top byte 0", KV_SPAN_COVERAGE, 128, 255, 9, 0xFFFFFF, 0xFFFFFFFF, 0x00FEFEFE, 9},
        {ColourSpan32X87, "a solid run writes the colour with its top byte", KV_SPAN_FULL, 0, 255, 9, 0xAB123456, 0, 0xAB123456, 9},
        {ColourSpan555MMX, "5-5-5 red 31 over 0 at 128 is 15, bit 15 cleared", KV_SPAN_COVERAGE, 128, 255, 9, 0x7C00, 0x8000, 15u << 10, 9},
        {ColourSpanOpacity32X87, "opacity 255 on full coverage weighs 254", KV_SPAN_COVERAGE, 255, 255, 9, 0xFFFFFF, 0, 0xFDFDFD, 9},
        {ColourSpanOpacity24X87, "opacity 0 draws nothing", KV_SPAN_FULL, 0, 0, 9, 0xFFFFFF, 0x123456, 0x123456, 9},
        {ColourSpanDstAlpha32X87, "alpha 0 under coverage takes the colour unmixed", KV_SPAN_COVERAGE, 77, 255, 0, 0x405060, 0x102030, 0x405060, 77},
        {ColourSpanDstAlpha32X87, "alpha 255 at 128 composites to 255 without the reciprocal", KV_SPAN_COVERAGE, 128, 255, 255, 0xFF, 0, 0x7F, 255},
        {ColourSpanDstAlpha32MMX, "alpha 1 at coverage 1 divides by 2", KV_SPAN_COVERAGE, 1, 255, 1, 0xFF, 0xFF, 0x7F, 2},
        {ColourSpanOpacityDstAlphaReplace565X87, "replace with opacity 0 on a solid run", KV_SPAN_FULL, 0, 0, 200, 0xF800, 0x07E0, 0xF800, 0},
        {ColourSpanAltDstAlphaReplace24X87, "replace at partial coverage stores the coverage", KV_SPAN_COVERAGE, 90, 255, 200, 0x010203, 0xFFFFFF, 0x010203, 90},
    };
    for (const WorkedValue& c : cases) {
        SpanTestSurface alpha(8, KvRect(0, 0, 1, 1));
        // The surface depth is picked by comparing routine pointers, and anything not listed gets
        // 32 bits. A new row with another 16- or 24-bit routine must be added to these tests too.
        const bool is16 = c.routine == ColourSpan555MMX || c.routine == ColourSpanOpacityDstAlphaReplace565X87;
        const bool is24 = c.routine == ColourSpanOpacity24X87 || c.routine == ColourSpanAltDstAlphaReplace24X87;
        SpanTestSurface dst(is16 ? (c.routine == ColourSpan555MMX ? 15 : 16) : is24 ? 24 : 32, KvRect(0, 0, 1, 1));
        dst.SetPixel(0, 0, c.before);
        alpha.SetPixel(0, 0, c.alphaBefore);
        BYTE coverage = c.coverage, opacity = c.opacity;
        KvGfxSpan run{0, 1, c.kind};
        KvGfxScanLine line{&coverage, 0, &run, 1};
        KvGfxColourSpanContext ctx;
        ctx.destination = &dst.dib;
        ctx.destinationAlpha = &alpha.dib;
        ctx.colour = c.colour;
        ctx.opacity = &opacity;
        c.routine(&ctx, &line);
        EXPECT_EQ(dst.Pixel(0, 0), c.after) << c.what;
        EXPECT_EQ(alpha.Pixel(0, 0), c.alphaAfter) << c.what;
    }
}

}  // namespace
