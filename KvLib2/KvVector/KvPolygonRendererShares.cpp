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
// numbers well inside int32_t. A lane for each of the step's kRows rows, so that a step of any
// width stores its lanes into arrays of its own size.
template <int kRows>
struct StepSums {
    static_assert(kRows > 0 && kRows < 32, "a step's rows are the bits of an int mask");
    alignas(32) int32_t at[kRows], a0[kRows], a1[kRows], a2[kRows];
    alignas(32) double x0[kRows], x1[kRows];
    [[gnu::always_inline]] void AddTo(int32_t* row, int k) const
    {
        int32_t* p = row + at[k];
        p[0] += a0[k];
        p[1] += a1[k];
        p[2] += a2[k];
    }
};

template <int kRows>
[[gnu::always_inline]] inline void AddStepSums(int32_t* row, size_t pitch, LONG left, LONG right, int simple,
                                               const StepSums<kRows>& sums, int32_t units)
{
    if (simple == (1 << kRows) - 1) {
        for (int k = 0; k < kRows; ++k, row += pitch)
            sums.AddTo(row, k);
        return;
    }
    for (int k = 0; k < kRows; ++k, row += pitch) {
        if (simple & (1 << k))
            sums.AddTo(row, k);
        else
            AddRowShares(row, left, right, sums.x0[k], sums.x1[k], units);
    }
}

// The vector steps of the AddEdgeRows routines: two lanes of SSE2, and four of AVX2 below. Each
// is the lane-wise double operation of its name, the conversions to whole numbers the
// processor's (truncating, or to the nearest, ties to even).
struct NarrowOps {
    using V = __m128d;
    static constexpr int kRows = 2;
    static V Set(double v) { return _mm_set1_pd(v); }
    // r + 1, r + 2, ...: the bottoms of rows r, r + 1, ...
    static V RowEnds(double r) { return _mm_add_pd(_mm_set1_pd(r), _mm_set_pd(2.0, 1.0)); }
    // xa, then the lanes of v but the last: the tops of the rows whose bottoms v holds.
    static V Tops(V v, double xa) { return _mm_unpacklo_pd(_mm_set_sd(xa), v); }
    static double Last(V v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
    static V Add(V a, V b) { return _mm_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V Div(V a, V b) { return _mm_div_pd(a, b); }
    static V Min(V a, V b) { return _mm_min_pd(a, b); }
    static V Max(V a, V b) { return _mm_max_pd(a, b); }
    static V And(V a, V b) { return _mm_and_pd(a, b); }
    static V Greater(V a, V b) { return _mm_cmpgt_pd(a, b); }
    static V GreaterEqual(V a, V b) { return _mm_cmpge_pd(a, b); }
    static V Less(V a, V b) { return _mm_cmplt_pd(a, b); }
    static V LessEqual(V a, V b) { return _mm_cmple_pd(a, b); }
    static V Select(V mask, V a, V b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    static int Mask(V v) { return _mm_movemask_pd(v); }
    static V Truncate(V v) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(v)); }
    static V Round(V v) { return _mm_cvtepi32_pd(_mm_cvtpd_epi32(v)); }
    static V Load(const double* p) { return _mm_loadu_pd(p); }
    static void Store(double* p, V v) { _mm_storeu_pd(p, v); }
    static void StoreInts(int32_t* p, V v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_cvtpd_epi32(v)); }
};

namespace narrow {
#include "KvVector/KvPolygonRendererSteps.inc"
}  // namespace narrow

void AddEdgeRowsNarrow(int32_t* row, size_t pitch, LONG left, LONG right, double x, double slope, double top, LONG r,
                       LONG rEnd, int32_t units, double* lo, double* hi)
{
    narrow::AddEdgeRowsSteps<NarrowOps>(row, pitch, left, right, x, slope, top, r, rEnd, units, lo, hi);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KV_AREA_SHARES_WIDE 1
#pragma GCC push_options
#pragma GCC target("avx2")
struct WideOps {
    using V = __m256d;
    static constexpr int kRows = 4;
    static V Set(double v) { return _mm256_set1_pd(v); }
    static V RowEnds(double r) { return _mm256_add_pd(_mm256_set1_pd(r), _mm256_set_pd(4.0, 3.0, 2.0, 1.0)); }
    static V Tops(V v, double xa)
    {
        const V shifted = _mm256_permute4x64_pd(v, 0x90);  // v0 v0 v1 v2
        return _mm256_blend_pd(shifted, _mm256_set1_pd(xa), 1);
    }
    static double Last(V v)
    {
        const __m128d high = _mm256_extractf128_pd(v, 1);
        return _mm_cvtsd_f64(_mm_unpackhi_pd(high, high));
    }
    static V Add(V a, V b) { return _mm256_add_pd(a, b); }
    static V Sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V Mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V Div(V a, V b) { return _mm256_div_pd(a, b); }
    static V Min(V a, V b) { return _mm256_min_pd(a, b); }
    static V Max(V a, V b) { return _mm256_max_pd(a, b); }
    static V And(V a, V b) { return _mm256_and_pd(a, b); }
    static V Greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static V GreaterEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static V Less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static V LessEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static V Select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
    static int Mask(V v) { return _mm256_movemask_pd(v); }
    static V Truncate(V v) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v)); }
    static V Round(V v) { return _mm256_cvtepi32_pd(_mm256_cvtpd_epi32(v)); }
    static V Load(const double* p) { return _mm256_loadu_pd(p); }
    static void Store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static void StoreInts(int32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_cvtpd_epi32(v)); }
};

// The steps compiled for AVX2.
namespace wide {
#include "KvVector/KvPolygonRendererSteps.inc"
}  // namespace wide

void AddEdgeRowsWide(int32_t* row, size_t pitch, LONG left, LONG right, double x, double slope, double top, LONG r,
                     LONG rEnd, int32_t units, double* lo, double* hi)
{
    wide::AddEdgeRowsSteps<WideOps>(row, pitch, left, right, x, slope, top, r, rEnd, units, lo, hi);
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
