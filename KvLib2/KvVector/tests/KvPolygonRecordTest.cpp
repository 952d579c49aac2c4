/*
 * Exercises the polygon record format from single bit fields up to whole records, comparing the
 * code with bytes and indices worked out by hand as well as writer with reader. On the way out,
 * contours are flattened into one point list with codes and ranges, and that list is written with
 * delta-coded coordinates. On the way back, the record is decoded into coordinates, and a separate
 * planning step turns codes and ranges into contours again. The sources given to the flattening
 * step point into the test contours, so those must stay alive and unchanged until it is done.
 */
#include "KvVector/KvPolygonRecord.h"

#include <gtest/gtest.h>

namespace {

// Bits are taken from the top of a byte down, but a field wider than 8 bits puts its first group
// lowest: 0xAB, then the upper half of 0xCD above it, gives 0xCAB. In the second part, 7 zero bits
// leave the last bit of 0x01, which joins the first bit of 0x80 to make binary 11.
TEST(KvRecordBits, ReadsNarrowAndWideFields)
{
    // A 12-bit field at a byte boundary takes the first byte as its low group.
    const uint8_t bytes[] = {0xAB, 0xCD};
    KvRecordBitReader r(bytes, bytes + 2);
    EXPECT_EQ(r.Read(12), 0xCABu);
    EXPECT_EQ(r.Read(4), 0xDu);  // the 4 bits left of the second byte
    EXPECT_FALSE(r.Overrun());

    // A 3-bit field straddling a byte boundary: high part from the first byte.
    const uint8_t split[] = {0x01, 0x80};  // ...0000001 | 1000000...
    KvRecordBitReader s(split, split + 2);
    EXPECT_EQ(s.Read(7), 0u);
    EXPECT_EQ(s.Read(2), 3u);
}

// The widths add up to 528 bits, exactly 66 bytes, so the fields start at many different bit
// positions and the last one ends on a byte boundary. Each value is the top part of the pattern;
// the shift runs from 31 down to 0 and so stays below the 32 bits that would be undefined.
TEST(KvRecordBits, WriterMirrorsReaderForEveryWidth)
{
    std::vector<uint8_t> out;
    KvRecordBitWriter w(out);
    for (unsigned bits = 1; bits <= 32; ++bits)
        w.Write(0xA5A5A5A5u >> (32 - bits), bits);
    KvRecordBitReader r(out.data(), out.data() + out.size());
    for (unsigned bits = 1; bits <= 32; ++bits)
        EXPECT_EQ(r.Read(bits), 0xA5A5A5A5u >> (32 - bits)) << bits;
    EXPECT_FALSE(r.Overrun());
}

// Using up the last bit is not yet an overrun. Asking for more returns 0 and sets the flag, so a
// caller can read a run of fields and test once at the end.
TEST(KvRecordBits, ReadingPastTheEndLatchesOverrun)
{
    const uint8_t one[] = {0xFF};
    KvRecordBitReader r(one, one + 1);
    EXPECT_EQ(r.Read(8), 0xFFu);
    EXPECT_FALSE(r.Overrun());
    EXPECT_EQ(r.Read(3), 0u);
    EXPECT_TRUE(r.Overrun());
}

TEST(KvRecordCoordinates, EncodesWorkedExample)
{
    // 0, 1, 3 in 24.8: steps 256 and 512, k = 10, fields of 11 bits biased by 1024.
    const int32_t v[] = {0, 256, 768};
    std::vector<uint8_t> out;
    KvEncodeCoordinates(v, 3, out);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out.size(), KvCoordinateStreamSize(3, 11));
    // The first 4 bytes are the start value, so the bit fields begin behind them: 1280 is 1024 +
    // 256 and 1536 is 1024 + 512. The width is 10 and not 9 because a bias of 512 reaches only
    // from -512 to 511, one short of the step 512.
    KvRecordBitReader r(out.data() + 4, out.data() + out.size());
    EXPECT_EQ(r.Read(5), 10u);
    EXPECT_EQ(r.Read(11), 1280u);
    EXPECT_EQ(r.Read(11), 1536u);

    float decoded[3];
    KvRecordBitReader d(out.data(), out.data() + out.size());
    ASSERT_TRUE(KvDecodeCoordinates(d, 3, decoded));
    EXPECT_EQ(decoded[0], 0.0f);
    EXPECT_EQ(decoded[1], 1.0f);
    EXPECT_EQ(decoded[2], 3.0f);
    // The fields take 5 + 2 * 11 = 27 bits, yet the cursor stands at the full 4 bytes: the padding
    // is skipped, so whatever follows can be read from a byte boundary.
    EXPECT_EQ(d.Cursor(), out.data() + out.size());
}

// The start 0, 1, 0, 0 is 256, or 1.0. The next byte holds the width in five bits and the first
// three bits, 010, of the 4-bit field; its last bit tops the byte after. 5 - 8 = -3 then gives 253
// / 256.
TEST(KvRecordCoordinates, DecodesNegativeStepAndSinglePoint)
{
    // Width field 3 gives 4-bit fields biased by 8: value 5 is a step of -3/256.
    std::vector<uint8_t> bytes = {0, 1, 0, 0, (3 << 3) | (5 >> 1), (uint8_t)((5 & 1) << 7)};
    float v[2];
    KvRecordBitReader r(bytes.data(), bytes.data() + bytes.size());
    ASSERT_TRUE(KvDecodeCoordinates(r, 2, v));
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 1.0f - 3.0f / 256.0f);

    // One value still carries its width field: 5 bytes.
    const int32_t one[] = {-77};
    std::vector<uint8_t> out;
    KvEncodeCoordinates(one, 1, out);
    EXPECT_EQ(out.size(), 5u);
}

// Rounding goes down, not toward zero: -0.001 * 256 = -0.256 becomes -1. The clamp to 30 bits
// bounds the largest step at 2^31 - 1 either way, which fits a 32-bit field with a bias of 2^31,
// and 31 is the highest width five bits can name.
TEST(KvRecordCoordinates, FixedPointFloorsAndClamps)
{
    EXPECT_EQ(KvToFixed248(1.5f), 384);
    EXPECT_EQ(KvToFixed248(-0.001f), -1);
    EXPECT_EQ(KvToFixed248(1e30f), (1 << 30) - 1);
    EXPECT_EQ(KvToFixed248(-1e30f), -(1 << 30));
    // The extreme steps still fit the 5-bit width field.
    const int32_t v[] = {KvToFixed248(-1e30f), KvToFixed248(1e30f), KvToFixed248(-1e30f)};
    std::vector<uint8_t> out;
    KvEncodeCoordinates(v, 3, out);
    KvRecordBitReader r(out.data() + 4, out.data() + out.size());
    EXPECT_EQ(r.Read(5), 31u);
}

// Owns the arrays that Source() lends out as bare pointers. The count is taken from x, so y and t
// must be at least as long.
struct Contour {
    std::vector<float> x, y;
    std::vector<uint8_t> t;
    KvRecordContourSource Source() const { return {x.data(), y.data(), t.data(), (uint32_t)x.size()}; }
};

Contour Square(float at, uint8_t lastType = kPointLine)
{
    return {{at, at + 1, at + 1, at}, {at, at, at + 1, at + 1}, {kPointMoveClosed, kPointLine, kPointLine, lastType}};
}

TEST(KvRecordFlatten, NestsEachContourInThePreviousOne)
{
    Contour a = Square(0);
    Contour b{{10, 11, 12}, {10, 11, 12}, {kPointMoveClosed, kPointLine, kPointLine}};
    KvFlattenedPolygon f;
    KvFlattenContours({a.Source(), b.Source()}, f);
    ASSERT_EQ(f.x.size(), 9u);
    // a0 a1 a2 a3(2) b0 b1 b2 b0(2) a3
    std::vector<uint8_t> codes = {0, 0, 0, 2, 0, 0, 0, 2, 0};
    EXPECT_EQ(f.codes, codes);
    EXPECT_EQ(f.x[7], f.x[4]);
    EXPECT_EQ(f.x[8], f.x[3]);
    // Point 3 leads past the nested contour to its own copy at 8, while the innermost contour's
    // closing copy at 7 leads back to its start at 4. Two contours thus give two ranges, whereas a
    // contour alone gives none.
    ASSERT_EQ(f.ranges.size(), 2u);
    EXPECT_EQ(f.ranges[0].first, 3u);
    EXPECT_EQ(f.ranges[0].second, 8u);
    EXPECT_EQ(f.ranges[1].first, 7u);
    EXPECT_EQ(f.ranges[1].second, 4u);
}

// Splitting at the last point would put the nested contour between the control points of a curve
// and its end. The split therefore moves back to a2, which is repeated at index 8 with both
// control points behind it.
TEST(KvRecordFlatten, HoldsBackClosingCurveBehindNestedContours)
{
    Contour a{{0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}, {kPointMoveClosed, kPointLine, kPointLine, kPointCubic, kPointCubic}};
    Contour b = Square(10);
    KvFlattenedPolygon f;
    KvFlattenContours({a.Source(), b.Source()}, f);
    // a0 a1 a2(2) b0..b3 b0(2) a2 a3(1) a4(1)
    ASSERT_EQ(f.x.size(), 11u);
    std::vector<uint8_t> codes = {0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1};
    EXPECT_EQ(f.codes, codes);
    EXPECT_EQ(f.x[9], 3 * 256);
    EXPECT_EQ(f.x[10], 4 * 256);
}

// Neither the code-2 point 2 nor point 6, the last one before the range's end, appears in the
// plan; a writer puts the closing copy there. Steps of one contour need not be adjacent, so each
// step carries the contour it belongs to.
TEST(KvRecordPlan, BuildsNestedContoursFromRanges)
{
    // Codes 0 0 2 0 0 0 0 0 with (2, 7): points 0 1 7, then nested 3 4 5.
    const uint8_t codes[] = {0, 0, 2, 0, 0, 0, 0, 0};
    std::vector<KvContourPlanStep> steps;
    ASSERT_TRUE(KvPlanContours(codes, 8, 0, 0, {{2, 7}}, steps));
    std::vector<std::pair<int, int>> got;  // (-1, 0) = new contour; (index, type)
    for (const auto& s : steps)
        got.push_back(s.kind == KvContourPlanStep::NewContour ? std::make_pair(-1, 0)
                                                                : std::make_pair((int)s.index, (int)s.type));
    std::vector<std::pair<int, int>> want = {{-1, 0}, {0, 0x10}, {1, 0x14}, {-1, 0},   {3, 0x10},
                                             {4, 0x14}, {5, 0x14}, {7, 0x14}};
    EXPECT_EQ(got, want);
    // Point 7 goes back to the enclosing contour once the nested one is done.
    EXPECT_EQ(steps[4].contour, 1u);
    EXPECT_EQ(steps.back().contour, 0u);
}

TEST(KvRecordPlan, ControlPointStartingAContourBecomesStartPoint)
{
    const uint8_t codes[] = {1, 1, 0};
    std::vector<KvContourPlanStep> steps;
    ASSERT_TRUE(KvPlanContours(codes, 3, 0, 0, {}, steps));
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[1].type, kPointMoveClosed);
    EXPECT_TRUE(steps[1].notify);
    EXPECT_EQ(steps[2].type, kPointCubic);
    EXPECT_FALSE(steps[2].notify);
}

// The ranges are checked against the stretch that encloses them: in the last case the inner one
// would resume at 7, beyond the 5 where its parent does. A refusal leaves no steps behind, so half
// a plan cannot be built by mistake.
TEST(KvRecordPlan, RefusesMalformedNesting)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> codes;
        std::vector<KvSubPathRange> ranges;
    };
    const Case cases[] = {
        {"no range for the code-2 point", {0, 2, 0, 0}, {}},
        {"range that points back (cycle)", {0, 2, 0, 0}, {{1, 1}}},
        {"range leaving no room", {0, 2, 0, 0}, {{1, 2}}},
        {"range past the enclosing stretch", {0, 2, 0, 0}, {{1, 9}}},
        {"nested range past its parent", {0, 2, 0, 2, 0, 0, 0}, {{1, 5}, {3, 7}}},
    };
    for (const Case& c : cases) {
        std::vector<KvContourPlanStep> steps;
        EXPECT_FALSE(KvPlanContours(c.codes.data(), (uint32_t)c.codes.size(), 0, 0, c.ranges, steps)) << c.what;
        EXPECT_TRUE(steps.empty()) << c.what;
    }
}

// Flattening gives 20000 * (3 + 1) = 80000 points, more than a record's 16-bit count can hold, so
// the plan is made from the flattened polygon directly.
TEST(KvRecordPlan, DeepNestingNeedsNoCallStack)
{
    // 20000 contours of 3 points, each nested in the one before, as the writer lays them out.
    std::vector<Contour> contours(20000, Contour{{0, 1, 2}, {0, 1, 0}, {kPointMoveClosed, kPointLine, kPointLine}});
    std::vector<KvRecordContourSource> sources;
    for (const Contour& c : contours)
        sources.push_back(c.Source());
    KvFlattenedPolygon f;
    KvFlattenContours(sources, f);
    std::vector<KvContourPlanStep> steps;
    ASSERT_TRUE(KvPlanContours(f.codes.data(), (uint32_t)f.codes.size(), 0, 0, f.ranges, steps));
    size_t newContours = 0;
    for (const auto& s : steps)
        newContours += s.kind == KvContourPlanStep::NewContour;
    EXPECT_EQ(newContours, 20000u);
}

// Flattens and writes the contours with a flag set for point 0 alone. The flags come one byte per
// flattened point, repeated ones included, which is why they are sized from f.x. EXPECT is used
// because ASSERT needs a function returning void.
std::vector<uint8_t> WriteRecord(const std::vector<Contour>& contours, int16_t pen = 3, int16_t fill = -1)
{
    std::vector<KvRecordContourSource> sources;
    for (const Contour& c : contours)
        sources.push_back(c.Source());
    KvFlattenedPolygon f;
    KvFlattenContours(sources, f);
    std::vector<uint8_t> flags(f.x.size(), 0);
    if (!flags.empty())
        flags[0] = 1;
    std::vector<uint8_t> out;
    EXPECT_TRUE(KvWritePolygonRecord(f, pen, fill, 1, 98304, -65536, flags, out));
    return out;
}

TEST(KvRecordLayout, SingleContourHeaderAndLength)
{
    std::vector<uint8_t> rec = WriteRecord({Square(0)});
    KvPolygonRecordHeader h;
    ASSERT_TRUE(KvReadPolygonRecordHeader(rec.data(), rec.size(), h));
    EXPECT_EQ(h.length, rec.size());
    EXPECT_EQ(h.penIndex, 3);
    EXPECT_EQ(h.fillIndex, -1);
    EXPECT_EQ(h.closed, 1);
    EXPECT_EQ(h.xOffset, 98304);
    EXPECT_EQ(h.yOffset, -65536);
    EXPECT_EQ(h.pointCount, 4);
    EXPECT_EQ(h.rangeCount, 0);
    // Steps of 256 need 10 bits: 4 + (3 * 10 + 12) / 8 = 9 bytes per axis; codes 1; flags 1.
    EXPECT_EQ(rec.size(), 24u + 9 + 9 + 1 + 1);
    EXPECT_EQ(rec.back(), 0x80);  // the flag of point 0, most significant bit first

    KvDecodedPolygonRecord d;
    ASSERT_TRUE(KvDecodePolygonRecord(rec.data(), rec.size(), d));
    EXPECT_EQ(d.xs, (std::vector<float>{0, 1, 1, 0}));
    EXPECT_EQ(d.ys, (std::vector<float>{0, 0, 1, 1}));
    // The tail begins at the flag bits, here the single last byte; the decoder reports where they
    // are.
    EXPECT_EQ(d.tailOffset, rec.size() - 1);
}

TEST(KvRecordLayout, RefusesRecordsThatDoNotFit)
{
    std::vector<uint8_t> rec = WriteRecord({Square(0), Square(5)});
    KvDecodedPolygonRecord d;
    ASSERT_TRUE(KvDecodePolygonRecord(rec.data(), rec.size(), d));

    // Every truncation of the bytes the caller has is refused, never read past.
    for (size_t cut = 0; cut < rec.size(); ++cut) {
        std::vector<uint8_t> part(rec.begin(), rec.begin() + cut);
        EXPECT_FALSE(KvDecodePolygonRecord(part.data(), part.size(), d)) << cut;
    }
    // A length field shorter than the content, a point count too large, a range count too large.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> r = rec;
        std::copy(bytes.begin(), bytes.end(), r.begin() + at);
        return r;
    };
    const std::vector<uint8_t> bad[] = {
        patched(0, {30, 0, 0, 0}),
        patched(0, {10, 0, 0, 0}),
        patched(20, {0xFF, 0xFF}),
        patched(22, {0xFF, 0x00}),
    };
    for (const auto& r : bad)
        EXPECT_FALSE(KvDecodePolygonRecord(r.data(), r.size(), d));
}

// The header has two bytes for the point count. 70000 would wrap to 4464 and give a readable but
// wrong record, so the writer must refuse it.
TEST(KvRecordLayout, RefusesPolygonsBeyondSixteenBitCounts)
{
    KvFlattenedPolygon f;
    f.x.assign(70000, 0);
    f.y.assign(70000, 0);
    f.codes.assign(70000, 0);
    std::vector<uint8_t> out;
    EXPECT_FALSE(KvWritePolygonRecord(f, -1, -1, 1, 0, 0, std::vector<uint8_t>(70000, 0), out));
}

}  // namespace
