// The MMX column of the blit table. Channels are blended four at a time in 16-bit lanes, a
// weight of 255 becomes 256 so that opaque pixels copy their channels, whole groups of four
// alpha bytes are skipped or copied, and the destination-alpha members use the packed composite
// at 8-bit precision with its own alpha formula. What follows is that arithmetic in portable
// code; where a block path gives other bytes than a one-pixel step (a 5-5-5 pixel blended in a
// group loses bit 15, a 32-bit lane blend keeps the destination's fourth byte), the walk below
// takes the same path as the processor would.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvGfxLib2/spans/blit/KvGfxBlitSpan.h"
#include "KvGfxLib2/spans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxLib2/spans/core/KvGfxReciprocalTable.h"
#include "KvGfxLib2/spans/core/KvGfxSpanBlend.h"
#include "KvGfxLib2/spans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;
namespace Blend = KvGfxSpanBlend;

inline DWORD LaneWeight(DWORD alpha) { return alpha == 255 ? 256 : alpha; }
inline DWORD Opacity(const KvGfxBlitSpanArgs* a) { return DWORD(255 - a->inverseOpacity); }

template <class F>
inline void CopyPixels(const BYTE* s, BYTE* d, LONG count)
{
    memcpy(d, s, size_t(count) * F::bytes);
}

// One pixel through the lanes: the fourth lane has weight 0, so a 32-bit pixel keeps the
// destination's fourth byte and a 24-bit step stores its three bytes.
template <class F>
inline void LanePixel(const BYTE* s, BYTE* d, DWORD w)
{
    const DWORD dv = F::Load(d);
    DWORD out = Blend::Linear<F>(F::Load(s), dv, w);
    if constexpr (F::bytes == 4)
        out |= dv & 0xFF000000u;
    F::Store(d, out);
}

#if defined(__SSE2__)
// Up to sixteen bytes of 8-bit channels, each with its own weight 0..256 in wLo (bytes 0-7) and
// wHi (bytes 8-15), in 16-bit lanes: (d (256 - w) + s w) >> 8 never leaves a lane, so the bytes
// are the field blend's, and a byte of weight 0 comes back as it was. A whole 16 bytes are
// loaded in place; a shorter group goes through a copy, so no byte past it is touched.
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

// From four alpha bytes: the alpha itself with 255 made 256 (opaque copies its channels), or
// the alpha scaled by opacity + 1, or one weight for all.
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

// Four 16-bit pixels of one aligned block through BlendQuad.
template <class F>
inline void BlendBlock(const BYTE* s, BYTE* d, const DWORD w[4])
{
    ULONGLONG sq, dq;
    memcpy(&sq, s, 8);
    memcpy(&dq, d, 8);
    const ULONGLONG wq = ULONGLONG(w[0]) | ULONGLONG(w[1]) << 16 | ULONGLONG(w[2]) << 32 | ULONGLONG(w[3]) << 48;
    const ULONGLONG out = F::index == ::Format565 ? BlendQuad565MMX(sq, dq, wq) : BlendQuad555MMX(sq, dq, wq);
    memcpy(d, &out, 8);
}

// The 24- and 16-bit walk: one by one until the destination address is a multiple of 8, then,
// while at least minBlock pixels remain, blocks of four (zero weights skipped, all-opaque groups
// copied when the behaviour allows, other groups blended together), the rest one by one.
template <class F, class WeightFn, class GroupWeightFn, class PixelFn>
inline void AlignedBlockRow(const KvGfxBlitRow& r, LONG minBlock, bool copyOpaque, WeightFn weightOf, GroupWeightFn groupWeights, PixelFn pixel)
{
    LONG i = 0;
    while (i < r.width && (reinterpret_cast<uintptr_t>(r.destination + i * F::bytes) & 7) != 0)
        pixel(i++);
    if (r.width - i >= minBlock) {
        for (; r.width - i >= 4; i += 4) {
            const DWORD group = Load32(r.sourceAlpha + i);
            if (group == 0)
                continue;
            if (copyOpaque && group == 0xFFFFFFFFu) {
                CopyPixels<F>(r.source + i * F::bytes, r.destination + i * F::bytes, 4);
                continue;
            }
            if constexpr (F::bytes == 2) {
                DWORD w[4];
                for (int k = 0; k < 4; ++k)
                    w[k] = weightOf(r.sourceAlpha[i + k]);
                BlendBlock<F>(r.source + i * 2, r.destination + i * 2, w);
            } else {
                // Three words per block, each byte with the weight of its own pixel.
                BlendGroup<F>(r.source + i * 3, r.destination + i * 3, groupWeights(r.sourceAlpha + i));
            }
        }
    }
    for (; i < r.width; ++i)
        pixel(i);
}

struct SrcAlpha {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        KvGfxBlitRows<true, false>(a, [](const KvGfxBlitRow& r) {
            if constexpr (F::bytes == 4) {
                // Group by group; inside a mixed group, and for the last pixels, one lane step
                // per pixel.
                auto pixel = [&](LONG i) {
                    const DWORD as = r.sourceAlpha[i];
                    if (as != 0)
                        LanePixel<F>(r.source + i * 4, r.destination + i * 4, LaneWeight(as));
                };
                LONG i = 0;
                for (; r.width - i >= 4; i += 4) {
                    const DWORD group = Load32(r.sourceAlpha + i);
                    if (group == 0)
                        continue;
                    if (group == 0xFFFFFFFFu) {
                        CopyPixels<F>(r.source + i * 4, r.destination + i * 4, 4);
                        continue;
                    }
                    BlendGroup<F>(r.source + i * 4, r.destination + i * 4, OpaqueIsFullWeights(r.sourceAlpha + i));
                }
                for (; i < r.width; ++i)
                    pixel(i);
            } else {
                AlignedBlockRow<F>(r, 5, true, LaneWeight, OpaqueIsFullWeights, [&](LONG i) {
                    const DWORD as = r.sourceAlpha[i];
                    if (as == 255)
                        CopyPixels<F>(r.source + i * F::bytes, r.destination + i * F::bytes, 1);
                    else if (as != 0)
                        F::Store(r.destination + i * F::bytes, Blend::Linear<F>(F::Load(r.source + i * F::bytes), F::Load(r.destination + i * F::bytes), as));
                });
            }
        });
    }
};

struct OpacitySrcAlpha {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        const DWORD scale = Opacity(a) + 1;
        KvGfxBlitRows<true, false>(a, [scale](const KvGfxBlitRow& r) {
            auto weightOf = [scale](DWORD as) { return (as * scale) >> 8; };
            auto pixel = [&](LONG i) {
                const DWORD w = weightOf(r.sourceAlpha[i]);
                if (w != 0)
                    LanePixel<F>(r.source + i * F::bytes, r.destination + i * F::bytes, w);
            };
            if constexpr (F::bytes == 4) {
                // Zero groups are skipped; every other group goes through the lanes, where a
                // zero weight leaves a pixel as it was.
                LONG i = 0;
                for (; r.width - i >= 4; i += 4) {
                    if (Load32(r.sourceAlpha + i) == 0)
                        continue;
                    BlendGroup<F>(r.source + i * 4, r.destination + i * 4, ScaledWeights(r.sourceAlpha + i, scale));
                }
                for (; i < r.width; ++i)
                    pixel(i);
            } else {
                AlignedBlockRow<F>(r, F::bytes == 3 ? 4 : 5, false, weightOf, [scale](const BYTE* alpha) { return ScaledWeights(alpha, scale); }, pixel);
            }
        });
    }
};

struct Opacity {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        // Only the 24-bit member adds one; the 32-bit member weighs one less than its x87 twin.
        const DWORD w = F::bytes == 3 ? ::Opacity(a) + 1 : ::Opacity(a);
        KvGfxBlitRows<false, false>(a, [w](const KvGfxBlitRow& r) {
            LONG i = 0;
            if constexpr (F::bytes == 4) {
                const Weights4 weights = UniformWeights(w);
                for (; r.width - i >= 4; i += 4)
                    BlendGroup<F>(r.source + i * 4, r.destination + i * 4, weights);
            }
#if defined(__SSE2__)
            if constexpr (F::bytes == 3) {
                // Every byte of a 24-bit row has the one weight: the row blends as bytes.
                const __m128i lanes = _mm_set1_epi16(short(w));
                const LONG bytes = r.width * 3;
                LONG b = 0;
                for (; bytes - b >= 16; b += 16)
                    BlendBytes(r.source + b, r.destination + b, lanes, lanes, 16);
                i = b / 3;
                if (b % 3) {
                    BlendBytes(r.source + b, r.destination + b, lanes, lanes, int(3 - b % 3));
                    ++i;
                }
            }
#endif
            for (; i < r.width; ++i)
                LanePixel<F>(r.source + i * F::bytes, r.destination + i * F::bytes, w);
        });
    }
};

// The packed composite: channels as 8-bit values, the destination scaled by its alpha, the new
// alpha 255 - (255 - as)(255 - ad) / 256, and the division through the reciprocal table shifted
// by 8 and cut to a byte. 16-bit fields drop their widened low bits again.
template <class F>
inline void PackedComposite(const BYTE* s, BYTE* d, BYTE* da, DWORD as, DWORD ad)
{
    const DWORD sp = F::Load(s), dp = F::Load(d);
    const DWORD aOut = 255 - (((255 - as) * (255 - ad)) >> 8);
    const DWORD recip = KvGfxReciprocalTable[aOut];
    auto channel = [&](DWORD sc, DWORD dc) {
        const DWORD p = (sc * as + ((dc * ad) >> 8) * (255 - as)) >> 8;
        return aOut == 255 ? p : ((p * recip) >> 8) & 0xFF;
    };
    F::Store(d, F::Pack8(channel(F::Red8(sp), F::Red8(dp)), channel(F::Green8(sp), F::Green8(dp)), channel(F::Blue8(sp), F::Blue8(dp))));
    *da = static_cast<BYTE>(aOut);
}

template <bool kOpacity>
struct CompositeBehaviour {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        const DWORD scale = Opacity(a) + 1;
        KvGfxBlitRows<true, true>(a, [scale](const KvGfxBlitRow& r) {
            for (LONG i = 0; i < r.width; ++i) {
                const DWORD as = r.sourceAlpha[i];
                if (as == 0)
                    continue;
                const DWORD weight = kOpacity ? (as * scale) >> 8 : as;
                const DWORD ad = r.destinationAlpha[i];
                if (ad == 0 || (!kOpacity && as == 255)) {
                    CopyPixels<F>(r.source + i * F::bytes, r.destination + i * F::bytes, 1);
                    r.destinationAlpha[i] = static_cast<BYTE>(weight);
                } else {
                    PackedComposite<F>(r.source + i * F::bytes, r.destination + i * F::bytes, r.destinationAlpha + i, weight, ad);
                }
            }
        });
    }
};
using SrcDstAlpha = CompositeBehaviour<false>;
using OpacitySrcDstAlpha = CompositeBehaviour<true>;

template <DWORD kBlue, DWORD kGreen, DWORD kRed>
ULONGLONG BlendQuad(ULONGLONG source, ULONGLONG destination, ULONGLONG weights)
{
    // Each field is brought near the bottom of its lane (green by 4, red by 8) so that the
    // product with a 9-bit weight stays inside 16 bits; the shift comes out again under the mask.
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

}  // namespace

ULONGLONG BlendQuad565MMX(ULONGLONG s, ULONGLONG d, ULONGLONG w) { return BlendQuad<0x001F, 0x07E0, 0xF800>(s, d, w); }
ULONGLONG BlendQuad555MMX(ULONGLONG s, ULONGLONG d, ULONGLONG w) { return BlendQuad<0x001F, 0x03E0, 0x7C00>(s, d, w); }

#define KV_GFX_DEFINE_MMX(name, behaviour, format, cpu) KV_GFX_BLIT_SPAN_DEFINE_MMX_##cpu(name, behaviour, format)
KV_GFX_BLIT_SPAN_ROUTINES(KV_GFX_DEFINE_MMX)
#undef KV_GFX_DEFINE_MMX

// Steps of eight pixels: two zero alpha words skip, two opaque words copy (the processor uses
// non-temporal stores and a fence), any other pair blends all eight with the alpha itself as the
// weight, so that an opaque pixel there comes out (d + 255 s) >> 8. The last pixels go as in
// BlitSpanSrcAlpha32MMX.
void BlitSpanSrcAlpha32SSE(const KvGfxBlitSpanArgs* args)
{
    KvGfxBlitRows<true, false>(args, [](const KvGfxBlitRow& r) {
        LONG i = 0;
        for (; r.width - i >= 8; i += 8) {
            const DWORD lo = Load32(r.sourceAlpha + i), hi = Load32(r.sourceAlpha + i + 4);
            if ((lo | hi) == 0)
                continue;
            if ((lo & hi) == 0xFFFFFFFFu) {
                CopyPixels<Pixel32>(r.source + i * 4, r.destination + i * 4, 8);
                continue;
            }
            for (int k = 0; k < 8; ++k)
                LanePixel<Pixel32>(r.source + (i + k) * 4, r.destination + (i + k) * 4, r.sourceAlpha[i + k]);
        }
        for (; i < r.width; ++i)
            if (r.sourceAlpha[i] != 0)
                LanePixel<Pixel32>(r.source + i * 4, r.destination + i * 4, LaneWeight(r.sourceAlpha[i]));
    });
}
