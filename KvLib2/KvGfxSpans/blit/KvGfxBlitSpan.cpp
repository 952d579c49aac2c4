// The blit family as one description over three policies: the behaviour (which alpha planes it
// reads and whether a constant opacity weighs in), the pixel format, and the processor half,
// whose arithmetic and steps KvGfxBlitSpanArithmetic.h states. Every slot line of the list is
// one instance of the description.
#include "KvGfxSpans/blit/KvGfxBlitSpan.h"

#include <algorithm>
#include <type_traits>

#include "KvGfxSpans/blit/KvGfxBlitSpanArithmetic.h"
#include "KvGfxSpans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxSpans/blit/KvGfxBlitSpanWide.h"

namespace {

using namespace KvGfxSpanFormat;
using KvGfxBlitSpanArithmetic::Arithmetic;
using KvGfxBlitSpanArithmetic::CopyPixels;
namespace Lanes = KvGfxBlitSpanLanes;

template <bool kSourceAlpha, bool kDestinationAlpha, bool kOpacity>
struct Behaviour {
    static constexpr bool sourceAlpha = kSourceAlpha;
    static constexpr bool destinationAlpha = kDestinationAlpha;
    static constexpr bool opacity = kOpacity;
};

// How a pixel's weight follows from its source alpha: the alpha itself (opaque as 256 where it
// is blended), the alpha scaled by opacity + 1, or one weight for the whole area. Four gives
// the weights of a group of four in lanes.
struct AlphaWeight {
    DWORD operator()(DWORD as) const { return as; }
};
struct OpaqueFullWeight {
    DWORD operator()(DWORD as) const { return Lanes::LaneWeight(as); }
    Lanes::Weights4 Four(const BYTE* alpha) const { return Lanes::OpaqueIsFullWeights(alpha); }
};
struct ScaledWeight {
    DWORD scale;
    DWORD operator()(DWORD as) const { return (as * scale) >> 8; }
    Lanes::Weights4 Four(const BYTE* alpha) const { return Lanes::ScaledWeights(alpha, scale); }
};
struct UniformWeight {
    DWORD w;
    Lanes::Weights4 lanes = Lanes::UniformWeights(w);
    DWORD operator()(DWORD) const { return w; }
    Lanes::Weights4 Four(const BYTE*) const { return lanes; }
};

template <class B, class F, class Cpu>
struct BlitSpan {
    using A = Arithmetic<Cpu>;
    // The source's opaque pixels are copied, not weighed.
    static constexpr bool kCopiesOpaque = B::sourceAlpha && !B::opacity;

    // An opacity outside 0..255 counts as the nearer end, and a composite weighs at most 255
    // (opacity 255 would make 256): the reciprocal table ends at 255.
    static auto Weigher(const KvGfxBlitSpanArgs* a)
    {
        const DWORD opacity = DWORD(std::clamp<LONG>(255 - a->inverseOpacity, 0, 255));
        if constexpr (!B::sourceAlpha && !B::destinationAlpha)
            return UniformWeight{A::template OpacityWeight<F>(opacity)};
        else if constexpr (!B::sourceAlpha)
            return UniformWeight{std::min<DWORD>(opacity + 1, 255)};
        else if constexpr (B::opacity)
            return ScaledWeight{opacity + 1};
        else if constexpr (B::destinationAlpha)
            return AlphaWeight{};
        else
            return OpaqueFullWeight{};
    }

    template <class Weigh>
    static void BlendPixel(const KvGfxBlitRow& r, LONG i, const Weigh& weigh)
    {
        const BYTE* s = r.source + i * F::bytes;
        BYTE* d = r.destination + i * F::bytes;
        if constexpr (B::sourceAlpha) {
            const DWORD as = r.sourceAlpha[i];
            if (kCopiesOpaque && A::template opaqueCopies<F> && as == 255) {
                CopyPixels<F>(s, d, 1);
                return;
            }
            const DWORD w = weigh(as);
            if (!A::template Transparent<F>(as, w))
                A::template Blend<F>(s, d, w);
        } else {
            A::template Blend<F>(s, d, weigh(0));
        }
    }

    // A group of four source alpha bytes: all 0 draws nothing, all 255 copies where opaque
    // pixels are copied, anything else is the half's step of four.
    template <class Weigh, class Pixel>
    static void BlendGroup(const KvGfxBlitRow& r, LONG i, const Weigh& weigh, Pixel&& pixel)
    {
        if constexpr (B::sourceAlpha) {
            const DWORD group = Load32(r.sourceAlpha + i);
            if (group == 0)
                return;
            if (kCopiesOpaque && group == 0xFFFFFFFFu) {
                CopyPixels<F>(r.source + i * F::bytes, r.destination + i * F::bytes, 4);
                return;
            }
        }
        A::template BlendFour<F>(r, i, B::sourceAlpha ? r.sourceAlpha + i : nullptr, weigh, pixel);
    }

    template <class Weigh>
    static void CompositePixel(const KvGfxBlitRow& r, LONG i, const Weigh& weigh)
    {
        const BYTE* s = r.source + i * F::bytes;
        BYTE* d = r.destination + i * F::bytes;
        BYTE* da = r.destinationAlpha + i;
        DWORD as = 0;
        if constexpr (B::sourceAlpha) {
            as = r.sourceAlpha[i];
            if (A::template compositeShortcuts<F> && as == 0)
                return;
            if (kCopiesOpaque && as == 255) {
                CopyPixels<F>(s, d, 1);
                *da = 255;
                return;
            }
        }
        const DWORD w = weigh(as);
        if (A::template copiesOverEmpty<B, F> && *da == 0) {
            CopyPixels<F>(s, d, 1);
            *da = static_cast<BYTE>(w);
            return;
        }
        A::template Composite<F>(s, d, da, w);
    }

#if KV_GFX_BLIT_SPAN_WIDE
    // The word a wide step weighs by: the scale, the uniform weight, or none (the source's alpha).
    template <KvGfxBlitSpanWide::Weighing weighing, class Weigh>
    static DWORD WeightWord(const Weigh& weigh)
    {
        if constexpr (weighing == KvGfxBlitSpanWide::kScaledWeight)
            return weigh.scale;
        else if constexpr (weighing == KvGfxBlitSpanWide::kUniformWeight)
            return weigh.w;
        else
            return 0;
    }

    // The wide steps of this behaviour and half at the level in force, with the shortcuts
    // CompositePixel takes; 0 where the level takes none.
    template <class Weigh>
    static LONG CompositeRowWide(const KvGfxBlitRow& r, const Weigh& weigh)
    {
        namespace W = KvGfxBlitSpanWide;
        constexpr bool packed = std::is_same_v<Cpu, KvGfxSpanCpu::MMX>;
        constexpr bool passes = A::template compositeShortcuts<F>;
        constexpr bool overEmpty = A::template copiesOverEmpty<B, F>;
        constexpr W::Weighing weighing = std::is_same_v<Weigh, AlphaWeight>    ? W::kAlphaWeight
                                         : std::is_same_v<Weigh, ScaledWeight> ? W::kScaledWeight
                                                                               : W::kUniformWeight;
        const DWORD k = WeightWord<weighing>(weigh);
        const auto steps = W::kCompositeRowSteps<F::bytes, B::sourceAlpha, weighing, passes, kCopiesOpaque, overEmpty, packed>.Chosen();
        return steps ? steps(r, k) : 0;
    }

    // The wide steps of the blend at the level in force; 0 where the level takes none.
    template <class Weigh>
    static LONG BlendRowWide(const KvGfxBlitRow& r, const Weigh& weigh)
    {
        namespace W = KvGfxBlitSpanWide;
        constexpr W::Weighing weighing = std::is_same_v<Weigh, OpaqueFullWeight> ? W::kAlphaWeight
                                         : std::is_same_v<Weigh, ScaledWeight>   ? W::kScaledWeight
                                                                                 : W::kUniformWeight;
        const DWORD k = WeightWord<weighing>(weigh);
        constexpr bool groups = F::bytes == 4 && B::sourceAlpha && B::opacity;
        W::RowEntry steps;
        if constexpr (F::bytes == 4 && std::is_same_v<Cpu, KvGfxSpanCpu::MMX>)
            steps = W::kBlendRowPackedSteps<B::sourceAlpha, weighing, kCopiesOpaque>.Chosen();
        else
            steps = W::kBlendRowSteps<F::bytes, B::sourceAlpha, weighing, kCopiesOpaque, groups>.Chosen();
        return steps ? steps(r, k) : 0;
    }
#endif

    static void Run(const KvGfxBlitSpanArgs* a)
    {
        const auto weigh = Weigher(a);
        KvGfxBlitRows<B::sourceAlpha, B::destinationAlpha>(a, [&weigh](const KvGfxBlitRow& r) {
            if constexpr (B::destinationAlpha) {
                LONG i = 0;
#if KV_GFX_BLIT_SPAN_WIDE
                if constexpr (F::bytes >= 3)
                    i = CompositeRowWide(r, weigh);
#endif
                for (; i < r.width; ++i)
                    CompositePixel(r, i, weigh);
            } else {
                KvGfxBlitRow rest = r;
#if KV_GFX_BLIT_SPAN_WIDE
                // The x87 rules; the MMX half's 24-bit rows give the same bytes (no byte lies
                // outside the channels, and both weigh an opacity as opacity + 1), so the same
                // steps serve both.
                if constexpr (F::bytes >= 3) {
                    // The wide steps end on a group boundary, so the walk of the rest meets the
                    // same groups.
                    const LONG done = BlendRowWide(r, weigh);
                    rest.source += done * F::bytes;
                    rest.destination += done * F::bytes;
                    if constexpr (B::sourceAlpha)
                        rest.sourceAlpha += done;
                    rest.width -= done;
                }
#endif
                auto pixel = [&](LONG i) { BlendPixel(rest, i, weigh); };
                auto group = [&](LONG i) { BlendGroup(rest, i, weigh, pixel); };
                A::template BlendRow<B, F>(rest, weigh, group, pixel);
            }
        });
    }
};

// The variants of the slot lines.
namespace BlitBehaviour {
using PolicySrcAlpha = Behaviour<true, false, false>;
using PolicySrcDstAlpha = Behaviour<true, true, false>;
using PolicyOpacity = Behaviour<false, false, true>;
using PolicyOpacitySrcAlpha = Behaviour<true, false, true>;
using PolicyOpacitySrcDstAlpha = Behaviour<true, true, true>;
using PolicyOpacityDstAlpha = Behaviour<false, true, true>;
}  // namespace BlitBehaviour

}  // namespace

#define KV_GFX_BLIT_SPAN_DEFINE(family, variant, format, cpu)                                                       \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBlitSpanArgs* args)                             \
    {                                                                                                              \
        BlitSpan<KV_GFX_SPAN_POLICY(BlitBehaviour, variant), KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_CPU(cpu)>::Run(args); \
    }
KV_GFX_SPAN_EACH_SLOT(KV_GFX_BLIT_SPAN_SLOTS, KV_GFX_BLIT_SPAN_DEFINE)
#undef KV_GFX_BLIT_SPAN_DEFINE

#define KV_GFX_BLIT_SPAN_RULE(family, variant, format, cpu, ...) \
    (KV_GFX_SPAN_IS_MMX(cpu) ? KvGfxBlitSpanSlotCount : 0) + KvGfxBlitSpanSlot(KvGfxBlit##variant, KV_GFX_SPAN_FORMAT(format)::index),
KV_GFX_SPAN_CHECK(KV_GFX_BLIT_SPAN_SLOTS, 2 * KvGfxBlitSpanSlotCount, KV_GFX_BLIT_SPAN_RULE);
#undef KV_GFX_BLIT_SPAN_RULE
const KvGfxBlitSpanRoutine KvGfxBlitSpanTable[2][KvGfxBlitSpanSlotCount] = {
    {KV_GFX_SPAN_TABLE(KV_GFX_BLIT_SPAN_X87_SLOTS)}, {KV_GFX_SPAN_TABLE(KV_GFX_BLIT_SPAN_MMX_SLOTS)}};
const char* const KvGfxBlitSpanNames[2][KvGfxBlitSpanSlotCount] = {
    {KV_GFX_SPAN_NAMES(KV_GFX_BLIT_SPAN_X87_SLOTS)}, {KV_GFX_SPAN_NAMES(KV_GFX_BLIT_SPAN_MMX_SLOTS)}};

ULONGLONG BlendQuad565MMX(ULONGLONG s, ULONGLONG d, ULONGLONG w) { return Lanes::BlendQuad<0x001F, 0x07E0, 0xF800>(s, d, w); }
ULONGLONG BlendQuad555MMX(ULONGLONG s, ULONGLONG d, ULONGLONG w) { return Lanes::BlendQuad<0x001F, 0x03E0, 0x7C00>(s, d, w); }

// Steps of eight pixels: two zero alpha words skip, two opaque words copy (the processor uses
// non-temporal stores and a fence), any other pair blends all eight with the alpha itself as the
// weight, so that an opaque pixel there comes out (d + 255 s) >> 8. The last pixels go as in
// BlitSpanSrcAlpha32MMX.
void BlitSpanSrcAlpha32SSE(const KvGfxBlitSpanArgs* args)
{
    KvGfxBlitRows<true, false>(args, [](const KvGfxBlitRow& r) {
        LONG i = 0;
#if KV_GFX_BLIT_SPAN_WIDE
        if (const auto steps = KvGfxBlitSpanWide::kSourceAlpha32Steps.Chosen())
            i = steps(r);
#endif
        for (; r.width - i >= 8; i += 8) {
            const DWORD lo = Load32(r.sourceAlpha + i), hi = Load32(r.sourceAlpha + i + 4);
            if ((lo | hi) == 0)
                continue;
            if ((lo & hi) == 0xFFFFFFFFu) {
                CopyPixels<Pixel32>(r.source + i * 4, r.destination + i * 4, 8);
                continue;
            }
            for (int k = 0; k < 8; ++k)
                Lanes::LanePixel<Pixel32>(r.source + (i + k) * 4, r.destination + (i + k) * 4, r.sourceAlpha[i + k]);
        }
        for (; i < r.width; ++i)
            BlitSpan<BlitBehaviour::PolicySrcAlpha, Pixel32, KvGfxSpanCpu::MMX>::BlendPixel(r, i, OpaqueFullWeight{});
    });
}
