// The x87 members round each sum once and average the pair's chroma; the MMX members shift every
// product on its own (no rounding term) and take the chroma of the left pixel alone, so white
// comes out Y 233, U 127, V 127 there against 235, 128, 128.
#include "KvGfxSpans/yuv/KvGfxYuvPack.h"

#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;

struct Yuv {
    LONG y, u, v;
};

template <class F>
inline void Channels(const BYTE* p, LONG& r, LONG& g, LONG& b)
{
    const DWORD v = F::Load(p);
    r = LONG(F::Red8(v));
    g = LONG(F::Green8(v));
    b = LONG(F::Blue8(v));
}

// Turns two neighbouring pixels into one 32-bit group: a luma for each and one U and V for both.
// The results are merged by shifts without masking or clamping, which relies on 8-bit channels:
// the weights then keep each value within a byte, chroma between 16 and 240.
template <class F, class Cpu>
inline DWORD PackPair(const BYTE* left, const BYTE* right, DWORD fourCC)
{
    LONG r0, g0, b0, r1, g1, b1;
    Channels<F>(left, r0, g0, b0);
    Channels<F>(right, r1, g1, b1);
    Yuv p0, p1;
    DWORD u, v;
    if constexpr (Cpu::variant == KvGfxCpuMMX) {
        // For white the products shift down to 24, 128 and 65, and with 16 added that makes 233;
        // merging them into one shift would change the result.
        auto luma = [](LONG r, LONG g, LONG b) { return 16 + ((25 * b) >> 8) + ((129 * g) >> 8) + ((66 * r) >> 8); };
        p0.y = luma(r0, g0, b0);
        p1.y = luma(r1, g1, b1);
        // The negative products round downwards when shifted, so white gives 128 + 111 - 74 - 38 =
        // 127.
        u = DWORD(128 + ((112 * b0) >> 8) + ((-74 * g0) >> 8) + ((-38 * r0) >> 8));
        v = DWORD(128 + ((-18 * b0) >> 8) + ((-94 * g0) >> 8) + ((112 * r0) >> 8));
    } else {
        // The 128 inside each sum is half of the 256 divided by, so the shift rounds to nearest.
        // White luma is (56100 + 128) >> 8 = 219, plus 16 = 235.
        auto convert = [](LONG r, LONG g, LONG b) {
            return Yuv{((66 * r + 129 * g + 25 * b + 128) >> 8) + 16, ((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128,
                       ((112 * r - 94 * g - 18 * b + 128) >> 8) + 128};
        };
        p0 = convert(r0, g0, b0);
        p1 = convert(r1, g1, b1);
        u = DWORD((p0.u + p1.u) >> 1);
        v = DWORD((p0.v + p1.v) >> 1);
    }
    const DWORD y0 = DWORD(p0.y), y1 = DWORD(p1.y);
    // From the low byte up, YUY2 is Y0 U Y1 V, while UYVY below is U Y0 V Y1.
    if (fourCC == KvGfxFourCCYUY2)
        return y0 | u << 8 | y1 << 16 | v << 24;
    return u | y0 << 8 | v << 16 | y1 << 24;
}

template <class F, class Cpu>
void YuvPack(const KvGfxBlitSpanArgs* a, DWORD fourCC)
{
    // Any other code leaves the destination untouched.
    if (fourCC != KvGfxFourCCYUY2 && fourCC != KvGfxFourCCUYVY)
        return;
    // Subtracting these offsets from a destination position gives the source position: with
    // placement.left 100 and sourceRect.left 20, x 110 reads source column 30.
    const LONG dx = a->placement.left - a->sourceRect.left;
    const LONG dy = a->placement.top - a->sourceRect.top;
    // Pairs keep the parity of the source's locked area.
    const LONG x0 = a->area.left + ((a->area.left - a->source->area.left) & 1);
    // A pixel left over on the right is not written: columns 14 up to but excluding 21 give 3
    // pairs, and column 20 stays as it was.
    const LONG pairs = (a->area.right - x0) / 2;
    if (pairs <= 0)
        return;
    for (LONG y = a->area.top; y < a->area.bottom; ++y) {
        const BYTE* s = a->source->GetPixelAddress(x0 - dx, y - dy);
        BYTE* d = a->destination->GetPixelAddress(x0, y);
        for (LONG i = 0; i < pairs; ++i, s += 2 * F::bytes, d += 4)
            Store32(d, PackPair<F, Cpu>(s, s + F::bytes, fourCC));
    }
}

}  // namespace

#define KV_GFX_YUV_PACK_DEFINE(family, variant, format, cpu)                                          \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBlitSpanArgs* args, DWORD fourCC) \
    {                                                                                                 \
        YuvPack<KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_CPU(cpu)>(args, fourCC);                      \
    }
// Format and processor are fixed per routine at compile time; only the byte order is chosen at run
// time.
KV_GFX_SPAN_EACH_SLOT(KV_GFX_YUV_PACK_SLOTS, KV_GFX_YUV_PACK_DEFINE)
#undef KV_GFX_YUV_PACK_DEFINE

KV_GFX_SPAN_CHECK(KV_GFX_YUV_PACK_SLOTS, KvGfxYuvPackSlotCount, KV_GFX_SPAN_HALF_RULE);
const KvGfxYuvPackRoutine KvGfxYuvPackTable[KvGfxYuvPackSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_YUV_PACK_SLOTS)};
const char* const KvGfxYuvPackNames[KvGfxYuvPackSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_YUV_PACK_SLOTS)};
