// The one gradient pipeline: every gradient renderer is this walk over a shape's ramp position
// (KvGfxGradSpanShapes.h), a mode (plain, destination alpha, constant opacity, both), a pixel
// format and a processor tag.
//
// Per call: the opacity, read once. Per run: the map position, computed afresh from the line's
// origin (never carried from the run before), the shape's per-run scale and, in 16-bit formats,
// the dither carries at 0. Per pixel: a clamped copy of the position gives the ramp index, the
// ramp colour is packed (16-bit formats diffuse each channel's dropped bits to the next painted
// pixel of the run) and then stored, mixed by its weight, or laid over the destination alpha;
// the position steps on from its unclamped value. A stretch of zero coverage is passed in one
// multiply-add of the position, which can round differently from single steps; the pixels after
// the stretch see that rounding, as they must.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "KvGfxLib2/spans/core/KvGfxSpanBlend.h"
#include "KvGfxLib2/spans/gradient/KvGfxGradSpanShapes.h"
#include "KvGfxLib2/spans/gradient/KvGfxGradientSpanTable.h"

namespace KvGfxGradSpan {

// The ramp colour in the destination's packing. The carries come from the ramp colour alone,
// never from what the blend makes of it.
struct Dither {
    DWORD blue = 0, green = 0, red = 0;
};

inline DWORD DitherChannel(DWORD value, DWORD& carry, DWORD keep)
{
    DWORD t = value + carry;
    if (t > 255)
        t = 255;
    const DWORD q = t & keep;
    carry = t - q;
    return q;
}

template <class F>
inline DWORD SourceColour(DWORD entry, Dither& d)
{
    if constexpr (F::bytes > 2) {
        return entry;
    } else {
        constexpr bool six = F::green == 0x07E0;
        const DWORD b = DitherChannel(entry & 0xFF, d.blue, 0xF8);
        const DWORD g = DitherChannel((entry >> 8) & 0xFF, d.green, six ? 0xFC : 0xF8);
        const DWORD r = DitherChannel((entry >> 16) & 0xFF, d.red, 0xF8);
        return six ? (r << 8) | (g << 3) | (b >> 3) : (r << 7) | (g << 2) | (b >> 3);
    }
}

// One painted pixel of weight w (1..255) with source s.
template <class Mode, class F>
inline void Store(BYTE* pixel, BYTE* alpha, DWORD s, DWORD w)
{
    if constexpr (Mode::destinationAlpha) {
        const DWORD a = *alpha;
        if (w == 255 || a == 0) {
            *alpha = BYTE(w);
            F::Store(pixel, s);
            return;
        }
        const DWORD newAlpha = KvGfxSpanBlend::CompositeAlpha(w, a);
        *alpha = BYTE(newAlpha);
        F::Store(pixel, KvGfxSpanBlend::Composite<F>(s, w, F::Load(pixel), a, newAlpha));
    } else {
        // The colour weighs w + 1 and the destination 255 - w out of 256.
        F::Store(pixel, w == 255 ? s : KvGfxSpanBlend::Linear<F>(s, F::Load(pixel), w + 1));
    }
}

template <class ShapeT, class = void>
struct HasIndex4 : std::false_type {};
template <class ShapeT>
struct HasIndex4<ShapeT, std::void_t<decltype(ShapeT::fourAtATime)>> : std::true_type {};

template <class ShapeT, class = void>
struct HasConstantRun : std::false_type {};
template <class ShapeT>
struct HasConstantRun<ShapeT, std::void_t<decltype(&ShapeT::ConstantAlongRun)>> : std::true_type {};

template <class ShapeT, class Mode, class F, class Cpu>
LONG Walk(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, const float* du,
          const float* dv)
{
    const LONG count = line->spanCount;
    const DWORD opacity = Mode::opacity ? 255u - context->transparency : 255u;
    // A fully transparent fill changes nothing: without this its full runs would still be mixed
    // at weight 0, taking a step off every field brighter than the ramp.
    if (Mode::opacity && opacity == 0)
        return count;
    // Without a descriptor or a ramp there is nothing to read colours from.
    const auto* descriptor = static_cast<const Descriptor*>(context->params);
    if (!descriptor || !descriptor->ramp)
        return count;
    const Descriptor& g = *descriptor;
    const DWORD* ramp = g.ramp;
    const double uLow = context->uMin, uHigh = context->uMax, vLow = context->vMin, vHigh = context->vMax;
    const float uLowF = float(context->uMin), uHighF = float(context->uMax);
    const float vLowF = float(context->vMin), vHighF = float(context->vMax);
    const float stepU = *du, stepV = *dv;

    for (LONG i = 0; i < count; ++i) {
        const KvGfxSpan& run = line->spans[i];
        // Differences in 64 bits: runs far from the origin must not wrap.
        const double k = double(int64_t(run.x0) - context->originX);
        float u = float(k * stepU + uStart);
        float v = float(k * stepV + vStart);
        int64_t left = int64_t(run.x1) - run.x0;
        if ((run.kind != KV_SPAN_FULL && run.kind != KV_SPAN_COVERAGE) || left <= 0)
            continue;
        const typename ShapeT::Run shapeRun(g);
        Dither dither;
        if constexpr (std::is_same_v<Cpu, KvGfxSpanCpu::Stub>)
            continue;
        int64_t x = run.x0;
        BYTE* pixel = context->destRow + x * F::bytes;
        BYTE* alpha = Mode::destinationAlpha ? context->destAlphaRow + x : nullptr;

        // The clamp acts on a copy: a NaN fails both tests and passes, an infinity is clamped.
        auto clamped = [&](float& uc, float& vc) {
            uc = u < uLow ? uLowF : u;
            if (uc > uHigh)
                uc = uHighF;
            vc = v < vLow ? vLowF : v;
            if (vc > vHigh)
                vc = vHighF;
        };
        auto paint = [&](DWORD w) {
            float uc, vc;
            clamped(uc, vc);
            const DWORD s = SourceColour<F>(ramp[ShapeT::Index(g, shapeRun, uc, vc)], dither);
            Store<Mode, F>(pixel, alpha, s, w);
        };
        auto step = [&] {
            pixel += F::bytes;
            if constexpr (Mode::destinationAlpha)
                ++alpha;
            u += stepU;
            v += stepV;
        };

        if (run.kind == KV_SPAN_FULL) {
            // At full weight every alpha byte of the run ends at 255 whatever it held, so the
            // plane is set for the whole run and the pixels are stored alone.
            const bool opaque = opacity == 255;
            if constexpr (Mode::destinationAlpha)
                if (opaque)
                    memset(alpha, 255, size_t(left));
            auto put = [&](DWORD s) {
                if (opaque)
                    F::Store(pixel, s);
                else
                    Store<Mode, F>(pixel, alpha, s, opacity);
            };
            // A run along which the shape reads one entry is one colour (the 16-bit formats'
            // dither still differs pixel by pixel).
            if constexpr (F::bytes > 2 && HasConstantRun<ShapeT>::value) {
                if (ShapeT::ConstantAlongRun(g, stepU, stepV)) {
                    float uc, vc;
                    clamped(uc, vc);
                    const DWORD s = SourceColour<F>(ramp[ShapeT::Index(g, shapeRun, uc, vc)], dither);
                    if (opaque) {
                        KvGfxSpanFormat::FillPixels<F>(pixel, LONG(left), s);
                    } else {
                        for (; left > 0; --left) {
                            put(s);
                            pixel += F::bytes;
                            if constexpr (Mode::destinationAlpha)
                                ++alpha;
                        }
                    }
                    continue;
                }
            }
            // Shapes with a four-pixel form take full runs four positions at a time; the
            // positions still step one pixel at a time, so the pixels are the scalar ones.
            if constexpr (HasIndex4<ShapeT>::value) {
                for (; left >= 4; left -= 4) {
                    // Four named positions rather than an array: a 16-byte load of four fresh
                    // scalar stores would wait for them to leave the store buffer.
                    float u0, v0, u1, v1, u2, v2, u3, v3;
                    clamped(u0, v0);
                    u += stepU, v += stepV;
                    clamped(u1, v1);
                    u += stepU, v += stepV;
                    clamped(u2, v2);
                    u += stepU, v += stepV;
                    clamped(u3, v3);
                    u += stepU, v += stepV;
                    int index[4];
                    ShapeT::Index4(g, shapeRun, _mm_setr_ps(u0, u1, u2, u3), _mm_setr_ps(v0, v1, v2, v3), index);
                    for (int j = 0; j < 4; ++j) {
                        put(SourceColour<F>(ramp[index[j]], dither));
                        pixel += F::bytes;
                        if constexpr (Mode::destinationAlpha)
                            ++alpha;
                    }
                }
            }
            for (; left > 0; --left) {
                float uc, vc;
                clamped(uc, vc);
                put(SourceColour<F>(ramp[ShapeT::Index(g, shapeRun, uc, vc)], dither));
                step();
            }
            continue;
        }
        const BYTE* coverage = line->coverage;
        while (left > 0) {
            int64_t zeros = 0;
            while (left - zeros >= 4 && KvGfxSpanFormat::Load32(coverage + x + zeros) == 0)
                zeros += 4;
            while (zeros < left && coverage[x + zeros] == 0)
                ++zeros;
            if (zeros > 0) {
                x += zeros;
                left -= zeros;
                pixel += zeros * F::bytes;
                if constexpr (Mode::destinationAlpha)
                    alpha += zeros;
                u = float(double(zeros) * stepU + u);
                v = float(double(zeros) * stepV + v);
                continue;
            }
            const DWORD c = coverage[x];
            // With opacity the weight can come to 0: such a pixel is left alone, dither included.
            const DWORD w = Mode::opacity ? (c * opacity) >> 8 : c;
            if (w != 0)
                paint(w);
            step();
            ++x;
            --left;
        }
    }
    return count;
}

}  // namespace KvGfxGradSpan

template <KvGfxGradientShape kShape>
template <class Mode, class Format, class Cpu>
LONG KvGfxGradSpan::Shape<kShape>::Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart,
                                        float vStart, float* du, float* dv)
{
    return Walk<ShapeRamp<kShape>, Mode, Format, Cpu>(context, line, uStart, vStart, du, dv);
}
