/*
 * Checks three families of pixel routines against plain reference arithmetic: blits that turn a
 * colour row into 8-bit grey, shading by a height map, and packing of pixel pairs into 16-bit YUV
 * words. For each family one test walks the routine table, builds the expected surface pixel by
 * pixel and compares whole storage, while another uses literal inputs and results. The tables
 * share a slot layout: the low two bits choose the pixel format, 4 asks for MMX, which has its own
 * members only at 24 and 32 bits, and the grey table adds 8 for source alpha. The expected surface
 * is copied from the destination before the routine runs, so that unwritten bytes must match too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "KvGfxSpans/bump/KvGfxBumpShade.h"
#include "KvGfxSpans/grey/KvGfxMaskBlitSpan.h"
#include "KvGfxSpans/yuv/KvGfxYuvPack.h"
#include "KvGfxSpanTestReference.h"
#include "KvGfxSpanTestSurface.h"

namespace {

// A one-row source (colour and alpha) of the given pixels and an 8- or 16-bit destination.
struct RowBlit {
    SpanTestSurface src, alpha, dst;
    // Holds pointers into this object's own surfaces, so a copied RowBlit would still refer to the
    // surfaces of the original.
    KvGfxBlitSpanArgs args;
    RowBlit(int srcDepth, int dstDepth, const std::vector<DWORD>& pixels, BYTE a)
        : src(srcDepth, KvRect(0, 0, LONG(pixels.size()), 1)), alpha(8, KvRect(0, 0, LONG(pixels.size()), 1)),
          dst(dstDepth, KvRect(0, 0, LONG(pixels.size()), 1))
    {
        for (size_t i = 0; i < pixels.size(); ++i)
            src.SetPixel(LONG(i), 0, pixels[i]);
        alpha.Fill(a);
        // A known background: tests recognise an unwritten pixel by 0x77, which a 16-bit pixel
        // reads as 0x0077.
        dst.Fill(0x77);
        args.source = &src.dib;
        args.sourceAlpha = &alpha.dib;
        args.destination = &dst.dib;
        // All three rectangles cover the whole row; a test narrows the work by changing args
        // afterwards.
        args.sourceRect = args.placement = args.area = KvRect(0, 0, LONG(pixels.size()), 1);
    }
};

TEST(KvGfxMaskBlitTable, SlotsFollowAlphaProcessorAndFormat)
{
    const char* const formats[4] = {"555", "565", "24", "32"};
    for (int slot = 0; slot < KvGfxMaskBlitSlotCount; ++slot) {
        const int f = slot % 4;
        // The MMX bit changes nothing for 555 and 565: slot 4 names the same x87 member as slot 0.
        const bool mmx = (slot & 4) && f >= 2;
        std::string want = std::string(slot & 8 ? "MaskBlitSpanSrcAlpha" : "MaskBlitSpan") + formats[f] + (mmx ? "MMX" : "X87");
        EXPECT_EQ(want, KvGfxMaskBlitNames[slot]);
    }
    // Names alone could agree while the pointers are in the wrong order, so two entries are also
    // checked by address: 15 is 8 + 4 + 3, and 4 is the MMX bit on 555.
    EXPECT_EQ(KvGfxMaskBlitTable[15], &MaskBlitSpanSrcAlpha32MMX);
    EXPECT_EQ(KvGfxMaskBlitTable[4], &MaskBlitSpan555X87);
}

// Every slot by its own rule over rows of every length up to a few pairs: the MMX members of 24
// and 32 bits take pairs while four or more pixels remain and divide as (sum * 85) >> 8.
TEST(KvGfxMaskBlitTable, EverySlotFollowsItsGreyRule)
{
    // The fixed seed makes a failing row come back on the next run.
    std::mt19937 rng(9);
    for (int slot = 0; slot < KvGfxMaskBlitSlotCount; ++slot) {
        const int f = slot % 4;
        const bool weighted = slot & 8, pairs = (slot & 4) && f >= 2;
        for (LONG width = 1; width <= 11; ++width) {
            const size_t count = size_t(width);
            std::vector<DWORD> pixels(count);
            // About a quarter of the pixels are forced to all ones, because white separates the
            // two divisions: (765 * 85) >> 8 is 254, but 765 / 3 is 255.
            for (DWORD& p : pixels)
                p = rng() % 4 == 0 ? 0xFFFFFFFF : DWORD(rng());
            RowBlit rb(SpanTestDepth(f), 8, pixels, 0);
            for (LONG x = 0; x < width; ++x)
                rb.alpha.SetPixel(x, 0, rng() % 3 == 0 ? 255 : BYTE(rng()));
            SpanTestSurface want = rb.dst;
            // Number of leading pixels handled in pairs. An even width leaves its last two to the
            // exact rule and an odd one its last three: 4 gives 2, 5 gives 2, 6 gives 4, 11 gives
            // 8, and widths below 4 give 0.
            const LONG paired = pairs && width >= 4 ? width - (width % 2 ? 3 : 2) : 0;
            for (LONG x = 0; x < width; ++x) {
                DWORD c[3];
                Channels8(f, rb.src.Pixel(x, 0), c);
                const DWORD sum = c[0] + c[1] + c[2];
                DWORD grey = x < paired ? (sum * 85) >> 8 : sum / 3;
                // The weight divides by 256, not 255, so even alpha 255 takes a step off: (255 *
                // 255) >> 8 is 254.
                if (weighted)
                    grey = (grey * rb.alpha.Pixel(x, 0)) >> 8;
                want.SetPixel(x, 0, grey);
            }
            KvGfxMaskBlitTable[slot](&rb.args);
            ASSERT_EQ(rb.dst.Storage(), want.Storage()) << KvGfxMaskBlitNames[slot] << " width " << width << " " << rb.dst.FirstDifference(want);
        }
    }
}

TEST(KvGfxMaskBlitSpan, GreyLevels)
{
    // One alpha value fills the whole row. The expected greys follow from the channels: 0x1F140A
    // is (31 + 20 + 10) / 3 = 20, and 5-6-5 white reads 248, 252, 248, so 748 / 3 = 249. With
    // alpha 128, 254 and 255 both come to 127, which hides the difference between paired and exact
    // pixels.
    struct Case {
        KvGfxBlitSpanRoutine routine;
        int depth;
        std::vector<DWORD> pixels;
        BYTE alpha;
        std::vector<DWORD> grey;
    } cases[] = {
        {MaskBlitSpan32X87, 32, {0x1F140A}, 255, {20}},
        {MaskBlitSpan555X87, 15, {0x7FFF}, 255, {248}},
        {MaskBlitSpan565X87, 16, {0xFFFF}, 255, {249}},
        {MaskBlitSpanSrcAlpha24X87, 24, {0xFFFFFF}, 128, {127}},
        {MaskBlitSpanSrcAlpha565X87, 16, {0xFFFF, 0x1234}, 0, {0, 0}},
        // Four pixels: the first two go as a pair (white 254), the last two exactly.
        {MaskBlitSpan24MMX, 24, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 255, {254, 254, 255, 255}},
        {MaskBlitSpan32MMX, 32, {0xFFFFFF, 0x1F140A, 0xFFFFFF, 0, 0xFFFFFF}, 255, {254, 20, 255, 0, 255}},
        {MaskBlitSpanSrcAlpha24MMX, 24, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 128, {127, 127, 127, 127}},
        {MaskBlitSpan32MMX, 32, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 255, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        RowBlit rb(c.depth, 8, c.pixels, c.alpha);
        c.routine(&rb.args);
        for (size_t i = 0; i < c.grey.size(); ++i)
            EXPECT_EQ(rb.dst.Pixel(LONG(i), 0), c.grey[i]) << i;
        // Built separately with the same fill and the expected greys, so comparing storage also
        // catches a write outside the row.
        SpanTestSurface untouched(8, KvRect(0, 0, LONG(c.pixels.size()), 1));
        untouched.Fill(0x77);
        for (size_t i = 0; i < c.grey.size(); ++i)
            untouched.SetPixel(LONG(i), 0, c.grey[i]);
        EXPECT_EQ(rb.dst.Storage(), untouched.Storage()) << "guard bytes";
    }
}

// One height and one destination pixel: before fills the whole destination, and after is expected
// only at the shaded pixel.
struct BumpCase {
    KvGfxBumpShadeRoutine routine;
    int depth;
    float strength;
    BYTE height;
    DWORD before, after;
};

// Every slot by its own step: x87 truncates (h - 128) * strength in float, MMX quantises the
// strength to 1/128 and steps the fourth byte of 32-bit pixels as well.
TEST(KvGfxBumpShadeTable, EverySlotFollowsItsStep)
{
    std::mt19937 rng(4);
    for (int slot = 0; slot < KvGfxBumpShadeSlotCount; ++slot) {
        const int f = slot % 4;
        const bool mmx = (slot & 4) && f >= 2;
        // Rows long enough for the members' blocks of bytes and a tail; steps past 255 as well.
        for (float strength : {-9.1f, -2.3f, -0.7f, 0.3f, 1.0f, 3.7f, 9.1f}) {
            SpanTestSurface height(8, KvRect(0, 0, 30, 3)), dst(SpanTestDepth(f), KvRect(0, 0, 30, 3));
            height.Randomise(rng);
            dst.Randomise(rng);
            SpanTestSurface want = dst;
            // Truncates toward zero, so the MMX strength is slightly weaker than the float one:
            // 0.3 becomes 38 / 128 and -0.7 becomes -89 / 128.
            const LONG factor = LONG(strength * 128.0f);
            for (LONG y = 1; y < 3; ++y)
                for (LONG x = 1; x < 27; ++x) {
                    // The source origin (2, 0) against the destination origin (1, 1) gives the
                    // offset of one column right and one row up.
                    const LONG h = LONG(height.Pixel(x + 1, y - 1));
                    // Height 128 is neutral in both forms. The MMX form shifts before subtracting
                    // and so rounds down: at 0.3 and height 228 it gives (8664 >> 7) - 38 = 29
                    // where the float form gives 30.
                    const LONG step = mmx ? (h * factor >> 7) - factor : LONG(float(h - 128) * strength);
                    const DWORD p = want.Pixel(x, y);
                    DWORD c[3];
                    Channels8(f, p, c);
                    for (DWORD& v : c)
                        v = DWORD(std::clamp<LONG>(LONG(v) + step, 0, 255));
                    // Packing drops the low bits of 15- and 16-bit channels, so a small step up
                    // may leave a field unchanged.
                    DWORD out = Pack8(f, c);
                    if (f == 3)
                        out |= mmx ? DWORD(std::clamp<LONG>(LONG(p >> 24) + step, 0, 255)) << 24 : p & 0xFF000000u;
                    want.SetPixel(x, y, out);
                }
            KvGfxBumpShadeParams params;
            params.heightMap = &height.dib;
            params.destination = &dst.dib;
            // Only the left and top carry information here; the size of the shaded area comes from
            // destinationRect.
            params.source = KvRect(2, 0, 0, 0);
            params.destinationRect = KvRect(1, 1, 27, 3);
            params.strength = strength;
            KvGfxBumpShadeTable[slot](&params);
            ASSERT_EQ(dst.Storage(), want.Storage()) << KvGfxBumpShadeNames[slot] << " strength " << strength << " " << dst.FirstDifference(want);
        }
    }
}

TEST(KvGfxBumpShade, StepsByHeightAndStrength)
{
    // Height 127 at strength 0.5 shows the rounding: x87 truncates -0.5 to 0, while MMX gives
    // (8128 >> 7) - 64 = -1. In the 5-5-5 case a step of 8 raises each field by one and bit 15 is
    // lost in repacking.
    const BumpCase cases[] = {
        {BumpShade32X87, 32, 3.7f, 128, 0x11223344, 0x11223344},
        {BumpShade32MMX, 32, 3.7f, 128, 0x11223344, 0x11223344},
        {BumpShade24X87, 24, 1.0f, 0, 0xFF8040, 0x7F0000},
        {BumpShade24MMX, 24, 1.0f, 0, 0xFF8040, 0x7F0000},
        {BumpShade24X87, 24, 1.0f, 255, 0x0080C0, 0x7FFFFF},
        {BumpShade24MMX, 24, 1.0f, 255, 0x0080C0, 0x7FFFFF},
        {BumpShade24X87, 24, 0.5f, 127, 0x101010, 0x101010},
        {BumpShade24MMX, 24, 0.5f, 127, 0x101010, 0x0F0F0F},
        {BumpShade24X87, 24, 0.3f, 228, 0, 0x1E1E1E},
        {BumpShade24MMX, 24, 0.3f, 228, 0, 0x1D1D1D},
        {BumpShade24MMX, 24, 1.0f, 118, 0x05200A, 0x001600},
        {BumpShade565X87, 16, 0.1f, 228, 0x001F, 0x085F},  // +10: blue 31 stays 31
        {BumpShade565X87, 16, 1.0f, 125, 0x0020, 0x0000},
        {BumpShade555X87, 15, 1.0f, 136, 0x8000, 0x0421},
        {BumpShade32X87, 32, 1.0f, 144, 0x80102030, 0x80203040},
        {BumpShade32MMX, 32, 1.0f, 144, 0x80102030, 0x90203040},
    };
    for (const BumpCase& c : cases) {
        // The height map's area starts at (5, 5), so a routine that ignored the area's origin
        // would read the wrong byte.
        SpanTestSurface height(8, KvRect(5, 5, 8, 7)), dst(c.depth, KvRect(0, 0, 3, 3));
        // The other heights are 200, not the neutral 128, so reading a neighbour would shift the
        // result by 72 times the strength.
        height.Fill(200);
        height.SetPixel(6, 6, c.height);
        dst.Fill(c.before);
        KvGfxBumpShadeParams p;
        p.heightMap = &height.dib;
        p.destination = &dst.dib;
        p.source = KvRect(6, 6, 0, 0);
        p.destinationRect = KvRect(1, 2, 2, 3);
        p.strength = c.strength;
        c.routine(&p);
        EXPECT_EQ(dst.Pixel(1, 2), c.after) << c.depth << " strength " << c.strength << " height " << int(c.height);
        // The pixels to the left and above lie just outside the one-pixel rectangle and must keep
        // their value.
        EXPECT_EQ(dst.Pixel(0, 2), c.before);
        EXPECT_EQ(dst.Pixel(1, 1), c.before);
    }
}

// The expected word joins two 16-bit destination pixels, the left one in the low half.
struct YuvCase {
    KvGfxYuvPackRoutine routine;
    int depth;
    DWORD left, right;
    DWORD fourCC;
    DWORD word;
};

// Every slot by its own conversion over random pairs: x87 rounds each sum and averages the
// pair's chroma, MMX shifts each product and takes the left pixel's chroma.
TEST(KvGfxYuvPackTable, EverySlotFollowsItsConversion)
{
    std::mt19937 rng(6);
    for (int slot = 0; slot < KvGfxYuvPackSlotCount; ++slot) {
        const int f = slot % 4;
        const bool mmx = (slot & 4) && f >= 2;
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<DWORD> pixels(6);
            for (DWORD& p : pixels)
                p = DWORD(rng());
            RowBlit rb(SpanTestDepth(f), 16, pixels, 0);
            const DWORD fourCC = trial % 2 ? KvGfxFourCCYUY2 : KvGfxFourCCUYVY;
            SpanTestSurface want = rb.dst;
            // Two source pixels share one pair of chroma values and fill two destination pixels,
            // hence the step of two.
            for (LONG x = 0; x < 6; x += 2) {
                LONG c[2][3];
                for (int k = 0; k < 2; ++k) {
                    DWORD v[3];
                    Channels8(f, rb.src.Pixel(x + k, 0), v);
                    for (int n = 0; n < 3; ++n)
                        c[k][n] = LONG(v[n]);  // blue, green, red
                }
                // Shifting each product separately loses up to a step per term: white gives 16 +
                // 24 + 128 + 65 = 233 with MMX but 235 with x87.
                auto y = [&](const LONG* p) {
                    return mmx ? 16 + ((25 * p[0]) >> 8) + ((129 * p[1]) >> 8) + ((66 * p[2]) >> 8)
                               : ((66 * p[2] + 129 * p[1] + 25 * p[0] + 128) >> 8) + 16;
                };
                auto u = [](const LONG* p) { return ((-38 * p[2] - 74 * p[1] + 112 * p[0] + 128) >> 8) + 128; };
                auto v = [](const LONG* p) { return ((112 * p[2] - 94 * p[1] - 18 * p[0] + 128) >> 8) + 128; };
                // The right shift of a negative product rounds down, so MMX white gives 128 + 111
                // - 74 - 38 = 127 instead of the neutral 128.
                const LONG uu = mmx ? 128 + ((112 * c[0][0]) >> 8) + ((-74 * c[0][1]) >> 8) + ((-38 * c[0][2]) >> 8) : (u(c[0]) + u(c[1])) >> 1;
                const LONG vv = mmx ? 128 + ((-18 * c[0][0]) >> 8) + ((-94 * c[0][1]) >> 8) + ((112 * c[0][2]) >> 8) : (v(c[0]) + v(c[1])) >> 1;
                const DWORD y0 = DWORD(y(c[0])), y1 = DWORD(y(c[1]));
                // From the lowest byte up, YUY2 is y0, u, y1, v and UYVY is u, y0, v, y1.
                const DWORD word = fourCC == KvGfxFourCCYUY2 ? y0 | DWORD(uu) << 8 | y1 << 16 | DWORD(vv) << 24
                                                            : DWORD(uu) | y0 << 8 | DWORD(vv) << 16 | y1 << 24;
                want.SetPixel(x, 0, word & 0xFFFF);
                want.SetPixel(x + 1, 0, word >> 16);
            }
            KvGfxYuvPackTable[slot](&rb.args, fourCC);
            ASSERT_EQ(rb.dst.Storage(), want.Storage()) << KvGfxYuvPackNames[slot] << " " << rb.dst.FirstDifference(want);
        }
    }
}

TEST(KvGfxYuvPack, PairsOfPixels)
{
    // In the red and black pair x87 averages u as (90 + 128) >> 1 = 109, or 0x6D, while MMX keeps
    // the 90, or 0x5A, of the red pixel.
    const YuvCase cases[] = {
        {YuvPack32X87, 32, 0xFFFFFF, 0xFFFFFF, KvGfxFourCCYUY2, 0x80EB80EB},
        {YuvPack32MMX, 32, 0xFFFFFF, 0xFFFFFF, KvGfxFourCCYUY2, 0x7FE97FE9},
        {YuvPack24MMX, 24, 0, 0, KvGfxFourCCUYVY, 0x10801080},
        {YuvPack565X87, 16, 0, 0, KvGfxFourCCYUY2, 0x80108010},
        {YuvPack24X87, 24, 0xFF0000, 0xFF0000, KvGfxFourCCYUY2, 0xF0525A52},
        // Red beside black: the x87 members average the chroma, the MMX members take the left's.
        {YuvPack32X87, 32, 0xFF0000, 0, KvGfxFourCCYUY2, 0xB8106D52},
        {YuvPack32MMX, 32, 0xFF0000, 0, KvGfxFourCCUYVY, 0x10EF515A},
        // A 5-5-5 pure green reads as green 248.
        {YuvPack555X87, 15, 0x03E0, 0x03E0, KvGfxFourCCYUY2, 0x258D388D},
    };
    for (const YuvCase& c : cases) {
        RowBlit rb(c.depth, 16, {c.left, c.right}, 0);
        c.routine(&rb.args, c.fourCC);
        EXPECT_EQ(rb.dst.Pixel(0, 0) | rb.dst.Pixel(1, 0) << 16, c.word) << std::hex << c.left << " " << c.right;
    }
}

TEST(KvGfxYuvPack, OddColumnsAndUnknownCodes)
{
    RowBlit odd(32, 16, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 0);
    YuvPack32X87(&odd.args, KvGfxFourCCYUY2);
    EXPECT_EQ(odd.dst.Pixel(0, 0), 0x80EBu);
    EXPECT_EQ(odd.dst.Pixel(2, 0), 0x77u) << "an odd last column is not written";

    // Column 1 is skipped to reach an even start, which leaves column 2 alone without a partner,
    // so nothing is written.
    RowBlit shifted(32, 16, {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}, 0);
    shifted.args.area.left = 1;  // odd against the source's locked area: start one further
    YuvPack32X87(&shifted.args, KvGfxFourCCYUY2);
    EXPECT_EQ(shifted.dst.Pixel(1, 0), 0x77u);
    EXPECT_EQ(shifted.dst.Pixel(2, 0), 0x77u) << "no whole pair left";

    // A code the packer does not handle must leave the destination as it was.
    RowBlit unknown(24, 16, {0xFFFFFF, 0xFFFFFF}, 0);
    YuvPack24X87(&unknown.args, 0x3231564E);
    EXPECT_EQ(unknown.dst.Pixel(0, 0), 0x77u);
}

}  // namespace
