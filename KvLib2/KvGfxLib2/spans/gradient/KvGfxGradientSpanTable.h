// The gradient renderer table as a slot list: 144 renderers at
// opacity * 72 + shape * 8 + (destination alpha ? 4 : 0) + format. Every slot is the X87 member of
// its behaviour: the gradient renderers make no processor choice.
//
// A line's family token is the shape (GradSpanRadial), its variant the mode (Opacity, DstAlpha,
// OpacityDstAlpha or none), then format and processor (KvGfxSpanSlots.h). The slot rule below is
// checked against the list when this header compiles. A STUB line becomes its routine by turning
// into SLOT once its shape's policy has a Line<Mode, Format, Cpu>.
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

// The members of the other processors, in no table: for MMX, 3DNow, Stub and SSE in that order,
// the 144 behaviours in table order. The MMX members are the X87 code and the 3DNow and SSE members
// give its pixels, so all three are the X87 routine; the Stub members walk the runs and paint
// nothing.
#define KV_GFX_GRAD_SPAN_MEMBERS(SLOT, ALIAS, NONE, STUB) \
    /* MMX */ \
    ALIAS(GradSpanLinear,       ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanLinear,       ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanLinear,       ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanLinear,       ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanBox,          ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanBox,          ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanBox,          ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanBox,          ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanBox,          DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanBox,          DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanBox,          DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanBox,          DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanRadial,       ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanRadial,       ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanRadial,       ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanRadial,       ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanAngular,      ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanAngular,      ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanAngular,      ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanAngular,      ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanAngleSine,    ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanAngleSine,    ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanAngleSine,    ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanAngleSine,    ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanSpiral,       ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanSpiral,       ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanSpiral,       ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanSpiral,       ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanTwirl,        ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanTwirl,        ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanTwirl,        ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanTwirl,        ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanRings,        ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanRings,        ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanRings,        ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanRings,        ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanRings,        DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanRings,        DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanRings,        DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanRings,        DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanSquaredRings, ,                555, MMX,   ,                555, X87) \
    ALIAS(GradSpanSquaredRings, ,                565, MMX,   ,                565, X87) \
    ALIAS(GradSpanSquaredRings, ,                24,  MMX,   ,                24,  X87) \
    ALIAS(GradSpanSquaredRings, ,                32,  MMX,   ,                32,  X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        555, MMX,   DstAlpha,        555, X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        565, MMX,   DstAlpha,        565, X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        24,  MMX,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        32,  MMX,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanLinear,       Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanLinear,       Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanLinear,       Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanLinear,       Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanBox,          Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanBox,          Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanBox,          Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanBox,          Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanRadial,       Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanRadial,       Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanRadial,       Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanRadial,       Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanAngular,      Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanAngular,      Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanAngular,      Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanAngular,      Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanSpiral,       Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanSpiral,       Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanSpiral,       Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanSpiral,       Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanTwirl,        Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanTwirl,        Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanTwirl,        Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanTwirl,        Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanRings,        Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanRings,        Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanRings,        Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanRings,        Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         555, MMX,   Opacity,         555, X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         565, MMX,   Opacity,         565, X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         24,  MMX,   Opacity,         24,  X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         32,  MMX,   Opacity,         32,  X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 555, MMX,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 565, MMX,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 24,  MMX,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 32,  MMX,   OpacityDstAlpha, 32,  X87) \
    /* 3DNow */ \
    ALIAS(GradSpanLinear,       ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanLinear,       ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanLinear,       ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanLinear,       ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanBox,          ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanBox,          ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanBox,          ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanBox,          ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanBox,          DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanBox,          DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanBox,          DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanBox,          DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanRadial,       ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanRadial,       ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanRadial,       ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanRadial,       ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanAngular,      ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanAngular,      ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanAngular,      ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanAngular,      ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanAngleSine,    ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanAngleSine,    ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanAngleSine,    ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanAngleSine,    ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanSpiral,       ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanSpiral,       ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanSpiral,       ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanSpiral,       ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanTwirl,        ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanTwirl,        ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanTwirl,        ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanTwirl,        ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanRings,        ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanRings,        ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanRings,        ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanRings,        ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanRings,        DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanRings,        DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanRings,        DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanRings,        DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanSquaredRings, ,                555, 3DNow, ,                555, X87) \
    ALIAS(GradSpanSquaredRings, ,                565, 3DNow, ,                565, X87) \
    ALIAS(GradSpanSquaredRings, ,                24,  3DNow, ,                24,  X87) \
    ALIAS(GradSpanSquaredRings, ,                32,  3DNow, ,                32,  X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        555, 3DNow, DstAlpha,        555, X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        565, 3DNow, DstAlpha,        565, X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        24,  3DNow, DstAlpha,        24,  X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        32,  3DNow, DstAlpha,        32,  X87) \
    ALIAS(GradSpanLinear,       Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanLinear,       Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanLinear,       Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanLinear,       Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanBox,          Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanBox,          Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanBox,          Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanBox,          Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanRadial,       Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanRadial,       Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanRadial,       Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanRadial,       Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanAngular,      Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanAngular,      Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanAngular,      Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanAngular,      Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanSpiral,       Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanSpiral,       Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanSpiral,       Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanSpiral,       Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanTwirl,        Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanTwirl,        Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanTwirl,        Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanTwirl,        Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanRings,        Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanRings,        Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanRings,        Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanRings,        Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         555, 3DNow, Opacity,         555, X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         565, 3DNow, Opacity,         565, X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         24,  3DNow, Opacity,         24,  X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         32,  3DNow, Opacity,         32,  X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 555, 3DNow, OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 565, 3DNow, OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 24,  3DNow, OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 32,  3DNow, OpacityDstAlpha, 32,  X87) \
    /* Stub */ \
    STUB (GradSpanLinear,       ,                555, Stub) \
    STUB (GradSpanLinear,       ,                565, Stub) \
    STUB (GradSpanLinear,       ,                24,  Stub) \
    STUB (GradSpanLinear,       ,                32,  Stub) \
    STUB (GradSpanLinear,       DstAlpha,        555, Stub) \
    STUB (GradSpanLinear,       DstAlpha,        565, Stub) \
    STUB (GradSpanLinear,       DstAlpha,        24,  Stub) \
    STUB (GradSpanLinear,       DstAlpha,        32,  Stub) \
    STUB (GradSpanBox,          ,                555, Stub) \
    STUB (GradSpanBox,          ,                565, Stub) \
    STUB (GradSpanBox,          ,                24,  Stub) \
    STUB (GradSpanBox,          ,                32,  Stub) \
    STUB (GradSpanBox,          DstAlpha,        555, Stub) \
    STUB (GradSpanBox,          DstAlpha,        565, Stub) \
    STUB (GradSpanBox,          DstAlpha,        24,  Stub) \
    STUB (GradSpanBox,          DstAlpha,        32,  Stub) \
    STUB (GradSpanRadial,       ,                555, Stub) \
    STUB (GradSpanRadial,       ,                565, Stub) \
    STUB (GradSpanRadial,       ,                24,  Stub) \
    STUB (GradSpanRadial,       ,                32,  Stub) \
    STUB (GradSpanRadial,       DstAlpha,        555, Stub) \
    STUB (GradSpanRadial,       DstAlpha,        565, Stub) \
    STUB (GradSpanRadial,       DstAlpha,        24,  Stub) \
    STUB (GradSpanRadial,       DstAlpha,        32,  Stub) \
    STUB (GradSpanAngular,      ,                555, Stub) \
    STUB (GradSpanAngular,      ,                565, Stub) \
    STUB (GradSpanAngular,      ,                24,  Stub) \
    STUB (GradSpanAngular,      ,                32,  Stub) \
    STUB (GradSpanAngular,      DstAlpha,        555, Stub) \
    STUB (GradSpanAngular,      DstAlpha,        565, Stub) \
    STUB (GradSpanAngular,      DstAlpha,        24,  Stub) \
    STUB (GradSpanAngular,      DstAlpha,        32,  Stub) \
    STUB (GradSpanAngleSine,    ,                555, Stub) \
    STUB (GradSpanAngleSine,    ,                565, Stub) \
    STUB (GradSpanAngleSine,    ,                24,  Stub) \
    STUB (GradSpanAngleSine,    ,                32,  Stub) \
    STUB (GradSpanAngleSine,    DstAlpha,        555, Stub) \
    STUB (GradSpanAngleSine,    DstAlpha,        565, Stub) \
    STUB (GradSpanAngleSine,    DstAlpha,        24,  Stub) \
    STUB (GradSpanAngleSine,    DstAlpha,        32,  Stub) \
    STUB (GradSpanSpiral,       ,                555, Stub) \
    STUB (GradSpanSpiral,       ,                565, Stub) \
    STUB (GradSpanSpiral,       ,                24,  Stub) \
    STUB (GradSpanSpiral,       ,                32,  Stub) \
    STUB (GradSpanSpiral,       DstAlpha,        555, Stub) \
    STUB (GradSpanSpiral,       DstAlpha,        565, Stub) \
    STUB (GradSpanSpiral,       DstAlpha,        24,  Stub) \
    STUB (GradSpanSpiral,       DstAlpha,        32,  Stub) \
    STUB (GradSpanTwirl,        ,                555, Stub) \
    STUB (GradSpanTwirl,        ,                565, Stub) \
    STUB (GradSpanTwirl,        ,                24,  Stub) \
    STUB (GradSpanTwirl,        ,                32,  Stub) \
    STUB (GradSpanTwirl,        DstAlpha,        555, Stub) \
    STUB (GradSpanTwirl,        DstAlpha,        565, Stub) \
    STUB (GradSpanTwirl,        DstAlpha,        24,  Stub) \
    STUB (GradSpanTwirl,        DstAlpha,        32,  Stub) \
    STUB (GradSpanRings,        ,                555, Stub) \
    STUB (GradSpanRings,        ,                565, Stub) \
    STUB (GradSpanRings,        ,                24,  Stub) \
    STUB (GradSpanRings,        ,                32,  Stub) \
    STUB (GradSpanRings,        DstAlpha,        555, Stub) \
    STUB (GradSpanRings,        DstAlpha,        565, Stub) \
    STUB (GradSpanRings,        DstAlpha,        24,  Stub) \
    STUB (GradSpanRings,        DstAlpha,        32,  Stub) \
    STUB (GradSpanSquaredRings, ,                555, Stub) \
    STUB (GradSpanSquaredRings, ,                565, Stub) \
    STUB (GradSpanSquaredRings, ,                24,  Stub) \
    STUB (GradSpanSquaredRings, ,                32,  Stub) \
    STUB (GradSpanSquaredRings, DstAlpha,        555, Stub) \
    STUB (GradSpanSquaredRings, DstAlpha,        565, Stub) \
    STUB (GradSpanSquaredRings, DstAlpha,        24,  Stub) \
    STUB (GradSpanSquaredRings, DstAlpha,        32,  Stub) \
    STUB (GradSpanLinear,       Opacity,         555, Stub) \
    STUB (GradSpanLinear,       Opacity,         565, Stub) \
    STUB (GradSpanLinear,       Opacity,         24,  Stub) \
    STUB (GradSpanLinear,       Opacity,         32,  Stub) \
    STUB (GradSpanLinear,       OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanLinear,       OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanLinear,       OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanLinear,       OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanBox,          Opacity,         555, Stub) \
    STUB (GradSpanBox,          Opacity,         565, Stub) \
    STUB (GradSpanBox,          Opacity,         24,  Stub) \
    STUB (GradSpanBox,          Opacity,         32,  Stub) \
    STUB (GradSpanBox,          OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanBox,          OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanBox,          OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanBox,          OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanRadial,       Opacity,         555, Stub) \
    STUB (GradSpanRadial,       Opacity,         565, Stub) \
    STUB (GradSpanRadial,       Opacity,         24,  Stub) \
    STUB (GradSpanRadial,       Opacity,         32,  Stub) \
    STUB (GradSpanRadial,       OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanRadial,       OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanRadial,       OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanRadial,       OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanAngular,      Opacity,         555, Stub) \
    STUB (GradSpanAngular,      Opacity,         565, Stub) \
    STUB (GradSpanAngular,      Opacity,         24,  Stub) \
    STUB (GradSpanAngular,      Opacity,         32,  Stub) \
    STUB (GradSpanAngular,      OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanAngular,      OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanAngular,      OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanAngular,      OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanAngleSine,    Opacity,         555, Stub) \
    STUB (GradSpanAngleSine,    Opacity,         565, Stub) \
    STUB (GradSpanAngleSine,    Opacity,         24,  Stub) \
    STUB (GradSpanAngleSine,    Opacity,         32,  Stub) \
    STUB (GradSpanAngleSine,    OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanAngleSine,    OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanAngleSine,    OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanAngleSine,    OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanSpiral,       Opacity,         555, Stub) \
    STUB (GradSpanSpiral,       Opacity,         565, Stub) \
    STUB (GradSpanSpiral,       Opacity,         24,  Stub) \
    STUB (GradSpanSpiral,       Opacity,         32,  Stub) \
    STUB (GradSpanSpiral,       OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanSpiral,       OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanSpiral,       OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanSpiral,       OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanTwirl,        Opacity,         555, Stub) \
    STUB (GradSpanTwirl,        Opacity,         565, Stub) \
    STUB (GradSpanTwirl,        Opacity,         24,  Stub) \
    STUB (GradSpanTwirl,        Opacity,         32,  Stub) \
    STUB (GradSpanTwirl,        OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanTwirl,        OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanTwirl,        OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanTwirl,        OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanRings,        Opacity,         555, Stub) \
    STUB (GradSpanRings,        Opacity,         565, Stub) \
    STUB (GradSpanRings,        Opacity,         24,  Stub) \
    STUB (GradSpanRings,        Opacity,         32,  Stub) \
    STUB (GradSpanRings,        OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanRings,        OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanRings,        OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanRings,        OpacityDstAlpha, 32,  Stub) \
    STUB (GradSpanSquaredRings, Opacity,         555, Stub) \
    STUB (GradSpanSquaredRings, Opacity,         565, Stub) \
    STUB (GradSpanSquaredRings, Opacity,         24,  Stub) \
    STUB (GradSpanSquaredRings, Opacity,         32,  Stub) \
    STUB (GradSpanSquaredRings, OpacityDstAlpha, 555, Stub) \
    STUB (GradSpanSquaredRings, OpacityDstAlpha, 565, Stub) \
    STUB (GradSpanSquaredRings, OpacityDstAlpha, 24,  Stub) \
    STUB (GradSpanSquaredRings, OpacityDstAlpha, 32,  Stub) \
    /* SSE */ \
    ALIAS(GradSpanLinear,       ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanLinear,       ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanLinear,       ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanLinear,       ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanLinear,       DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanBox,          ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanBox,          ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanBox,          ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanBox,          ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanBox,          DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanBox,          DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanBox,          DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanBox,          DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanRadial,       ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanRadial,       ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanRadial,       ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanRadial,       ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanRadial,       DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanAngular,      ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanAngular,      ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanAngular,      ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanAngular,      ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanAngular,      DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanAngleSine,    ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanAngleSine,    ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanAngleSine,    ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanAngleSine,    ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanAngleSine,    DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanSpiral,       ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanSpiral,       ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanSpiral,       ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanSpiral,       ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanSpiral,       DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanTwirl,        ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanTwirl,        ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanTwirl,        ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanTwirl,        ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanTwirl,        DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanRings,        ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanRings,        ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanRings,        ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanRings,        ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanRings,        DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanRings,        DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanRings,        DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanRings,        DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanSquaredRings, ,                555, SSE,   ,                555, X87) \
    ALIAS(GradSpanSquaredRings, ,                565, SSE,   ,                565, X87) \
    ALIAS(GradSpanSquaredRings, ,                24,  SSE,   ,                24,  X87) \
    ALIAS(GradSpanSquaredRings, ,                32,  SSE,   ,                32,  X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        555, SSE,   DstAlpha,        555, X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        565, SSE,   DstAlpha,        565, X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        24,  SSE,   DstAlpha,        24,  X87) \
    ALIAS(GradSpanSquaredRings, DstAlpha,        32,  SSE,   DstAlpha,        32,  X87) \
    ALIAS(GradSpanLinear,       Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanLinear,       Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanLinear,       Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanLinear,       Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanLinear,       OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanBox,          Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanBox,          Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanBox,          Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanBox,          Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanBox,          OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanRadial,       Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanRadial,       Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanRadial,       Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanRadial,       Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanRadial,       OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanAngular,      Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanAngular,      Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanAngular,      Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanAngular,      Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanAngular,      OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanAngleSine,    Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanAngleSine,    OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanSpiral,       Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanSpiral,       Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanSpiral,       Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanSpiral,       Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanSpiral,       OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanTwirl,        Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanTwirl,        Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanTwirl,        Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanTwirl,        Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanTwirl,        OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanRings,        Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanRings,        Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanRings,        Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanRings,        Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanRings,        OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         555, SSE,   Opacity,         555, X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         565, SSE,   Opacity,         565, X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         24,  SSE,   Opacity,         24,  X87) \
    ALIAS(GradSpanSquaredRings, Opacity,         32,  SSE,   Opacity,         32,  X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 555, SSE,   OpacityDstAlpha, 555, X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 565, SSE,   OpacityDstAlpha, 565, X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 24,  SSE,   OpacityDstAlpha, 24,  X87) \
    ALIAS(GradSpanSquaredRings, OpacityDstAlpha, 32,  SSE,   OpacityDstAlpha, 32,  X87)

KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_GRAD_SPAN_SLOTS)
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_GRAD_SPAN_MEMBERS)

extern const KvGfxMapSpanRenderer KvGfxGradSpanTable[KvGfxGradSpanCount];
// "GradSpanRadialOpacity32X87" and the like, in table order.
extern const char* const KvGfxGradSpanNames[KvGfxGradSpanCount];

enum { KvGfxGradSpanMemberCount = 4 * KvGfxGradSpanCount };
extern const KvGfxMapSpanRenderer KvGfxGradSpanMembers[KvGfxGradSpanMemberCount];
extern const char* const KvGfxGradSpanMemberNames[KvGfxGradSpanMemberCount];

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
