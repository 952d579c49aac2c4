// Small fixed convolution kernels for soft mask edges, and the mask blur itself.
#pragma once

#include "KvUtil2/KvRect.h"
#include "platform/win32/KvWinTypes.h"

#include <cstddef>

// Static kernel tables: {width, height, weights row by row}.
struct KvBlurKernelTable {
    int32_t width;
    int32_t height;
    const BYTE* weights;
};

class KvBlurKernel {
public:
    explicit KvBlurKernel(const KvBlurKernelTable& table);
    ~KvBlurKernel();
    KvBlurKernel(const KvBlurKernel&) = delete;
    KvBlurKernel& operator=(const KvBlurKernel&) = delete;

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetSum() const { return m_sum; }
    const BYTE* GetWeights() const { return m_weights; }
    // Four copies per cell of trunc(weight * (float)(256.0 / sum)), at most 255.
    const WORD* GetMMXWeights() const { return m_mmxWeights; }

private:
    int m_width;
    int m_height;
    int m_sum;
    const BYTE* m_weights;
    WORD* m_mmxWeights;
};

// The five mask kernels (index 0 .. 4 for blur levels 1 .. 5), built on first use.
const KvBlurKernel* KvBlurKernels();
// The five image kernels: the first four equal the mask kernels, the fifth is wider-weighted.
const KvBlurKernel* KvImageBlurKernels();

// An 8-bit plane as the blur sees it: pixel (x, y) at first + (y - top) * pitch + (x - left).
struct KvBlurPlane {
    BYTE* first;
    LONG left;
    LONG top;
    ptrdiff_t pitch;
    BYTE* At(LONG x, LONG y) const { return first + (y - top) * pitch + (x - left); }
};

// Adapts any pixel-access record with GetPixelAddress (x, y) and GetPitch () to a plane.
template <class Record>
KvBlurPlane KvBlurPlaneOf(Record& record, const KvRect& area)
{
    return KvBlurPlane{reinterpret_cast<BYTE*>(record.GetPixelAddress(area.left, area.top)),
                       area.left, area.top, (ptrdiff_t)record.GetPitch()};
}

// Every pixel of area in destination becomes the kernel-weighted average of source under the
// kernel centred on it; cells outside sourceRect count as 0, the divisor stays the full sum.
void KvBlurMask(const KvBlurPlane& source, const KvBlurPlane& destination, const KvRect& sourceRect,
                const KvRect& area, const KvBlurKernel& kernel);
// The same with the processor's packed path for interior runs of four pixels: weights rescaled
// to 256, so interior pixels come out slightly darker.
void KvBlurMaskMMX(const KvBlurPlane& source, const KvBlurPlane& destination,
                   const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel);

// The blur kept off where a second mask is opaque: destination pixel (x, y) reads the mask at
// (x + offset.x, y + offset.y). Where that position lies inside sourceRect the pixel is blurred
// only when the mask byte there is below 255 and keeps its value otherwise; outside sourceRect
// the mask is not read and the pixel is always blurred. The blurred values are KvBlurMask's.
void KvBlurMaskMasked(const KvBlurPlane& source, const KvBlurPlane& mask, const KvBlurPlane& destination,
                      const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel, const KvPoint& offset);
// The same over KvBlurMaskMMX's values.
void KvBlurMaskMaskedMMX(const KvBlurPlane& source, const KvBlurPlane& mask, const KvBlurPlane& destination,
                         const KvRect& sourceRect, const KvRect& area, const KvBlurKernel& kernel, const KvPoint& offset);

template <class Record>
void KvBlurMask(Record& source, Record& destination, const KvRect& sourceRect, const KvRect& area,
                const KvBlurKernel& kernel)
{
    KvBlurMask(KvBlurPlaneOf(source, area), KvBlurPlaneOf(destination, area), sourceRect, area,
               kernel);
}

template <class Record>
void KvBlurMaskMMX(Record& source, Record& destination, const KvRect& sourceRect,
                   const KvRect& area, const KvBlurKernel& kernel)
{
    KvBlurMaskMMX(KvBlurPlaneOf(source, area), KvBlurPlaneOf(destination, area), sourceRect,
                  area, kernel);
}

// For tests: the blurs cut the area's rows into this many pieces (0: as the work and the workers
// ask). The bytes never depend on it.
void KvSetBlurPiecesForTesting(long pieces);

// For tests: the sums the plain blur takes. Chosen: by rows, as wide as KvCpu's level allows
// (KvCpuWideScope holds the AVX2 sums back, the packed blur's too); Scalar: one pixel at a time.
// The bytes never depend on it.
enum class KvBlurSumsForTesting { Chosen, Scalar };
void KvSetBlurSumsForTesting(KvBlurSumsForTesting sums);

class KvImage2;
// Replaces a 32-bit image with alpha by its 8-bit grey relief map (transparent = 128).
void KvMakeReliefMap(KvImage2& image);
