// Pen style and pen settings records: the documented bytes, round trips in both layouts, older
// versions and records that lie about their sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvVectorPenTestObjects.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvVectorPenProperties2.h"

namespace {

// Serialises through Write and checks that the cursor moved by exactly GetSize() bytes. The 16
// spare bytes filled with 0xEE leave room for a Write that runs slightly long, so the mismatch is
// reported by the expectation instead of damaging the heap.
template <class T>
std::vector<BYTE> Bytes(const T& object)
{
    std::vector<BYTE> b(object.GetSize() + 16, 0xEE);
    BYTE* cursor = b.data();
    object.Write(&cursor);
    EXPECT_EQ(size_t(cursor - b.data()), size_t(object.GetSize()));
    b.resize(size_t(cursor - b.data()));
    return b;
}

// Lays each DWORD down in memory order, so expected records can be written as numbers. The
// single-byte header fields are pushed separately because they would not fit this four-byte grid.
std::vector<BYTE> Words(std::initializer_list<DWORD> words)
{
    std::vector<BYTE> b;
    for (DWORD w : words) {
        BYTE four[4];
        std::memcpy(four, &w, 4);
        b.insert(b.end(), four, four + 4);
    }
    return b;
}

// Gives the bit pattern of a float, since the records store floats as raw four-byte values; a cast
// to DWORD would convert the number instead.
DWORD F(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// A standard record read as its holder does: size and class code first.
template <class T>
bool ReadStandard(T& object, const std::vector<BYTE>& b)
{
    // Four size bytes and one class code byte are skipped, so Read starts at the version byte. The
    // size word is therefore not seen by Read in these tests; its limit is the end pointer.
    const BYTE* cursor = b.data() + 5;
    return object.Read(&cursor, b.data() + b.size());
}

}  // namespace

TEST(KvVectorPenStyleRecord, DefaultRecordsAreTheDocumentedBytes)
{
    KvVectorPenStyle style;
    // The leading size counts itself: 4 bytes of size, 2 single bytes and 10 words of 4 make 46.
    std::vector<BYTE> standard = Words({46});
    standard.push_back(1);
    standard.push_back(2);
    const std::vector<BYTE> rest = Words({0, 0, F(0.0f), F(1.0f), 1, 0, 0, 0, 0, 0});
    standard.insert(standard.end(), rest.begin(), rest.end());
    EXPECT_EQ(Bytes(style), standard);
    style.SetWordLayout(true);
    // In the word layout the second word is the byte length of the whole record, here 7 words of
    // 4, which is 28.
    EXPECT_EQ(Bytes(style), Words({1, 28, 1, 0, 0, F(0.0f), 0}));

    KvVectorPenProperties2 pen;
    // Same sum as for the style: 4 + 2 + 5 * 4 = 26.
    std::vector<BYTE> settings = Words({26});
    settings.push_back(1);
    settings.push_back(1);
    const std::vector<BYTE> fields = Words({F(1.0f), F(0.0f), 2, 0, 0});
    settings.insert(settings.end(), fields.begin(), fields.end());
    EXPECT_EQ(Bytes(pen), settings);
}

TEST(KvVectorPenStyleRecord, PatternsScaleBetweenUnits)
{
    KvVectorPenStyle style;
    style.SetDash(3.0f, 0.0f, 0);
    // A pattern holds dashes as positive lengths and gaps as negative ones, so one dash length of
    // 3 becomes the pair 3, -3.
    EXPECT_EQ(style.GetPattern(), (std::vector<float>{3.0f, -3.0f}));
    const float twos[2] = {2.0f, -2.0f}, eights[2] = {8.0f, -8.0f};
    std::vector<float> v;
    float offset;
    // The last argument is the unit: 1 means multiples of the pen width, 0 means absolute lengths.
    // Asking for unit 0 at width 4 multiplies, so 2 becomes 8 and the offset 0.5 becomes 2; asking
    // for the unit already held changes nothing.
    style.SetPattern(twos, 2, 0.5f, 1);
    style.GetScaledPattern(v, offset, 4.0f, 0);
    EXPECT_EQ(v, (std::vector<float>{8.0f, -8.0f}));
    EXPECT_EQ(offset, 2.0f);
    style.GetScaledPattern(v, offset, 4.0f, 1);
    EXPECT_EQ(v, (std::vector<float>{2.0f, -2.0f}));
    EXPECT_EQ(offset, 0.5f);
    // The opposite direction divides by the width: 8 / 4 = 2 and the offset 2 / 4 = 0.5.
    style.SetPattern(eights, 2, 2.0f, 0);
    style.GetScaledPattern(v, offset, 4.0f, 1);
    EXPECT_EQ(v, (std::vector<float>{2.0f, -2.0f}));
    EXPECT_EQ(offset, 0.5f);
}

TEST(KvVectorPenSettingsRecord, RoundTripByteForByteInBothLayouts)
{
    KvGfxFillTestApp env;
    // Bit 0 of variant adds a fill and bit 1 adds a style, so the four variants cover neither,
    // each alone and both, once per layout.
    for (bool word : {false, true})
        for (int variant = 0; variant < 4; ++variant) {
            KvVectorPenProperties2 pen;
            pen.width = 6.5f;
            pen.joinExtent = 1.25f;
            pen.joinKind = 3;
            if (variant & 1)
                pen.fill = KvTestColourFill(env.app, RGB(1, 2, 3));
            if (variant & 2) {
                pen.style = std::make_shared<KvVectorPenStyle>();
                const float pattern[3] = {4.0f, -2.0f, 0.5f};
                pen.style->SetPattern(pattern, 3, 1.5f, 1);
                pen.style->SetFlags(4);
                pen.style->SetPenScale(2.0f);
                pen.style->SetCapFlags(word ? 0 : 3);
            }
            pen.SetWordLayout(word);
            const std::vector<BYTE> first = Bytes(pen);

            KvVectorPenProperties2 back;
            back.SetWordLayout(word);
            // Word records are read from their first byte, while standard ones start after the
            // size and class code, as in ReadStandard.
            const BYTE* cursor = first.data() + (word ? 0 : 5);
            ASSERT_TRUE(back.Read(&cursor, first.data() + first.size())) << word << " " << variant;
            // The cursor must stop exactly at the end: a reader that stops early would leave a
            // following record misaligned even if the values came out right.
            EXPECT_EQ(cursor, first.data() + first.size()) << word << " " << variant;
            back.SetWordLayout(word);
            EXPECT_EQ(Bytes(back), first) << word << " " << variant;
            EXPECT_EQ(back.width, 6.5f);
            EXPECT_EQ(back.joinKind, 3);
            EXPECT_EQ(bool(back.fill), bool(variant & 1)) << word << " " << variant;
            if (variant & 2) {
                ASSERT_TRUE(back.style);
                EXPECT_TRUE(*back.style == *pen.style || word);  // the word layout has no pen scale
                EXPECT_EQ(back.style->GetPattern(), pen.style->GetPattern());
            }
        }
}

TEST(KvVectorPenSettingsRecord, JoinKindsOlderVersionsAndSkippedItems)
{
    // Standard records take join kinds outside 0..3 as round; the word layout keeps them.
    for (LONG kind : {7, -1}) {
        KvVectorPenProperties2 pen;
        pen.joinKind = kind;
        KvVectorPenProperties2 back;
        ASSERT_TRUE(ReadStandard(back, Bytes(pen)));
        // Kind 2 is the round join that out-of-range values fall back to.
        EXPECT_EQ(back.joinKind, 2);
        pen.SetWordLayout(true);
        back.SetWordLayout(true);
        const std::vector<BYTE> b = Bytes(pen);
        const BYTE* cursor = b.data();
        ASSERT_TRUE(back.Read(&cursor, b.data() + b.size()));
        EXPECT_EQ(back.joinKind, kind);
    }

    // Version 1 has no pen scale: the word after the offset is the flags.
    std::vector<BYTE> v1 = Words({42});
    v1.push_back(1);
    v1.push_back(1);
    const std::vector<BYTE> fields = Words({0, 0, F(0.0f), 4, 0, 0, 0, 0, 0});
    v1.insert(v1.end(), fields.begin(), fields.end());
    KvVectorPenStyle style;
    // The scale is set to 3 beforehand to show that reading a version 1 record leaves the object's
    // own scale alone instead of resetting it to 1.
    style.SetPenScale(3.0f);
    ASSERT_TRUE(ReadStandard(style, v1));
    EXPECT_EQ(style.GetFlags(), 4);
    EXPECT_EQ(style.GetPenScale(), 3.0f);

    // An item block of a kind no library creates is passed over by its size.
    std::vector<BYTE> item = Words({58});
    item.push_back(1);
    item.push_back(2);
    const std::vector<BYTE> head = Words({0, 0, F(0.0f), F(1.0f), 8, 12});
    const std::vector<BYTE> tail = Words({3, 0xAAAAAAAA, 5, 0, 0, 0});
    item.insert(item.end(), head.begin(), head.end());
    item.insert(item.end(), tail.begin(), tail.end());
    // The 6 header bytes and the six head words take 30 bytes, so index 31 is the second byte of
    // the word that follows the block size.
    item[31] = 0x03;  // the block's kind byte
    KvVectorPenStyle skipped;
    ASSERT_TRUE(ReadStandard(skipped, item));
    EXPECT_EQ(skipped.GetFlags(), 8);
    // The block size of 12 counts from its own word at byte 26, so reading resumes at byte 38,
    // where the 5 lies. Any other step would give different cap flags.
    EXPECT_EQ(skipped.GetCapFlags(), 5);
}

TEST(KvVectorPenSettingsRecord, RecordsThatLieStopAtTheirEnd)
{
    KvGfxFillTestApp env;
    KvVectorPenProperties2 pen;
    pen.fill = KvTestColourFill(env.app, RGB(9, 8, 7));
    pen.style = std::make_shared<KvVectorPenStyle>();
    pen.style->SetDash(2.0f, 0.0f, 0);
    for (bool word : {false, true}) {
        pen.SetWordLayout(word);
        const std::vector<BYTE> whole = Bytes(pen);
        // Every cut short of the whole record fails without reading past the cut.
        for (size_t cut = word ? 0 : 5; cut < whole.size(); ++cut) {
            // The copy holds only the kept bytes. The shortest cut leaves Read with nothing at
            // all, which must also come back as a failure.
            std::vector<BYTE> part(whole.begin(), whole.begin() + cut);
            KvVectorPenProperties2 back;
            back.SetWordLayout(word);
            const BYTE* cursor = part.data() + (word ? 0 : std::min<size_t>(5, cut));
            const BYTE* end = part.data() + part.size();
            EXPECT_FALSE(back.Read(&cursor, end)) << word << " cut " << cut;
            EXPECT_LE(cursor, end);
        }
    }
    // A pattern count far beyond the record is refused.
    std::vector<BYTE> huge = Words({46});
    huge.push_back(1);
    huge.push_back(2);
    // 0x40000000 floats of 4 bytes make 2 to the power 32, which wraps to 0 in 32-bit arithmetic,
    // so a bounds test on a wrapped byte count would let this record through.
    const std::vector<BYTE> rest = Words({0x40000000, 0, F(0.0f), F(1.0f), 1, 0, 0, 0, 0, 0});
    huge.insert(huge.end(), rest.begin(), rest.end());
    KvVectorPenStyle style;
    EXPECT_FALSE(ReadStandard(style, huge));
}

TEST(KvVectorPenSettingsRecord, AStyleDrivesTheStroke)
{
    KvVectorPenProperties2 pen;
    pen.width = 2.0f;
    pen.joinKind = 9;
    pen.style = std::make_shared<KvVectorPenStyle>();
    const float pattern[2] = {2.0f, -3.0f};
    pen.style->SetPattern(pattern, 2, 0.5f, 1);
    pen.style->SetFlags(4);
    // The settings come out already multiplied by the width of 2, hence unit 0: the pattern 2, -3
    // becomes 4, -6 and the offset 0.5 becomes 1.
    const KvVDPStrokeSettings s = pen.GetStrokeSettings();
    EXPECT_EQ(s.styleFlags, 4);
    EXPECT_EQ(s.pattern, (std::vector<float>{4.0f, -6.0f}));
    EXPECT_EQ(s.patternOffset, 1.0f);
    EXPECT_EQ(s.patternUnits, 0);

    KvInterfacePtr<IKvPolygon> in, out;
    in.Attach(new KvPolygon);
    out.Attach(new KvPolygon);
    float *x, *y;
    BYTE* t;
    in->AddContour(&x, &y, &t, 2, false, false);
    x[0] = 0, y[0] = 0, t[0] = KV_PT_MOVETO_OPEN;
    x[1] = 20, y[1] = 0, t[1] = KV_PT_LINETO;
    KvVectorDrawPen stroker;
    stroker.Stroke(out, in, s);
    // From 1 into the pattern: dashes 0..3, 9..13 and 19..20.
    EXPECT_EQ(out->GetContourCount(), 3u);
}

TEST(KvVectorPenSettings, CopiesCompareAndDashFromTheWidth)
{
    KvGfxFillTestApp env;
    KvVectorPenProperties2 pen;
    pen.width = 4;
    pen.joinKind = 3;
    pen.joinExtent = 1.5f;
    // Half the width plus the join extent: 4 / 2 + 1.5 = 3.5.
    EXPECT_FLOAT_EQ(pen.GetExtent(), 3.5f);
    pen.SetDashFromWidth();  // no style: nothing to dash, and no crash
    EXPECT_FALSE(pen.style);
    pen.fill = KvTestColourFill(env.app, RGB(1, 2, 3));
    pen.style = std::make_shared<KvVectorPenStyle>();
    pen.style->SetFlags(4);  // a dashed style owns its pattern, so copies take it
    pen.SetDashFromWidth();
    // Dash and gap are each twice the pen width of 4.
    EXPECT_EQ(pen.style->GetPattern(), (std::vector<float>{8.0f, -8.0f}));

    // A copy has fill and style objects of its own that compare equal.
    KvVectorPenProperties2 copy;
    copy.CopyFrom(pen);
    EXPECT_NE(copy.fill.Get(), pen.fill.Get());
    EXPECT_NE(copy.style.get(), pen.style.get());
    EXPECT_TRUE(copy.IsEqual(pen));
    // Held objects stay and take the settings; a missing fill equals only a missing one.
    IKvGfxFill* kept = copy.fill.Get();
    copy.CopyFrom(pen);
    EXPECT_EQ(copy.fill.Get(), kept);
    KvVectorPenProperties2 bare;
    // Both directions are compared, because a missing fill or style has to be noticed whichever
    // side lacks it.
    EXPECT_FALSE(bare.IsEqual(pen));
    EXPECT_FALSE(pen.IsEqual(bare));
    EXPECT_TRUE(bare.IsEqual(KvVectorPenProperties2()));
    // Copying from a pen without fill and style drops the ones held, so a reused pen keeps nothing
    // of its former look.
    copy.CopyFrom(bare);
    EXPECT_FALSE(copy.fill.IsValid());
    EXPECT_FALSE(copy.style);
}
