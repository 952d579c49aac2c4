// How the texture-mapped span families write a weighted pixel: the two arithmetic forms and the
// one destination-alpha rule that chooses between copy, blend and composite.
//
//   InPlace  the x87 members' form: fields blended in place under their masks, so bit 15 of a
//            5-5-5 pixel and the fourth byte of a 32-bit pixel come out 0; the composite of the
//            shared blends, which divides by 256 where the new alpha is 255.
//   Packed   the MMX, 3DNow! and SSE members' form: channels widened to bytes in 16-bit lanes;
//            the blend keeps the destination's fourth byte; the composite takes the destination
//            at the truncated weight ((255 - w) * da) >> 8, halves both factors of the
//            reciprocal product and so gives multiples of 4, at most 252.
//
// The blend with weight w of either form is floor((d * (256 - w) + t * w) / 256) per field.
#pragma once

#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace KvGfxTex {

template <class F>
struct InPlace {
    static DWORD Blend(DWORD t, DWORD d, DWORD w) { return KvGfxSpanBlend::Linear<F>(t, d, w); }
    static DWORD Composite(DWORD t, DWORD w, DWORD d, DWORD da, DWORD na)
    {
        return KvGfxSpanBlend::Composite<F>(t, w, d, da, na);
    }
};

// The fourth byte of a 32-bit pixel, which the packed blend carries through untouched.
template <class F>
constexpr DWORD kCarried = F::bytes == 4 ? 0xFF000000u : 0;

template <class F>
struct Packed {
    static DWORD Channel(DWORD t, DWORD d, DWORD w) { return KvGfxSpanBlend::LinearField(t, d, w, 0xFF); }
    static DWORD Blend(DWORD t, DWORD d, DWORD w)
    {
        return F::Pack8(Channel(F::Red8(t), F::Red8(d), w), Channel(F::Green8(t), F::Green8(d), w),
                        Channel(F::Blue8(t), F::Blue8(d), w)) |
               (d & kCarried<F>);
    }
    static DWORD Composite(DWORD t, DWORD w, DWORD d, DWORD da, DWORD na)
    {
        const DWORD k = ((255 - w) * da) >> 8;
        const DWORD half = KvGfxReciprocalTable[na] >> 1;
        const auto channel = [&](DWORD tc, DWORD dc) { return 4 * ((((tc * w + dc * k) >> 1) * half) >> 16); };
        return F::Pack8(channel(F::Red8(t), F::Red8(d)), channel(F::Green8(t), F::Green8(d)),
                        channel(F::Blue8(t), F::Blue8(d)));
    }
};

// The form of each processor tag: the x87 members blend in place, the others packed.
template <class Cpu, class F>
struct FormOf {
    using type = Packed<F>;
};
template <class F>
struct FormOf<KvGfxSpanCpu::X87, F> {
    using type = InPlace<F>;
};

// A pixel of weight w (1 to 255) with colour t written at p: copied whole at 255, else blended.
template <class F, class Form>
inline void WritePixel(BYTE* p, DWORD t, DWORD w)
{
    if (w == 255)
        F::Store(p, t);
    else
        F::Store(p, Form::Blend(t, F::Load(p), w));
}

// The same over a destination alpha byte: full weight or an empty destination takes the colour
// whole, an opaque one blends and stays opaque, anything between composites "over".
template <class F, class Form>
inline void WritePixelOver(BYTE* p, BYTE* alpha, DWORD t, DWORD w)
{
    const DWORD da = *alpha;
    if (w == 255 || da == 0) {
        F::Store(p, t);
        *alpha = BYTE(w);
    } else if (da == 255) {
        F::Store(p, Form::Blend(t, F::Load(p), w));
    } else {
        const DWORD na = KvGfxSpanBlend::CompositeAlpha(w, da);
        F::Store(p, Form::Composite(t, w, F::Load(p), da, na));
        *alpha = BYTE(na);
    }
}

}  // namespace KvGfxTex
