// The bilinear rule of Bilinear<Pixel32> (KvGfxTexSpanSample.h) over a fully covered run of the
// per-pixel frame, four pixels a step in SSE2 lanes. Every pixel comes out as the per-pixel rule
// makes it, because each step of that rule is exact in float lanes when the clamp bounds are:
//
//   - the coordinates keep their one-at-a-time single-precision stepping (a chain of additions
//     in order, so each lane holds the very float the frame would);
//   - the clamp (the low bound first, a coordinate that is not a number taken to it) is the
//     packed maximum then the packed minimum, since a bound below 2^24 is an exact float;
//   - a clamped coordinate, its truncation and its fraction times 256 are exact floats, so the
//     double-precision fraction of the rule and the float one agree;
//   - the weights are 16-bit products and each weighted channel is floored on its own, as the
//     rule's terms are; the cases that take one texel whole keep its fourth byte, the others
//     give 0 there.
//
// Bounds at or beyond 2^24 leave the run to the per-pixel code.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvGfxSpans/core/KvGfxMapRenderContext.h"

namespace KvGfxTexSpan {

// Paints the fully covered pixels from x up to x1 in steps of four with u and v the coordinates
// of pixel x, and answers the first pixel it left for the caller: u and v are then that pixel's.
// The destination alpha row, when there is one, takes 255 for every painted pixel.
inline LONG BilinearFullRun32(const KvGfxMapRenderContext& c, LONG x, LONG x1, float& u, float& v, float du,
                              float dv, BYTE* alphaRow)
{
#if defined(__SSE2__)
    constexpr LONG kExact = 1 << 24;
    if (c.uMin <= -kExact || c.uMax >= kExact || c.vMin <= -kExact || c.vMax >= kExact || x1 - x < 4)
        return x;
    const __m128 uLo = _mm_set1_ps(float(c.uMin)), uHi = _mm_set1_ps(float(c.uMax));
    const __m128 vLo = _mm_set1_ps(float(c.vMin)), vHi = _mm_set1_ps(float(c.vMax));
    const __m128i uLast = _mm_set1_epi32(c.uMax), vLast = _mm_set1_epi32(c.vMax);
    const __m128 scale = _mm_set1_ps(256.0f), zero = _mm_setzero_ps();
    const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2), top = _mm_set1_epi32(254);
    const __m128i whole = _mm_set1_epi32(256), colour = _mm_set1_epi32(0x00FFFFFF), bytes = _mm_setzero_si128();
    const BYTE* const bits = c.texBits;
    const ptrdiff_t pitch = c.texPitch;
    BYTE* out = c.destRow + ptrdiff_t(x) * 4;

    // The truncated index, its neighbour (held at the last column or row) and the fraction in
    // 256ths of four clamped coordinates.
    const auto axis = [&](__m128 lane, __m128 lo, __m128 hi, __m128i last, __m128i& i0, __m128i& i1, __m128i& f) {
        const __m128 clamped = _mm_min_ps(_mm_max_ps(lane, lo), hi);
        i0 = _mm_cvttps_epi32(clamped);
        const __m128 fraction = _mm_mul_ps(_mm_sub_ps(clamped, _mm_cvtepi32_ps(i0)), scale);
        f = _mm_cvttps_epi32(_mm_max_ps(fraction, zero));
        const __m128i next = _mm_add_epi32(i0, one), past = _mm_cmpgt_epi32(next, last);
        i1 = _mm_or_si128(_mm_and_si128(past, last), _mm_andnot_si128(past, next));
    };
    // A weight in 32-bit lanes spread over the four 16-bit channels of pixels 0, 1 and 2, 3.
    const auto spread = [](__m128i k, __m128i& low, __m128i& high) {
        const __m128i w = _mm_packs_epi32(k, k), pairs = _mm_unpacklo_epi16(w, w);
        low = _mm_unpacklo_epi32(pairs, pairs);
        high = _mm_unpackhi_epi32(pairs, pairs);
    };
    // Two weights in 32-bit lanes as, for each pixel, four 16-bit copies of the first beside
    // four of the second.
    const auto pairs = [](__m128i a, __m128i b, __m128i* w) {
        const __m128i both = _mm_packs_epi32(a, b);
        const __m128i first = _mm_unpacklo_epi16(both, both), second = _mm_unpackhi_epi16(both, both);
        const __m128i low = _mm_unpacklo_epi32(first, second), high = _mm_unpackhi_epi32(first, second);
        w[0] = _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 1, 0, 0));
        w[1] = _mm_shuffle_epi32(low, _MM_SHUFFLE(3, 3, 2, 2));
        w[2] = _mm_shuffle_epi32(high, _MM_SHUFFLE(1, 1, 0, 0));
        w[3] = _mm_shuffle_epi32(high, _MM_SHUFFLE(3, 3, 2, 2));
    };
    const auto texels = [&](const BYTE* const* row, const LONG* column) {
        DWORD t[4];
        for (int k = 0; k < 4; ++k)
            memcpy(&t[k], row[k] + ptrdiff_t(column[k]) * 4, 4);
        return _mm_setr_epi32(int(t[0]), int(t[1]), int(t[2]), int(t[3]));
    };
    // The channels of four texels weighted in 256ths, each floored on its own.
    const auto weighted = [&](__m128i t, __m128i k, __m128i& low, __m128i& high) {
        __m128i kLow, kHigh;
        spread(k, kLow, kHigh);
        low = _mm_add_epi16(low, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, bytes), kLow), 8));
        high = _mm_add_epi16(high, _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, bytes), kHigh), 8));
    };

    for (; x1 - x >= 4; x += 4, out += 16) {
        // In registers, not through memory: four stores read back as one vector would wait.
        const float u1 = u + du, u2 = u1 + du, u3 = u2 + du, v1 = v + dv, v2 = v1 + dv, v3 = v2 + dv;
        const __m128 us = _mm_setr_ps(u, u1, u2, u3), vs = _mm_setr_ps(v, v1, v2, v3);
        u = u3 + du;
        v = v3 + dv;
        __m128i iu0, iu1, fu, iv0, iv1, fv;
        axis(us, uLo, uHi, uLast, iu0, iu1, fu);
        axis(vs, vLo, vHi, vLast, iv0, iv1, fv);

        const __m128i gu = _mm_sub_epi32(whole, fu), gv = _mm_sub_epi32(whole, fv);
        // Products of values up to 256 in the low halves of the lanes (the high halves are 0).
        __m128i w00 = _mm_srli_epi32(_mm_madd_epi16(gu, gv), 8), w10 = _mm_srli_epi32(_mm_madd_epi16(fu, gv), 8);
        __m128i w01 = _mm_srli_epi32(_mm_madd_epi16(gu, fv), 8), w11 = _mm_srli_epi32(_mm_madd_epi16(fu, fv), 8);
        w00 = _mm_add_epi32(w00, _mm_sub_epi32(whole, _mm_add_epi32(_mm_add_epi32(w00, w10), _mm_add_epi32(w01, w11))));
        // A fraction under 2 takes no share of the neighbour, one over 254 takes it whole.
        const __m128i noU = _mm_cmplt_epi32(fu, two), allU = _mm_cmpgt_epi32(fu, top);
        const __m128i noV = _mm_cmplt_epi32(fv, two), allV = _mm_cmpgt_epi32(fv, top);
        const __m128i single = _mm_and_si128(_mm_or_si128(noU, allU), _mm_or_si128(noV, allV));
        const auto pick = [&](__m128i w, __m128i dropped, __m128i taken) {
            const __m128i shared = _mm_andnot_si128(dropped, w);
            return _mm_or_si128(_mm_andnot_si128(single, shared), _mm_and_si128(single, _mm_and_si128(taken, whole)));
        };
        const __m128i k00 = pick(w00, allU, _mm_and_si128(noU, noV)), k10 = pick(w10, noU, _mm_and_si128(allU, noV));
        const __m128i k01 = pick(w01, allU, _mm_and_si128(noU, allV)), k11 = pick(w11, noU, _mm_and_si128(allU, allV));

        alignas(16) LONG c0[4], c1[4], r0[4], r1[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c0), iu0);
        _mm_store_si128(reinterpret_cast<__m128i*>(c1), iu1);
        _mm_store_si128(reinterpret_cast<__m128i*>(r0), iv0);
        _mm_store_si128(reinterpret_cast<__m128i*>(r1), iv1);
        const BYTE* top0[4];
        const BYTE* top1[4];
        for (int k = 0; k < 4; ++k) {
            top0[k] = bits + ptrdiff_t(r0[k]) * pitch;
            top1[k] = bits + ptrdiff_t(r1[k]) * pitch;
        }
        __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(iu0, iu1)) == 0) {
            // No pixel at the last column: each row's two texels are neighbours in memory and
            // are read as one pair, weighted by the pair of weights.
            __m128i w0[4], w1[4];
            pairs(k00, k10, w0);
            pairs(k01, k11, w1);
            __m128i sum[4];
            for (int k = 0; k < 4; ++k) {
                const __m128i t0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top0[k] + ptrdiff_t(c0[k]) * 4));
                const __m128i t1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top1[k] + ptrdiff_t(c0[k]) * 4));
                sum[k] = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t0, bytes), w0[k]), 8),
                                       _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t1, bytes), w1[k]), 8));
            }
            low = _mm_add_epi16(_mm_unpacklo_epi64(sum[0], sum[1]), _mm_unpackhi_epi64(sum[0], sum[1]));
            high = _mm_add_epi16(_mm_unpacklo_epi64(sum[2], sum[3]), _mm_unpackhi_epi64(sum[2], sum[3]));
        } else {
            weighted(texels(top0, c0), k00, low, high);
            weighted(texels(top0, c1), k10, low, high);
            weighted(texels(top1, c0), k01, low, high);
            weighted(texels(top1, c1), k11, low, high);
        }
        const __m128i keep = _mm_or_si128(single, colour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_and_si128(_mm_packus_epi16(low, high), keep));
        if (alphaRow)
            memset(alphaRow + x, 255, 4);
    }
#else
    (void)c, (void)x1, (void)u, (void)v, (void)du, (void)dv, (void)alphaRow;
#endif
    return x;
}

}  // namespace KvGfxTexSpan
