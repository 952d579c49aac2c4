// Alpha in the fourth byte of 32-bit pixels, whole rectangles at a time: set, faded, copied out
// to a plane, and a straight-alpha 32-bit source blended onto a surface of any colour depth.
// Nothing in the system calls them yet; they follow the conventions of the plane conversions
// (KvGfxPlaneConvert.h).
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"

// The 32-bit source's fourth byte a over a 15-, 16-, 24- or 32-bit destination: a = 0 leaves the
// pixel; otherwise each channel becomes (s * a) >> 8 + (d * (255 - a)) >> 8 on 16-bit field
// values (so an opaque pixel loses one step of every non-zero field) and
// (s * a) >> 8 + (d * (256 - a)) >> 8 on bytes, where a = 255 copies. Bits outside the fields
// and the fourth byte of a 32-bit destination come out 0. Source (sourceRect.left + i, ...)
// lands on destination (destRect.left + i, ...) over the size both rectangles share.
void BlendArgb32(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest, const KvRect* sourceRect, const KvRect* destRect);
void SetAlphaByte32(KvGfxSurfaceDib* plane32, const KvRect* rect, BYTE value);
// The fourth byte becomes max(0, 255 - (i * 128 / width + j * 128 / height)), i and j the
// pixel's column and row inside rect.
void AlphaFadeRamp32(KvGfxSurfaceDib* plane32, const KvRect* rect);
// The same ramp into an 8-bit plane; with andOld, ANDed bitwise with the byte already there.
void AlphaFadeRamp8(KvGfxSurfaceDib* plane8, const KvRect* rect, bool andOld);
// The fourth byte of every pixel into the plane.
void ExtractAlpha32To8(const KvGfxSurfaceDib* source32, KvGfxSurfaceDib* dest8, const KvRect* rect);
