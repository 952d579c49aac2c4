// The texture, effect and gradient renderer tables: every slot's name against the layout as the
// renderers' callers know it, aliases against their targets, and the selection rules over every
// forced processor.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "KvGfxSpans/gradient/KvGfxGradientSpanTable.h"
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "platform/win32/KvWinCpu.h"

namespace {

// Indexed by KvGfxCpuVariant, so the order must follow that enum. Stub sits between 3DNow and SSE
// here, although the texture directories give Stub no number.
const char* const kCpuNames[] = {"X87", "MMX", "3DNow", "Stub", "SSE"};

// The sub-tables in table order, written out as the texture mapper's callers rely on them.
struct SubTable {
    // The part of the routine name after "TexSpan". The same text recurs for several processors,
    // so only variant and cpu together identify a sub-table.
    const char* variant;
    KvGfxTexSpanKind kind;
    KvGfxCpuVariant cpu;
};
// The position in this array is the sub-table number. Bilinear appears once, at 1 among the five
// X87 entries; the other processors have four entries each, which puts MMX at 5, 3DNow at 9 and
// SSE at 13.
const SubTable kSubTables[KvGfxTexSpanSubTables] = {
    {"Nearest", KvGfxTexSpanNearest, KvGfxCpuX87},
    {"Bilinear", KvGfxTexSpanBilinear, KvGfxCpuX87},
    {"TranslateNearest", KvGfxTexSpanTranslate, KvGfxCpuX87},
    {"NearestOpacity", KvGfxTexSpanNearestOpacity, KvGfxCpuX87},
    {"TranslateNearestOpacity", KvGfxTexSpanTranslateOpacity, KvGfxCpuX87},
    {"Nearest", KvGfxTexSpanNearest, KvGfxCpuMMX},
    {"TranslateNearest", KvGfxTexSpanTranslate, KvGfxCpuMMX},
    {"NearestOpacity", KvGfxTexSpanNearestOpacity, KvGfxCpuMMX},
    {"TranslateNearestOpacity", KvGfxTexSpanTranslateOpacity, KvGfxCpuMMX},
    {"Nearest", KvGfxTexSpanNearest, KvGfxCpu3DNow},
    {"TranslateNearest", KvGfxTexSpanTranslate, KvGfxCpu3DNow},
    {"NearestOpacity", KvGfxTexSpanNearestOpacity, KvGfxCpu3DNow},
    {"TranslateNearestOpacity", KvGfxTexSpanTranslateOpacity, KvGfxCpu3DNow},
    {"Nearest", KvGfxTexSpanNearest, KvGfxCpuSSE},
    {"TranslateNearest", KvGfxTexSpanTranslate, KvGfxCpuSSE},
    {"NearestOpacity", KvGfxTexSpanNearestOpacity, KvGfxCpuSSE},
    {"TranslateNearestOpacity", KvGfxTexSpanTranslateOpacity, KvGfxCpuSSE},
};
// Indexed by mode. Modes 3 and 4 spell the same part because they share a routine, so two slots of
// a sub-table carry the same name and a name alone does not give back a slot.
const char* const kModeParts[KvGfxTexSpanModes] = {"", "SrcAlpha", "DstAlpha", "SrcDstAlpha", "SrcDstAlpha"};
// The position is the shape number, and each shape takes eight consecutive slots: Box is shape 1
// and owns slots 8 to 15, then 80 to 87 with opacity.
const char* const kShapes[KvGfxGradSpanShapes] = {"Linear", "Box",    "Radial", "Angular",     "AngleSine",
                                                  "Spiral", "Twirl", "Rings",  "SquaredRings"};

// Rebuilds the expected name from the slot number by arithmetic alone, without asking the tables,
// so a table row in the wrong place shows up as a name mismatch.
std::string GradName(int slot, KvGfxCpuVariant cpu)
{
    // Slot 79 gives opacity 1, shape 7 / 8 = 0, alpha 7 / 4 = 1 and format 3, hence
    // GradSpanLinearOpacityDstAlpha32 plus the processor.
    const int opacity = slot / 72, shape = slot % 72 / 8, alpha = slot % 8 / 4, format = slot % 4;
    return std::string("GradSpan") + kShapes[shape] + (opacity ? "Opacity" : "") + (alpha ? "DstAlpha" : "") +
           KvGfxFormatNames[format] + kCpuNames[cpu];
}

// Routines of their own must be distinct functions: a slot that shared another's routine without
// an alias line would be a second name for one body, or a body bound to the wrong name.
template <class Entry>
void ExpectDistinct(const std::vector<Entry>& routines, const char* table)
{
    // The set folds equal pointers together, so its size falls below the vector's as soon as one
    // routine is listed twice. Callers must leave intended aliases out of the list.
    std::set<Entry> seen(routines.begin(), routines.end());
    EXPECT_EQ(seen.size(), routines.size()) << table;
    EXPECT_EQ(seen.count(nullptr), 0u) << table;
    EXPECT_EQ(seen.count(&KvGfxMapSpanStub), 0u) << table;
}

// Takes each slot number apart, compares the name and the recorded axes with the result, and
// collects the routines that are not aliases for the distinctness check.
TEST(KvGfxMapSpanTables, TextureSlotsNamedAndPlacedByTheLayout)
{
    std::vector<KvGfxMapSpanRenderer> own;
    for (int s = 0; s < KvGfxTexSpanCount; ++s) {
        const SubTable& t = kSubTables[s / KvGfxTexSpanSubTableSize];
        const int mode = s % KvGfxTexSpanSubTableSize / 4, format = s % 4;
        // Slot 153 with sub-tables of 20: 153 / 20 = 7 is the MMX NearestOpacity entry, the
        // remainder 13 gives mode 3 and format 1, so the name is
        // TexSpanNearestOpacitySrcDstAlpha565MMX.
        const std::string want =
            std::string("TexSpan") + t.variant + kModeParts[mode] + KvGfxFormatNames[format] + kCpuNames[t.cpu];
        EXPECT_EQ(want, KvGfxTexSpanName(s)) << s;
        const KvGfxTexSpanAxes& a = KvGfxTexSpanSlotAxes[s];
        EXPECT_EQ(a.kind, t.kind) << s;
        EXPECT_EQ(a.mode, mode) << s;
        EXPECT_EQ(a.format, format) << s;
        EXPECT_EQ(a.cpu, t.cpu) << s;
        // Mode 4 is mode 3 under the both flag: the same routine, not a copy.
        EXPECT_EQ(a.aliasMode >= 0, mode == 4) << s;
        // Four formats per mode, so s - 4 is the same format under mode 3. These slots stay out of
        // own, where they would count as duplicates.
        if (mode == 4)
            EXPECT_EQ(KvGfxTexSpanTable[s], KvGfxTexSpanTable[s - 4]) << want;
        else
            own.push_back(KvGfxTexSpanTable[s]);
    }
    ExpectDistinct(own, "texture");
    // One past the last slot and -1 are the nearest numbers outside the table, so the name lookup
    // has to check both ends before it indexes.
    EXPECT_STREQ(KvGfxTexSpanName(KvGfxTexSpanCount), "");
    EXPECT_STREQ(KvGfxTexSpanName(-1), "");
}

// Each row is a directory and each column a kind; the value is a position in kSubTables. The kinds
// are numbered in another order than the sub-tables, so the values do not simply count up, and the
// last column is 1 in every row.
TEST(KvGfxMapSpanTables, DirectoriesShareTheOneBilinearSubTable)
{
    //                                   nearest, +opacity, translate, translate+opacity, bilinear
    const int want[KvGfxTexSpanDirectories][KvGfxTexSpanKinds] = {
        {0, 3, 2, 4, 1}, {5, 7, 6, 8, 1}, {9, 11, 10, 12, 1}, {13, 15, 14, 16, 1}};
    for (int d = 0; d < KvGfxTexSpanDirectories; ++d)
        for (int k = 0; k < KvGfxTexSpanKinds; ++k)
            EXPECT_EQ(KvGfxTexSpanCpuTable[size_t(d)][size_t(k)], want[d][k]) << d << " " << k;
    // Directories skip Stub, so SSE is directory 3 although it is the fifth processor name. A
    // variant must go through this mapping and not be used as a directory directly.
    const struct {
        KvGfxCpuVariant cpu;
        int directory;
    } numbering[] = {{KvGfxCpuX87, 0}, {KvGfxCpuMMX, 1}, {KvGfxCpu3DNow, 2}, {KvGfxCpuStub, -1}, {KvGfxCpuSSE, 3}};
    for (const auto& n : numbering)
        EXPECT_EQ(KvGfxTexSpanDirectory(n.cpu), n.directory) << kCpuNames[n.cpu];
}

TEST(KvGfxMapSpanTables, EffectSlotsByDirectoryAndFormat)
{
    const char* const masks[KvGfxMaskSpanCount] = {"MaskSpanX87", "MaskSpanMMX", "MaskSpan3DNow", "MaskSpanSSE"};
    std::vector<KvGfxMapSpanRenderer> own;
    // Masks have one routine per directory, so slot and directory are the same number. Bump
    // routines below exist for X87 only and are numbered by format.
    for (int i = 0; i < KvGfxMaskSpanCount; ++i) {
        EXPECT_STREQ(KvGfxMaskSpanNames[i], masks[i]);
        EXPECT_EQ(KvGfxMaskSpanSlot(i), i);
        own.push_back(KvGfxMaskSpanTable[i]);
    }
    for (int f = 0; f < KvGfxBumpSpanCount; ++f) {
        EXPECT_EQ(std::string("BumpSpan") + KvGfxFormatNames[f] + "X87", KvGfxBumpSpanNames[f]);
        EXPECT_EQ(KvGfxBumpSpanSlot(f), f);
        own.push_back(KvGfxBumpSpanTable[f]);
    }
    // Adds every texture slot, aliases included. The set below folds each alias into its target,
    // which the expected count has to allow for.
    for (KvGfxMapSpanRenderer r : KvGfxTexSpanTable)
        own.push_back(r);
    // The texture table's own routines once each, then the effects: all distinct.
    std::set<KvGfxMapSpanRenderer> unique(own.begin(), own.end());
    // The 68 are the mode 4 aliases: 17 sub-tables times 4 formats. Any routine shared between
    // masks, bumps and textures would make the set smaller than this.
    EXPECT_EQ(unique.size(), size_t(KvGfxMaskSpanCount + KvGfxBumpSpanCount + KvGfxTexSpanCount - 68));
    EXPECT_EQ(KvGfxMaskSpanSlot(4), -1);
    EXPECT_EQ(KvGfxBumpSpanSlot(-1), -1);
}

// Checks the slot formula in both directions, from axes to slot and back, then ties each slot to
// its member for the four processors other than X87.
TEST(KvGfxMapSpanTables, GradientSlotsAndProcessorMembers)
{
    std::vector<KvGfxMapSpanRenderer> own;
    for (int s = 0; s < KvGfxGradSpanCount; ++s) {
        EXPECT_EQ(GradName(s, KvGfxCpuX87), KvGfxGradSpanName(s)) << s;
        const KvGfxGradSpanAxes& a = KvGfxGradSpanSlotAxes[s];
        EXPECT_EQ(s, (a.opacity ? 72 : 0) + a.shape * 8 + (a.destAlpha ? 4 : 0) + a.format);
        EXPECT_EQ(KvGfxGradSpanSlot(a.shape, a.destAlpha, a.opacity, a.format), s);
        own.push_back(KvGfxGradSpanTable[s]);
        for (KvGfxCpuVariant cpu : {KvGfxCpuMMX, KvGfxCpu3DNow, KvGfxCpuStub, KvGfxCpuSSE}) {
            const int m = KvGfxGradSpanMemberIndex(cpu, s);
            // Must stop the test here, since m indexes the member arrays below and a negative
            // index would read outside them.
            ASSERT_GE(m, 0);
            if (cpu == KvGfxCpuStub) {
                EXPECT_EQ(GradName(s, cpu), KvGfxGradSpanMemberNames[m]);
                // Stub members go into the same list as the X87 routines, so the final check also
                // proves that no Stub routine is an X87 one.
                own.push_back(KvGfxGradSpanMembers[m]);
            } else {
                // The other processors' members are the X87 routine under their own names.
                EXPECT_EQ(KvGfxGradSpanMembers[m], KvGfxGradSpanTable[s]) << GradName(s, cpu);
                EXPECT_EQ(GradName(s, cpu), KvGfxGradSpanMemberNames[m]);
            }
        }
    }
    ExpectDistinct(own, "gradient");
    // X87 routines live in the slot table itself and have no member index, which is why the loop
    // above leaves X87 out.
    EXPECT_EQ(KvGfxGradSpanMemberIndex(KvGfxCpuX87, 0), -1);
    EXPECT_EQ(KvGfxGradSpanSlot(9, false, false, 0), -1);
    EXPECT_EQ(KvGfxGradSpanSlot(0, false, false, -1), -1);
}

// Every gradient member is found by its name: shape, mode, format and processor. The MMX, 3DNow
// and SSE members run the X87 routine of their behaviour, the Stub members routines of their own.
TEST(KvGfxMapSpanTables, EveryGradientMemberIsFoundByItsName)
{
    // Bit 0 of the mode is destination alpha and modes 2 and 3 have opacity, matching the
    // arguments passed to KvGfxGradSpanSlot below. Reordering these strings would break that
    // pairing.
    const char* const modes[] = {"", "DstAlpha", "Opacity", "OpacityDstAlpha"};
    const char* const formats[] = {"555", "565", "24", "32"};
    const char* const cpus[] = {"X87", "MMX", "3DNow", "Stub", "SSE"};
    int found = 0;
    for (int shape = 0; shape < KvGfxGradSpanShapes; ++shape)
        for (int mode = 0; mode < 4; ++mode)
            for (int format = 0; format < 4; ++format) {
                const int slot = KvGfxGradSpanSlot(shape, mode & 1, mode >= 2, format);
                ASSERT_GE(slot, 0);
                const KvGfxMapSpanRenderer x87 = KvGfxGradSpanTable[slot];
                for (const char* cpu : cpus) {
                    const std::string name = std::string("GradSpan") + kShapes[shape] + modes[mode] + formats[format] + cpu;
                    const KvGfxMapSpanRenderer routine = KvGfxGradSpanFind(name.c_str());
                    ASSERT_NE(routine, nullptr) << name;
                    if (std::string(cpu) == "Stub")
                        EXPECT_NE(routine, x87) << name;
                    else
                        EXPECT_EQ(routine, x87) << name;
                    ++found;
                }
            }
    // Five processor names for each slot. The count guards against the loops covering fewer
    // combinations than the table holds.
    EXPECT_EQ(found, 5 * KvGfxGradSpanCount);
    EXPECT_STREQ(KvGfxGradSpanMemberNames[KvGfxGradSpanMemberIndex(KvGfxCpuMMX, 79)],
                 "GradSpanLinearOpacityDstAlpha32MMX");
    // A name without its processor suffix is no match: the lookup wants the whole name and does
    // not fall back to X87.
    EXPECT_EQ(KvGfxGradSpanFind("GradSpanLinearOpacityDstAlpha32"), nullptr);
    // X87 names are found too, although they have no member index. Slot 3 is shape 0 without
    // opacity or destination alpha, format 3.
    EXPECT_EQ(KvGfxGradSpanFind("GradSpanLinear32X87"), KvGfxGradSpanTable[3]);
    EXPECT_EQ(KvGfxGradSpanFind(""), nullptr);
    EXPECT_EQ(KvGfxGradSpanFind(nullptr), nullptr);
}

TEST(KvGfxMapSpanTables, StubSlotsWalkTheRunsAndPaintNothing)
{
    // The two rows get different fill patterns, so a write to either one, or a copy from one to
    // the other, changes the comparison at the end.
    std::vector<BYTE> row(64, 0x5A), alphaRow(64, 0xA5), coverage(64, 128);
    KvGfxSpan runs[] = {{0, 3, KV_SPAN_FULL}, {5, 5, KV_SPAN_FULL}, {0, 10, 7}, {8, 12, KV_SPAN_COVERAGE}};
    KvGfxScanLine line{coverage.data(), 0, runs, 4};
    KvGfxMapRenderContext ctx;
    ctx.destRow = row.data();
    ctx.destAlphaRow = alphaRow.data();
    ctx.texBits = ctx.texAlphaBits = coverage.data();
    ctx.uMax = ctx.vMax = 1;
    float du = 1, dv = 0;
    // Every table slot has its routine; the stub is for tables still being written.
    std::vector<KvGfxMapSpanRenderer> all;
    const LONG walked = KvGfxMapSpanStub(&ctx, &line, 0, 0, &du, &dv);
    for (KvGfxMapSpanRenderer r : all)
        ASSERT_EQ(r(&ctx, &line, 0, 0, &du, &dv), walked);
    EXPECT_EQ(row, std::vector<BYTE>(64, 0x5A));
    EXPECT_EQ(alphaRow, std::vector<BYTE>(64, 0xA5));
}

TEST(KvGfxMapSpanTables, TextureRuleTranslationOverOpacityOverFilterThenPlanes)
{
    // Filter 7 appears with translation and with opacity to show that the filter is ignored there.
    // Only when both are absent does it decide: 0 is nearest, 1 is bilinear and 2 has no kind.
    const struct {
        bool translate, opacity;
        LONG filter;
        int kind;
    } kinds[] = {
        {true, true, 1, KvGfxTexSpanTranslateOpacity}, {true, false, 1, KvGfxTexSpanTranslate},
        {true, false, 7, KvGfxTexSpanTranslate},       {false, true, 1, KvGfxTexSpanNearestOpacity},
        {false, true, 7, KvGfxTexSpanNearestOpacity},  {false, false, 0, KvGfxTexSpanNearest},
        {false, false, 1, KvGfxTexSpanBilinear},       {false, false, 2, -1},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(KvGfxTexSpanKindOf(k.translate, k.opacity, k.filter), k.kind) << k.translate << k.opacity << k.filter;
    // Mode by the planes present; the both flag counts only with both.
    EXPECT_EQ(KvGfxTexSpanModeOf(false, false, true), 0);
    EXPECT_EQ(KvGfxTexSpanModeOf(true, false, true), 1);
    EXPECT_EQ(KvGfxTexSpanModeOf(false, true, true), 2);
    EXPECT_EQ(KvGfxTexSpanModeOf(true, true, false), 3);
    EXPECT_EQ(KvGfxTexSpanModeOf(true, true, true), 4);
    // Directory 1 with this kind is sub-table 7, and 7 * 20 + 3 * 4 + 1 = 153.
    EXPECT_EQ(KvGfxTexSpanSlot(1, KvGfxTexSpanNearestOpacity, 3, 1), 153);  // ...SrcDstAlpha565MMX
    // Each row puts a single index out of range, so each bound is tested by itself. A directory or
    // kind of -1, as the functions above return for no match, therefore carries through as -1.
    for (const auto& bad : {std::array<int, 4>{-1, 0, 0, 0}, {4, 0, 0, 0}, {0, -1, 0, 0}, {0, 5, 0, 0},
                            {0, 0, 5, 0}, {0, 0, 0, 4}, {0, 0, 0, -1}})
        EXPECT_EQ(KvGfxTexSpanSlot(bad[0], bad[1], bad[2], bad[3]), -1);
}

TEST(KvGfxMapSpanTables, EachForcedProcessorReadsItsDirectory)
{
    const struct {
        KvForcedProcessor processor;
        const char* cpu;
    } cases[] = {{KvProcessorX87, "X87"}, {KvProcessorMMX, "MMX"}, {KvProcessor3DNow, "3DNow"}, {KvProcessorSSE, "SSE"}};
    for (const auto& c : cases) {
        // Declared inside the loop body, so it is in force while KvGfxSpanVariant runs below and
        // is destroyed before the next processor is forced.
        KvForcedProcessorScope forced(c.processor);
        const int d = KvGfxTexSpanDirectory(KvGfxSpanVariant());
        ASSERT_GE(d, 0) << c.cpu;
        for (int k = 0; k < KvGfxTexSpanKinds; ++k)
            for (int mode = 0; mode < KvGfxTexSpanModes; ++mode)
                for (int f = 0; f < 4; ++f) {
                    const int s = KvGfxTexSpanSlot(d, k, mode, f);
                    ASSERT_GE(s, 0);
                    // The name ends in the forced processor, except bilinear, which is X87 everywhere.
                    const std::string name = KvGfxTexSpanName(s);
                    // The bilinear column points to the X87 sub-table in every directory, so the
                    // forced processor must not appear in those names.
                    const std::string cpu = k == KvGfxTexSpanBilinear ? "X87" : c.cpu;
                    EXPECT_EQ(name.substr(name.size() - cpu.size()), cpu) << name;
                    EXPECT_NE(name.find(kModeParts[mode]), std::string::npos) << name;
                    // Format and processor are searched as one piece, such as 565MMX, so the
                    // format has to stand directly before the suffix.
                    EXPECT_NE(name.find(std::string(KvGfxFormatNames[f]) + cpu), std::string::npos) << name;
                }
        // The texture directory doubles as the mask slot, so one processor choice selects both
        // tables.
        EXPECT_EQ(std::string("MaskSpan") + c.cpu, KvGfxMaskSpanNames[KvGfxMaskSpanSlot(d)]);
    }
}

}  // namespace
