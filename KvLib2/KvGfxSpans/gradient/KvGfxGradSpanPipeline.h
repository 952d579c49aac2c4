// The one gradient pipeline: every gradient renderer is this walk over a shape's ramp position
// (KvGfxGradSpanShapes.h), a mode (plain, destination alpha, constant opacity, both), a pixel
// format and a processor tag.
//
// Per call: the opacity, read once. Per run: the map position, computed afresh from the line's
// origin (never carried from the run before), the shape's per-run scale and, in 16-bit formats,
// the dither carries at 0. Per pixel: a clamped copy of the position gives the ramp index, the
// ramp colour is packed (16-bit formats diffuse each channel's dropped bits to the next painted
// pixel of the run) and then stored, mixed by its weight, or laid over the destination alpha;
// the position steps on from its unclamped value. A stretch of zero coverage is passed in one
// multiply-add of the position, which can round differently from single steps; the pixels after
// the stretch see that rounding, as they must.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanWide.h"
#include "KvGfxSpans/gradient/KvGfxGradSpanShapes.h"
#include "KvGfxSpans/gradient/KvGfxGradientSpanTable.h"

namespace KvGfxGradSpan {

// The ramp colour in the destination's packing. The carries come from the ramp colour alone,
// never from what the blend makes of it.
struct Dither {
    DWORD blue = 0, green = 0, red = 0;
};

inline DWORD DitherChannel(DWORD value, DWORD& carry, DWORD keep)
{
    DWORD t = value + carry;
    if (t > 255)
        t = 255;
    const DWORD q = t & keep;
    carry = t - q;
    return q;
}

template <class F>
inline DWORD SourceColour(DWORD entry, Dither& d)
{
    if constexpr (F::bytes > 2) {
        return entry;
    } else {
        constexpr bool six = F::green == 0x07E0;
        const DWORD b = DitherChannel(entry & 0xFF, d.blue, 0xF8);
        const DWORD g = DitherChannel((entry >> 8) & 0xFF, d.green, six ? 0xFC : 0xF8);
        const DWORD r = DitherChannel((entry >> 16) & 0xFF, d.red, 0xF8);
        return six ? (r << 8) | (g << 3) | (b >> 3) : (r << 7) | (g << 2) | (b >> 3);
    }
}

// One painted pixel of weight w (1..255) with source s.
template <class Mode, class F>
inline void Store(BYTE* pixel, BYTE* alpha, DWORD s, DWORD w)
{
    if constexpr (Mode::destinationAlpha) {
        const DWORD a = *alpha;
        if (w == 255 || a == 0) {
            *alpha = BYTE(w);
            F::Store(pixel, s);
            return;
        }
        const DWORD newAlpha = KvGfxSpanBlend::CompositeAlpha(w, a);
        *alpha = BYTE(newAlpha);
        F::Store(pixel, KvGfxSpanBlend::Composite<F>(s, w, F::Load(pixel), a, newAlpha));
    } else {
        // The colour weighs w + 1 and the destination 255 - w out of 256.
        F::Store(pixel, w == 255 ? s : KvGfxSpanBlend::Linear<F>(s, F::Load(pixel), w + 1));
    }
}

// The clamp's tests in float lanes. A float x lies below the double d exactly when it lies below
// the least float at or above d, and above d exactly when it lies above the greatest float at or
// below it; a NaN fails both tests, as it does against d.
inline float FloatAtOrAbove(double d)
{
    float f = float(d);
    if (double(f) < d)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}
inline float FloatAtOrBelow(double d)
{
    float f = float(d);
    if (double(f) > d)
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    return f;
}

// One coordinate's clamp on four positions: below the minimum to the minimum, then above the
// maximum to the maximum (so a minimum above the maximum ends at the maximum).
struct Clamp4 {
    __m128 lowTest, low, highTest, high;
    Clamp4(double lowBound, double highBound)
        : lowTest(_mm_set1_ps(FloatAtOrAbove(lowBound))), low(_mm_set1_ps(float(lowBound))),
          highTest(_mm_set1_ps(FloatAtOrBelow(highBound))), high(_mm_set1_ps(float(highBound)))
    {
    }
    __m128 operator()(__m128 x) const
    {
        const __m128 below = _mm_cmplt_ps(x, lowTest);
        x = _mm_or_ps(_mm_and_ps(below, low), _mm_andnot_ps(below, x));
        const __m128 above = _mm_cmpgt_ps(x, highTest);
        return _mm_or_ps(_mm_and_ps(above, high), _mm_andnot_ps(above, x));
    }
};

// Stepping a float position one pixel at a time, x += step, adds the same amount at every step
// while the sums stay in the binade of the start: there the floats are the multiples of one ulp,
// so each sum rounds the step's fraction of an ulp the same way, unless that fraction is exactly
// a half (a tie, which rounds to the even neighbour and so alternates). The position after n
// steps is then start + n x the first step's amount, exactly, and so is every sum of a few such
// amounts, which lets a run be stepped four pixels a lane at a time.
struct ExactSteps {
    float amount = 0;   // what each step adds
    int64_t count = 0;  // how many steps add it, from the start on
};
inline ExactSteps StepsOfOneAmount(float start, float step, int64_t most)
{
    ExactSteps r;
    uint32_t bits;
    memcpy(&bits, &start, 4);
    const int exponent = int((bits >> 23) & 0xFF);
    // Zero, subnormal, infinite or NaN starts, and steps that are no number, go one at a time.
    if (exponent == 0 || exponent == 255 || !std::isfinite(step))
        return r;
    // The binade [low, high] and its ulp, as powers of two built from their exponents.
    auto power = [](int e) {
        const uint64_t b = uint64_t(e + 1023) << 52;
        double d;
        memcpy(&d, &b, 8);
        return d;
    };
    const double low = power(exponent - 127), high = 2.0 * low;
    const double twice = double(step) * power(151 - exponent);  // 2 step / ulp, exact
    if (std::fabs(twice) < 0x1p62) {
        const int64_t t = int64_t(twice);
        if (double(t) == twice && (t & 1) != 0)
            return r;  // a tie
    }
    const float next = start + step;
    r.amount = float(double(next) - double(start));  // a multiple of the ulp, exact
    // Every sum start + k amount + step for k < n must lie in [low, high] on the start's side.
    const double sign = start < 0 ? -1.0 : 1.0;
    const double first = sign * (double(start) + double(step)), grow = sign * double(r.amount);
    auto inside = [&](int64_t k) {
        const double x = first + double(k) * grow;
        return x >= low && x <= high;
    };
    if (!inside(0))
        return r;
    int64_t n = most;
    if (grow != 0) {
        const double room = (grow > 0 ? high - first : first - low) / std::fabs(grow);
        if (room < double(n))
            n = int64_t(room) + 1;
    }
    while (n > 0 && !inside(n - 1))
        --n;
    r.count = n;
    return r;
}

#if KV_GFX_SPAN_WIDE
#pragma GCC push_options
#pragma GCC target("avx2")

// Clamp8 is Clamp4 on eight lanes; Wide8 and Narrow8 are Low/High and Narrow on eight.
KV_GFX_WIDE_INLINE __m256 Clamp8(__m256 x, __m256 lowTest, __m256 low, __m256 highTest, __m256 high)
{
    x = _mm256_blendv_ps(x, low, _mm256_cmp_ps(x, lowTest, _CMP_LT_OQ));
    return _mm256_blendv_ps(x, high, _mm256_cmp_ps(x, highTest, _CMP_GT_OQ));
}
KV_GFX_WIDE_INLINE __m256d Wide8(__m128 x) { return _mm256_cvtps_pd(x); }
KV_GFX_WIDE_INLINE __m256 Narrow8(__m256d low, __m256d high)
{
    return _mm256_set_m128(_mm256_cvtpd_ps(high), _mm256_cvtpd_ps(low));
}
// RampLimit2 on four.
KV_GFX_WIDE_INLINE __m256d RampLimit8(__m256d position)
{
    const __m256d none = _mm256_cmp_pd(position, _mm256_set1_pd(kRampPositionNone), _CMP_GE_OQ);
    const __m256d limited = _mm256_min_pd(_mm256_max_pd(position, _mm256_setzero_pd()), _mm256_set1_pd(999.0));
    return _mm256_andnot_pd(none, limited);
}

// The linear shape's Index4 eight positions a step, for an opaque stretch whose positions step
// by one exact amount per pixel (StepsOfOneAmount): the same roundings in the same order, lane
// by lane. n is a multiple of 8; `after` counts the run's pixels that follow the stretch, which
// 24-bit stores may write into before those pixels are stored.
template <int kBytes>
[[gnu::noinline]] void LinearStretch8(const KvGfxGradientDescriptor& g, const DWORD* ramp, BYTE* pixel, int64_t n,
                                      int64_t after, float u, float v, float du, float dv, const float* clamps)
{
    const __m256 lanes = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    __m256 us = _mm256_add_ps(_mm256_set1_ps(u), _mm256_mul_ps(lanes, _mm256_set1_ps(du)));
    __m256 vs = _mm256_add_ps(_mm256_set1_ps(v), _mm256_mul_ps(lanes, _mm256_set1_ps(dv)));
    const __m256 du8 = _mm256_set1_ps(8 * du), dv8 = _mm256_set1_ps(8 * dv);
    const __m256 uLowTest = _mm256_set1_ps(clamps[0]), uLow = _mm256_set1_ps(clamps[1]);
    const __m256 uHighTest = _mm256_set1_ps(clamps[2]), uHigh = _mm256_set1_ps(clamps[3]);
    const __m256 vLowTest = _mm256_set1_ps(clamps[4]), vLow = _mm256_set1_ps(clamps[5]);
    const __m256 vHighTest = _mm256_set1_ps(clamps[6]), vHigh = _mm256_set1_ps(clamps[7]);
    const __m256 originX = _mm256_set1_ps(g.originX), originY = _mm256_set1_ps(g.originY);
    const __m256 scale = _mm256_set1_ps(g.linearScale);
    const __m256 slopeFactor = _mm256_set1_ps(g.slopeFactor), slope = _mm256_set1_ps(g.slope);
    const __m256d inverse = _mm256_set1_pd(g.inverseSlope), scaleD = _mm256_set1_pd(g.linearScale);
    const __m256d last = _mm256_set1_pd(999.0);
    const int kind = g.slope == 0 ? 0 : g.inverseSlope == 0 ? 1 : 2;
    const bool reverse = g.reverse != 0;
    for (int64_t k = 0; k < n; k += 8) {
        const __m256 uc = Clamp8(us, uLowTest, uLow, uHighTest, uHigh);
        const __m256 vc = Clamp8(vs, vLowTest, vLow, vHighTest, vHigh);
        const __m256 a = _mm256_sub_ps(uc, originX), b = _mm256_sub_ps(vc, originY);
        __m256 t;
        if (kind == 0) {
            t = _mm256_mul_ps(a, scale);
        } else if (kind == 1) {
            t = _mm256_mul_ps(b, scale);
        } else {
            const __m128 aLow = _mm256_castps256_ps128(a), aHigh = _mm256_extractf128_ps(a, 1);
            const __m128 bLow = _mm256_castps256_ps128(b), bHigh = _mm256_extractf128_ps(b, 1);
            const __m256 p = Narrow8(_mm256_add_pd(_mm256_mul_pd(Wide8(aLow), inverse), Wide8(bLow)),
                                    _mm256_add_pd(_mm256_mul_pd(Wide8(aHigh), inverse), Wide8(bHigh)));
            const __m256 q = _mm256_mul_ps(p, slopeFactor);
            const __m256 r = _mm256_mul_ps(q, slope);
            const __m256d qLow = Wide8(_mm256_castps256_ps128(q)), qHigh = Wide8(_mm256_extractf128_ps(q, 1));
            const __m256d rLow = Wide8(_mm256_castps256_ps128(r)), rHigh = Wide8(_mm256_extractf128_ps(r, 1));
            const __m256d low = _mm256_add_pd(_mm256_mul_pd(qLow, qLow), _mm256_mul_pd(rLow, rLow));
            const __m256d high = _mm256_add_pd(_mm256_mul_pd(qHigh, qHigh), _mm256_mul_pd(rHigh, rHigh));
            t = Narrow8(_mm256_mul_pd(_mm256_sqrt_pd(low), scaleD), _mm256_mul_pd(_mm256_sqrt_pd(high), scaleD));
        }
        // RampIndex4 on eight: 999 t in double, NaN, below 0 and from 2^63 up to 0, above 999
        // to 999.
        const __m256d x0 = _mm256_mul_pd(Wide8(_mm256_castps256_ps128(t)), last);
        const __m256d x1 = _mm256_mul_pd(Wide8(_mm256_extractf128_ps(t, 1)), last);
        __m256i index = _mm256_set_m128i(_mm256_cvttpd_epi32(RampLimit8(x1)), _mm256_cvttpd_epi32(RampLimit8(x0)));
        if (reverse)
            index = _mm256_sub_epi32(_mm256_set1_epi32(999), index);
        const __m256i colours = _mm256_i32gather_epi32(reinterpret_cast<const int*>(ramp), index, 4);
        if constexpr (kBytes == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel), colours);
        } else if (k + 8 < n || after >= 2) {
            // Each half's four pixels packed to twelve bytes, stored sixteen wide: the four bytes
            // past them are the next pixels', which their own stores then take.
            const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                                  0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
            const __m256i packed = _mm256_shuffle_epi8(colours, pack);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm256_castsi256_si128(packed));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel + 12), _mm256_extracti128_si256(packed, 1));
        } else {
            alignas(32) DWORD at[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), colours);
            for (int j = 0; j < 7; ++j)
                KvGfxSpanFormat::Store32(pixel + j * kBytes, at[j]);
            KvGfxSpanFormat::Pixel24::Store(pixel + 7 * kBytes, at[7]);
        }
        pixel += 8 * kBytes;
        us = _mm256_add_ps(us, du8);
        vs = _mm256_add_ps(vs, dv8);
    }
}

#pragma GCC pop_options

// The linear shape's wide steps at each of KvCpu's wide levels: eight positions a step from AVX2
// on. A new level is a row here and its steps.
using LinearStretchEntry = void (*)(const KvGfxGradientDescriptor& g, const DWORD* ramp, BYTE* pixel, int64_t n,
                                    int64_t after, float u, float v, float du, float dv, const float* clamps);
template <int kBytes>
inline constexpr KvCpuWideSteps<LinearStretchEntry> kLinearStretchSteps{nullptr, &LinearStretch8<kBytes>};
#endif

template <class ShapeT, class = void>
struct HasIndex4 : std::false_type {};
template <class ShapeT>
struct HasIndex4<ShapeT, std::void_t<decltype(ShapeT::fourAtATime)>> : std::true_type {};

template <class ShapeT, class = void>
struct HasConstantRun : std::false_type {};
template <class ShapeT>
struct HasConstantRun<ShapeT, std::void_t<decltype(&ShapeT::ConstantAlongRun)>> : std::true_type {};

template <class ShapeT, class Mode, class F, class Cpu>
LONG Walk(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart, float vStart, const float* du,
          const float* dv)
{
    const LONG count = line->spanCount;
    const DWORD opacity = Mode::opacity ? 255u - context->transparency : 255u;
    // A fully transparent fill changes nothing: without this its full runs would still be mixed
    // at weight 0, taking a step off every field brighter than the ramp.
    if (Mode::opacity && opacity == 0)
        return count;
    // Without a descriptor or a ramp there is nothing to read colours from.
    const auto* descriptor = static_cast<const Descriptor*>(context->params);
    if (!descriptor || !descriptor->ramp)
        return count;
    const Descriptor& g = *descriptor;
    const DWORD* ramp = g.ramp;
    const double uLow = context->uMin, uHigh = context->uMax, vLow = context->vMin, vHigh = context->vMax;
    const float uLowF = float(context->uMin), uHighF = float(context->uMax);
    const float vLowF = float(context->vMin), vHighF = float(context->vMax);
    const float stepU = *du, stepV = *dv;

    for (LONG i = 0; i < count; ++i) {
        const KvGfxSpan& run = line->spans[i];
        // Differences in 64 bits: runs far from the origin must not wrap.
        const double k = double(int64_t(run.x0) - context->originX);
        float u = float(k * stepU + uStart);
        float v = float(k * stepV + vStart);
        int64_t left = int64_t(run.x1) - run.x0;
        if ((run.kind != KV_SPAN_FULL && run.kind != KV_SPAN_COVERAGE) || left <= 0)
            continue;
        const typename ShapeT::Run shapeRun(g);
        Dither dither;
        if constexpr (std::is_same_v<Cpu, KvGfxSpanCpu::Stub>)
            continue;
        int64_t x = run.x0;
        BYTE* pixel = context->destRow + x * F::bytes;
        BYTE* alpha = Mode::destinationAlpha ? context->destAlphaRow + x : nullptr;

        // The clamp acts on a copy: a NaN fails both tests and passes, an infinity is clamped.
        auto clamped = [&](float& uc, float& vc) {
            uc = u < uLow ? uLowF : u;
            if (uc > uHigh)
                uc = uHighF;
            vc = v < vLow ? vLowF : v;
            if (vc > vHigh)
                vc = vHighF;
        };
        auto paint = [&](DWORD w) {
            float uc, vc;
            clamped(uc, vc);
            const DWORD s = SourceColour<F>(ramp[ShapeT::Index(g, shapeRun, uc, vc)], dither);
            Store<Mode, F>(pixel, alpha, s, w);
        };
        auto step = [&] {
            pixel += F::bytes;
            if constexpr (Mode::destinationAlpha)
                ++alpha;
            u += stepU;
            v += stepV;
        };

        if (run.kind == KV_SPAN_FULL) {
            // At full weight every alpha byte of the run ends at 255 whatever it held, so the
            // plane is set for the whole run and the pixels are stored alone.
            const bool opaque = opacity == 255;
            if constexpr (Mode::destinationAlpha)
                if (opaque)
                    memset(alpha, 255, size_t(left));
            auto put = [&](DWORD s) {
                if (opaque)
                    F::Store(pixel, s);
                else
                    Store<Mode, F>(pixel, alpha, s, opacity);
            };
            // A run along which the shape reads one entry is one colour (the 16-bit formats'
            // dither still differs pixel by pixel).
            if constexpr (F::bytes > 2 && HasConstantRun<ShapeT>::value) {
                if (ShapeT::ConstantAlongRun(g, stepU, stepV)) {
                    float uc, vc;
                    clamped(uc, vc);
                    const DWORD s = SourceColour<F>(ramp[ShapeT::Index(g, shapeRun, uc, vc)], dither);
                    if (opaque) {
                        KvGfxSpanFormat::FillPixels<F>(pixel, LONG(left), s);
                    } else {
                        for (; left > 0; --left) {
                            put(s);
                            pixel += F::bytes;
                            if constexpr (Mode::destinationAlpha)
                                ++alpha;
                        }
                    }
                    continue;
                }
            }
            // Shapes with a four-pixel form take full runs four positions at a time; the
            // positions still step one pixel at a time, so the pixels are the scalar ones.
            if constexpr (HasIndex4<ShapeT>::value && F::bytes > 2) {
                if (opaque) {
                    // Opaque pixels are stored whole, clamped four at a time; every pixel but the
                    // run's last is written four bytes wide, its fourth byte the next pixel's first,
                    // which that pixel's store then takes.
                    const Clamp4 clampU(uLow, uHigh), clampV(vLow, vHigh);
                    // A copy the pixel stores cannot reach, so that its fields stay in registers.
                    const Descriptor local = g;
                    // Read by the eight-lane form only, which not every build has.
                    [[maybe_unused]] const float clamps[8] = {FloatAtOrAbove(uLow), uLowF, FloatAtOrBelow(uHigh), uHighF,
                                             FloatAtOrAbove(vLow), vLowF, FloatAtOrBelow(vHigh), vHighF};
                    auto store4 = [&](__m128 us, __m128 vs) __attribute__((always_inline)) {
                        int index[4];
                        ShapeT::Index4(local, shapeRun, clampU(us), clampV(vs), index);
                        for (int j = 0; j < 3; ++j)
                            KvGfxSpanFormat::Store32(pixel + j * F::bytes, ramp[index[j]]);
                        if (left > 4)
                            KvGfxSpanFormat::Store32(pixel + 3 * F::bytes, ramp[index[3]]);
                        else
                            F::Store(pixel + 3 * F::bytes, ramp[index[3]]);
                        pixel += 4 * F::bytes;
                        if constexpr (Mode::destinationAlpha)
                            alpha += 4;
                        left -= 4;
                    };
                    int64_t alone = 0;  // groups to step one at a time before looking again
                    while (left >= 4) {
                        if (alone > 0) {
                            --alone;
                        } else {
                            // Where both coordinates step by one amount, the lanes step together.
                            const int64_t most = std::min<int64_t>(left, 1024) & ~int64_t(3);
                            const ExactSteps su = stepU == 0 ? ExactSteps{0, most} : StepsOfOneAmount(u, stepU, most);
                            const ExactSteps sv = stepV == 0 ? ExactSteps{0, most} : StepsOfOneAmount(v, stepV, most);
                            const int64_t n = std::min(su.count, sv.count) & ~int64_t(3);
                            // A zero step leaves a position as it is, but for a -0, which it makes +0.
                            if (n >= 4 && !(stepU == 0 && u == 0) && !(stepV == 0 && v == 0)) {
#if KV_GFX_SPAN_WIDE
                                if constexpr (std::is_same_v<ShapeT, ShapeRamp<KvGfxGradientLinear>>) {
                                    const int64_t wide = n & ~int64_t(7);
                                    const auto steps = kLinearStretchSteps<F::bytes>.Chosen();
                                    if (wide > 0 && steps) {
                                        steps(local, ramp, pixel, wide, left - wide, u, v, su.amount, sv.amount, clamps);
                                        pixel += wide * F::bytes;
                                        if constexpr (Mode::destinationAlpha)
                                            alpha += wide;
                                        left -= wide;
                                        u = float(double(u) + double(wide) * double(su.amount));
                                        v = float(double(v) + double(wide) * double(sv.amount));
                                        continue;
                                    }
                                }
#endif
                                const __m128 lanes = _mm_setr_ps(0, 1, 2, 3);
                                __m128 us = _mm_add_ps(_mm_set1_ps(u), _mm_mul_ps(lanes, _mm_set1_ps(su.amount)));
                                __m128 vs = _mm_add_ps(_mm_set1_ps(v), _mm_mul_ps(lanes, _mm_set1_ps(sv.amount)));
                                const __m128 du4 = _mm_set1_ps(4 * su.amount), dv4 = _mm_set1_ps(4 * sv.amount);
                                for (int64_t k = 0; k < n; k += 4) {
                                    store4(us, vs);
                                    us = _mm_add_ps(us, du4);
                                    vs = _mm_add_ps(vs, dv4);
                                }
                                u = float(double(u) + double(n) * double(su.amount));
                                v = float(double(v) + double(n) * double(sv.amount));
                                continue;
                            }
                            // Near a binade's end or a tie: a few groups one step at a time.
                            alone = 3;
                        }
                        const float u0 = u;
                        const float v0 = v;
                        u += stepU, v += stepV;
                        const float u1 = u;
                        const float v1 = v;
                        u += stepU, v += stepV;
                        const float u2 = u;
                        const float v2 = v;
                        u += stepU, v += stepV;
                        const float u3 = u;
                        const float v3 = v;
                        u += stepU, v += stepV;
                        store4(_mm_setr_ps(u0, u1, u2, u3), _mm_setr_ps(v0, v1, v2, v3));
                    }
                }
            }
            if constexpr (HasIndex4<ShapeT>::value) {
                for (; left >= 4; left -= 4) {
                    // Four named positions rather than an array: a 16-byte load of four fresh
                    // scalar stores would wait for them to leave the store buffer.
                    float u0, v0, u1, v1, u2, v2, u3, v3;
                    clamped(u0, v0);
                    u += stepU, v += stepV;
                    clamped(u1, v1);
                    u += stepU, v += stepV;
                    clamped(u2, v2);
                    u += stepU, v += stepV;
                    clamped(u3, v3);
                    u += stepU, v += stepV;
                    int index[4];
                    ShapeT::Index4(g, shapeRun, _mm_setr_ps(u0, u1, u2, u3), _mm_setr_ps(v0, v1, v2, v3), index);
                    for (int j = 0; j < 4; ++j) {
                        put(SourceColour<F>(ramp[index[j]], dither));
                        pixel += F::bytes;
                        if constexpr (Mode::destinationAlpha)
                            ++alpha;
                    }
                }
            }
            for (; left > 0; --left) {
                float uc, vc;
                clamped(uc, vc);
                put(SourceColour<F>(ramp[ShapeT::Index(g, shapeRun, uc, vc)], dither));
                step();
            }
            continue;
        }
        const BYTE* coverage = line->coverage;
        while (left > 0) {
            int64_t zeros = 0;
            while (left - zeros >= 4 && KvGfxSpanFormat::Load32(coverage + x + zeros) == 0)
                zeros += 4;
            while (zeros < left && coverage[x + zeros] == 0)
                ++zeros;
            if (zeros > 0) {
                x += zeros;
                left -= zeros;
                pixel += zeros * F::bytes;
                if constexpr (Mode::destinationAlpha)
                    alpha += zeros;
                u = float(double(zeros) * stepU + u);
                v = float(double(zeros) * stepV + v);
                continue;
            }
            const DWORD c = coverage[x];
            // With opacity the weight can come to 0: such a pixel is left alone, dither included.
            const DWORD w = Mode::opacity ? (c * opacity) >> 8 : c;
            if (w != 0)
                paint(w);
            step();
            ++x;
            --left;
        }
    }
    return count;
}

}  // namespace KvGfxGradSpan

template <KvGfxGradientShape kShape>
template <class Mode, class Format, class Cpu>
LONG KvGfxGradSpan::Shape<kShape>::Line(KvGfxMapRenderContext* context, KvGfxScanLine* line, float uStart,
                                        float vStart, float* du, float* dv)
{
    return Walk<ShapeRamp<kShape>, Mode, Format, Cpu>(context, line, uStart, vStart, du, dv);
}
