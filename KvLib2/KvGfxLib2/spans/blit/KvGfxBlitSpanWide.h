// The blits over a destination alpha plane sixteen pixels a step with AVX2, where the processor
// has it (KvGfxSpanWide.h): the same rules as one pixel at a time (KvGfxBlitSpan.cpp,
// CompositePixel), each a lane mask, so the choice changes no byte.
#pragma once

#include "KvGfxLib2/spans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxLib2/spans/core/KvGfxSpanWide.h"

#if KV_GFX_SPAN_WIDE
#define KV_GFX_BLIT_SPAN_WIDE 1

namespace KvGfxBlitSpanWide {

using namespace KvGfxSpanWide;

#pragma GCC push_options
#pragma GCC target("avx2")

// The MMX half's composite (KvGfxBlitSpanArithmetic.h) on channel planes: the new alpha
// 255 - (255 - w)(255 - ad) / 256, each channel (s w + ((d ad) >> 8)(255 - w)) >> 8, a sum of
// up to 17 bits kept with its carry, then divided through the reciprocal and cut to a byte
// unless the new alpha is 255.
KV_GFX_WIDE_INLINE __m256i PackedChannel(__m256i sc, __m256i dc, __m256i w, __m256i t, __m256i ad, __m256i r, __m256i full)
{
    const __m256i bias = _mm256_set1_epi16(short(0x8000)), low8 = _mm256_set1_epi16(0xFF);
    const __m256i x = _mm256_mullo_epi16(sc, w);
    const __m256i sum = _mm256_add_epi16(x, _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(dc, ad), 8), t));
    const __m256i carry = _mm256_cmpgt_epi16(_mm256_xor_si256(x, bias), _mm256_xor_si256(sum, bias));
    const __m256i p = _mm256_or_si256(_mm256_srli_epi16(sum, 8), _mm256_and_si256(carry, _mm256_set1_epi16(0x100)));
    return Pick(full, p, _mm256_and_si256(_mm256_srli_epi16(_mm256_mullo_epi16(p, r), 8), low8));
}
KV_GFX_WIDE_INLINE Composited CompositePacked(__m256i sb, __m256i sg, __m256i sr, __m256i w, __m256i db, __m256i dg, __m256i dr, __m256i ad)
{
    const __m256i lane255 = _mm256_set1_epi16(255);
    const __m256i t = _mm256_sub_epi16(lane255, w);
    const __m256i alpha = _mm256_sub_epi16(lane255, _mm256_srli_epi16(_mm256_mullo_epi16(t, _mm256_sub_epi16(lane255, ad)), 8));
    const __m256i r = Reciprocal(alpha);
    const __m256i full = _mm256_cmpeq_epi16(alpha, lane255);
    return {PackedChannel(sb, db, w, t, ad, r, full), PackedChannel(sg, dg, w, t, ad, r, full), PackedChannel(sr, dr, w, t, ad, r, full), alpha};
}

// How a behaviour weighs its pixels: the source alpha, the source alpha scaled by k in 256ths,
// or the one weight k.
enum Weighing { kAlphaWeight, kScaledWeight, kUniformWeight };

// The rules of CompositePixel as lane masks, tested in its order: a transparent source pixel
// passed over (where the half takes that shortcut), an opaque one copied with alpha 255 (where
// the behaviour copies), an empty destination taking the source whole with the weight as its
// alpha (where the half does so), else the composite, which the x87 half leaves out where the
// new alpha is 0. Returns how many pixels of the row it did.
template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kPassesTransparent, bool kCopiesOpaque,
          bool kCopiesOverEmpty, bool kPacked>
inline LONG CompositeRowWide(const KvGfxBlitRow& row, DWORD k)
{
    const __m256i zero = _mm256_setzero_si256(), lane255 = _mm256_set1_epi16(255);
    LONG i = 0;
    for (; i + 16 <= row.width; i += 16) {
        const __m256i as = kSourceAlpha ? LoadLanes(row.sourceAlpha + i) : zero;
        __m256i w;
        if constexpr (kWeighing == kAlphaWeight)
            w = as;
        else if constexpr (kWeighing == kScaledWeight)
            w = _mm256_srli_epi16(_mm256_mullo_epi16(as, _mm256_set1_epi16(short(k))), 8);
        else
            w = _mm256_set1_epi16(short(k));
        BYTE* da = row.destinationAlpha + i;
        const __m256i ad = LoadLanes(da);
        __m256i s0, s1, p0, p1;
        LoadPixels<kBytes>(row.source + i * kBytes, s0, s1);
        BYTE* d = row.destination + i * kBytes;
        LoadPixels<kBytes>(d, p0, p1);
        const __m256i sb = Plane(s0, s1, 0), sg = Plane(s0, s1, 8), sr = Plane(s0, s1, 16);
        const __m256i db = Plane(p0, p1, 0), dg = Plane(p0, p1, 8), dr = Plane(p0, p1, 16);
        const Composited out = kPacked ? CompositePacked(sb, sg, sr, w, db, dg, dr, ad) : CompositeOver(sb, sg, sr, w, db, dg, dr, ad);

        const __m256i passed = kSourceAlpha && kPassesTransparent ? _mm256_cmpeq_epi16(as, zero) : zero;
        const __m256i opaque = kSourceAlpha && kCopiesOpaque ? _mm256_andnot_si256(passed, _mm256_cmpeq_epi16(as, lane255)) : zero;
        const __m256i empty = kCopiesOverEmpty ? _mm256_andnot_si256(_mm256_or_si256(passed, opaque), _mm256_cmpeq_epi16(ad, zero)) : zero;
        const __m256i copied = _mm256_or_si256(opaque, empty);
        __m256i kept = passed;
        if constexpr (!kPacked)
            kept = _mm256_or_si256(kept, _mm256_andnot_si256(copied, _mm256_cmpeq_epi16(out.alpha, zero)));

        p0 = Pick(Low(kept), p0, Pick(Low(copied), s0, PixelsLow(out.b, out.g, out.r)));
        p1 = Pick(High(kept), p1, Pick(High(copied), s1, PixelsHigh(out.b, out.g, out.r)));
        StorePixels<kBytes>(d, p0, p1);
        StoreLanes(da, Pick(kept, ad, Pick(opaque, lane255, Pick(empty, w, out.alpha))));
    }
    return i;
}

#pragma GCC pop_options

}  // namespace KvGfxBlitSpanWide

#endif
