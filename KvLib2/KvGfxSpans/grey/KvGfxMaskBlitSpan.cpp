// One description over the format, the alpha weighting and the processor. The MMX members take
// pairs of pixels while four or more remain in the row and divide the channel sum by three as
// (sum * 85) >> 8, so white in a pair comes out 254; the last two or three pixels divide exactly.
#include "KvGfxSpans/grey/KvGfxMaskBlitSpan.h"

#include "KvGfxSpans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;

template <class F>
inline DWORD ChannelSum(const BYTE* p)
{
    const DWORD v = F::Load(p);
    return F::Blue8(v) + F::Green8(v) + F::Red8(v);
}

// Whether the grey level is weighted by the source's alpha plane.
template <bool kSourceAlpha>
struct MaskWeight {
    static constexpr bool sourceAlpha = kSourceAlpha;
};
namespace MaskWeights {
using Policy = MaskWeight<false>;
using PolicySrcAlpha = MaskWeight<true>;
}  // namespace MaskWeights

template <class F, class Weight, class Cpu>
void MaskBlitSpan(const KvGfxBlitSpanArgs* args)
{
    constexpr bool kSourceAlpha = Weight::sourceAlpha;
    KvGfxBlitRows<kSourceAlpha, false>(args, [](const KvGfxBlitRow& r) {
        auto weigh = [&](DWORD g, LONG i) { return kSourceAlpha ? (g * r.sourceAlpha[i]) >> 8 : g; };
        LONG i = 0;
        if constexpr (Cpu::variant == KvGfxCpuMMX) {
            for (; r.width - i >= 4; i += 2) {
                const DWORD g0 = weigh((ChannelSum<F>(r.source + i * F::bytes) * 85) >> 8, i);
                const DWORD g1 = weigh((ChannelSum<F>(r.source + (i + 1) * F::bytes) * 85) >> 8, i + 1);
                // One 32-bit store; its two zero bytes are overwritten by the next step.
                Store32(r.destination + i, g0 | (g1 << 8));
            }
        }
        for (; i < r.width; ++i)
            r.destination[i] = static_cast<BYTE>(weigh(ChannelSum<F>(r.source + i * F::bytes) / 3, i));
    });
}

}  // namespace

#define KV_GFX_MASK_BLIT_DEFINE(family, variant, format, cpu)                                                     \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBlitSpanArgs* args)                           \
    {                                                                                                            \
        MaskBlitSpan<KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_POLICY(MaskWeights, variant), KV_GFX_SPAN_CPU(cpu)>(args); \
    }
KV_GFX_SPAN_EACH_SLOT(KV_GFX_MASK_BLIT_SLOTS, KV_GFX_MASK_BLIT_DEFINE)
#undef KV_GFX_MASK_BLIT_DEFINE

#define KV_GFX_MASK_BLIT_RULE(family, variant, format, cpu, ...) \
    KvGfxMaskBlitSlot(KV_GFX_SPAN_POLICY(MaskWeights, variant)::sourceAlpha, KV_GFX_SPAN_IS_MMX(cpu), KV_GFX_SPAN_FORMAT(format)::index),
KV_GFX_SPAN_CHECK(KV_GFX_MASK_BLIT_SLOTS, KvGfxMaskBlitSlotCount, KV_GFX_MASK_BLIT_RULE);
#undef KV_GFX_MASK_BLIT_RULE
const KvGfxBlitSpanRoutine KvGfxMaskBlitTable[KvGfxMaskBlitSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_MASK_BLIT_SLOTS)};
const char* const KvGfxMaskBlitNames[KvGfxMaskBlitSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_MASK_BLIT_SLOTS)};
