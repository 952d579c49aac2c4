/*
 * Checks the 1-bit and 8-bit mask routines against a per-pixel model: surfaces get random or
 * chosen values, one routine runs, and the pixels are compared with what its rule gives from the
 * old values. BitSurface holds the 1-bit masks and SpanTestSurface the byte and 24-bit planes;
 * both lend their storage to the routines through their dib record. Copies are deep, so the
 * "before" surfaces keep the old values while the routine writes to the original. Many rectangles
 * start or end inside a byte, and pixels around them are expected to stay as they were.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "KvGfxSpans/plane/KvGfxPlaneMasks.h"
#include "KvGfxSpanTestSurface.h"

namespace {

// A 1-bit mask over an area whose left edge is not on a byte, with a guard byte after every row.
class BitSurface {
public:
    explicit BitSurface(const KvRect& area) : m_area(area)
    {
        KvGfxPixelFormat format;
        format.SetFromBitCount(1, false);
        // A 64-pixel row needs 8 bytes, so the added 4 make a pitch of 12 and leave bytes 8 to 11
        // of each row as the guard.
        m_pitch = KvGfxSurfaceDib::RowPitch(area.right - area.left, 1) + 4;
        m_bits.assign(size_t(m_pitch) * size_t(area.bottom - area.top), 0);
        // The record holds a raw pointer into m_bits, so it is made once the vector has its final
        // size; nothing resizes the vector afterwards.
        dib = KvGfxSurfaceDib(format, m_bits.data(), m_pitch, area, 0);
    }
    // A copy owns its bits: the record is moved onto them.
    BitSurface(const BitSurface& o) : dib(o.dib), m_area(o.m_area), m_pitch(o.m_pitch), m_bits(o.m_bits) { dib.bits = m_bits.data(); }
    // A memberwise assignment would leave dib pointing at the other object's bits, so copying is
    // allowed at construction only.
    BitSurface& operator=(const BitSurface&) = delete;
    KvGfxSurfaceDib dib;
    bool Get(LONG x, LONG y) const
    {
        const LONG i = x - m_area.left;
        // The leftmost pixel is the high bit of a byte, and positions count from the area's left
        // edge: with left at -3, x = 5 gives i = 8, the top bit of byte 1. Nothing checks the
        // range, so callers must keep x and y inside the area.
        return (m_bits[size_t((y - m_area.top) * m_pitch + i / 8)] >> (7 - i % 8)) & 1;
    }
    void Set(LONG x, LONG y, bool on)
    {
        const LONG i = x - m_area.left;
        BYTE& b = m_bits[size_t((y - m_area.top) * m_pitch + i / 8)];
        b = BYTE(on ? b | (0x80 >> (i % 8)) : b & ~(0x80 >> (i % 8)));
    }
    // Guard bytes are randomised too, so a guard check has to compare with an earlier copy, not
    // with zero.
    void Randomise(std::mt19937& rng)
    {
        for (BYTE& b : m_bits)
            b = BYTE(rng());
    }
    const std::vector<BYTE>& Bits() const { return m_bits; }

private:
    KvRect m_area;
    LONG m_pitch;
    std::vector<BYTE> m_bits;
};

// Right and bottom are exclusive, so an empty rectangle contains no pixel.
bool Inside(const KvRect& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A 64-pixel area whose left edge is at -3; the destination rectangle's rows start on a byte.
const KvRect kArea(-3, 0, 61, 4);
// The left edge 5 is bit offset 8 and the right edge 50 is offset 53, so each row starts with byte
// 1 and ends partway through byte 6, which exercises the partial last byte.
const KvRect kDestRect(5, 0, 50, 2);

// The source rectangle is the destination's moved by (shift, 1): by 3 the two records never
// stand on a byte together, by 8 they always do, so both the bit and the byte steps are checked.
TEST(KvGfxPlaneMasks, BitAndByteCombinationsFollowTheirRules)
{
    std::mt19937 rng(11);
    for (LONG shift : {3, 8}) {
        // Shift 3 starts the source at bit offset 11, in the middle of byte 1; shift 8 starts it
        // at offset 16, the first bit of byte 2. The right edge reaches 58 at most, still inside
        // the area's 61.
        const KvRect sourceRect(kDestRect.left + shift, 1, kDestRect.right + shift, 3);
        BitSurface bits(kArea), dest(kArea);
        SpanTestSurface plane(8, kArea);
        bits.Randomise(rng);
        auto randomPlane = [&] {
            // About two pixels in three become 0, so a rule that tells zero from nonzero bytes
            // meets both often.
            for (LONG y = kArea.top; y < kArea.bottom; ++y)
                for (LONG x = kArea.left; x < kArea.right; ++x)
                    plane.SetPixel(x, y, rng() % 3 ? 0 : rng() % 256);
        };
        auto inDest = [&](LONG x, LONG y) { return Inside(kDestRect, x, y); };

        randomPlane();
        const SpanTestSurface plainBefore = plane;
        Mask1To8Set(&bits.dib, &plane.dib, &sourceRect, &kDestRect);
        for (LONG y = kArea.top; y < kArea.bottom; ++y)
            for (LONG x = kArea.left; x < kArea.right; ++x) {
                // inDest has to come first: outside the destination, x + shift or y + 1 can leave
                // the area, and the short circuit keeps Get from reading there.
                const bool set = inDest(x, y) && bits.Get(x + shift, y + 1);
                ASSERT_EQ(plane.Pixel(x, y), set ? 255u : plainBefore.Pixel(x, y)) << shift << ": " << x << "," << y;
            }

        randomPlane();
        dest.Randomise(rng);
        const BitSurface orBefore = dest;
        Mask8To1Or(&plane.dib, &dest.dib, &sourceRect, &kDestRect);
        for (LONG y = kArea.top; y < kArea.bottom; ++y)
            for (LONG x = kArea.left; x < kArea.right; ++x) {
                // Any nonzero byte counts as a set bit, and a bit that was already set stays set
                // whatever the source holds.
                const bool set = orBefore.Get(x, y) || (inDest(x, y) && plane.Pixel(x + shift, y + 1) != 0);
                ASSERT_EQ(dest.Get(x, y), set) << shift << ": " << x << "," << y;
            }

        dest.Randomise(rng);
        const BitSurface bitsBefore = dest;
        Mask1To1Or(&bits.dib, &dest.dib, &sourceRect, &kDestRect);
        for (LONG y = kArea.top; y < kArea.bottom; ++y)
            for (LONG x = kArea.left; x < kArea.right; ++x)
                ASSERT_EQ(dest.Get(x, y), bitsBefore.Get(x, y) || (inDest(x, y) && bits.Get(x + shift, y + 1)))
                    << shift << ": " << x << "," << y;
    }

    // The same-rectangle forms, over a rectangle whose rows start on a byte.
    BitSurface bits(kArea), dest(kArea);
    SpanTestSurface plane(8, kArea);
    bits.Randomise(rng);
    dest.Randomise(rng);
    // Values run from 1 to 255 and never 0, so a pixel the mask clears always differs from its old
    // value.
    for (LONG y = kArea.top; y < kArea.bottom; ++y)
        for (LONG x = kArea.left; x < kArea.right; ++x)
            plane.SetPixel(x, y, 1 + rng() % 255);
    const SpanTestSurface planeBefore = plane;
    const BitSurface destBefore = dest;
    // Offsets 8 to 61: whole bytes first, then a last byte of which only five bits belong to the
    // rectangle.
    const KvRect rect(5, 1, 58, 4);
    Mask1AndInto8(&bits.dib, &plane.dib, &rect);
    Mask1AndInto1(&bits.dib, &dest.dib, &rect);
    for (LONG y = kArea.top; y < kArea.bottom; ++y)
        for (LONG x = kArea.left; x < kArea.right; ++x) {
            const bool cleared = Inside(rect, x, y) && !bits.Get(x, y);
            ASSERT_EQ(plane.Pixel(x, y), cleared ? 0u : planeBefore.Pixel(x, y)) << x << "," << y;
            ASSERT_EQ(dest.Get(x, y), destBefore.Get(x, y) && !cleared) << x << "," << y;
        }
    for (size_t row = 0; row < 4; ++row)
        for (size_t guard = 8; guard < 12; ++guard)
            EXPECT_EQ(dest.Bits()[row * 12 + guard], destBefore.Bits()[row * 12 + guard]) << "guard of row " << row;
}

// Worked values of the plane products: (source, old destination, new destination).
TEST(KvGfxPlaneMasks, PlaneProducts)
{
    struct Case {
        void (*routine)(const KvGfxSurfaceDib*, KvGfxSurfaceDib*, const KvRect*);
        int sourceDepth;
        BYTE s, d, want;
    };
    // Products are s * d >> 8: 200 * 100 = 20000 gives 78, and 255 * 128 gives 127. Two opaque
    // values are the exception, staying 255 where the shift alone would give 254. In the 24-bit
    // forms a destination of 0 takes the source value and 255 stays 255; otherwise the inverse
    // form averages, so 90 becomes 165 and (165 + 100) / 2 gives 132.
    const Case cases[] = {
        {MaskMultiply8, 8, 255, 255, 255},
        {MaskMultiply8, 8, 255, 128, 127},
        {MaskMultiply8, 8, 128, 0, 0},
        {MaskMultiply8, 8, 200, 100, 78},
        {MaskClearWhereOpaque8, 8, 255, 7, 0},
        {MaskClearWhereOpaque8, 8, 254, 7, 7},
        {MaskClearWhereOpaque8, 8, 255, 0, 0},
        {MaskMultiplyFrom24, 24, 90, 0, 90},
        {MaskMultiplyFrom24, 24, 90, 255, 255},
        {MaskMultiplyFrom24, 24, 200, 100, 78},
        {MaskAverageInverseFrom24, 24, 90, 0, 165},
        {MaskAverageInverseFrom24, 24, 90, 255, 255},
        {MaskAverageInverseFrom24, 24, 90, 100, 132},
    };
    for (const Case& c : cases) {
        SpanTestSurface src(c.sourceDepth, KvRect(0, 0, 3, 1)), dst(8, KvRect(0, 0, 3, 1));
        // Only the first byte of a 24-bit pixel counts.
        src.Fill(c.sourceDepth == 24 ? 0x777700u | c.s : c.s);
        dst.Fill(c.d);
        // Only the middle of three pixels is in the rectangle, so the outer two show a write that
        // runs over on either side.
        const KvRect rect(1, 0, 2, 1);
        c.routine(&src.dib, &dst.dib, &rect);
        EXPECT_EQ(dst.Pixel(1, 0), c.want) << int(c.s) << " " << int(c.d) << " depth " << c.sourceDepth;
        EXPECT_EQ(dst.Pixel(0, 0), c.d);
        EXPECT_EQ(dst.Pixel(2, 0), c.d);
    }
    // The two-rectangle form copies into zero bytes and skips zero sources.
    SpanTestSurface src(8, KvRect(0, 0, 4, 1)), dst(8, KvRect(0, 0, 4, 1));
    const BYTE s[4] = {0, 90, 200, 255}, d[4] = {50, 0, 100, 255};
    for (int i = 0; i < 4; ++i) {
        src.SetPixel(i, 0, s[i]);
        dst.SetPixel(i, 0, d[i]);
    }
    const KvRect all(0, 0, 4, 1);
    MaskMultiplyOrCopy8(&src.dib, &dst.dib, &all, &all);
    // The last value is the plain product, 255 * 255 >> 8 = 254, unlike the 255 that MaskMultiply8
    // gives for the same pair.
    const BYTE want[4] = {50, 90, 78, 254};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dst.Pixel(i, 0), want[i]) << i;
}

TEST(KvGfxPlaneMasks, ScaledCopiesStepInSixteenthsOfSixteenBits)
{
    // 5 source pixels onto 8: step 5 * 65536 / 8 = 40960, so columns 0 0 1 1 2 3 3 4; 2 rows onto
    // 3: rows 0 0 1.
    BitSurface src(KvRect(0, 0, 8, 2)), dst(KvRect(0, 0, 16, 4));
    const bool row0[5] = {true, false, true, true, false}, row1[5] = {false, true, false, false, true};
    for (LONG x = 0; x < 5; ++x) {
        src.Set(x, 0, row0[x]);
        src.Set(x, 1, row1[x]);
    }
    const int columns[8] = {0, 0, 1, 1, 2, 3, 3, 4}, rows[3] = {0, 0, 1};
    const KvRect from(0, 0, 5, 2), to(3, 1, 11, 4);
    Mask1ScaleCopy(&src.dib, &dst.dib, &from, &to);
    // For i = 5 the position is 5 * 40960 = 204800, and 204800 >> 16 = 3, the source column in the
    // table.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(dst.Get(3 + i, 1 + j), (rows[j] ? row1 : row0)[columns[i]]) << i << "," << j;
    EXPECT_FALSE(dst.Get(2, 1));
    EXPECT_FALSE(dst.Get(11, 1));

    BitSurface all(KvRect(0, 0, 16, 4));
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 16; ++x)
            all.Set(x, y, true);
    // ANDing into all ones must give the scaled source itself, so the copy checked above serves as
    // the expected result inside the rectangle.
    Mask1ScaleAnd(&src.dib, &all.dib, &from, &to);
    for (LONG y = 0; y < 4; ++y)
        for (LONG x = 0; x < 16; ++x)
            EXPECT_EQ(all.Get(x, y), Inside(to, x, y) ? dst.Get(x, y) : true) << x << "," << y;

    SpanTestSurface planeSrc(8, KvRect(0, 0, 5, 2)), planeDst(8, KvRect(0, 0, 16, 4));
    for (LONG x = 0; x < 5; ++x) {
        planeSrc.SetPixel(x, 0, 255 - 50 * x);
        planeSrc.SetPixel(x, 1, 255);
    }
    planeDst.Fill(255);
    MaskScaleMultiply8(&planeSrc.dib, &planeDst.dib, &from, &to);
    for (int i = 0; i < 8; ++i) {
        const DWORD s = 255 - 50 * columns[i];
        // Column 2 reads source pixel 1, which is 205, and 205 * 255 >> 8 = 204. An opaque source
        // over an opaque destination stays 255.
        EXPECT_EQ(planeDst.Pixel(3 + i, 1), s == 255 ? 255u : (s * 255) >> 8) << i;
        EXPECT_EQ(planeDst.Pixel(3 + i, 3), 255u);
    }
    EXPECT_EQ(planeDst.Pixel(2, 1), 255u);
}

TEST(KvGfxPlaneMasks, UniformRectangles)
{
    BitSurface bits(kArea);
    const KvRect rect(2, 1, 50, 3);
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            bits.Set(x, y, true);
    EXPECT_TRUE(MaskRectIsUniform(&bits.dib, &rect, 255));
    EXPECT_FALSE(MaskRectIsUniform(&bits.dib, &rect, 1)) << "only 0 and 255 describe bits";
    EXPECT_FALSE(MaskRectIsUniform(&bits.dib, &rect, 0));
    // These are the first pixel of the row (bit 5 of byte 0), two in middle bytes, and the last
    // pixel (bit 4 of byte 6). Each is set again before the next, so exactly one clear bit has to
    // be found.
    for (LONG x : {2L, 9L, 31L, 49L}) {
        bits.Set(x, 2, false);
        EXPECT_FALSE(MaskRectIsUniform(&bits.dib, &rect, 255)) << x;
        bits.Set(x, 2, true);
    }
    bits.Set(50, 2, false);  // outside
    EXPECT_TRUE(MaskRectIsUniform(&bits.dib, &rect, 255));
    // The bits around this zero-width rectangle are set, yet asking for 0 succeeds: with no pixels
    // there is nothing to contradict the value.
    const KvRect empty(4, 1, 4, 3);
    EXPECT_TRUE(MaskRectIsUniform(&bits.dib, &empty, 0));

    SpanTestSurface plane(8, KvRect(0, 0, 6, 2));
    plane.Fill(7);
    EXPECT_TRUE(MaskRectIsUniform(&plane.dib, &plane.Area(), 7));
    plane.SetPixel(5, 1, 8);
    EXPECT_FALSE(MaskRectIsUniform(&plane.dib, &plane.Area(), 7));
}

TEST(KvGfxPlaneMasks, OverlapsFindOneCommonPixelAnywhere)
{
    // Up to 40 pixels cover rows shorter than a byte and rows of several bytes, with the common
    // pixel tried at each position.
    for (LONG width = 1; width <= 40; ++width)
        for (LONG at = 0; at < width; ++at) {
            const KvRect area(-3, 0, width - 3, 1);
            BitSurface a(area), b(area);
            SpanTestSurface plane(8, area);
            plane.Fill(0);
            for (LONG x = area.left; x < area.right; ++x) {
                // Alternating pixels keep a apart from both b and the plane while every byte is
                // busy, so a test for nonzero bytes alone would report a false overlap.
                const bool odd = (x - area.left) % 2;
                a.Set(x, 0, odd);
                b.Set(x, 0, !odd);
                plane.SetPixel(x, 0, odd ? 0 : 9);
            }
            EXPECT_FALSE(MasksOverlap11(&a.dib, &b.dib, &area));
            EXPECT_FALSE(MasksOverlap81(&plane.dib, &a.dib, &area));
            const LONG x = area.left + at;
            a.Set(x, 0, true);
            b.Set(x, 0, true);
            plane.SetPixel(x, 0, 1);
            EXPECT_TRUE(MasksOverlap11(&a.dib, &b.dib, &area)) << width << " " << at;
            EXPECT_TRUE(MasksOverlap81(&plane.dib, &a.dib, &area)) << width << " " << at;
            // With an even position the rectangle starts at an odd bit offset, so the common pixel
            // is always in the same byte just before its left edge and must be masked off. An
            // empty remainder is skipped.
            const KvRect without(x + 1, 0, area.right, 1);
            if (at % 2 == 0 && !(without.right <= without.left)) {
                EXPECT_FALSE(MasksOverlap81(&plane.dib, &a.dib, &without));
            }
        }
}

}  // namespace
