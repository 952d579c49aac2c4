// The blends the span families share, on fields isolated in place under their masks. All
// arithmetic is unsigned 32-bit: sums that pass 2^31 (the red field of 24- and 32-bit pixels
// scaled by 256) are exact in unsigned wrap-around, where signed arithmetic would overflow.
#pragma once

#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace KvGfxSpanBlend {

// Three sums of fields weighted in place (each at most its mask times 256) back in the pixel's
// packing: each field floored on its own, bits outside the fields 0.
template <class F>
inline DWORD InPlaceFields(DWORD sB, DWORD sG, DWORD sR)
{
    return ((sB & (F::blue << 8)) | (sG & (F::green << 8)) | (sR & (F::red << 8))) >> 8;
}

// The fields weighted by k in 256ths (0 to 256).
template <class F>
inline DWORD Weighted(DWORD c, DWORD k)
{
    return InPlaceFields<F>((c & F::blue) * k, (c & F::green) * k, (c & F::red) * k);
}

// Weights a and 255 - a, so full weight loses one step: 255 over 255 at 128 gives 254. Bits
// outside the fields come out 0.
template <class F>
inline DWORD Coverage(DWORD c, DWORD d, DWORD a)
{
    const DWORD t = 255 - a;
    return InPlaceFields<F>((c & F::blue) * a + (d & F::blue) * t, (c & F::green) * a + (d & F::green) * t,
                            (c & F::red) * a + (d & F::red) * t);
}

// Weights w and 256 - w (w from 0 to 256): 256 copies the fields exactly.
inline DWORD LinearField(DWORD s, DWORD d, DWORD w, DWORD mask)
{
    const DWORD sc = s & mask, dc = d & mask;
    return ((dc * 256 + w * (sc - dc)) >> 8) & mask;
}

template <class F>
inline DWORD Linear(DWORD s, DWORD d, DWORD w)
{
    return LinearField(s, d, w, F::blue) | LinearField(s, d, w, F::green) | LinearField(s, d, w, F::red);
}

// The alpha of a source of weight a laid over a destination alpha ad.
inline DWORD CompositeAlpha(DWORD a, DWORD ad) { return a + (((255 - a) * ad + 255) >> 8); }

// The source of weight a over a destination d of alpha ad, divided by the composited alpha
// aPrime. The destination field is scaled by its alpha in place, so the blue field loses its
// fraction and the higher fields keep part of it; the red sum is shifted before it is
// multiplied by the reciprocal, which keeps the product inside 32 bits.
template <class F>
inline DWORD Composite(DWORD c, DWORD a, DWORD d, DWORD ad, DWORD aPrime)
{
    const DWORD t = 255 - a;
    const DWORD sB = (c & F::blue) * a + t * (((d & F::blue) * ad) >> 8);
    const DWORD sG = (c & F::green) * a + t * (((d & F::green) * ad) >> 8);
    const DWORD sR = (c & F::red) * a + t * (((d & F::red) * ad) >> 8);
    if (aPrime == 255)
        return InPlaceFields<F>(sB, sG, sR);
    const DWORD r = KvGfxReciprocalTable[aPrime];
    return (((sB * r) >> 16) & F::blue) | (((sG * r) >> 16) & F::green) | (((sR >> 16) * r) & F::red);
}

}  // namespace KvGfxSpanBlend
