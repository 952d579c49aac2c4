// Whole-rectangle conversions between colour surfaces and 8-bit (or 1-bit) planes: colour keys
// and colour ranges to masks, mask fills and overlap tests, threshold ramps, and alpha moved
// between a plane and the fourth byte of 32-bit pixels. Every record is addressed at the same
// (x, y) of the rectangle; the caller has locked them over it.
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"
#include "KvUtil2/KvRect.h"

// The colour-key and colour-range tables have a column per KvGfxFormatIndex and one after them
// for 8-bit (palette index) surfaces; the MMX half follows the x87 half.
enum { KvGfxPlaneIndexed = 4, KvGfxPlaneColumns = 5, KvGfxPlaneSlotCount = 2 * KvGfxPlaneColumns };

// -1 for depths that have no column.
inline int KvGfxPlaneColumn(const KvGfxPixelFormat& format)
{
    return format.GetBitDepth() == 8 ? int(KvGfxPlaneIndexed) : KvGfxGetFormatIndex(format);
}
constexpr int KvGfxPlaneSlot(bool mmx, int column) { return (mmx ? KvGfxPlaneColumns : 0) + column; }

// 0 where the whole stored pixel equals key, 255 elsewhere. One 16-bit routine serves both
// 16-bit columns, as the comparison does not look at the fields; only 32 bits has an MMX member.
#define KV_GFX_COLOUR_KEY_MASK_SLOTS(SLOT, ALIAS, NONE) \
    SLOT (ColourKeyMask, , 16,  X87) \
    ALIAS(ColourKeyMask, , 565, X87, , 16, X87) \
    SLOT (ColourKeyMask, , 24,  X87) \
    SLOT (ColourKeyMask, , 32,  X87) \
    SLOT (ColourKeyMask, , 8,   X87) \
    ALIAS(ColourKeyMask, , 555, MMX, , 16, X87) \
    ALIAS(ColourKeyMask, , 565, MMX, , 16, X87) \
    ALIAS(ColourKeyMask, , 24,  MMX, , 24, X87) \
    SLOT (ColourKeyMask, , 32,  MMX) \
    ALIAS(ColourKeyMask, , 8,   MMX, , 8,  X87)

typedef void (*KvGfxColourKeyMaskRoutine)(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key);
#define KV_GFX_COLOUR_KEY_MASK_DECLARE(family, variant, format, cpu) \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_COLOUR_KEY_MASK_SLOTS, KV_GFX_COLOUR_KEY_MASK_DECLARE)
#undef KV_GFX_COLOUR_KEY_MASK_DECLARE
extern const KvGfxColourKeyMaskRoutine KvGfxColourKeyMaskTable[KvGfxPlaneSlotCount];
extern const char* const KvGfxColourKeyMaskNames[KvGfxPlaneSlotCount];

// 0 where every channel lies inside its inclusive COLORREF bounds, 255 elsewhere. Only the 8-bit
// member reads the palette, through which it compares; without one it writes nothing.
#define KV_GFX_COLOUR_RANGE_MASK_SLOTS(SLOT, ALIAS, NONE) \
    SLOT (ColourRangeMask, , 555, X87) \
    SLOT (ColourRangeMask, , 565, X87) \
    SLOT (ColourRangeMask, , 24,  X87) \
    SLOT (ColourRangeMask, , 32,  X87) \
    SLOT (ColourRangeMask, , 8,   X87) \
    ALIAS(ColourRangeMask, , 555, MMX, , 555, X87) \
    ALIAS(ColourRangeMask, , 565, MMX, , 565, X87) \
    ALIAS(ColourRangeMask, , 24,  MMX, , 24,  X87) \
    SLOT (ColourRangeMask, , 32,  MMX) \
    ALIAS(ColourRangeMask, , 8,   MMX, , 8,   X87)

typedef void (*KvGfxColourRangeMaskRoutine)(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low,
                                            COLORREF high, const RGBQUAD* palette);
#define KV_GFX_COLOUR_RANGE_MASK_DECLARE(family, variant, format, cpu)                                                        \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, \
                                                        COLORREF low, COLORREF high, const RGBQUAD* palette = nullptr);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_COLOUR_RANGE_MASK_SLOTS, KV_GFX_COLOUR_RANGE_MASK_DECLARE)
#undef KV_GFX_COLOUR_RANGE_MASK_DECLARE
extern const KvGfxColourRangeMaskRoutine KvGfxColourRangeMaskTable[KvGfxPlaneSlotCount];
extern const char* const KvGfxColourRangeMaskNames[KvGfxPlaneSlotCount];

// 1-bit masks: bits cleared for value 0, set for any other value; other depths: bytes of value.
void FillMaskRect(KvGfxSurfaceDib* mask, const KvRect* rect, BYTE value);
// Whether some pixel is non-zero in both 8-bit planes.
bool MasksOverlap(const KvGfxSurfaceDib* a, const KvGfxSurfaceDib* b, const KvRect* rect);

// 255 at and below *low, 0 at and above *high, a linear fall between (the other way round with
// invert); source pixel (x - offset.x, y - offset.y). Slot 1 is the MMX member, which rounds its
// ramp differently. The x87 member's name has no processor token.
#define KV_GFX_THRESHOLD_RAMP_SLOTS(SLOT, ALIAS, NONE) \
    SLOT(AlphaThresholdRamp, , 8, ) \
    SLOT(AlphaThresholdRamp, , 8, MMX)

typedef void (*KvGfxThresholdRampRoutine)(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect,
                                          const LONG* low, const LONG* high, bool invert);
#define KV_GFX_THRESHOLD_RAMP_DECLARE(family, variant, format, cpu)                                                               \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, \
                                                        const KvRect* rect, const LONG* low, const LONG* high, bool invert);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_THRESHOLD_RAMP_SLOTS, KV_GFX_THRESHOLD_RAMP_DECLARE)
#undef KV_GFX_THRESHOLD_RAMP_DECLARE
enum { KvGfxThresholdRampSlotCount = 2 };
extern const KvGfxThresholdRampRoutine KvGfxThresholdRampTable[KvGfxThresholdRampSlotCount];
extern const char* const KvGfxThresholdRampNames[KvGfxThresholdRampSlotCount];
constexpr int KvGfxThresholdRampSlot(bool mmx) { return mmx ? 1 : 0; }

void SplitAlpha32To24(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest24, KvGfxSurfaceDib* alpha8, const KvRect* rect);
// A 32-bit colour's own fourth byte is ORed with the alpha, not replaced.
void MergeAlphaTo32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect);
// Channels scaled by (c * a) >> 8, so alpha 255 turns 255 into 254.
void PremultiplyToArgb32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect);
