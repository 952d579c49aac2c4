// What the two halves of the blit table do differently, each stated once: the arithmetic of a
// blended and of a composited pixel, the shortcuts each half takes, and how many pixels a step
// of a row takes. The behaviours themselves (KvGfxBlitSpan.cpp) are written once over these.
//
// x87: fields blended in place at their own precision; the 16-bit members leave alpha-0
// pixels alone and the 32-bit composites take no shortcut. 24-bit rows, and 32-bit rows under
// an opacity, pass transparent (and where the behaviour copies, opaque) groups of four alpha
// bytes without arithmetic.
//
// MMX: channels four at a time in 16-bit lanes (KvGfxBlitSpanLanes.h), a 32-bit blend keeps the
// destination's fourth byte, the composite is the packed one at 8-bit precision with its own
// alpha formula, and whole groups of four are skipped, copied or blended together. Where a
// group gives other bytes than one-pixel steps (a 5-5-5 pixel blended in a block loses bit 15,
// an opaque 32-bit pixel in a step of its own weighs 256 and keeps the fourth byte), the walk
// takes the same path as the processor would: 16- and 24-bit rows step alone to an 8-byte
// destination address first.
#pragma once

#include <cstdint>
#include <cstring>

#include "KvGfxSpans/blit/KvGfxBlitSpanLanes.h"
#include "KvGfxSpans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxSpans/core/KvGfxReciprocalTable.h"
#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace KvGfxBlitSpanArithmetic {

using namespace KvGfxSpanFormat;
namespace Blend = KvGfxSpanBlend;
namespace Lanes = KvGfxBlitSpanLanes;

template <class F>
inline void CopyPixels(const BYTE* s, BYTE* d, LONG count)
{
    memcpy(d, s, size_t(count) * F::bytes);
}

template <class Cpu>
struct Arithmetic;

template <>
struct Arithmetic<KvGfxSpanCpu::X87> {
    // The weight of a constant opacity in a plain blend.
    template <class F>
    static DWORD OpacityWeight(DWORD opacity)
    {
        return F::bytes == 2 ? opacity : opacity + 1;
    }

    template <class F>
    static constexpr bool opaqueCopies = true;

    // Whether a blend of source alpha as and weight w leaves the pixel alone.
    template <class F>
    static bool Transparent(DWORD as, DWORD)
    {
        return F::bytes == 2 && as == 0;
    }

    // Bits outside the fields come out 0.
    template <class F>
    static void Blend(const BYTE* s, BYTE* d, DWORD w)
    {
        F::Store(d, Blend::Linear<F>(F::Load(s), F::Load(d), w));
    }

    template <class F, class Weigh, class Pixel>
    static void BlendFour(const KvGfxBlitRow&, LONG i, const BYTE*, const Weigh&, Pixel&& pixel)
    {
        for (LONG k = i; k < i + 4; ++k)
            pixel(k);
    }

    template <class B, class F, class Weigh, class Group, class Pixel>
    static void BlendRow(const KvGfxBlitRow& r, const Weigh&, Group&& group, Pixel&& pixel)
    {
        LONG i = 0;
        if constexpr (B::sourceAlpha && (F::bytes == 3 || (F::bytes == 4 && B::opacity)))
            for (; r.width - i > 4; i += 4)
                group(i);
        for (; i < r.width; ++i)
            pixel(i);
    }

    // Zero source alpha and an empty destination alpha are shortcuts of the 16- and 24-bit
    // members (an empty destination under a constant opacity always is).
    template <class F>
    static constexpr bool compositeShortcuts = F::bytes != 4;
    template <class B, class F>
    static constexpr bool copiesOverEmpty = B::opacity && (!B::sourceAlpha || F::bytes != 4);

    // The source of weight as over the destination's alpha; a composited alpha of 0 leaves both.
    template <class F>
    static void Composite(const BYTE* s, BYTE* d, BYTE* da, DWORD as)
    {
        const DWORD ad = *da;
        const DWORD aPrime = Blend::CompositeAlpha(as, ad);
        if (aPrime == 0)
            return;
        F::Store(d, Blend::Composite<F>(F::Load(s), as, F::Load(d), ad, aPrime));
        *da = static_cast<BYTE>(aPrime);
    }
};

template <>
struct Arithmetic<KvGfxSpanCpu::MMX> {
    // Only the 24-bit member adds one; the 32-bit member weighs one less than its x87 twin.
    template <class F>
    static DWORD OpacityWeight(DWORD opacity)
    {
        return F::bytes == 3 ? opacity + 1 : opacity;
    }

    // An opaque 32-bit pixel goes through the lanes at weight 256, keeping the fourth byte.
    template <class F>
    static constexpr bool opaqueCopies = F::bytes != 4;

    template <class F>
    static bool Transparent(DWORD, DWORD w)
    {
        return w == 0;
    }

    template <class F>
    static void Blend(const BYTE* s, BYTE* d, DWORD w)
    {
        Lanes::LanePixel<F>(s, d, w);
    }

    // alpha: the group's four source alpha bytes, null where the behaviour reads none.
    template <class F, class Weigh, class Pixel>
    static void BlendFour(const KvGfxBlitRow& r, LONG i, const BYTE* alpha, const Weigh& weigh, Pixel&&)
    {
        const BYTE* s = r.source + i * F::bytes;
        BYTE* d = r.destination + i * F::bytes;
        if constexpr (F::bytes == 2) {
            DWORD w[4];
            for (int k = 0; k < 4; ++k)
                w[k] = weigh(alpha[k]);
            Lanes::BlendBlock<F>(s, d, w);
        } else {
            Lanes::BlendGroup<F>(s, d, weigh.Four(alpha));
        }
    }

    template <class B, class F, class Weigh, class Group, class Pixel>
    static void BlendRow(const KvGfxBlitRow& r, const Weigh& weigh, Group&& group, Pixel&& pixel)
    {
        LONG i = 0;
        if constexpr (F::bytes == 4) {
            for (; r.width - i >= 4; i += 4)
                group(i);
        } else if constexpr (!B::sourceAlpha) {
            // Every byte of a 24-bit row has the one weight: the row blends as bytes.
            if constexpr (F::bytes == 3)
                i = Lanes::BlendUniformBytes24(r.source, r.destination, r.width, weigh(0));
        } else {
            while (i < r.width && (reinterpret_cast<uintptr_t>(r.destination + i * F::bytes) & 7) != 0)
                pixel(i++);
            constexpr LONG minBlock = F::bytes == 3 && B::opacity ? 4 : 5;
            if (r.width - i >= minBlock)
                for (; r.width - i >= 4; i += 4)
                    group(i);
        }
        for (; i < r.width; ++i)
            pixel(i);
    }

    template <class F>
    static constexpr bool compositeShortcuts = true;
    template <class B, class F>
    static constexpr bool copiesOverEmpty = true;

    // Channels as 8-bit values, the destination scaled by its alpha, the new alpha
    // 255 - (255 - as)(255 - ad) / 256, and the division through the reciprocal table shifted by
    // 8 and cut to a byte. 16-bit fields drop their widened low bits again.
    template <class F>
    static void Composite(const BYTE* s, BYTE* d, BYTE* da, DWORD as)
    {
        const DWORD ad = *da;
        const DWORD sp = F::Load(s), dp = F::Load(d);
        const DWORD aOut = 255 - (((255 - as) * (255 - ad)) >> 8);
        const DWORD recip = KvGfxReciprocalTable[aOut];
        auto channel = [&](DWORD sc, DWORD dc) {
            const DWORD p = (sc * as + ((dc * ad) >> 8) * (255 - as)) >> 8;
            return aOut == 255 ? p : ((p * recip) >> 8) & 0xFF;
        };
        F::Store(d, F::Pack8(channel(F::Red8(sp), F::Red8(dp)), channel(F::Green8(sp), F::Green8(dp)), channel(F::Blue8(sp), F::Blue8(dp))));
        *da = static_cast<BYTE>(aOut);
    }
};

}  // namespace KvGfxBlitSpanArithmetic
