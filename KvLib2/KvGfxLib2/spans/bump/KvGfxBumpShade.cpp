// The x87 members step by trunc((h - 128) * strength) in float. The MMX members quantise the
// strength to 1/128 once per call and shift arithmetically, so negative fractional steps round
// down rather than toward zero; BumpShade32MMX also steps the fourth byte, as its lanes do.
#include "KvGfxLib2/spans/bump/KvGfxBumpShade.h"

#include <algorithm>

#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"
#include "KvGfxLib2/spans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;

// Takes a signed value, so a darkening step that goes below 0 stops at 0 instead of wrapping.
inline DWORD Clamp8(LONG v) { return DWORD(std::clamp<LONG>(v, 0, 255)); }

// The conversion to LONG drops the fraction toward zero: height 125 at strength 0.5 gives -1.5 and
// so a step of -1.
struct X87Step {
    float strength;
    explicit X87Step(float s) : strength(s) {}
    LONG operator()(DWORD h) const { return LONG(float(LONG(h) - 128) * strength); }
};

// Subtracting factor after the shift centres the step on height 128, which gives exactly 0. At
// strength 0.5 the factor is 64, and height 125 gives (8000 >> 7) - 64 = 62 - 64 = -2, where
// X87Step gives -1.
struct MMXStep {
    LONG factor;
    explicit MMXStep(float s) : factor(LONG(s * 128.0f)) {}
    LONG operator()(DWORD h) const { return (LONG(h) * factor >> 7) - factor; }
};

// Adds the same step to all three channels at 8 bits and clamps each before packing. In 32-bit
// formats the fourth byte is either stepped likewise or carried over unchanged.
template <class F, bool kFourthByte>
inline DWORD Shade(DWORD p, LONG d)
{
    DWORD out = F::Pack8(Clamp8(LONG(F::Red8(p)) + d), Clamp8(LONG(F::Green8(p)) + d), Clamp8(LONG(F::Blue8(p)) + d));
    if constexpr (F::bytes == 4)
        out |= kFourthByte ? Clamp8(LONG(p >> 24) + d) << 24 : (p & 0xFF000000u);
    return out;
}

// Shades in place, reading one height byte per destination pixel. The size comes from
// destinationRect alone, so the height plane must cover that many pixels from the source's left
// and top. Any processor tag other than MMX gets X87Step.
template <class F, class Cpu>
void BumpShade(const KvGfxBumpShadeParams* params)
{
    const KvRect& r = params->destinationRect;
    // An empty or inverted rectangle returns before either surface is asked for an address.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    using Step = std::conditional_t<Cpu::variant == KvGfxCpuMMX, MMXStep, X87Step>;
    const Step step(params->strength);
    const BYTE* heightRow = params->heightMap->GetPixelAddress(params->source.left, params->source.top);
    BYTE* row = params->destination->GetPixelAddress(r.left, r.top);
    for (LONG y = r.top; y < r.bottom; ++y) {
        BYTE* d = row;
        for (LONG x = 0; x < r.right - r.left; ++x, d += F::bytes)
            F::Store(d, Shade<F, Cpu::variant == KvGfxCpuMMX>(F::Load(d), step(heightRow[x])));
        // Each surface advances by its own pitch, as their row lengths in bytes may differ.
        heightRow += params->heightMap->GetPitch();
        row += params->destination->GetPitch();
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
// This table and the names below expand from the same slot list, so an index means the same
// routine in both.
const KvGfxBumpShadeRoutine KvGfxBumpShadeTable[KvGfxBumpShadeSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_BUMP_SHADE_SLOTS)};
const char* const KvGfxBumpShadeNames[KvGfxBumpShadeSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_BUMP_SHADE_SLOTS)};
