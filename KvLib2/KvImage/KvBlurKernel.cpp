#include "KvImage/KvBlurKernel.h"

#include "KvImage/KvImage2.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvWorkers.h"

#include <algorithm>
#include <immintrin.h>
#include <type_traits>
#include <vector>

namespace {

const BYTE kWeights1[] = {0, 3, 0, 3, 10, 3, 0, 3, 0};
const BYTE kWeights2[] = {1, 3, 1, 3, 5, 3, 1, 3, 1};
const BYTE kWeights3[] = {0, 1, 3, 1, 0, 1, 3, 5, 3, 1, 3, 5, 15, 5, 3, 1, 3, 5, 3, 1, 0, 1, 3, 1, 0};
const BYTE kWeights4[] = {1, 3, 5, 3, 1, 3, 5, 7, 5, 3, 5, 7, 9, 7, 5, 3, 5, 7, 5, 3, 1, 3, 5, 3, 1};
const BYTE kWeights5[] = {
    0,  5,  10, 15, 10, 5,  0,  5,  10, 15, 20, 15, 10, 5,  10, 15, 20,
    25, 20, 15, 10, 15, 20, 25, 30, 25, 20, 15, 10, 15, 20, 25, 20, 15,
    10, 5,  10, 15, 20, 15, 10, 5,  0,  5,  10, 15, 10, 5,  0,
};
const BYTE kImageWeights5[] = {
    1,  11, 21, 32, 21, 11, 1,  11, 21, 31, 41, 31, 21, 11, 21, 31, 41,
    51, 41, 31, 21, 31, 41, 51, 61, 51, 41, 31, 21, 31, 41, 51, 41, 31,
    21, 11, 21, 31, 41, 31, 21, 11, 1,  11, 21, 32, 21, 11, 1,
};

const KvBlurKernelTable kTables[5] = {
    {3, 3, kWeights1}, {3, 3, kWeights2}, {5, 5, kWeights3}, {5, 5, kWeights4}, {7, 7, kWeights5},
};

}  // namespace

KvBlurKernel::KvBlurKernel(const KvBlurKernelTable& table)
    : m_width(table.width), m_height(table.height), m_sum(0), m_weights(table.weights)
{
    int cells = m_width * m_height;
    for (int i = 0; i < cells; ++i)
        m_sum += m_weights[i];
    m_mmxWeights = new WORD[(size_t)cells * 4];
    float f = m_sum ? (float)(256.0 / m_sum) : 0.0f;
    for (int i = 0; i < cells; ++i) {
        int w = (int)((float)m_weights[i] * f);
        WORD v = (WORD)std::min(w, 255);
        for (int k = 0; k < 4; ++k)
            m_mmxWeights[4 * i + k] = v;
    }
}

KvBlurKernel::~KvBlurKernel()
{
    delete[] m_mmxWeights;
}

const KvBlurKernel* KvBlurKernels()
{
    // Built on first use rather than by a static initialiser: callers in other static
    // initialisers then find them ready whatever the order of the modules.
    static const KvBlurKernel* kernels = [] {
        static const KvBlurKernel k[5] = {KvBlurKernel(kTables[0]), KvBlurKernel(kTables[1]),
                                          KvBlurKernel(kTables[2]), KvBlurKernel(kTables[3]),
                                          KvBlurKernel(kTables[4])};
        return k;
    }();
    return kernels;
}

const KvBlurKernel* KvImageBlurKernels()
{
    static const KvBlurKernel* kernels = [] {
        static const KvBlurKernelTable fifth = {7, 7, kImageWeights5};
        static const KvBlurKernel k[5] = {KvBlurKernel(kTables[0]), KvBlurKernel(kTables[1]),
                                          KvBlurKernel(kTables[2]), KvBlurKernel(kTables[3]),
                                          KvBlurKernel(fifth)};
        return k;
    }();
    return kernels;
}

namespace {

// Rows of the blur are independent (it never writes what it reads), and a pixel whose kernel
// covers only zeros is 0 by either path. The plan finds, for each row of the area, the columns
// the kernel reaches from a source pixel other than 0: the rest of the row is written 0 without
// being summed, a row reaching none costs only its clearing, and the rows are cut into pieces of
// about equal cost for the workers. Each piece writes only its own rows, so the bytes do not
// depend on the cut.
struct LiveColumns {
    LONG from = 0, to = 0;  // [from, to) within the area's columns; empty when from == to
};

long g_blurPiecesForTesting = 0;

struct BlurPlan {
    std::vector<LiveColumns> rows;  // one for each row of the area
    std::vector<long> cuts;          // piece i is rows [cuts[i], cuts[i + 1]) of the area
};

BlurPlan PlanBlur(const KvBlurPlane& source, const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel)
{
    BlurPlan plan;
    const LONG halfW = kernel.GetWidth() / 2, halfH = kernel.GetHeight() / 2;
    const LONG height = area.Height();
    // The source rows the area's kernels cover, each with its first and last column other than 0.
    const LONG top = std::max(sourceRect.top, area.top - halfH);
    const LONG bottom = std::min(sourceRect.bottom, area.bottom + halfH);
    std::vector<LiveColumns> sourceRows((size_t)std::max<LONG>(0, bottom - top));
    const LONG width = sourceRect.Width();
    KvForEachBand(top, bottom, std::max<long>(16, 262144 / std::max<LONG>(1, width)), [&](long from, long to) {
        for (LONG y = (LONG)from; y < (LONG)to; ++y) {
            const BYTE* row = source.At(sourceRect.left, y);
            LONG first = 0, last = width;
            while (first < width && row[first] == 0)
                ++first;
            while (last > first && row[last - 1] == 0)
                --last;
            sourceRows[(size_t)(y - top)] = {sourceRect.left + first, sourceRect.left + last};
        }
    });
    plan.rows.resize((size_t)height);
    std::vector<double> cost((size_t)height + 1, 0.0);
    // Clearing a row costs little beside summing its pixels.
    const double clearing = (double)area.Width() / 32 + 16;
    for (LONG i = 0; i < height; ++i) {
        const LONG y = area.top + i;
        LONG from = area.right, to = area.left;
        for (LONG sy = std::max(top, y - halfH); sy < std::min(bottom, y + halfH + 1); ++sy) {
            const LiveColumns& r = sourceRows[(size_t)(sy - top)];
            if (r.from < r.to) {
                from = std::min(from, r.from - halfW);
                to = std::max(to, r.to + halfW);
            }
        }
        from = std::max(from, area.left);
        to = std::min(to, area.right);
        plan.rows[(size_t)i] = from < to ? LiveColumns{from, to} : LiveColumns{area.left, area.left};
        cost[(size_t)i + 1] = cost[(size_t)i] + clearing + (double)std::max<LONG>(0, to - from) * kernel.GetWidth() *
                                                               kernel.GetHeight() / 4;
    }
    // About three pieces for each worker, none below a grain's worth of plain rows.
    const double total = cost[(size_t)height];
    const double grain = 65536.0 * kernel.GetWidth() * kernel.GetHeight() / 4;
    long pieces = g_blurPiecesForTesting > 0
                      ? g_blurPiecesForTesting
                      : std::max<long>(1, std::min<long>(3L * KvWorkerCount(), (long)(total / grain)));
    if (KvWorkerCount() < 2 && g_blurPiecesForTesting <= 0)
        pieces = 1;
    pieces = std::min<long>(pieces, std::max<LONG>(height, 1));
    plan.cuts.push_back(0);
    for (long p = 1; p < pieces; ++p) {
        const double goal = total * (double)p / (double)pieces;
        const long at = (long)(std::lower_bound(cost.begin(), cost.end(), goal) - cost.begin());
        if (at > plan.cuts.back() && at < height)
            plan.cuts.push_back(at);
    }
    plan.cuts.push_back(height);
    return plan;
}

// Runs row (y, live, scratch) for every row of the area, piece by piece on the workers, each
// piece with a scratch of its own.
template <class Scratch, class Row>
void ForEachPlannedRow(const BlurPlan& plan, const KvRect& area, const Row& row)
{
    KvForEachPiece((long)plan.cuts.size() - 1, [&](long piece) {
        Scratch scratch;
        for (long i = plan.cuts[(size_t)piece]; i < plan.cuts[(size_t)piece + 1]; ++i)
            row(area.top + (LONG)i, plan.rows[(size_t)i], scratch);
    });
}

struct PackedScratch {
    std::vector<WORD> sums;
    std::vector<BYTE> run;
};

BYTE BlurPixel(const KvBlurPlane& source, const KvRect& s, LONG x, LONG y,
               const KvBlurKernel& kernel)
{
    int halfW = kernel.GetWidth() / 2, halfH = kernel.GetHeight() / 2;
    // The kernel's own cells: an even size reaches one cell further left and up than right and
    // down, as the packed run and the row sums read it.
    LONG top = y - halfH, bottom = std::min<LONG>(top + kernel.GetHeight(), s.bottom);
    LONG left = x - halfW, right = left + kernel.GetWidth();
    const BYTE* w = kernel.GetWeights();
    // The columns inside the rectangle, the same for every row of the kernel.
    const LONG from = std::max(left, s.left), to = std::min(right, s.right);
    int sum = 0;
    for (LONG cy = top; cy < bottom; ++cy, w += kernel.GetWidth()) {
        if (cy < s.top)
            continue;
        const BYTE* row = source.first + (cy - source.top) * source.pitch;
        for (LONG cx = from; cx < to; ++cx)
            sum += row[cx - source.left] * w[cx - left];
    }
    int value = sum / kernel.GetSum();
    return (BYTE)std::min(value, 255);
}

// Which destination pixels a blur writes: all of them, or those whose mask position is outside
// the source rectangle or under a mask byte below 255.
struct WritesEvery {
    bool operator()(LONG, LONG) const { return true; }
};
struct WritesUnlessMaskOpaque {
    const KvBlurPlane& mask;
    const KvRect& sourceRect;
    KvPoint offset;
    bool operator()(LONG x, LONG y) const
    {
        const LONG mx = x + offset.x, my = y + offset.y;
        if (mx < sourceRect.left || mx >= sourceRect.right || my < sourceRect.top || my >= sourceRect.bottom)
            return true;
        return *mask.At(mx, my) < 255;
    }
};

// A term of the wide plain sums: one cell or two side by side in a kernel row, read for the even
// pixels from even and for the odd ones from odd (both at the run's first pixel), the two cells'
// weights as a byte pair, repeated for a 32-bit broadcast.
struct WideTerm {
    const BYTE* even;
    const BYTE* odd;
    uint32_t evenWeights;
    uint32_t oddWeights;
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KV_BLUR_WIDE 1
#pragma GCC push_options
#pragma GCC target("avx2")
// The plain sums thirty-two pixels a step in 16-bit lanes held in registers across the cells,
// where the processor has AVX2: each lane adds pixel x weight cell by cell, wrapping as the sums
// in memory do (in any order, the same lanes), and keeps its high byte. Returns the pixels done,
// a multiple of 32.
LONG KvBlurPlainSums32(BYTE* out, LONG count, const BYTE* const* rows, const WORD* weights, int cells)
{
    LONG i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i low = _mm256_setzero_si256(), high = _mm256_setzero_si256();
        for (int c = 0; c < cells; ++c) {
            const __m256i w = _mm256_set1_epi16(short(weights[c]));
            const BYTE* r = rows[c] + i;
            low = _mm256_add_epi16(low, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r))), w));
            high = _mm256_add_epi16(high, _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 16))), w));
        }
        // Packing works within 128-bit halves: put the halves back in pixel order.
        const __m256i packed = _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(packed, 0xD8));
    }
    return i;
}

// The plain sums of count pixels (at least 32), exact: each block of thirty-two takes its even
// and its odd pixels in 16-bit lanes, a byte-pair multiply-add summing two cells of a kernel row
// at once, the lanes of a group of terms added in 16 bits (the group's weights are small enough
// that no lane can wrap) and each group's lanes then added into 32-bit sums. The division is the
// float one, exact for sums below 2^24. Two blocks a step share the weights' broadcasts; the
// last block overlaps the one before it when count is not a multiple of 32.
template <int Blocks>
void KvBlurPlainStepWide(BYTE* out, LONG at, const WideTerm* terms, const int* groupEnds, int groups, __m256 divisor)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i evenLow[Blocks], evenHigh[Blocks], oddLow[Blocks], oddHigh[Blocks];
#pragma GCC unroll 2
    for (int b = 0; b < Blocks; ++b)
        evenLow[b] = evenHigh[b] = oddLow[b] = oddHigh[b] = zero;
    const WideTerm* term = terms;
    for (int g = 0; g < groups; ++g) {
        __m256i even[Blocks], odd[Blocks];
#pragma GCC unroll 2
        for (int b = 0; b < Blocks; ++b)
            even[b] = odd[b] = zero;
        // Every group has a term.
        const WideTerm* end = terms + groupEnds[g];
        do {
            const __m256i evenWeights = _mm256_set1_epi32((int)term->evenWeights);
            const __m256i oddWeights = _mm256_set1_epi32((int)term->oddWeights);
#pragma GCC unroll 2
            for (int b = 0; b < Blocks; ++b) {
                const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(term->even + at + 32 * b));
                const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(term->odd + at + 32 * b));
                even[b] = _mm256_add_epi16(_mm256_maddubs_epi16(e, evenWeights), even[b]);
                odd[b] = _mm256_add_epi16(_mm256_maddubs_epi16(o, oddWeights), odd[b]);
            }
        } while (++term < end);
#pragma GCC unroll 2
        for (int b = 0; b < Blocks; ++b) {
            evenLow[b] = _mm256_add_epi32(evenLow[b], _mm256_unpacklo_epi16(even[b], zero));
            evenHigh[b] = _mm256_add_epi32(evenHigh[b], _mm256_unpackhi_epi16(even[b], zero));
            oddLow[b] = _mm256_add_epi32(oddLow[b], _mm256_unpacklo_epi16(odd[b], zero));
            oddHigh[b] = _mm256_add_epi32(oddHigh[b], _mm256_unpackhi_epi16(odd[b], zero));
        }
    }
    const __m256i cap = _mm256_set1_epi16(255);
    const auto quotients = [&](__m256i low, __m256i high) {
        low = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(low), divisor));
        high = _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(high), divisor));
        // Unpacking and packing both work within 128-bit halves, so this puts the lanes back.
        return _mm256_min_epu16(_mm256_packus_epi32(low, high), cap);
    };
#pragma GCC unroll 2
    for (int b = 0; b < Blocks; ++b) {
        // Lane j holds pixels 2j and 2j + 1: as a 16-bit word they are the two bytes in order.
        const __m256i pixels =
            _mm256_or_si256(quotients(evenLow[b], evenHigh[b]), _mm256_slli_epi16(quotients(oddLow[b], oddHigh[b]), 8));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at + 32 * b), pixels);
    }
}

void KvBlurPlainRowWide(BYTE* out, LONG count, const WideTerm* terms, const int* groupEnds, int groups, int divisor)
{
    if (groupEnds[0] == 0) {
        std::fill_n(out, count, BYTE(0));  // no weight in the rows inside the source
        return;
    }
    const __m256 d = _mm256_set1_ps((float)divisor);
    LONG i = 0;
    for (; i + 64 <= count; i += 64)
        KvBlurPlainStepWide<2>(out, i, terms, groupEnds, groups, d);
    if (i + 32 <= count) {
        KvBlurPlainStepWide<1>(out, i, terms, groupEnds, groups, d);
        i += 32;
    }
    if (i < count)
        KvBlurPlainStepWide<1>(out, count - 32, terms, groupEnds, groups, d);
}
#pragma GCC pop_options
#endif

KvBlurSumsForTesting g_blurSumsForTesting = KvBlurSumsForTesting::Chosen;

// The wide sums at each of KvCpu's wide levels: the plain blur's rows and the packed blur's sums,
// thirty-two pixels a step from AVX2 on (none where the build has no wide steps). A new level is
// a row here and its steps.
using PlainRowEntry = void (*)(BYTE* out, LONG count, const WideTerm* terms, const int* groupEnds, int groups, int divisor);
using PackedSumsEntry = LONG (*)(BYTE* out, LONG count, const BYTE* const* rows, const WORD* weights, int cells);
#if KV_BLUR_WIDE
constexpr KvCpuWideSteps<PlainRowEntry> kPlainRowSteps{nullptr, &KvBlurPlainRowWide};
constexpr KvCpuWideSteps<PackedSumsEntry> kPackedSumsSteps{nullptr, &KvBlurPlainSums32};
#else
constexpr KvCpuWideSteps<PlainRowEntry> kPlainRowSteps{nullptr};
constexpr KvCpuWideSteps<PackedSumsEntry> kPackedSumsSteps{nullptr};
#endif

// The plain sums of a run of pixels whose kernels lie inside the source rectangle's columns.
// Either path gives BlurPixel's bytes: the same integer sums, divided with truncation.
//
// A cell of the portable path: its row at the run's first pixel and its weight.
struct PlainCell {
    const BYTE* row;
    int weight;
};

struct PlainScratch {
    std::vector<PlainCell> cells;
    std::vector<WideTerm> terms;
    std::vector<int> groupEnds;
    std::vector<BYTE> run;
};

// A run of 16-bit lanes holds any sum of pixel x weight whose weights total at most this.
constexpr int kLaneWeights = 65535 / 255;
// The float division is exact for sums below 2^24, which this divisor keeps them under.
constexpr int kFloatDivisorLimit = (1 << 24) / 255;

// Closes the group of terms so far when the next one's weights would take it past what a 16-bit
// lane holds.
void GroupTerm(std::vector<int>& groupEnds, int& groupWeights, int terms, int weights)
{
    if (groupWeights + weights > kLaneWeights) {
        groupEnds.push_back(terms);
        groupWeights = 0;
    }
    groupWeights += weights;
}

// The portable sums, a chunk of the run at a time: each group's cells added in 16-bit lanes,
// then into 32-bit sums, in loops the compiler widens.
void PlainRowPortable(BYTE* out, LONG count, const PlainCell* cells, const int* groupEnds, int groups, int divisor)
{
    constexpr LONG kChunk = 256;
    const float d = (float)divisor;
    for (LONG at = 0; at < count; at += kChunk) {
        const LONG n = std::min(kChunk, count - at);
        int32_t sums[kChunk];
        WORD lanes[kChunk];
        std::fill_n(sums, n, 0);
        int c = 0;
        for (int g = 0; g < groups; ++g) {
            std::fill_n(lanes, n, WORD(0));
            for (; c < groupEnds[g]; ++c) {
                const BYTE* __restrict row = cells[c].row + at;
                const WORD w = (WORD)cells[c].weight;
                for (LONG i = 0; i < n; ++i)
                    lanes[i] = (WORD)(lanes[i] + row[i] * w);
            }
            for (LONG i = 0; i < n; ++i)
                sums[i] += lanes[i];
        }
        BYTE* __restrict o = out + at;
        for (LONG i = 0; i < n; ++i)
            o[i] = (BYTE)std::min((int32_t)((float)sums[i] / d), int32_t(255));
    }
}

// The run [from, from + count) of row y into out, by the widest sums the kernel and the
// processor allow (wideRow: the wide sums, null where they do not serve). The kernel rows outside
// the source rectangle drop out, as in BlurPixel.
void PlainRun(const KvBlurPlane& source, const KvRect& sourceRect, BYTE* out, LONG from, LONG count, LONG y,
              const KvBlurKernel& kernel, PlainRowEntry wideRow, PlainScratch& scratch)
{
    const int kw = kernel.GetWidth(), kh = kernel.GetHeight();
    const LONG top = y - kh / 2;
    const BYTE* weights = kernel.GetWeights();
    std::vector<int>& groupEnds = scratch.groupEnds;
    groupEnds.clear();
    int groupWeights = 0;
    if (wideRow && count >= 32) {
        std::vector<WideTerm>& terms = scratch.terms;
        terms.clear();
        const auto add = [&](const BYTE* even, const BYTE* odd, int evenWeights, int oddWeights, int weights) {
            GroupTerm(groupEnds, groupWeights, (int)terms.size(), weights);
            // Each 16-bit half the same pair, for a 32-bit broadcast.
            terms.push_back({even, odd, (uint32_t)evenWeights * 0x10001u, (uint32_t)oddWeights * 0x10001u});
        };
        for (int ky = 0; ky < kh; ++ky) {
            if (top + ky < sourceRect.top || top + ky >= sourceRect.bottom)
                continue;
            const BYTE* row = source.At(from - kw / 2, top + ky);
            const BYTE* w = weights + ky * kw;
            for (int kx = 0; kx < kw;) {
                // Two cells side by side: the even pixels read them from kx, the odd ones from
                // kx + 1, both as a byte pair; a pair that could pass the multiply-add's signed
                // 16 bits goes as two single cells.
                if (kx + 1 < kw && w[kx] + w[kx + 1] <= 128) {
                    if (w[kx] + w[kx + 1] != 0)
                        add(row + kx, row + kx + 1, w[kx] | w[kx + 1] << 8, w[kx] | w[kx + 1] << 8, w[kx] + w[kx + 1]);
                    kx += 2;
                } else {
                    // A single cell: the even pixels take the low byte of each pair at kx, the
                    // odd ones the high byte.
                    if (w[kx] != 0)
                        add(row + kx, row + kx, w[kx], w[kx] << 8, w[kx]);
                    kx += 1;
                }
            }
        }
        groupEnds.push_back((int)terms.size());
        wideRow(out, count, terms.data(), groupEnds.data(), (int)groupEnds.size(), kernel.GetSum());
        return;
    }
    std::vector<PlainCell>& cells = scratch.cells;
    cells.clear();
    for (int ky = 0; ky < kh; ++ky) {
        if (top + ky < sourceRect.top || top + ky >= sourceRect.bottom)
            continue;
        const BYTE* row = source.At(from - kw / 2, top + ky);
        for (int kx = 0; kx < kw; ++kx)
            if (const int w = weights[ky * kw + kx]; w != 0) {
                GroupTerm(groupEnds, groupWeights, (int)cells.size(), w);
                cells.push_back({row + kx, w});
            }
    }
    groupEnds.push_back((int)cells.size());
    PlainRowPortable(out, count, cells.data(), groupEnds.data(), (int)groupEnds.size(), kernel.GetSum());
}

template <class Writes>
void BlurPlain(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& sourceRect,
               const KvRect& area, const KvBlurKernel& kernel, const Writes& writes)
{
    if (kernel.GetSum() <= 0)
        return;
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    const BlurPlan plan = PlanBlur(source, sourceRect, area, kernel);
    const int kw = kernel.GetWidth(), halfW = kw / 2;
    // The row sums need every weight to fit the multiply-add's signed bytes (wide) and the sums
    // below the float division's limit; other kernels, which no table has, stay one pixel at a time.
    const BYTE* weights = kernel.GetWeights();
    const bool rowSums = g_blurSumsForTesting != KvBlurSumsForTesting::Scalar && kernel.GetSum() < kFloatDivisorLimit;
    const PlainRowEntry wideRow = rowSums && std::all_of(weights, weights + kw * kernel.GetHeight(), [](BYTE w) { return w <= 127; })
                                      ? kPlainRowSteps.Chosen()
                                      : nullptr;
    ForEachPlannedRow<PlainScratch>(plan, area, [&](LONG y, const LiveColumns& live, PlainScratch& scratch) {
        const auto put = [&](LONG x, BYTE value) {
            if (writes(x, y))
                *destination.At(x, y) = value;
        };
        // The live columns whose kernels lie inside the source rectangle's columns go by row;
        // the rest, at most a kernel's width at either end, one pixel at a time.
        LONG runFrom = std::clamp<LONG>(sourceRect.left + halfW, live.from, live.to);
        LONG runTo = std::clamp<LONG>(sourceRect.right - (kw - 1 - halfW), runFrom, live.to);
        if (!rowSums || runTo - runFrom < 8)
            runFrom = runTo = live.to;
        LONG x = area.left;
        for (; x < live.from; ++x)
            put(x, 0);
        for (; x < runFrom; ++x)
            put(x, BlurPixel(source, sourceRect, x, y, kernel));
        if (runFrom < runTo) {
            if constexpr (std::is_same_v<Writes, WritesEvery>) {
                PlainRun(source, sourceRect, destination.At(runFrom, y), runFrom, runTo - runFrom, y, kernel, wideRow, scratch);
            } else {
                scratch.run.resize((size_t)(runTo - runFrom));
                PlainRun(source, sourceRect, scratch.run.data(), runFrom, runTo - runFrom, y, kernel, wideRow, scratch);
                for (; x < runTo; ++x)
                    put(x, scratch.run[(size_t)(x - runFrom)]);
            }
            x = runTo;
        }
        for (; x < live.to; ++x)
            put(x, BlurPixel(source, sourceRect, x, y, kernel));
        for (; x < area.right; ++x)
            put(x, 0);
    });
}

}  // namespace

void KvBlurMask(const KvBlurPlane& source, const KvBlurPlane& destination,
                const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel)
{
    BlurPlain(source, destination, sourceRect, area, kernel, WritesEvery{});
}

void KvBlurMaskMasked(const KvBlurPlane& source, const KvBlurPlane& mask, const KvBlurPlane& destination,
                      const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel, const KvPoint& offset)
{
    BlurPlain(source, destination, sourceRect, area, kernel, WritesUnlessMaskOpaque{mask, sourceRect, offset});
}

namespace {

// The packed sum of count pixels from x of row y into out: each lane adds pixel x weight for
// every cell and saturates at 65535, then keeps its high byte.
void KvBlurPackedRun(const KvBlurPlane& source, BYTE* out, LONG x, LONG y, LONG count,
                     const KvBlurKernel& kernel, std::vector<WORD>& sums)
{
    const int halfW = kernel.GetWidth() / 2;
    const int kw = kernel.GetWidth(), kh = kernel.GetHeight();
    const WORD* mmx = kernel.GetMMXWeights();
    // No lane can saturate when 255 times the weights' total fits in a lane, which the weights'
    // rounding down to 256ths of the total makes so: the sums are then plain sums, and cell by
    // cell over a row they are simple loops that the compiler widens.
    unsigned total = 0;
    for (int i = 0; i < kw * kh; ++i)
        total += mmx[4 * i];
    if (255u * total <= 65535u) {
        const PackedSumsEntry wideSums = kPackedSumsSteps.Chosen();
        if (count >= 32 && kw * kh <= 49 && wideSums) {
            const BYTE* rows[49];
            WORD weights[49];
            int cells = 0;
            for (int ky = 0; ky < kh; ++ky)
                for (int kx = 0; kx < kw; ++kx) {
                    const WORD w = mmx[4 * (ky * kw + kx)];
                    if (w == 0)
                        continue;
                    rows[cells] = source.At(x - halfW + kx, y - kh / 2 + ky);
                    weights[cells++] = w;
                }
            const LONG done = wideSums(out, count, rows, weights, cells);
            out += done;
            x += done;
            count -= done;
            if (count == 0)
                return;
        }
        sums.assign((size_t)count, 0);
        WORD* __restrict acc = sums.data();
        for (int ky = 0; ky < kh; ++ky)
            for (int kx = 0; kx < kw; ++kx) {
                const WORD w = mmx[4 * (ky * kw + kx)];
                if (w == 0)
                    continue;
                const BYTE* __restrict row = source.At(x - halfW + kx, y - kh / 2 + ky);
                for (LONG i = 0; i < count; ++i)
                    acc[i] = (WORD)(acc[i] + row[i] * w);
            }
        BYTE* __restrict d = out;
        for (LONG i = 0; i < count; ++i)
            d[i] = (BYTE)std::min(acc[i] >> 8, 255);
        return;
    }
    for (LONG g = 0; g < count; g += 4, x += 4) {
        unsigned lanes[4] = {0, 0, 0, 0};
        for (int ky = 0; ky < kh; ++ky) {
            const BYTE* row = source.At(x - halfW, y - kh / 2 + ky);
            for (int kx = 0; kx < kw; ++kx) {
                WORD w = mmx[4 * (ky * kw + kx)];
                for (int k = 0; k < 4; ++k)
                    lanes[k] = std::min(lanes[k] + (unsigned)row[kx + k] * w, 65535u);
            }
        }
        for (int k = 0; k < 4; ++k)
            out[g + k] = (BYTE)std::min(lanes[k] >> 8, 255u);
    }
}

template <class Writes>
void BlurPacked(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& sourceRect,
                const KvRect& area, const KvBlurKernel& kernel, const Writes& writes)
{
    if (kernel.GetSum() <= 0)
        return;
    int halfW = kernel.GetWidth() / 2;
    // The packed run reads cells without rectangle tests, so it is taken only where the area
    // lies inside the source horizontally (its one caller passes the same rectangle twice).
    bool horizontalInside = area.left >= sourceRect.left && area.right <= sourceRect.right;
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    const BlurPlan plan = PlanBlur(source, sourceRect, area, kernel);
    ForEachPlannedRow<PackedScratch>(plan, area, [&](LONG y, const LiveColumns& live, PackedScratch& scratch) {
        std::vector<WORD>& sums = scratch.sums;
        std::vector<BYTE>& run = scratch.run;
        const bool interior = area.Width() > 4 && horizontalInside && y - halfW >= sourceRect.top &&
                              y + halfW < sourceRect.bottom;
        // The packed run the whole row would have: whole groups of four from halfW in, the rest
        // one by one as at the row's ends.
        LONG runFrom = area.right, runTo = area.right;
        if (interior && area.right - halfW - (area.left + halfW) >= 4) {
            runFrom = area.left + halfW;
            runTo = runFrom + (area.right - halfW - runFrom) / 4 * 4;
        }
        // What is summed: the live columns, widened to the run's groups where they end inside it.
        LONG from = live.from, to = live.to;
        if (from < to) {
            if (from > runFrom && from < runTo)
                from = runFrom + (from - runFrom) / 4 * 4;
            if (to > runFrom && to < runTo)
                to = runFrom + (to - runFrom + 3) / 4 * 4;
        }
        for (LONG x = area.left; x < area.right;) {
            if (x < from || x >= to) {
                if (writes(x, y))
                    *destination.At(x, y) = 0;
                ++x;
                continue;
            }
            if (x >= runFrom && x < runTo) {
                const LONG count = std::min(runTo, to) - x;
                if constexpr (std::is_same_v<Writes, WritesEvery>) {
                    KvBlurPackedRun(source, destination.At(x, y), x, y, count, kernel, sums);
                } else {
                    run.resize((size_t)count);
                    KvBlurPackedRun(source, run.data(), x, y, count, kernel, sums);
                    for (LONG i = 0; i < count; ++i)
                        if (writes(x + i, y))
                            *destination.At(x + i, y) = run[(size_t)i];
                }
                x += count;
                continue;
            }
            if (writes(x, y))
                *destination.At(x, y) = BlurPixel(source, sourceRect, x, y, kernel);
            ++x;
        }
    });
}

}  // namespace

void KvSetBlurPiecesForTesting(long pieces) { g_blurPiecesForTesting = pieces; }

void KvSetBlurSumsForTesting(KvBlurSumsForTesting sums) { g_blurSumsForTesting = sums; }

void KvBlurMaskMMX(const KvBlurPlane& source, const KvBlurPlane& destination,
                   const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel)
{
    BlurPacked(source, destination, sourceRect, area, kernel, WritesEvery{});
}

void KvBlurMaskMaskedMMX(const KvBlurPlane& source, const KvBlurPlane& mask, const KvBlurPlane& destination,
                         const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel, const KvPoint& offset)
{
    BlurPacked(source, destination, sourceRect, area, kernel, WritesUnlessMaskOpaque{mask, sourceRect, offset});
}

void KvMakeReliefMap(KvImage2& image)
{
    if (image.GetBitCount() != 32)
        return;  // four bytes per pixel are read: anything else is not a relief source
    KvImage2 source;
    source.AdoptPacked(image.Detach());
    KvPalette grey;
    grey.SetGreyScale();
    LONG width = source.GetWidth();
    LONG height = source.GetHeight() < 0 ? -source.GetHeight() : source.GetHeight();
    image.Create(width, height, 8, &grey);
    for (LONG y = 0; y < height; ++y) {
        // Both buffers addressed by picture row, so the order in memory does not matter.
        const BYTE* s = source.GetImageRow(y);
        BYTE* d = image.GetImageRow(y);
        for (LONG x = 0; x < width; ++x) {
            const BYTE* p = s + 4 * x;
            int value = ((p[0] + p[1] + p[2] - 384) * p[3]) / 765 + 128;
            d[x] = (BYTE)value;
        }
    }
}
