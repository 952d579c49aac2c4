// The x87 column of the blit table, the reference arithmetic of the family: fields blended in
// place at their own precision, one behaviour per policy below. Where a member has a shortcut of
// its own (the 16-bit members leave alpha-0 pixels alone, the 32-bit composites have none), the
// policy says so by format.
#include <cstring>

#include "KvGfxLib2/spans/blit/KvGfxBlitSpan.h"
#include "KvGfxLib2/spans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxLib2/spans/core/KvGfxSpanBlend.h"
#include "KvGfxLib2/spans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;
namespace Blend = KvGfxSpanBlend;

// True for the two-byte formats; the policies below test it at compile time to choose the alpha-0
// rule and the scale of the weight.
template <class F>
constexpr bool kSixteenBit = F::bytes == 2;

// Moves the raw bytes without unpacking fields, so in a 32-bit format the fourth byte comes over
// from the source as well.
template <class F>
inline void CopyPixel(const BYTE* s, BYTE* d)
{
    memcpy(d, s, F::bytes);
}

// Blends in place, with w as the weight of the source. Callers pass different scales: a plain
// alpha up to 255, or an opacity plus one.
template <class F>
inline void BlendPixel(const BYTE* s, BYTE* d, DWORD w)
{
    F::Store(d, Blend::Linear<F>(F::Load(s), F::Load(d), w));
}

// The source of weight as over the destination's alpha; a composited alpha of 0 leaves both.
template <class F>
inline void CompositePixel(const BYTE* s, BYTE* d, BYTE* da, DWORD as)
{
    // Read before anything is stored, because both the new alpha and the colour composite need the
    // old destination alpha.
    const DWORD ad = *da;
    const DWORD aPrime = Blend::CompositeAlpha(as, ad);
    // Leaving here also means Composite is never given a new alpha of 0.
    if (aPrime == 0)
        return;
    F::Store(d, Blend::Composite<F>(F::Load(s), as, F::Load(d), ad, aPrime));
    *da = static_cast<BYTE>(aPrime);
}

// The arguments carry the opacity inverted: an inverseOpacity of 55 gives 200, and 0 gives the
// full 255.
inline DWORD Opacity(const KvGfxBlitSpanArgs* a) { return DWORD(255 - a->inverseOpacity); }

struct SrcAlpha {
    template <class F>
    static void Pixel(const KvGfxBlitRow& r, LONG i)
    {
        // An alpha of 255 copies the pixel exactly instead of going through the blend. An alpha of
        // 0 is skipped in 16-bit formats only; the others still blend it with weight 0.
        const DWORD as = r.sourceAlpha[i];
        if (as == 255)
            CopyPixel<F>(r.source + i * F::bytes, r.destination + i * F::bytes);
        else if (!kSixteenBit<F> || as != 0)
            BlendPixel<F>(r.source + i * F::bytes, r.destination + i * F::bytes, as);
    }

    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        // The two flags say which alpha planes the row function reads, the source's and then the
        // destination's; they must match the planes used in the body.
        KvGfxBlitRows<true, false>(a, [](const KvGfxBlitRow& r) {
            LONG i = 0;
            if constexpr (F::bytes == 3) {
                // Transparent and opaque groups of four pass without arithmetic; a mixed
                // group sends the next four pixels one by one.
                while (r.width - i > 4) {
                    // Four alpha bytes are tested in one load. Only all-zero and all-ones are
                    // looked for, so byte order does not matter.
                    const DWORD group = Load32(r.sourceAlpha + i);
                    if (group == 0) {
                        i += 4;
                    } else if (group == 0xFFFFFFFFu) {
                        // Four pixels of three bytes each.
                        memcpy(r.destination + i * 3, r.source + i * 3, 12);
                        i += 4;
                    } else {
                        // This loop advances the outer i itself, so the group must not be stepped
                        // again afterwards.
                        for (const LONG end = i + 4; i < end; ++i)
                            Pixel<F>(r, i);
                    }
                }
            }
            // Takes whole rows of the other formats and the last one to four pixels of a 24-bit
            // row. With a width of 8, the group loop stops at i = 4, since 8 - 4 is not above 4.
            for (; i < r.width; ++i)
                Pixel<F>(r, i);
        });
    }
};

struct SrcDstAlpha {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        KvGfxBlitRows<true, true>(a, [](const KvGfxBlitRow& r) {
            for (LONG i = 0; i < r.width; ++i) {
                const DWORD as = r.sourceAlpha[i];
                const BYTE* s = r.source + i * F::bytes;
                BYTE* d = r.destination + i * F::bytes;
                // Opaque pixels bypass the composite and set the destination alpha to 255.
                // Transparent ones are passed over except in the 32-bit format, where they are
                // composited with weight 0.
                if (as == 255) {
                    CopyPixel<F>(s, d);
                    r.destinationAlpha[i] = 255;
                } else if (as != 0 || F::bytes == 4) {
                    CompositePixel<F>(s, d, r.destinationAlpha + i, as);
                }
            }
        });
    }
};

struct Opacity {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        // The global qualifier reaches the function, since inside this struct the plain name means
        // the struct. An opacity of 200 weighs 200 in 16-bit formats and 201 in the others.
        const DWORD w = kSixteenBit<F> ? ::Opacity(a) : ::Opacity(a) + 1;
        KvGfxBlitRows<false, false>(a, [w](const KvGfxBlitRow& r) {
            for (LONG i = 0; i < r.width; ++i)
                BlendPixel<F>(r.source + i * F::bytes, r.destination + i * F::bytes, w);
        });
    }
};

struct OpacitySrcAlpha {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        // With the added one, full opacity gives 256, and (as * 256) >> 8 returns the source alpha
        // unchanged. At opacity 128, an alpha of 128 becomes (128 * 129) >> 8 = 64.
        const DWORD scale = ::Opacity(a) + 1;
        KvGfxBlitRows<true, false>(a, [scale](const KvGfxBlitRow& r) {
            auto pixel = [&](LONG i) {
                const DWORD as = r.sourceAlpha[i];
                // The test is on the source alpha, not the scaled weight, so a small alpha whose
                // weight rounds down to 0 is still blended.
                if (!kSixteenBit<F> || as != 0)
                    BlendPixel<F>(r.source + i * F::bytes, r.destination + i * F::bytes, (as * scale) >> 8);
            };
            LONG i = 0;
            if constexpr (!kSixteenBit<F>) {
                while (r.width - i > 4) {
                    // Only transparent groups are skipped. Opaque ones have no copy shortcut here,
                    // because the constant opacity still has to weigh them.
                    if (Load32(r.sourceAlpha + i) == 0) {
                        i += 4;
                        continue;
                    }
                    for (const LONG end = i + 4; i < end; ++i)
                        pixel(i);
                }
            }
            for (; i < r.width; ++i)
                pixel(i);
        });
    }
};

struct OpacitySrcDstAlpha {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        const DWORD scale = ::Opacity(a) + 1;
        KvGfxBlitRows<true, true>(a, [scale](const KvGfxBlitRow& r) {
            for (LONG i = 0; i < r.width; ++i) {
                const DWORD as = r.sourceAlpha[i];
                const DWORD weight = (as * scale) >> 8;
                const BYTE* s = r.source + i * F::bytes;
                BYTE* d = r.destination + i * F::bytes;
                // The 24-bit and 16-bit formats pass over transparent source pixels and fill an
                // empty destination with the source colour whole, keeping the weight as its alpha.
                // The 32-bit format composites every pixel.
                if constexpr (F::bytes != 4) {
                    if (as == 0)
                        continue;
                    if (r.destinationAlpha[i] == 0) {
                        CopyPixel<F>(s, d);
                        r.destinationAlpha[i] = static_cast<BYTE>(weight);
                        continue;
                    }
                }
                CompositePixel<F>(s, d, r.destinationAlpha + i, weight);
            }
        });
    }
};

// No source alpha is read, so one weight serves the whole call. The test for an empty destination
// applies in every format, unlike in OpacitySrcDstAlpha.
struct OpacityDstAlpha {
    template <class F>
    static void Run(const KvGfxBlitSpanArgs* a)
    {
        const DWORD weight = ::Opacity(a) + 1;
        KvGfxBlitRows<false, true>(a, [weight](const KvGfxBlitRow& r) {
            for (LONG i = 0; i < r.width; ++i) {
                const BYTE* s = r.source + i * F::bytes;
                BYTE* d = r.destination + i * F::bytes;
                if (r.destinationAlpha[i] == 0) {
                    CopyPixel<F>(s, d);
                    r.destinationAlpha[i] = static_cast<BYTE>(weight);
                } else {
                    CompositePixel<F>(s, d, r.destinationAlpha + i, weight);
                }
            }
        });
    }
};

}  // namespace

// The cpu token is pasted into the macro name, so each line of the routine list selects the
// definition macro for its own processor.
#define KV_GFX_DEFINE_X87(name, behaviour, format, cpu) KV_GFX_BLIT_SPAN_DEFINE_X87_##cpu(name, behaviour, format)
KV_GFX_BLIT_SPAN_ROUTINES(KV_GFX_DEFINE_X87)
#undef KV_GFX_DEFINE_X87
