#include "KvImage/KvBlurKernel.h"

#include "KvImage/KvImage2.h"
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

// Rows of the blur are independent (it never writes what it reads): bands of them go to the
// workers, each band large enough to pay for a thread.
long BlurRowGrain(const KvRect& area)
{
    return std::max<long>(8, 65536 / std::max<long>(1, area.Width()));
}

BYTE BlurPixel(const KvBlurPlane& source, const KvRect& s, LONG x, LONG y,
               const KvBlurKernel& kernel)
{
    int halfW = kernel.GetWidth() / 2, halfH = kernel.GetHeight() / 2;
    LONG top = y - halfH, bottom = std::min<LONG>(y + halfH + 1, s.bottom);
    LONG left = x - halfW, right = x + halfW + 1;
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

template <class Writes>
void BlurPlain(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& sourceRect,
               const KvRect& area, const KvBlurKernel& kernel, const Writes& writes)
{
    if (kernel.GetSum() <= 0)
        return;
    KvForEachBand(area.top, area.bottom, BlurRowGrain(area), [&](long top, long bottom) {
        for (LONG y = (LONG)top; y < (LONG)bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x)
                if (writes(x, y))
                    *destination.At(x, y) = BlurPixel(source, sourceRect, x, y, kernel);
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
#pragma GCC pop_options

bool KvBlurWideAvailable()
{
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
#endif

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
#if KV_BLUR_WIDE
        if (count >= 32 && kw * kh <= 49 && KvBlurWideAvailable()) {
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
            const LONG done = KvBlurPlainSums32(out, count, rows, weights, cells);
            out += done;
            x += done;
            count -= done;
            if (count == 0)
                return;
        }
#endif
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
    KvForEachBand(area.top, area.bottom, BlurRowGrain(area), [&](long top, long bottom) {
        std::vector<WORD> sums;
        std::vector<BYTE> run;
        for (LONG y = (LONG)top; y < (LONG)bottom; ++y) {
            bool interior = area.Width() > 4 && horizontalInside && y - halfW >= sourceRect.top &&
                            y + halfW < sourceRect.bottom;
            bool runDone = false;
            for (LONG x = area.left; x < area.right;) {
                LONG r = area.right - halfW - x;
                if (interior && !runDone && x - area.left >= halfW && r >= 4) {
                    // Whole groups of four pixels, the rest one by one as at the row's ends.
                    const LONG count = r / 4 * 4;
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
                    runDone = true;
                    continue;
                }
                if (writes(x, y))
                    *destination.At(x, y) = BlurPixel(source, sourceRect, x, y, kernel);
                ++x;
            }
        }
    });
}

}  // namespace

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
