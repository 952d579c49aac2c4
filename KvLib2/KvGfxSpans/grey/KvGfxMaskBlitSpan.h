// The grey level of a colour surface into an 8-bit surface, optionally weighted by the colour
// surface's alpha plane. The routines take the blit record of the blend routines; they read the
// source, its alpha plane and the three rectangles, and write only the 8-bit destination.
#pragma once

#include "KvGfxSpans/blit/KvGfxBlitSpan.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"

// Slot (source alpha ? 8 : 0) + (MMX ? 4 : 0) + KvGfxFormatIndex of the source. The 16-bit
// formats have no MMX member: their x87 routines stand in both halves.
#define KV_GFX_MASK_BLIT_SLOTS(SLOT, ALIAS, NONE)              \
    KV_GFX_SPAN_X87_MMX_HALVES(SLOT, ALIAS, MaskBlitSpan, ) \
    KV_GFX_SPAN_X87_MMX_HALVES(SLOT, ALIAS, MaskBlitSpan, SrcAlpha)

#define KV_GFX_MASK_BLIT_DECLARE(family, variant, format, cpu) \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBlitSpanArgs* args);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_MASK_BLIT_SLOTS, KV_GFX_MASK_BLIT_DECLARE)
#undef KV_GFX_MASK_BLIT_DECLARE

enum { KvGfxMaskBlitSlotCount = 16 };
extern const KvGfxBlitSpanRoutine KvGfxMaskBlitTable[KvGfxMaskBlitSlotCount];
extern const char* const KvGfxMaskBlitNames[KvGfxMaskBlitSlotCount];

constexpr int KvGfxMaskBlitSlot(bool sourceAlpha, bool mmx, int format) { return (sourceAlpha ? 8 : 0) + KvGfxSpanHalfSlot(mmx, format); }
