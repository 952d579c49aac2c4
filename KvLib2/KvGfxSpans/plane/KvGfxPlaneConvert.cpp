// The MMX members of the colour-key and colour-range families give the x87 bytes (the lanes only
// change how many pixels a step takes), so both are the same description here. The threshold
// ramp's MMX member rounds its ramp differently, which its description says by processor.
#include "KvGfxSpans/plane/KvGfxPlaneConvert.h"

#include <algorithm>
#include <cstring>

#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

namespace {

using namespace KvGfxSpanFormat;

// Right and bottom are exclusive, so equal or crossed edges hold no pixels. The row routines test
// this first: a negative width passed on to memset as a size_t would become a huge length.
inline bool Empty(const KvRect* r) { return r->right <= r->left || r->bottom <= r->top; }

// Calls fn(sourceRow, maskRow, width) for every row of the rectangle.
template <class Fn>
inline void ForEachRow(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, Fn&& fn)
{
    // No pixel address is asked for when the rectangle is empty, so its corner may then lie
    // outside the surfaces.
    if (Empty(rect))
        return;
    for (LONG y = rect->top; y < rect->bottom; ++y)
        fn(source->GetPixelAddress(rect->left, y), mask->GetPixelAddress(rect->left, y), rect->right - rect->left);
}

// The processor tag of the colour-key and colour-range slots changes nothing.
template <class F, class Cpu>
void ColourKeyMask(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key)
{
    // The key is compared with the loaded pixel as it stands, without conversion from a COLORREF,
    // so the caller must supply it in the surface's own pixel layout (for an 8-bit surface, the
    // palette index).
    ForEachRow(source, mask, rect, [key](const BYTE* s, BYTE* m, LONG width) {
        for (LONG i = 0; i < width; ++i, s += F::bytes)
            m[i] = F::Load(s) == key ? 0 : 255;
    });
}

// A COLORREF holds red in its lowest byte, then green, then blue: a low bound of 0x00102030 asks
// for red >= 0x30, green >= 0x20 and blue >= 0x10. A channel whose low bound is above its high
// bound matches nothing, so the whole mask becomes 255.
inline bool InRange(DWORD r, DWORD g, DWORD b, COLORREF low, COLORREF high)
{
    return r >= (low & 0xFF) && r <= (high & 0xFF) && g >= ((low >> 8) & 0xFF) && g <= ((high >> 8) & 0xFF) && b >= ((low >> 16) & 0xFF) &&
           b <= ((high >> 16) & 0xFF);
}

template <class F, class Cpu>
void ColourRangeMask(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high,
                     const RGBQUAD* palette)
{
    // One-byte pixels are palette indices without colour fields, so their channels come from the
    // palette; the other formats take them from the pixel itself.
    if constexpr (F::bytes == 1) {
        // The mask keeps its old contents here and the caller gets no sign of it, so it must not
        // read the mask as a result.
        if (!palette)
            return;
        ForEachRow(source, mask, rect, [=](const BYTE* s, BYTE* m, LONG width) {
            for (LONG i = 0; i < width; ++i) {
                // The index is not checked against a palette size, so the palette must have an
                // entry for each index that occurs in the rectangle.
                const RGBQUAD& c = palette[s[i]];
                m[i] = InRange(c.rgbRed, c.rgbGreen, c.rgbBlue, low, high) ? 0 : 255;
            }
        });
    } else {
        ForEachRow(source, mask, rect, [=](const BYTE* s, BYTE* m, LONG width) {
            for (LONG i = 0; i < width; ++i, s += F::bytes) {
                const DWORD p = F::Load(s);
                m[i] = InRange(F::Red8(p), F::Green8(p), F::Blue8(p), low, high) ? 0 : 255;
            }
        });
    }
}

// The bounds and end values of one threshold ramp, read from the caller's pointers once, so
// changes made to them during a run have no effect. The falling ramp is computed once and XORed
// with hiOut: with invert that is 255, and v ^ 255 equals 255 - v.
struct Ramp {
    LONG low, high;
    DWORD loOut, hiOut;
    Ramp(const LONG* lo, const LONG* hi, bool invert) : low(*lo), high(*hi), loOut(invert ? 0 : 255), hiOut(invert ? 255 : 0) {}

    // The rules in their order, so that high <= low needs no division.
    BYTE Pixel(LONG s) const
    {
        // With high below low, a value between them stops here and gets hiOut, while a value at or
        // below high is caught by the next test.
        if (s > high)
            return BYTE(hiOut);
        if (s < low)
            return BYTE(loOut);
        // Here low <= s < high, so the divisor is positive. With low 64 and high 192, s = 128
        // gives 64 * 256 / 128 = 128, or 127 inverted; s = 64 gives 256, which the clamp brings to
        // 255 so that it does not wrap to 0 in the byte.
        if (s < high)
            return BYTE(DWORD(std::clamp<LONG>(((high - s) * 256) / (high - low), 0, 255)) ^ hiOut);
        return BYTE(hiOut);
    }
};

// Walks the destination rectangle and finds the source by subtracting the offset: with offset (3,
// 2), destination pixel (10, 5) reads source pixel (7, 3). Only the destination rectangle is
// tested for emptiness, so the caller must make sure that the shifted one lies inside the source.
template <class RowFn>
void ForEachRampRow(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect, RowFn&& fn)
{
    if (Empty(rect))
        return;
    for (LONG y = rect->top; y < rect->bottom; ++y)
        fn(dest->GetPixelAddress(rect->left, y), source->GetPixelAddress(rect->left - offset->x, y - offset->y), rect->right - rect->left);
}

}  // namespace

void FillMaskRect(KvGfxSurfaceDib* mask, const KvRect* rect, BYTE value)
{
    if (Empty(rect))
        return;
    const LONG width = rect->right - rect->left;
    // This branch writes one byte per pixel.
    if (mask->GetBitCount() != 1) {
        for (LONG y = rect->top; y < rect->bottom; ++y)
            memset(mask->GetPixelAddress(rect->left, y), value, size_t(width));
        return;
    }
    const BYTE whole = value ? 0xFF : 0x00;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        int bit;
        // The call also returns in bit the position of the first pixel within its byte. Pixels run
        // from bit 7 down to bit 0, which is why bit is counted down below.
        BYTE* p = mask->GetPixelAddress(rect->left, y, bit);
        LONG left = width;
        while (left > 0) {
            // A row of 20 pixels starting at bit 5 takes 6 single bits, one whole byte, then 6
            // single bits. Neighbouring pixels that share the first or last byte keep their
            // values.
            if (bit == 7 && left >= 8) {
                // Whole bytes from a byte boundary, set at once; the bits before and after
                // them are set one at a time.
                const LONG bytes = left / 8;
                memset(p, whole, size_t(bytes));
                p += bytes;
                left -= bytes * 8;
                // The position is still bit 7 after whole bytes, so only p and left had to move;
                // fewer than 8 pixels remain and go bit by bit.
                continue;
            }
            if (value)
                *p = BYTE(*p | (1u << bit));
            else
                *p = BYTE(*p & ~(1u << bit));
            --left;
            if (--bit < 0) {
                bit = 7;
                ++p;
            }
        }
    }
}

bool MasksOverlap(const KvGfxSurfaceDib* a, const KvGfxSurfaceDib* b, const KvRect* rect)
{
    if (Empty(rect))
        return false;
    const LONG width = rect->right - rect->left;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* pa = a->GetPixelAddress(rect->left, y);
        const BYTE* pb = b->GetPixelAddress(rect->left, y);
        LONG i = 0;
        // Four pixels are passed over at once when either plane is zero across the group. Both
        // words being non-zero proves nothing yet, as 1,0,0,0 and 0,1,0,0 share no pixel, so the
        // bytes are then compared in pairs.
        for (; width - i > 4; i += 4)
            if (Load32(pa + i) != 0 && Load32(pb + i) != 0)
                for (int k = 0; k < 4; ++k)
                    if (pa[i + k] && pb[i + k])
                        return true;
        // The last one to four pixels of the row come here: a width of 8 is one group and four
        // single pixels.
        for (; i < width; ++i)
            if (pa[i] && pb[i])
                return true;
    }
    return false;
}

namespace {

// The MMX member takes four pixels a step: groups wholly above high or wholly at or below low are
// written without arithmetic; other groups use a 4096-based step, which rounds the ramp
// differently from the per-pixel division and carries it on below low until it reaches 255.
template <class Cpu>
void ThresholdRamp(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect, const LONG* low,
                   const LONG* high, bool invert)
{
    const Ramp ramp(low, high, invert);
    // The step is the ramp's slope in 1/16 units, and equal bounds get 0 to avoid dividing by
    // zero. The division truncates: over a range of 100 it is 40, so a value 50 below high gives
    // 50 * 40 >> 4 = 125, where Ramp::Pixel gives 50 * 256 / 100 = 128.
    const LONG step = ramp.high == ramp.low ? 0 : 4096 / (ramp.high - ramp.low);
    ForEachRampRow(dest, source, offset, rect, [&](BYTE* d, const BYTE* s, LONG width) {
        LONG i = 0;
        if constexpr (Cpu::variant == KvGfxCpuMMX) {
            for (; width - i >= 4; i += 4) {
                const BYTE* g = s + i;
                // This test has to come before the one against low. With high below low a group
                // can pass both, and hiOut must win as it does in Ramp::Pixel.
                if (std::all_of(g, g + 4, [&](BYTE v) { return LONG(v) > ramp.high; })) {
                    memset(d + i, int(ramp.hiOut), 4);
                } else if (std::all_of(g, g + 4, [&](BYTE v) { return LONG(v) <= ramp.low; })) {
                    memset(d + i, int(ramp.loOut), 4);
                } else {
                    for (int k = 0; k < 4; ++k) {
                        // Pixels above high count as 0 and so end at hiOut. Below low the slope
                        // simply goes on: with low 100 and high 200, a 99 in a mixed group gives
                        // 101 * 40 >> 4 = 252 before the XOR, where Ramp::Pixel gives 255.
                        const LONG above = std::max<LONG>(ramp.high - LONG(g[k]), 0);
                        // A falling ramp (high below low) is clamped at 0 rather than wrapped.
                        d[i + k] = BYTE(DWORD(std::clamp<LONG>((above * step) >> 4, 0, 255)) ^ ramp.hiOut);
                    }
                }
            }
        }
        // The x87 member does its whole row here, the MMX member the last one to three pixels. In
        // the MMX member equal source values can therefore give different bytes, depending on
        // where they stand in the row.
        for (; i < width; ++i)
            d[i] = ramp.Pixel(s[i]);
    });
}

// The processor tokens of the ramp's lines: the x87 member's is empty.
using RampCpu = KvGfxSpanCpu::X87;
using RampCpuMMX = KvGfxSpanCpu::MMX;
// The table column in which a format's routine belongs. The slot rules further down use it to
// compute the expected slot of each line in the lists.
template <class F>
constexpr int kColumn = F::index;
template <>
constexpr int kColumn<Pixel16> = Format555;  // the first of the two columns it serves
// Indexed surfaces stand after the format columns, so their MMX slot is 5 + 4 = 9, the last of the
// ten.
template <>
constexpr int kColumn<Pixel8> = KvGfxPlaneIndexed;

}  // namespace

// Wraps the template in a plain function with the signature of the table's routine type; the
// list's format and cpu tokens pick the template arguments.
#define KV_GFX_COLOUR_KEY_MASK_DEFINE(family, variant, format, cpu)                                                              \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, \
                                                        DWORD key)                                                            \
    {                                                                                                                         \
        ColourKeyMask<KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_CPU(cpu)>(source, mask, rect, key);                                \
    }
// The same slot list yields the declarations in the header, these definitions, the check, the
// table and the names. Change a slot in the list, not in one of its uses.
KV_GFX_SPAN_EACH_SLOT(KV_GFX_COLOUR_KEY_MASK_SLOTS, KV_GFX_COLOUR_KEY_MASK_DEFINE)
#undef KV_GFX_COLOUR_KEY_MASK_DEFINE

#define KV_GFX_COLOUR_RANGE_MASK_DEFINE(family, variant, format, cpu)                                                            \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, \
                                                        COLORREF low, COLORREF high, const RGBQUAD* palette)                  \
    {                                                                                                                         \
        ColourRangeMask<KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_CPU(cpu)>(source, mask, rect, low, high, palette);               \
    }
KV_GFX_SPAN_EACH_SLOT(KV_GFX_COLOUR_RANGE_MASK_SLOTS, KV_GFX_COLOUR_RANGE_MASK_DEFINE)
#undef KV_GFX_COLOUR_RANGE_MASK_DEFINE

#define KV_GFX_THRESHOLD_RAMP_DEFINE(family, variant, format, cpu)                                                                \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, \
                                                        const KvRect* rect, const LONG* low, const LONG* high, bool invert)          \
    {                                                                                                                            \
        ThresholdRamp<RampCpu##cpu>(dest, source, offset, rect, low, high, invert);                                              \
    }
KV_GFX_SPAN_EACH_SLOT(KV_GFX_THRESHOLD_RAMP_SLOTS, KV_GFX_THRESHOLD_RAMP_DEFINE)
#undef KV_GFX_THRESHOLD_RAMP_DEFINE

#define KV_GFX_PLANE_RULE(family, variant, format, cpu, ...) KvGfxPlaneSlot(KV_GFX_SPAN_IS_MMX(cpu), kColumn<KV_GFX_SPAN_FORMAT(format)>),
KV_GFX_SPAN_CHECK(KV_GFX_COLOUR_KEY_MASK_SLOTS, KvGfxPlaneSlotCount, KV_GFX_PLANE_RULE);
KV_GFX_SPAN_CHECK(KV_GFX_COLOUR_RANGE_MASK_SLOTS, KvGfxPlaneSlotCount, KV_GFX_PLANE_RULE);
#undef KV_GFX_PLANE_RULE
// Pasting the empty token gives RampCpu and pasting MMX gives RampCpuMMX, so the list needs no x87
// token.
#define KV_GFX_THRESHOLD_RAMP_RULE(family, name, format, cpu, ...) KvGfxThresholdRampSlot(RampCpu##cpu::variant == KvGfxCpuMMX),
KV_GFX_SPAN_CHECK(KV_GFX_THRESHOLD_RAMP_SLOTS, KvGfxThresholdRampSlotCount, KV_GFX_THRESHOLD_RAMP_RULE);
#undef KV_GFX_THRESHOLD_RAMP_RULE

// Index this with KvGfxPlaneSlot, and test the column for -1 first: KvGfxPlaneSlot(true, -1) is 4,
// which is the valid x87 slot for 8-bit surfaces and would run the wrong routine.
const KvGfxColourKeyMaskRoutine KvGfxColourKeyMaskTable[KvGfxPlaneSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_COLOUR_KEY_MASK_SLOTS)};
// Built from the same list as the table, so a slot number means the same routine in both.
const char* const KvGfxColourKeyMaskNames[KvGfxPlaneSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_COLOUR_KEY_MASK_SLOTS)};
const KvGfxColourRangeMaskRoutine KvGfxColourRangeMaskTable[KvGfxPlaneSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_COLOUR_RANGE_MASK_SLOTS)};
const char* const KvGfxColourRangeMaskNames[KvGfxPlaneSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_COLOUR_RANGE_MASK_SLOTS)};
// Indexed by KvGfxThresholdRampSlot, not by KvGfxPlaneSlot: a ramp has no format columns.
const KvGfxThresholdRampRoutine KvGfxThresholdRampTable[KvGfxThresholdRampSlotCount] = {KV_GFX_SPAN_TABLE(KV_GFX_THRESHOLD_RAMP_SLOTS)};
const char* const KvGfxThresholdRampNames[KvGfxThresholdRampSlotCount] = {KV_GFX_SPAN_NAMES(KV_GFX_THRESHOLD_RAMP_SLOTS)};

void SplitAlpha32To24(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest24, KvGfxSurfaceDib* alpha8, const KvRect* rect)
{
    if (Empty(rect))
        return;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* s = source32->GetPixelAddress(rect->left, y);
        BYTE* d = dest24->GetPixelAddress(rect->left, y);
        BYTE* a = alpha8->GetPixelAddress(rect->left, y);
        for (LONG x = rect->left; x < rect->right; ++x, s += 4, d += 3, ++a) {
            // The three colour bytes keep their order and values; nothing is divided by alpha, so
            // premultiplied colours stay premultiplied.
            memcpy(d, s, 3);
            *a = s[3];
        }
    }
}

void MergeAlphaTo32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect)
{
    if (Empty(rect))
        return;
    // Any depth other than 32 is read as packed 3-byte pixels, so the caller must pass a 24-bit or
    // 32-bit colour surface.
    const bool from32 = colour->GetBitCount() == 32;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* c = colour->GetPixelAddress(rect->left, y);
        const BYTE* a = alpha8->GetPixelAddress(rect->left, y);
        BYTE* d = dest32->GetPixelAddress(rect->left, y);
        // For a 32-bit colour the fourth byte should be 0 if the plane's alpha is to come out
        // unchanged: 0x80 in the pixel and 0x40 in the plane give 0xC0.
        for (LONG x = rect->left; x < rect->right; ++x, c += from32 ? 4 : 3, ++a, d += 4)
            Store32(d, (from32 ? Load32(c) : Pixel24::Load(c)) | DWORD(*a) << 24);
    }
}

void PremultiplyToArgb32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect)
{
    if (Empty(rect))
        return;
    const KvGfxPixelFormat& format = colour->format;
    // Rounds up to whole bytes, so a format of 15 bits per pixel also steps by 2.
    const int bytes = (format.bitsPerPixel + 7) / 8;
    for (LONG y = rect->top; y < rect->bottom; ++y) {
        const BYTE* c = colour->GetPixelAddress(rect->left, y);
        const BYTE* a = alpha8->GetPixelAddress(rect->left, y);
        BYTE* d = dest32->GetPixelAddress(rect->left, y);
        for (LONG x = rect->left; x < rect->right; ++x, c += bytes, ++a, d += 4) {
            // Cleared first because the copy fills only the low bytes for pixels shorter than four
            // bytes.
            DWORD p = 0;
            memcpy(&p, c, size_t(bytes));
            const DWORD alpha = *a;
            // The product is taken before the shift: 200 at alpha 128 gives 25600 >> 8 = 100. With
            // the channel masked to one byte the result stays below 256, so the packing below
            // cannot spill into a neighbouring channel. Alpha itself is stored unscaled.
            const DWORD r = (format.PixelToRed(p) & 0xFF) * alpha >> 8;
            const DWORD g = (format.PixelToGreen(p) & 0xFF) * alpha >> 8;
            const DWORD b = (format.PixelToBlue(p) & 0xFF) * alpha >> 8;
            Store32(d, b | g << 8 | r << 16 | alpha << 24);
        }
    }
}
