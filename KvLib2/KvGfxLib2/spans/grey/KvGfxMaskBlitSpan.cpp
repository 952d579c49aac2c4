// One description over the format, the alpha weighting and the processor. The MMX members take
// pairs of pixels while four or more remain in the row and divide the channel sum by three as
// (sum * 85) >> 8, so white in a pair comes out 254; the last two or three pixels divide exactly.
#include "KvGfxLib2/spans/grey/KvGfxMaskBlitSpan.h"

#include "KvGfxLib2/spans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxLib2/spans/core/KvGfxSpanCpu.h"
#include "KvGfxLib2/spans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;
using KvGfxSpanCpu::MMX;
using KvGfxSpanCpu::X87;

template <class F>
inline DWORD ChannelSum(const BYTE* p)
{
    const DWORD v = F::Load(p);
    return F::Blue8(v) + F::Green8(v) + F::Red8(v);
}

template <class F, bool kSourceAlpha, class Cpu>
void MaskBlitSpan(const KvGfxBlitSpanArgs* args)
{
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

#define KV_GFX_DEFINE_MASK_BLIT_SPAN(name, sourceAlpha, format, cpu) \
    void name(const KvGfxBlitSpanArgs* args) { MaskBlitSpan<format, sourceAlpha, cpu>(args); }
KV_GFX_MASK_BLIT_SPAN_ROUTINES(KV_GFX_DEFINE_MASK_BLIT_SPAN)
#undef KV_GFX_DEFINE_MASK_BLIT_SPAN

#define KV_GFX_MASK_BLIT_SLOTS(SLOT) \
    SLOT(MaskBlitSpan555X87) \
    SLOT(MaskBlitSpan565X87) \
    SLOT(MaskBlitSpan24X87) \
    SLOT(MaskBlitSpan32X87) \
    SLOT(MaskBlitSpan555X87) \
    SLOT(MaskBlitSpan565X87) \
    SLOT(MaskBlitSpan24MMX) \
    SLOT(MaskBlitSpan32MMX) \
    SLOT(MaskBlitSpanSrcAlpha555X87) \
    SLOT(MaskBlitSpanSrcAlpha565X87) \
    SLOT(MaskBlitSpanSrcAlpha24X87) \
    SLOT(MaskBlitSpanSrcAlpha32X87) \
    SLOT(MaskBlitSpanSrcAlpha555X87) \
    SLOT(MaskBlitSpanSrcAlpha565X87) \
    SLOT(MaskBlitSpanSrcAlpha24MMX) \
    SLOT(MaskBlitSpanSrcAlpha32MMX)

#define KV_ROUTINE(name) &name,
const KvGfxBlitSpanRoutine KvGfxMaskBlitTable[KvGfxMaskBlitSlotCount] = {KV_GFX_MASK_BLIT_SLOTS(KV_ROUTINE)};
#define KV_NAME(name) #name,
const char* const KvGfxMaskBlitNames[KvGfxMaskBlitSlotCount] = {KV_GFX_MASK_BLIT_SLOTS(KV_NAME)};
