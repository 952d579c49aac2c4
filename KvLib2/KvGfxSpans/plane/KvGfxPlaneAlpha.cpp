/*
 * Works on the fourth byte of 32-bit pixels and blends such pixels onto surfaces of other depths.
 * The setting and fading functions hand a small per-pixel lambda to ForEachPixel, which walks the
 * rectangle and passes positions relative to its corner. BlendArgb32 instead picks one row routine
 * for the destination format and runs it for each row. Rectangles are half-open and must lie
 * inside their surfaces.
 */
#include "KvGfxSpans/plane/KvGfxPlaneAlpha.h"

#include <algorithm>

#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;

inline bool Empty(const KvRect* r) { return r->right <= r->left || r->bottom <= r->top; }

// The fade of column i and row j of a rectangle w by h.
inline BYTE Fade(LONG i, LONG j, LONG w, LONG h) { return BYTE(std::max<LONG>(0, 255 - (i * 128 / w + j * 128 / h))); }

template <class Pixel>
void ForEachPixel(KvGfxSurfaceDib* plane, const KvRect* rect, int bytes, Pixel&& pixel)
{
    if (Empty(rect))
        return;
    // The address is fetched anew for each row, so the walk relies on pixels being adjacent only
    // within a row.
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        BYTE* p = plane->GetPixelAddress(rect->left, y);
        for (LONG x = rect->left; x < rect->right; ++x, p += bytes)
            pixel(p, x - rect->left, y - rect->top);
    }
}

// One 16-bit field: the 8-bit source channel cut to the field's width, blended with the
// destination's field value.
inline DWORD BlendField(DWORD source8, DWORD dest, DWORD mask, DWORD a)
{
    // The mask must be non-zero and at most 8 bits wide. With mask 0x07E0 the shift is 5 and the
    // width 6, so source 200 becomes 50; at a = 128 over field value 20 the result is 25 + 9 = 34.
    const int shift = __builtin_ctz(mask), width = __builtin_popcount(mask);
    const DWORD s = source8 >> (8 - width), d = (dest & mask) >> shift;
    return ((((s * a) >> 8) + ((d * (255 - a)) >> 8)) << shift) & mask;
}

template <class F>
void BlendArgbRow(const BYTE* s, BYTE* d, LONG width)
{
    for (LONG i = 0; i < width; ++i, s += 4, d += F::bytes) {
        const DWORD src = Load32(s), a = src >> 24;
        // Blending at zero would still alter the pixel: 16-bit fields would lose a step and a
        // fourth byte would be cleared.
        if (a == 0)
            continue;
        const DWORD r = (src >> 16) & 0xFF, g = (src >> 8) & 0xFF, b = src & 0xFF;
        if constexpr (F::bytes == 2) {
            const DWORD dst = F::Load(d);
            F::Store(d, BlendField(r, dst, F::red, a) | BlendField(g, dst, F::green, a) | BlendField(b, dst, F::blue, a));
        } else if (a == 255) {
            // The blend below would turn 255 into 254, so opaque pixels are copied.
            F::Store(d, src & 0xFFFFFF);
        } else {
            const DWORD dst = F::Load(d);
            // The weights add up to 256, so the sum stays within a byte.
            auto channel = [a](DWORD sc, DWORD dc) { return ((sc * a) >> 8) + ((dc * (256 - a)) >> 8); };
            F::Store(d, F::Pack8(channel(r, F::Red8(dst)), channel(g, F::Green8(dst)), channel(b, F::Blue8(dst))));
        }
    }
}

}  // namespace

void BlendArgb32(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest, const KvRect* sourceRect, const KvRect* destRect)
{
    const LONG width = std::min(sourceRect->right - sourceRect->left, destRect->right - destRect->left);
    const LONG height = std::min(sourceRect->bottom - sourceRect->top, destRect->bottom - destRect->top);
    if (width <= 0 || height <= 0)
        return;
    // Choosing the routine once keeps format tests out of the pixel loop.
    auto row = KvGfxGetFormatIndex(dest->format) == Format555   ? BlendArgbRow<Pixel555>
               : KvGfxGetFormatIndex(dest->format) == Format565 ? BlendArgbRow<Pixel565>
               : KvGfxGetFormatIndex(dest->format) == Format24  ? BlendArgbRow<Pixel24>
               : KvGfxGetFormatIndex(dest->format) == Format32  ? BlendArgbRow<Pixel32>
                                                                : nullptr;
    if (!row)
        return;  // no colour layout to blend into
    for (LONG j = 0; j < height; ++j)
        row(source32->GetPixelAddress(sourceRect->left, sourceRect->top + j), dest->GetPixelAddress(destRect->left, destRect->top + j),
            width);
}

void SetAlphaByte32(KvGfxSurfaceDib* plane32, const KvRect* rect, BYTE value)
{
    ForEachPixel(plane32, rect, 4, [value](BYTE* p, LONG, LONG) { p[3] = value; });
}

void AlphaFadeRamp32(KvGfxSurfaceDib* plane32, const KvRect* rect)
{
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    // Fade divides by w and h, which is sound because ForEachPixel returns before calling it on an
    // empty rectangle. In a 4 by 4 rectangle the last pixel gets 255 - (96 + 96) = 63.
    ForEachPixel(plane32, rect, 4, [=](BYTE* p, LONG i, LONG j) { p[3] = Fade(i, j, w, h); });
}

void AlphaFadeRamp8(KvGfxSurfaceDib* plane8, const KvRect* rect, bool andOld)
{
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    // ANDing mixes bits, not levels: 0xF0 with a fade of 63 leaves 0x30.
    ForEachPixel(plane8, rect, 1, [=](BYTE* p, LONG i, LONG j) { *p = andOld ? BYTE(*p & Fade(i, j, w, h)) : Fade(i, j, w, h); });
}

void ExtractAlpha32To8(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest8, const KvRect* rect)
{
    if (Empty(rect))
        return;
    // Both surfaces are addressed with the same coordinates.
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* s = source32->GetPixelAddress(rect->left, y);
        BYTE* d = dest8->GetPixelAddress(rect->left, y);
        for (LONG x = rect->left; x < rect->right; ++x, s += 4)
            *d++ = s[3];
    }
}
