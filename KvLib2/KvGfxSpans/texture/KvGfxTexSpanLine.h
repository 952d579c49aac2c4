// The texture span families as one description: a frame walks the line (KvGfxTexFrame.h), a
// sampler gives each pixel its colour and texture alpha (KvGfxTexSpanSample.h), the family's
// weight rule turns coverage, texture alpha and opacity into one weight, and the processor's
// form writes the pixel (KvGfxTexWrite.h). Each table line instantiates Line<Mode, Format, Cpu>
// of its kind; nothing else is written per routine.
//
// A weight of 0 never touches a pixel or its alpha byte, in every mode: a fully transparent
// fill, a transparent texel or a vanishing coverage product changes nothing.
#pragma once

#include <type_traits>

#include "KvGfxSpans/core/KvGfxTexFrame.h"
#include "KvGfxSpans/core/KvGfxTexWrite.h"
#include "KvGfxSpans/texture/KvGfxTexSpanBilinearRun.h"
#include "KvGfxSpans/texture/KvGfxTexSpanSample.h"
#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"

namespace KvGfxTexSpan {

using namespace KvGfxTex;

// The frame of a kind on a processor: the translation kinds walk texel by texel on every
// processor; the others step per pixel on the x87 and MMX directories, in pairs on 3DNow! and
// in quads on SSE.
constexpr bool IsTranslationKind(KvGfxTexSpanKind k)
{
    return k == KvGfxTexSpanTranslate || k == KvGfxTexSpanTranslateOpacity;
}

template <KvGfxTexSpanKind K, class Cpu>
struct FrameOf {
    using type = std::conditional_t<
        IsTranslationKind(K), Translate,
        std::conditional_t<std::is_same_v<Cpu, KvGfxSpanCpu::Amd3DNow>, Pairs,
                           std::conditional_t<std::is_same_v<Cpu, KvGfxSpanCpu::SSE>, Quads, Scalar>>>;
};
template <class Cpu>
using SteppedFrame = typename FrameOf<KvGfxTexSpanNearest, Cpu>::type;

// The bilinear kinds filter on the x87 and MMX members; its 3DNow! and SSE members hold the
// nearest code of their processor.
template <KvGfxTexSpanKind K, class Mode, class F, class Cpu>
struct SamplerOf {
    static constexpr bool filters = (K == KvGfxTexSpanBilinear || K == KvGfxTexSpanBilinearOpacity) &&
                                    (std::is_same_v<Cpu, KvGfxSpanCpu::X87> ||
                                     std::is_same_v<Cpu, KvGfxSpanCpu::MMX>);
    using type = std::conditional_t<filters, std::conditional_t<Mode::sourceAlpha, BilinearAlpha<F>, Bilinear<F>>,
                                    Nearest<F>>;
};

constexpr bool HasOpacity(KvGfxTexSpanKind k)
{
    return k == KvGfxTexSpanNearestOpacity || k == KvGfxTexSpanTranslateOpacity || k == KvGfxTexSpanBilinearOpacity;
}

// The weight of a pixel. Without opacity: the coverage (255 in full runs), times the texture
// alpha in 256ths when there is one, the alpha alone at full coverage. With opacity o: o in
// full runs and full stretches, (c * o) >> 8 for a covered pixel; with a texture alpha a,
// (a * o) >> 8 (a itself at o = 255), o itself for an opaque texel of a full stretch, and the
// coverage weight first, then the alpha, for a covered pixel.
template <bool kOpacity, bool kAlpha, class Sampler>
inline DWORD Weight(PixelClass cls, DWORD c, DWORD o, const Sampler& s)
{
    if constexpr (!kOpacity) {
        const DWORD base = cls == Covered ? c : 255;
        if constexpr (!kAlpha)
            return base;
        const DWORD a = s.Alpha();
        return base == 255 ? a : (a * base) >> 8;
    } else if constexpr (!kAlpha) {
        return cls == Covered ? (c * o) >> 8 : o;
    } else {
        if (cls == Covered) {
            const DWORD k = (c * o) >> 8;
            return k ? (s.Alpha() * k) >> 8 : 0;
        }
        const DWORD a = s.Alpha();
        return cls == FullStretch && a == 255 ? o : o == 255 ? a : (a * o) >> 8;
    }
}

// The empty processor slot paints nothing, except in the translation kinds, whose slot holds
// their MMX code.
template <KvGfxTexSpanKind K, class Cpu>
using CodeOf = std::conditional_t<IsTranslationKind(K) && std::is_same_v<Cpu, KvGfxSpanCpu::Stub>, KvGfxSpanCpu::MMX, Cpu>;

template <KvGfxTexSpanKind K, class Mode, class F, class Slot>
inline LONG RenderLine(const KvGfxMapRenderContext* context, const KvGfxScanLine* line, float u0, float v0,
                       const float* du, const float* dv)
{
    using Cpu = CodeOf<K, Slot>;
    if constexpr (!std::is_same_v<Cpu, KvGfxSpanCpu::Stub>) {
        if (!context || !line || !du || !dv)
            return 0;
        using Sampler = typename SamplerOf<K, Mode, F, Cpu>::type;
        using Form = typename FormOf<Cpu, F>::type;
        // A copy the pixel stores cannot alias, so its fields stay in registers.
        const KvGfxMapRenderContext ctx = *context;
        const DWORD o = 255u - ctx.transparency;
        const auto paint = [&](LONG x, PixelClass cls, BYTE c, const TexelPosition& at) {
            if (cls == Covered && c == 0)
                return;
            const Sampler s(ctx, at);
            const DWORD w = Weight<HasOpacity(K), Mode::sourceAlpha>(cls, c, o, s);
            if (w == 0)
                return;
            BYTE* p = ctx.destRow + ptrdiff_t(x) * F::bytes;
            if constexpr (Mode::destinationAlpha)
                WritePixelOver<F, Form>(p, ctx.destAlphaRow + x, s.Colour(), w);
            else
                WritePixel<F, Form>(p, s.Colour(), w);
        };
        using Frame = typename FrameOf<K, Cpu>::type;
        // A fully covered run of filtered 32-bit pixels at full weight is copied from the
        // filter, four pixels a step (KvGfxTexSpanBilinearRun.h).
        if constexpr (std::is_same_v<Frame, Scalar> && std::is_same_v<Sampler, Bilinear<F>> &&
                      F::bytes == 4 && !HasOpacity(K)) {
            const float stepU = *du, stepV = *dv;
            Frame::Walk(ctx, line, u0, v0, stepU, stepV, paint, [&](LONG x0, LONG x1, float& u, float& v) {
                return BilinearFullRun32(ctx, x0, x1, u, v, stepU, stepV,
                                         Mode::destinationAlpha ? ctx.destAlphaRow : nullptr);
            });
        } else {
            Frame::Walk(ctx, line, u0, v0, *du, *dv, paint);
        }
    }
    return RunCount(line);
}

template <KvGfxTexSpanKind K>
template <class Mode, class F, class Cpu>
LONG TexSpanKind<K>::Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float u0, float v0, float* du,
                          float* dv)
{
    return RenderLine<K, Mode, F, Cpu>(context, line, u0, v0, du, dv);
}

// The alpha-mask renderers: the destination's alpha scaled by the mask byte in 256ths (so a
// mask of 255 still lowers it one step), the mask first scaled by the coverage on coverage runs.
template <class Cpu>
LONG MaskSpan::Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float u0, float v0, float* du, float* dv)
{
    if constexpr (!std::is_same_v<Cpu, KvGfxSpanCpu::Stub>) {
        if (!context || !line || !du || !dv)
            return 0;
        // A copy the pixel stores cannot alias, so its fields stay in registers.
        const KvGfxMapRenderContext ctx = *context;
        SteppedFrame<Cpu>::Walk(ctx, line, u0, v0, *du, *dv,
                                [&](LONG x, PixelClass cls, BYTE c, const TexelPosition& at) {
                                    if (cls == Covered && c == 0)
                                        return;
                                    const DWORD m = TexelAlphaAt(ctx, at.iu, at.iv);
                                    const DWORD w = cls == Covered ? (m * c) >> 8 : m;
                                    BYTE* a = ctx.destAlphaRow + x;
                                    *a = BYTE((*a * w) >> 8);
                                });
    }
    return RunCount(line);
}

// The brightness step of a height h at strength s, truncated toward zero; a strength that gives
// no usable number shades nothing, and a step beyond one full channel range is held there.
inline LONG BumpStep(DWORD h, float s)
{
    const double step = (double(h) - 128.0) * double(s);
    if (!(step == step))
        return 0;
    return step > 255.0 ? 255 : step < -255.0 ? -255 : LONG(step);
}

inline DWORD Saturate(LONG c) { return c > 255 ? 255 : c < 0 ? 0 : DWORD(c); }

// The bump-map renderers: every covered pixel (coverage is a mask here, not a weight) gets the
// step of its height added to each channel, saturating; the 32-bit fourth byte is kept.
template <class Mode, class F, class Cpu>
LONG BumpSpan::Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float u0, float v0, float* du, float* dv)
{
    if constexpr (!std::is_same_v<Cpu, KvGfxSpanCpu::Stub>) {
        if (!context || !line || !du || !dv || !context->params)
            return RunCount(line);
        // A copy the pixel stores cannot alias, so its fields stay in registers.
        const KvGfxMapRenderContext ctx = *context;
        const float strength = *static_cast<const float*>(ctx.params);
        Scalar::Walk(ctx, line, u0, v0, *du, *dv, [&](LONG x, PixelClass cls, BYTE c, const TexelPosition& at) {
            if (cls == Covered && c == 0)
                return;
            const LONG step = BumpStep(TexelAlphaAt(ctx, at.iu, at.iv), strength);
            BYTE* p = ctx.destRow + ptrdiff_t(x) * F::bytes;
            const DWORD d = F::Load(p);
            F::Store(p, F::Pack8(Saturate(LONG(F::Red8(d)) + step), Saturate(LONG(F::Green8(d)) + step),
                                 Saturate(LONG(F::Blue8(d)) + step)) |
                            (d & kCarried<F>));
        });
    }
    return RunCount(line);
}

}  // namespace KvGfxTexSpan
