// The x87 members step by trunc((h - 128) * strength) in float. The MMX members quantise the
// strength to 1/128 once per call and shift arithmetically, so negative fractional steps round
// down rather than toward zero; BumpShade32MMX also steps the fourth byte, as its lanes do.
#include "KvGfxSpans/bump/KvGfxBumpShade.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;

inline DWORD Clamp8(LONG v) { return DWORD(std::clamp<LONG>(v, 0, 255)); }

struct X87Step {
    float strength;
    explicit X87Step(float s) : strength(s) {}
    LONG operator()(DWORD h) const { return LONG(float(LONG(h) - 128) * strength); }
};

struct MMXStep {
    LONG factor;
    explicit MMXStep(float s) : factor(LONG(s * 128.0f)) {}
    LONG operator()(DWORD h) const { return (LONG(h) * factor >> 7) - factor; }
};

template <class F, bool kFourthByte>
inline DWORD Shade(DWORD p, LONG d)
{
    DWORD out = F::Pack8(Clamp8(LONG(F::Red8(p)) + d), Clamp8(LONG(F::Green8(p)) + d), Clamp8(LONG(F::Blue8(p)) + d));
    if constexpr (F::bytes == 4)
        out |= kFourthByte ? Clamp8(LONG(p >> 24) + d) << 24 : (p & 0xFF000000u);
    return out;
}

// The 24- and 32-bit members shade byte by byte: every channel byte of a pixel steps by the
// pixel's step (the fourth byte by it too where the member steps it, by 0 where it keeps it), and
// a byte plus a step limited to 0..255 is a saturating pack of 16-bit lanes. A step past +-255
// takes every byte to an end either way, so the steps are limited to that and fit the lanes.
template <class F, bool kFourthByte, class Step>
void ShadeRowsByBytes(const KvGfxBumpShadeParams* params, const Step& step)
{
    const KvRect& r = params->destinationRect;
    const LONG w = r.right - r.left;
    constexpr int bytes = F::bytes;
    // One table entry per height: the step in each of a pixel's four byte lanes.
    uint64_t table[256];
    for (DWORD h = 0; h < 256; ++h) {
        const uint64_t d = uint16_t(int16_t(std::clamp<LONG>(step(h), -255, 255)));
        const uint64_t fourth = bytes == 4 && !kFourthByte ? 0 : d;
        table[h] = d | d << 16 | d << 32 | fourth << 48;
    }
    const size_t rowBytes = size_t(w) * bytes;
    // One lane of slack: a 24-bit pixel's entry writes four lanes, the next pixel overwrites the last.
    std::vector<int16_t> steps(rowBytes + 8);
    const BYTE* heightRow = params->heightMap->GetPixelAddress(params->source.left, params->source.top);
    BYTE* row = params->destination->GetPixelAddress(r.left, r.top);
    for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = 0; x < w; ++x)
            memcpy(steps.data() + size_t(x) * bytes, &table[heightRow[x]], 8);
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= rowBytes; i += 8) {
            const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i)), zero);
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps.data() + i));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i), _mm_packus_epi16(_mm_add_epi16(b, d), zero));
        }
#endif
        for (; i < rowBytes; ++i)
            row[i] = BYTE(Clamp8(LONG(row[i]) + steps[i]));
        heightRow += params->heightMap->GetPitch();
        row += params->destination->GetPitch();
    }
}

template <class F, class Cpu>
void BumpShade(const KvGfxBumpShadeParams* params)
{
    const KvRect& r = params->destinationRect;
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    using Step = std::conditional_t<Cpu::variant == KvGfxCpuMMX, MMXStep, X87Step>;
    const Step step(params->strength);
    constexpr bool fourthByte = Cpu::variant == KvGfxCpuMMX;
    if constexpr (F::bytes >= 3) {
        ShadeRowsByBytes<F, fourthByte>(params, step);
    } else {
        const BYTE* heightRow = params->heightMap->GetPixelAddress(params->source.left, params->source.top);
        BYTE* row = params->destination->GetPixelAddress(r.left, r.top);
        for (LONG y = r.top; y < r.bottom; ++y) {
            BYTE* d = row;
            for (LONG x = 0; x < r.right - r.left; ++x, d += F::bytes)
                F::Store(d, Shade<F, fourthByte>(F::Load(d), step(heightRow[x])));
            heightRow += params->heightMap->GetPitch();
            row += params->destination->GetPitch();
        }
    }
}

}  // namespace

#define KV_GFX_BUMP_SHADE_DEFINE(family, variant, format, cpu)                          \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBumpShadeParams* params) \
    {                                                                                   \
        BumpShade<KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_CPU(cpu)>(params);            \
    }
KV_GFX_SPAN_EACH_SLOT(KV_GFX_BUMP_SHADE_SLOTS, KV_GFX_BUMP_SHADE_DEFINE)
#undef KV_GFX_BUMP_SHADE_DEFINE

KV_GFX_SPAN_CHECK(KV_GFX_BUMP_SHADE_SLOTS, KvGfxBumpShadeSlotCount, KV_GFX_SPAN_HALF_RULE);
const KvGfxBumpShadeRoutine KvGfxBumpShadeTable[KvGfxBumpShadeSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_BUMP_SHADE_SLOTS)};
const char* const KvGfxBumpShadeNames[KvGfxBumpShadeSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_BUMP_SHADE_SLOTS)};
