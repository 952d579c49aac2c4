// Rectangles of 1-bit masks and 8-bit planes combined with one another: copies and ORs between
// the two depths, products of planes, ANDs of masks, nearest-neighbour scaled copies, and tests
// for a uniform rectangle or an overlap. Nothing in the system calls them yet; they follow the
// conventions of the plane conversions (KvGfxPlaneConvert.h): locked records, half-open
// rectangles in the records' plane coordinates, and bit 7 of a mask byte is its leftmost pixel.
//
// The routines with a source and a destination rectangle place source (sourceRect.left + i,
// sourceRect.top + j) on destination (destRect.left + i, destRect.top + j) over the size the two
// rectangles share; the Scale routines instead map the whole of sourceRect onto destRect.
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"

// 255 into the plane where the mask bit is set; the other bytes keep their value.
void Mask1To8Set(const KvGfxSurfaceDib* mask1, KvGfxSurfaceDib* plane8, const KvRect* sourceRect, const KvRect* destRect);
// Where the source is non-zero: a zero destination takes the source, any other (s * d) >> 8.
void MaskMultiplyOrCopy8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* sourceRect, const KvRect* destRect);
// Sets the mask bit where the plane byte is non-zero.
void Mask8To1Or(const KvGfxSurfaceDib* plane8, KvGfxSurfaceDib* mask1, const KvRect* sourceRect, const KvRect* destRect);
void Mask1To1Or(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* sourceRect, const KvRect* destRect);
// Nearest neighbour: destination pixel (i, j) of destRect takes the source at
// ((i * stepX) >> 16, (j * stepY) >> 16) of sourceRect, step = source size * 65536 / dest size.
void Mask1ScaleCopy(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* sourceRect, const KvRect* destRect);
// Clears the destination bits whose scaled source bit is clear (steps as Mask1ScaleCopy).
void Mask1ScaleAnd(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* sourceRect, const KvRect* destRect);
// MaskMultiply8 of the scaled source (steps as Mask1ScaleCopy).
void MaskScaleMultiply8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* sourceRect, const KvRect* destRect);

// dest = 255 where both are 255, else (s * d) >> 8.
void MaskMultiply8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* rect);
// 0 into the plane where the mask bit is clear.
void Mask1AndInto8(const KvGfxSurfaceDib* mask1, KvGfxSurfaceDib* plane8, const KvRect* rect);
void Mask1AndInto1(const KvGfxSurfaceDib* source1, KvGfxSurfaceDib* dest1, const KvRect* rect);
// s is the first byte of the 24-bit pixel. A zero destination takes s, 255 stays, any other
// becomes (s * d) >> 8.
void MaskMultiplyFrom24(const KvGfxSurfaceDib* source24, KvGfxSurfaceDib* dest8, const KvRect* rect);
// s as above: a zero destination takes 255 - s, 255 stays, any other ((255 - s) + d) >> 1.
void MaskAverageInverseFrom24(const KvGfxSurfaceDib* source24, KvGfxSurfaceDib* dest8, const KvRect* rect);
// 0 into the destination where it is non-zero and the source is 255.
void MaskClearWhereOpaque8(const KvGfxSurfaceDib* source8, KvGfxSurfaceDib* dest8, const KvRect* rect);

// 1-bit masks: false unless value is 0 or 255, then whether every bit is clear (0) or set (255);
// other depths: whether every byte equals value. An empty rectangle is uniform.
bool MaskRectIsUniform(const KvGfxSurfaceDib* mask, const KvRect* rect, BYTE value);
// Whether some pixel is non-zero in the plane and set in the mask.
bool MasksOverlap81(const KvGfxSurfaceDib* plane8, const KvGfxSurfaceDib* mask1, const KvRect* rect);
// Whether some pixel is set in both masks.
bool MasksOverlap11(const KvGfxSurfaceDib* a1, const KvGfxSurfaceDib* b1, const KvRect* rect);
