// Where a pixel lies on the ramp, one policy per gradient shape. Each takes the clamped map
// position and answers a ramp index in 0..999; the pipeline does everything else.
//
// The rounding is part of the result: a value held as float is narrowed exactly where the shape
// holds it, everything between is double, so a neighbouring ramp entry is never picked by a
// rounding the shape does not make. Sums, products and quotients of two floats are correctly
// rounded whether formed in float or in double and then narrowed, so float arithmetic stands for
// "narrowed once" where that is all a step says.
#pragma once

#include <emmintrin.h>

#include <cmath>

#include "KvGfxSpans/gradient/KvGfxGradientDescriptor.h"

namespace KvGfxGradSpan {

using Descriptor = KvGfxGradientDescriptor;

// Positions from here up, an infinite one among them, are no number of the ramp: they read
// entry 0, as a NaN does.
inline constexpr double kRampPositionNone = 0x1p63;

// A ramp position (999 t, or the scaled sine) to an index. Truncation toward zero, with every
// position the ramp cannot hold limited to it: a NaN, a negative position and one of 2^63 or more
// (an infinite t) read entry 0, and any other position past the end (a clamp rectangle larger
// than the descriptor's, a huge t) entry 999.
inline int RampIndex(double position)
{
    if (!(position > 0) || position >= kRampPositionNone)
        return 0;
    if (position >= 999)
        return 999;
    return int(position);
}

// Two positions limited as RampIndex limits them, still in double. maxpd answers its second
// operand when the first is a NaN, so a NaN reads 0.
[[gnu::always_inline]] inline __m128d RampLimit2(__m128d position)
{
    const __m128d none = _mm_cmpge_pd(position, _mm_set1_pd(kRampPositionNone));
    const __m128d limited = _mm_min_pd(_mm_max_pd(position, _mm_setzero_pd()), _mm_set1_pd(999.0));
    return _mm_andnot_pd(none, limited);
}

// Four positions at once, for the shapes that have a four-pixel form (Index4).
[[gnu::always_inline]] inline void RampIndex4(__m128d low, __m128d high, int* out)
{
    low = RampLimit2(low);
    high = RampLimit2(high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high)));
}

// 999 t of four float positions, in double.
[[gnu::always_inline]] inline void RampIndexOf4(__m128 t, int* out)
{
    const __m128d scale = _mm_set1_pd(999.0);
    RampIndex4(_mm_mul_pd(_mm_cvtps_pd(t), scale), _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(t, t)), scale), out);
}

// Double-precision lanes of four floats, and four floats narrowed back from them.
inline __m128d Low(__m128 x) { return _mm_cvtps_pd(x); }
inline __m128d High(__m128 x) { return _mm_cvtps_pd(_mm_movehl_ps(x, x)); }
inline __m128 Narrow(__m128d low, __m128d high) { return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)); }

// The periodic shapes' sine to an index: 499 where the sine is 0, 999 only at its crests.
inline int SineIndex(double phase) { return RampIndex((std::sin(phase) + 1.0) * 499.5); }

// Shapes that prepare nothing per run.
struct NoRunState {
    explicit NoRunState(const Descriptor&) {}
};

// The radial scale of the periodic shapes, formed once per run: frequency x 100 x (1 / width),
// narrowed once.
struct RunScale {
    float k;
    RunScale(double frequency, const Descriptor& g) : k(float(frequency * 100.0 * double(g.inverseWidth))) {}
};

// The angle from the +dy direction towards +dx, turned into range by one of three branches, so
// that it jumps by a whole turn across three rays (which shows when the angular factor is not a
// whole number). pi and pi/2 are the floats nearest to them.
inline float PolarAngle(float dx, float dy, float r)
{
    constexpr double pi = double(3.14159265358979323846f);
    float a = float(std::asin(double(dy) / double(r)));
    if (dx < 0)
        a = float(dy > 0 ? double(a) + pi : double(a) - pi);
    else
        a = -a;
    return float(double(a) + pi / 2);
}

// Offset and distance from the centre as the periodic shapes hold them; reverse mirrors dy.
struct Polar {
    float dx, dy, r;
    Polar(const Descriptor& g, float u, float v, bool mirror)
        : dx(u - g.originX), dy(mirror && g.reverse ? g.originY - v : v - g.originY),
          r(float(std::sqrt(double(dx) * dx + double(dy) * dy)))
    {
    }
};

template <KvGfxGradientShape kShape>
struct ShapeRamp;

// Distance of the foot of the perpendicular along the direction; the axis directions keep the
// sign, the oblique one mirrors positions behind the origin. Reverse comes after truncation.
template <>
struct ShapeRamp<KvGfxGradientLinear> {
    using Run = NoRunState;
    static int Index(const Descriptor& g, const Run&, float u, float v)
    {
        float t;
        if (g.slope == 0) {
            t = (u - g.originX) * g.linearScale;
        } else if (g.inverseSlope == 0) {
            t = (v - g.originY) * g.linearScale;
        } else {
            const float a = u - g.originX, b = v - g.originY;
            const float p = float(double(a) * g.inverseSlope + b);
            const float q = p * g.slopeFactor;
            const float r = q * g.slope;
            t = float(std::sqrt(double(q) * q + double(r) * r) * g.linearScale);
        }
        const int i = RampIndex(999.0f * double(t));
        return g.reverse ? 999 - i : i;
    }
    // Whether a run that steps the position by (du, dv) reads one ramp entry throughout: the
    // axis directions read one coordinate only. A zero step can turn a -0 position into +0,
    // which reads the same entry (both are 0 after the origin and scale, or neither is).
    static bool ConstantAlongRun(const Descriptor& g, float du, float dv)
    {
        if (g.slope == 0)
            return du == 0;
        if (g.inverseSlope == 0)
            return dv == 0;
        return du == 0 && dv == 0;
    }
    // The same steps on four positions, each rounded as above.
    static constexpr bool fourAtATime = true;
    [[gnu::always_inline]] static void Index4(const Descriptor& g, const Run&, __m128 u, __m128 v, int* out)
    {
        const __m128 a = _mm_sub_ps(u, _mm_set1_ps(g.originX));
        const __m128 b = _mm_sub_ps(v, _mm_set1_ps(g.originY));
        const __m128 scale = _mm_set1_ps(g.linearScale);
        __m128 t;
        if (g.slope == 0) {
            t = _mm_mul_ps(a, scale);
        } else if (g.inverseSlope == 0) {
            t = _mm_mul_ps(b, scale);
        } else {
            const __m128d inverse = _mm_set1_pd(g.inverseSlope);
            const __m128 p = Narrow(_mm_add_pd(_mm_mul_pd(Low(a), inverse), Low(b)),
                                    _mm_add_pd(_mm_mul_pd(High(a), inverse), High(b)));
            const __m128 q = _mm_mul_ps(p, _mm_set1_ps(g.slopeFactor));
            const __m128 r = _mm_mul_ps(q, _mm_set1_ps(g.slope));
            const __m128d scaleD = _mm_set1_pd(g.linearScale);
            const __m128d low = _mm_add_pd(_mm_mul_pd(Low(q), Low(q)), _mm_mul_pd(Low(r), Low(r)));
            const __m128d high = _mm_add_pd(_mm_mul_pd(High(q), High(q)), _mm_mul_pd(High(r), High(r)));
            t = Narrow(_mm_mul_pd(_mm_sqrt_pd(low), scaleD), _mm_mul_pd(_mm_sqrt_pd(high), scaleD));
        }
        RampIndexOf4(t, out);
        if (g.reverse) {
            const __m128i i = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_sub_epi32(_mm_set1_epi32(999), i));
        }
    }
};

// Two linear fall-offs multiplied, each side scaled by its own distance from the centre. The
// centre (originX, originY) already holds the centre offset, so the near and far sides are
// hx + offset and hx - offset and t stays within 0..1 inside the rectangle wherever the centre
// lies.
template <>
struct ShapeRamp<KvGfxGradientBox> {
    using Run = NoRunState;
    static int Index(const Descriptor& g, const Run&, float u, float v)
    {
        const float dx = u - g.originX, dy = v - g.originY;
        const double hx = g.width / 2.0, hy = g.height / 2.0;
        const float tx = dx < 0 ? float(dx / -(hx + g.centreOffsetX)) : float(dx / (hx - g.centreOffsetX));
        const float ty = dy < 0 ? float(dy / -(hy + g.centreOffsetY)) : float(dy / (hy - g.centreOffsetY));
        const float t = float((1.0 - tx) * (1.0 - ty));
        return RampIndex(999.0f * double(t));
    }
};

template <>
struct ShapeRamp<KvGfxGradientRadial> {
    using Run = NoRunState;
    static int Index(const Descriptor& g, const Run&, float u, float v)
    {
        const Polar p(g, u, v, false);
        const float t = float(1.0 - double(p.r) * g.radialScale);
        return RampIndex(999.0f * double(t));
    }
    static constexpr bool fourAtATime = true;
    [[gnu::always_inline]] static void Index4(const Descriptor& g, const Run&, __m128 u, __m128 v, int* out)
    {
        const __m128 dx = _mm_sub_ps(u, _mm_set1_ps(g.originX));
        const __m128 dy = _mm_sub_ps(v, _mm_set1_ps(g.originY));
        const __m128 r = Narrow(_mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(Low(dx), Low(dx)), _mm_mul_pd(Low(dy), Low(dy)))),
                                _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(High(dx), High(dx)), _mm_mul_pd(High(dy), High(dy)))));
        const __m128d one = _mm_set1_pd(1.0), scale = _mm_set1_pd(g.radialScale);
        RampIndexOf4(Narrow(_mm_sub_pd(one, _mm_mul_pd(Low(r), scale)), _mm_sub_pd(one, _mm_mul_pd(High(r), scale))), out);
    }
};

// One turn walks entries 0 to 998; the seam is straight up, turned by the start angle. One
// subtraction wraps the angle: the float 2pi lies above the double one, so a sum that rounds to
// it wraps to exactly 0.
template <>
struct ShapeRamp<KvGfxGradientAngular> {
    using Run = NoRunState;
    static int Index(const Descriptor& g, const Run&, float u, float v)
    {
        constexpr double pi = 3.141592653589793, twoPi = 6.283185307179586;
        constexpr float twoPiF = 6.2831855f;
        const float dx = u - g.originX, dy = v - g.originY;
        float a = float(std::atan2(double(dx), double(dy)) + pi + g.angle);
        if (a > twoPi)
            a = float(double(a) - twoPiF);
        const float t = float(double(a) / twoPiF);
        return RampIndex(999.0f * double(t));
    }
};

template <>
struct ShapeRamp<KvGfxGradientAngleSine> {
    struct Run : RunScale {
        explicit Run(const Descriptor& g) : RunScale(g.radialFactor, g) {}
    };
    static int Index(const Descriptor& g, const Run& run, float u, float v)
    {
        const Polar p(g, u, v, true);
        const float a = PolarAngle(p.dx, p.dy, p.r);
        return SineIndex((double(a) + g.angle) * g.angularFactor + (double(p.r) + g.radiusOffset) * run.k);
    }
};

template <>
struct ShapeRamp<KvGfxGradientSpiral> {
    using Run = ShapeRamp<KvGfxGradientAngleSine>::Run;
    static int Index(const Descriptor& g, const Run& run, float u, float v)
    {
        const Polar p(g, u, v, true);
        const float a = PolarAngle(p.dx, p.dy, p.r);
        return SineIndex(std::sqrt((double(p.r) + g.radiusOffset) * run.k) + (double(a) + g.angle) * g.angularFactor);
    }
};

template <>
struct ShapeRamp<KvGfxGradientTwirl> {
    using Run = NoRunState;
    static int Index(const Descriptor& g, const Run&, float u, float v)
    {
        const Polar p(g, u, v, true);
        const float a = PolarAngle(p.dx, p.dy, p.r);
        return SineIndex((double(a) + g.angle) * g.angularFactor +
                         1.0 / ((double(p.r) + g.radiusOffset) * g.radialFactor));
    }
};

template <>
struct ShapeRamp<KvGfxGradientRings> {
    using Run = ShapeRamp<KvGfxGradientAngleSine>::Run;
    static int Index(const Descriptor& g, const Run& run, float u, float v)
    {
        const Polar p(g, u, v, false);
        return SineIndex((double(p.r) + g.radiusOffset) * run.k);
    }
};

// The square is the unrounded t times its float rounding, neither t x t nor t' x t'.
template <>
struct ShapeRamp<KvGfxGradientSquaredRings> {
    struct Run : RunScale {
        explicit Run(const Descriptor& g) : RunScale(1.0, g) {}
    };
    static int Index(const Descriptor& g, const Run& run, float u, float v)
    {
        const Polar p(g, u, v, false);
        const double t = (double(p.r) + g.radiusOffset) * g.radialFactor;
        return SineIndex(t * double(float(t)) * run.k);
    }
};

}  // namespace KvGfxGradSpan
