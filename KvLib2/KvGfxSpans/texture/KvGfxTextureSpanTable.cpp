/*
 * Defines the texture, alpha-mask and bump-map span routines and gathers their addresses and names
 * into constant arrays. Each slot list is expanded several times: once to define a function per
 * line that forwards to its family's Line template, then to fill a pointer array and a parallel
 * name array, so an index means the same routine in both. Members that no directory reads get
 * arrays of their own. A compile-time check at the end ties the mask and bump lists to the
 * functions that work out their slots.
 */
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"

#include "KvGfxSpans/texture/KvGfxTexSpanLine.h"
#include "KvGfxSpans/texture/KvGfxTexSpanTwins.h"

// The mask family has no format axis.
#define KV_GFX_TEX_SPAN_DEFINE(family, variant, format, cpu) \
    KV_GFX_MAP_SPAN_DEFINE_IN(KvGfxTexSpan, family, variant, format, cpu)
#define KV_GFX_MASK_SPAN_DEFINE(family, variant, format, cpu)                                         \
    KV_GFX_MAP_SPAN_SIGNATURE(family, variant, format, cpu)                                           \
    {                                                                                                 \
        return KvGfxTexSpan::family::Line<KV_GFX_SPAN_CPU(cpu)>(context, line, uStart, vStart, du, dv); \
    }
// Mode 4 lines arrive as ALIAS and are skipped, because their slots read the mode 3 routines: of a
// sub-table's 20 lines, 16 define a function and 4 do not.
KV_GFX_TEX_SPAN_SLOTS(KV_GFX_TEX_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)
KV_GFX_MASK_SPAN_SLOTS(KV_GFX_MASK_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)
KV_GFX_BUMP_SPAN_SLOTS(KV_GFX_TEX_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)
KV_GFX_TEX_SPAN_MEMBERS(KV_GFX_TEX_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)
KV_GFX_MASK_SPAN_MEMBERS(KV_GFX_MASK_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)
KV_GFX_BUMP_SPAN_MEMBERS(KV_GFX_TEX_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)

const KvGfxMapSpanRenderer KvGfxTexSpanTable[KvGfxTexSpanCount] = {KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_TEX_SPAN_SLOTS)};
const char* const KvGfxTexSpanNames[KvGfxTexSpanCount] = {KV_GFX_MAP_SPAN_NAMES(KV_GFX_TEX_SPAN_SLOTS)};
const KvGfxMapSpanRenderer KvGfxMaskSpanTable[KvGfxMaskSpanCount] = {KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_MASK_SPAN_SLOTS)};
const char* const KvGfxMaskSpanNames[KvGfxMaskSpanCount] = {KV_GFX_MAP_SPAN_NAMES(KV_GFX_MASK_SPAN_SLOTS)};
const KvGfxMapSpanRenderer KvGfxBumpSpanTable[KvGfxBumpSpanCount] = {KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_BUMP_SPAN_SLOTS)};
const char* const KvGfxBumpSpanNames[KvGfxBumpSpanCount] = {KV_GFX_MAP_SPAN_NAMES(KV_GFX_BUMP_SPAN_SLOTS)};
const KvGfxMapSpanRenderer KvGfxTexSpanMembers[KvGfxTexSpanMemberCount] = {KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_TEX_SPAN_MEMBERS)};
const char* const KvGfxTexSpanMemberNames[KvGfxTexSpanMemberCount] = {KV_GFX_MAP_SPAN_NAMES(KV_GFX_TEX_SPAN_MEMBERS)};
// One mask line plus four processors of four bump formats make the 17 entries, so the bump members
// start at index 1. The name array below has to join the two lists in the same order.
const KvGfxMapSpanRenderer KvGfxEffectSpanMembers[KvGfxEffectSpanMemberCount] = {
    KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_MASK_SPAN_MEMBERS) KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_BUMP_SPAN_MEMBERS)};
const char* const KvGfxEffectSpanMemberNames[KvGfxEffectSpanMemberCount] = {
    KV_GFX_MAP_SPAN_NAMES(KV_GFX_MASK_SPAN_MEMBERS) KV_GFX_MAP_SPAN_NAMES(KV_GFX_BUMP_SPAN_MEMBERS)};

namespace {

// The effect slot rules against their lists: the mask line of a slot is its directory's
// processor, the bump line of a slot its format column.
#define KV_GFX_MASK_SPAN_CPU(f, v, fmt, c) KV_GFX_SPAN_CPU(c)::variant,
constexpr KvGfxCpuVariant kMaskCpus[KvGfxMaskSpanCount] = {
    KV_GFX_MASK_SPAN_SLOTS(KV_GFX_MASK_SPAN_CPU, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MASK_SPAN_CPU)};
#define KV_GFX_BUMP_SPAN_FORMAT(f, v, fmt, c) KV_GFX_SPAN_FORMAT(fmt)::index,
constexpr int kBumpFormats[KvGfxBumpSpanCount] = {
    KV_GFX_BUMP_SPAN_SLOTS(KV_GFX_BUMP_SPAN_FORMAT, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_BUMP_SPAN_FORMAT)};

constexpr bool EffectSlotsWhereTheRulesPutThem()
{
    // A processor is turned into its directory and back into a slot, which must be the line's own
    // index: the 3DNow line is third, its directory is 2 and so is its slot. A Stub line here
    // would give directory -1 and stop the build.
    for (int i = 0; i < KvGfxMaskSpanCount; ++i)
        if (KvGfxMaskSpanSlot(KvGfxTexSpanDirectory(kMaskCpus[i])) != i)
            return false;
    // Holds only while the format lines stand in ascending column order from 0.
    for (int i = 0; i < KvGfxBumpSpanCount; ++i)
        if (KvGfxBumpSpanSlot(kBumpFormats[i]) != i)
            return false;
    return true;
}
static_assert(EffectSlotsWhereTheRulesPutThem(), "an effect slot line is not where its slot rule puts it");

}  // namespace
