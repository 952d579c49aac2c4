// A glyph's outline placed on the output: design units through the type's matrix and the
// horizontal scale to 26.6 pixels, rounded half away from zero and clamped; from the terms kept
// for a glyph (KvPlacedTerms), two points a step where KvCpu's wide level allows AVX2.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

#include "KvText/KvFontEngineShared.h"
#include "KvUtil2/KvCpu.h"

namespace {

// RoundHalfAway for a finite v well inside the range of a long. The fraction d (exact, of v's
// sign) is a half or more away from zero exactly when 2d truncates to 1 or -1: no branch on it,
// which glyph positions would keep mispredicting.
inline long RoundHalfAwayNear(double v)
{
    const long t = (long)v;
    const double d = v - (double)t;
    return t + (long)(d + d);
}

// std::lround for the clamped coordinates the engine places (|v| well below 2^62): the nearest
// integer, halves away from zero, without the library call.
inline long RoundHalfAway(double v)
{
    if (!(std::fabs(v) < 4e18))
        return std::lround(v);  // NaN and the far out: as the library has it
    return RoundHalfAwayNear(v);
}

}  // namespace

namespace KvFontEngineShared {

// The extent (x0, y0, x1, y1) of n > 0 points.
void OutlineExtent(const FT_Vector* points, size_t n, FT_Pos* box)
{
    FT_Pos minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (size_t k = 1; k < n; ++k) {
        const FT_Pos px = points[k].x, py = points[k].y;
        minX = px < minX ? px : minX, maxX = px > maxX ? px : maxX;
        minY = py < minY ? py : minY, maxY = py > maxY ? py : maxY;
    }
    box[0] = minX, box[1] = minY, box[2] = maxX, box[3] = maxY;
}

// Points placed from their kept terms (-tx, ty per point): x + tx and height - (y - ty), each
// clamped to a million pixels, in 26.6 rounded half away from zero; what PlaceOutline computes
// from the design point.
// box (x0, y0, x1, y1) gets the points' extent.
void PlaceTerms(const double* terms, size_t n, double x, double y, double height, FT_Vector* out, FT_Pos* box)
{
#if defined(__SSE2__)
    // Lanes (x, y): x - (-tx) is x + tx, and 0 - u with its sign flipped is u, both exactly.
    const __m128d base = _mm_set_pd(y, x), edge = _mm_set_pd(height, 0.0), flip = _mm_set_pd(0.0, -0.0);
    const __m128d lo = _mm_set1_pd(-1e6), hi = _mm_set1_pd(1e6), scale = _mm_set1_pd(64.0);
    const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5), one = _mm_set1_pd(1.0);
    __m128d odd = _mm_setzero_pd(), least = _mm_set1_pd(1e300), most = _mm_set1_pd(-1e300);
    for (size_t k = 0; k < n; ++k) {
        const __m128d u = _mm_sub_pd(base, _mm_loadu_pd(terms + 2 * k));
        const __m128d v = _mm_xor_pd(_mm_sub_pd(edge, u), flip);
        odd = _mm_or_pd(odd, _mm_cmpunord_pd(v, v));
        const __m128d r = _mm_mul_pd(_mm_min_pd(_mm_max_pd(v, lo), hi), scale);
        const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(r));
        const __m128d d = _mm_sub_pd(r, whole);
        const __m128d near = _mm_sub_pd(_mm_add_pd(whole, _mm_and_pd(_mm_cmpge_pd(d, half), one)),
                                        _mm_and_pd(_mm_cmple_pd(d, minusHalf), one));
        least = _mm_min_pd(least, near), most = _mm_max_pd(most, near);
        const __m128i both = _mm_cvttpd_epi32(near);
        out[k].x = _mm_cvtsi128_si32(both);
        out[k].y = _mm_cvtsi128_si32(_mm_shuffle_epi32(both, 1));
    }
    if (_mm_movemask_pd(odd) == 0) {
        const __m128i low = _mm_cvttpd_epi32(least), high = _mm_cvttpd_epi32(most);
        box[0] = _mm_cvtsi128_si32(low), box[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(low, 1));
        box[2] = _mm_cvtsi128_si32(high), box[3] = _mm_cvtsi128_si32(_mm_shuffle_epi32(high, 1));
        return;
    }
#endif
    // Not a number somewhere: the library's rounding of it.
    for (size_t k = 0; k < n; ++k) {
        const double ox = x - terms[2 * k], oy = y - terms[2 * k + 1];
        out[k].x = (FT_Pos)RoundHalfAway(std::clamp(ox, -1e6, 1e6) * 64);
        out[k].y = (FT_Pos)RoundHalfAway(std::clamp(height - oy, -1e6, 1e6) * 64);
    }
    OutlineExtent(out, n, box);
}

// The extent (x0, y0, x1, y1) of the points PlaceTerms gives, from the terms' extremes alone:
// x - tx and height - (y - ty) are monotonic in their term, and so are the scaling and rounding
// after them. False when a point might reach the clamp or a value is no finite number; then
// only PlaceTerms gives the points.
bool TermsExtent(const KvPlacedTerms& t, double x, double y, double height, FT_Pos* box)
{
    if (!t.finite || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(height))
        return false;
    const double x0 = x - t.high[0], x1 = x - t.low[0];
    const double y0 = height - (y - t.low[1]), y1 = height - (y - t.high[1]);
    if (!(x0 >= -1e6 && x1 <= 1e6 && y0 >= -1e6 && y1 <= 1e6))
        return false;
    box[0] = (FT_Pos)RoundHalfAwayNear(x0 * 64), box[1] = (FT_Pos)RoundHalfAwayNear(y0 * 64);
    box[2] = (FT_Pos)RoundHalfAwayNear(x1 * 64), box[3] = (FT_Pos)RoundHalfAwayNear(y1 * 64);
    return true;
}

}  // namespace KvFontEngineShared

namespace {

// PlaceTerms for points TermsExtent found within the clamp, less (ox, oy) in 26.6: the points
// as they are rendered in a box whose corner is there.
void PlaceTermsFromNarrow(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                          FT_Vector* out)
{
#if defined(__SSE2__)
    static_assert(sizeof(FT_Vector) == 16 && sizeof(FT_Pos) == 8, "two 64-bit coordinates a point");
    const __m128d base = _mm_set_pd(y, x), edge = _mm_set_pd(height, 0.0), flip = _mm_set_pd(0.0, -0.0);
    const __m128d scale = _mm_set1_pd(64.0);
    const __m128i origin = _mm_set_epi32(0, 0, (int)oy, (int)ox);
    for (size_t k = 0; k < n; ++k) {
        const __m128d u = _mm_sub_pd(base, _mm_loadu_pd(terms + 2 * k));
        const __m128d r = _mm_mul_pd(_mm_xor_pd(_mm_sub_pd(edge, u), flip), scale);
        // Half away from zero: the whole part toward zero, and one more away from zero when
        // the fraction d (exact, of r's sign) is a half or more, which is when 2d truncates to 1.
        const __m128i whole = _mm_cvttpd_epi32(r);
        const __m128d d = _mm_sub_pd(r, _mm_cvtepi32_pd(whole));
        const __m128i near = _mm_sub_epi32(_mm_add_epi32(whole, _mm_cvttpd_epi32(_mm_add_pd(d, d))), origin);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi32(near, _mm_srai_epi32(near, 31)));
    }
#else
    for (size_t k = 0; k < n; ++k) {
        out[k].x = (FT_Pos)RoundHalfAway((x - terms[2 * k]) * 64) - ox;
        out[k].y = (FT_Pos)RoundHalfAway((height - (y - terms[2 * k + 1])) * 64) - oy;
    }
#endif
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KV_PLACE_WIDE 1
#pragma GCC push_options
#pragma GCC target("avx2")
// PlaceTermsFromNarrow two points a step with AVX2: the same operations on the same doubles,
// four lanes at a time.
void PlaceTermsFromWide(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                        FT_Vector* out)
{
    const __m256d base = _mm256_set_pd(y, x, y, x), edge = _mm256_set_pd(height, 0.0, height, 0.0);
    const __m256d flip = _mm256_set_pd(0.0, -0.0, 0.0, -0.0), scale = _mm256_set1_pd(64.0);
    const __m128i origin = _mm_set_epi32((int)oy, (int)ox, (int)oy, (int)ox);
    size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m256d u = _mm256_sub_pd(base, _mm256_loadu_pd(terms + 2 * k));
        const __m256d r = _mm256_mul_pd(_mm256_xor_pd(_mm256_sub_pd(edge, u), flip), scale);
        const __m128i whole = _mm256_cvttpd_epi32(r);
        const __m256d d = _mm256_sub_pd(r, _mm256_cvtepi32_pd(whole));
        const __m128i near = _mm_sub_epi32(_mm_add_epi32(whole, _mm256_cvttpd_epi32(_mm256_add_pd(d, d))), origin);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_cvtepi32_epi64(near));
    }
    if (k < n)
        PlaceTermsFromNarrow(terms + 2 * k, n - k, x, y, height, ox, oy, out + k);
}
#pragma GCC pop_options
#endif

// The placement at each of KvCpu's wide levels: two points a step from AVX2 on. A new level is
// a row here and its steps.
using PlaceTermsEntry = void (*)(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                                 FT_Vector* out);
#if defined(KV_PLACE_WIDE)
constexpr KvCpuWideSteps<PlaceTermsEntry> kPlaceTermsSteps{&PlaceTermsFromNarrow, &PlaceTermsFromWide};
#else
constexpr KvCpuWideSteps<PlaceTermsEntry> kPlaceTermsSteps{&PlaceTermsFromNarrow};
#endif

}  // namespace

void KvFontEngineShared::PlaceTermsFrom(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                    FT_Vector* out)
{
    kPlaceTermsSteps.Chosen()(terms, n, x, y, height, ox, oy, out);
}

void KvFontEngine::PlaceOutline(void* outline, const Type& t, double pen, double x, double y, LONG height)
{
    FT_Outline& o = *static_cast<FT_Outline*>(outline);
    // Design units to 26.6 output pixels, y up from the surface's bottom row; the horizontal
    // scale widens about the pen position.
    const double hs = m_horizontalScale;
    for (int k = 0; k < o.n_points; ++k) {
        double X = o.points[k].x + pen, Y = o.points[k].y;
        double ox = x + hs * (t.m[0] * X + t.m[1] * Y), oy = y - (t.m[2] * X + t.m[3] * Y);
        o.points[k].x = (FT_Pos)RoundHalfAway(std::clamp(ox, -1e6, 1e6) * 64);
        o.points[k].y = (FT_Pos)RoundHalfAway(std::clamp(height - oy, -1e6, 1e6) * 64);
    }
    if (t.value < 0)
        FT_Outline_Embolden(&o, (FT_Pos)std::lround(-t.value * 64 / 100.0));
}
