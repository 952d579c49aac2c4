// The blits over a destination alpha plane sixteen pixels a step with AVX2, where the processor
// has it (KvGfxSpanWide.h): the same rules as one pixel at a time (KvGfxBlitSpan.cpp,
// CompositePixel), each a lane mask, so the choice changes no byte. The span routines take them
// through the tables at the end (a row for each of KvCpu's wide levels); a new level is a row
// there and its steps.
#pragma once

#include <cstring>

#include "KvGfxSpans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxSpans/core/KvGfxSpanWide.h"
#include "KvGfxSpans/core/KvGfxSpanWide512.h"

#if KV_GFX_SPAN_WIDE
#define KV_GFX_BLIT_SPAN_WIDE 1

namespace KvGfxBlitSpanWide {

using namespace KvGfxSpanWide;

#pragma GCC push_options
#pragma GCC target("avx2")

// The MMX half's composite (KvGfxBlitSpanArithmetic.h) on channel planes: the new alpha
// 255 - (255 - w)(255 - ad) / 256, each channel (s w + ((d ad) >> 8)(255 - w)) >> 8, a sum of
// up to 17 bits kept with its carry, then divided through the reciprocal and cut to a byte. Where
// the new alpha is 255 the rule takes the sum itself, which is below 255 there, and the divisor
// 256 gives exactly that.
KV_GFX_WIDE_INLINE __m256i PackedChannel(__m256i sc, __m256i dc, __m256i w, __m256i t, __m256i ad, __m256i r)
{
    const __m256i x = _mm256_mullo_epi16(sc, w);
    const __m256i sum = _mm256_add_epi16(x, _mm256_mullo_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(dc, ad), 8), t));
    // The sum wrapped below x where it carried: then max(sum, x) is not sum.
    const __m256i noCarry = _mm256_cmpeq_epi16(_mm256_max_epu16(sum, x), sum);
    const __m256i p = _mm256_or_si256(_mm256_srli_epi16(sum, 8), _mm256_andnot_si256(noCarry, _mm256_set1_epi16(0x100)));
    return _mm256_srli_epi16(_mm256_mullo_epi16(p, r), 8);
}
KV_GFX_WIDE_INLINE Composited CompositePacked(__m256i sb, __m256i sg, __m256i sr, __m256i w, __m256i db, __m256i dg, __m256i dr, __m256i ad)
{
    const __m256i lane255 = _mm256_set1_epi16(255), zero = _mm256_setzero_si256();
    const __m256i t = _mm256_sub_epi16(lane255, w);
    const __m256i alpha = _mm256_sub_epi16(lane255, _mm256_srli_epi16(_mm256_mullo_epi16(t, _mm256_sub_epi16(lane255, ad)), 8));
    const __m256i r = CompositeReciprocal(alpha);
    return {PackedChannel(sb, db, w, t, ad, r), PackedChannel(sg, dg, w, t, ad, r), PackedChannel(sr, dr, w, t, ad, r), alpha, zero};
}

// How a behaviour weighs its pixels: the source alpha, the source alpha scaled by k in 256ths,
// or the one weight k.
enum Weighing { kAlphaWeight, kScaledWeight, kUniformWeight };

// The rules of CompositePixel as lane masks, tested in its order: a transparent source pixel
// passed over (where the half takes that shortcut), an opaque one copied with alpha 255 (where
// the behaviour copies), an empty destination taking the source whole with the weight as its
// alpha (where the half does so), else the composite, which the x87 half leaves out where the
// new alpha is 0. Starts at pixel from; returns how many pixels of the row are done.
template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kPassesTransparent, bool kCopiesOpaque,
          bool kCopiesOverEmpty, bool kPacked>
inline LONG CompositeRowWide(const KvGfxBlitRow& row, DWORD k, LONG from = 0)
{
    const __m256i zero = _mm256_setzero_si256(), lane255 = _mm256_set1_epi16(255);
    LONG i = from;
    for (; i + 16 <= row.width; i += 16) {
        __m128i bytes = _mm_setzero_si128();
        if constexpr (kSourceAlpha) {
            // Sixteen transparent pixels passed over, sixteen opaque ones copied, as one by one.
            bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.sourceAlpha + i));
            if (kPassesTransparent && _mm_testz_si128(bytes, bytes))
                continue;
            if (kCopiesOpaque && _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0xFF)))) == 0xFFFF) {
                memcpy(row.destination + i * kBytes, row.source + i * kBytes, size_t(16 * kBytes));
                memset(row.destinationAlpha + i, 255, 16);
                continue;
            }
        }
        const __m256i as = kSourceAlpha ? LanesOf(bytes) : zero;
        __m256i w;
        if constexpr (kWeighing == kAlphaWeight)
            w = as;
        else if constexpr (kWeighing == kScaledWeight)
            w = _mm256_srli_epi16(_mm256_mullo_epi16(as, _mm256_set1_epi16(short(k))), 8);
        else
            w = _mm256_set1_epi16(short(k));
        BYTE* da = row.destinationAlpha + i;
        const __m256i ad = LoadLanes(da);
        const Planes s = LoadPlanes<kBytes>(row.source + i * kBytes);
        BYTE* d = row.destination + i * kBytes;
        const Planes p = LoadPlanes<kBytes>(d);
        const Composited out = kPacked ? CompositePacked(s.b, s.g, s.r, w, p.b, p.g, p.r, ad)
                                       : CompositeOver(s.b, s.g, s.r, w, p.b, p.g, p.r, ad);

        const __m256i passed = kSourceAlpha && kPassesTransparent ? _mm256_cmpeq_epi16(as, zero) : zero;
        const __m256i opaque = kSourceAlpha && kCopiesOpaque ? _mm256_andnot_si256(passed, _mm256_cmpeq_epi16(as, lane255)) : zero;
        const __m256i empty = kCopiesOverEmpty ? _mm256_andnot_si256(_mm256_or_si256(passed, opaque), _mm256_cmpeq_epi16(ad, zero)) : zero;
        const __m256i copied = _mm256_or_si256(opaque, empty);
        __m256i kept = passed;
        if constexpr (!kPacked)
            kept = _mm256_or_si256(kept, _mm256_andnot_si256(copied, _mm256_cmpeq_epi16(out.alpha, zero)));

        const Planes composited = {out.b, out.g, out.r, zero};
        StorePlanes<kBytes>(d, Pick(kept, p, Pick(copied, s, composited)));
        StoreLanes(da, Pick(kept, ad, Pick(opaque, lane255, Pick(empty, w, out.alpha))));
    }
    return i;
}

// (d (256 - w) + s w) >> 8 on each byte with its own weight byte: the x87 half's field blend
// on 8-bit fields.
KV_GFX_WIDE_INLINE __m256i LinearBytes(__m256i d, __m256i s, __m256i w)
{
    const __m256i zero = _mm256_setzero_si256(), lane256 = _mm256_set1_epi16(256);
    const __m256i wLo = _mm256_unpacklo_epi8(w, zero), wHi = _mm256_unpackhi_epi8(w, zero);
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(lane256, wLo)),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), wLo));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(lane256, wHi)),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), wHi));
    return _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
}

// The weight bytes of up to sixteen alpha bytes (the alpha, scaled by k in 256ths, or k) and
// the marks of the opaque ones, which the behaviour copies.
template <Weighing kWeighing, bool kCopiesOpaque>
KV_GFX_WIDE_INLINE void BlendWeights(__m128i alpha, DWORD k, __m128i& w, __m128i& copied)
{
    const __m128i zero = _mm_setzero_si128();
    if constexpr (kWeighing == kAlphaWeight) {
        w = alpha;
    } else if constexpr (kWeighing == kScaledWeight) {
        const __m128i lanes = _mm_set1_epi16(short(k));
        w = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(alpha, zero), lanes), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(alpha, zero), lanes), 8));
    } else {
        w = _mm_set1_epi8(char(k));
    }
    copied = kCopiesOpaque ? _mm_cmpeq_epi8(alpha, _mm_set1_epi8(char(0xFF))) : zero;
}

// The x87 half's blends without a destination alpha plane (KvGfxBlitSpan.cpp, BlendPixel and
// BlendGroup), eight 32-bit or thirty-two 24-bit pixels a step: an opaque source pixel copied
// where the behaviour copies, every other pixel blended with its weight, the bits outside the
// fields 0; a uniform weight of 256 takes the source's fields whole. Where 32-bit rows are
// walked in groups of four (under an opacity), a group of transparent source pixels is passed
// over and keeps its fourth bytes. Returns how many pixels of the row it did.
template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kCopiesOpaque, bool kPassesTransparentGroups>
inline LONG BlendRowWide(const KvGfxBlitRow& row, DWORD k)
{
    const bool whole = kWeighing == kUniformWeight && k >= 256;
    const __m128i none = _mm_setzero_si128();
    LONG i = 0;
    if constexpr (kBytes == 4) {
        const __m256i fields = _mm256_set1_epi32(0x00FFFFFF);
        for (; i + 8 <= row.width; i += 8) {
            const __m128i alpha = kSourceAlpha ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.sourceAlpha + i)) : none;
            if (kSourceAlpha && kCopiesOpaque && (_mm_movemask_epi8(_mm_cmpeq_epi8(alpha, _mm_set1_epi8(char(0xFF)))) & 0xFF) == 0xFF) {
                memcpy(row.destination + 4 * i, row.source + 4 * i, 32);
                continue;
            }
            __m128i w, copied;
            BlendWeights<kWeighing, kCopiesOpaque>(alpha, k, w, copied);
            __m128i passed = none;
            if constexpr (kPassesTransparentGroups) {
                // A group is one of the walk's when more than four pixels remain at its start.
                const __m128i zeroGroups = _mm_cmpeq_epi32(alpha, none);
                const __m128i walked = _mm_setr_epi32(i + 4 < row.width ? -1 : 0, i + 8 < row.width ? -1 : 0, 0, 0);
                passed = _mm_and_si128(zeroGroups, walked);
            }
            const __m256i* sp = reinterpret_cast<const __m256i*>(row.source + 4 * i);
            __m256i* dp = reinterpret_cast<__m256i*>(row.destination + 4 * i);
            const __m256i s = _mm256_loadu_si256(sp), d = _mm256_loadu_si256(dp);
            const __m256i blended = _mm256_and_si256(whole ? s : LinearBytes(d, s, Spread32(w)), fields);
            const __m256i out = _mm256_blendv_epi8(blended, s, Spread32(copied));
            // One mark per group, spread over its four pixels.
            const __m128i passedPixels = _mm_shuffle_epi8(passed, _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, -1, -1, -1, -1, -1, -1, -1, -1));
            _mm256_storeu_si256(dp, _mm256_blendv_epi8(out, d, Spread32(passedPixels)));
        }
    } else {
        if (row.width < 32)
            return 0;
        const Spread24 spread;
        for (; i + 32 <= row.width; i += 32) {
            const __m128i a0 = kSourceAlpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.sourceAlpha + i)) : none;
            const __m128i a1 = kSourceAlpha ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.sourceAlpha + i + 16)) : none;
            if constexpr (kSourceAlpha) {
                // Transparent pixels blend to themselves; opaque ones are copies where copied.
                const __m128i both = _mm_or_si128(a0, a1);
                if (_mm_testz_si128(both, both))
                    continue;
                const __m128i opaque = _mm_and_si128(a0, a1);
                if (kCopiesOpaque && _mm_movemask_epi8(_mm_cmpeq_epi8(opaque, _mm_set1_epi8(char(0xFF)))) == 0xFFFF) {
                    memcpy(row.destination + 3 * i, row.source + 3 * i, 96);
                    continue;
                }
            }
            __m128i w0, w1, copied0, copied1;
            BlendWeights<kWeighing, kCopiesOpaque>(a0, k, w0, copied0);
            BlendWeights<kWeighing, kCopiesOpaque>(a1, k, w1, copied1);
            for (int j = 0; j < 3; ++j) {
                const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.source + 3 * i + 32 * j));
                __m256i* dp = reinterpret_cast<__m256i*>(row.destination + 3 * i + 32 * j);
                const __m256i blended = whole ? s : LinearBytes(_mm256_loadu_si256(dp), s, spread.Spread(w0, w1, j));
                _mm256_storeu_si256(dp, _mm256_blendv_epi8(blended, s, spread.Spread(copied0, copied1, j)));
            }
        }
    }
    return i;
}

// The MMX half's 32-bit blends without a destination alpha plane (KvGfxBlitSpanLanes.h), eight
// pixels a step: groups of four, a transparent group passed over and an opaque one copied where
// the behaviour copies; every other pixel blended per channel byte with its weight, an opaque
// source alpha weighing 256 (the source's channels whole), and the destination's fourth byte
// kept. Returns how many pixels of the row it did.
template <bool kSourceAlpha, Weighing kWeighing, bool kCopiesOpaque>
inline LONG BlendRowWide32Packed(const KvGfxBlitRow& row, DWORD k)
{
    const __m256i fields = _mm256_set1_epi32(0x00FFFFFF);
    const __m128i none = _mm_setzero_si128();
    LONG i = 0;
    for (; i + 8 <= row.width; i += 8) {
        const __m128i alpha = kSourceAlpha ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.sourceAlpha + i)) : none;
        const __m256i* sp = reinterpret_cast<const __m256i*>(row.source + 4 * i);
        __m256i* dp = reinterpret_cast<__m256i*>(row.destination + 4 * i);
        if constexpr (kSourceAlpha) {
            // Eight transparent pixels change nothing; eight opaque ones are two copied groups.
            if (_mm_testz_si128(alpha, alpha))
                continue;
            if (kCopiesOpaque && (_mm_movemask_epi8(_mm_cmpeq_epi8(alpha, _mm_set1_epi8(char(0xFF)))) & 0xFF) == 0xFF) {
                _mm256_storeu_si256(dp, _mm256_loadu_si256(sp));
                continue;
            }
        }
        __m128i w, opaque;
        BlendWeights<kWeighing, true>(alpha, k, w, opaque);
        const __m256i s = _mm256_loadu_si256(sp), d = _mm256_loadu_si256(dp);
        __m256i out = LinearBytes(d, s, _mm256_and_si256(Spread32(w), fields));
        if constexpr (kSourceAlpha && kWeighing == kAlphaWeight)
            out = _mm256_blendv_epi8(out, s, _mm256_and_si256(Spread32(opaque), fields));
        if constexpr (kSourceAlpha && kCopiesOpaque) {
            // Whole groups of four opaque pixels are copied, fourth bytes too.
            const __m128i groups = _mm_cmpeq_epi32(opaque, _mm_set1_epi8(char(0xFF)));
            const __m128i copied = _mm_shuffle_epi8(groups, _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, -1, -1, -1, -1, -1, -1, -1, -1));
            out = _mm256_blendv_epi8(out, s, Spread32(copied));
        }
        _mm256_storeu_si256(dp, out);
    }
    return i;
}

// The SSE member's steps of eight 32-bit pixels (BlitSpanSrcAlpha32SSE): eight transparent
// pixels passed over, eight opaque ones copied, any other eight blended with the alpha itself
// as the weight (an opaque pixel there weighs 255) and the destination's fourth byte kept.
// Returns how many pixels of the row it did.
inline LONG SourceAlpha32Steps(const KvGfxBlitRow& row)
{
    const __m256i fields = _mm256_set1_epi32(0x00FFFFFF);
    LONG i = 0;
    for (; i + 8 <= row.width; i += 8) {
        const __m128i alpha = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row.sourceAlpha + i));
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(alpha, _mm_set1_epi8(char(0xFF)))) & 0xFF;
        if (_mm_testz_si128(alpha, _mm_set_epi64x(0, -1)))
            continue;
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.source + 4 * i));
        __m256i* dp = reinterpret_cast<__m256i*>(row.destination + 4 * i);
        if (opaque == 0xFF) {
            _mm256_storeu_si256(dp, s);
            continue;
        }
        _mm256_storeu_si256(dp, LinearBytes(_mm256_loadu_si256(dp), s, _mm256_and_si256(Spread32(alpha), fields)));
    }
    return i;
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")

// CompositeRowWide thirty-two pixels a step (KvGfxSpanWide512.h): the same masks, on planes.
template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kPassesTransparent, bool kCopiesOpaque,
          bool kCopiesOverEmpty, bool kPacked>
inline LONG CompositeRowWide512(const KvGfxBlitRow& row, DWORD k)
{
    namespace W = KvGfxSpanWide512;
    using Planes = typename W::Pixels<kBytes>::Planes;
    if (row.width < 32)
        return 0;
    // Built once: per row, filling the tables would cost as much as the row's steps.
    static const W::Pixels<kBytes> pixels;
    static const W::Reciprocals reciprocal;
    const W::V zero = _mm512_setzero_si512(), lane255 = W::Lanes(255);
    LONG i = 0;
    for (; i + 32 <= row.width; i += 32) {
        __m256i bytes = _mm256_setzero_si256();
        if constexpr (kSourceAlpha) {
            // Thirty-two transparent pixels passed over, thirty-two opaque ones copied, as one by one.
            bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.sourceAlpha + i));
            if (kPassesTransparent && _mm256_testz_si256(bytes, bytes))
                continue;
            if (kCopiesOpaque && _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(char(0xFF)))) == -1) {
                memcpy(row.destination + i * kBytes, row.source + i * kBytes, size_t(32 * kBytes));
                memset(row.destinationAlpha + i, 255, 32);
                continue;
            }
        }
        const W::V as = _mm512_cvtepu8_epi16(bytes);
        W::V w;
        if constexpr (kWeighing == kAlphaWeight)
            w = as;
        else if constexpr (kWeighing == kScaledWeight)
            w = _mm512_srli_epi16(_mm512_mullo_epi16(as, W::Lanes(int(k))), 8);
        else
            w = W::Lanes(int(k));
        BYTE* da = row.destinationAlpha + i;
        const W::V ad = W::LoadLanes(da);
        const Planes s = pixels.Load(row.source + i * kBytes);
        BYTE* d = row.destination + i * kBytes;
        const Planes p = pixels.Load(d);
        const W::Composited out = kPacked ? W::CompositePacked(reciprocal, s.b, s.g, s.r, w, p.b, p.g, p.r, ad)
                                          : W::CompositeOver(reciprocal, s.b, s.g, s.r, w, p.b, p.g, p.r, ad);

        const W::M passed = kSourceAlpha && kPassesTransparent ? _mm512_cmpeq_epi16_mask(as, zero) : 0;
        const W::M opaque = kSourceAlpha && kCopiesOpaque ? W::M(~passed & _mm512_cmpeq_epi16_mask(as, lane255)) : 0;
        const W::M empty = kCopiesOverEmpty ? W::M(~(passed | opaque) & _mm512_cmpeq_epi16_mask(ad, zero)) : 0;
        const W::M copied = opaque | empty;
        W::M kept = passed;
        if constexpr (!kPacked)
            kept |= W::M(~copied & _mm512_cmpeq_epi16_mask(out.alpha, zero));

        const Planes result = {W::Pick(kept, p.b, W::Pick(copied, s.b, out.b)), W::Pick(kept, p.g, W::Pick(copied, s.g, out.g)),
                               W::Pick(kept, p.r, W::Pick(copied, s.r, out.r)), W::Pick(kept, p.x, _mm512_maskz_mov_epi16(copied, s.x))};
        pixels.Store(d, result);
        W::StoreLanes(da, W::Pick(kept, ad, W::Pick(opaque, lane255, W::Pick(empty, w, out.alpha))));
    }
    return i;
}

#pragma GCC pop_options

// ---- the steps at each level ----
// Outside the target regions, as their callers are: an entry calls its steps and inlines none.
// Each answers how many pixels of the row it did from its start.

using RowEntry = LONG (*)(const KvGfxBlitRow& row, DWORD k);
using SourceAlpha32Entry = LONG (*)(const KvGfxBlitRow& row);

template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kPassesTransparent, bool kCopiesOpaque,
          bool kCopiesOverEmpty, bool kPacked>
inline LONG CompositeRowWide256(const KvGfxBlitRow& row, DWORD k)
{
    return CompositeRowWide<kBytes, kSourceAlpha, kWeighing, kPassesTransparent, kCopiesOpaque, kCopiesOverEmpty, kPacked>(row, k);
}

// Thirty-two pixels a step, then sixteen a step over what is left.
template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kPassesTransparent, bool kCopiesOpaque,
          bool kCopiesOverEmpty, bool kPacked>
inline LONG CompositeRowWide512Then256(const KvGfxBlitRow& row, DWORD k)
{
    const LONG i = CompositeRowWide512<kBytes, kSourceAlpha, kWeighing, kPassesTransparent, kCopiesOpaque, kCopiesOverEmpty, kPacked>(row, k);
    return CompositeRowWide<kBytes, kSourceAlpha, kWeighing, kPassesTransparent, kCopiesOpaque, kCopiesOverEmpty, kPacked>(row, k, i);
}

// The composite over the destination's alpha plane.
template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kPassesTransparent, bool kCopiesOpaque,
          bool kCopiesOverEmpty, bool kPacked>
inline constexpr KvCpuWideSteps<RowEntry> kCompositeRowSteps{
    nullptr, &CompositeRowWide256<kBytes, kSourceAlpha, kWeighing, kPassesTransparent, kCopiesOpaque, kCopiesOverEmpty, kPacked>,
    &CompositeRowWide512Then256<kBytes, kSourceAlpha, kWeighing, kPassesTransparent, kCopiesOpaque, kCopiesOverEmpty, kPacked>};

// The blends without a destination alpha plane, and those of the MMX half's 32-bit pixels.
template <int kBytes, bool kSourceAlpha, Weighing kWeighing, bool kCopiesOpaque, bool kPassesTransparentGroups>
inline constexpr KvCpuWideSteps<RowEntry> kBlendRowSteps{
    nullptr, &BlendRowWide<kBytes, kSourceAlpha, kWeighing, kCopiesOpaque, kPassesTransparentGroups>};
template <bool kSourceAlpha, Weighing kWeighing, bool kCopiesOpaque>
inline constexpr KvCpuWideSteps<RowEntry> kBlendRowPackedSteps{nullptr, &BlendRowWide32Packed<kSourceAlpha, kWeighing, kCopiesOpaque>};

// BlitSpanSrcAlpha32SSE's steps of eight.
inline constexpr KvCpuWideSteps<SourceAlpha32Entry> kSourceAlpha32Steps{nullptr, &SourceAlpha32Steps};

}  // namespace KvGfxBlitSpanWide

#endif
