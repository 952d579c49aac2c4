/*
 * Checks the blit span routines in three ways: against a slow reference that works one pixel at a
 * time, against fixed expected values, and against their own result for an equivalent argument.
 * RefPixel turns a table slot's behaviour into arithmetic, using RefLinear for plain blends and
 * RefComposite or RefPackedComposite where a destination alpha takes part. BlitFixture supplies
 * surfaces, alpha planes and an argument record, and the table tests compute the expected surfaces
 * before they call the slot. The later tests call routines by name to pin down what a channel
 * comparison hides: spare bits, grouping of pixels, and whether alpha 255 weighs 255 or 256.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "KvGfxSpans/blit/KvGfxBlitSpan.h"
#include "KvUtil2/KvCpu.h"
#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpanTestReference.h"
#include "KvGfxSpanTestSurface.h"

namespace {

// The order is tied to kBehaviourNames, which is indexed by these values, so a new behaviour needs
// its name at the same position there.
enum Behaviour { None, SrcAlpha, SrcDstAlpha, Opacity, OpacitySrcAlpha, OpacitySrcDstAlpha, OpacityDstAlpha };
// Indexed by slot / 4; slot % 4 is the format in the order of kFormatNames. Rows 2 and 3 share one
// behaviour, as do rows 7 and 8, and the two None rows must have null table entries.
const Behaviour kRowBehaviour[10] = {None, SrcAlpha, SrcDstAlpha, SrcDstAlpha, None, Opacity, OpacitySrcAlpha, OpacitySrcDstAlpha, OpacitySrcDstAlpha, OpacityDstAlpha};
const char* const kBehaviourNames[7] = {"", "SrcAlpha", "SrcDstAlpha", "Opacity", "OpacitySrcAlpha", "OpacitySrcDstAlpha", "OpacityDstAlpha"};
const char* const kFormatNames[4] = {"555", "565", "24", "32"};
// The bits compared for a written pixel: without bit 15 for 5-5-5 and without the fourth byte for
// 32 bits, since members differ in what they leave there.
const DWORD kChannels[4] = {0x7FFF, 0xFFFF, 0xFFFFFF, 0xFFFFFF};

// Blends each channel at its own width and truncates. The weight w runs from 0 to 256, where 256
// gives the source exactly and 0 the destination. Five-bit 31 over 0 at weight 128 is (31 * 128)
// >> 8 = 15. Bits outside the three masks come out as 0, even at weight 0.
DWORD RefLinear(int f, DWORD s, DWORD d, DWORD w)
{
    DWORD out = 0;
    for (DWORD m : kMasks[f].m) {
        int shift = __builtin_ctz(m);
        DWORD sf = (s & m) >> shift, df = (d & m) >> shift;
        out |= ((df * (256 - w) + sf * w) >> 8) << shift;
    }
    return out;
}

// Composites on the values from Channels8 and narrows only at the end through Pack8, whereas
// RefLinear stays at the format's own channel width. The result is not premultiplied: the colour
// sum is divided by the resulting alpha through the reciprocal table.
DWORD RefPackedComposite(int f, DWORD s, DWORD as, DWORD d, DWORD ad, DWORD& aOut)
{
    DWORD sc[3], dc[3], out[3];
    Channels8(f, s, sc);
    Channels8(f, d, dc);
    // Truncating the product rounds the alpha up: 1 over 1 gives 255 - ((254 * 254) >> 8) = 255 -
    // 252 = 3. Even 0 over 0 gives 1, so the result is never 0 and the callers need no test for
    // it.
    aOut = 255 - (((255 - as) * (255 - ad)) >> 8);
    for (int k = 0; k < 3; ++k) {
        DWORD p = (sc[k] * as + ((dc[k] * ad) >> 8) * (255 - as)) >> 8;
        // An opaque result skips the division, so the table is read here only at 1 to 254. The
        // mask keeps the low eight bits, so a quotient above 255 wraps; clamping it instead would
        // change the expected values.
        out[k] = aOut == 255 ? p : ((p * KvGfxReciprocalTable[aOut]) >> 8) & 0xFF;
    }
    return Pack8(f, out);
}

// One pixel by the rules of a behaviour; d and ad are updated. Only channel bits are compared.
void RefPixel(Behaviour b, int f, bool mmx, DWORD s, DWORD as, DWORD op, DWORD& d, BYTE& ad)
{
    const bool is16 = f < 2, is32 = f == 3;
    // When the resulting alpha is 0 there is no colour to recover, so pixel and alpha both stay as
    // they were. packed below has no such case because its alpha is at least 1.
    auto composite = [&](DWORD w) {
        DWORD ap;
        DWORD out = RefComposite(f, s, w, d, ad, ap);
        if (ap != 0) {
            d = out;
            ad = BYTE(ap);
        }
    };
    auto packed = [&](DWORD w) {
        DWORD ap;
        d = RefPackedComposite(f, s, w, d, ad, ap);
        ad = BYTE(ap);
    };
    // Source alpha scaled by opacity, truncated: alpha 200 at opacity 99 gives (200 * 100) >> 8 =
    // 78. At opacity 255 it is the source alpha unchanged.
    const DWORD scaled = (as * (op + 1)) >> 8;
    switch (b) {
    case SrcAlpha:
        // Opaque pixels are copied whole, because weight 255 would lose a step: (255 * 255) >> 8 =
        // 254. For alpha 0, the x87 24 and 32-bit members still blend, which leaves the channels
        // equal but drops a fourth byte.
        if (as == 255)
            d = s;
        else if (!(is16 || mmx) || as != 0)
            d = RefLinear(f, s, d, as);
        break;
    case SrcDstAlpha:
        // The MMX rules copy the source over a destination of alpha 0 and store the source alpha,
        // so the division never has to reproduce the source colour. The x87 rules send that case
        // through composite.
        if (mmx) {
            if (as == 0)
                break;
            if (ad == 0 || as == 255) {
                d = s;
                ad = BYTE(as);
            } else {
                packed(as);
            }
        } else if (as == 255) {
            d = s;
            // Only the 32-bit x87 member composites a transparent source, and the truncation then
            // shows: opaque white under alpha 0 becomes 253, while the other formats leave it at
            // 255.
            ad = 255;
        } else if (as != 0 || is32) {
            composite(as);
        }
        break;
    case Opacity:
        // The weight is op + 1 for 24 bits in both families and for 32 bits in x87, otherwise op.
        // Source 255 over 0 at opacity 128 gives (255 * 129) >> 8 = 128 with the first and 127
        // with the second. At opacity 0, op + 1 still lets the source in with weight 1.
        d = RefLinear(f, s, d, mmx ? (f == 2 ? op + 1 : op) : (is16 ? op : op + 1));
        break;
    case OpacitySrcAlpha:
        if (!(is16 || mmx) || as != 0)
            d = RefLinear(f, s, d, scaled);
        break;
    case OpacitySrcDstAlpha:
        if (mmx) {
            if (as == 0)
                break;
            if (ad == 0) {
                d = s;
                ad = BYTE(scaled);
            } else {
                packed(scaled);
            }
        } else if (is32) {
            // As without opacity, the x87 32-bit member composites even at source alpha 0.
            composite(scaled);
        } else if (as != 0) {
            // The test is on the unscaled alpha. Alpha 1 at opacity 1 scales to 0, yet over
            // destination alpha 0 the source is still copied and alpha 0 stored.
            if (ad == 0) {
                d = s;
                ad = BYTE(scaled);
            } else {
                composite(scaled);
            }
        }
        break;
    // Needs op below 255: op + 1 = 256 would be stored as alpha 0 and be too large a weight for
    // composite. Full opacity is checked by its own test.
    case OpacityDstAlpha:
        if (ad == 0) {
            d = s;
            ad = BYTE(op + 1);
        } else {
            composite(op + 1);
        }
        break;
    case None:
        break;
    }
}

// A record for surfaces of one rectangle, placed where they stand.
KvGfxBlitSpanArgs SameRect(SpanTestSurface& s, SpanTestSurface& d, SpanTestSurface* sa, SpanTestSurface* da, DWORD opacity = 255)
{
    // The record holds the addresses of the surfaces' dibs, so the surfaces must outlive it. They
    // must also share one rectangle, because s.Area() serves as source rectangle, placement and
    // area alike.
    KvGfxBlitSpanArgs a;
    a.source = &s.dib;
    a.destination = &d.dib;
    a.sourceAlpha = sa ? &sa->dib : nullptr;
    a.destinationAlpha = da ? &da->dib : nullptr;
    a.sourceRect = a.placement = a.area = s.Area();
    a.inverseOpacity = LONG(255 - opacity);
    return a;
}

TEST(KvGfxBlitSpanTable, SlotsFollowRowAndFormat)
{
    for (int mmx = 0; mmx < 2; ++mmx)
        for (int row = 0; row < KvGfxBlitSpanRows; ++row)
            for (int f = 0; f < 4; ++f) {
                const int slot = row * 4 + f;
                const Behaviour b = kRowBehaviour[row];
                // The OpacityDstAlpha row carries X87 names in both tables, hence the exception. A
                // None slot has an empty name as well as a null routine.
                std::string want = b == None ? "" : std::string("BlitSpan") + kBehaviourNames[b] + kFormatNames[f] + (mmx && b != OpacityDstAlpha ? "MMX" : "X87");
                EXPECT_EQ(want, KvGfxBlitSpanNames[mmx][slot]) << mmx << " " << slot;
                EXPECT_EQ(b == None, KvGfxBlitSpanTable[mmx][slot] == nullptr) << mmx << " " << slot;
            }
    // Names and pointers are separate tables, so a right name does not prove a right routine.
    // These three addresses tie them together, one in a row that repeats a behaviour and one in
    // the row that uses x87 members under both indices.
    EXPECT_EQ(KvGfxBlitSpanTable[0][3 * 4 + 3], &BlitSpanSrcDstAlpha32X87);
    EXPECT_EQ(KvGfxBlitSpanTable[1][8 * 4 + 2], &BlitSpanOpacitySrcDstAlpha24MMX);
    EXPECT_EQ(KvGfxBlitSpanTable[1][9 * 4 + 0], &BlitSpanOpacityDstAlpha555X87);
}

// A source surface and a destination placed elsewhere, with both alpha planes; alpha rows carry
// runs of four 0 and four 255 at shifting offsets so that every group and block path is taken,
// and long rows also stretches of 32 so that every wide step's shortcut is.
struct BlitFixture {
    SpanTestSurface src, dst, srcAlpha, dstAlpha;
    // args points at the four surfaces of this same object, so a copied fixture would still refer
    // to the surfaces of the original.
    KvGfxBlitSpanArgs args;

    BlitFixture(int f, LONG width, LONG shift, std::mt19937& rng)
        : src(SpanTestDepth(f), KvRect(10, 5, 10 + width + 3, 9)), dst(SpanTestDepth(f), KvRect(-2, 0, width + shift + 2, 4)),
          srcAlpha(8, KvRect(10, 5, 10 + width + 3, 9)), dstAlpha(8, KvRect(-2, 0, width + shift + 2, 4))
    {
        src.Randomise(rng);
        dst.Randomise(rng);
        srcAlpha.Randomise(rng);
        dstAlpha.Randomise(rng);
        for (int y = 5; y < 9; ++y)
            for (LONG x = 10; x < 10 + width + 3; ++x) {
                // Over each 13 columns this gives four transparent, five opaque, three random and
                // one alpha of 1, and the pattern moves by one column per row. Alpha 1 is the
                // smallest non-zero one, which a low opacity scales down to 0.
                const LONG k = (x + y) % 13;
                if (k < 4)
                    srcAlpha.SetPixel(x, y, 0);
                else if (k < 9)
                    srcAlpha.SetPixel(x, y, 255);
                else if (k == 12)
                    srcAlpha.SetPixel(x, y, 1);
                // Long rows: one row of long transparent and opaque stretches, for the widest steps.
                if (width >= 64 && y == 7 && (x / 32) % 3 != 2)
                    srcAlpha.SetPixel(x, y, (x / 32) % 3 == 0 ? 0 : 255);
            }
        // Every third column of row 1 alternates: 255 at x = -2, 0 at 1, 255 at 4, 0 at 7. Random
        // bytes alone would seldom reach the branches for a destination alpha of exactly 0 or 255.
        for (LONG x = -2; x < width + shift + 2; x += 3)
            dstAlpha.SetPixel(x, 1, x % 2 ? 0 : 255);
        args.source = &src.dib;
        args.destination = &dst.dib;
        args.sourceAlpha = &srcAlpha.dib;
        args.destinationAlpha = &dstAlpha.dib;
        // The source starts one column inside its surface, and columns remain on both sides of the
        // placement, so a routine that reads or writes one pixel off gives a visible difference.
        args.sourceRect = KvRect(11, 5, 11 + width, 9);
        args.placement = KvRect(shift, 0, shift + width, 4);
        args.area = KvRect(shift, 0, shift + width, 3);  // the last row stays unwritten
    }
};

TEST(KvGfxBlitSpanTable, EverySlotFollowsItsBehaviour)
{
    std::mt19937 rng(11);
    // With the widest steps where the processor has them, with the AVX2 ones, and with the
    // narrower ones alone.
    for (const KvCpuWide level : kCpuWideLevels)
    for (int mmx = 0; mmx < 2; ++mmx)
        for (int slot = 0; slot < KvGfxBlitSpanSlotCount; ++slot) {
            // A named object, so that it lives through all the calls for this slot; a temporary
            // would be destroyed at the end of the statement.
            const KvCpuWideScope wide(level);
            const int f = slot % 4;
            const Behaviour b = kRowBehaviour[slot / 4];
            if (b == None)
                continue;
            const bool mmxRules = mmx && b != OpacityDstAlpha;
            for (LONG width : {1, 3, 4, 5, 9, 17, 40, 110})
                for (LONG shift : {-1, 0, 1, 2, 3})
                    for (DWORD op : {0u, 1u, 128u, 254u}) {
                        // The opacities stop at 254, the largest that RefPixel accepts for
                        // OpacityDstAlpha.
                        BlitFixture fx(f, width, shift, rng);
                        fx.args.inverseOpacity = LONG(255 - op);
                        // Both copies must be taken before the slot runs, because the expected
                        // pixels are computed from the destination as it was.
                        SpanTestSurface wantDst = fx.dst, wantAlpha = fx.dstAlpha;
                        for (LONG y = 0; y < 3; ++y)
                            for (LONG x = shift; x < shift + width; ++x) {
                                // Undoes the placement: with shift 2, destination x = 2 reads
                                // source column 11, the left edge of sourceRect.
                                const LONG sx = x - shift + 11, sy = y + 5;
                                DWORD d = wantDst.Pixel(x, y);
                                BYTE ad = BYTE(wantAlpha.Pixel(x, y));
                                RefPixel(b, f, mmxRules, fx.src.Pixel(sx, sy), fx.srcAlpha.Pixel(sx, sy), op, d, ad);
                                wantDst.SetPixel(x, y, d);
                                wantAlpha.SetPixel(x, y, ad);
                            }
                        KvGfxBlitSpanTable[mmx][slot](&fx.args);
                        const std::string what = std::string(KvGfxBlitSpanNames[mmx][slot]) + " width " + std::to_string(width) + " shift " + std::to_string(shift) + " opacity " + std::to_string(op);
                        // Written pixels are compared on their channels, all others whole.
                        for (LONG y = 0; y < 4; ++y)
                            for (LONG x = -2; x < shift + width + 2; ++x) {
                                const DWORD mask = (y < 3 && x >= shift && x < shift + width) ? kChannels[f] : kPixelMask[f];
                                ASSERT_EQ(fx.dst.Pixel(x, y) & mask, wantDst.Pixel(x, y) & mask) << what << " at " << x << ", " << y;
                                ASSERT_EQ(fx.dstAlpha.Pixel(x, y), wantAlpha.Pixel(x, y)) << what << " alpha at " << x << ", " << y;
                            }
                    }
        }
}

// An opacity outside 0..255 reads as the nearer end, and full opacity over a destination alpha
// composites at weight 255: weight 256 would index past the reciprocal table and store alpha 0.
TEST(KvGfxBlitSpanTable, OpacityOutsideTheByteIsItsNearerEnd)
{
    std::mt19937 rng(5);
    for (int mmx = 0; mmx < 2; ++mmx)
        for (int slot = KvGfxBlitSpanSlot(KvGfxBlitOpacity, 0); slot < KvGfxBlitSpanSlotCount; ++slot)
            for (LONG inverse : {-45L, -1L, 256L, 1000L}) {
                BlitFixture fx(slot % 4, 9, 1, rng);
                SpanTestSurface wantDst = fx.dst, wantAlpha = fx.dstAlpha, wantSrc = fx.src, wantSrcAlpha = fx.srcAlpha;
                // The copied record still points at the fixture's surfaces, so all four pointers
                // are redirected; otherwise both calls would write to the same destination.
                KvGfxBlitSpanArgs want = fx.args;
                want.source = &wantSrc.dib;
                want.destination = &wantDst.dib;
                want.sourceAlpha = &wantSrcAlpha.dib;
                want.destinationAlpha = &wantAlpha.dib;
                want.inverseOpacity = inverse < 0 ? 0 : 255;
                fx.args.inverseOpacity = inverse;
                // Called without a null test, so every slot from the starting one to the end must
                // hold a routine.
                KvGfxBlitSpanTable[mmx][slot](&want);
                KvGfxBlitSpanTable[mmx][slot](&fx.args);
                // Both sides come from the same routine, so this shows only that the two opacities
                // act alike. Whole storage is compared, spare bits and untouched pixels included.
                EXPECT_EQ(fx.dst.Storage(), wantDst.Storage()) << KvGfxBlitSpanNames[mmx][slot] << " " << inverse;
                EXPECT_EQ(fx.dstAlpha.Storage(), wantAlpha.Storage()) << KvGfxBlitSpanNames[mmx][slot] << " " << inverse;
            }
    SpanTestSurface s(32, KvRect(0, 0, 2, 1)), d(32, KvRect(0, 0, 2, 1)), da(8, KvRect(0, 0, 2, 1));
    s.Fill(0xFFFFFF);
    d.Fill(0);
    da.SetPixel(0, 0, 200);
    da.SetPixel(1, 0, 0);
    const KvGfxBlitSpanArgs a = SameRect(s, d, nullptr, &da, 255);
    BlitSpanOpacityDstAlpha32X87(&a);
    // White at weight 255 over black is (255 * 255) >> 8 = 254 in each channel, so full opacity is
    // not a copy here, unlike the pixel over alpha 0.
    EXPECT_EQ(d.Pixel(0, 0), 0xFEFEFEu);
    EXPECT_EQ(da.Pixel(0, 0), 255u);
    EXPECT_EQ(d.Pixel(1, 0), 0xFFFFFFu) << "over alpha 0 the source is copied";
    EXPECT_EQ(da.Pixel(1, 0), 255u);
}

// The cases are filled in by position, so the order of the fields matters: source and destination
// pixel, both alphas, opacity, then the expected pixel and alpha.
struct OnePixel {
    KvGfxBlitSpanRoutine routine;
    int depth;
    const char* what;
    DWORD source, dest;
    BYTE as, ad;
    DWORD opacity;
    DWORD wantPixel;
    BYTE wantAlpha;
};

TEST(KvGfxBlitSpan, WorkedValues)
{
    // Some expected alphas traced: 200 at opacity 99 is (200 * 100) >> 8 = 78, and MMX 128 over
    // 128 is 255 - ((127 * 127) >> 8) = 255 - 63 = 192. Members that take no opacity are given
    // 255.
    const OnePixel cases[] = {
        {BlitSpanSrcDstAlpha32X87, 32, "both alphas 0 leave pixel and alpha", 0x11223344, 0x55667788, 0, 0, 255, 0x55667788, 0},
        {BlitSpanSrcDstAlpha32X87, 32, "alpha 0 over opaque white gives 253", 0, 0xFFFFFF, 0, 255, 255, 0xFDFDFD, 255},
        {BlitSpanSrcDstAlpha24X87, 24, "other members leave white", 0, 0xFFFFFF, 0, 255, 255, 0xFFFFFF, 255},
        {BlitSpanSrcDstAlpha565X87, 16, "alpha 255 copies and sets 255", 0x1234, 0xFFFF, 255, 10, 255, 0x1234, 255},
        {BlitSpanOpacity32X87, 32, "opacity 0 still weighs the source 1", 0xFF, 0, 0, 0, 0, 0x00, 0},
        {BlitSpanOpacity32X87, 32, "opacity 128 gives 128", 0xFF, 0, 0, 0, 128, 0x80, 0},
        {BlitSpanOpacity555X87, 15, "5-bit 31 over 0 at 128 gives 15", 0x1F, 0, 0, 0, 128, 0x0F, 0},
        {BlitSpanOpacity565X87, 16, "opacity 0 keeps the 16-bit colour", 0xFFFF, 0x1234, 0, 0, 0, 0x1234, 0},
        {BlitSpanOpacityDstAlpha32X87, 32, "opacity 254 over alpha 200 turns white into 254", 0xFFFFFF, 0, 0, 200, 254, 0xFEFEFE, 255},
        {BlitSpanOpacityDstAlpha24X87, 24, "over alpha 0 copies, alpha is the weight", 0x123456, 0, 0, 0, 99, 0x123456, 100},
        {BlitSpanOpacitySrcDstAlpha555X87, 15, "over alpha 0 copies, alpha is the weight", 0x1234, 0, 200, 0, 99, 0x1234, 78},
        {BlitSpanOpacity32MMX, 32, "MMX weighs by the opacity itself", 0xFF, 0, 0, 0, 128, 0x7F, 0},
        {BlitSpanSrcDstAlpha32MMX, 32, "MMX over alpha 0 copies with the source alpha", 0xAB123456, 0x11111111, 200, 0, 255, 0xAB123456, 200},
        {BlitSpanSrcDstAlpha555MMX, 15, "MMX composite at 8-bit precision", 0x1F, 0x1F, 128, 128, 255, 0x1E, 192},
        {BlitSpanSrcDstAlpha32MMX, 32, "MMX composite of alpha 1 over 1 gives 3", 0, 0, 1, 1, 255, 0, 3},
        {BlitSpanSrcDstAlpha32X87, 32, "x87 composite of alpha 1 over 1 gives 2", 0, 0, 1, 1, 255, 0, 2},
    };
    for (const OnePixel& c : cases) {
        // Every routine receives both alpha planes, even one that uses neither, so the alpha check
        // also shows that such a member leaves the destination alpha alone.
        SpanTestSurface s(c.depth, KvRect(0, 0, 1, 1)), d(c.depth, KvRect(0, 0, 1, 1)), sa(8, KvRect(0, 0, 1, 1)), da(8, KvRect(0, 0, 1, 1));
        s.SetPixel(0, 0, c.source);
        d.SetPixel(0, 0, c.dest);
        sa.SetPixel(0, 0, c.as);
        da.SetPixel(0, 0, c.ad);
        const KvGfxBlitSpanArgs a = SameRect(s, d, &sa, &da, c.opacity);
        c.routine(&a);
        EXPECT_EQ(d.Pixel(0, 0), c.wantPixel) << c.what;
        EXPECT_EQ(da.Pixel(0, 0), c.wantAlpha) << c.what;
    }
}

// The bits outside the channels: bit 15 of 5-5-5 and the fourth byte of 32-bit pixels.
TEST(KvGfxBlitSpan, BitsOutsideTheChannels)
{
    // Refills the caller's destination each time, so successive runs on one surface do not depend
    // on each other.
    auto run = [](KvGfxBlitSpanRoutine routine, int depth, LONG width, DWORD src, DWORD dst, BYTE alpha, DWORD opacity, SpanTestSurface& d) {
        SpanTestSurface s(depth, KvRect(0, 0, width, 1)), sa(8, KvRect(0, 0, width, 1)), da(8, KvRect(0, 0, width, 1));
        s.Fill(src);
        d.Fill(dst);
        sa.Fill(alpha);
        da.Fill(128);
        const KvGfxBlitSpanArgs a = SameRect(s, d, &sa, &da, opacity);
        routine(&a);
    };
    // A transparent source plane leaves every MMX member's destination whole, fourth byte too.
    for (int row : {1, 2, 6, 7})
        for (int f = 0; f < 4; ++f) {
            SpanTestSurface d(SpanTestDepth(f), KvRect(0, 0, 13, 1));
            run(KvGfxBlitSpanTable[1][row * 4 + f], SpanTestDepth(f), 13, 0x12345678, 0xC3C3C3C3, 0, 200, d);
            for (int x = 0; x < 13; ++x)
                EXPECT_EQ(d.Pixel(x, 0), 0xC3C3C3C3 & kPixelMask[f]) << KvGfxBlitSpanNames[1][row * 4 + f] << " " << x;
        }
    // All channels are 0 in source and destination, so the whole pixel value shows only what
    // became of the fourth byte.
    SpanTestSurface d32(32, KvRect(0, 0, 6, 1));
    run(BlitSpanSrcAlpha32X87, 32, 6, 0xAA000000, 0xBB000000, 100, 255, d32);
    EXPECT_EQ(d32.Pixel(0, 0), 0u) << "an x87 blend clears the fourth byte";
    run(BlitSpanSrcAlpha32X87, 32, 6, 0xAA000000, 0xBB000000, 255, 255, d32);
    EXPECT_EQ(d32.Pixel(5, 0), 0xAA000000u) << "a copy carries it";
    run(BlitSpanSrcAlpha32MMX, 32, 6, 0xAA000000, 0xBB000000, 100, 255, d32);
    EXPECT_EQ(d32.Pixel(5, 0), 0xBB000000u) << "an MMX blend keeps the destination's";
    SpanTestSurface d555(15, KvRect(0, 0, 5, 1));
    // Bit 15 is set on both sides and still comes out clear, so the blend keeps neither one. The
    // source alpha of 0 plays no part in this member.
    run(BlitSpanOpacity555X87, 15, 5, 0x8000, 0x8000, 0, 100, d555);
    EXPECT_EQ(d555.Pixel(4, 0), 0u);
}

// The x87 32-bit members under an opacity walk their rows in groups of four while more than four
// pixels remain: a group of transparent source pixels is passed over and keeps its fourth bytes,
// a transparent pixel in any other group or past the groups is blended and loses it. Rows long
// enough for the widest steps, group by group.
TEST(KvGfxBlitSpan, OpacityGroupsOfTransparentPixelsKeepTheFourthByte)
{
    // Width 20 ends in a transparent group with exactly four pixels left, which is not passed
    // over. In width 22 the same group has six left and is, and width 45 has five left at pixel
    // 40.
    for (LONG width : {20, 22, 40, 45}) {
        SpanTestSurface s(32, KvRect(0, 0, width, 1)), d(32, KvRect(0, 0, width, 1)), sa(8, KvRect(0, 0, width, 1)),
            da(8, KvRect(0, 0, width, 1));
        s.Fill(0xAA102030);
        d.Fill(0xBB405060);
        // Groups alternate: all transparent, then one transparent pixel among opaque ones.
        for (LONG x = 0; x < width; ++x)
            sa.SetPixel(x, 0, (x / 4) % 2 == 0 || x % 4 == 1 ? 0 : 255);
        const KvGfxBlitSpanArgs a = SameRect(s, d, &sa, &da, 128);
        BlitSpanOpacitySrcAlpha32X87(&a);
        for (LONG x = 0; x < width; ++x) {
            const LONG group = x / 4 * 4;
            const bool passed = sa.Pixel(x, 0) == 0 && (x / 4) % 2 == 0 && width - group > 4;
            const DWORD fourth = d.Pixel(x, 0) >> 24;
            // Opaque source pixels lose the byte too: at opacity 128 their weight is (255 * 129)
            // >> 8 = 128, a blend and not a copy.
            EXPECT_EQ(fourth, passed ? 0xBBu : 0u) << "width " << width << " pixel " << x;
            if (sa.Pixel(x, 0) == 0) {
                EXPECT_EQ(d.Pixel(x, 0) & 0xFFFFFF, 0x405060u) << "width " << width << " pixel " << x;
            }
        }
    }
}

// In the MMX 5-5-5 members a pixel blended inside an aligned block of four loses bit 15, while
// a pixel stepped alone before the block keeps it when its alpha is 0 or 255.
TEST(KvGfxBlitSpan, MMX555BlocksStartAtAlignedDestinations)
{
    SpanTestSurface s(15, KvRect(0, 0, 12, 1)), d(15, KvRect(0, 0, 12, 1)), sa(8, KvRect(0, 0, 12, 1));
    s.Fill(0x801F);
    d.Fill(0x8000);
    sa.Fill(255);
    sa.SetPixel(9, 0, 0);  // a mixed group somewhere after the first pixels
    const KvGfxBlitSpanArgs a = SameRect(s, d, &sa, nullptr);
    BlitSpanSrcAlpha555MMX(&a);
    // The start of the blocks depends on where the destination's storage lies, so it is measured
    // and not assumed. Blocks begin at the first pixel whose address is a multiple of 8.
    LONG firstBlock = 0;
    while ((reinterpret_cast<uintptr_t>(d.Address(firstBlock, 0)) & 7) != 0)
        ++firstBlock;
    ASSERT_LE(firstBlock + 8, 12) << "the fixture needs two blocks after the aligned start";
    for (LONG x = 0; x < 12; ++x) {
        // Only the block holding pixel 9 is mixed and therefore blended. With a first block at 2,
        // that is pixels 6 to 9. Division rounds towards zero, so pixels just before the first
        // block also get group 0 and need the separate x >= firstBlock test.
        const LONG group = (x - firstBlock) / 4;
        const bool blended = x >= firstBlock && group == (9 - firstBlock) / 4 && 9 >= firstBlock;
        // Pixel 9 keeps its black destination in either case and the rest take the source's 0x1F;
        // only bit 15 tells a blend from a copy or an untouched pixel.
        const DWORD want = x == 9 ? (blended ? 0x0000 : 0x8000) : (blended ? 0x001F : 0x801F);
        EXPECT_EQ(d.Pixel(x, 0), want) << x << " first block " << firstBlock;
    }
}

// Nineteen pixels make two steps of eight and a remainder of three. The first step is all opaque,
// pixel 9 makes the second one mixed, and the remainder is opaque again, so alpha 255 is seen
// under three rules: copied, (255 * 255) >> 8 = 254, and (255 * 256) >> 8 = 255.
TEST(KvGfxBlitSpan, SourceAlpha32SSEBlendsMixedPairsWithoutTheOpaqueWeight)
{
    SpanTestSurface s(32, KvRect(0, 0, 19, 1)), d(32, KvRect(0, 0, 19, 1)), sa(8, KvRect(0, 0, 19, 1));
    s.Fill(0xFFFFFF);
    d.Fill(0x000000);
    for (int x = 0; x < 19; ++x)
        sa.SetPixel(x, 0, x < 8 ? 255 : x < 16 ? (x == 9 ? 0 : 255) : 255);
    const KvGfxBlitSpanArgs a = SameRect(s, d, &sa, nullptr);
    BlitSpanSrcAlpha32SSE(&a);
    EXPECT_EQ(d.Pixel(0, 0), 0xFFFFFFu) << "an opaque step of eight copies";
    EXPECT_EQ(d.Pixel(8, 0), 0xFEFEFEu) << "alpha 255 in a mixed step weighs 255";
    EXPECT_EQ(d.Pixel(9, 0), 0u);
    EXPECT_EQ(d.Pixel(18, 0), 0xFFFFFFu) << "the last pixels weigh 255 as 256";
}

// The 32-bit source-alpha members that step in groups over random rows, fourth bytes
// included: the SSE member's steps of eight and the MMX member's groups of four are passed over
// when transparent, copied whole when opaque, and otherwise blended pixel by pixel with the
// alpha as the weight (an opaque pixel weighing 255 in an SSE step, 256 in an MMX group),
// keeping the destination's fourth byte; the last pixels go one by one as the MMX member steps
// them, an opaque one weighing 256, a transparent one left.
TEST(KvGfxBlitSpan, SourceAlpha32GroupsOverRandomRows)
{
    // What differs between the two members: the number of pixels decided on together, and the
    // weight of an opaque pixel inside a mixed step.
    struct Member {
        KvGfxBlitSpanRoutine routine;
        const char* name;
        LONG step;
        DWORD opaqueWeight;
    };
    const Member members[] = {{BlitSpanSrcAlpha32SSE, "SSE", 8, 255}, {BlitSpanSrcAlpha32MMX, "MMX", 4, 256}};
    std::mt19937 rng(23);
    for (const Member& m : members)
        for (int trial = 0; trial < 80; ++trial) {
            const KvCpuWideScope wide(kCpuWideLevels[trial % std::size(kCpuWideLevels)]);
            const LONG width = 1 + LONG(rng() % 70);
            SpanTestSurface s(32, KvRect(0, 0, width, 1)), d(32, KvRect(0, 0, width, 1)), sa(8, KvRect(0, 0, width, 1));
            s.Randomise(rng);
            d.Randomise(rng);
            for (LONG x = 0; x < width; x += 4) {
                // Alphas are chosen per four pixels: all 0, all 255, a mix of those two, or
                // random. A uniform step of eight for the SSE member therefore needs two
                // neighbouring fours that agree.
                const int kind = int(rng() % 4);
                for (LONG k = x; k < std::min(width, x + 4); ++k)
                    sa.SetPixel(k, 0, kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? (rng() % 2 ? 0 : 255) : BYTE(rng()));
            }
            SpanTestSurface want = d;
            // The pixels covered by whole steps: width 21 gives 16 for steps of eight and 20 for
            // steps of four, and the rest follow the single-pixel rules.
            const LONG steps = width / m.step * m.step;
            for (LONG x = 0; x < width; ++x) {
                const DWORD a = sa.Pixel(x, 0), sp = s.Pixel(x, 0), dp = want.Pixel(x, 0);
                const LONG step = x / m.step * m.step;
                bool none = true, all = true;
                // The x < steps condition keeps the scan from reading past the row in the last
                // pixels. There both flags stay true without meaning anything, which is why each
                // use of them below tests x < steps again.
                for (LONG k = step; k < step + m.step && x < steps; ++k)
                    none &= sa.Pixel(k, 0) == 0, all &= sa.Pixel(k, 0) == 255;
                DWORD w = a;
                if (x < steps && none)
                    continue;
                if (x < steps && all) {
                    want.SetPixel(x, 0, sp);
                    continue;
                }
                if (x >= steps && a == 0)
                    continue;
                if (a == 255)
                    w = x >= steps ? 256 : m.opaqueWeight;
                // Starts from the destination's fourth byte, which a blend must keep. The weights
                // add up to 256, so each channel stays within 255 and cannot spill into the next.
                DWORD out = dp & 0xFF000000u;
                for (int c = 0; c < 3; ++c) {
                    const DWORD sc = (sp >> (8 * c)) & 0xFF, dc = (dp >> (8 * c)) & 0xFF;
                    out |= ((dc * (256 - w) + sc * w) >> 8) << (8 * c);
                }
                want.SetPixel(x, 0, out);
            }
            const KvGfxBlitSpanArgs args = SameRect(s, d, &sa, nullptr);
            m.routine(&args);
            ASSERT_EQ(d.Storage(), want.Storage()) << d.FirstDifference(want) << " " << m.name << " width " << width;
        }
}

TEST(KvGfxBlitSpan, BlendQuadMatchesTheFieldBlend)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 200; ++i) {
        ULONGLONG s = (ULONGLONG(rng()) << 32) | rng(), d = (ULONGLONG(rng()) << 32) | rng(), w = 0;
        DWORD weights[4];
        for (int k = 0; k < 4; ++k) {
            // Weights include 256, the full source, which needs nine bits; each has a 16-bit lane
            // of its own, so it does not reach its neighbour.
            weights[k] = rng() % 257;
            w |= ULONGLONG(weights[k]) << (16 * k);
        }
        ULONGLONG q565 = BlendQuad565MMX(s, d, w), q555 = BlendQuad555MMX(s, d, w);
        for (int k = 0; k < 4; ++k) {
            DWORD sp = DWORD(s >> (16 * k)) & 0xFFFF, dp = DWORD(d >> (16 * k)) & 0xFFFF;
            // All 16 bits of each lane are compared. As RefLinear returns bit 15 clear for 5-5-5,
            // the quad blend must clear it as well, whatever the random inputs hold there.
            EXPECT_EQ(DWORD(q565 >> (16 * k)) & 0xFFFF, RefLinear(1, sp, dp, weights[k]));
            EXPECT_EQ(DWORD(q555 >> (16 * k)) & 0xFFFF, RefLinear(0, sp, dp, weights[k]));
        }
    }
}

}  // namespace
