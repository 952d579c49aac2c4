// The gradient renderer table as a slot list: 144 renderers at
// opacity * 72 + shape * 8 + (destination alpha ? 4 : 0) + format. Every slot is the X87 member of
// its behaviour: the gradient renderers make no processor choice.
//
// A line's family token is the shape (GradSpanRadial), its variant the mode (Opacity, DstAlpha,
// OpacityDstAlpha or none), then format and processor (KvGfxSpanSlots.h). The table has no
// irregular line, so the lists are products over the axes; the slot rule below is checked against
// them when this header compiles.
#pragma once

#include "KvGfxSpans/core/KvGfxMapSpanList.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"
#include "KvGfxSpans/gradient/KvGfxGradientDescriptor.h"

enum { KvGfxGradSpanCount = 144, KvGfxGradSpanShapes = 9 };

// The policies the tokens name: a family token is a shape, a variant token the weighting.
namespace KvGfxGradSpan {

// A shape token names its ramp position; Line is the one gradient pipeline over that position
// (KvGfxGradSpanPipeline.h), so every routine of a shape differs from the others only in its
// mode, format and processor tokens.
template <KvGfxGradientShape kShape>
struct Shape {
    static constexpr KvGfxGradientShape shape = kShape;
    template <class Mode, class Format, class Cpu>
    static LONG Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, float* du,
                     float* dv);
};
struct GradSpanLinear : Shape<KvGfxGradientLinear> {};
struct GradSpanBox : Shape<KvGfxGradientBox> {};
struct GradSpanRadial : Shape<KvGfxGradientRadial> {};
struct GradSpanAngular : Shape<KvGfxGradientAngular> {};
struct GradSpanAngleSine : Shape<KvGfxGradientAngleSine> {};
struct GradSpanSpiral : Shape<KvGfxGradientSpiral> {};
struct GradSpanTwirl : Shape<KvGfxGradientTwirl> {};
struct GradSpanRings : Shape<KvGfxGradientRings> {};
struct GradSpanSquaredRings : Shape<KvGfxGradientSquaredRings> {};

struct Policy { static constexpr bool opacity = false, destinationAlpha = false; };
struct PolicyDstAlpha { static constexpr bool opacity = false, destinationAlpha = true; };
struct PolicyOpacity { static constexpr bool opacity = true, destinationAlpha = false; };
struct PolicyOpacityDstAlpha { static constexpr bool opacity = true, destinationAlpha = true; };

}  // namespace KvGfxGradSpan

// The 144 behaviours in table order, for one processor: constant opacity (none, then Opacity),
// shape, destination alpha (none, then DstAlpha), format. FORMATS(LINE, shape, mode, cpu) writes
// the four format lines of one shape and mode.
#define KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, shape, opacity, cpu) \
    FORMATS(LINE, shape, opacity, cpu) FORMATS(LINE, shape, opacity##DstAlpha, cpu)
#define KV_GFX_GRAD_SPAN_SHAPES(FORMATS, LINE, opacity, cpu)                     \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanLinear, opacity, cpu)          \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanBox, opacity, cpu)             \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanRadial, opacity, cpu)          \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanAngular, opacity, cpu)         \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanAngleSine, opacity, cpu)       \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanSpiral, opacity, cpu)          \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanTwirl, opacity, cpu)           \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanRings, opacity, cpu)           \
    KV_GFX_GRAD_SPAN_MODES(FORMATS, LINE, GradSpanSquaredRings, opacity, cpu)
#define KV_GFX_GRAD_SPAN_BEHAVIOURS(FORMATS, LINE, cpu) \
    KV_GFX_GRAD_SPAN_SHAPES(FORMATS, LINE, , cpu) KV_GFX_GRAD_SPAN_SHAPES(FORMATS, LINE, Opacity, cpu)

// A processor's lines of one shape and mode: routines of its own, or the X87 routine of the slot.
#define KV_GFX_GRAD_SPAN_OWN(SLOT, shape, mode, cpu) KV_GFX_SPAN_FORMATS(SLOT, shape, mode, cpu)
#define KV_GFX_GRAD_SPAN_X87(ALIAS, shape, mode, cpu) KV_GFX_SPAN_FORMATS_ALIAS(ALIAS, shape, mode, cpu, mode, X87)

// The 144 slots in table order: SLOT(shape, mode, format, X87).
#define KV_GFX_GRAD_SPAN_SLOTS(SLOT, ALIAS, NONE, STUB) KV_GFX_GRAD_SPAN_BEHAVIOURS(KV_GFX_GRAD_SPAN_OWN, SLOT, X87)

// The members of the other processors, in no table: for MMX, 3DNow, Stub and SSE in that order,
// the 144 behaviours in table order. The MMX members are the X87 code and the 3DNow and SSE members
// give its pixels, so all three are the X87 routine; the Stub members are routines of their own
// that walk the runs, set each run up and paint nothing.
#define KV_GFX_GRAD_SPAN_MEMBERS(SLOT, ALIAS, NONE, STUB)            \
    KV_GFX_GRAD_SPAN_BEHAVIOURS(KV_GFX_GRAD_SPAN_X87, ALIAS, MMX)   \
    KV_GFX_GRAD_SPAN_BEHAVIOURS(KV_GFX_GRAD_SPAN_X87, ALIAS, 3DNow) \
    KV_GFX_GRAD_SPAN_BEHAVIOURS(KV_GFX_GRAD_SPAN_OWN, SLOT, Stub)   \
    KV_GFX_GRAD_SPAN_BEHAVIOURS(KV_GFX_GRAD_SPAN_X87, ALIAS, SSE)

KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_GRAD_SPAN_SLOTS)
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_GRAD_SPAN_MEMBERS)

extern const KvGfxMapSpanRenderer KvGfxGradSpanTable[KvGfxGradSpanCount];
// "GradSpanRadialOpacity32X87" and the like, in table order.
extern const char* const KvGfxGradSpanNames[KvGfxGradSpanCount];

enum { KvGfxGradSpanMemberCount = 4 * KvGfxGradSpanCount };
extern const KvGfxMapSpanRenderer KvGfxGradSpanMembers[KvGfxGradSpanMemberCount];
// Each member's own name ("GradSpanLinearOpacityDstAlpha32MMX"), the members that share the X87
// routine too.
extern const char* const KvGfxGradSpanMemberNames[KvGfxGradSpanMemberCount];

// The routine of the member of that name, table slot or processor member; null for a name that
// is none.
KvGfxMapSpanRenderer KvGfxGradSpanFind(const char* name);

// The renderer's name at a table index; empty outside the table.
inline const char* KvGfxGradSpanName(int index)
{
    return index >= 0 && index < KvGfxGradSpanCount ? KvGfxGradSpanNames[index] : "";
}

// What each line says, read from its tokens.
struct KvGfxGradSpanAxes {
    KvGfxGradientShape shape;
    bool opacity;
    bool destAlpha;
    int format;
    KvGfxCpuVariant cpu;
};
#define KV_GFX_GRAD_SPAN_AXES(f, v, fmt, c)                                                             \
    KvGfxGradSpanAxes{KvGfxGradSpan::f::shape, KV_GFX_SPAN_POLICY(KvGfxGradSpan, v)::opacity,            \
                      KV_GFX_SPAN_POLICY(KvGfxGradSpan, v)::destinationAlpha, KV_GFX_SPAN_FORMAT(fmt)::index, \
                      KV_GFX_SPAN_CPU(c)::variant},
#define KV_GFX_GRAD_SPAN_ALIAS_AXES(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    KV_GFX_GRAD_SPAN_AXES(family, variant, format, cpu)
inline constexpr KvGfxGradSpanAxes KvGfxGradSpanSlotAxes[KvGfxGradSpanCount] = {KV_GFX_GRAD_SPAN_SLOTS(
    KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_ALIAS_AXES, KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_AXES)};
inline constexpr KvGfxGradSpanAxes KvGfxGradSpanMemberAxes[KvGfxGradSpanMemberCount] = {KV_GFX_GRAD_SPAN_MEMBERS(
    KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_ALIAS_AXES, KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_AXES)};
#undef KV_GFX_GRAD_SPAN_AXES
#undef KV_GFX_GRAD_SPAN_ALIAS_AXES

// The slot of a renderer by shape (0..8), mode and format column; -1 for a shape outside the
// table (they come from saved records) or a format without a column.
constexpr int KvGfxGradSpanSlot(LONG shape, bool destAlpha, bool constantOpacity, int format)
{
    if (shape < 0 || shape >= KvGfxGradSpanShapes || format < 0 || format > 3)
        return -1;
    return (constantOpacity ? 72 : 0) + int(shape) * 8 + (destAlpha ? 4 : 0) + format;
}

// The member of a behaviour (its table slot) for a processor other than X87, whose member is the
// table's; -1 for X87 or a slot outside the table.
constexpr int KvGfxGradSpanMemberIndex(KvGfxCpuVariant cpu, int slot)
{
    if (cpu <= KvGfxCpuX87 || cpu > KvGfxCpuSSE || slot < 0 || slot >= KvGfxGradSpanCount)
        return -1;
    return (int(cpu) - 1) * KvGfxGradSpanCount + slot;
}

namespace KvGfxGradSpanLayout {

constexpr bool EveryMemberWhereTheRulePutsIt()
{
    for (int m = 0; m < KvGfxGradSpanMemberCount; ++m) {
        const KvGfxGradSpanAxes& a = KvGfxGradSpanMemberAxes[m];
        if (KvGfxGradSpanMemberIndex(a.cpu, KvGfxGradSpanSlot(a.shape, a.destAlpha, a.opacity, a.format)) != m)
            return false;
    }
    return true;
}
static_assert(EveryMemberWhereTheRulePutsIt(), "a gradient member line is not where KvGfxGradSpanMemberIndex puts it");

constexpr bool EverySlotWhereTheRulePutsIt()
{
    for (int s = 0; s < KvGfxGradSpanCount; ++s) {
        const KvGfxGradSpanAxes& a = KvGfxGradSpanSlotAxes[s];
        if (a.cpu != KvGfxCpuX87 || KvGfxGradSpanSlot(a.shape, a.destAlpha, a.opacity, a.format) != s)
            return false;
    }
    return true;
}
static_assert(EverySlotWhereTheRulePutsIt(), "a gradient slot line is not where KvGfxGradSpanSlot puts it");

}  // namespace KvGfxGradSpanLayout
