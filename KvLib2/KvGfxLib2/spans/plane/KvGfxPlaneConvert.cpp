// The MMX members of the colour-key and colour-range families give the x87 bytes (the lanes only
// change how many pixels a step takes), so both are the same description here. The threshold
// ramp's MMX member rounds its ramp differently and is a description of its own.
#include "KvGfxLib2/spans/plane/KvGfxPlaneConvert.h"

#include <algorithm>
#include <cstring>

#include "KvGfxLib2/spans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;

// Walks a rectangle row by row and derives one plane from others: masks from colour, ramps from
// alpha, or 32-bit pixels from a colour surface and an alpha plane. Two row walkers take a lambda
// that handles a single row, and the remaining routines run the same loop themselves. Row starts
// come from GetPixelAddress, so only the steps within a row are worked out here. An empty or
// reversed rectangle ends a routine before an address is taken, which keeps later widths and
// memset sizes above zero. Nothing is clipped: the rectangle must already lie inside the surfaces.
inline bool Empty(const KvRect* r) { return r->right <= r->left || r->bottom <= r->top; }

// Calls fn(sourceRow, maskRow, width) for every row of the rectangle.
template <class Fn>
inline void ForEachRow(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, Fn&& fn)
{
    // Past this test the width passed to fn is at least 1, so the row lambdas need no check of
    // their own.
    if (Empty(rect))
        return;
    // The address is asked for again on every row, so no pitch or row direction is assumed between
    // one row and the next.
    for (LONG y = rect->top; y < rect->bottom; ++y)
        fn(source->GetPixelAddress(rect->left, y), mask->GetPixelAddress(rect->left, y), rect->right - rect->left);
}

// Carries only what ColourKeyMask needs, a size and a load. It has no channel accessors, so it
// can't stand in for F in ColourRangeMask; palette indices take their own routine below.
struct Pixel8 {
    static constexpr int bytes = 1;
    static DWORD Load(const BYTE* p) { return *p; }
};
// One type serves both 16-bit layouts because a key compares raw bits. The key must therefore be
// packed as the surface is: full red is 0xF800 in 565 but 0x7C00 in 555.
struct Pixel16 {
    static constexpr int bytes = 2;
    static DWORD Load(const BYTE* p) { return Load16(p); }
};

// The key is compared as given, with no masking to the depth of F. On an 8-bit source a key of
// 0x105 matches no pixel, not even index 5, and the whole rectangle becomes 255.
template <class F>
void ColourKeyMask(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key)
{
    // The source moves by F::bytes a pixel while the mask is indexed by pixel, so the mask must
    // hold one byte per pixel whatever the source depth.
    ForEachRow(source, mask, rect, [key](const BYTE* s, BYTE* m, LONG width) {
        for (LONG i = 0; i < width; ++i, s += F::bytes)
            m[i] = F::Load(s) == key ? 0 : 255;
    });
}

// A COLORREF keeps red in its low byte, then green, then blue; the top byte is ignored. A low of
// 0x00102030 asks for red of at least 0x30, green 0x20 and blue 0x10. If one channel's low bound
// exceeds its high bound, no pixel is in range and the mask is 255 throughout.
inline bool InRange(DWORD r, DWORD g, DWORD b, COLORREF low, COLORREF high)
{
    return r >= (low & 0xFF) && r <= (high & 0xFF) && g >= ((low >> 8) & 0xFF) && g <= ((high >> 8) & 0xFF) && b >= ((low >> 16) & 0xFF) &&
           b <= ((high >> 16) & 0xFF);
}

// Works on the channels that F extracts instead of the stored bits, so bounds are given as
// COLORREF values for each format and need no packing, unlike a colour key.
template <class F>
void ColourRangeMask(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high)
{
    ForEachRow(source, mask, rect, [=](const BYTE* s, BYTE* m, LONG width) {
        for (LONG i = 0; i < width; ++i, s += F::bytes) {
            const DWORD p = F::Load(s);
            m[i] = InRange(F::Red8(p), F::Green8(p), F::Blue8(p), low, high) ? 0 : 255;
        }
    });
}

// Copies both thresholds and fixes the two end values once per call. hiOut doubles as the XOR mask
// that flips the slope: 0 leaves a value v as it is, 255 turns it into 255 - v.
struct Ramp {
    LONG low, high;
    DWORD loOut, hiOut;
    Ramp(const LONG* lo, const LONG* hi, bool invert) : low(*lo), high(*hi), loOut(invert ? 0 : 255), hiOut(invert ? 255 : 0) {}

    // The rules in their order, so that high <= low needs no division.
    BYTE Pixel(LONG s) const
    {
        // With low 200 and high 100, a sample of 150 stops here and one of 100 stops at the next
        // test, so the division is never reached with a zero or negative range.
        if (s > high)
            return BYTE(hiOut);
        if (s < low)
            return BYTE(loOut);
        // Only low <= s < high gets here. With low 64 and high 192, a sample of 128 gives 64 * 256
        // / 128 = 128, or 127 inverted. At s == low the quotient is 256, which the clamp brings to
        // 255; without it the byte would wrap to 0.
        if (s < high)
            return BYTE(DWORD(std::clamp<LONG>(((high - s) * 256) / (high - low), 0, 255)) ^ hiOut);
        // Left for s == high, which joins the samples above it.
        return BYTE(hiOut);
    }
};

// The rectangle is in destination coordinates and only the source is shifted: with left 10 and
// offset x 4, reading starts at source column 6. The shifted rectangle must lie inside the source.
// Both the parameters and fn take the destination first, the reverse of ForEachRow.
template <class RowFn>
void ForEachRampRow(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect, RowFn&& fn)
{
    if (Empty(rect))
        return;
    for (LONG y = rect->top; y < rect->bottom; ++y)
        fn(dest->GetPixelAddress(rect->left, y), source->GetPixelAddress(rect->left - offset->x, y - offset->y), rect->right - rect->left);
}

}  // namespace

void ColourKeyMask8X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, DWORD key) { ColourKeyMask<Pixel8>(s, m, r, key); }
void ColourKeyMask16X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, DWORD key) { ColourKeyMask<Pixel16>(s, m, r, key); }
void ColourKeyMask24X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, DWORD key) { ColourKeyMask<Pixel24>(s, m, r, key); }
void ColourKeyMask32X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, DWORD key) { ColourKeyMask<Pixel32>(s, m, r, key); }
void ColourKeyMask32MMX(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, DWORD key) { ColourKeyMask<Pixel32>(s, m, r, key); }

// The bounds are tested against the palette colour and not the index, so two indices of equal
// colour give the same mask value. The palette needs an entry for every index that occurs in the
// rectangle; RGBQUAD stores blue first, hence the access by field name.
void ColourRangeMask8X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high,
                         const RGBQUAD* palette)
{
    ForEachRow(source, mask, rect, [=](const BYTE* s, BYTE* m, LONG width) {
        for (LONG i = 0; i < width; ++i) {
            const RGBQUAD& c = palette[s[i]];
            m[i] = InRange(c.rgbRed, c.rgbGreen, c.rgbBlue, low, high) ? 0 : 255;
        }
    });
}
// The two 16-bit layouts need separate members here, since the channels sit at different bits; the
// colour key has one for both.
void ColourRangeMask555X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, COLORREF lo, COLORREF hi) { ColourRangeMask<Pixel555>(s, m, r, lo, hi); }
void ColourRangeMask565X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, COLORREF lo, COLORREF hi) { ColourRangeMask<Pixel565>(s, m, r, lo, hi); }
void ColourRangeMask24X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, COLORREF lo, COLORREF hi) { ColourRangeMask<Pixel24>(s, m, r, lo, hi); }
void ColourRangeMask32X87(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, COLORREF lo, COLORREF hi) { ColourRangeMask<Pixel32>(s, m, r, lo, hi); }
void ColourRangeMask32MMX(const KvGfxSurfaceDib* s, KvGfxSurfaceDib* m, const KvRect* r, COLORREF lo, COLORREF hi) { ColourRangeMask<Pixel32>(s, m, r, lo, hi); }

void FillMaskRect(KvGfxSurfaceDib* mask, const KvRect* rect, BYTE value)
{
    if (Empty(rect))
        return;
    const LONG width = rect->right - rect->left;
    // Any depth other than 1 is filled as one byte per pixel, with value written unchanged.
    if (mask->GetBitCount() != 1) {
        for (LONG y = rect->top; y < rect->bottom; ++y)
            memset(mask->GetPixelAddress(rect->left, y), value, size_t(width));
        return;
    }
    // For 1-bit masks a value such as 1 or 128 counts as set, so the whole-byte fill must be 0xFF
    // to agree with the single-bit steps.
    const BYTE whole = value ? 0xFF : 0x00;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        int bit;
        // This overload also reports the bit of the first pixel within its byte, as a row may
        // begin in the middle of one.
        BYTE* p = mask->GetPixelAddress(rect->left, y, bit);
        LONG left = width;
        while (left > 0) {
            // A row of 14 pixels starting at bit 2 takes three single steps to the byte boundary,
            // one whole byte here, then three single steps at bits 7, 6 and 5. After the memset
            // fewer than 8 pixels are left, so this branch runs at most once a row.
            if (bit == 7 && left >= 8) {
                // Whole bytes from a byte boundary (the word steps of the original are bytes
                // four at a time, with the same result).
                const LONG bytes = left / 8;
                memset(p, whole, size_t(bytes));
                p += bytes;
                left -= bytes * 8;
                continue;
            }
            // Changes a single bit, so pixels that share the byte but lie outside the rectangle
            // keep their value.
            if (value)
                *p = BYTE(*p | (1u << bit));
            else
                *p = BYTE(*p & ~(1u << bit));
            --left;
            // Pixels run from bit 7 down to bit 0, so the leftmost pixel is the high bit.
            if (--bit < 0) {
                bit = 7;
                ++p;
            }
        }
    }
}

// Stops at the first shared pixel, and reads both planes at the same coordinates. Any non-zero
// byte counts, however small.
bool MasksOverlap(const KvGfxSurfaceDib* a, const KvGfxSurfaceDib* b, const KvRect* rect)
{
    if (Empty(rect))
        return false;
    const LONG width = rect->right - rect->left;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* pa = a->GetPixelAddress(rect->left, y);
        const BYTE* pb = b->GetPixelAddress(rect->left, y);
        LONG i = 0;
        // Two non-zero words are only a hint: 1,0,0,0 against 0,1,0,0 passes the word test but
        // shares no pixel, so the bytes decide. The strict > leaves the last one to four pixels of
        // a row to the loop below.
        for (; width - i > 4; i += 4)
            if (Load32(pa + i) != 0 && Load32(pb + i) != 0)
                for (int k = 0; k < 4; ++k)
                    if (pa[i + k] && pb[i + k])
                        return true;
        for (; i < width; ++i)
            if (pa[i] && pb[i])
                return true;
    }
    return false;
}

// The thresholds are read once, before the rows, and every pixel goes through Ramp::Pixel, so a
// result depends on the sample alone.
void AlphaThresholdRamp8(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect, const LONG* low,
                         const LONG* high, bool invert)
{
    const Ramp ramp(low, high, invert);
    ForEachRampRow(dest, source, offset, rect, [&](BYTE* d, const BYTE* s, LONG width) {
        for (LONG i = 0; i < width; ++i)
            d[i] = ramp.Pixel(s[i]);
    });
}

// Four pixels a step: groups wholly above high or wholly at or below low are written without
// arithmetic; other groups use a 4096-based step, which rounds the ramp differently from the
// per-pixel division and carries it on below low until it reaches 255.
void AlphaThresholdRamp8MMX(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect, const LONG* low,
                            const LONG* high, bool invert)
{
    const Ramp ramp(low, high, invert);
    // Equal thresholds get 0 to avoid dividing by zero. The step is truncated before it is
    // multiplied: for a range of 100 it is 40, so a sample 50 below high gives 50 * 40 >> 4 = 125,
    // where Ramp::Pixel gives 128. For a range of 128 the step is exactly 32 and both give 128.
    const LONG step = ramp.high == ramp.low ? 0 : 4096 / (ramp.high - ramp.low);
    ForEachRampRow(dest, source, offset, rect, [&](BYTE* d, const BYTE* s, LONG width) {
        LONG i = 0;
        for (; width - i >= 4; i += 4) {
            const BYTE* g = s + i;
            if (std::all_of(g, g + 4, [&](BYTE v) { return LONG(v) > ramp.high; })) {
                memset(d + i, int(ramp.hiOut), 4);
            } else if (std::all_of(g, g + 4, [&](BYTE v) { return LONG(v) <= ramp.low; })) {
                memset(d + i, int(ramp.loOut), 4);
            } else {
                for (int k = 0; k < 4; ++k) {
                    // Samples above high in a mixed group are held at 0, which the XOR turns into
                    // hiOut, the same value as in a group wholly above.
                    const LONG above = std::max<LONG>(ramp.high - LONG(g[k]), 0);
                    // A falling ramp (high below low) is clamped at 0 rather than wrapped.
                    d[i + k] = BYTE(DWORD(std::clamp<LONG>((above * step) >> 4, 0, 255)) ^ ramp.hiOut);
                }
            }
        }
        // The last one to three pixels of a row use the per-pixel division, so an equal sample may
        // come out slightly different here than inside a group of four.
        for (; i < width; ++i)
            d[i] = ramp.Pixel(s[i]);
    });
}

// Copies the three colour bytes in stored order, with no channel swap, and moves the fourth to the
// plane. All three surfaces are addressed at the same coordinates.
void SplitAlpha32To24(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest24, KvGfxSurfaceDib* alpha8, const KvRect* rect)
{
    if (Empty(rect))
        return;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* s = source32->GetPixelAddress(rect->left, y);
        BYTE* d = dest24->GetPixelAddress(rect->left, y);
        BYTE* a = alpha8->GetPixelAddress(rect->left, y);
        for (LONG x = rect->left; x < rect->right; ++x, s += 4, d += 3, ++a) {
            memcpy(d, s, 3);
            *a = s[3];
        }
    }
}

void MergeAlphaTo32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect)
{
    if (Empty(rect))
        return;
    // Only 32 is told apart; any other depth is read as 24-bit, three bytes a pixel.
    const bool from32 = colour->GetBitCount() == 32;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* c = colour->GetPixelAddress(rect->left, y);
        const BYTE* a = alpha8->GetPixelAddress(rect->left, y);
        BYTE* d = dest32->GetPixelAddress(rect->left, y);
        // With a 32-bit colour, the plane's alpha arrives intact only if the pixel's fourth byte
        // is 0: 0x0F already there and 0x80 from the plane give 0x8F.
        for (LONG x = rect->left; x < rect->right; ++x, c += from32 ? 4 : 3, ++a, d += 4)
            Store32(d, (from32 ? Load32(c) : Pixel24::Load(c)) | DWORD(*a) << 24);
    }
}

// Takes its channels through the surface's own format record, so one loop serves different colour
// layouts.
void PremultiplyToArgb32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect)
{
    if (Empty(rect))
        return;
    const KvGfxPixelFormat& format = colour->format;
    // Rounds up to whole bytes: 15 and 16 bits give 2, 24 gives 3, 32 gives 4. More than 4 would
    // not fit the DWORD the pixel is copied into.
    const int bytes = (format.bitsPerPixel + 7) / 8;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* c = colour->GetPixelAddress(rect->left, y);
        const BYTE* a = alpha8->GetPixelAddress(rect->left, y);
        BYTE* d = dest32->GetPixelAddress(rect->left, y);
        for (LONG x = rect->left; x < rect->right; ++x, c += bytes, ++a, d += 4) {
            // Cleared for each pixel because the copy fills just the low bytes of a 16- or 24-bit
            // pixel.
            DWORD p = 0;
            memcpy(&p, c, size_t(bytes));
            const DWORD alpha = *a;
            // The product is formed before the shift: 200 at alpha 128 gives 25600 >> 8 = 100. The
            // largest result is 254, so no channel can spill into its neighbour when they are
            // packed below.
            const DWORD r = (format.PixelToRed(p) & 0xFF) * alpha >> 8;
            const DWORD g = (format.PixelToGreen(p) & 0xFF) * alpha >> 8;
            const DWORD b = (format.PixelToBlue(p) & 0xFF) * alpha >> 8;
            // In memory the order is blue, green, red, alpha. The alpha is stored unscaled beside
            // the scaled channels.
            Store32(d, b | g << 8 | r << 16 | alpha << 24);
        }
    }
}
