// The lane arithmetic of the MMX half of the blit family, in portable code: channels blended
// four at a time in 16-bit lanes, (d (256 - w) + s w) >> 8 per channel byte. SSE2 stands in
// for the lanes where it is there; without it each group is stepped one pixel at a time, with
// the same bytes.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace KvGfxBlitSpanLanes {

using namespace KvGfxSpanFormat;

// Opaque alpha weighs 256 in the lanes, so that an opaque pixel copies its channels.
inline DWORD LaneWeight(DWORD alpha) { return alpha == 255 ? 256 : alpha; }

// One pixel through the lanes: the fourth lane has weight 0, so a 32-bit pixel keeps the
// destination's fourth byte and a 24-bit step stores its three bytes.
template <class F>
inline void LanePixel(const BYTE* s, BYTE* d, DWORD w)
{
    const DWORD dv = F::Load(d);
    DWORD out = KvGfxSpanBlend::Linear<F>(F::Load(s), dv, w);
    if constexpr (F::bytes == 4)
        out |= dv & 0xFF000000u;
    F::Store(d, out);
}

#if defined(__SSE2__)
// Up to sixteen bytes of 8-bit channels, each with its own weight 0..256 in wLo (bytes 0-7) and
// wHi (bytes 8-15): the product never leaves a lane, so the bytes are the field blend's, and a
// byte of weight 0 comes back as it was. A whole 16 bytes are loaded in place; a shorter group
// goes through a copy, so no byte past it is touched.
inline void BlendBytes(const BYTE* s, BYTE* d, __m128i wLo, __m128i wHi, int count)
{
    alignas(16) BYTE sb[16] = {}, db[16] = {};
    const bool whole = count == 16, twelve = count == 12;
    __m128i sv, dv;
    if (whole) {
        sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    } else if (twelve) {
        // Eight bytes and four, read and written apart: a block of four 24-bit pixels.
        sv = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), _mm_cvtsi32_si128(int(Load32(s + 8))));
        dv = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), _mm_cvtsi32_si128(int(Load32(d + 8))));
    } else {
        memcpy(sb, s, size_t(count));
        memcpy(db, d, size_t(count));
        sv = _mm_load_si128(reinterpret_cast<const __m128i*>(sb));
        dv = _mm_load_si128(reinterpret_cast<const __m128i*>(db));
    }
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256);
    auto half = [&](__m128i sh, __m128i dh, __m128i wh) {
        return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dh, _mm_sub_epi16(full, wh)), _mm_mullo_epi16(sh, wh)), 8);
    };
    const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), wLo),
                                         half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), wHi));
    if (whole) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    } else if (twelve) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), out);
        Store32(d + 8, DWORD(_mm_cvtsi128_si32(_mm_srli_si128(out, 8))));
    } else {
        _mm_store_si128(reinterpret_cast<__m128i*>(db), out);
        memcpy(d, db, size_t(count));
    }
}
#endif

// The weights of a group of four pixels, one 16-bit lane each.
struct Weights4 {
#if defined(__SSE2__)
    __m128i lanes;
#else
    DWORD w[4];
#endif
};

// From four alpha bytes: the alpha itself with 255 made 256, or the alpha scaled by opacity + 1,
// or one weight for all.
inline Weights4 OpaqueIsFullWeights(const BYTE* alpha)
{
#if defined(__SSE2__)
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(Load32(alpha))), _mm_setzero_si128());
    return {_mm_sub_epi16(a, _mm_cmpeq_epi16(a, _mm_set1_epi16(255)))};
#else
    return {{LaneWeight(alpha[0]), LaneWeight(alpha[1]), LaneWeight(alpha[2]), LaneWeight(alpha[3])}};
#endif
}
inline Weights4 ScaledWeights(const BYTE* alpha, DWORD scale)
{
#if defined(__SSE2__)
    const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(Load32(alpha))), _mm_setzero_si128());
    return {_mm_srli_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(short(scale))), 8)};
#else
    return {{(alpha[0] * scale) >> 8, (alpha[1] * scale) >> 8, (alpha[2] * scale) >> 8, (alpha[3] * scale) >> 8}};
#endif
}
inline Weights4 UniformWeights(DWORD w)
{
#if defined(__SSE2__)
    return {_mm_set1_epi16(short(w))};
#else
    return {{w, w, w, w}};
#endif
}

// Four 24- or 32-bit pixels with one weight each; the fourth byte of a 32-bit pixel has weight
// 0, as the fourth lane does. The byte weights are shuffled from the pixel weights in
// registers: lanes assembled through memory would stall the loads that read them.
template <class F>
inline void BlendGroup(const BYTE* s, BYTE* d, const Weights4& weights)
{
#if defined(__SSE2__)
    const __m128i both = _mm_unpacklo_epi64(weights.lanes, weights.lanes);  // w0 w1 w2 w3 w0 w1 w2 w3
    if constexpr (F::bytes == 4) {
        const __m128i channels = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
        const __m128i lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, _MM_SHUFFLE(0, 0, 0, 0)), _MM_SHUFFLE(1, 1, 1, 1));
        const __m128i hi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, _MM_SHUFFLE(2, 2, 2, 2)), _MM_SHUFFLE(3, 3, 3, 3));
        BlendBytes(s, d, _mm_and_si128(lo, channels), _mm_and_si128(hi, channels), 16);
    } else {
        const __m128i lo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(both, _MM_SHUFFLE(1, 0, 0, 0)), _MM_SHUFFLE(2, 2, 1, 1));
        const __m128i low4 = _mm_setr_epi16(-1, -1, -1, -1, 0, 0, 0, 0);
        const __m128i hi = _mm_and_si128(_mm_shufflelo_epi16(both, _MM_SHUFFLE(3, 3, 3, 2)), low4);
        BlendBytes(s, d, lo, hi, 12);
    }
#else
    for (int k = 0; k < 4; ++k)
        LanePixel<F>(s + k * F::bytes, d + k * F::bytes, weights.w[k]);
#endif
}

// Every byte of a 24-bit row with the one weight w, sixteen bytes a step; answers how many
// whole pixels were done, counting the one the last step finished.
inline LONG BlendUniformBytes24(const BYTE* s, BYTE* d, LONG width, DWORD w)
{
#if defined(__SSE2__)
    const __m128i lanes = _mm_set1_epi16(short(w));
    const LONG bytes = width * 3;
    LONG b = 0;
    for (; bytes - b >= 16; b += 16)
        BlendBytes(s + b, d + b, lanes, lanes, 16);
    LONG done = b / 3;
    if (b % 3) {
        BlendBytes(s + b, d + b, lanes, lanes, int(3 - b % 3));
        ++done;
    }
    return done;
#else
    (void)s, (void)d, (void)width, (void)w;
    return 0;
#endif
}

// Four 16-bit pixels in one 64-bit word, four weights 0..256 in another. Each field is brought
// near the bottom of its lane (green by 4, red by 8) so that the product with a 9-bit weight
// stays inside 16 bits; the shift comes out again under the mask.
template <DWORD kBlue, DWORD kGreen, DWORD kRed>
inline ULONGLONG BlendQuad(ULONGLONG source, ULONGLONG destination, ULONGLONG weights)
{
    ULONGLONG out = 0;
    for (int lane = 0; lane < 4; ++lane) {
        const DWORD s = DWORD(source >> (16 * lane)) & 0xFFFF, d = DWORD(destination >> (16 * lane)) & 0xFFFF;
        const DWORD w = DWORD(weights >> (16 * lane)) & 0xFFFF;
        auto field = [&](DWORD mask, int down) {
            const DWORD sf = (s & mask) >> down, df = (d & mask) >> down;
            return (((df * (256 - w) + sf * w) >> 8) << down) & mask;
        };
        out |= ULONGLONG(field(kBlue, 0) | field(kGreen, 4) | field(kRed, 8)) << (16 * lane);
    }
    return out;
}

// Four 16-bit pixels of one aligned block through BlendQuad.
template <class F>
inline void BlendBlock(const BYTE* s, BYTE* d, const DWORD w[4])
{
    ULONGLONG sq, dq;
    memcpy(&sq, s, 8);
    memcpy(&dq, d, 8);
    const ULONGLONG wq = ULONGLONG(w[0]) | ULONGLONG(w[1]) << 16 | ULONGLONG(w[2]) << 32 | ULONGLONG(w[3]) << 48;
    const ULONGLONG out = BlendQuad<F::blue, F::green, F::red>(sq, dq, wq);
    memcpy(d, &out, 8);
}

}  // namespace KvGfxBlitSpanLanes
