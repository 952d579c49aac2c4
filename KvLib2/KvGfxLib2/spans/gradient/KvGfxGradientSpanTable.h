// The gradient renderer table as a slot list: 144 renderers at
// opacity * 72 + shape * 8 + (destination alpha ? 4 : 0) + format. Every slot is the X87 member of
// its behaviour: the gradient renderers make no processor choice.
//
// A line's family token is the shape (GradSpanRadial), its variant the mode (Opacity, DstAlpha,
// OpacityDstAlpha or none), then format and processor (KvGfxSpanSlots.h). The slot rule below is
// checked against the list when this header compiles.
#pragma once

#include "KvGfxLib2/spans/core/KvGfxMapSpanList.h"
#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"
#include "KvGfxLib2/spans/core/KvGfxSpanFormat.h"
#include "KvGfxLib2/spans/gradient/KvGfxGradientDescriptor.h"

enum { KvGfxGradSpanCount = 144, KvGfxGradSpanShapes = 9 };

// The policies the tokens name: a family token is a shape, a variant token the weighting.
namespace KvGfxGradSpan {

template <KvGfxGradientShape kShape>
struct Shape { static constexpr KvGfxGradientShape shape = kShape; };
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

// The 144 slots in table order: STUB(shape, mode, format, processor).
#define KV_GFX_GRAD_SPAN_SLOTS(SLOT, ALIAS, NONE, STUB) \
    STUB(GradSpanLinear,       ,                555, X87) \
    STUB(GradSpanLinear,       ,                565, X87) \
    STUB(GradSpanLinear,       ,                24,  X87) \
    STUB(GradSpanLinear,       ,                32,  X87) \
    STUB(GradSpanLinear,       DstAlpha,        555, X87) \
    STUB(GradSpanLinear,       DstAlpha,        565, X87) \
    STUB(GradSpanLinear,       DstAlpha,        24,  X87) \
    STUB(GradSpanLinear,       DstAlpha,        32,  X87) \
    STUB(GradSpanBox,          ,                555, X87) \
    STUB(GradSpanBox,          ,                565, X87) \
    STUB(GradSpanBox,          ,                24,  X87) \
    STUB(GradSpanBox,          ,                32,  X87) \
    STUB(GradSpanBox,          DstAlpha,        555, X87) \
    STUB(GradSpanBox,          DstAlpha,        565, X87) \
    STUB(GradSpanBox,          DstAlpha,        24,  X87) \
    STUB(GradSpanBox,          DstAlpha,        32,  X87) \
    STUB(GradSpanRadial,       ,                555, X87) \
    STUB(GradSpanRadial,       ,                565, X87) \
    STUB(GradSpanRadial,       ,                24,  X87) \
    STUB(GradSpanRadial,       ,                32,  X87) \
    STUB(GradSpanRadial,       DstAlpha,        555, X87) \
    STUB(GradSpanRadial,       DstAlpha,        565, X87) \
    STUB(GradSpanRadial,       DstAlpha,        24,  X87) \
    STUB(GradSpanRadial,       DstAlpha,        32,  X87) \
    STUB(GradSpanAngular,      ,                555, X87) \
    STUB(GradSpanAngular,      ,                565, X87) \
    STUB(GradSpanAngular,      ,                24,  X87) \
    STUB(GradSpanAngular,      ,                32,  X87) \
    STUB(GradSpanAngular,      DstAlpha,        555, X87) \
    STUB(GradSpanAngular,      DstAlpha,        565, X87) \
    STUB(GradSpanAngular,      DstAlpha,        24,  X87) \
    STUB(GradSpanAngular,      DstAlpha,        32,  X87) \
    STUB(GradSpanAngleSine,    ,                555, X87) \
    STUB(GradSpanAngleSine,    ,                565, X87) \
    STUB(GradSpanAngleSine,    ,                24,  X87) \
    STUB(GradSpanAngleSine,    ,                32,  X87) \
    STUB(GradSpanAngleSine,    DstAlpha,        555, X87) \
    STUB(GradSpanAngleSine,    DstAlpha,        565, X87) \
    STUB(GradSpanAngleSine,    DstAlpha,        24,  X87) \
    STUB(GradSpanAngleSine,    DstAlpha,        32,  X87) \
    STUB(GradSpanSpiral,       ,                555, X87) \
    STUB(GradSpanSpiral,       ,                565, X87) \
    STUB(GradSpanSpiral,       ,                24,  X87) \
    STUB(GradSpanSpiral,       ,                32,  X87) \
    STUB(GradSpanSpiral,       DstAlpha,        555, X87) \
    STUB(GradSpanSpiral,       DstAlpha,        565, X87) \
    STUB(GradSpanSpiral,       DstAlpha,        24,  X87) \
    STUB(GradSpanSpiral,       DstAlpha,        32,  X87) \
    STUB(GradSpanTwirl,        ,                555, X87) \
    STUB(GradSpanTwirl,        ,                565, X87) \
    STUB(GradSpanTwirl,        ,                24,  X87) \
    STUB(GradSpanTwirl,        ,                32,  X87) \
    STUB(GradSpanTwirl,        DstAlpha,        555, X87) \
    STUB(GradSpanTwirl,        DstAlpha,        565, X87) \
    STUB(GradSpanTwirl,        DstAlpha,        24,  X87) \
    STUB(GradSpanTwirl,        DstAlpha,        32,  X87) \
    STUB(GradSpanRings,        ,                555, X87) \
    STUB(GradSpanRings,        ,                565, X87) \
    STUB(GradSpanRings,        ,                24,  X87) \
    STUB(GradSpanRings,        ,                32,  X87) \
    STUB(GradSpanRings,        DstAlpha,        555, X87) \
    STUB(GradSpanRings,        DstAlpha,        565, X87) \
    STUB(GradSpanRings,        DstAlpha,        24,  X87) \
    STUB(GradSpanRings,        DstAlpha,        32,  X87) \
    STUB(GradSpanSquaredRings, ,                555, X87) \
    STUB(GradSpanSquaredRings, ,                565, X87) \
    STUB(GradSpanSquaredRings, ,                24,  X87) \
    STUB(GradSpanSquaredRings, ,                32,  X87) \
    STUB(GradSpanSquaredRings, DstAlpha,        555, X87) \
    STUB(GradSpanSquaredRings, DstAlpha,        565, X87) \
    STUB(GradSpanSquaredRings, DstAlpha,        24,  X87) \
    STUB(GradSpanSquaredRings, DstAlpha,        32,  X87) \
    STUB(GradSpanLinear,       Opacity,         555, X87) \
    STUB(GradSpanLinear,       Opacity,         565, X87) \
    STUB(GradSpanLinear,       Opacity,         24,  X87) \
    STUB(GradSpanLinear,       Opacity,         32,  X87) \
    STUB(GradSpanLinear,       OpacityDstAlpha, 555, X87) \
    STUB(GradSpanLinear,       OpacityDstAlpha, 565, X87) \
    STUB(GradSpanLinear,       OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanLinear,       OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanBox,          Opacity,         555, X87) \
    STUB(GradSpanBox,          Opacity,         565, X87) \
    STUB(GradSpanBox,          Opacity,         24,  X87) \
    STUB(GradSpanBox,          Opacity,         32,  X87) \
    STUB(GradSpanBox,          OpacityDstAlpha, 555, X87) \
    STUB(GradSpanBox,          OpacityDstAlpha, 565, X87) \
    STUB(GradSpanBox,          OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanBox,          OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanRadial,       Opacity,         555, X87) \
    STUB(GradSpanRadial,       Opacity,         565, X87) \
    STUB(GradSpanRadial,       Opacity,         24,  X87) \
    STUB(GradSpanRadial,       Opacity,         32,  X87) \
    STUB(GradSpanRadial,       OpacityDstAlpha, 555, X87) \
    STUB(GradSpanRadial,       OpacityDstAlpha, 565, X87) \
    STUB(GradSpanRadial,       OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanRadial,       OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanAngular,      Opacity,         555, X87) \
    STUB(GradSpanAngular,      Opacity,         565, X87) \
    STUB(GradSpanAngular,      Opacity,         24,  X87) \
    STUB(GradSpanAngular,      Opacity,         32,  X87) \
    STUB(GradSpanAngular,      OpacityDstAlpha, 555, X87) \
    STUB(GradSpanAngular,      OpacityDstAlpha, 565, X87) \
    STUB(GradSpanAngular,      OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanAngular,      OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanAngleSine,    Opacity,         555, X87) \
    STUB(GradSpanAngleSine,    Opacity,         565, X87) \
    STUB(GradSpanAngleSine,    Opacity,         24,  X87) \
    STUB(GradSpanAngleSine,    Opacity,         32,  X87) \
    STUB(GradSpanAngleSine,    OpacityDstAlpha, 555, X87) \
    STUB(GradSpanAngleSine,    OpacityDstAlpha, 565, X87) \
    STUB(GradSpanAngleSine,    OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanAngleSine,    OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanSpiral,       Opacity,         555, X87) \
    STUB(GradSpanSpiral,       Opacity,         565, X87) \
    STUB(GradSpanSpiral,       Opacity,         24,  X87) \
    STUB(GradSpanSpiral,       Opacity,         32,  X87) \
    STUB(GradSpanSpiral,       OpacityDstAlpha, 555, X87) \
    STUB(GradSpanSpiral,       OpacityDstAlpha, 565, X87) \
    STUB(GradSpanSpiral,       OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanSpiral,       OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanTwirl,        Opacity,         555, X87) \
    STUB(GradSpanTwirl,        Opacity,         565, X87) \
    STUB(GradSpanTwirl,        Opacity,         24,  X87) \
    STUB(GradSpanTwirl,        Opacity,         32,  X87) \
    STUB(GradSpanTwirl,        OpacityDstAlpha, 555, X87) \
    STUB(GradSpanTwirl,        OpacityDstAlpha, 565, X87) \
    STUB(GradSpanTwirl,        OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanTwirl,        OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanRings,        Opacity,         555, X87) \
    STUB(GradSpanRings,        Opacity,         565, X87) \
    STUB(GradSpanRings,        Opacity,         24,  X87) \
    STUB(GradSpanRings,        Opacity,         32,  X87) \
    STUB(GradSpanRings,        OpacityDstAlpha, 555, X87) \
    STUB(GradSpanRings,        OpacityDstAlpha, 565, X87) \
    STUB(GradSpanRings,        OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanRings,        OpacityDstAlpha, 32,  X87) \
    STUB(GradSpanSquaredRings, Opacity,         555, X87) \
    STUB(GradSpanSquaredRings, Opacity,         565, X87) \
    STUB(GradSpanSquaredRings, Opacity,         24,  X87) \
    STUB(GradSpanSquaredRings, Opacity,         32,  X87) \
    STUB(GradSpanSquaredRings, OpacityDstAlpha, 555, X87) \
    STUB(GradSpanSquaredRings, OpacityDstAlpha, 565, X87) \
    STUB(GradSpanSquaredRings, OpacityDstAlpha, 24,  X87) \
    STUB(GradSpanSquaredRings, OpacityDstAlpha, 32,  X87)

KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_GRAD_SPAN_SLOTS)

extern const KvGfxMapSpanRenderer KvGfxGradSpanTable[KvGfxGradSpanCount];
// "GradSpanRadialOpacity32X87" and the like, in table order.
extern const char* const KvGfxGradSpanNames[KvGfxGradSpanCount];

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

namespace KvGfxGradSpanLayout {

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
