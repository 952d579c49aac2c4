// Blits that the blit record (KvGfxBlitSpanArgs) drives by the source's alpha plane m, beside
// the blit table's own members: 16-bit blends weighted m + 1, paletted blends and a dithered
// 24-to-8 conversion through the record's 5-5-5 tables, and source-over onto a destination with
// its own alpha plane. Nothing in the system calls them or fills the tables yet; the routines
// that need the tables write nothing without them.
#pragma once

#include "KvGfxSpans/blit/KvGfxBlitSpan.h"

// 8-bit indices: m = 255 copies the index, 0 leaves it, anything else mixes the two colours'
// 5-5-5 fields (s * (m + 1) + d * (255 - m)) >> 8 and looks the mix up in inverse555.
void BlitSpanMaskBlend8Palette(const KvGfxBlitSpanArgs* args);
// m = 255 copies, 0 leaves, anything else (s * (m + 1) + d * (255 - m)) >> 8 per field.
void BlitSpanMaskBlend555X87(const KvGfxBlitSpanArgs* args);
void BlitSpanMaskBlend565X87(const KvGfxBlitSpanArgs* args);
// The same, but from an 8-byte aligned destination with more than 4 pixels left a group of four
// that is neither all 0 nor all 255 goes through the four-pixel blend with weights m + 1: its
// pixels of m = 0 move by one step towards the source, and those of m = 255 lose bit 15 of a
// 5-5-5 source.
void BlitSpanMaskBlend555MMX(const KvGfxBlitSpanArgs* args);
void BlitSpanMaskBlend565MMX(const KvGfxBlitSpanArgs* args);
// 24-bit source into 8-bit indices where m is non-zero: the colour plus the error carried from
// the pixel before, clamped to 0..255, is looked up in inverse555, and half the difference to
// that index's colour is carried on; a pixel of m = 0 is left and clears the error, as does the
// start of each row.
void BlitSpanMaskDither24To8(const KvGfxBlitSpanArgs* args);
// Source over a destination with an alpha plane da: m = 255, or any m over da = 0, copies the
// pixel and sets da to m; any other m > 0 blends with w = (m + 1) * 256 / (m + 1 + da) (the
// 24-bit member divides by m + 2 + da) and sets da to m + (((255 - m) * da + 255) >> 8).
void BlitSpanMaskOver555X87(const KvGfxBlitSpanArgs* args);
void BlitSpanMaskOver565X87(const KvGfxBlitSpanArgs* args);
void BlitSpanMaskOver24X87(const KvGfxBlitSpanArgs* args);
