// The colour span family's coverage blends eight to thirty-two pixels a step with AVX2, for
// processors that have it (KvGfxSpanWide.h; the steps give the bytes of the per-pixel rules,
// so the choice changes no pixel). Each function answers how many pixels it did; the caller finishes
// the rest with the narrower steps.
//
//   CoverageBlendWide   the plain coverage blend of 24- and 32-bit pixels (sixty-four bytes a
//                       step first where AVX-512 serves, CoverageBlendWide512), per channel byte
//                       (c a + d (255 - a)) >> 8 in 16-bit lanes, weight 255 taking the colour
//                       whole and weight 0 keeping the pixel whole (the weights are the
//                       coverage, or the coverage scaled by the fill's opacity);
//   CoverageReplaceWide the colour and the pixel's weight stored where coverage replaces the
//                       destination's alpha plane;
//   CoverageOverWide    the composite "over" a destination alpha plane (KvGfxSpanWide.h),
//                       thirty-two pixels a step first where AVX-512 serves
//                       (CoverageOverWide512, KvGfxSpanWide512.h);
//   CoverageBlendWide16, CoverageOverWide16
//                       the same two for 5-5-5 and 5-6-5 pixels, one pixel per 16-bit lane,
//                       on the fields in place.
//
// The span routines take them through the tables at the end (kCoverageBlendSteps,
// kCoverageOverSteps, kCoverageReplaceSteps: a row for each of KvCpu's wide levels), never by
// asking the level themselves; a new level is a row there and its steps.
#pragma once

#include <cstring>

#include "KvGfxSpans/core/KvGfxSpanWide.h"
#include "KvGfxSpans/core/KvGfxSpanWide512.h"

#if KV_GFX_SPAN_WIDE
#define KV_GFX_COLOUR_SPAN_WIDE 1

namespace KvGfxColourSpanWide {

using namespace KvGfxSpanWide;

#pragma GCC push_options
#pragma GCC target("avx2")

// The weights of n coverage bytes (n 16 at most), scaled by the opacity o in 256ths when the
// fill has one.
template <bool kOpacity>
KV_GFX_WIDE_INLINE __m128i WeightBytes(__m128i cov, DWORD o)
{
    if constexpr (!kOpacity)
        return cov;
    const __m128i zero = _mm_setzero_si128(), lanes = _mm_set1_epi16(short(o));
    return _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(cov, zero), lanes), 8),
                            _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(cov, zero), lanes), 8));
}

// Thirty-two destination bytes against colour bytes (as 16-bit lanes, low and high halves of
// each 128-bit lane) with one weight byte each; keep marks the bytes a blend may write (the
// fourth byte of a 32-bit pixel blends to 0).
KV_GFX_WIDE_INLINE __m256i BlendBytes(__m256i d, __m256i cLo, __m256i cHi, __m256i c, __m256i w, __m256i keep)
{
    const __m256i zero = _mm256_setzero_si256(), lane255 = _mm256_set1_epi16(255);
    const __m256i wLo = _mm256_unpacklo_epi8(w, zero), wHi = _mm256_unpackhi_epi8(w, zero);
    const __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(cLo, wLo),
                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(lane255, wLo)));
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(cHi, wHi),
                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(lane255, wHi)));
    const __m256i blended = _mm256_and_si256(_mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8)), keep);
    const __m256i full = _mm256_cmpeq_epi8(w, _mm256_set1_epi8(char(0xFF))), none = _mm256_cmpeq_epi8(w, zero);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(blended, d, none), c, full);
}

// The colour's bytes in the order of Spread24's three vectors, also as 16-bit lanes.
struct Bytes24 : Spread24 {
    __m256i colour[3], colourLo[3], colourHi[3];
    explicit Bytes24(DWORD c)
    {
        alignas(32) BYTE bytes[3][32];
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 32; ++k)
                bytes[j][k] = BYTE(c >> (8 * ((32 * j + k) % 3)));
        const __m256i zero = _mm256_setzero_si256();
        for (int j = 0; j < 3; ++j) {
            colour[j] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes[j]));
            colourLo[j] = _mm256_unpacklo_epi8(colour[j], zero);
            colourHi[j] = _mm256_unpackhi_epi8(colour[j], zero);
        }
    }
};

template <int kBytes, bool kOpacity>
inline LONG CoverageBlendWide(BYTE* d, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    const __m256i zero = _mm256_setzero_si256();
    LONG i = 0;
    if constexpr (kBytes == 4) {
        const __m256i colour = _mm256_set1_epi32(int(c));
        const __m256i cLo = _mm256_unpacklo_epi8(colour, zero), cHi = _mm256_unpackhi_epi8(colour, zero);
        const __m256i keep = _mm256_set1_epi32(0x00FFFFFF);
        // Sixteen pixels a step, the weights of both halves from one load.
        for (; i + 16 <= n; i += 16) {
            const __m128i a = WeightBytes<kOpacity>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i)), o);
            __m256i* p = reinterpret_cast<__m256i*>(d + 4 * i);
            const __m256i d0 = _mm256_loadu_si256(p), d1 = _mm256_loadu_si256(p + 1);
            _mm256_storeu_si256(p, BlendBytes(d0, cLo, cHi, colour, Spread32(a), keep));
            _mm256_storeu_si256(p + 1, BlendBytes(d1, cLo, cHi, colour, Spread32(_mm_srli_si128(a, 8)), keep));
        }
        for (; i + 8 <= n; i += 8) {
            const __m256i w = Spread32(WeightBytes<kOpacity>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov + i)), o));
            BYTE* p = d + 4 * i;
            const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), BlendBytes(dv, cLo, cHi, colour, w, keep));
        }
    } else {
        if (n < 32)
            return 0;
        const Bytes24 bytes(c);
        const __m256i keep = _mm256_set1_epi8(char(0xFF));
        for (; i + 32 <= n; i += 32) {
            const __m128i a0 = WeightBytes<kOpacity>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i)), o);
            const __m128i a1 = WeightBytes<kOpacity>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i + 16)), o);
            BYTE* p = d + 3 * i;
            for (int j = 0; j < 3; ++j) {
                __m256i* q = reinterpret_cast<__m256i*>(p + 32 * j);
                _mm256_storeu_si256(q, BlendBytes(_mm256_loadu_si256(q), bytes.colourLo[j], bytes.colourHi[j], bytes.colour[j],
                                                  bytes.Spread(a0, a1, j), keep));
            }
        }
    }
    return i;
}

// CoverageBlendWide for 16-bit pixels (5-5-5 and 5-6-5), sixteen a step, one pixel per 16-bit
// lane: each field f taken down to its value, (c_f a + d_f (255 - a)) >> 8 (which is what the
// in-place blend keeps of the field: the bits a field's sum shifts below it are cut off), and put
// back; bits outside the fields come out 0, weight 255 takes the colour whole and weight 0 keeps
// the pixel whole.
template <class F, DWORD kMask>
KV_GFX_WIDE_INLINE __m256i BlendField16(__m256i d, __m256i c, __m256i a, __m256i t)
{
    constexpr int shift = __builtin_ctz(kMask);
    constexpr bool top = (kMask << 1) > 0xFFFF;  // nothing above the field to clear
    const __m128i count = _mm_cvtsi32_si128(shift);
    __m256i field = _mm256_srl_epi16(d, count), colour = _mm256_srl_epi16(c, count);
    if constexpr (!top) {
        const __m256i value = _mm256_set1_epi16(short(kMask >> shift));
        field = _mm256_and_si256(field, value);
        colour = _mm256_and_si256(colour, value);
    }
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(colour, a), _mm256_mullo_epi16(field, t));
    return _mm256_sll_epi16(_mm256_srli_epi16(sum, 8), count);
}

template <class F, bool kOpacity>
inline LONG CoverageBlendWide16(BYTE* d, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    const __m256i zero = _mm256_setzero_si256(), lane255 = _mm256_set1_epi16(255);
    const __m256i colour = _mm256_set1_epi16(short(c));
    LONG i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i)));
        if constexpr (kOpacity)
            a = _mm256_srli_epi16(_mm256_mullo_epi16(a, _mm256_set1_epi16(short(o))), 8);
        if (_mm256_testz_si256(a, a))
            continue;
        __m256i* p = reinterpret_cast<__m256i*>(d + 2 * i);
        const __m256i dv = _mm256_loadu_si256(p);
        const __m256i t = _mm256_sub_epi16(lane255, a);
        const __m256i blended = _mm256_or_si256(_mm256_or_si256(BlendField16<F, F::blue>(dv, colour, a, t), BlendField16<F, F::green>(dv, colour, a, t)),
                                                BlendField16<F, F::red>(dv, colour, a, t));
        _mm256_storeu_si256(p, Pick(_mm256_cmpeq_epi16(a, zero), dv, Pick(_mm256_cmpeq_epi16(a, lane255), colour, blended)));
    }
    return i;
}

// Coverage that replaces the alpha plane: a fully covered pixel takes the colour and the alpha
// o, a partly covered one the colour and its weight unless that is 0, an uncovered one nothing.
template <bool kOpacity>
KV_GFX_WIDE_INLINE void ReplaceWeights(__m128i cov, DWORD o, __m128i& alpha, __m128i& written)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_cmpeq_epi8(cov, _mm_set1_epi8(char(0xFF)));
    alpha = _mm_blendv_epi8(WeightBytes<kOpacity>(cov, o), _mm_set1_epi8(char(o)), full);
    written = _mm_or_si128(full, _mm_xor_si128(_mm_cmpeq_epi8(alpha, zero), _mm_set1_epi8(char(0xFF))));
}

template <int kBytes, bool kOpacity>
inline LONG CoverageReplaceWide(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    LONG i = 0;
    if constexpr (kBytes == 4) {
        const __m256i colour = _mm256_set1_epi32(int(c));
        for (; i + 8 <= n; i += 8) {
            __m128i alpha, written;
            ReplaceWeights<kOpacity>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov + i)), o, alpha, written);
            __m256i* p = reinterpret_cast<__m256i*>(d + 4 * i);
            _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), colour, Spread32(written)));
            __m128i* q = reinterpret_cast<__m128i*>(da + i);
            _mm_storel_epi64(q, _mm_blendv_epi8(_mm_loadl_epi64(q), alpha, written));
        }
    } else {
        if (n < 32)
            return 0;
        const Bytes24 bytes(c);
        for (; i + 32 <= n; i += 32) {
            __m128i alpha0, written0, alpha1, written1;
            ReplaceWeights<kOpacity>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i)), o, alpha0, written0);
            ReplaceWeights<kOpacity>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i + 16)), o, alpha1, written1);
            BYTE* p = d + 3 * i;
            for (int j = 0; j < 3; ++j) {
                __m256i* q = reinterpret_cast<__m256i*>(p + 32 * j);
                _mm256_storeu_si256(q, _mm256_blendv_epi8(_mm256_loadu_si256(q), bytes.colour[j], bytes.Spread(written0, written1, j)));
            }
            __m256i* a = reinterpret_cast<__m256i*>(da + i);
            _mm256_storeu_si256(a, _mm256_blendv_epi8(_mm256_loadu_si256(a), _mm256_set_m128i(alpha1, alpha0),
                                                      _mm256_set_m128i(written1, written0)));
        }
    }
    return i;
}

// The colour over the bytes of sixteen pixels (the first 32 and the rest), stored whole or kept
// out of the pixels a byte mask (one byte per pixel) marks.
template <int kBytes>
struct ColourBytes16 {
    __m256i first, rest;  // rest: 16 bytes of it for 24-bit pixels
    explicit ColourBytes16(DWORD c)
    {
        alignas(32) BYTE bytes[64] = {};
        for (int k = 0; k < 16 * kBytes; ++k)
            bytes[k] = BYTE(c >> (8 * (k % kBytes)));
        first = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
        rest = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + 32));
    }
    KV_GFX_WIDE_INLINE void Store(BYTE* p) const
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), first);
        if constexpr (kBytes == 4)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), rest);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm256_castsi256_si128(rest));
    }
    KV_GFX_WIDE_INLINE void StoreExcept(BYTE* p, __m128i kept) const
    {
        __m256i* head = reinterpret_cast<__m256i*>(p);
        if constexpr (kBytes == 4) {
            __m256i* tail = reinterpret_cast<__m256i*>(p + 32);
            _mm256_storeu_si256(head, _mm256_blendv_epi8(first, _mm256_loadu_si256(head), Spread32(kept)));
            _mm256_storeu_si256(tail, _mm256_blendv_epi8(rest, _mm256_loadu_si256(tail), Spread32(_mm_srli_si128(kept, 8))));
        } else {
            // Byte k of the first 32 belongs to pixel k / 3, byte 32 + k to pixel (32 + k) / 3.
            const __m256i spreadFirst = _mm256_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5,  //
                                                         5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
            const __m128i spreadRest = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
            __m128i* tail = reinterpret_cast<__m128i*>(p + 32);
            _mm256_storeu_si256(head, _mm256_blendv_epi8(first, _mm256_loadu_si256(head),
                                                         _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(kept), spreadFirst)));
            _mm_storeu_si128(tail, _mm_blendv_epi8(_mm256_castsi256_si128(rest), _mm_loadu_si128(tail), _mm_shuffle_epi8(kept, spreadRest)));
        }
    }
};

// The over composite of sixteen pixels of the fill's colour on channel planes: weight 0 leaves
// pixel and alpha, an empty alpha or weight 255 takes the colour whole (its fourth byte too),
// anything else composites (fourth byte 0). A step wholly covered by weight 255 stores the
// colour and alpha 255 without reading the pixels, and a step over an empty stretch of the plane
// (a fresh layer) takes the colour and its weight as alpha wherever it weighs, as bytes.
template <int kBytes, bool kOpacity>
inline LONG CoverageOverWide(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    const __m256i zero = _mm256_setzero_si256();
    const Planes colour = {_mm256_set1_epi16(short(c & 0xFF)), _mm256_set1_epi16(short((c >> 8) & 0xFF)),
                           _mm256_set1_epi16(short((c >> 16) & 0xFF)), _mm256_set1_epi16(short(c >> 24))};
    const ColourBytes16<kBytes> bytes(c);
    LONG i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i a8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i));
        if (_mm_testz_si128(a8, a8))
            continue;
        BYTE* p = d + i * kBytes;
        if (!kOpacity && _mm_movemask_epi8(_mm_cmpeq_epi8(a8, _mm_set1_epi8(char(0xFF)))) == 0xFFFF) {
            bytes.Store(p);
            memset(da + i, 255, 16);
            continue;
        }
        const __m128i alpha = _mm_loadu_si128(reinterpret_cast<const __m128i*>(da + i));
        const bool empty = _mm_testz_si128(alpha, alpha);
        if (!kOpacity && empty) {
            bytes.StoreExcept(p, _mm_cmpeq_epi8(a8, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(da + i), a8);
            continue;
        }
        __m256i a = LanesOf(a8);
        if constexpr (kOpacity) {
            a = _mm256_srli_epi16(_mm256_mullo_epi16(a, _mm256_set1_epi16(short(o))), 8);
            if (_mm256_testz_si256(a, a))
                continue;
        }
        const __m256i none = _mm256_cmpeq_epi16(a, zero);
        if (kOpacity && empty) {
            bytes.StoreExcept(p, BytesOf<true>(none));
            StoreLanes(da + i, a);
            continue;
        }
        const Planes dst = LoadPlanes<kBytes>(p);
        const __m256i ad = LanesOf(alpha);
        const Composited out = CompositeOver(colour.b, colour.g, colour.r, a, dst.b, dst.g, dst.r, ad);
        const __m256i whole = _mm256_cmpeq_epi16(out.share, zero);
        const Planes blended = {Pick(whole, colour.b, out.b), Pick(whole, colour.g, out.g), Pick(whole, colour.r, out.r),
                                kBytes == 4 ? _mm256_and_si256(whole, colour.x) : zero};
        StorePlanes<kBytes>(p, Pick(none, dst, blended));
        StoreLanes(da + i, Pick(none, ad, out.alpha));
    }
    return i;
}

// The high half of x + y for 16-bit lanes x, y whose sum is kept as its low half: 0 or 1 beside
// hi, where the low halves carried (then max(low, x) is not low).
KV_GFX_WIDE_INLINE __m256i CarryInto(__m256i hi, __m256i x, __m256i low)
{
    const __m256i noCarry = _mm256_cmpeq_epi16(_mm256_max_epu16(low, x), low);
    return _mm256_add_epi16(_mm256_add_epi16(hi, _mm256_set1_epi16(1)), noCarry);
}

// KvGfxSpanBlend::Composite of the colour (field values cb, cg, cr) of weight a over sixteen
// 16-bit pixels d of alpha ad, one pixel per lane, with the divisor r of the composited alpha
// (CompositeReciprocal: 256 at 255 gives the shifted sums the scalar rule takes there). With the
// green field at bit gs and the red one at bit rs (t = 255 - a):
//   blue   sB = cb a + t ((db ad) >> 8) fits a lane; the field is mulhi(sB, r);
//   green  sG = 2^gs cg a + t ((dg ad) >> (8 - gs)) is H:L; the field is the bits of
//          (sG r) >> 16 = H r + mulhi(L, r) under its mask;
//   red    sR >> 16 = (256 cr a + t dr ad) >> (24 - rs), that sum as H:L; the field is the bits
//          of (sR >> 16) r under its mask, which its low half holds.
template <class F>
KV_GFX_WIDE_INLINE __m256i CompositeOver16(__m256i cb, __m256i cg, __m256i cr, __m256i a, __m256i t, __m256i d, __m256i ad, __m256i r)
{
    constexpr int gs = __builtin_ctz(F::green), rs = __builtin_ctz(F::red);
    const __m256i blueMask = _mm256_set1_epi16(short(F::blue)), greenMask = _mm256_set1_epi16(short(F::green));
    const __m256i redMask = _mm256_set1_epi16(short(F::red));

    const __m256i db = _mm256_and_si256(d, blueMask);
    const __m256i sB = _mm256_add_epi16(_mm256_mullo_epi16(cb, a), _mm256_mullo_epi16(t, _mm256_srli_epi16(_mm256_mullo_epi16(db, ad), 8)));
    const __m256i blue = _mm256_and_si256(_mm256_mulhi_epu16(sB, r), blueMask);

    const __m256i dg = _mm256_srli_epi16(_mm256_and_si256(d, greenMask), gs);
    const __m256i q = _mm256_srli_epi16(_mm256_mullo_epi16(dg, ad), 8 - gs);
    const __m256i xLo = _mm256_mullo_epi16(t, q), xHi = _mm256_mulhi_epu16(t, q);
    const __m256i cga = _mm256_mullo_epi16(cg, a);
    const __m256i gL = _mm256_add_epi16(xLo, _mm256_slli_epi16(cga, gs));
    const __m256i gH = CarryInto(_mm256_add_epi16(xHi, _mm256_srli_epi16(cga, 16 - gs)), xLo, gL);
    const __m256i green = _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(gH, r), _mm256_mulhi_epu16(gL, r)), greenMask);

    const __m256i dr = _mm256_srli_epi16(_mm256_and_si256(d, redMask), rs);
    const __m256i y = _mm256_mullo_epi16(dr, ad);
    const __m256i zLo = _mm256_mullo_epi16(t, y), zHi = _mm256_mulhi_epu16(t, y);
    const __m256i cra = _mm256_mullo_epi16(cr, a);
    const __m256i sL = _mm256_add_epi16(zLo, _mm256_slli_epi16(cra, 8));
    const __m256i sH = CarryInto(_mm256_add_epi16(zHi, _mm256_srli_epi16(cra, 8)), zLo, sL);
    const __m256i shifted = _mm256_or_si256(_mm256_slli_epi16(sH, rs - 8), _mm256_srli_epi16(sL, 24 - rs));
    const __m256i red = _mm256_and_si256(_mm256_mullo_epi16(shifted, r), redMask);
    return _mm256_or_si256(_mm256_or_si256(blue, green), red);
}

// CoverageOverWide for 16-bit pixels, sixteen a step: the same rules (weight 0 leaves pixel and
// alpha, an empty alpha or weight 255 takes the colour whole, anything else composites, its
// bits outside the fields 0).
template <class F, bool kOpacity>
inline LONG CoverageOverWide16(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    constexpr int gs = __builtin_ctz(F::green), rs = __builtin_ctz(F::red);
    const __m256i zero = _mm256_setzero_si256(), lane255 = _mm256_set1_epi16(255);
    const __m256i colour = _mm256_set1_epi16(short(c));
    const __m256i cb = _mm256_set1_epi16(short(c & F::blue)), cg = _mm256_set1_epi16(short((c & F::green) >> gs));
    const __m256i cr = _mm256_set1_epi16(short((c & F::red) >> rs));
    LONG i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i)));
        if constexpr (kOpacity)
            a = _mm256_srli_epi16(_mm256_mullo_epi16(a, _mm256_set1_epi16(short(o))), 8);
        if (_mm256_testz_si256(a, a))
            continue;
        __m256i* p = reinterpret_cast<__m256i*>(d + 2 * i);
        __m128i* alpha = reinterpret_cast<__m128i*>(da + i);
        const __m256i dv = _mm256_loadu_si256(p), ad = _mm256_cvtepu8_epi16(_mm_loadu_si128(alpha));
        const __m256i t = _mm256_sub_epi16(lane255, a), u = _mm256_mullo_epi16(t, ad);
        const __m256i aPrime = _mm256_add_epi16(a, _mm256_srli_epi16(_mm256_add_epi16(u, lane255), 8));
        const __m256i blended = CompositeOver16<F>(cb, cg, cr, a, t, dv, ad, CompositeReciprocal(aPrime));
        const __m256i none = _mm256_cmpeq_epi16(a, zero), whole = _mm256_cmpeq_epi16(u, zero);
        _mm256_storeu_si256(p, Pick(none, dv, Pick(whole, colour, blended)));
        const __m256i alphaOut = Pick(none, ad, aPrime);
        _mm_storeu_si128(alpha, _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(alphaOut, alphaOut), _MM_SHUFFLE(3, 1, 2, 0))));
    }
    return i;
}

#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")

// CoverageBlendWide sixty-four bytes a step: each byte's weight put in place by one byte
// permute of the weights (sixty-four 24-bit pixels, or sixteen 32-bit ones).
KV_GFX_WIDE_INLINE __m512i BlendBytes512(__m512i d, __m512i cLo, __m512i cHi, __m512i c, __m512i w, __m512i keep)
{
    const __m512i zero = _mm512_setzero_si512(), lane255 = _mm512_set1_epi16(255);
    const __m512i wLo = _mm512_unpacklo_epi8(w, zero), wHi = _mm512_unpackhi_epi8(w, zero);
    const __m512i lo = _mm512_add_epi16(_mm512_mullo_epi16(cLo, wLo),
                                        _mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), _mm512_sub_epi16(lane255, wLo)));
    const __m512i hi = _mm512_add_epi16(_mm512_mullo_epi16(cHi, wHi),
                                        _mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), _mm512_sub_epi16(lane255, wHi)));
    const __m512i blended = _mm512_and_si512(_mm512_packus_epi16(_mm512_srli_epi16(lo, 8), _mm512_srli_epi16(hi, 8)), keep);
    const __mmask64 full = _mm512_cmpeq_epi8_mask(w, _mm512_set1_epi8(char(0xFF))), none = _mm512_cmpeq_epi8_mask(w, zero);
    return _mm512_mask_blend_epi8(full, _mm512_mask_blend_epi8(none, blended, d), c);
}

// The weights of sixty-four coverage bytes, scaled by the opacity o in 256ths when the fill has one.
template <bool kOpacity>
KV_GFX_WIDE_INLINE __m512i WeightBytes512(__m512i cov, DWORD o)
{
    if constexpr (!kOpacity)
        return cov;
    const __m512i zero = _mm512_setzero_si512(), lanes = _mm512_set1_epi16(short(o));
    return _mm512_packus_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(cov, zero), lanes), 8),
                               _mm512_srli_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(cov, zero), lanes), 8));
}

template <int kBytes>
struct BlendBytes512Tables {
    // Per vector j of a step: the pixel of each byte, the colour's bytes, also as 16-bit lanes.
    __m512i spread[3], colour[3], colourLo[3], colourHi[3];
    explicit BlendBytes512Tables(DWORD c)
    {
        alignas(64) BYTE index[3][64], bytes[3][64];
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 64; ++k) {
                index[j][k] = BYTE((64 * j + k) / kBytes);
                bytes[j][k] = BYTE(c >> (8 * ((64 * j + k) % kBytes)));
            }
        const __m512i zero = _mm512_setzero_si512();
        for (int j = 0; j < 3; ++j) {
            spread[j] = _mm512_load_si512(index[j]);
            colour[j] = _mm512_load_si512(bytes[j]);
            colourLo[j] = _mm512_unpacklo_epi8(colour[j], zero);
            colourHi[j] = _mm512_unpackhi_epi8(colour[j], zero);
        }
    }
};

template <int kBytes, bool kOpacity>
inline LONG CoverageBlendWide512(BYTE* d, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    constexpr LONG step = kBytes == 3 ? 64 : 16;
    if (n < step)
        return 0;
    const BlendBytes512Tables<kBytes> tables(c);
    LONG i = 0;
    if constexpr (kBytes == 4) {
        const __m512i keep = _mm512_set1_epi32(0x00FFFFFF);
        for (; i + 16 <= n; i += 16) {
            const __m512i w = WeightBytes512<kOpacity>(_mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cov + i))), o);
            BYTE* p = d + 4 * i;
            _mm512_storeu_si512(p, BlendBytes512(_mm512_loadu_si512(p), tables.colourLo[0], tables.colourHi[0], tables.colour[0],
                                                 _mm512_permutexvar_epi8(tables.spread[0], w), keep));
        }
    } else {
        const __m512i keep = _mm512_set1_epi8(char(0xFF));
        for (; i + 64 <= n; i += 64) {
            const __m512i w = WeightBytes512<kOpacity>(_mm512_loadu_si512(cov + i), o);
            BYTE* p = d + 3 * i;
            for (int j = 0; j < 3; ++j)
                _mm512_storeu_si512(p + 64 * j, BlendBytes512(_mm512_loadu_si512(p + 64 * j), tables.colourLo[j], tables.colourHi[j],
                                                              tables.colour[j], _mm512_permutexvar_epi8(tables.spread[j], w), keep));
        }
    }
    return i;
}

// CoverageOverWide thirty-two pixels a step: the same rules on planes.
template <int kBytes, bool kOpacity>
inline LONG CoverageOverWide512(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    namespace W = KvGfxSpanWide512;
    using Planes = typename W::Pixels<kBytes>::Planes;
    if (n < 32)
        return 0;
    // Built once: per row, filling the tables would cost as much as the row's steps.
    static const W::Pixels<kBytes> pixels;
    static const W::Reciprocals reciprocal;
    const W::V cb = W::Lanes(int(c & 0xFF)), cg = W::Lanes(int((c >> 8) & 0xFF)), cr = W::Lanes(int((c >> 16) & 0xFF));
    const W::V cx = W::Lanes(int(c >> 24)), zero = _mm512_setzero_si512();
    LONG i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cov + i));
        if (_mm256_testz_si256(a8, a8))
            continue;
        W::V a = _mm512_cvtepu8_epi16(a8);
        if constexpr (kOpacity)
            a = _mm512_srli_epi16(_mm512_mullo_epi16(a, W::Lanes(int(o))), 8);
        const W::M none = _mm512_cmpeq_epi16_mask(a, zero);
        if (none == 0xFFFFFFFFu)
            continue;
        BYTE* p = d + i * kBytes;
        const Planes dst = pixels.Load(p);
        const W::V ad = W::LoadLanes(da + i);
        const W::M empty = _mm512_cmpeq_epi16_mask(ad, zero);
        Planes out;
        if (empty == 0xFFFFFFFFu) {
            // An empty stretch of the plane (a fresh layer): every weighted pixel takes the
            // colour whole and its weight as alpha.
            out = {W::Pick(none, dst.b, cb), W::Pick(none, dst.g, cg), W::Pick(none, dst.r, cr), W::Pick(none, dst.x, cx)};
            W::StoreLanes(da + i, a);
        } else {
            const W::Composited blend = W::CompositeOver(reciprocal, cb, cg, cr, a, dst.b, dst.g, dst.r, ad);
            const W::M whole = W::M(~none) & (empty | _mm512_cmpeq_epi16_mask(a, W::Lanes(255)));
            out = {W::Pick(none, dst.b, W::Pick(whole, cb, blend.b)), W::Pick(none, dst.g, W::Pick(whole, cg, blend.g)),
                   W::Pick(none, dst.r, W::Pick(whole, cr, blend.r)), W::Pick(none, dst.x, _mm512_maskz_mov_epi16(whole, cx))};
            W::StoreLanes(da + i, W::Pick(none, ad, blend.alpha));
        }
        pixels.Store(p, out);
    }
    return i;
}

#pragma GCC pop_options

// ---- the steps at each level ----
// Outside the target regions, as their callers are: an entry calls its steps and inlines none.

// The AVX-512 entries: thirty-two pixels a step, then sixteen a step over what is left.
template <int kBytes, bool kOpacity>
inline LONG CoverageBlendWide512Then256(BYTE* d, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    const LONG i = CoverageBlendWide512<kBytes, kOpacity>(d, cov, n, c, o);
    return i + CoverageBlendWide<kBytes, kOpacity>(d + i * kBytes, cov + i, n - i, c, o);
}

template <int kBytes, bool kOpacity>
inline LONG CoverageOverWide512Then256(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    const LONG i = CoverageOverWide512<kBytes, kOpacity>(d, da, cov, n, c, o);
    return i + CoverageOverWide<kBytes, kOpacity>(d + i * kBytes, da + i, cov + i, n - i, c, o);
}

// Each answers the pixels it did from the start of the run.
using CoverageBlendEntry = LONG (*)(BYTE* d, const BYTE* cov, LONG n, DWORD c, DWORD o);
using CoverageOverEntry = LONG (*)(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o);

template <class F, bool kOpacity>
constexpr KvCpuWideSteps<CoverageBlendEntry> CoverageBlendStepsOf()
{
    if constexpr (F::bytes >= 3)
        return {nullptr, &CoverageBlendWide<F::bytes, kOpacity>, &CoverageBlendWide512Then256<F::bytes, kOpacity>};
    else
        return {nullptr, &CoverageBlendWide16<F, kOpacity>};
}

template <class F, bool kOpacity>
constexpr KvCpuWideSteps<CoverageOverEntry> CoverageOverStepsOf()
{
    if constexpr (F::bytes >= 3)
        return {nullptr, &CoverageOverWide<F::bytes, kOpacity>, &CoverageOverWide512Then256<F::bytes, kOpacity>};
    else
        return {nullptr, &CoverageOverWide16<F, kOpacity>};
}

// The plain coverage blend, the composite "over" the alpha plane, and (24- and 32-bit pixels
// only) the coverage replacing the alpha plane, for the format F.
template <class F, bool kOpacity>
inline constexpr KvCpuWideSteps<CoverageBlendEntry> kCoverageBlendSteps = CoverageBlendStepsOf<F, kOpacity>();
template <class F, bool kOpacity>
inline constexpr KvCpuWideSteps<CoverageOverEntry> kCoverageOverSteps = CoverageOverStepsOf<F, kOpacity>();
template <class F, bool kOpacity>
inline constexpr KvCpuWideSteps<CoverageOverEntry> kCoverageReplaceSteps{nullptr, &CoverageReplaceWide<F::bytes, kOpacity>};

}  // namespace KvGfxColourSpanWide

#endif
