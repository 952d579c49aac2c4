// Every table against the slot list it comes from: each slot holds the routine its line names,
// under that name; an alias slot holds its target's very routine; separate slot lines are
// separate routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KvGfxSpans/alpha/KvGfxAlphaSpan.h"
#include "KvGfxSpans/blit/KvGfxBlitSpan.h"
#include "KvGfxSpans/bump/KvGfxBumpShade.h"
#include "KvGfxSpans/colour/KvGfxColourSpan.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"
#include "KvGfxSpans/grey/KvGfxMaskBlitSpan.h"
#include "KvGfxSpans/plane/KvGfxPlaneConvert.h"
#include "KvGfxSpans/yuv/KvGfxYuvPack.h"

namespace {

// A kSlot line owns its routine, a kAlias line borrows the routine of a kSlot line in the same
// list, and a kNone line stands for a null table entry.
enum LineKind { kSlot, kAlias, kNone };

// One expected table entry; the position in the vector is the slot number, so lines must stay in
// table order.
template <class Routine>
struct Line {
    Routine routine;
    std::string name;  // the pasted name of the line (its target's for an alias)
    LineKind kind;
};

// Each line macro ends in a comma, so a slot list expands straight into the elements of a braced
// initialiser.
#define KV_TEST_SLOT(family, variant, format, cpu) \
    {&KV_GFX_SPAN_NAME(family, variant, format, cpu), KV_GFX_SPAN_NAME_STRING(family, variant, format, cpu), kSlot},
// The first variant, format and cpu only say which slot is being filled; routine and name come
// from the three "to" arguments, so the name can later be used to find the target.
#define KV_TEST_ALIAS(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    {&KV_GFX_SPAN_NAME(family, toVariant, toFormat, toCpu), KV_GFX_SPAN_NAME_STRING(family, toVariant, toFormat, toCpu), kAlias},
// The name is an empty string and not null because std::string cannot be built from a null
// pointer.
#define KV_TEST_NONE(family, variant, format, cpu) {nullptr, "", kNone},
// The slot list is itself a macro that takes the three line macros as arguments, so the test reads
// the same list under its own meaning of each line.
#define KV_TEST_LINES(list) list(KV_TEST_SLOT, KV_TEST_ALIAS, KV_TEST_NONE)

template <class Routine>
void ExpectTableFollowsLines(const char* family, const std::vector<Line<Routine>>& lines, const Routine* table, const char* const* names,
                             size_t count)
{
    // A size mismatch has to stop here, since the loops index lines, table and names with one
    // count. The assertion leaves only this function, so the caller still checks its remaining
    // tables.
    ASSERT_EQ(lines.size(), count) << family;
    for (size_t i = 0; i < count; ++i) {
        const Line<Routine>& line = lines[i];
        const std::string where = std::string(family) + " slot " + std::to_string(i) + " " + line.name;
        // The comparison reads names[i] as a C string, so even an empty slot needs a non-null
        // name.
        EXPECT_EQ(names[i], line.name) << where;
        EXPECT_EQ(table[i], line.routine) << where;
        // Checks both directions: a kNone line must have a null entry, and a null entry is
        // accepted for no other kind.
        EXPECT_EQ(line.kind == kNone, table[i] == nullptr) << where;
        int targets = 0;
        for (size_t j = 0; j < count; ++j) {
            // Only kSlot lines are compared against, so an alias that points at another alias
            // finds no target and fails the count below.
            if (j == i || lines[j].kind != kSlot)
                continue;
            if (line.kind == kSlot) {
                EXPECT_NE(table[j], table[i]) << where << " shares its routine with slot " << j << ": that is an alias";
            }
            // An alias line carries its target's name, which makes equal names the link between
            // the two.
            if (line.kind == kAlias && lines[j].name == line.name) {
                ++targets;
                EXPECT_EQ(table[j], table[i]) << where << " against its target, slot " << j;
            }
        }
        if (line.kind == kAlias) {
            EXPECT_EQ(targets, 1) << where << ": an alias names one slot line of its family";
        }
    }
}

TEST(KvGfxSpanSlots, EveryTableFollowsItsSlotList)
{
    // The blit table has two rows, passed as one flat run of 2 * KvGfxBlitSpanSlotCount entries.
    // The list must therefore give the whole first row before the second, and an alias may find
    // its target in either row.
    ExpectTableFollowsLines<KvGfxBlitSpanRoutine>("blit", {KV_TEST_LINES(KV_GFX_BLIT_SPAN_SLOTS)}, &KvGfxBlitSpanTable[0][0],
                                                  &KvGfxBlitSpanNames[0][0], 2 * KvGfxBlitSpanSlotCount);
    ExpectTableFollowsLines<KvGfxSpanCallback>("colour", {KV_TEST_LINES(KV_GFX_COLOUR_SPAN_SLOTS)}, KvGfxColourSpanTable,
                                               KvGfxColourSpanNames, KvGfxColourSpanSlotCount);
    ExpectTableFollowsLines<KvGfxBlitSpanRoutine>("grey mask", {KV_TEST_LINES(KV_GFX_MASK_BLIT_SLOTS)}, KvGfxMaskBlitTable,
                                                  KvGfxMaskBlitNames, KvGfxMaskBlitSlotCount);
    ExpectTableFollowsLines<KvGfxBumpShadeRoutine>("bump", {KV_TEST_LINES(KV_GFX_BUMP_SHADE_SLOTS)}, KvGfxBumpShadeTable,
                                                   KvGfxBumpShadeNames, KvGfxBumpShadeSlotCount);
    ExpectTableFollowsLines<KvGfxYuvPackRoutine>("yuv", {KV_TEST_LINES(KV_GFX_YUV_PACK_SLOTS)}, KvGfxYuvPackTable, KvGfxYuvPackNames,
                                                 KvGfxYuvPackSlotCount);
    ExpectTableFollowsLines<KvGfxColourKeyMaskRoutine>("colour key", {KV_TEST_LINES(KV_GFX_COLOUR_KEY_MASK_SLOTS)}, KvGfxColourKeyMaskTable,
                                                       KvGfxColourKeyMaskNames, KvGfxPlaneSlotCount);
    ExpectTableFollowsLines<KvGfxColourRangeMaskRoutine>("colour range", {KV_TEST_LINES(KV_GFX_COLOUR_RANGE_MASK_SLOTS)},
                                                         KvGfxColourRangeMaskTable, KvGfxColourRangeMaskNames, KvGfxPlaneSlotCount);
    ExpectTableFollowsLines<KvGfxThresholdRampRoutine>("threshold ramp", {KV_TEST_LINES(KV_GFX_THRESHOLD_RAMP_SLOTS)},
                                                       KvGfxThresholdRampTable, KvGfxThresholdRampNames, KvGfxThresholdRampSlotCount);
    ExpectTableFollowsLines<KvGfxSpanCallback>("alpha plane", {KV_TEST_LINES(KV_GFX_ALPHA_SPAN_SLOTS)}, KvGfxAlphaSpanTable,
                                               KvGfxAlphaSpanNames, KvGfxAlphaSpanSlotCount);
}

// The rules callers name routines by, spot-checked against names written out.
TEST(KvGfxSpanSlots, CallersReachRoutinesByTheirAxes)
{
    // Row 1 of the blit table holds the MMX names and row 0 the X87 ones. The first three
    // behaviour flags bring SrcAlpha, DstAlpha and Opacity into the name.
    EXPECT_STREQ(KvGfxBlitSpanNames[1][KvGfxBlitSpanSlot(KvGfxBlitBehaviourFor(true, true, false), Format24)], "BlitSpanSrcDstAlpha24MMX");
    EXPECT_STREQ(KvGfxBlitSpanNames[0][KvGfxBlitSpanSlot(KvGfxBlitBehaviourFor(false, true, true), Format555)], "BlitSpanOpacityDstAlpha555X87");
    EXPECT_STREQ(KvGfxBlitSpanNames[0][KvGfxBlitSpanSlot(KvGfxBlitBehaviourFor(true, true, true, true), Format32)],
                 "BlitSpanOpacitySrcDstAlpha32X87");
    // Some combinations have no routine, so a caller can get null: destination alpha alone at 32
    // bits in row 1, and no flag at all in row 0.
    EXPECT_EQ(KvGfxBlitSpanTable[1][KvGfxBlitSpanSlot(KvGfxBlitBehaviourFor(false, true, false), Format32)], nullptr);
    EXPECT_EQ(KvGfxBlitSpanTable[0][KvGfxBlitSpanSlot(KvGfxBlitBehaviourFor(false, false, false), Format32)], nullptr);
    EXPECT_STREQ(KvGfxColourSpanNames[KvGfxColourSpanSlot(1, 0, KvGfxColourSpanModeFor(true, true, true), Format565)],
                 "ColourSpanAltOpacityDstAlphaReplace565X87");
    // The third mode flag set on its own leaves the name plain; "Replace" shows up above, where
    // all three flags are set.
    EXPECT_STREQ(KvGfxColourSpanNames[KvGfxColourSpanSlot(0, 1, KvGfxColourSpanModeFor(false, false, true), Format32)], "ColourSpan32MMX");
    EXPECT_STREQ(KvGfxMaskBlitNames[KvGfxMaskBlitSlot(true, true, Format565)], "MaskBlitSpanSrcAlpha565X87");
    EXPECT_STREQ(KvGfxBumpShadeNames[KvGfxBumpShadeSlot(true, Format32)], "BumpShade32MMX");
    // The flag that picked the MMX routine for the bump slot gets an X87 name here, because a
    // slot's name is that of the routine it really holds. The indexed colour key and the threshold
    // span below behave the same way.
    EXPECT_STREQ(KvGfxYuvPackNames[KvGfxYuvPackSlot(true, Format555)], "YuvPack555X87");
    EXPECT_STREQ(KvGfxColourKeyMaskNames[KvGfxPlaneSlot(false, Format555)], "ColourKeyMask16X87");
    EXPECT_STREQ(KvGfxColourKeyMaskNames[KvGfxPlaneSlot(true, KvGfxPlaneIndexed)], "ColourKeyMask8X87");
    EXPECT_STREQ(KvGfxColourRangeMaskNames[KvGfxPlaneSlot(true, Format32)], "ColourRangeMask32MMX");
    EXPECT_STREQ(KvGfxThresholdRampNames[KvGfxThresholdRampSlot(false)], "AlphaThresholdRamp8");
    EXPECT_STREQ(KvGfxThresholdRampNames[KvGfxThresholdRampSlot(true)], "AlphaThresholdRamp8MMX");
    EXPECT_STREQ(KvGfxAlphaSpanNames[KvGfxAlphaSpanSlot(true, KvGfxAlphaSpanThreshold)], "AlphaSpanThresholdX87");
    // The reverse case: the flag is false, yet the slot holds the MMX routine. The pointer is
    // compared here, not the name.
    EXPECT_EQ(KvGfxAlphaSpanTable[KvGfxAlphaSpanSlot(false, KvGfxAlphaSpanIntersect)], &AlphaSpanIntersectMMX);

    const char* const tokens[4] = {"555", "565", "24", "32"};
    for (int f = 0; f < 4; ++f)
        EXPECT_STREQ(KvGfxFormatNames[f], tokens[f]);
    const int depths[] = {1, 4, 8, 15, 16, 24, 32, 48};
    // Depth 15 means 555 and depth 16 means 565. Depths without a span format, whether smaller or
    // larger than these, give -1, which must not be used as an index.
    const int columns[] = {-1, -1, -1, Format555, Format565, Format24, Format32, -1};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(KvGfxFormatIndexOfDepth(depths[k]), columns[k]) << depths[k];
}

}  // namespace
