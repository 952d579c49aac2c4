// An edge's shares of the rows it crosses (see KvPolygonRendererShares.h). A large drawing by area
// spends most of its time here: every row of every edge, most of them in one or two pixels. Those
// go without branches, two rows a step (four with AVX2); every step is the same double operation
// that AddEdgeShares takes, in the same order, so each share comes out to the bit as it does.
#include "KvVector/KvPolygonRendererShares.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>
#include <immintrin.h>

#include "KvUtil2/KvCpu.h"

namespace kv_area_shares {

namespace {

// The nearest integer, ties to even, as std::nearbyint in the default rounding mode gives it, for
// values well inside the range of int32_t (the processor's conversion, without the library call).
inline int32_t RoundShare(double v) { return _mm_cvtsd_si32(_mm_set_sd(v)); }

// The floor and the ceiling of x as integers, for x well inside the range of int64_t (the
// processor's truncation and one correction, without the library's handling of larger values).
inline int64_t FloorInt(double x)
{
    const int64_t t = _mm_cvttsd_si64(_mm_set_sd(x));
    return t - (static_cast<double>(t) > x ? 1 : 0);
}
inline int64_t CeilInt(double x)
{
    const int64_t t = _mm_cvttsd_si64(_mm_set_sd(x));
    return t + (static_cast<double>(t) < x ? 1 : 0);
}

// Pixel x's part of an edge from x0 to x1 that crosses several pixels: the height from `done` up
// to where the edge leaves the pixel (`units` at its end), shared between the pixel and the one
// after it by the area right of the edge within the pixel.
[[gnu::always_inline]] inline void AddPixelShare(int32_t* steps, LONG x, LONG left, double x0, double x1, double perX,
                                                 int32_t units, int32_t& done)
{
    const double from = std::max(x0, static_cast<double>(x)), to = std::min(x1, static_cast<double>(x) + 1.0);
    const int32_t upTo = to >= x1 ? units : RoundShare(perX * (to - x0));
    const int32_t share = upTo - done;
    done = upTo;
    const int32_t inPixel = RoundShare(share * (x + 1.0 - (from + to) * 0.5));
    steps[x - left] += inPixel;
    steps[x - left + 1] += share - inPixel;
}

[[gnu::always_inline]] inline void AddEdgeSharesInline(int32_t* steps, LONG left, LONG right, double top,
                                                       double bottom, int32_t units)
{
    if (units == 0 || !(top == top) || !(bottom == bottom))
        return;
    const double x0 = std::min(top, bottom), x1 = std::max(top, bottom);
    if (!(x0 < right))
        return;
    if (x1 <= left) {
        steps[0] += units;
        return;
    }
    const double first = std::floor(x0);
    if (first == std::floor(x1) || x1 - x0 <= 0.0) {  // within one pixel (first >= left, as x1 > left)
        const LONG at = static_cast<LONG>(first) - left;
        const int32_t inPixel = RoundShare(units * (first + 1.0 - (x0 + x1) * 0.5));
        steps[at] += inPixel;
        steps[at + 1] += units - inPixel;
        return;
    }
    const double perX = units / (x1 - x0);  // the height a unit of x takes
    LONG x = left;
    int32_t done = 0;
    if (x0 < left) {  // the part left of the bounds
        done = RoundShare(perX * (left - x0));
        steps[0] += done;
    } else {
        x = static_cast<LONG>(first);
    }
    const LONG last = x1 >= right ? right - 1 : static_cast<LONG>(std::ceil(x1)) - 1;
    for (; x <= last; ++x)
        AddPixelShare(steps, x, left, x0, x1, perX, units, done);
}

// AddEdgeShares for an edge inside the bounds (left <= x0 < x1 < right) that crosses from pixel
// `first` to pixel `last` over at least two pixels: every pixel between those two is crossed from
// its left side to its right, so that the area right of the edge in it is half its share.
[[gnu::always_inline]] inline void AddCrossedPixels(int32_t* steps, LONG left, double x0, double x1, LONG first,
                                                    LONG last, int32_t units)
{
    const double perX = units / (x1 - x0);
    int32_t done = 0;
    AddPixelShare(steps, first, left, x0, x1, perX, units, done);
    int32_t carry = 0;  // what the pixel before gives this one
    LONG x = first + 1;
    for (; x < last; ++x) {
        const int32_t upTo = RoundShare(perX * ((static_cast<double>(x) + 1.0) - x0));
        const int32_t share = upTo - done;
        done = upTo;
        const int32_t inPixel = RoundShare(share * 0.5);
        steps[x - left] += inPixel + carry;
        carry = share - inPixel;
    }
    steps[x - left] += carry;
    AddPixelShare(steps, last, left, x0, x1, perX, units, done);
}

// One row of an edge from x0 to x1 (x0 <= x1, both finite). One that stays within two pixels of
// the row, inside the bounds, shares its height out without branches: the first pixel's share,
// then the last's, which is nothing when the edge ends in its first pixel.
[[gnu::always_inline]] inline void AddRowShares(int32_t* row, LONG left, LONG right, double x0, double x1, int32_t units)
{
    const int64_t first = FloorInt(x0), ceiling = CeilInt(x1);
    if (!(x0 >= left && x1 < right)) {
        AddEdgeSharesInline(row, left, right, x0, x1, units);
        return;
    }
    if (ceiling - first > 2) {
        AddCrossedPixels(row, left, x0, x1, static_cast<LONG>(first), static_cast<LONG>(ceiling - 1), units);
        return;
    }
    const double next = static_cast<double>(first) + 1.0;
    const double to = std::min(x1, next);
    const double perX = units / (x1 - x0);  // not a number within one pixel, where it is not used
    const int32_t part = RoundShare(perX * (to - x0));
    const int32_t upTo = to >= x1 ? units : part;
    const int32_t inFirst = RoundShare(upTo * (next - (x0 + to) * 0.5));
    // An edge upright on a pixel's left side lies in that pixel.
    const int64_t last = std::max(first, ceiling - 1);
    const int32_t share = units - upTo;
    const double from = std::max(x0, static_cast<double>(last));
    const int32_t inLast = RoundShare(share * ((static_cast<double>(last) + 1.0) - (from + x1) * 0.5));
    int32_t* at = row + (first - left);
    at[0] += inFirst;
    at[1] += (upTo - inFirst) + inLast;
    at[2] += share - inLast;
}

// The rows one at a time.
[[gnu::always_inline]] inline void AddEdgeRowsOneByOne(int32_t* row, size_t pitch, LONG left, LONG right, double x,
                                                       double slope, double top, LONG r, LONG rEnd, int32_t units,
                                                       double* lo, double* hi, double xa)
{
    for (; r < rEnd; ++r, row += pitch, ++lo, ++hi) {
        const double xb = x + slope * ((static_cast<double>(r) + 1.0) - top);
        const double x0 = std::min(xa, xb), x1 = std::max(xa, xb);
        *lo = std::min(*lo, x0);
        *hi = std::max(*hi, x1);
        AddRowShares(row, left, right, x0, x1, units);
        xa = xb;
    }
}

// The three sums of each row of a step whose rows all lie within two pixels, or each row's own
// way where one does not: `simple` has a bit for each row that does, and the sums are whole
// numbers well inside int32_t.
template <int kRows>
[[gnu::always_inline]] inline void AddStepSums(int32_t* row, size_t pitch, LONG left, LONG right, int simple,
                                               const int32_t* at, const int32_t* a0, const int32_t* a1,
                                               const int32_t* a2, const double* x0, const double* x1, int32_t units)
{
    if (simple == (1 << kRows) - 1) {
        for (int k = 0; k < kRows; ++k, row += pitch) {
            int32_t* p = row + at[k];
            p[0] += a0[k];
            p[1] += a1[k];
            p[2] += a2[k];
        }
        return;
    }
    for (int k = 0; k < kRows; ++k, row += pitch) {
        if (simple & (1 << k)) {
            int32_t* p = row + at[k];
            p[0] += a0[k];
            p[1] += a1[k];
            p[2] += a2[k];
        } else {
            AddRowShares(row, left, right, x0[k], x1[k], units);
        }
    }
}

void AddEdgeRowsNarrow(int32_t* row, size_t pitch, LONG left, LONG right, double x, double slope, double top, LONG r,
                       LONG rEnd, int32_t units, double* lo, double* hi)
{
    double xa = x + slope * (static_cast<double>(r) - top);
    const __m128d vx = _mm_set1_pd(x), vSlope = _mm_set1_pd(slope), vTop = _mm_set1_pd(top);
    const __m128d vLeft = _mm_set1_pd(left), vRight = _mm_set1_pd(right), vUnits = _mm_set1_pd(units);
    const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0), half = _mm_set1_pd(0.5);
    for (; r + 1 < rEnd; r += 2, row += 2 * pitch, lo += 2, hi += 2) {
        // x at the bottoms of rows r and r + 1, and at their tops.
        const __m128d bottoms = _mm_add_pd(_mm_set1_pd(static_cast<double>(r)), _mm_set_pd(2.0, 1.0));
        const __m128d xb = _mm_add_pd(vx, _mm_mul_pd(vSlope, _mm_sub_pd(bottoms, vTop)));
        const __m128d xt = _mm_unpacklo_pd(_mm_set_sd(xa), xb);
        xa = _mm_cvtsd_f64(_mm_unpackhi_pd(xb, xb));
        // std::min's and std::max's choice between the ends (minpd and maxpd take the second
        // operand unless the first is below or above it)
        const __m128d x0 = _mm_min_pd(xb, xt), x1 = _mm_max_pd(xb, xt);
        _mm_storeu_pd(lo, _mm_min_pd(x0, _mm_loadu_pd(lo)));
        _mm_storeu_pd(hi, _mm_max_pd(x1, _mm_loadu_pd(hi)));
        // Floor and ceiling, as whole doubles: a value outside int32_t gives no matter what, as
        // such a row fails the test of the bounds.
        const __m128d t0 = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x0)), t1 = _mm_cvtepi32_pd(_mm_cvttpd_epi32(x1));
        const __m128d first = _mm_sub_pd(t0, _mm_and_pd(_mm_cmpgt_pd(t0, x0), one));
        const __m128d ceiling = _mm_add_pd(t1, _mm_and_pd(_mm_cmplt_pd(t1, x1), one));
        const int simple = _mm_movemask_pd(_mm_and_pd(_mm_and_pd(_mm_cmpge_pd(x0, vLeft), _mm_cmplt_pd(x1, vRight)),
                                                      _mm_cmple_pd(_mm_sub_pd(ceiling, first), two)));
        // AddRowShares's steps on both rows; those of a row that is not simple are thrown away.
        const __m128d next = _mm_add_pd(first, one);
        const __m128d to = _mm_min_pd(next, x1);
        const __m128d perX = _mm_div_pd(vUnits, _mm_sub_pd(x1, x0));
        const __m128d part = _mm_cvtepi32_pd(_mm_cvtpd_epi32(_mm_mul_pd(perX, _mm_sub_pd(to, x0))));
        const __m128d whole = _mm_cmpge_pd(to, x1);
        const __m128d upTo = _mm_or_pd(_mm_and_pd(whole, vUnits), _mm_andnot_pd(whole, part));
        const __m128d inFirst = _mm_cvtepi32_pd(
            _mm_cvtpd_epi32(_mm_mul_pd(upTo, _mm_sub_pd(next, _mm_mul_pd(_mm_add_pd(x0, to), half)))));
        const __m128d last = _mm_max_pd(_mm_sub_pd(ceiling, one), first);
        const __m128d share = _mm_sub_pd(vUnits, upTo);
        const __m128d from = _mm_max_pd(last, x0);
        const __m128d inLast = _mm_cvtepi32_pd(_mm_cvtpd_epi32(
            _mm_mul_pd(share, _mm_sub_pd(_mm_add_pd(last, one), _mm_mul_pd(_mm_add_pd(from, x1), half)))));
        alignas(16) int32_t a0[4], a1[4], a2[4], at[4];
        alignas(16) double l[2], h[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(a0), _mm_cvtpd_epi32(inFirst));
        _mm_store_si128(reinterpret_cast<__m128i*>(a1), _mm_cvtpd_epi32(_mm_add_pd(_mm_sub_pd(upTo, inFirst), inLast)));
        _mm_store_si128(reinterpret_cast<__m128i*>(a2), _mm_cvtpd_epi32(_mm_sub_pd(share, inLast)));
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_cvtpd_epi32(_mm_sub_pd(first, vLeft)));
        _mm_store_pd(l, x0);
        _mm_store_pd(h, x1);
        AddStepSums<2>(row, pitch, left, right, simple, at, a0, a1, a2, l, h, units);
    }
    AddEdgeRowsOneByOne(row, pitch, left, right, x, slope, top, r, rEnd, units, lo, hi, xa);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KV_AREA_SHARES_WIDE 1
#pragma GCC push_options
#pragma GCC target("avx2")
// AddEdgeRowsNarrow four rows a step with AVX2: the same operations on the same doubles.
void AddEdgeRowsWide(int32_t* row, size_t pitch, LONG left, LONG right, double x, double slope, double top, LONG r,
                     LONG rEnd, int32_t units, double* lo, double* hi)
{
    double xa = x + slope * (static_cast<double>(r) - top);
    const __m256d vx = _mm256_set1_pd(x), vSlope = _mm256_set1_pd(slope), vTop = _mm256_set1_pd(top);
    const __m256d vLeft = _mm256_set1_pd(left), vRight = _mm256_set1_pd(right), vUnits = _mm256_set1_pd(units);
    const __m256d one = _mm256_set1_pd(1.0), two = _mm256_set1_pd(2.0), half = _mm256_set1_pd(0.5);
    const __m256d rowEnds = _mm256_set_pd(4.0, 3.0, 2.0, 1.0);
    for (; r + 3 < rEnd; r += 4, row += 4 * pitch, lo += 4, hi += 4) {
        const __m256d bottoms = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(r)), rowEnds);
        const __m256d xb = _mm256_add_pd(vx, _mm256_mul_pd(vSlope, _mm256_sub_pd(bottoms, vTop)));
        alignas(32) double b[4];
        _mm256_store_pd(b, xb);
        const __m256d xt = _mm256_set_pd(b[2], b[1], b[0], xa);
        xa = b[3];
        const __m256d x0 = _mm256_min_pd(xb, xt), x1 = _mm256_max_pd(xb, xt);
        _mm256_storeu_pd(lo, _mm256_min_pd(x0, _mm256_loadu_pd(lo)));
        _mm256_storeu_pd(hi, _mm256_max_pd(x1, _mm256_loadu_pd(hi)));
        const __m256d t0 = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x0));
        const __m256d t1 = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x1));
        const __m256d first = _mm256_sub_pd(t0, _mm256_and_pd(_mm256_cmp_pd(t0, x0, _CMP_GT_OQ), one));
        const __m256d ceiling = _mm256_add_pd(t1, _mm256_and_pd(_mm256_cmp_pd(t1, x1, _CMP_LT_OQ), one));
        const int simple = _mm256_movemask_pd(
            _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(x0, vLeft, _CMP_GE_OQ), _mm256_cmp_pd(x1, vRight, _CMP_LT_OQ)),
                          _mm256_cmp_pd(_mm256_sub_pd(ceiling, first), two, _CMP_LE_OQ)));
        const __m256d next = _mm256_add_pd(first, one);
        const __m256d to = _mm256_min_pd(next, x1);
        const __m256d perX = _mm256_div_pd(vUnits, _mm256_sub_pd(x1, x0));
        const __m256d part = _mm256_cvtepi32_pd(_mm256_cvtpd_epi32(_mm256_mul_pd(perX, _mm256_sub_pd(to, x0))));
        const __m256d upTo = _mm256_blendv_pd(part, vUnits, _mm256_cmp_pd(to, x1, _CMP_GE_OQ));
        const __m256d inFirst = _mm256_cvtepi32_pd(_mm256_cvtpd_epi32(
            _mm256_mul_pd(upTo, _mm256_sub_pd(next, _mm256_mul_pd(_mm256_add_pd(x0, to), half)))));
        const __m256d last = _mm256_max_pd(_mm256_sub_pd(ceiling, one), first);
        const __m256d share = _mm256_sub_pd(vUnits, upTo);
        const __m256d from = _mm256_max_pd(last, x0);
        const __m256d inLast = _mm256_cvtepi32_pd(_mm256_cvtpd_epi32(
            _mm256_mul_pd(share, _mm256_sub_pd(_mm256_add_pd(last, one), _mm256_mul_pd(_mm256_add_pd(from, x1), half)))));
        alignas(16) int32_t a0[4], a1[4], a2[4], at[4];
        alignas(32) double l[4], h[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(a0), _mm256_cvtpd_epi32(inFirst));
        _mm_store_si128(reinterpret_cast<__m128i*>(a1),
                        _mm256_cvtpd_epi32(_mm256_add_pd(_mm256_sub_pd(upTo, inFirst), inLast)));
        _mm_store_si128(reinterpret_cast<__m128i*>(a2), _mm256_cvtpd_epi32(_mm256_sub_pd(share, inLast)));
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm256_cvtpd_epi32(_mm256_sub_pd(first, vLeft)));
        _mm256_store_pd(l, x0);
        _mm256_store_pd(h, x1);
        AddStepSums<4>(row, pitch, left, right, simple, at, a0, a1, a2, l, h, units);
    }
    AddEdgeRowsOneByOne(row, pitch, left, right, x, slope, top, r, rEnd, units, lo, hi, xa);
}
#pragma GCC pop_options
#endif

// A row for each of KvCpu's wide levels: four rows a step from AVX2 on.
#if defined(KV_AREA_SHARES_WIDE)
constexpr KvCpuWideSteps<AddEdgeRowsEntry> kAddEdgeRowsSteps{&AddEdgeRowsNarrow, &AddEdgeRowsWide};
#else
constexpr KvCpuWideSteps<AddEdgeRowsEntry> kAddEdgeRowsSteps{&AddEdgeRowsNarrow};
#endif

}  // namespace

void AddEdgeShares(int32_t* steps, LONG left, LONG right, double top, double bottom, int32_t units)
{
    AddEdgeSharesInline(steps, left, right, top, bottom, units);
}

AddEdgeRowsEntry ChosenAddEdgeRows() { return kAddEdgeRowsSteps.Chosen(); }

}  // namespace kv_area_shares
