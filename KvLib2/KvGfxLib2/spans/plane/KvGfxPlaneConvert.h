// Whole-rectangle conversions between colour surfaces and 8-bit (or 1-bit) planes: colour keys
// and colour ranges to masks, mask fills and overlap tests, threshold ramps, and alpha moved
// between a plane and the fourth byte of 32-bit pixels. Every record is addressed at the same
// (x, y) of the rectangle; the caller has locked them over it.
#pragma once

#include "KvGfxLib2/spans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"

// 0 where the whole stored pixel equals key, 255 elsewhere.
void ColourKeyMask8X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key);
void ColourKeyMask16X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key);
void ColourKeyMask24X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key);
void ColourKeyMask32X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key);
void ColourKeyMask32MMX(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, DWORD key);

// 0 where every channel lies inside its inclusive COLORREF bounds, 255 elsewhere.
void ColourRangeMask8X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high,
                         const RGBQUAD* palette);
void ColourRangeMask555X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high);
void ColourRangeMask565X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high);
void ColourRangeMask24X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high);
void ColourRangeMask32X87(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high);
void ColourRangeMask32MMX(const KvGfxSurfaceDib* source, KvGfxSurfaceDib* mask, const KvRect* rect, COLORREF low, COLORREF high);

// 1-bit masks: bits cleared for value 0, set for any other value; other depths: bytes of value.
void FillMaskRect(KvGfxSurfaceDib* mask, const KvRect* rect, BYTE value);
// Whether some pixel is non-zero in both 8-bit planes.
bool MasksOverlap(const KvGfxSurfaceDib* a, const KvGfxSurfaceDib* b, const KvRect* rect);

// 255 at and below *low, 0 at and above *high, a linear fall between (the other way round with
// invert); source pixel (x - offset.x, y - offset.y).
void AlphaThresholdRamp8(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect, const LONG* low,
                         const LONG* high, bool invert);
void AlphaThresholdRamp8MMX(KvGfxSurfaceDib* dest, const KvGfxSurfaceDib* source, const KvPoint* offset, const KvRect* rect, const LONG* low,
                            const LONG* high, bool invert);

void SplitAlpha32To24(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest24, KvGfxSurfaceDib* alpha8, const KvRect* rect);
// A 32-bit colour's own fourth byte is ORed with the alpha, not replaced.
void MergeAlphaTo32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect);
// Channels scaled by (c * a) >> 8, so alpha 255 turns 255 into 254.
void PremultiplyToArgb32(const KvGfxSurfaceDib* colour, const KvGfxSurfaceDib* alpha8, KvGfxSurfaceDib* dest32, const KvRect* rect);
