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

// Lays out the gradient renderers as ordered macro lists and proves the order at compile time, so
// that an index can be computed from a fill's properties instead of searched for. Shape, mode,
// format and processor tokens on a row resolve to the small types below, and the same rows are
// expanded again into constexpr arrays recording what each row says. KvGfxGradSpanSlot turns
// properties into a table index, and KvGfxGradSpanMemberIndex turns that index plus a processor
// into an index in the member arrays. The two static_asserts run these functions over each
// recorded row, so lists, counts and arithmetic have to change together.
enum { KvGfxGradSpanCount = 144, KvGfxGradSpanShapes = 9 };

// The policies the tokens name: a family token is a shape, a variant token the weighting.
namespace KvGfxGradSpan {

// A shape token names its ramp position; Line is the one gradient pipeline over that position
// (KvGfxGradSpanPipeline.h), so every routine of a shape differs from the others only in its
// mode, format and processor tokens.
template <KvGfxGradientShape kShape>
struct Shape {
    // Carries the template argument out as a named constant, which the derived token structs
    // inherit. The axes macro reads it as KvGfxGradSpan::GradSpanRadial::shape, so the shape
    // recorded for a row comes from the same type whose Line paints it, and the two cannot drift
    // apart. Its numeric value matters as well: it is multiplied by 8 in KvGfxGradSpanSlot, so the
    // enumerators have to run from 0 to 8 in the order of the list.
    static constexpr KvGfxGradientShape shape = kShape;
    // Only declared here; the body is in the pipeline header, so a source file that instantiates a
    // routine needs that header too, while one that only looks up indices does not. The body
    // forwards to Walk with ShapeRamp<kShape>, which reads the steps once through du and dv and
    // leaves them unchanged. uStart and vStart are the map position at the context's origin, not
    // at the first run. The result is the line's span count on each path, including the early ones
    // that paint nothing.
    template <class Mode, class Format, class Cpu>
    static LONG Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, float* du,
                     float* dv);
};
// These structs add nothing to their base; they exist so that a family token in the lists is a
// real type name that can be written after KvGfxGradSpan::. The base's template argument picks the
// ShapeRamp that Walk uses, and so the ramp index calculation. A shape owns eight neighbouring
// slots in each half of the table: linear, with value 0, has 0 to 7 without constant opacity and
// 72 to 79 with it, and box, with value 1, has 8 to 15 and 80 to 87.
struct GradSpanLinear : Shape<KvGfxGradientLinear> {};
struct GradSpanBox : Shape<KvGfxGradientBox> {};
// With value 2 this shape starts at slot 2 * 8 = 16, and at 72 + 16 = 88 in the constant opacity
// half. The token's spelling also goes into the renderer names, so renaming the struct means
// renaming it in both lists and changes the strings as well.
struct GradSpanRadial : Shape<KvGfxGradientRadial> {};
struct GradSpanAngular : Shape<KvGfxGradientAngular> {};
struct GradSpanAngleSine : Shape<KvGfxGradientAngleSine> {};
struct GradSpanSpiral : Shape<KvGfxGradientSpiral> {};
struct GradSpanTwirl : Shape<KvGfxGradientTwirl> {};
struct GradSpanRings : Shape<KvGfxGradientRings> {};
// The last shape, with value 8, ends each half: slots 64 to 71 and 136 to 143. The shape count is
// one more than this value, and it is that count which keeps a larger shape number from running
// into the opacity half. A further shape needs a struct here, a larger KvGfxGradSpanShapes, a
// larger step between the halves and rows in both lists.
struct GradSpanSquaredRings : Shape<KvGfxGradientSquaredRings> {};

// The empty variant token stands for this policy. Walk then fixes the opacity at 255 without
// reading the context's transparency, and the coverage byte alone is the weight. A full run is
// stored without reading the destination, and a pixel of coverage 255 likewise. Coverage 127
// weighs the ramp colour 128 and the destination 128 out of 256. The destination alpha row is not
// touched, so it need not exist in this mode.
struct Policy { static constexpr bool opacity = false, destinationAlpha = false; };
// Coverage is the weight here too, but the colour is laid over a destination that has its own
// alpha byte per pixel, so destAlphaRow has to be valid and to run in step with the pixels. Full
// runs set their alpha bytes to 255 in one go. In a coverage run, weight 100 over an alpha of 0
// stores the ramp colour unmixed and sets the alpha to 100, since an empty pixel has no colour
// worth mixing; over any other alpha both colour and alpha are composited.
struct PolicyDstAlpha { static constexpr bool opacity = false, destinationAlpha = true; };
// Here the opacity is 255 minus the context's transparency, and a coverage pixel weighs coverage *
// opacity >> 8. With transparency 127 the opacity is 128, so coverage 255 gives 32640 >> 8 = 127
// and coverage 1 gives 0, which leaves the pixel alone. The shift keeps coverage pixels below full
// weight even at opacity 255, where 65025 >> 8 is 254. Full runs use the opacity itself and so do
// reach 255. Opacity 0 ends the call before any run is looked at.
struct PolicyOpacity { static constexpr bool opacity = true, destinationAlpha = false; };
// Combines both weightings: the weight comes from coverage and opacity as in PolicyOpacity, and is
// then applied as in PolicyDstAlpha. A full run at opacity 128 over an alpha of 0 stores the ramp
// colour whole and leaves alpha 128; over an alpha of 255 it mixes the colour instead. Only at
// opacity 255 can a full run set its alpha bytes in one block, because only then is the result
// independent of what they held.
struct PolicyOpacityDstAlpha { static constexpr bool opacity = true, destinationAlpha = true; };

}  // namespace KvGfxGradSpan

// The 144 slots in table order: SLOT(shape, mode, format, processor).
#define KV_GFX_GRAD_SPAN_SLOTS(SLOT, ALIAS, NONE, STUB) \
    SLOT(GradSpanLinear,       ,                555, X87) \
    SLOT(GradSpanLinear,       ,                565, X87) \
    SLOT(GradSpanLinear,       ,                24,  X87) \
    SLOT(GradSpanLinear,       ,                32,  X87) \
    SLOT(GradSpanLinear,       DstAlpha,        555, X87) \
    SLOT(GradSpanLinear,       DstAlpha,        565, X87) \
    SLOT(GradSpanLinear,       DstAlpha,        24,  X87) \
    SLOT(GradSpanLinear,       DstAlpha,        32,  X87) \
    SLOT(GradSpanBox,          ,                555, X87) \
    SLOT(GradSpanBox,          ,                565, X87) \
    SLOT(GradSpanBox,          ,                24,  X87) \
    SLOT(GradSpanBox,          ,                32,  X87) \
    SLOT(GradSpanBox,          DstAlpha,        555, X87) \
    SLOT(GradSpanBox,          DstAlpha,        565, X87) \
    SLOT(GradSpanBox,          DstAlpha,        24,  X87) \
    SLOT(GradSpanBox,          DstAlpha,        32,  X87) \
    SLOT(GradSpanRadial,       ,                555, X87) \
    SLOT(GradSpanRadial,       ,                565, X87) \
    SLOT(GradSpanRadial,       ,                24,  X87) \
    SLOT(GradSpanRadial,       ,                32,  X87) \
    SLOT(GradSpanRadial,       DstAlpha,        555, X87) \
    SLOT(GradSpanRadial,       DstAlpha,        565, X87) \
    SLOT(GradSpanRadial,       DstAlpha,        24,  X87) \
    SLOT(GradSpanRadial,       DstAlpha,        32,  X87) \
    SLOT(GradSpanAngular,      ,                555, X87) \
    SLOT(GradSpanAngular,      ,                565, X87) \
    SLOT(GradSpanAngular,      ,                24,  X87) \
    SLOT(GradSpanAngular,      ,                32,  X87) \
    SLOT(GradSpanAngular,      DstAlpha,        555, X87) \
    SLOT(GradSpanAngular,      DstAlpha,        565, X87) \
    SLOT(GradSpanAngular,      DstAlpha,        24,  X87) \
    SLOT(GradSpanAngular,      DstAlpha,        32,  X87) \
    SLOT(GradSpanAngleSine,    ,                555, X87) \
    SLOT(GradSpanAngleSine,    ,                565, X87) \
    SLOT(GradSpanAngleSine,    ,                24,  X87) \
    SLOT(GradSpanAngleSine,    ,                32,  X87) \
    SLOT(GradSpanAngleSine,    DstAlpha,        555, X87) \
    SLOT(GradSpanAngleSine,    DstAlpha,        565, X87) \
    SLOT(GradSpanAngleSine,    DstAlpha,        24,  X87) \
    SLOT(GradSpanAngleSine,    DstAlpha,        32,  X87) \
    SLOT(GradSpanSpiral,       ,                555, X87) \
    SLOT(GradSpanSpiral,       ,                565, X87) \
    SLOT(GradSpanSpiral,       ,                24,  X87) \
    SLOT(GradSpanSpiral,       ,                32,  X87) \
    SLOT(GradSpanSpiral,       DstAlpha,        555, X87) \
    SLOT(GradSpanSpiral,       DstAlpha,        565, X87) \
    SLOT(GradSpanSpiral,       DstAlpha,        24,  X87) \
    SLOT(GradSpanSpiral,       DstAlpha,        32,  X87) \
    SLOT(GradSpanTwirl,        ,                555, X87) \
    SLOT(GradSpanTwirl,        ,                565, X87) \
    SLOT(GradSpanTwirl,        ,                24,  X87) \
    SLOT(GradSpanTwirl,        ,                32,  X87) \
    SLOT(GradSpanTwirl,        DstAlpha,        555, X87) \
    SLOT(GradSpanTwirl,        DstAlpha,        565, X87) \
    SLOT(GradSpanTwirl,        DstAlpha,        24,  X87) \
    SLOT(GradSpanTwirl,        DstAlpha,        32,  X87) \
    SLOT(GradSpanRings,        ,                555, X87) \
    SLOT(GradSpanRings,        ,                565, X87) \
    SLOT(GradSpanRings,        ,                24,  X87) \
    SLOT(GradSpanRings,        ,                32,  X87) \
    SLOT(GradSpanRings,        DstAlpha,        555, X87) \
    SLOT(GradSpanRings,        DstAlpha,        565, X87) \
    SLOT(GradSpanRings,        DstAlpha,        24,  X87) \
    SLOT(GradSpanRings,        DstAlpha,        32,  X87) \
    SLOT(GradSpanSquaredRings, ,                555, X87) \
    SLOT(GradSpanSquaredRings, ,                565, X87) \
    SLOT(GradSpanSquaredRings, ,                24,  X87) \
    SLOT(GradSpanSquaredRings, ,                32,  X87) \
    SLOT(GradSpanSquaredRings, DstAlpha,        555, X87) \
    SLOT(GradSpanSquaredRings, DstAlpha,        565, X87) \
    SLOT(GradSpanSquaredRings, DstAlpha,        24,  X87) \
    SLOT(GradSpanSquaredRings, DstAlpha,        32,  X87) \
    SLOT(GradSpanLinear,       Opacity,         555, X87) \
    SLOT(GradSpanLinear,       Opacity,         565, X87) \
    SLOT(GradSpanLinear,       Opacity,         24,  X87) \
    SLOT(GradSpanLinear,       Opacity,         32,  X87) \
    SLOT(GradSpanLinear,       OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanLinear,       OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanLinear,       OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanLinear,       OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanBox,          Opacity,         555, X87) \
    SLOT(GradSpanBox,          Opacity,         565, X87) \
    SLOT(GradSpanBox,          Opacity,         24,  X87) \
    SLOT(GradSpanBox,          Opacity,         32,  X87) \
    SLOT(GradSpanBox,          OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanBox,          OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanBox,          OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanBox,          OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanRadial,       Opacity,         555, X87) \
    SLOT(GradSpanRadial,       Opacity,         565, X87) \
    SLOT(GradSpanRadial,       Opacity,         24,  X87) \
    SLOT(GradSpanRadial,       Opacity,         32,  X87) \
    SLOT(GradSpanRadial,       OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanRadial,       OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanRadial,       OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanRadial,       OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanAngular,      Opacity,         555, X87) \
    SLOT(GradSpanAngular,      Opacity,         565, X87) \
    SLOT(GradSpanAngular,      Opacity,         24,  X87) \
    SLOT(GradSpanAngular,      Opacity,         32,  X87) \
    SLOT(GradSpanAngular,      OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanAngular,      OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanAngular,      OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanAngular,      OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanAngleSine,    Opacity,         555, X87) \
    SLOT(GradSpanAngleSine,    Opacity,         565, X87) \
    SLOT(GradSpanAngleSine,    Opacity,         24,  X87) \
    SLOT(GradSpanAngleSine,    Opacity,         32,  X87) \
    SLOT(GradSpanAngleSine,    OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanAngleSine,    OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanAngleSine,    OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanAngleSine,    OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanSpiral,       Opacity,         555, X87) \
    SLOT(GradSpanSpiral,       Opacity,         565, X87) \
    SLOT(GradSpanSpiral,       Opacity,         24,  X87) \
    SLOT(GradSpanSpiral,       Opacity,         32,  X87) \
    SLOT(GradSpanSpiral,       OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanSpiral,       OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanSpiral,       OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanSpiral,       OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanTwirl,        Opacity,         555, X87) \
    SLOT(GradSpanTwirl,        Opacity,         565, X87) \
    SLOT(GradSpanTwirl,        Opacity,         24,  X87) \
    SLOT(GradSpanTwirl,        Opacity,         32,  X87) \
    SLOT(GradSpanTwirl,        OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanTwirl,        OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanTwirl,        OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanTwirl,        OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanRings,        Opacity,         555, X87) \
    SLOT(GradSpanRings,        Opacity,         565, X87) \
    SLOT(GradSpanRings,        Opacity,         24,  X87) \
    SLOT(GradSpanRings,        Opacity,         32,  X87) \
    SLOT(GradSpanRings,        OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanRings,        OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanRings,        OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanRings,        OpacityDstAlpha, 32,  X87) \
    SLOT(GradSpanSquaredRings, Opacity,         555, X87) \
    SLOT(GradSpanSquaredRings, Opacity,         565, X87) \
    SLOT(GradSpanSquaredRings, Opacity,         24,  X87) \
    SLOT(GradSpanSquaredRings, Opacity,         32,  X87) \
    SLOT(GradSpanSquaredRings, OpacityDstAlpha, 555, X87) \
    SLOT(GradSpanSquaredRings, OpacityDstAlpha, 565, X87) \
    SLOT(GradSpanSquaredRings, OpacityDstAlpha, 24,  X87) \
    SLOT(GradSpanSquaredRings, OpacityDstAlpha, 32,  X87)

// The members of the other processors, in no table: for MMX, 3DNow, Stub and SSE in that order,
// the 144 behaviours in table order. The MMX members are the X87 code and the 3DNow and SSE members
// give its pixels, so all three are the X87 routine; the Stub members are routines of their own
// that walk the runs, set each run up and paint nothing.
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
    SLOT (GradSpanLinear,       ,                555, Stub) \
    SLOT (GradSpanLinear,       ,                565, Stub) \
    SLOT (GradSpanLinear,       ,                24,  Stub) \
    SLOT (GradSpanLinear,       ,                32,  Stub) \
    SLOT (GradSpanLinear,       DstAlpha,        555, Stub) \
    SLOT (GradSpanLinear,       DstAlpha,        565, Stub) \
    SLOT (GradSpanLinear,       DstAlpha,        24,  Stub) \
    SLOT (GradSpanLinear,       DstAlpha,        32,  Stub) \
    SLOT (GradSpanBox,          ,                555, Stub) \
    SLOT (GradSpanBox,          ,                565, Stub) \
    SLOT (GradSpanBox,          ,                24,  Stub) \
    SLOT (GradSpanBox,          ,                32,  Stub) \
    SLOT (GradSpanBox,          DstAlpha,        555, Stub) \
    SLOT (GradSpanBox,          DstAlpha,        565, Stub) \
    SLOT (GradSpanBox,          DstAlpha,        24,  Stub) \
    SLOT (GradSpanBox,          DstAlpha,        32,  Stub) \
    SLOT (GradSpanRadial,       ,                555, Stub) \
    SLOT (GradSpanRadial,       ,                565, Stub) \
    SLOT (GradSpanRadial,       ,                24,  Stub) \
    SLOT (GradSpanRadial,       ,                32,  Stub) \
    SLOT (GradSpanRadial,       DstAlpha,        555, Stub) \
    SLOT (GradSpanRadial,       DstAlpha,        565, Stub) \
    SLOT (GradSpanRadial,       DstAlpha,        24,  Stub) \
    SLOT (GradSpanRadial,       DstAlpha,        32,  Stub) \
    SLOT (GradSpanAngular,      ,                555, Stub) \
    SLOT (GradSpanAngular,      ,                565, Stub) \
    SLOT (GradSpanAngular,      ,                24,  Stub) \
    SLOT (GradSpanAngular,      ,                32,  Stub) \
    SLOT (GradSpanAngular,      DstAlpha,        555, Stub) \
    SLOT (GradSpanAngular,      DstAlpha,        565, Stub) \
    SLOT (GradSpanAngular,      DstAlpha,        24,  Stub) \
    SLOT (GradSpanAngular,      DstAlpha,        32,  Stub) \
    SLOT (GradSpanAngleSine,    ,                555, Stub) \
    SLOT (GradSpanAngleSine,    ,                565, Stub) \
    SLOT (GradSpanAngleSine,    ,                24,  Stub) \
    SLOT (GradSpanAngleSine,    ,                32,  Stub) \
    SLOT (GradSpanAngleSine,    DstAlpha,        555, Stub) \
    SLOT (GradSpanAngleSine,    DstAlpha,        565, Stub) \
    SLOT (GradSpanAngleSine,    DstAlpha,        24,  Stub) \
    SLOT (GradSpanAngleSine,    DstAlpha,        32,  Stub) \
    SLOT (GradSpanSpiral,       ,                555, Stub) \
    SLOT (GradSpanSpiral,       ,                565, Stub) \
    SLOT (GradSpanSpiral,       ,                24,  Stub) \
    SLOT (GradSpanSpiral,       ,                32,  Stub) \
    SLOT (GradSpanSpiral,       DstAlpha,        555, Stub) \
    SLOT (GradSpanSpiral,       DstAlpha,        565, Stub) \
    SLOT (GradSpanSpiral,       DstAlpha,        24,  Stub) \
    SLOT (GradSpanSpiral,       DstAlpha,        32,  Stub) \
    SLOT (GradSpanTwirl,        ,                555, Stub) \
    SLOT (GradSpanTwirl,        ,                565, Stub) \
    SLOT (GradSpanTwirl,        ,                24,  Stub) \
    SLOT (GradSpanTwirl,        ,                32,  Stub) \
    SLOT (GradSpanTwirl,        DstAlpha,        555, Stub) \
    SLOT (GradSpanTwirl,        DstAlpha,        565, Stub) \
    SLOT (GradSpanTwirl,        DstAlpha,        24,  Stub) \
    SLOT (GradSpanTwirl,        DstAlpha,        32,  Stub) \
    SLOT (GradSpanRings,        ,                555, Stub) \
    SLOT (GradSpanRings,        ,                565, Stub) \
    SLOT (GradSpanRings,        ,                24,  Stub) \
    SLOT (GradSpanRings,        ,                32,  Stub) \
    SLOT (GradSpanRings,        DstAlpha,        555, Stub) \
    SLOT (GradSpanRings,        DstAlpha,        565, Stub) \
    SLOT (GradSpanRings,        DstAlpha,        24,  Stub) \
    SLOT (GradSpanRings,        DstAlpha,        32,  Stub) \
    SLOT (GradSpanSquaredRings, ,                555, Stub) \
    SLOT (GradSpanSquaredRings, ,                565, Stub) \
    SLOT (GradSpanSquaredRings, ,                24,  Stub) \
    SLOT (GradSpanSquaredRings, ,                32,  Stub) \
    SLOT (GradSpanSquaredRings, DstAlpha,        555, Stub) \
    SLOT (GradSpanSquaredRings, DstAlpha,        565, Stub) \
    SLOT (GradSpanSquaredRings, DstAlpha,        24,  Stub) \
    SLOT (GradSpanSquaredRings, DstAlpha,        32,  Stub) \
    SLOT (GradSpanLinear,       Opacity,         555, Stub) \
    SLOT (GradSpanLinear,       Opacity,         565, Stub) \
    SLOT (GradSpanLinear,       Opacity,         24,  Stub) \
    SLOT (GradSpanLinear,       Opacity,         32,  Stub) \
    SLOT (GradSpanLinear,       OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanLinear,       OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanLinear,       OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanLinear,       OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanBox,          Opacity,         555, Stub) \
    SLOT (GradSpanBox,          Opacity,         565, Stub) \
    SLOT (GradSpanBox,          Opacity,         24,  Stub) \
    SLOT (GradSpanBox,          Opacity,         32,  Stub) \
    SLOT (GradSpanBox,          OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanBox,          OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanBox,          OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanBox,          OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanRadial,       Opacity,         555, Stub) \
    SLOT (GradSpanRadial,       Opacity,         565, Stub) \
    SLOT (GradSpanRadial,       Opacity,         24,  Stub) \
    SLOT (GradSpanRadial,       Opacity,         32,  Stub) \
    SLOT (GradSpanRadial,       OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanRadial,       OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanRadial,       OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanRadial,       OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanAngular,      Opacity,         555, Stub) \
    SLOT (GradSpanAngular,      Opacity,         565, Stub) \
    SLOT (GradSpanAngular,      Opacity,         24,  Stub) \
    SLOT (GradSpanAngular,      Opacity,         32,  Stub) \
    SLOT (GradSpanAngular,      OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanAngular,      OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanAngular,      OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanAngular,      OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanAngleSine,    Opacity,         555, Stub) \
    SLOT (GradSpanAngleSine,    Opacity,         565, Stub) \
    SLOT (GradSpanAngleSine,    Opacity,         24,  Stub) \
    SLOT (GradSpanAngleSine,    Opacity,         32,  Stub) \
    SLOT (GradSpanAngleSine,    OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanAngleSine,    OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanAngleSine,    OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanAngleSine,    OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanSpiral,       Opacity,         555, Stub) \
    SLOT (GradSpanSpiral,       Opacity,         565, Stub) \
    SLOT (GradSpanSpiral,       Opacity,         24,  Stub) \
    SLOT (GradSpanSpiral,       Opacity,         32,  Stub) \
    SLOT (GradSpanSpiral,       OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanSpiral,       OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanSpiral,       OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanSpiral,       OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanTwirl,        Opacity,         555, Stub) \
    SLOT (GradSpanTwirl,        Opacity,         565, Stub) \
    SLOT (GradSpanTwirl,        Opacity,         24,  Stub) \
    SLOT (GradSpanTwirl,        Opacity,         32,  Stub) \
    SLOT (GradSpanTwirl,        OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanTwirl,        OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanTwirl,        OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanTwirl,        OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanRings,        Opacity,         555, Stub) \
    SLOT (GradSpanRings,        Opacity,         565, Stub) \
    SLOT (GradSpanRings,        Opacity,         24,  Stub) \
    SLOT (GradSpanRings,        Opacity,         32,  Stub) \
    SLOT (GradSpanRings,        OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanRings,        OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanRings,        OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanRings,        OpacityDstAlpha, 32,  Stub) \
    SLOT (GradSpanSquaredRings, Opacity,         555, Stub) \
    SLOT (GradSpanSquaredRings, Opacity,         565, Stub) \
    SLOT (GradSpanSquaredRings, Opacity,         24,  Stub) \
    SLOT (GradSpanSquaredRings, Opacity,         32,  Stub) \
    SLOT (GradSpanSquaredRings, OpacityDstAlpha, 555, Stub) \
    SLOT (GradSpanSquaredRings, OpacityDstAlpha, 565, Stub) \
    SLOT (GradSpanSquaredRings, OpacityDstAlpha, 24,  Stub) \
    SLOT (GradSpanSquaredRings, OpacityDstAlpha, 32,  Stub) \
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

// The lists are handed over by name and the receiving macro supplies what a row turns into. The
// same two lists are expanded again for the axes arrays further down, so a row edited in a list
// changes the routines and their description together. The alias rows of the second list name X87
// routines that are rows of the first, so removing a slot row also means dealing with the MMX,
// 3DNow and SSE rows that point to it.
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_GRAD_SPAN_SLOTS)
KV_GFX_MAP_SPAN_DECLARE_LIST(KV_GFX_GRAD_SPAN_MEMBERS)

extern const KvGfxMapSpanRenderer KvGfxGradSpanTable[KvGfxGradSpanCount];
// "GradSpanRadialOpacity32X87" and the like, in table order.
extern const char* const KvGfxGradSpanNames[KvGfxGradSpanCount];

// Four blocks of 144 make 576 members, in the order MMX, 3DNow, Stub, SSE. X87 has no block of its
// own because its members are the table itself. Written as a product, the count follows when the
// table grows, and as an enumerator it can serve as an array bound and in the compile-time checks.
enum { KvGfxGradSpanMemberCount = 4 * KvGfxGradSpanCount };
// Indexed by KvGfxGradSpanMemberIndex, not by a table slot: slot 0 is element 0 for MMX, 144 for
// 3DNow, 288 for Stub and 432 for SSE. The index function answers -1 for X87 and for bad slots, so
// its result has to be tested before it is used here. For X87 the renderer is taken from
// KvGfxGradSpanTable at the slot itself.
extern const KvGfxMapSpanRenderer KvGfxGradSpanMembers[KvGfxGradSpanMemberCount];
// Runs parallel to KvGfxGradSpanMembers, so one index serves both arrays. Nothing in the types
// ties the two together beyond their equal length; what keeps them in step is that both follow the
// order of the member list. The -1 of KvGfxGradSpanMemberIndex has to be caught by the caller here
// too, as KvGfxGradSpanName covers the table's names only.
extern const char* const KvGfxGradSpanMemberNames[KvGfxGradSpanMemberCount];

// The renderer's name at a table index; empty outside the table.
inline const char* KvGfxGradSpanName(int index)
{
    // Both ends are tested, so the -1 that KvGfxGradSpanSlot gives for an unknown shape or format
    // can be passed straight in and does not read before the array. Index 144 is refused as well,
    // being one past the last slot. The fallback is a string literal and not null, which lets a
    // caller print the result without a test of its own. For radial, constant opacity and 32 the
    // slot is 72 + 16 + 3 = 91, and that name is GradSpanRadialOpacity32X87.
    return index >= 0 && index < KvGfxGradSpanCount ? KvGfxGradSpanNames[index] : "";
}

// What each line says, read from its tokens.
struct KvGfxGradSpanAxes {
    // Taken from the family token's struct rather than from the position of the row, which is what
    // makes the later check meaningful: position and content are two independent statements that
    // have to agree. The value counts 8 slots per step.
    KvGfxGradientShape shape;
    // The rows fill this struct by position, and this field and the next are both bool, so
    // exchanging them would still compile. KvGfxGradSpanSlot takes the two in the opposite order,
    // destination alpha first, which is why the checks pass them by field name. An exchange would
    // be caught: the row at slot 4 has destination alpha only, and with the flags swapped it would
    // compute to 72.
    bool opacity;
    // Picks the upper four of a shape's eight slots. It comes from the policy's destinationAlpha,
    // the same constant that makes Walk use the destination alpha row, so a renderer found through
    // this flag is one that needs that row.
    bool destAlpha;
    // The format column and not a bit depth: 0 for 555, 1 for 565, 2 for 24 and 3 for 32. Passing
    // 24 or 32 where a column is expected makes KvGfxGradSpanSlot answer -1.
    int format;
    // The processor written on the row itself. An alias row keeps its own processor here, for
    // example SSE, although the routine behind it is the X87 one. In the slot list this is X87 on
    // each row, which the slot check insists on.
    KvGfxCpuVariant cpu;
};
// Turns one row into one initializer, with a comma at the end so that consecutive rows form a
// brace list; the comma after the last row is allowed there. The family token is already a type
// name and is used directly. Tokens such as 24 and 3DNow are not identifiers and the variant may
// be empty, so these go through the helper macros, which lead to a type or a constant with a
// proper name. The fields are filled by position and have to follow the order in
// KvGfxGradSpanAxes.
#define KV_GFX_GRAD_SPAN_AXES(f, v, fmt, c)                                                             \
    KvGfxGradSpanAxes{KvGfxGradSpan::f::shape, KV_GFX_SPAN_POLICY(KvGfxGradSpan, v)::opacity,            \
                      KV_GFX_SPAN_POLICY(KvGfxGradSpan, v)::destinationAlpha, KV_GFX_SPAN_FORMAT(fmt)::index, \
                      KV_GFX_SPAN_CPU(c)::variant},
// An alias row has three more tokens than a slot row, naming the routine it stands for. They are
// dropped here, because the arrays describe the member that the row declares. Had the target's
// processor been recorded instead, the MMX, 3DNow and SSE rows would all say X87,
// KvGfxGradSpanMemberIndex would answer -1 for them and the member check would fail.
#define KV_GFX_GRAD_SPAN_ALIAS_AXES(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    KV_GFX_GRAD_SPAN_AXES(family, variant, format, cpu)
// Expands the slot list into data the compiler can read, one element per row in list order, so
// that element 91 holds radial, opacity true, destination alpha false, column 3 and X87. Too many
// rows are an error because of the fixed bound. Too few would compile with the rest filled with
// zeros, and the check below rejects that: a zeroed element describes at best slot 0. Being inline
// constexpr, the array can sit in a header and still be one object for the whole program.
inline constexpr KvGfxGradSpanAxes KvGfxGradSpanSlotAxes[KvGfxGradSpanCount] = {KV_GFX_GRAD_SPAN_SLOTS(
    KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_ALIAS_AXES, KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_AXES)};
// The same expansion for the 576 member rows. Here both row forms occur: the Stub rows are plain
// slots, since those routines are their own, and the other three blocks are aliases. Both forms
// yield the same five fields, so the check does not have to tell them apart. The last element is
// squared rings with opacity, destination alpha, column 3 and SSE, at 3 * 144 + 143 = 575. Both
// helper macros have to be defined up to this point, because the list is expanded only here.
inline constexpr KvGfxGradSpanAxes KvGfxGradSpanMemberAxes[KvGfxGradSpanMemberCount] = {KV_GFX_GRAD_SPAN_MEMBERS(
    KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_ALIAS_AXES, KV_GFX_GRAD_SPAN_AXES, KV_GFX_GRAD_SPAN_AXES)};
#undef KV_GFX_GRAD_SPAN_AXES
#undef KV_GFX_GRAD_SPAN_ALIAS_AXES

// The slot of a renderer by shape (0..8), mode and format column; -1 for a shape outside the
// table (they come from saved records) or a format without a column.
constexpr int KvGfxGradSpanSlot(LONG shape, bool destAlpha, bool constantOpacity, int format)
{
    // Without these tests a bad value would not merely run off the table but land on the wrong
    // renderer. Shape 9 with no flags and column 0 would give 72, which is the linear renderer
    // with constant opacity, and column 4 would give the destination alpha renderer of the same
    // shape, which uses an alpha row the caller may not have set up. The shape is tested while it
    // is still a LONG, before it is narrowed for the arithmetic. The two flags need no test, as a
    // bool adds either nothing or its full step.
    if (shape < 0 || shape >= KvGfxGradSpanShapes || format < 0 || format > 3)
        return -1;
    // Each part has room for the ones below it: four columns fit under the 4 of destination alpha,
    // those eight slots under the step of one shape, and nine shapes of eight fill exactly the 72
    // of the first half. So no two combinations share an index, and the results cover 0 to 143
    // without gaps. Twirl has value 6, and with both flags and the 24 format it gives 72 + 48 + 4
    // + 2 = 126. The 72 is written out, so it has to be changed by hand if the number of shapes
    // changes.
    return (constantOpacity ? 72 : 0) + int(shape) * 8 + (destAlpha ? 4 : 0) + format;
}

// The member of a behaviour (its table slot) for a processor other than X87, whose member is the
// table's; -1 for X87 or a slot outside the table.
constexpr int KvGfxGradSpanMemberIndex(KvGfxCpuVariant cpu, int slot)
{
    // A slot of -1 is refused so that the result of KvGfxGradSpanSlot can be passed in directly
    // and one test at the end is enough. Without that, -1 with 3DNow would give 144 - 1 = 143, the
    // last MMX member, instead of a failure. At the other end, slot 144 with MMX would slip into
    // the first 3DNow member. X87 is refused because its renderers are in KvGfxGradSpanTable, so a
    // caller has to treat that processor separately before taking -1 for an error.
    if (cpu <= KvGfxCpuX87 || cpu > KvGfxCpuSSE || slot < 0 || slot >= KvGfxGradSpanCount)
        return -1;
    // The processor's enumerator picks a block of 144 and the slot the place within it. This
    // relies on MMX, 3DNow, Stub and SSE having the values 1 to 4 in that order, the order of the
    // blocks in the member list; the check below fails if either is rearranged alone. Stub with
    // slot 91 gives 2 * 144 + 91 = 379, and the highest result is 575. The subtraction is there
    // because X87, which comes before MMX, has no block.
    return (int(cpu) - 1) * KvGfxGradSpanCount + slot;
}

namespace KvGfxGradSpanLayout {

// Puts the content of each member row through the two index functions and asks for the row's own
// position back. This is the inverse of how the arrays are used: callers go from properties to an
// index, and the function shows that the index leads to a row with those very properties. It is
// evaluated by the compiler in the static_assert below, so it costs nothing at run time, but it
// can only use things that are constexpr, the arrays and index functions included.
constexpr bool EveryMemberWhereTheRulePutsIt()
{
    // The loop goes over the declared size and not over the number of rows written, so elements
    // left at zero by a list that is too short are visited and fail as well.
    for (int m = 0; m < KvGfxGradSpanMemberCount; ++m) {
        // The row is looked at by its recorded tokens only. The position m is kept out of it until
        // the comparison, as otherwise the test would confirm itself.
        const KvGfxGradSpanAxes& a = KvGfxGradSpanMemberAxes[m];
        // The slot is computed first and fed to the member function, the same chain a caller would
        // use, so both functions are checked together. Element 288 is the first Stub row: linear,
        // no flags, column 0 gives slot 0, and (3 - 1) * 144 + 0 is 288 again. A row with an
        // unknown format or with X87 as its processor comes out as -1, which can never equal m, so
        // no separate test for failure is needed. Two exchanged rows fail at the first of them.
        if (KvGfxGradSpanMemberIndex(a.cpu, KvGfxGradSpanSlot(a.shape, a.destAlpha, a.opacity, a.format)) != m)
            return false;
    }
    // Reached only when all 576 rows came back to their own place. As one set of properties yields
    // one index, this also means that no behaviour is listed twice for a processor, and with as
    // many rows as combinations none is left out.
    return true;
}
// Stops the build in each source file that includes this header, so a misplaced row cannot turn
// into a wrong renderer at run time. The message gives no row number; a block or shape out of
// order, a missing row and a changed enumerator all end here. When rows are moved or added, the
// lists, the counts and the two index functions are the places to compare.
static_assert(EveryMemberWhereTheRulePutsIt(), "a gradient member line is not where KvGfxGradSpanMemberIndex puts it");

// The counterpart for the table itself. It checks KvGfxGradSpanSlot alone, whereas the member
// check depends on that function and on the processor blocks as well. When both asserts fail, this
// one is the better place to start, because a wrong slot calculation breaks both while a wrong
// block order breaks only the other.
constexpr bool EverySlotWhereTheRulePutsIt()
{
    // All 144 elements are visited, zeroed ones included. For a list one row short, element 143
    // would describe at best linear, no flags and column 0, whose slot is 0 and not 143.
    for (int s = 0; s < KvGfxGradSpanCount; ++s) {
        // Bound by reference to the constexpr array, so that nothing is copied and the compiler
        // can still read the fields while it evaluates the function.
        const KvGfxGradSpanAxes& a = KvGfxGradSpanSlotAxes[s];
        // The processor needs its own test here because KvGfxGradSpanSlot does not take one: an
        // SSE row put among the slots would otherwise pass with the right index. The member check
        // has no such test, since there the processor is part of the index. The flags go in as
        // destination alpha, then opacity, the order of the function's parameters and not of the
        // struct. For squared rings with both flags and column 3 the sum is 72 + 64 + 4 + 3 = 143,
        // the last slot.
        if (a.cpu != KvGfxCpuX87 || KvGfxGradSpanSlot(a.shape, a.destAlpha, a.opacity, a.format) != s)
            return false;
    }
    // True means that the 144 rows and the 144 combinations of nine shapes, two flags and four
    // columns match one to one, each on X87. A lookup with valid arguments therefore finds a row
    // with exactly those properties.
    return true;
}
// Ties the written-out numbers to the list. A tenth shape, for example, would need
// KvGfxGradSpanShapes at 10, the 72 in KvGfxGradSpanSlot at 80 and KvGfxGradSpanCount at 160, with
// eight new rows at the end of each half here and of each half of the four member blocks. Changing
// only some of these stops the build, either at this check or at an array bound. Reordering the
// shape enumerators without the rows is caught in the same way.
static_assert(EverySlotWhereTheRulePutsIt(), "a gradient slot line is not where KvGfxGradSpanSlot puts it");

}  // namespace KvGfxGradSpanLayout
