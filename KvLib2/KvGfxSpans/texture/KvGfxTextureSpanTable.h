// The texture renderer table and the two effect tables beside it, as slot lists.
//
// KvGfxTexSpanTable: 17 sub-tables of 20 renderers, entry mode * 4 + format in each; a directory
// per processor names five sub-tables by kind (KvGfxTexSpanKind). KvGfxMaskSpanTable: the
// alpha-mask renderers by directory. KvGfxBumpSpanTable: the bump-map renderers by format.
//
// Every line names a routine by its tokens (KvGfxSpanSlots.h): the family token is the sub-table's
// kind (TexSpanNearest, TexSpanBilinear, ...), the variant its mode, then format and processor.
// The texture lists are products over the kinds' sub-tables and modes (every sub-table has the
// same twenty lines); the slot rules below are checked against them when this header compiles,
// so a line out of place does not build. Each SLOT line is its kind's Line<Mode, Format, Cpu> (the mask family:
// Line<Cpu>), described once in KvGfxTexSpanLine.h.
#pragma once

#include <array>

#include "KvGfxSpans/core/KvGfxMapSpanList.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

enum {
    KvGfxTexSpanSubTables = 17,
    KvGfxTexSpanSubTableSize = 20,
    KvGfxTexSpanCount = KvGfxTexSpanSubTables * KvGfxTexSpanSubTableSize,
    KvGfxTexSpanDirectories = 4,
    KvGfxTexSpanKinds = 5,
    KvGfxTexSpanModes = 5,
};

// The five sub-tables of a directory.
enum KvGfxTexSpanKind : int {
    KvGfxTexSpanNearest = 0,
    KvGfxTexSpanNearestOpacity = 1,
    KvGfxTexSpanTranslate = 2,
    KvGfxTexSpanTranslateOpacity = 3,
    KvGfxTexSpanBilinear = 4,
    // Filtered with a constant opacity: no directory has such a sub-table (a constant opacity is
    // served nearest whatever the filter), so its routines are members only.
    KvGfxTexSpanBilinearOpacity = 5,
};

// The policies the tokens name. A family token is the kind of its sub-tables; a variant token is
// the mode: which alpha planes the routine reads. Mode 4 is mode 3 asked for with the caller's
// both flag: its slots are aliases of mode 3.
namespace KvGfxTexSpan {

// A kind's routines: Line over the mode, format and processor policies (KvGfxTexSpanLine.h).
template <KvGfxTexSpanKind K>
struct TexSpanKind {
    static constexpr KvGfxTexSpanKind kind = K;
    template <class Mode, class Format, class Cpu>
    static LONG Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, float* du,
                     float* dv);
};
struct TexSpanNearest : TexSpanKind<KvGfxTexSpanNearest> {};
struct TexSpanNearestOpacity : TexSpanKind<KvGfxTexSpanNearestOpacity> {};
struct TexSpanTranslateNearest : TexSpanKind<KvGfxTexSpanTranslate> {};
struct TexSpanTranslateNearestOpacity : TexSpanKind<KvGfxTexSpanTranslateOpacity> {};
struct TexSpanBilinear : TexSpanKind<KvGfxTexSpanBilinear> {};
struct TexSpanBilinearOpacity : TexSpanKind<KvGfxTexSpanBilinearOpacity> {};
// The effect families; the mask family has no format axis.
struct MaskSpan {
    template <class Cpu>
    static LONG Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, float* du,
                     float* dv);
};
struct BumpSpan {
    template <class Mode, class Format, class Cpu>
    static LONG Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, float* du,
                     float* dv);
};

struct Policy { static constexpr int mode = 0; static constexpr bool sourceAlpha = false, destinationAlpha = false; };
struct PolicySrcAlpha { static constexpr int mode = 1; static constexpr bool sourceAlpha = true, destinationAlpha = false; };
struct PolicyDstAlpha { static constexpr int mode = 2; static constexpr bool sourceAlpha = false, destinationAlpha = true; };
struct PolicySrcDstAlpha { static constexpr int mode = 3; static constexpr bool sourceAlpha = true, destinationAlpha = true; };
struct PolicySrcDstAlphaBoth { static constexpr int mode = 4; static constexpr bool sourceAlpha = true, destinationAlpha = true; };

}  // namespace KvGfxTexSpan

// A kind's four modes of its own in the four formats (mode * 4 + format).
#define KV_GFX_TEX_SPAN_MODES(SLOT, kind, cpu)                                          \
    KV_GFX_SPAN_FORMATS(SLOT, kind, , cpu) KV_GFX_SPAN_FORMATS(SLOT, kind, SrcAlpha, cpu) \
    KV_GFX_SPAN_FORMATS(SLOT, kind, DstAlpha, cpu) KV_GFX_SPAN_FORMATS(SLOT, kind, SrcDstAlpha, cpu)
// A sub-table of 20: the four modes, then mode 4 (SrcDstAlphaBoth) reading mode 3's routines.
#define KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, kind, cpu) \
    KV_GFX_TEX_SPAN_MODES(SLOT, kind, cpu)                      \
    KV_GFX_SPAN_FORMATS_ALIAS(ALIAS, kind, SrcDstAlphaBoth, cpu, SrcDstAlpha, cpu)

// The 340 slots in table order, sub-table by sub-table: kind and processor.
#define KV_GFX_TEX_SPAN_SLOTS(SLOT, ALIAS, NONE, STUB)                                          \
    /* 0  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearest,                 X87)   \
    /* 1  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanBilinear,                X87)   \
    /* 2  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearest,        X87)   \
    /* 3  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearestOpacity,          X87)   \
    /* 4  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearestOpacity, X87)   \
    /* 5  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearest,                 MMX)   \
    /* 6  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearest,        MMX)   \
    /* 7  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearestOpacity,          MMX)   \
    /* 8  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearestOpacity, MMX)   \
    /* 9  */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearest,                 3DNow) \
    /* 10 */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearest,        3DNow) \
    /* 11 */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearestOpacity,          3DNow) \
    /* 12 */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearestOpacity, 3DNow) \
    /* 13 */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearest,                 SSE)   \
    /* 14 */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearest,        SSE)   \
    /* 15 */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanNearestOpacity,          SSE)   \
    /* 16 */ KV_GFX_TEX_SPAN_SUBTABLE_LINES(SLOT, ALIAS, TexSpanTranslateNearestOpacity, SSE)

// The directories in order (X87, MMX, 3DNow, SSE), each its five kinds in KvGfxTexSpanKind order:
// SUBTABLE(processor, kind) reads the sub-table of that kind and processor; SHARED(processor,
// kind, toProcessor) reads the one of toProcessor. Bilinear filtering has X87 routines only.
#define KV_GFX_TEX_SPAN_DIRECTORIES(SUBTABLE, SHARED) \
    SUBTABLE(X87,   TexSpanNearest) \
    SUBTABLE(X87,   TexSpanNearestOpacity) \
    SUBTABLE(X87,   TexSpanTranslateNearest) \
    SUBTABLE(X87,   TexSpanTranslateNearestOpacity) \
    SUBTABLE(X87,   TexSpanBilinear) \
    SUBTABLE(MMX,   TexSpanNearest) \
    SUBTABLE(MMX,   TexSpanNearestOpacity) \
    SUBTABLE(MMX,   TexSpanTranslateNearest) \
    SUBTABLE(MMX,   TexSpanTranslateNearestOpacity) \
    SHARED  (MMX,   TexSpanBilinear, X87) \
    SUBTABLE(3DNow, TexSpanNearest) \
    SUBTABLE(3DNow, TexSpanNearestOpacity) \
    SUBTABLE(3DNow, TexSpanTranslateNearest) \
    SUBTABLE(3DNow, TexSpanTranslateNearestOpacity) \
    SHARED  (3DNow, TexSpanBilinear, X87) \
    SUBTABLE(SSE,   TexSpanNearest) \
    SUBTABLE(SSE,   TexSpanNearestOpacity) \
    SUBTABLE(SSE,   TexSpanTranslateNearest) \
    SUBTABLE(SSE,   TexSpanTranslateNearestOpacity) \
    SHARED  (SSE,   TexSpanBilinear, X87)

// The alpha-mask renderers by directory; they touch only alpha bytes and have no format.
#define KV_GFX_MASK_SPAN_SLOTS(SLOT, ALIAS, NONE, STUB) \
    SLOT(MaskSpan, , , X87) \
    SLOT(MaskSpan, , , MMX) \
    SLOT(MaskSpan, , , 3DNow) \
    SLOT(MaskSpan, , , SSE)

// The bump-map renderers by format: X87 routines on every processor.
#define KV_GFX_BUMP_SPAN_SLOTS(SLOT, ALIAS, NONE, STUB) KV_GFX_SPAN_FORMATS(SLOT, BumpSpan, , X87)

enum { KvGfxMaskSpanCount = 4, KvGfxBumpSpanCount = 4 };

KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_TEX_SPAN_SLOTS)
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_MASK_SPAN_SLOTS)
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_BUMP_SPAN_SLOTS)

extern const KvGfxMapSpanRenderer KvGfxTexSpanTable[KvGfxTexSpanCount];
extern const char* const KvGfxTexSpanNames[KvGfxTexSpanCount];
extern const KvGfxMapSpanRenderer KvGfxMaskSpanTable[KvGfxMaskSpanCount];
extern const char* const KvGfxMaskSpanNames[KvGfxMaskSpanCount];
extern const KvGfxMapSpanRenderer KvGfxBumpSpanTable[KvGfxBumpSpanCount];
extern const char* const KvGfxBumpSpanNames[KvGfxBumpSpanCount];

// The members of the texture families that no directory reads, one line each, in kind and
// processor order: the empty processor slot of every kind (the translation kinds' is their MMX
// code, the others paint nothing), the bilinear members of the other processors (MMX filters
// with the packed arithmetic; 3DNow! and SSE hold the nearest code of their processor) and the
// filtered members with constant opacity of the x87 and MMX processors (the other processors'
// are the nearest opacity routines under a second name: KvGfxTexSpanTwins.h).
#define KV_GFX_TEX_SPAN_MEMBERS(SLOT, ALIAS, NONE, STUB)               \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanNearest,                 Stub)  \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanNearestOpacity,          Stub)  \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanTranslateNearest,        Stub)  \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanTranslateNearestOpacity, Stub)  \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanBilinear,                MMX)   \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanBilinear,                3DNow) \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanBilinear,                Stub)  \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanBilinear,                SSE)   \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanBilinearOpacity,         X87)   \
    KV_GFX_TEX_SPAN_MODES(SLOT, TexSpanBilinearOpacity,         MMX)

// The effect members no selection returns: the alpha mask's empty slot, and the bump map's other
// processors (the X87 code under their names) and empty slot.
#define KV_GFX_MASK_SPAN_MEMBERS(SLOT, ALIAS, NONE, STUB) \
    SLOT(MaskSpan, , , Stub)
#define KV_GFX_BUMP_SPAN_MEMBERS(SLOT, ALIAS, NONE, STUB)                            \
    KV_GFX_SPAN_FORMATS(SLOT, BumpSpan, , MMX) KV_GFX_SPAN_FORMATS(SLOT, BumpSpan, , 3DNow) \
    KV_GFX_SPAN_FORMATS(SLOT, BumpSpan, , Stub) KV_GFX_SPAN_FORMATS(SLOT, BumpSpan, , SSE)

enum { KvGfxTexSpanMemberCount = 160, KvGfxEffectSpanMemberCount = 17 };
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_TEX_SPAN_MEMBERS)
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_MASK_SPAN_MEMBERS)
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_BUMP_SPAN_MEMBERS)
extern const KvGfxMapSpanRenderer KvGfxTexSpanMembers[KvGfxTexSpanMemberCount];
extern const char* const KvGfxTexSpanMemberNames[KvGfxTexSpanMemberCount];
// The mask member first, then the bump members.
extern const KvGfxMapSpanRenderer KvGfxEffectSpanMembers[KvGfxEffectSpanMemberCount];
extern const char* const KvGfxEffectSpanMemberNames[KvGfxEffectSpanMemberCount];

// The renderer's name at a table index, e.g. "TexSpanNearestOpacitySrcDstAlpha565MMX"; empty
// outside the table.
inline const char* KvGfxTexSpanName(int index)
{
    return index >= 0 && index < KvGfxTexSpanCount ? KvGfxTexSpanNames[index] : "";
}

// What each line says, read from its tokens: the slot rules are checked against these, and the
// tests read them.
struct KvGfxTexSpanAxes {
    KvGfxTexSpanKind kind;
    int mode;
    int format;
    KvGfxCpuVariant cpu;
    int aliasMode;  // the line an ALIAS line reads (same kind); -1 for a routine of its own
    int aliasFormat;
    KvGfxCpuVariant aliasCpu;
};

#define KV_GFX_TEX_SPAN_AXES(f, v, fmt, c)                                                              \
    KvGfxTexSpanAxes{KvGfxTexSpan::f::kind, KV_GFX_SPAN_POLICY(KvGfxTexSpan, v)::mode,                   \
                     KV_GFX_SPAN_FORMAT(fmt)::index, KV_GFX_SPAN_CPU(c)::variant, -1, -1, KvGfxCpuX87},
#define KV_GFX_TEX_SPAN_ALIAS_AXES(f, v, fmt, c, toV, toFmt, toC)                                       \
    KvGfxTexSpanAxes{KvGfxTexSpan::f::kind, KV_GFX_SPAN_POLICY(KvGfxTexSpan, v)::mode,                   \
                     KV_GFX_SPAN_FORMAT(fmt)::index, KV_GFX_SPAN_CPU(c)::variant,                        \
                     KV_GFX_SPAN_POLICY(KvGfxTexSpan, toV)::mode, KV_GFX_SPAN_FORMAT(toFmt)::index,     \
                     KV_GFX_SPAN_CPU(toC)::variant},
inline constexpr KvGfxTexSpanAxes KvGfxTexSpanSlotAxes[KvGfxTexSpanCount] = {
    KV_GFX_TEX_SPAN_SLOTS(KV_GFX_TEX_SPAN_AXES, KV_GFX_TEX_SPAN_ALIAS_AXES, KV_GFX_TEX_SPAN_AXES,
                          KV_GFX_TEX_SPAN_AXES)};
inline constexpr KvGfxTexSpanAxes KvGfxTexSpanMemberAxes[KvGfxTexSpanMemberCount] = {
    KV_GFX_TEX_SPAN_MEMBERS(KV_GFX_TEX_SPAN_AXES, KV_GFX_TEX_SPAN_ALIAS_AXES, KV_GFX_TEX_SPAN_AXES,
                            KV_GFX_TEX_SPAN_AXES)};
#undef KV_GFX_TEX_SPAN_AXES
#undef KV_GFX_TEX_SPAN_ALIAS_AXES

struct KvGfxTexSpanDirectoryEntry {
    KvGfxCpuVariant cpu;         // the directory's processor
    KvGfxTexSpanKind kind;
    KvGfxCpuVariant readsCpu;    // the processor whose sub-table it reads
};
#define KV_GFX_TEX_SPAN_SUBTABLE(cpu, family) \
    KvGfxTexSpanDirectoryEntry{KV_GFX_SPAN_CPU(cpu)::variant, KvGfxTexSpan::family::kind, KV_GFX_SPAN_CPU(cpu)::variant},
#define KV_GFX_TEX_SPAN_SHARED(cpu, family, toCpu) \
    KvGfxTexSpanDirectoryEntry{KV_GFX_SPAN_CPU(cpu)::variant, KvGfxTexSpan::family::kind, KV_GFX_SPAN_CPU(toCpu)::variant},
inline constexpr KvGfxTexSpanDirectoryEntry KvGfxTexSpanDirectoryEntries[KvGfxTexSpanDirectories * KvGfxTexSpanKinds] = {
    KV_GFX_TEX_SPAN_DIRECTORIES(KV_GFX_TEX_SPAN_SUBTABLE, KV_GFX_TEX_SPAN_SHARED)};
#undef KV_GFX_TEX_SPAN_SUBTABLE
#undef KV_GFX_TEX_SPAN_SHARED

// The table's directory of a processor variant: the one place the processor numbering meets the
// directory numbering. -1 for the Stub variant, which has none.
constexpr int KvGfxTexSpanDirectory(KvGfxCpuVariant cpu)
{
    for (int d = 0; d < KvGfxTexSpanDirectories; ++d)
        if (KvGfxTexSpanDirectoryEntries[d * KvGfxTexSpanKinds].cpu == cpu)
            return d;
    return -1;
}

namespace KvGfxTexSpanLayout {

// The sub-table whose first line has this kind and processor, or -1.
constexpr int SubTableOf(KvGfxTexSpanKind kind, KvGfxCpuVariant cpu)
{
    for (int s = 0; s < KvGfxTexSpanCount; s += KvGfxTexSpanSubTableSize)
        if (KvGfxTexSpanSlotAxes[s].kind == kind && KvGfxTexSpanSlotAxes[s].cpu == cpu)
            return s / KvGfxTexSpanSubTableSize;
    return -1;
}

constexpr std::array<std::array<int, KvGfxTexSpanKinds>, KvGfxTexSpanDirectories> BuildDirectories()
{
    std::array<std::array<int, KvGfxTexSpanKinds>, KvGfxTexSpanDirectories> table{};
    for (int i = 0; i < KvGfxTexSpanDirectories * KvGfxTexSpanKinds; ++i) {
        const KvGfxTexSpanDirectoryEntry& e = KvGfxTexSpanDirectoryEntries[i];
        table[size_t(i / KvGfxTexSpanKinds)][size_t(i % KvGfxTexSpanKinds)] = SubTableOf(e.kind, e.readsCpu);
    }
    return table;
}

}  // namespace KvGfxTexSpanLayout

// Sub-table numbers by directory and kind, read from the two lists.
inline constexpr std::array<std::array<int, KvGfxTexSpanKinds>, KvGfxTexSpanDirectories> KvGfxTexSpanCpuTable =
    KvGfxTexSpanLayout::BuildDirectories();

// The sub-table kind of a request: translation-only placement wins over a constant opacity, and a
// constant opacity over the filter (0 nearest, 1 bilinear); -1 for any other filter.
constexpr int KvGfxTexSpanKindOf(bool translationOnly, bool constantOpacity, LONG filter)
{
    if (translationOnly)
        return constantOpacity ? KvGfxTexSpanTranslateOpacity : KvGfxTexSpanTranslate;
    if (constantOpacity)
        return KvGfxTexSpanNearestOpacity;
    return filter == 0 ? KvGfxTexSpanNearest : filter == 1 ? KvGfxTexSpanBilinear : -1;
}

// The mode of the alpha planes present; the both flag counts only with both planes.
constexpr int KvGfxTexSpanModeOf(bool textureAlpha, bool destAlpha, bool both)
{
    return destAlpha ? (textureAlpha ? (both ? 4 : 3) : 2) : (textureAlpha ? 1 : 0);
}

// The slot of a renderer by directory, kind, mode and format column; -1 outside the table.
constexpr int KvGfxTexSpanSlot(int directory, int kind, int mode, int format)
{
    if (directory < 0 || directory >= KvGfxTexSpanDirectories || kind < 0 || kind >= KvGfxTexSpanKinds ||
        mode < 0 || mode >= KvGfxTexSpanModes || format < 0 || format > 3)
        return -1;
    return KvGfxTexSpanCpuTable[size_t(directory)][size_t(kind)] * KvGfxTexSpanSubTableSize + mode * 4 + format;
}

// The alpha-mask slot of a directory, the bump-map slot of a format column; -1 outside.
constexpr int KvGfxMaskSpanSlot(int directory)
{
    return directory >= 0 && directory < KvGfxMaskSpanCount ? directory : -1;
}
constexpr int KvGfxBumpSpanSlot(int format) { return format >= 0 && format < KvGfxBumpSpanCount ? format : -1; }

namespace KvGfxTexSpanLayout {

constexpr bool EverySlotWhereTheRulePutsIt()
{
    for (int s = 0; s < KvGfxTexSpanCount; ++s) {
        const KvGfxTexSpanAxes& a = KvGfxTexSpanSlotAxes[s];
        if (KvGfxTexSpanSlot(KvGfxTexSpanDirectory(a.cpu), a.kind, a.mode, a.format) != s)
            return false;
        if (a.aliasMode >= 0 &&
            KvGfxTexSpanSlot(KvGfxTexSpanDirectory(a.aliasCpu), a.kind, a.aliasMode, a.aliasFormat) < 0)
            return false;
    }
    return true;
}

constexpr bool DirectoriesInKindOrder()
{
    for (int i = 0; i < KvGfxTexSpanDirectories * KvGfxTexSpanKinds; ++i) {
        const KvGfxTexSpanDirectoryEntry& e = KvGfxTexSpanDirectoryEntries[i];
        if (e.kind != i % KvGfxTexSpanKinds || e.cpu != KvGfxTexSpanDirectoryEntries[i - i % KvGfxTexSpanKinds].cpu ||
            SubTableOf(e.kind, e.readsCpu) < 0)
            return false;
    }
    return true;
}

static_assert(DirectoriesInKindOrder(), "a directory line names a kind out of order or a sub-table that is not there");
static_assert(EverySlotWhereTheRulePutsIt(), "a texture slot line is not where KvGfxTexSpanSlot puts it");

}  // namespace KvGfxTexSpanLayout
