/*
 * Combines a source with a destination row by row, weighted by the source's alpha plane m. The
 * public functions pick a pixel format for a shared template or, in the paletted cases, check the
 * record's two tables and do the work themselves. Each hands a row function to KvGfxBlitRows,
 * which supplies the source, destination and alpha pointers. Pixels of m = 0 are left alone and
 * those of m = 255 copied before any blending, except inside mixed groups of the MMX blends and in
 * the dither, which converts any non-zero m alike.
 */
#include "KvGfxSpans/plane/KvGfxPlaneMaskBlit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "KvGfxSpans/blit/KvGfxBlitSpanWalk.h"
#include "KvGfxSpans/core/KvGfxSpanBlend.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;
namespace Blend = KvGfxSpanBlend;

// (s * (m + 1) + d * (255 - m)) >> 8 per field: the linear blend at weight m + 1.
template <class F>
inline void MixPixel(const BYTE* s, BYTE* d, DWORD m)
{
    // MaskPixel has already taken out 0 and 255, so the weight lies between 2 and 255. At m = 127
    // it is 128, and a field of 31 over 0 becomes 31 * 128 >> 8 = 15.
    F::Store(d, Blend::Linear<F>(F::Load(s), F::Load(d), m + 1));
}

template <class F>
inline void MaskPixel(const KvGfxBlitRow& r, LONG i)
{
    const DWORD m = r.sourceAlpha[i];
    if (m == 255)
        memcpy(r.destination + i * F::bytes, r.source + i * F::bytes, F::bytes);
    else if (m != 0)
        MixPixel<F>(r.source + i * F::bytes, r.destination + i * F::bytes, m);
}

// The group shortcuts of four alpha bytes: true when the group is all 0 (nothing to do) or all
// 255 (copied here).
template <class F>
inline bool PassOrCopyGroup(const KvGfxBlitRow& r, LONG i)
{
    // Four alpha bytes are read at once, so the caller must have at least four pixels left at i.
    const DWORD group = Load32(r.sourceAlpha + i);
    if (group == 0)
        return true;
    if (group != 0xFFFFFFFFu)
        return false;
    memcpy(r.destination + i * F::bytes, r.source + i * F::bytes, 4 * F::bytes);
    return true;
}

template <class F>
void MaskBlendX87(const KvGfxBlitSpanArgs* args)
{
    KvGfxBlitRows<true, false>(args, [](const KvGfxBlitRow& r) {
        LONG i = 0;
        // The last one to four pixels go singly. Grouping changes only the speed here, since mixed
        // groups fall back to MaskPixel.
        for (; r.width - i > 4; i += 4)
            if (!PassOrCopyGroup<F>(r, i))
                for (LONG k = i; k < i + 4; ++k)
                    MaskPixel<F>(r, k);
        for (; i < r.width; ++i)
            MaskPixel<F>(r, i);
    });
}

// Quad receives source, destination and weights with one 16-bit lane per pixel. Eight bytes must
// hold four pixels, so F has to be a 2-byte format.
template <class F, ULONGLONG (*Quad)(ULONGLONG, ULONGLONG, ULONGLONG)>
void MaskBlendMMX(const KvGfxBlitSpanArgs* args)
{
    KvGfxBlitRows<true, false>(args, [](const KvGfxBlitRow& r) {
        for (LONG i = 0; i < r.width;) {
            BYTE* d = r.destination + i * F::bytes;
            // Single pixels are done until the destination reaches a multiple of 8: an address 2
            // past one needs three.
            if ((reinterpret_cast<uintptr_t>(d) & 7) != 0 || r.width - i <= 4) {
                MaskPixel<F>(r, i++);
                continue;
            }
            if (!PassOrCopyGroup<F>(r, i)) {
                ULONGLONG sq, dq, wq = 0;
                memcpy(&sq, r.source + i * F::bytes, 8);
                memcpy(&dq, d, 8);
                // Each weight needs a 16-bit lane, because alpha 255 becomes 256 and no longer
                // fits a byte.
                for (int k = 0; k < 4; ++k)
                    wq |= ULONGLONG(r.sourceAlpha[i + k] + 1u) << (16 * k);
                const ULONGLONG out = Quad(sq, dq, wq);
                memcpy(d, &out, 8);
            }
            i += 4;
        }
    });
}

// The 8-bit channels of a 5-5-5 colour.
inline void Channels555(DWORD c, LONG& r, LONG& g, LONG& b)
{
    r = LONG(Pixel555::Red8(c));
    g = LONG(Pixel555::Green8(c));
    b = LONG(Pixel555::Blue8(c));
}

template <class F>
void MaskOver(const KvGfxBlitSpanArgs* args)
{
    constexpr DWORD extra = F::bytes == 3 ? 1 : 0;
    KvGfxBlitRows<true, true>(args, [](const KvGfxBlitRow& r) {
        for (LONG i = 0; i < r.width; ++i) {
            const DWORD m = r.sourceAlpha[i];
            if (m == 0)
                continue;
            const BYTE* s = r.source + i * F::bytes;
            BYTE* d = r.destination + i * F::bytes;
            BYTE& da = r.destinationAlpha[i];
            // With nothing underneath, the source colour is taken whole and its partial strength
            // is kept in da alone.
            if (m == 255 || da == 0) {
                memcpy(d, s, F::bytes);
                da = BYTE(m);
                continue;
            }
            // Uses the old da, so it must come before da is updated. With m = 127 and da = 127 a
            // 16-bit pixel gets 128 * 256 / 255 = 128, and da becomes 127 + 64 = 191. The new da
            // cannot pass 255.
            const DWORD w = ((m + 1) * 256) / (m + 1 + extra + da);
            F::Store(d, Blend::Linear<F>(F::Load(s), F::Load(d), w));
            da = BYTE(m + (((255 - m) * da + 255) >> 8));
        }
    });
}

}  // namespace

void BlitSpanMaskBlend8Palette(const KvGfxBlitSpanArgs* args)
{
    const WORD* colours = args->paletteTo555;
    const BYTE* inverse = args->inverse555;
    if (!colours || !inverse)
        return;
    KvGfxBlitRows<true, false>(args, [=](const KvGfxBlitRow& r) {
        for (LONG i = 0; i < r.width; ++i) {
            const DWORD m = r.sourceAlpha[i];
            if (m == 255)
                r.destination[i] = r.source[i];
            else if (m != 0)
                r.destination[i] = inverse[Blend::Linear<Pixel555>(colours[r.source[i]], colours[r.destination[i]], m + 1)];
        }
    });
}

void BlitSpanMaskBlend555X87(const KvGfxBlitSpanArgs* args) { MaskBlendX87<Pixel555>(args); }
void BlitSpanMaskBlend565X87(const KvGfxBlitSpanArgs* args) { MaskBlendX87<Pixel565>(args); }
void BlitSpanMaskBlend555MMX(const KvGfxBlitSpanArgs* args) { MaskBlendMMX<Pixel555, BlendQuad555MMX>(args); }
void BlitSpanMaskBlend565MMX(const KvGfxBlitSpanArgs* args) { MaskBlendMMX<Pixel565, BlendQuad565MMX>(args); }

void BlitSpanMaskDither24To8(const KvGfxBlitSpanArgs* args)
{
    const WORD* colours = args->paletteTo555;
    const BYTE* inverse = args->inverse555;
    if (!colours || !inverse)
        return;
    KvGfxBlitRows<true, false>(args, [=](const KvGfxBlitRow& r) {
        LONG er = 0, eg = 0, eb = 0;
        const BYTE* s = r.source;
        for (LONG i = 0; i < r.width; ++i, s += 3) {
            if (r.sourceAlpha[i] == 0) {
                er = eg = eb = 0;
                continue;
            }
            const LONG red = std::clamp<LONG>(s[2] + er, 0, 255);
            const LONG green = std::clamp<LONG>(s[1] + eg, 0, 255);
            const LONG blue = std::clamp<LONG>(s[0] + eb, 0, 255);
            // The clamps above keep each field within 0..31, so the index is at most 32767 and the
            // table needs 32768 entries.
            const BYTE index = inverse[(red >> 3) << 10 | (green >> 3) << 5 | blue >> 3];
            r.destination[i] = index;
            LONG pr, pg, pb;
            Channels555(colours[index], pr, pg, pb);
            // The error is measured from the clamped value, and the division truncates towards
            // zero. A red of 100 shown as 90 carries 5 to the next pixel; the other half is
            // dropped.
            er = (red - pr) / 2;
            eg = (green - pg) / 2;
            eb = (blue - pb) / 2;
        }
    });
}

void BlitSpanMaskOver555X87(const KvGfxBlitSpanArgs* args) { MaskOver<Pixel555>(args); }
void BlitSpanMaskOver565X87(const KvGfxBlitSpanArgs* args) { MaskOver<Pixel565>(args); }
void BlitSpanMaskOver24X87(const KvGfxBlitSpanArgs* args) { MaskOver<Pixel24>(args); }
