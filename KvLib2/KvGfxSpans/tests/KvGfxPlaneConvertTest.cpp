/*
 * Checks the routines that derive, fill, compare and apply 8-bit and 1-bit masks and alpha planes.
 * In the key and range masks 0 marks a pixel that matches and 255 one that does not. Most tests
 * use small surfaces with hand-worked values, and one walks the key and range tables and
 * recomputes each mask pixel from the source. Widths are varied or chosen so that both grouped
 * pixels and the leftover ones are exercised, and pixels beside the rectangle are checked to have
 * kept their value.
 */
#include <gtest/gtest.h>

#include <random>

#include "KvGfxSpans/plane/KvGfxPlaneConvert.h"
#include "KvGfxSpanTestReference.h"
#include "KvGfxSpanTestSurface.h"

namespace {

// The key must equal the stored pixel in full: 0x01112233 does not match the key 0x00112233,
// although the colours agree.
TEST(KvGfxPlaneConvert, ColourKeyComparesTheWholePixel)
{
    SpanTestSurface src(32, KvRect(0, 0, 9, 2)), mask(8, KvRect(0, 0, 9, 2));
    src.Fill(0x01112233);
    ColourKeyMask32X87(&src.dib, &mask.dib, &src.Area(), 0x00112233);
    EXPECT_EQ(mask.Pixel(4, 1), 255u) << "the fourth byte counts";
    std::mt19937 rng(5);
    // Only row 0 is randomised. Row 1 stays entirely the key colour, so its last column inside the
    // rectangle must read 0 at each width.
    for (int x = 0; x < 9; ++x)
        src.SetPixel(x, 0, rng() % 2 ? 0x01112233 : rng());
    for (LONG width = 1; width <= 9; ++width) {
        const KvRect r(0, 0, width, 2);
        // Fresh masks for each width, because the check beyond the right edge needs the surface's
        // initial 0xA5.
        SpanTestSurface x87(8, KvRect(0, 0, 9, 2)), mmx(8, KvRect(0, 0, 9, 2));
        ColourKeyMask32X87(&src.dib, &x87.dib, &r, 0x01112233);
        ColourKeyMask32MMX(&src.dib, &mmx.dib, &r, 0x01112233);
        EXPECT_EQ(x87.Storage(), mmx.Storage()) << width;
        EXPECT_EQ(x87.Pixel(width - 1, 1), 0u);
        if (width < 9) {
            EXPECT_EQ(x87.Pixel(width, 1), 0xA5u) << "exactly the rectangle's width";
        }
        for (int x = 0; x < width; ++x)
            EXPECT_EQ(x87.Pixel(x, 0), src.Pixel(x, 0) == 0x01112233 ? 0u : 255u);
    }
    SpanTestSurface src16(16, KvRect(0, 0, 2, 1)), mask16(8, KvRect(0, 0, 2, 1));
    src16.SetPixel(0, 0, 0xF81F);
    // Differs from the key only in the lowest blue bit, enough to make it a mismatch.
    src16.SetPixel(1, 0, 0xF81E);
    ColourKeyMask16X87(&src16.dib, &mask16.dib, &src16.Area(), 0xF81F);
    EXPECT_EQ(mask16.Pixel(0, 0), 0u);
    EXPECT_EQ(mask16.Pixel(1, 0), 255u);
}

TEST(KvGfxPlaneConvert, ColourRangeByChannels)
{
    SpanTestSurface src(15, KvRect(0, 0, 2, 1)), mask(8, KvRect(0, 0, 2, 1));
    src.SetPixel(0, 0, 0x7C00);
    src.SetPixel(1, 0, 0x001F);
    // The bounds hold red in the low byte, unlike the pixels: 0x7C00 reads as red 248, which is
    // 0x0000F8. Equal bounds still accept that one colour, as both ends are inclusive.
    ColourRangeMask555X87(&src.dib, &mask.dib, &src.Area(), 0x0000F8, 0x0000F8);
    EXPECT_EQ(mask.Pixel(0, 0), 0u);
    EXPECT_EQ(mask.Pixel(1, 0), 255u);

    SpanTestSurface idx(8, KvRect(0, 0, 2, 1));
    idx.SetPixel(0, 0, 7);
    idx.SetPixel(1, 0, 8);
    RGBQUAD palette[256] = {};
    palette[7] = RGBQUAD{30, 20, 10, 0};  // blue, green, red
    // The bounds are blue 0x1E, green 0x14, red 0x0A, which is palette entry 7 exactly; entry 8 is
    // all zero and falls outside.
    ColourRangeMask8X87(&idx.dib, &mask.dib, &idx.Area(), 0x1E140A, 0x1E140A, palette);
    EXPECT_EQ(mask.Pixel(0, 0), 0u) << "decided by the palette entry";
    EXPECT_EQ(mask.Pixel(1, 0), 255u);

    SpanTestSurface s32(32, KvRect(0, 0, 1, 1));
    s32.SetPixel(0, 0, 0xFF405060);
    ColourRangeMask32MMX(&s32.dib, &mask.dib, &s32.Area(), 0x504030, 0x5F6070);
    EXPECT_EQ(mask.Pixel(0, 0), 255u) << "blue 0x60 above 0x5F";
    // Raising the blue limit to 0x70 lets the same pixel in, although its fourth byte is 0xFF.
    ColourRangeMask32X87(&s32.dib, &mask.dib, &s32.Area(), 0x504030, 0x706060);
    EXPECT_EQ(mask.Pixel(0, 0), 0u) << "the fourth byte is ignored";
}

// Every slot of the colour-key and colour-range tables over its column's depth: the key compares
// the whole stored pixel, the range each 8-bit channel (an 8-bit pixel's through the palette).
TEST(KvGfxPlaneTables, EverySlotMasksItsColumn)
{
    // The first four columns match the format index that Channels8 takes; the fifth is
    // palette-indexed and is looked up separately.
    const int depths[KvGfxPlaneColumns] = {15, 16, 24, 32, 8};
    std::mt19937 rng(8);
    RGBQUAD palette[256];
    for (RGBQUAD& e : palette)
        e = RGBQUAD{BYTE(rng()), BYTE(rng()), BYTE(rng()), BYTE(rng())};
    for (int slot = 0; slot < KvGfxPlaneSlotCount; ++slot) {
        const int column = slot % KvGfxPlaneColumns, depth = depths[column];
        const KvRect area(0, 0, 11, 2);
        SpanTestSurface src(depth, area), key(8, area), range(8, area);
        src.Randomise(rng);
        const DWORD keyPixel = src.Pixel(3, 1);
        // The key is taken from one random pixel and copied to a second place, so both rows hold
        // at least one match.
        src.SetPixel(7, 0, keyPixel);
        const COLORREF low = 0x202020, high = 0xC0D0E0;
        KvGfxColourKeyMaskTable[slot](&src.dib, &key.dib, &area, keyPixel);
        KvGfxColourRangeMaskTable[slot](&src.dib, &range.dib, &area, low, high, palette);
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 11; ++x) {
                const DWORD p = src.Pixel(x, y);
                EXPECT_EQ(key.Pixel(x, y), p == keyPixel ? 0u : 255u) << KvGfxColourKeyMaskNames[slot] << " " << x;
                DWORD c[3];  // blue, green, red
                if (depth == 8) {
                    c[0] = palette[p].rgbBlue, c[1] = palette[p].rgbGreen, c[2] = palette[p].rgbRed;
                } else {
                    Channels8(column, p, c);
                }
                bool inside = true;
                // k runs blue, green, red while the bounds keep blue in bits 16 to 23, so the
                // shift falls 16, 8, 0.
                for (int k = 0; k < 3; ++k)
                    inside = inside && c[k] >= ((low >> (16 - 8 * k)) & 0xFF) && c[k] <= ((high >> (16 - 8 * k)) & 0xFF);
                EXPECT_EQ(range.Pixel(x, y), inside ? 0u : 255u) << KvGfxColourRangeMaskNames[slot] << " " << x;
            }
    }
    // Without a palette the 8-bit range member has nothing to compare through.
    SpanTestSurface idx(8, KvRect(0, 0, 2, 1)), mask(8, KvRect(0, 0, 2, 1));
    // 0x33 is neither mask value, so it shows that nothing was written even though the bounds 0 to
    // 0xFFFFFF would accept any colour.
    mask.Fill(0x33);
    KvGfxColourRangeMaskTable[KvGfxPlaneSlot(false, KvGfxPlaneIndexed)](&idx.dib, &mask.dib, &idx.Area(), 0, 0xFFFFFF, nullptr);
    EXPECT_EQ(mask.Pixel(0, 0), 0x33u);
}

TEST(KvGfxPlaneConvert, FillMaskRectOnOneBitMasks)
{
    // On a 1-bit mask any nonzero value sets the bits, so 1 and 255 must give the same result.
    for (BYTE value : {BYTE(1), BYTE(255)}) {
        KvGfxPixelFormat format;
        format.SetFromBitCount(1, false);
        std::vector<BYTE> bits(16 * 2, 0);
        KvGfxSurfaceDib mask(format, bits.data(), 16, KvRect(0, 0, 128, 2), 0);
        // The 70 pixels split into 4 in the first byte, 8 whole bytes and 2 in the last, covering
        // both partial ends and the middle.
        const KvRect r(4, 1, 74, 2);  // starts at bit 3 of its byte, 70 pixels
        FillMaskRect(&mask, &r, value);
        for (int x = 0; x < 128; ++x) {
            // The leftmost pixel is the highest bit of its byte.
            const bool set = (bits[16 + x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(set, x >= 4 && x < 74) << x;
            EXPECT_EQ((bits[x / 8] >> (7 - x % 8)) & 1, 0) << "row 0 untouched";
        }
        FillMaskRect(&mask, &r, 0);
        // Clearing the same rectangle must bring all 32 bytes back to zero.
        EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), 32);
    }
    // An 8-bit plane stores the given value itself, here 9, rather than a set or clear bit.
    SpanTestSurface plane(8, KvRect(0, 0, 5, 2));
    plane.Fill(1);
    const KvRect r(1, 1, 4, 2);
    FillMaskRect(&plane.dib, &r, 9);
    EXPECT_EQ(plane.Pixel(0, 1), 1u);
    EXPECT_EQ(plane.Pixel(3, 1), 9u);
    EXPECT_EQ(plane.Pixel(4, 1), 1u);
}

TEST(KvGfxPlaneConvert, MasksOverlapFindsOneCommonPixel)
{
    for (LONG width = 1; width <= 9; ++width)
        for (LONG at = 0; at < width; ++at) {
            SpanTestSurface a(8, KvRect(0, 0, width, 1)), b(8, KvRect(0, 0, width, 1));
            for (LONG x = 0; x < width; ++x) {
                // The nonzero pixels alternate between the two masks, so neither column parity has
                // both set until the common pixel is added at each position in turn.
                a.SetPixel(x, 0, x % 2 ? 5 : 0);
                b.SetPixel(x, 0, x % 2 ? 0 : 7);
            }
            EXPECT_FALSE(MasksOverlap(&a.dib, &b.dib, &a.Area()));
            a.SetPixel(at, 0, 1);
            b.SetPixel(at, 0, 1);
            EXPECT_TRUE(MasksOverlap(&a.dib, &b.dib, &a.Area())) << width << " " << at;
        }
    SpanTestSurface a(8, KvRect(0, 0, 1, 1));
    // The mask is compared with itself, and its initial 0xA5 would overlap at once; the empty
    // rectangle alone makes the answer false.
    const KvRect empty(0, 0, 0, 1);
    EXPECT_FALSE(MasksOverlap(&a.dib, &a.dib, &empty));
}

TEST(KvGfxPlaneConvert, ThresholdRamp)
{
    // The values straddle both thresholds: up to low gives 255, from high on gives 0. The inverted
    // results are 255 minus the plain ones, such as 128 and 127.
    const BYTE values[] = {99, 100, 150, 199, 200, 255, 0};
    const BYTE plain[] = {255, 255, 128, 2, 0, 0, 255};
    const BYTE inverted[] = {0, 0, 127, 253, 255, 255, 0};
    SpanTestSurface src(8, KvRect(10, 10, 17, 11)), dst(8, KvRect(0, 0, 7, 1));
    for (int i = 0; i < 7; ++i)
        src.SetPixel(10 + i, 10, values[i]);
    // Added to a source position it gives the destination position, so (10, 10) maps to (0, 0).
    const KvPoint offset(-10, -10);
    const LONG low = 100, high = 200;
    // Three pixels are left over after one group of four: they use the per-pixel rule.
    AlphaThresholdRamp8(&dst.dib, &src.dib, &offset, &dst.Area(), &low, &high, false);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dst.Pixel(i, 0), plain[i]) << int(values[i]);
    AlphaThresholdRamp8(&dst.dib, &src.dib, &offset, &dst.Area(), &low, &high, true);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dst.Pixel(i, 0), inverted[i]) << int(values[i]);

    // The MMX group rule: step 4096 / 100 = 40, so 150 gives (50 * 40) >> 4 = 125, and below low
    // the ramp goes on: 99 gives 252.
    AlphaThresholdRamp8MMX(&dst.dib, &src.dib, &offset, &dst.Area(), &low, &high, false);
    EXPECT_EQ(dst.Pixel(0, 0), 252u);
    // The group measures down from high, so the truncated step shows most at low: (100 * 40) >> 4
    // = 250, not 255.
    EXPECT_EQ(dst.Pixel(1, 0), 250u);
    EXPECT_EQ(dst.Pixel(2, 0), 125u);
    EXPECT_EQ(dst.Pixel(3, 0), 2u);
    EXPECT_EQ(dst.Pixel(4, 0), 0u) << "per-pixel remainder";
    EXPECT_EQ(dst.Pixel(6, 0), 255u);

    // With equal thresholds the ramp has no width to divide by and becomes a plain cut, in which
    // 150 itself counts as reached.
    const LONG same = 150;
    AlphaThresholdRamp8(&dst.dib, &src.dib, &offset, &dst.Area(), &same, &same, false);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(dst.Pixel(i, 0), values[i] >= 150 ? 0u : 255u);
}

TEST(KvGfxPlaneConvert, AlphaBetweenPlanesAndPixels)
{
    SpanTestSurface s32(32, KvRect(0, 0, 3, 1)), d24(24, KvRect(0, 0, 3, 1)), a8(8, KvRect(0, 0, 3, 1));
    s32.SetPixel(0, 0, 0x80102030);
    s32.SetPixel(1, 0, 0x40405060);
    d24.Fill(0xEEEEEE);
    // Two of three pixels: the third 24-bit pixel begins right after the second, so a four-byte
    // store for the last pixel would spill into it.
    const KvRect narrow(0, 0, 2, 1);
    SplitAlpha32To24(&s32.dib, &d24.dib, &a8.dib, &narrow);
    EXPECT_EQ(d24.Pixel(0, 0), 0x102030u);
    EXPECT_EQ(a8.Pixel(1, 0), 0x40u);
    EXPECT_EQ(d24.Pixel(2, 0), 0xEEEEEEu) << "the byte right of the rectangle stays";

    SpanTestSurface out(32, KvRect(0, 0, 1, 1)), colour(32, KvRect(0, 0, 1, 1)), alpha(8, KvRect(0, 0, 1, 1));
    // A 32-bit source's own fourth byte is combined with the plane: 0x0F and 0xF0 give 0xFF. The
    // 24-bit source below has none, so the plane's 0xF0 stands alone.
    colour.SetPixel(0, 0, 0x0F123456);
    alpha.SetPixel(0, 0, 0xF0);
    MergeAlphaTo32(&colour.dib, &alpha.dib, &out.dib, &out.Area());
    EXPECT_EQ(out.Pixel(0, 0), 0xFF123456u);
    MergeAlphaTo32(&d24.dib, &alpha.dib, &out.dib, &out.Area());
    EXPECT_EQ(out.Pixel(0, 0), 0xF0102030u);

    SpanTestSurface white(16, KvRect(0, 0, 1, 1));
    white.SetPixel(0, 0, 0xFFFF);
    alpha.SetPixel(0, 0, 255);
    // Colours are scaled by alpha / 256 while the alpha byte is stored unchanged, so at 255 each
    // nonzero channel loses a step: 248 becomes 247 and 255 becomes 254.
    PremultiplyToArgb32(&white.dib, &alpha.dib, &out.dib, &out.Area());
    EXPECT_EQ(out.Pixel(0, 0), 0xFFF7FBF7u) << "5-6-5 white reads 248, 252, 248";
    colour.SetPixel(0, 0, 0xFFFFFF);
    PremultiplyToArgb32(&colour.dib, &alpha.dib, &out.dib, &out.Area());
    EXPECT_EQ(out.Pixel(0, 0), 0xFFFEFEFEu);
    alpha.SetPixel(0, 0, 0);
    PremultiplyToArgb32(&colour.dib, &alpha.dib, &out.dib, &out.Area());
    EXPECT_EQ(out.Pixel(0, 0), 0u);
}

}  // namespace
