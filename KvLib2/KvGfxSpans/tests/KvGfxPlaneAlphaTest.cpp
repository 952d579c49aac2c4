#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "KvGfxSpans/plane/KvGfxPlaneAlpha.h"
#include "KvGfxSpans/plane/KvGfxPlaneMaskBlit.h"
#include "KvGfxSpanTestSurface.h"

namespace {

// A 32-bit source of straight alpha at (1, 0) onto each destination depth at (0, 1):
// (alpha, destination before, destination after).
TEST(KvGfxPlaneAlpha, BlendArgbOntoEveryDepth)
{
    struct Case {
        int depth;
        DWORD alpha, before, after;
    };
    const Case cases[] = {
        {16, 0, 0x1234, 0x1234},
        {16, 255, 0xFFFF, 0xF3E0},  // fields 31, 32, 0 each lose a step at 255 / 256
        {15, 128, 0xFFFF, 0x6EB2},  // 25, 12, 6 over 31, 31, 31; bit 15 comes out 0
        {24, 128, 0x0A141E, 0x693C28},
        {24, 255, 0x0A141E, 0xC86432},
        {32, 128, 0xFF0A141E, 0x00693C28},
        {32, 255, 0xFF0A141E, 0x00C86432},
        {32, 0, 0xFF0A141E, 0xFF0A141E},
    };
    for (const Case& c : cases) {
        SpanTestSurface src(32, KvRect(0, 0, 3, 1)), dst(c.depth, KvRect(0, 0, 2, 2));
        src.Fill(0);
        dst.Fill(c.before);
        const DWORD colour = c.depth == 16 ? 0xFF8000 : 0xC86432;
        src.SetPixel(1, 0, c.alpha << 24 | colour);
        const KvRect from(1, 0, 3, 1), to(0, 1, 1, 2);  // the shared size is one pixel
        BlendArgb32(&src.dib, &dst.dib, &from, &to);
        EXPECT_EQ(dst.Pixel(0, 1), c.after) << c.depth << " alpha " << c.alpha;
        EXPECT_EQ(dst.Pixel(1, 1), c.before);
        EXPECT_EQ(dst.Pixel(0, 0), c.before);
    }
}

TEST(KvGfxPlaneAlpha, FourthBytesSetFadedAndExtracted)
{
    SpanTestSurface plane(32, KvRect(0, 0, 6, 3)), fade8(8, KvRect(0, 0, 6, 3)), out(8, KvRect(0, 0, 6, 3));
    plane.Fill(0x11223344);
    const KvRect rect(1, 1, 5, 3);
    AlphaFadeRamp32(&plane.dib, &rect);
    // 4 by 2: columns add 0, 32, 64, 96 and rows 0, 64 to the fall from 255.
    const BYTE ramp[2][4] = {{255, 223, 191, 159}, {191, 159, 127, 95}};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(plane.Pixel(1 + i, 1 + j), DWORD(ramp[j][i]) << 24 | 0x223344) << i << "," << j;
    EXPECT_EQ(plane.Pixel(0, 1), 0x11223344u);
    EXPECT_EQ(plane.Pixel(5, 2), 0x11223344u);

    ExtractAlpha32To8(&plane.dib, &out.dib, &plane.Area());
    EXPECT_EQ(out.Pixel(0, 0), 0x11u);
    EXPECT_EQ(out.Pixel(4, 2), 95u);

    fade8.Fill(0xF0);
    AlphaFadeRamp8(&fade8.dib, &rect, false);
    EXPECT_EQ(fade8.Pixel(2, 1), 223u);
    AlphaFadeRamp8(&fade8.dib, &rect, true);
    EXPECT_EQ(fade8.Pixel(2, 1), 223u) << "a ramp ANDed with itself";
    fade8.Fill(0xF0);
    AlphaFadeRamp8(&fade8.dib, &rect, true);
    EXPECT_EQ(fade8.Pixel(2, 1), 223u & 0xF0u);
    EXPECT_EQ(fade8.Pixel(0, 1), 0xF0u);

    SetAlphaByte32(&plane.dib, &rect, 7);
    EXPECT_EQ(plane.Pixel(4, 2), 0x07223344u);
    EXPECT_EQ(plane.Pixel(0, 0), 0x11223344u);
}

// A blit record over 16-bit storage that starts on an 8-byte boundary, so that the groups the
// MMX members take are known.
struct AlignedRow {
    alignas(8) WORD src[16], dst[16];
    BYTE alpha[16];
    KvGfxSurfaceDib s, d, a;
    KvGfxBlitSpanArgs args;
    AlignedRow(bool is565, LONG width)
    {
        KvGfxPixelFormat f16, f8;
        f16.SetFromBitCount(16, is565);
        f8.SetFromBitCount(8, false);
        const KvRect area(0, 0, width, 1);
        s = KvGfxSurfaceDib(f16, reinterpret_cast<BYTE*>(src), 32, area, 0);
        d = KvGfxSurfaceDib(f16, reinterpret_cast<BYTE*>(dst), 32, area, 0);
        a = KvGfxSurfaceDib(f8, alpha, 16, area, 0);
        args.source = &s;
        args.destination = &d;
        args.sourceAlpha = &a;
        args.sourceRect = args.placement = args.area = area;
    }
};

// The per-field rule of the 16-bit mask blends, from field values.
WORD MixFields(WORD s, WORD d, DWORD m, bool is565)
{
    const DWORD masks[3] = {0x001F, is565 ? 0x07E0u : 0x03E0u, is565 ? 0xF800u : 0x7C00u};
    DWORD out = 0;
    for (DWORD mask : masks) {
        const int shift = __builtin_ctz(mask);
        const DWORD sf = (s & mask) >> shift, df = (d & mask) >> shift;
        out |= ((sf * (m + 1) + df * (255 - m)) >> 8) << shift;
    }
    return WORD(out);
}

TEST(KvGfxPlaneMaskBlit, SixteenBitBlendsByThePlanePlusOne)
{
    std::mt19937 rng(4);
    const BYTE alpha[9] = {0, 128, 255, 10, 0, 0, 0, 0, 200};
    for (bool is565 : {false, true}) {
        AlignedRow x87(is565, 9), mmx(is565, 9);
        for (int i = 0; i < 9; ++i) {
            x87.src[i] = mmx.src[i] = WORD(rng());
            x87.dst[i] = mmx.dst[i] = WORD(rng());
            x87.alpha[i] = mmx.alpha[i] = alpha[i];
        }
        x87.src[2] = mmx.src[2] = 0xFFFF;
        x87.dst[0] = mmx.dst[0] = 0xFFFF;
        x87.src[0] = mmx.src[0] = 0;
        const std::vector<WORD> before(x87.dst, x87.dst + 9);
        (is565 ? BlitSpanMaskBlend565X87 : BlitSpanMaskBlend555X87)(&x87.args);
        (is565 ? BlitSpanMaskBlend565MMX : BlitSpanMaskBlend555MMX)(&mmx.args);
        for (int i = 0; i < 9; ++i) {
            const WORD want = alpha[i] == 0 ? before[size_t(i)] : alpha[i] == 255 ? x87.src[i] : MixFields(x87.src[i], before[size_t(i)], alpha[i], is565);
            EXPECT_EQ(x87.dst[i], want) << is565 << " " << i;
            // The MMX member's first group is mixed: its 0 pixel moves one step, its 255 pixel
            // is blended at 256 (bit 15 of 5-5-5 lost); the all-0 group and the last pixel
            // follow the rule.
            const WORD mmxWant = i == 0 ? MixFields(0, 0xFFFF, 0, is565) : i == 2 ? WORD(is565 ? 0xFFFF : 0x7FFF) : want;
            EXPECT_EQ(mmx.dst[i], mmxWant) << is565 << " " << i;
        }
        EXPECT_NE(mmx.dst[0], 0xFFFF);
        // Four pixels or fewer never make a group.
        AlignedRow narrow(is565, 4), narrowX87(is565, 4);
        for (int i = 0; i < 4; ++i) {
            narrow.src[i] = narrowX87.src[i] = WORD(rng());
            narrow.dst[i] = narrowX87.dst[i] = WORD(rng());
            narrow.alpha[i] = narrowX87.alpha[i] = alpha[i];
        }
        (is565 ? BlitSpanMaskBlend565MMX : BlitSpanMaskBlend555MMX)(&narrow.args);
        (is565 ? BlitSpanMaskBlend565X87 : BlitSpanMaskBlend555X87)(&narrowX87.args);
        EXPECT_EQ(0, memcmp(narrow.dst, narrowX87.dst, 8));
    }
}

// A record over one row of 8-bit indices (or 24-bit colours) with its alpha plane.
struct IndexedRow {
    SpanTestSurface src, dst, alpha;
    KvGfxBlitSpanArgs args;
    IndexedRow(int sourceDepth, LONG width)
        : src(sourceDepth, KvRect(0, 0, width, 1)), dst(8, KvRect(0, 0, width, 1)), alpha(8, KvRect(0, 0, width, 1))
    {
        args.source = &src.dib;
        args.destination = &dst.dib;
        args.sourceAlpha = &alpha.dib;
        args.sourceRect = args.placement = args.area = src.Area();
    }
};

// 32 greys: index i is the 5-5-5 grey of field i, and every 5-5-5 colour maps to the index of
// its red field.
struct GreyTables {
    WORD colours[256] = {};
    std::vector<BYTE> inverse = std::vector<BYTE>(32768);
    GreyTables()
    {
        for (int i = 0; i < 32; ++i)
            colours[i] = WORD(i << 10 | i << 5 | i);
        for (int c = 0; c < 32768; ++c)
            inverse[size_t(c)] = BYTE(c >> 10);
    }
};

TEST(KvGfxPlaneMaskBlit, PalettedBlendAndDitherGoThroughTheTables)
{
    GreyTables tables;
    IndexedRow row(8, 4);
    const BYTE src[4] = {31, 31, 31, 31}, dst[4] = {0, 0, 0, 0}, alpha[4] = {0, 127, 255, 200};
    for (int i = 0; i < 4; ++i) {
        row.src.SetPixel(i, 0, src[i]);
        row.dst.SetPixel(i, 0, dst[i]);
        row.alpha.SetPixel(i, 0, alpha[i]);
    }
    BlitSpanMaskBlend8Palette(&row.args);
    EXPECT_EQ(row.dst.Pixel(0, 0), 0u) << "tables absent: nothing written";
    row.args.paletteTo555 = tables.colours;
    row.args.inverse555 = tables.inverse.data();
    BlitSpanMaskBlend8Palette(&row.args);
    // 31 over 0 at m: (31 (m + 1)) >> 8.
    const DWORD want[4] = {0, 15, 31, 24};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(row.dst.Pixel(i, 0), want[i]) << i;

    // Grey 103 reads field 12 (96): 3 is carried, so the next pixel, 106, reads 13 (104); the
    // pixel of m = 0 is left alone and clears the error, so the last reads 12 again.
    IndexedRow dither(24, 5);
    dither.src.Fill(0x676767);
    dither.dst.Fill(0xA5);
    const BYTE ditherAlpha[5] = {255, 1, 0, 9, 9};
    for (int i = 0; i < 5; ++i)
        dither.alpha.SetPixel(i, 0, ditherAlpha[i]);
    dither.args.paletteTo555 = tables.colours;
    dither.args.inverse555 = tables.inverse.data();
    BlitSpanMaskDither24To8(&dither.args);
    const DWORD indices[5] = {12, 13, 0xA5, 12, 13};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dither.dst.Pixel(i, 0), indices[i]) << i;
}

KvGfxBlitSpanArgs OverArgs(SpanTestSurface& s, SpanTestSurface& d, SpanTestSurface& sa, SpanTestSurface& da)
{
    KvGfxBlitSpanArgs args;
    args.source = &s.dib;
    args.destination = &d.dib;
    args.sourceAlpha = &sa.dib;
    args.destinationAlpha = &da.dib;
    args.sourceRect = args.placement = args.area = s.Area();
    return args;
}

TEST(KvGfxPlaneMaskBlit, SourceOverADestinationAlphaPlane)
{
    // (m, destination alpha) -> (colour of white over black, new destination alpha).
    struct Case {
        DWORD m, da, after565, after24, alphaAfter;
    };
    const Case cases[] = {
        {0, 200, 0x0000, 0x000000, 200},
        {255, 200, 0xFFFF, 0xFFFFFF, 255},
        {100, 0, 0xFFFF, 0xFFFFFF, 100},
        // w = 101 * 256 / 301 = 85 (24-bit: / 302, also 85); alpha 100 + (155 * 200 + 255) >> 8.
        {100, 200, 0x528A, 0x545454, 222},
    };
    for (const Case& c : cases) {
        for (int depth : {16, 24}) {
            const KvRect area(0, 0, 1, 1);
            SpanTestSurface s(depth, area), d(depth, area), sa(8, area), da(8, area);
            s.Fill(depth == 16 ? 0xFFFF : 0xFFFFFF);
            d.Fill(0);
            sa.Fill(c.m);
            da.Fill(c.da);
            const KvGfxBlitSpanArgs args = OverArgs(s, d, sa, da);
            (depth == 16 ? BlitSpanMaskOver565X87 : BlitSpanMaskOver24X87)(&args);
            EXPECT_EQ(d.Pixel(0, 0), depth == 16 ? c.after565 : c.after24) << depth << " m " << c.m;
            EXPECT_EQ(da.Pixel(0, 0), c.alphaAfter) << depth << " m " << c.m;
        }
    }
    // 5-5-5: the same weight on five-bit fields.
    const KvRect area(0, 0, 1, 1);
    SpanTestSurface s(15, area), d(15, area), sa(8, area), da(8, area);
    s.Fill(0x7FFF);
    d.Fill(0);
    sa.Fill(100);
    da.Fill(200);
    const KvGfxBlitSpanArgs args = OverArgs(s, d, sa, da);
    BlitSpanMaskOver555X87(&args);
    EXPECT_EQ(d.Pixel(0, 0), DWORD(10 << 10 | 10 << 5 | 10));
}

}  // namespace
