// Sixteen pixels a step with AVX2, for the span families whose rules are per pixel: where
// KvCpu's wide level allows it (each family's table of steps by level, KvCpuWideSteps, has the
// routines take them), 24- and 32-bit pixels go into 16-bit lanes, one plane per
// channel (two byte shuffles within lanes and two lane joins per pair of planes), and the
// composite "over" an alpha plane (KvGfxSpanBlend::Composite) runs on the planes with the bytes
// of the scalar rule. The lanes of a step stand in the order the in-lane unpacks give them:
// pixels 0-3, 8-11 | 4-7, 12-15.
//
// Why this file and KvGfxSpanWide512.h (and the colour and blit families' wide steps over them,
// BlendBytes and BlendBytes512 among them) write each step per width, rather than once over a
// lane-width policy: GCC gives a function, template or not, the target of the region it is
// written in, so one body cannot both run on an AVX2-only processor and use AVX-512
// instructions; each width's body has to stand in its own target region. A body two widths do
// share is written once in a file of its own and included once inside each width's region, over
// a policy of that width's vector operations, as the area shares' row steps are
// (KvVector/KvPolygonRendererSteps.inc, included by KvPolygonRendererShares.cpp for SSE2 and for
// AVX2). The spans' two widths are not written that way because they share the rules (the bytes
// of KvGfxSpanBlend::Composite, checked per pixel against the scalar rule at every level by the
// same tests) more than the steps: the lanes stand in in-lane unpack order here and in pixel order
// there; planes come and go by shuffle and unpack chains here and by one two-register byte
// permute there; the reciprocal is a float division here and a table lookup there; a carry is a
// compare-and-max here and a mask compare with a masked add there.
#pragma once

#include "KvGfxSpans/core/KvGfxSpanFormat.h"
#include "KvUtil2/KvCpu.h"

// GCC's per-function target (the pragma below) lets one build carry the wide steps beside the
// baseline ones.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KV_GFX_SPAN_WIDE 1

// GCC 12's AVX-512 headers start some intrinsics (_mm512_broadcast_i64x4, _mm512_castsi512_si256)
// from a deliberately undefined vector, which -Wuninitialized reports wherever they are inlined.
// The warnings are located in the headers, so ignoring them over this include silences only
// those and keeps the warning for our own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop

namespace KvGfxSpanWide {

#pragma GCC push_options
#pragma GCC target("avx2")

// The steps inside a wide loop are always inlined: called, they would pass their vectors through
// memory.
#define KV_GFX_WIDE_INLINE inline __attribute__((always_inline))

KV_GFX_WIDE_INLINE __m256i Pick(__m256i m, __m256i yes, __m256i no) { return _mm256_blendv_epi8(no, yes, m); }

// Sixteen bytes in pixel order as 16-bit lanes in step order (both lanes read the sixteen bytes
// and each picks its eight), and back.
KV_GFX_WIDE_INLINE __m256i LanesOf(__m128i bytes)
{
    const __m256i pick = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, 3, -1, 8, -1, 9, -1, 10, -1, 11, -1,  //
                                          4, -1, 5, -1, 6, -1, 7, -1, 12, -1, 13, -1, 14, -1, 15, -1);
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(bytes), pick);
}
KV_GFX_WIDE_INLINE __m256i LoadLanes(const BYTE* bytes) { return LanesOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))); }
// (Lane masks, which are -1, pack to bytes 0xFF with kMasks.)
template <bool kMasks = false>
KV_GFX_WIDE_INLINE __m128i BytesOf(__m256i lanes)
{
    const __m256i packed = kMasks ? _mm256_packs_epi16(lanes, lanes) : _mm256_packus_epi16(lanes, lanes);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 0, 0, 0, 0)));
}
KV_GFX_WIDE_INLINE void StoreLanes(BYTE* bytes, __m256i lanes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), BytesOf(lanes)); }

// Two sixteen-byte loads as the low and high lanes.
KV_GFX_WIDE_INLINE __m256i Load2(const BYTE* lo, const BYTE* hi)
{
    return _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo)));
}

// Sixteen pixels as two vectors of 32-bit lanes (pixels 0-7 and 8-15; a 24-bit pixel's fourth
// byte 0), read and written in exactly their own bytes.
template <int kBytes>
KV_GFX_WIDE_INLINE void LoadPixels(const BYTE* p, __m256i& p0, __m256i& p1)
{
    if constexpr (kBytes == 4) {
        p0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    } else {
        // Twelve bytes of each 128-bit load into four 32-bit lanes.
        const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                               4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
        p0 = _mm256_shuffle_epi8(Load2(p, p + 8), widen);
        p1 = _mm256_shuffle_epi8(Load2(p + 24, p + 32), widen);
    }
}
template <int kBytes>
KV_GFX_WIDE_INLINE void StorePixels(BYTE* p, __m256i p0, __m256i p1)
{
    if constexpr (kBytes == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), p0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), p1);
    } else {
        // Twelve bytes per lane, pixels 0-3 | 4-7 and 8-11 | 12-15, as the 48 bytes' dwords
        // 0-2 | 3-5 and 6-8 | 9-11: the first 32 bytes take dwords 6 and 7 from the second
        // half, whose low lane then holds dwords 8-11.
        const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                                0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m256i q0 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p0, narrow), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
        const __m256i q1 = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p1, narrow), _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blend_epi32(q0, q1, 0xC0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm256_castsi256_si128(q1));
    }
}

// Per-pixel bytes spread over 24-bit pixels' bytes: thirty-two pixels are ninety-six bytes in
// three vectors, byte k of vector j belonging to pixel (32 j + k) / 3. The bytes of pixels 0-15
// and 16-31 sit in two halves; vector 0 reads the first in both lanes, vector 1 the first and
// the second, vector 2 the second in both.
struct Spread24 {
    __m256i spread[3];
    Spread24()
    {
        alignas(32) BYTE index[3][32];
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 32; ++k) {
                const int pixel = (32 * j + k) / 3;
                index[j][k] = BYTE(pixel - (pixel >= 16 ? 16 : 0));
            }
        for (int j = 0; j < 3; ++j)
            spread[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(index[j]));
    }
    KV_GFX_WIDE_INLINE __m256i Spread(__m128i first, __m128i second, int j) const
    {
        const __m256i source = j == 0 ? _mm256_set_m128i(first, first) : j == 1 ? _mm256_set_m128i(second, first) : _mm256_set_m128i(second, second);
        return _mm256_shuffle_epi8(source, spread[j]);
    }
};

// Each of eight bytes over its 32-bit pixel's four bytes.
KV_GFX_WIDE_INLINE __m256i Spread32(__m128i eight)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(eight), spread);
}

// The channel planes of sixteen pixels (the fourth byte's plane 0 for 24-bit pixels).
struct Planes {
    __m256i b, g, r, x;
};

// The shuffle that puts the bytes of channels c and c + 1 of each 128-bit lane's four pixels
// into the lane's low and high eight bytes as 16-bit values; a 24-bit lane 1 starts four bytes
// in (LoadPixels' loads).
template <int kBytes, int kChannel>
struct PlaneShuffle {
    alignas(32) signed char index[32] = {};
    constexpr PlaneShuffle()
    {
        for (int lane = 0; lane < 2; ++lane)
            for (int half = 0; half < 2; ++half)
                for (int j = 0; j < 4; ++j) {
                    const int c = kChannel + half, at = 16 * lane + 8 * half + 2 * j;
                    index[at] = static_cast<signed char>(c < kBytes ? (kBytes == 3 ? 4 * lane : 0) + kBytes * j + c : -1);
                    index[at + 1] = -1;
                }
    }
    KV_GFX_WIDE_INLINE __m256i Of(__m256i v) const { return _mm256_shuffle_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(index))); }
};

template <int kBytes>
KV_GFX_WIDE_INLINE Planes LoadPlanes(const BYTE* p)
{
    static constexpr PlaneShuffle<kBytes, 0> bg{};
    static constexpr PlaneShuffle<kBytes, 2> rx{};
    __m256i v0, v1;
    if constexpr (kBytes == 4) {
        v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    } else {
        v0 = Load2(p, p + 8);
        v1 = Load2(p + 24, p + 32);
    }
    const __m256i bg0 = bg.Of(v0), bg1 = bg.Of(v1), rx0 = rx.Of(v0), rx1 = rx.Of(v1);
    return {_mm256_unpacklo_epi64(bg0, bg1), _mm256_unpackhi_epi64(bg0, bg1), _mm256_unpacklo_epi64(rx0, rx1),
            kBytes == 4 ? _mm256_unpackhi_epi64(rx0, rx1) : _mm256_setzero_si256()};
}

// Planes of values 0..255 back into pixels (a 24-bit pixel's x plane unused).
template <int kBytes>
KV_GFX_WIDE_INLINE void StorePlanes(BYTE* p, const Planes& q)
{
    const __m256i bg = _mm256_or_si256(q.b, _mm256_slli_epi16(q.g, 8));
    const __m256i rx = kBytes == 4 ? _mm256_or_si256(q.r, _mm256_slli_epi16(q.x, 8)) : q.r;
    StorePixels<kBytes>(p, _mm256_unpacklo_epi16(bg, rx), _mm256_unpackhi_epi16(bg, rx));
}

KV_GFX_WIDE_INLINE Planes Pick(__m256i m, const Planes& yes, const Planes& no)
{
    return {Pick(m, yes.b, no.b), Pick(m, yes.g, no.g), Pick(m, yes.r, no.r), Pick(m, yes.x, no.x)};
}

// The divisor of a composite for composited alphas a (16-bit lanes of 0..255): the entry of
// KvGfxReciprocalTable, floor(65536 / a) saturated to 65535 for a of 0 and 1, except 256 for
// 255, where the scalar rules take the sums whole (a shift by 8, which multiplying by 256 and
// keeping the high half is), so no lane needs a choice between the two. The float division is
// exact for every a (the test runs all 256): the quotient is at least 1/a from the next integer,
// far beyond float rounding.
KV_GFX_WIDE_INLINE __m256i CompositeReciprocal(__m256i a)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i divisor = _mm256_sub_epi16(a, _mm256_cmpeq_epi16(a, _mm256_set1_epi16(255)));
    const __m256 numerator = _mm256_set1_ps(65536.0f);
    const __m256i most = _mm256_set1_epi32(65535);
    const __m256i q0 = _mm256_cvttps_epi32(_mm256_div_ps(numerator, _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(divisor, zero))));
    const __m256i q1 = _mm256_cvttps_epi32(_mm256_div_ps(numerator, _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(divisor, zero))));
    // a of 0 divides to infinity, whose conversion is negative: the signed minimum keeps it so,
    // and the unsigned pack takes it to 0 (no composite uses that lane).
    return _mm256_packus_epi32(_mm256_min_epi32(q0, most), _mm256_min_epi32(q1, most));
}

// The source s (channel planes) of weight a over the destination d with alpha ad, divided by the
// composited alpha, exactly as KvGfxSpanBlend::Composite: the channels stay in place, so blue
// loses the fraction of the destination's share, green keeps part of it and red all of it.
// With u = t ad (t = 255 - a), the products that pass 16 bits are kept as high and low halves:
//   blue   sB = sb a + t ((db ad) >> 8) fits a lane, the quotient is mulhi(sB, r);
//   green  sG = 256 sg a + u dg is H:L, and bits 24-31 of sG r are bits 8-15 of
//          H r + mulhi(L, r), which wrap-around in a lane keeps;
//   red    sR >> 16 = sr a + ((u dr) >> 8) fits a lane, the quotient is mulhi(sR >> 16, r).
// No quotient passes 255 (for every a and ad at channels 255, where the sums are largest), so
// none is cut to a byte as the scalar rule cuts it. Where the composited alpha is 255 the
// divisor 256 gives the shifted sums of the scalar rule.
struct Composited {
    __m256i b, g, r, alpha;
    __m256i share;  // t ad, the destination's share: 0 where the source weighs 255 or ad is 0
};
KV_GFX_WIDE_INLINE Composited CompositeOver(__m256i sb, __m256i sg, __m256i sr, __m256i a, __m256i db, __m256i dg, __m256i dr, __m256i ad)
{
    const __m256i lane255 = _mm256_set1_epi16(255);
    const __m256i t = _mm256_sub_epi16(lane255, a);
    const __m256i u = _mm256_mullo_epi16(t, ad);
    const __m256i aPrime = _mm256_add_epi16(a, _mm256_srli_epi16(_mm256_add_epi16(u, lane255), 8));
    const __m256i r = CompositeReciprocal(aPrime);

    const __m256i sB = _mm256_add_epi16(_mm256_mullo_epi16(sb, a), _mm256_mullo_epi16(t, _mm256_srli_epi16(_mm256_mullo_epi16(db, ad), 8)));
    const __m256i sga = _mm256_mullo_epi16(sg, a);
    const __m256i xLo = _mm256_mullo_epi16(u, dg), xHi = _mm256_mulhi_epu16(u, dg);
    const __m256i gL = _mm256_add_epi16(xLo, _mm256_slli_epi16(sga, 8));
    // gL wrapped below xLo where the low halves carried: then max(gL, xLo) is not gL, and the
    // carry 1 + noCarry (0 or -1) goes into the high half.
    const __m256i noCarry = _mm256_cmpeq_epi16(_mm256_max_epu16(gL, xLo), gL);
    const __m256i gH = _mm256_add_epi16(_mm256_add_epi16(xHi, _mm256_srli_epi16(_mm256_add_epi16(sga, _mm256_set1_epi16(256)), 8)), noCarry);
    const __m256i yLo = _mm256_mullo_epi16(u, dr), yHi = _mm256_mulhi_epu16(u, dr);
    const __m256i sR = _mm256_add_epi16(_mm256_mullo_epi16(sr, a), _mm256_or_si256(_mm256_slli_epi16(yHi, 8), _mm256_srli_epi16(yLo, 8)));

    return {_mm256_mulhi_epu16(sB, r), _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(gH, r), _mm256_mulhi_epu16(gL, r)), 8),
            _mm256_mulhi_epu16(sR, r), aPrime, u};
}

#pragma GCC pop_options

}  // namespace KvGfxSpanWide

#endif
