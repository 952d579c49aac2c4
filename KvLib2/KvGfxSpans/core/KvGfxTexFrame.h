// The coordinate frames of the texture-mapped span families: how a line's runs are walked and
// how each painted pixel finds its texel column and row. A frame is a policy with one operation,
// Walk, which hands every pixel it reaches to a painter; the families differ only in the
// painter. Four frames exist, one per way the processor variants step their coordinates:
//
//   Scalar     one pixel at a time: single-precision steps, a zero-coverage gap jumped with
//              one double-precision multiply-add, the low bound tested first, truncation.
//   Pairs      two pixels per step (as 3DNow! does): the second pixel starts at u + du, both
//              step by 2du, a gap adds the float product n * du, the high bound is applied
//              first, truncation.
//   Quads      four pixels per step (as SSE does): lanes u + k * du, steps of 4du, the low
//              bound first with a coordinate that is not a number taken to the low bound,
//              rounding to the nearest integer with ties to even.
//   Translate  one texel per pixel along one texture row from the truncated run start, with
//              full-coverage stretches of coverage runs told apart from partial pixels.
//
// Every frame hands the painter indices inside the clamp rectangle, whatever the coordinates
// hold (not a number, infinite, far outside), so a texel read never leaves the texture. The
// painter forms addresses in full pointer width, so no texture is too wide or too tall.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvGfxSpans/core/KvGfxMapRenderContext.h"

namespace KvGfxTex {

// How the frame reached a pixel: a fully covered run, a stretch of coverage 255 inside a
// coverage run (the translation frames only), or a coverage-weighted pixel (whose coverage may
// be 0 inside a pair or a quad; the painter leaves such a pixel alone).
enum PixelClass { FullRun, FullStretch, Covered };

// The texel position of a pixel: the clamped indices and, for the filters, the clamped
// coordinates they were taken from.
struct TexelPosition {
    LONG iu, iv;
    double u, v;
};

// The number of coverage bytes equal to value from p on, at most n: a word of four at a time
// while four remain, then byte by byte; nothing past n is read.
inline LONG CountEqual(const BYTE* p, LONG n, BYTE value)
{
    const uint32_t word = value * 0x01010101u;
    LONG k = 0;
    for (uint32_t w; k + 4 <= n; k += 4) {
        memcpy(&w, p + k, 4);
        if (w != word)
            break;
    }
    while (k < n && p[k] == value)
        ++k;
    return k;
}

// The start of a run: the integer distance from originX times the step, added in double
// precision and rounded once.
inline float RunStart(LONG x0, LONG originX, float start, float step)
{
    return float(double(x0 - originX) * step + start);
}

inline bool Drawn(const KvGfxSpan& run) { return (run.kind == KV_SPAN_FULL || run.kind == KV_SPAN_COVERAGE) && run.x1 > run.x0; }

// The runs a walk visits: spanCount when positive, else none.
inline LONG RunCount(const KvGfxScanLine* line) { return line && line->spanCount > 0 ? line->spanCount : 0; }

// The clamp rectangle as the frames read it.
struct ClampRect {
    LONG uMin, vMin, uMax, vMax;
    explicit ClampRect(const KvGfxMapRenderContext& c) : uMin(c.uMin), vMin(c.vMin), uMax(c.uMax), vMax(c.vMax) {}
};

// The low bound tested first, then the high one, both exactly; a coordinate that is not a
// number takes the low bound (the comparisons alone would let it through).
inline double ClampLowFirst(float c, LONG lo, LONG hi)
{
    double d = c;
    if (!(d == d) || double(lo) > d)
        d = lo;
    if (double(hi) < d)
        d = hi;
    return d;
}

// A painter of whole full runs that leaves every pixel to the per-pixel painter.
struct NoFullRunPainter {
    LONG operator()(LONG x0, LONG, float&, float&) const { return x0; }
};

struct Scalar {
    template <class Paint>
    static void Walk(const KvGfxMapRenderContext& ctx, const KvGfxScanLine* line, float u0, float v0, float du,
                     float dv, Paint&& paint)
    {
        Walk(ctx, line, u0, v0, du, dv, paint, NoFullRunPainter());
    }

    // The same with a painter that may take a fully covered run, or a first part of it, at once:
    // it answers the first pixel it left, with u and v stepped to that pixel as this walk steps
    // them; the per-pixel painter has the rest.
    template <class Paint, class RunPainter>
    static void Walk(const KvGfxMapRenderContext& ctx, const KvGfxScanLine* line, float u0, float v0, float du,
                     float dv, Paint&& paint, RunPainter&& fullRun)
    {
        const ClampRect r(ctx);
        const auto at = [&](float u, float v) {
            const double cu = ClampLowFirst(u, r.uMin, r.uMax), cv = ClampLowFirst(v, r.vMin, r.vMax);
            return TexelPosition{LONG(cu), LONG(cv), cu, cv};
        };
        for (LONG i = 0, n = RunCount(line); i < n; ++i) {
            const KvGfxSpan run = line->spans[i];
            if (!Drawn(run))
                continue;
            float u = RunStart(run.x0, ctx.originX, u0, du), v = RunStart(run.x0, ctx.originX, v0, dv);
            if (run.kind == KV_SPAN_FULL) {
                for (LONG x = fullRun(run.x0, run.x1, u, v); x < run.x1; ++x, u += du, v += dv)
                    paint(x, FullRun, BYTE(255), at(u, v));
                continue;
            }
            const BYTE* cov = line->coverage;
            for (LONG x = run.x0; x < run.x1;) {
                const LONG gap = CountEqual(cov + x, run.x1 - x, 0);
                if (gap > 0) {
                    x += gap;
                    u = float(double(gap) * du + u);
                    v = float(double(gap) * dv + v);
                    continue;
                }
                paint(x, Covered, cov[x], at(u, v));
                ++x;
                u += du;
                v += dv;
            }
        }
    }
};

// The high bound applied first (so an empty rectangle gives the low bound), then truncation;
// a coordinate that is not a number takes the low bound.
inline LONG ClampHighFirst(float c, LONG lo, LONG hi)
{
    const float flo = float(lo), fhi = float(hi);
    if (!(c == c))
        return lo;
    c = c < fhi ? c : fhi;
    c = c > flo ? c : flo;
    const double d = c;
    return d <= double(lo) ? lo : d >= double(hi) && lo <= hi ? hi : LONG(d);
}

// Lanes per step and how each lane is clamped and converted: the pair and quad frames share
// one walk over these.
template <int kLanes>
struct Lanes;

template <>
struct Lanes<2> {
    static void Start(float* lane, float u, float du)
    {
        lane[0] = u;
        lane[1] = u + du;
    }
    static float Step(float du) { return du + du; }
    static void Indices(const float* lane, LONG lo, LONG hi, LONG* out)
    {
        for (int k = 0; k < 2; ++k)
            out[k] = ClampHighFirst(lane[k], lo, hi);
    }
};

// The integer held inside the rectangle; an empty one (lo above hi) gives hi, as the packed
// minimum taken last does.
inline LONG HoldInside(LONG i, LONG lo, LONG hi) { return lo > hi ? hi : i < lo ? lo : i > hi ? hi : i; }

template <>
struct Lanes<4> {
    static void Start(float* lane, float u, float du)
    {
        const float offset[4] = {0.0f, du, float(double(du) * 2), float(double(du) * 3)};
        for (int k = 0; k < 4; ++k)
            lane[k] = u + offset[k];
    }
    static float Step(float du) { return float(double(du) * 4); }
    // The low bound first, as the packed maximum does (it yields the bound for a lane that is
    // not a number), then the high bound; then the nearest integer, ties to even, which is the
    // conversion's rounding in the default mode the system never changes.
    static void Indices(const float* lane, LONG lo, LONG hi, LONG* out)
    {
#if defined(__SSE2__)
        const __m128 c = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(lane), _mm_set1_ps(float(lo))), _mm_set1_ps(float(hi)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvtps_epi32(c));
#else
        for (int k = 0; k < 4; ++k) {
            float c = lane[k] > float(lo) ? lane[k] : float(lo);
            c = c < float(hi) ? c : float(hi);
            out[k] = LONG(std::nearbyint(c));
        }
#endif
        // Bounds below 2^24 are exact floats, so the conversion already lies inside them.
        if (lo > hi || lo <= -(1 << 24) || hi >= (1 << 24))
            for (int k = 0; k < 4; ++k)
                out[k] = HoldInside(out[k], lo, hi);
    }
};

template <int kLanes>
struct Lockstep {
    template <class Paint>
    static void Walk(const KvGfxMapRenderContext& ctx, const KvGfxScanLine* line, float u0, float v0, float du,
                     float dv, Paint&& paint)
    {
        using L = Lanes<kLanes>;
        const ClampRect r(ctx);
        const float stepU = L::Step(du), stepV = L::Step(dv);
        for (LONG i = 0, n = RunCount(line); i < n; ++i) {
            const KvGfxSpan run = line->spans[i];
            if (!Drawn(run))
                continue;
            float u[kLanes], v[kLanes];
            L::Start(u, RunStart(run.x0, ctx.originX, u0, du), du);
            L::Start(v, RunStart(run.x0, ctx.originX, v0, dv), dv);
            const bool full = run.kind == KV_SPAN_FULL;
            const BYTE* cov = line->coverage;
            for (LONG x = run.x0; x < run.x1;) {
                if (!full) {
                    const LONG gap = CountEqual(cov + x, run.x1 - x, 0);
                    if (gap > 0) {
                        const float jumpU = float(gap) * du, jumpV = float(gap) * dv;
                        for (int k = 0; k < kLanes; ++k) {
                            u[k] += jumpU;
                            v[k] += jumpV;
                        }
                        x += gap;
                        continue;
                    }
                }
                const LONG m = run.x1 - x < kLanes ? run.x1 - x : kLanes;
                LONG iu[kLanes], iv[kLanes];
                L::Indices(u, r.uMin, r.uMax, iu);
                L::Indices(v, r.vMin, r.vMax, iv);
                // Two loops, so that the painter's tests of the run kind fold away in each.
                if (full)
                    for (LONG k = 0; k < m; ++k)
                        paint(x + k, FullRun, BYTE(255), TexelPosition{iu[k], iv[k], double(iu[k]), double(iv[k])});
                else
                    for (LONG k = 0; k < m; ++k)
                        paint(x + k, Covered, cov[x + k], TexelPosition{iu[k], iv[k], double(iu[k]), double(iv[k])});
                for (int k = 0; k < kLanes; ++k) {
                    u[k] += stepU;
                    v[k] += stepV;
                }
                x += kLanes;
            }
        }
    }
};

using Pairs = Lockstep<2>;
using Quads = Lockstep<4>;

// A run start truncated toward zero, with coordinates that are not numbers or lie beyond the
// 32-bit range held at the low bound or the range's ends before the conversion.
inline LONG TruncateStart(float c, LONG lo)
{
    if (!(c == c))
        return lo;
    if (c <= -2147483520.0f)
        return LONG(-2147483520);
    if (c >= 2147483520.0f)
        return LONG(2147483520);
    return LONG(c);
}

inline LONG ClampIndex(int64_t i, LONG lo, LONG hi)
{
    if (i < lo)
        i = lo;
    if (i > hi)
        i = hi;
    return LONG(i);
}

// Consecutive texels of one row from the truncated run start. Every column and row is held
// inside the clamp rectangle, so a placement that reaches past the texture repeats its edge
// texels instead of reading beyond it.
struct Translate {
    template <class Paint>
    static void Walk(const KvGfxMapRenderContext& ctx, const KvGfxScanLine* line, float u0, float v0, float du,
                     float dv, Paint&& paint)
    {
        const ClampRect r(ctx);
        for (LONG i = 0, n = RunCount(line); i < n; ++i) {
            const KvGfxSpan run = line->spans[i];
            if (!Drawn(run))
                continue;
            const int64_t iu = TruncateStart(RunStart(run.x0, ctx.originX, u0, du), r.uMin);
            const LONG iv = ClampIndex(TruncateStart(RunStart(run.x0, ctx.originX, v0, dv), r.vMin), r.vMin, r.vMax);
            const auto at = [&](LONG x) {
                const LONG col = ClampIndex(iu + (x - run.x0), r.uMin, r.uMax);
                return TexelPosition{col, iv, double(col), double(iv)};
            };
            if (run.kind == KV_SPAN_FULL) {
                for (LONG x = run.x0; x < run.x1; ++x)
                    paint(x, FullRun, BYTE(255), at(x));
                continue;
            }
            const BYTE* cov = line->coverage;
            for (LONG x = run.x0; x < run.x1;) {
                if (const LONG gap = CountEqual(cov + x, run.x1 - x, 0)) {
                    x += gap;
                    continue;
                }
                const LONG full = CountEqual(cov + x, run.x1 - x, 255);
                for (const LONG end = x + full; x < end; ++x)
                    paint(x, FullStretch, BYTE(255), at(x));
                if (full == 0) {
                    paint(x, Covered, cov[x], at(x));
                    ++x;
                }
            }
        }
    }
};

}  // namespace KvGfxTex
