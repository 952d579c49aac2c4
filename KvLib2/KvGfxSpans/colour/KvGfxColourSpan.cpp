// The colour span family as one description over two policies: the pixel format and the mode
// (whether the fill's opacity weighs the coverage, and whether the alpha plane is left alone,
// composited "over" or replaced). The processor tag of a slot changes nothing: both columns and
// both halves of the table give the same pixels.
#include "KvGfxSpans/colour/KvGfxColourSpan.h"
#include "KvGfxSpans/colour/KvGfxColourSpanWide.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"
#include "KvGfxSpans/core/KvGfxSpanRunWalk.h"

namespace {

using namespace KvGfxSpanFormat;
namespace Blend = KvGfxSpanBlend;
#if KV_GFX_COLOUR_SPAN_WIDE
namespace Wide = KvGfxColourSpanWide;
#endif

enum class AlphaPlane { Untouched, Over, Replaced };

template <bool kOpacity, AlphaPlane kAlpha>
struct ColourMode {
    static constexpr bool opacity = kOpacity;
    static constexpr AlphaPlane alpha = kAlpha;
    static constexpr KvGfxColourSpanMode slotMode = KvGfxColourSpanModeFor(kOpacity, kAlpha != AlphaPlane::Untouched, kAlpha == AlphaPlane::Replaced);
};
// The mode tokens of the slot lines (the plain mode is the empty one).
namespace ColourModes {
using Policy = ColourMode<false, AlphaPlane::Untouched>;
using PolicyDstAlpha = ColourMode<false, AlphaPlane::Over>;
using PolicyDstAlphaReplace = ColourMode<false, AlphaPlane::Replaced>;
using PolicyOpacity = ColourMode<true, AlphaPlane::Untouched>;
using PolicyOpacityDstAlpha = ColourMode<true, AlphaPlane::Over>;
using PolicyOpacityDstAlphaReplace = ColourMode<true, AlphaPlane::Replaced>;
}  // namespace ColourModes

// Length of the stretch of coverage 255 at cov, a word of four bytes at a time first.
inline LONG OpaqueStretch(const BYTE* cov, LONG n)
{
    LONG k = 0;
    while (k + 4 <= n && Load32(cov + k) == 0xFFFFFFFFu)
        k += 4;
    while (k < n && cov[k] == 255)
        ++k;
    return k;
}

inline LONG ZeroStretch(const BYTE* cov, LONG n)
{
    LONG k = 0;
    while (k + 4 <= n && Load32(cov + k) == 0)
        k += 4;
    while (k < n && cov[k] == 0)
        ++k;
    return k;
}

#if defined(__SSE2__)
// The plain coverage blend of 32-bit pixels, four per step in 16-bit lanes: each channel is
// (c * a + d * (255 - a)) >> 8, which fits a lane, so the bytes equal the scalar blend's;
// coverage 255 selects the colour whole and coverage 0 keeps the pixel whole. Returns how many
// pixels it did.
inline LONG CoverageBlend32(BYTE* d, const BYTE* cov, LONG n, DWORD c)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour = _mm_set1_epi32(int(c));
    const __m128i colourLanes = _mm_unpacklo_epi8(colour, zero);
    const __m128i lane255 = _mm_set1_epi16(255);
    const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
    const __m128i opaque = _mm_set1_epi8(char(0xFF));
    LONG i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        const __m128i a8 = _mm_cvtsi32_si128(int(Load32(cov + i)));
        const __m128i pairs = _mm_unpacklo_epi8(a8, a8);
        const __m128i a = _mm_unpacklo_epi16(pairs, pairs);  // each coverage byte four times
        const __m128i aLo = _mm_unpacklo_epi8(a, zero), aHi = _mm_unpackhi_epi8(a, zero);
        const __m128i sumLo = _mm_add_epi16(_mm_mullo_epi16(colourLanes, aLo), _mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), _mm_sub_epi16(lane255, aLo)));
        const __m128i sumHi = _mm_add_epi16(_mm_mullo_epi16(colourLanes, aHi), _mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), _mm_sub_epi16(lane255, aHi)));
        const __m128i blended = _mm_and_si128(_mm_packus_epi16(_mm_srli_epi16(sumLo, 8), _mm_srli_epi16(sumHi, 8)), channels);
        const __m128i full = _mm_cmpeq_epi8(a, opaque), none = _mm_cmpeq_epi8(a, zero);
        const __m128i out = _mm_or_si128(_mm_or_si128(_mm_and_si128(full, colour), _mm_and_si128(none, dv)),
                                         _mm_andnot_si128(_mm_or_si128(full, none), blended));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), out);
    }
    return i;
}

// The same blend for 24-bit pixels, eight (24 bytes) per step in three vectors of 16-bit lanes.
// A lane is one channel byte, so the colour repeats b g r across lanes and each coverage byte
// is spread over its pixel's three lanes with word shuffles (SSE2 has no byte shuffle).
inline LONG CoverageBlend24(BYTE* d, const BYTE* cov, LONG n, DWORD c)
{
    const __m128i zero = _mm_setzero_si128();
    const short b = short(c & 0xFF), g = short((c >> 8) & 0xFF), r = short((c >> 16) & 0xFF);
    const __m128i colour[3] = {_mm_setr_epi16(b, g, r, b, g, r, b, g), _mm_setr_epi16(r, b, g, r, b, g, r, b),
                               _mm_setr_epi16(g, r, b, g, r, b, g, r)};
    const __m128i lane255 = _mm_set1_epi16(255);
    LONG i = 0;
    for (; i + 8 <= n; i += 8) {
        BYTE* p = d + 3 * i;
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
        const __m128i dst[3] = {_mm_unpacklo_epi8(head, zero), _mm_unpackhi_epi8(head, zero), _mm_unpacklo_epi8(tail, zero)};
        const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov + i)), zero);
        // Lanes a0 a0 a0 a1 a1 a1 a2 a2 | a2 a3 a3 a3 a4 a4 a4 a5 | a5 a5 a6 a6 a6 a7 a7 a7.
        const __m128i weight[3] = {
            _mm_unpacklo_epi64(_mm_shufflelo_epi16(a, _MM_SHUFFLE(1, 0, 0, 0)), _mm_shufflelo_epi16(a, _MM_SHUFFLE(2, 2, 1, 1))),
            _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 2)), _MM_SHUFFLE(1, 0, 0, 0)),
            _mm_unpackhi_epi64(_mm_shufflehi_epi16(a, _MM_SHUFFLE(2, 2, 1, 1)), _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 2)))};
        __m128i out[3];
        for (int k = 0; k < 3; ++k) {
            const __m128i w = weight[k];
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(colour[k], w), _mm_mullo_epi16(dst[k], _mm_sub_epi16(lane255, w)));
            const __m128i full = _mm_cmpeq_epi16(w, lane255), none = _mm_cmpeq_epi16(w, zero);
            out[k] = _mm_or_si128(_mm_or_si128(_mm_and_si128(full, colour[k]), _mm_and_si128(none, dst[k])),
                                  _mm_andnot_si128(_mm_or_si128(full, none), _mm_srli_epi16(sum, 8)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(out[0], out[1]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm_packus_epi16(out[2], out[2]));
    }
    return i;
}

// The 32-bit lanes of four pixels from twelve bytes of a 24-bit row (the fourth byte is junk),
// and back; SSE2 has no byte shuffle, so whole-register byte shifts move the pixels.
inline __m128i Widen24(__m128i v)
{
    const __m128i a = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i b = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    return _mm_unpacklo_epi64(a, b);
}
inline __m128i Narrow24(__m128i v)
{
    const __m128i lane0 = _mm_setr_epi32(0x00FFFFFF, 0, 0, 0);
    const __m128i lane1 = _mm_slli_si128(lane0, 4), lane2 = _mm_slli_si128(lane0, 8), lane3 = _mm_slli_si128(lane0, 12);
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(v, lane0), _mm_srli_si128(_mm_and_si128(v, lane1), 1)),
                        _mm_or_si128(_mm_srli_si128(_mm_and_si128(v, lane2), 2), _mm_srli_si128(_mm_and_si128(v, lane3), 3)));
}

// Eight pixels of weights a (16-bit lanes) laid over a destination with an alpha plane, by the
// scalar rule exactly: weight 0 leaves pixel and alpha, an empty alpha or weight 255 takes the
// colour whole, anything else is Blend::Composite. Channels go planar in 16-bit lanes; the
// products that pass 16 bits are kept as high and low halves:
//   blue   sB = cb a + t ((db ad) >> 8) fits a lane, the quotient is mulhi(sB, r);
//   green  sG = 256 cg a + t dg ad is H:L, and bits 24-31 of sG r are bits 8-15 of
//          H r + mulhi(L, r), which wrap-around in a lane keeps;
//   red    sR >> 16 = cr a + ((t dr ad) >> 8) fits a lane, the quotient is mulhi(sR >> 16, r).
// The reciprocal 65536 / aPrime comes from a float division, which is exact for every divisor
// 2..255 (the quotient is at least 1/255 from the next integer, far beyond float rounding); the
// signed pack saturates divisor 1 to the table's 65535.
struct OverLanes {
    __m128i cb, cg, cr, c32;
    explicit OverLanes(DWORD c)
        : cb(_mm_set1_epi16(short(c & 0xFF))), cg(_mm_set1_epi16(short((c >> 8) & 0xFF))),
          cr(_mm_set1_epi16(short((c >> 16) & 0xFF))), c32(_mm_set1_epi32(int(c)))
    {
    }

    // p0, p1: the eight pixels as 32-bit lanes; da8: their alpha bytes; a: the weights.
    void Blend(__m128i& p0, __m128i& p1, BYTE* da, __m128i a) const
    {
        const __m128i zero = _mm_setzero_si128(), byteMask = _mm_set1_epi32(0xFF), lane255 = _mm_set1_epi16(255);
        const __m128i ad = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(da)), zero);
        auto plane = [&](int shift) {
            return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(p0, shift), byteMask), _mm_and_si128(_mm_srli_epi32(p1, shift), byteMask));
        };
        const __m128i db = plane(0), dg = plane(8), dr = plane(16);
        const __m128i t = _mm_sub_epi16(lane255, a);
        const __m128i aPrime = _mm_add_epi16(a, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, ad), lane255), 8));

        const __m128i sB = _mm_add_epi16(_mm_mullo_epi16(cb, a), _mm_mullo_epi16(t, _mm_srli_epi16(_mm_mullo_epi16(db, ad), 8)));
        const __m128i x = _mm_mullo_epi16(dg, ad), cga = _mm_mullo_epi16(cg, a);
        const __m128i xLo = _mm_mullo_epi16(t, x), xHi = _mm_mulhi_epu16(t, x);
        const __m128i gL = _mm_add_epi16(xLo, _mm_slli_epi16(cga, 8));
        const __m128i bias = _mm_set1_epi16(short(0x8000));
        const __m128i carry = _mm_cmpgt_epi16(_mm_xor_si128(xLo, bias), _mm_xor_si128(gL, bias));
        const __m128i gH = _mm_sub_epi16(_mm_add_epi16(xHi, _mm_srli_epi16(cga, 8)), carry);
        const __m128i y = _mm_mullo_epi16(dr, ad);
        const __m128i yLo = _mm_mullo_epi16(t, y), yHi = _mm_mulhi_epu16(t, y);
        const __m128i sR = _mm_add_epi16(_mm_mullo_epi16(cr, a), _mm_or_si128(_mm_slli_epi16(yHi, 8), _mm_srli_epi16(yLo, 8)));

        const __m128 numerator = _mm_set1_ps(65536.0f);
        const __m128i q0 = _mm_cvttps_epi32(_mm_div_ps(numerator, _mm_cvtepi32_ps(_mm_unpacklo_epi16(aPrime, zero))));
        const __m128i q1 = _mm_cvttps_epi32(_mm_div_ps(numerator, _mm_cvtepi32_ps(_mm_unpackhi_epi16(aPrime, zero))));
        const __m128i half = _mm_set1_epi32(32768);
        const __m128i r = _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(q0, half), _mm_sub_epi32(q1, half)), bias);

        const __m128i low8 = _mm_set1_epi16(0xFF);
        const __m128i full = _mm_cmpeq_epi16(aPrime, lane255);
        auto pick = [](__m128i m, __m128i yes, __m128i no) { return _mm_or_si128(_mm_and_si128(m, yes), _mm_andnot_si128(m, no)); };
        const __m128i outB = pick(full, _mm_srli_epi16(sB, 8), _mm_and_si128(_mm_mulhi_epu16(sB, r), low8));
        const __m128i outG = pick(full, _mm_and_si128(gH, low8),
                                  _mm_and_si128(_mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(gH, r), _mm_mulhi_epu16(gL, r)), 8), low8));
        const __m128i outR = pick(full, _mm_srli_epi16(sR, 8), _mm_and_si128(_mm_mulhi_epu16(sR, r), low8));

        const __m128i none = _mm_cmpeq_epi16(a, zero);
        const __m128i whole = _mm_andnot_si128(none, _mm_or_si128(_mm_cmpeq_epi16(ad, zero), _mm_cmpeq_epi16(a, lane255)));
        const __m128i bg = _mm_or_si128(outB, _mm_slli_epi16(outG, 8));
        auto finish = [&](__m128i p, __m128i composite, __m128i noneLanes, __m128i wholeLanes) {
            return pick(noneLanes, p, pick(wholeLanes, c32, composite));
        };
        p0 = finish(p0, _mm_unpacklo_epi16(bg, outR), _mm_unpacklo_epi16(none, none), _mm_unpacklo_epi16(whole, whole));
        p1 = finish(p1, _mm_unpackhi_epi16(bg, outR), _mm_unpackhi_epi16(none, none), _mm_unpackhi_epi16(whole, whole));
        const __m128i alphaOut = pick(none, ad, aPrime);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(da), _mm_packus_epi16(alphaOut, alphaOut));
    }
};

// The weights of eight coverage bytes: the coverage itself, or scaled by the fill's opacity.
template <bool kOpacity>
inline __m128i Weights8(const BYTE* cov, DWORD o)
{
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cov)), _mm_setzero_si128());
    if constexpr (kOpacity)
        return _mm_srli_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(short(o))), 8);
    return a;
}

// Coverage over a destination alpha plane, eight pixels a step; returns how many it did.
template <class F, bool kOpacity>
inline LONG CoverageOver(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o)
{
    const OverLanes lanes(c);
    LONG i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m128i a = Weights8<kOpacity>(cov + i, o);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, _mm_setzero_si128())) == 0xFFFF)
            continue;
        BYTE* p = d + i * F::bytes;
        if constexpr (F::bytes == 4) {
            __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            lanes.Blend(p0, p1, da + i, a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), p0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), p1);
        } else {
            __m128i p0 = Widen24(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            __m128i p1 = Widen24(_mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 4));
            lanes.Blend(p0, p1, da + i, a);
            const __m128i q0 = Narrow24(p0), q1 = Narrow24(p1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(q0, _mm_slli_si128(q1, 12)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm_srli_si128(q1, 4));
        }
    }
    return i;
}
#endif

template <class F, class Mode, class Cpu>
struct ColourSpan {
    // A pixel of weight a (1..255) over a destination that has an alpha byte.
    static void Over(BYTE* d, BYTE* da, DWORD c, DWORD a)
    {
        const DWORD ad = *da;
        if (ad == 0) {
            F::Store(d, c);
            *da = static_cast<BYTE>(a);
            return;
        }
        const DWORD aPrime = Blend::CompositeAlpha(a, ad);
        F::Store(d, Blend::Composite<F>(c, a, F::Load(d), ad, aPrime));
        *da = static_cast<BYTE>(aPrime);
    }

    static void SolidRun(BYTE* d, BYTE* da, LONG n, DWORD c, DWORD o)
    {
        if constexpr (Mode::alpha == AlphaPlane::Replaced) {
            FillPixels<F>(d, n, c);
            memset(da, Mode::opacity ? int(o) : 255, size_t(n));
        } else if constexpr (!Mode::opacity) {
            FillPixels<F>(d, n, c);
            if constexpr (Mode::alpha == AlphaPlane::Over)
                memset(da, 255, size_t(n));
        } else if (o == 0) {
            return;
        } else if constexpr (Mode::alpha == AlphaPlane::Untouched) {
            if (o == 255) {
                FillPixels<F>(d, n, c);
                return;
            }
            for (LONG i = 0; i < n; ++i, d += F::bytes)
                F::Store(d, Blend::Coverage<F>(c, F::Load(d), o));
        } else {
            for (LONG i = 0; i < n; ++i, d += F::bytes, ++da) {
                if (*da != 0 && o == 255) {
                    F::Store(d, c);
                    *da = 255;
                } else {
                    Over(d, da, c, o);
                }
            }
        }
    }

    static void CoverageRun(BYTE* d, BYTE* da, const BYTE* cov, LONG n, DWORD c, DWORD o)
    {
        if constexpr (Mode::alpha == AlphaPlane::Replaced) {
            // Stretch by stretch: zero coverage skipped, full coverage filled, else one pixel.
            LONG i = 0;
#if KV_GFX_COLOUR_SPAN_WIDE
            if constexpr (F::bytes >= 3)
                if (const auto steps = Wide::kCoverageReplaceSteps<F, Mode::opacity>.Chosen())
                    i = steps(d, da, cov, n, c, o);
#endif
            while (i < n) {
                if (cov[i] == 0) {
                    i += ZeroStretch(cov + i, n - i);
                } else if (cov[i] == 255) {
                    const LONG k = OpaqueStretch(cov + i, n - i);
                    FillPixels<F>(d + i * F::bytes, k, c);
                    memset(da + i, int(o), size_t(k));
                    i += k;
                } else {
                    const DWORD w = Mode::opacity ? (cov[i] * o) >> 8 : cov[i];
                    if (w != 0) {
                        F::Store(d + i * F::bytes, c);
                        da[i] = static_cast<BYTE>(w);
                    }
                    ++i;
                }
            }
            return;
        }
        if constexpr (Mode::alpha == AlphaPlane::Untouched) {
            LONG i = 0;
#if KV_GFX_COLOUR_SPAN_WIDE
            if (const auto steps = Wide::kCoverageBlendSteps<F, Mode::opacity>.Chosen())
                i = steps(d, cov, n, c, o);
#endif
#if defined(__SSE2__)
            if constexpr (F::bytes == 4 && !Mode::opacity)
                i += CoverageBlend32(d + 4 * i, cov + i, n - i, c);
            else if constexpr (F::bytes == 3 && !Mode::opacity)
                i += CoverageBlend24(d + 3 * i, cov + i, n - i, c);
#endif
            for (; i < n; ++i) {
                BYTE* p = d + i * F::bytes;
                const DWORD cv = cov[i];
                if constexpr (Mode::opacity) {
                    // No copy shortcut: the largest weight is 254.
                    const DWORD a = (cv * o) >> 8;
                    if (a != 0)
                        F::Store(p, Blend::Coverage<F>(c, F::Load(p), a));
                } else {
                    const DWORD dv = F::Load(p);
                    const DWORD blended = Blend::Coverage<F>(c, dv, cv);
                    F::Store(p, cv == 255 ? c : cv == 0 ? dv : blended);
                }
            }
            return;
        }
        LONG i = 0;
#if KV_GFX_COLOUR_SPAN_WIDE
        if (const auto steps = Wide::kCoverageOverSteps<F, Mode::opacity>.Chosen())
            i = steps(d, da, cov, n, c, o);
#endif
#if defined(__SSE2__)
        if constexpr (F::bytes >= 3)
            i += CoverageOver<F, Mode::opacity>(d + i * F::bytes, da + i, cov + i, n - i, c, o);
#endif
        d += i * F::bytes;
        for (; i < n; ++i, d += F::bytes) {
            const DWORD cv = cov[i];
            if (cv == 0)
                continue;
            if constexpr (Mode::opacity) {
                // No copy shortcut: the largest weight is 254.
                const DWORD a = (cv * o) >> 8;
                if (a != 0)
                    Over(d, da + i, c, a);
            } else if (cv == 255 && da[i] != 0) {
                F::Store(d, c);
                da[i] = 255;
            } else {
                Over(d, da + i, c, cv);
            }
        }
    }

    static void Line(void* context, KvGfxScanLine* line)
    {
        const auto* ctx = static_cast<const KvGfxColourSpanContext*>(context);
        const DWORD c = ctx->colour;
        constexpr bool readsOpacity = Mode::opacity || Mode::alpha == AlphaPlane::Replaced;
        const DWORD o = readsOpacity ? *ctx->opacity : 255;
        KvGfxWalkRuns(line, [&](const KvGfxSpan& run, LONG n) {
            BYTE* d = ctx->destination->GetPixelAddress(run.x0, line->y);
            BYTE* da = nullptr;
            if constexpr (Mode::alpha != AlphaPlane::Untouched)
                da = ctx->destinationAlpha->GetPixelAddress(run.x0, line->y);
            if (run.kind == KV_SPAN_FULL)
                SolidRun(d, da, n, c, o);
            else
                CoverageRun(d, da, line->coverage + run.x0, n, c, o);
        });
    }
};

}  // namespace

#define KV_GFX_COLOUR_SPAN_DEFINE(family, mode, format, cpu)                                          \
    void KV_GFX_SPAN_NAME(family, mode, format, cpu)(void* context, KvGfxScanLine* line)              \
    {                                                                                                 \
        ColourSpan<KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_POLICY(ColourModes, mode), KV_GFX_SPAN_CPU(cpu)>::Line(context, line); \
    }
KV_GFX_SPAN_EACH_SLOT(KV_GFX_COLOUR_SPAN_SLOTS, KV_GFX_COLOUR_SPAN_DEFINE)
#undef KV_GFX_COLOUR_SPAN_DEFINE

namespace {
constexpr int kHalfColourSpan = 0, kHalfColourSpanAlt = 1;
}
#define KV_GFX_COLOUR_SPAN_RULE(family, mode, format, cpu, ...)                                                  \
    KvGfxColourSpanSlot(kHalf##family, KV_GFX_SPAN_IS_MMX(cpu), KV_GFX_SPAN_POLICY(ColourModes, mode)::slotMode, \
                        KV_GFX_SPAN_FORMAT(format)::index),
KV_GFX_SPAN_CHECK(KV_GFX_COLOUR_SPAN_SLOTS, KvGfxColourSpanSlotCount, KV_GFX_COLOUR_SPAN_RULE);
#undef KV_GFX_COLOUR_SPAN_RULE
const KvGfxSpanCallback KvGfxColourSpanTable[KvGfxColourSpanSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_COLOUR_SPAN_SLOTS)};
const char* const KvGfxColourSpanNames[KvGfxColourSpanSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_COLOUR_SPAN_SLOTS)};
