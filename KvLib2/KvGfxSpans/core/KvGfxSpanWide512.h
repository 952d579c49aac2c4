// Thirty-two pixels a step with AVX-512 (BW and VBMI), where KvCpu's wide level allows it (the
// AVX-512 rows of the families' KvCpuWideSteps tables), for the composites "over" an alpha
// plane: the arithmetic of KvGfxSpanWide.h on 32 lanes, in pixel order. The channels of 24- and 32-bit pixels go into planes of 16-bit lanes and back by
// one byte permute each, and the reciprocal of the composited alpha is looked up in the table
// itself (four two-register word permutes), so a step has no division and no shuffle chains.
//
// The steps are written here and not over a lane-width policy shared with KvGfxSpanWide.h: the
// reason stands at the top of that file.
#pragma once

#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/core/KvGfxSpanWide.h"

#if KV_GFX_SPAN_WIDE
#define KV_GFX_SPAN_WIDE512 1

namespace KvGfxSpanWide512 {

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi")

using V = __m512i;
using M = __mmask32;

KV_GFX_WIDE_INLINE V Lanes(int v) { return _mm512_set1_epi16(short(v)); }
// Where m is set yes, else no.
KV_GFX_WIDE_INLINE V Pick(M m, V yes, V no) { return _mm512_mask_blend_epi16(m, no, yes); }
// Thirty-two bytes as 16-bit lanes.
KV_GFX_WIDE_INLINE V LoadLanes(const BYTE* bytes) { return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes))); }
KV_GFX_WIDE_INLINE void StoreLanes(BYTE* bytes, V lanes) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes), _mm512_cvtepi16_epi8(lanes)); }

// The byte permutes of kBytes-byte pixels: the plane of channel c takes byte c of pixel j into
// lane j from the two loaded vectors (24-bit: bytes 0-63 and 32-95; 32-bit: 0-63 and 64-127),
// and the stored bytes come back from the tables b | g << 8 and r | x << 8 (x: the fourth byte).
template <int kBytes>
struct Pixels {
    V plane[4];
    V out[2];
    Pixels()
    {
        alignas(64) BYTE index[6][64];
        for (int c = 0; c < 4; ++c)
            for (int j = 0; j < 32; ++j) {
                const int k = kBytes * j + c;
                index[c][2 * j] = BYTE(kBytes == 3 && k >= 64 ? k + 32 : k);
                index[c][2 * j + 1] = 0;  // masked to 0
            }
        for (int half = 0; half < 2; ++half)
            for (int b = 0; b < 64; ++b) {
                const int k = 64 * half + b, pixel = k / kBytes, c = k % kBytes;
                index[4 + half][b] = BYTE(pixel < 32 ? (c < 2 ? 2 * pixel + c : 64 + 2 * pixel + (c - 2)) : 0);
            }
        for (int i = 0; i < 4; ++i)
            plane[i] = _mm512_load_si512(index[i]);
        for (int i = 0; i < 2; ++i)
            out[i] = _mm512_load_si512(index[4 + i]);
    }

    struct Planes {
        V b, g, r, x;
    };
    KV_GFX_WIDE_INLINE Planes Load(const BYTE* p) const
    {
        const V lo = _mm512_loadu_si512(p), hi = _mm512_loadu_si512(p + (kBytes == 3 ? 32 : 64));
        const __mmask64 even = 0x5555555555555555ull;
        Planes q;
        q.b = _mm512_maskz_permutex2var_epi8(even, lo, plane[0], hi);
        q.g = _mm512_maskz_permutex2var_epi8(even, lo, plane[1], hi);
        q.r = _mm512_maskz_permutex2var_epi8(even, lo, plane[2], hi);
        q.x = kBytes == 4 ? _mm512_maskz_permutex2var_epi8(even, lo, plane[3], hi) : _mm512_setzero_si512();
        return q;
    }
    KV_GFX_WIDE_INLINE void Store(BYTE* p, const Planes& q) const
    {
        const V bg = _mm512_or_si512(q.b, _mm512_slli_epi16(q.g, 8));
        const V rx = kBytes == 4 ? _mm512_or_si512(q.r, _mm512_slli_epi16(q.x, 8)) : q.r;
        _mm512_storeu_si512(p, _mm512_permutex2var_epi8(bg, out[0], rx));
        const V second = _mm512_permutex2var_epi8(bg, out[1], rx);
        if constexpr (kBytes == 4)
            _mm512_storeu_si512(p + 64, second);
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), _mm512_castsi512_si256(second));
    }
};

// KvGfxReciprocalTable in four pairs of registers of 32 words, looked up by the low six bits
// of each lane and chosen among by bits 6 and 7; entry 255 is 256, where the scalar rules take
// the sums whole (KvGfxSpanWide::CompositeReciprocal), so no lane chooses between the two.
struct Reciprocals {
    V table[8];
    Reciprocals()
    {
        alignas(64) WORD words[256];
        for (int a = 0; a < 256; ++a)
            words[a] = WORD(a == 255 ? 256 : KvGfxReciprocalTable[a]);
        for (int i = 0; i < 8; ++i)
            table[i] = _mm512_load_si512(words + 32 * i);
    }
    KV_GFX_WIDE_INLINE V operator()(V a) const
    {
        const V r0 = _mm512_permutex2var_epi16(table[0], a, table[1]), r1 = _mm512_permutex2var_epi16(table[2], a, table[3]);
        const V r2 = _mm512_permutex2var_epi16(table[4], a, table[5]), r3 = _mm512_permutex2var_epi16(table[6], a, table[7]);
        const M bit6 = _mm512_test_epi16_mask(a, Lanes(64)), bit7 = _mm512_test_epi16_mask(a, Lanes(128));
        return Pick(bit7, Pick(bit6, r3, r2), Pick(bit6, r1, r0));
    }
};

struct Composited {
    V b, g, r, alpha;
};

// KvGfxSpanWide::CompositeOver on 32 lanes (KvGfxSpanBlend::Composite: blue loses the fraction
// of the destination's share, green keeps part of it and red all of it; no quotient passes 255).
KV_GFX_WIDE_INLINE Composited CompositeOver(const Reciprocals& reciprocal, V sb, V sg, V sr, V a, V db, V dg, V dr, V ad)
{
    const V lane255 = Lanes(255);
    const V t = _mm512_sub_epi16(lane255, a);
    const V aPrime = _mm512_add_epi16(a, _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(t, ad), lane255), 8));

    const V sB = _mm512_add_epi16(_mm512_mullo_epi16(sb, a), _mm512_mullo_epi16(t, _mm512_srli_epi16(_mm512_mullo_epi16(db, ad), 8)));
    const V x = _mm512_mullo_epi16(dg, ad), sga = _mm512_mullo_epi16(sg, a);
    const V xLo = _mm512_mullo_epi16(t, x), xHi = _mm512_mulhi_epu16(t, x);
    const V gL = _mm512_add_epi16(xLo, _mm512_slli_epi16(sga, 8));
    const M carry = _mm512_cmpgt_epu16_mask(xLo, gL);
    const V gHigh = _mm512_add_epi16(xHi, _mm512_srli_epi16(sga, 8));
    const V gH = _mm512_mask_add_epi16(gHigh, carry, gHigh, Lanes(1));
    const V y = _mm512_mullo_epi16(dr, ad);
    const V yLo = _mm512_mullo_epi16(t, y), yHi = _mm512_mulhi_epu16(t, y);
    const V sR = _mm512_add_epi16(_mm512_mullo_epi16(sr, a), _mm512_or_si512(_mm512_slli_epi16(yHi, 8), _mm512_srli_epi16(yLo, 8)));

    const V r = reciprocal(aPrime);
    return {_mm512_mulhi_epu16(sB, r), _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(gH, r), _mm512_mulhi_epu16(gL, r)), 8),
            _mm512_mulhi_epu16(sR, r), aPrime};
}

// KvGfxBlitSpanWide::CompositePacked on 32 lanes (the MMX half's composite).
KV_GFX_WIDE_INLINE V PackedChannel(V sc, V dc, V w, V t, V ad, V r)
{
    const V x = _mm512_mullo_epi16(sc, w);
    const V sum = _mm512_add_epi16(x, _mm512_mullo_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(dc, ad), 8), t));
    const M carry = _mm512_cmpgt_epu16_mask(x, sum);
    // The carry is bit 8 of the shifted sum, which is below 0x100.
    const V shifted = _mm512_srli_epi16(sum, 8);
    const V p = _mm512_mask_add_epi16(shifted, carry, shifted, Lanes(0x100));
    return _mm512_srli_epi16(_mm512_mullo_epi16(p, r), 8);
}
KV_GFX_WIDE_INLINE Composited CompositePacked(const Reciprocals& reciprocal, V sb, V sg, V sr, V w, V db, V dg, V dr, V ad)
{
    const V lane255 = Lanes(255);
    const V t = _mm512_sub_epi16(lane255, w);
    const V alpha = _mm512_sub_epi16(lane255, _mm512_srli_epi16(_mm512_mullo_epi16(t, _mm512_sub_epi16(lane255, ad)), 8));
    const V r = reciprocal(alpha);
    return {PackedChannel(sb, db, w, t, ad, r), PackedChannel(sg, dg, w, t, ad, r), PackedChannel(sr, dr, w, t, ad, r), alpha};
}

#pragma GCC pop_options

}  // namespace KvGfxSpanWide512

#endif
