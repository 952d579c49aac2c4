// The grey level of a colour surface into an 8-bit surface, optionally weighted by the colour
// surface's alpha plane. The routines take the blit record of the blend routines; they read the
// source, its alpha plane and the three rectangles, and write only the 8-bit destination.
#pragma once

#include "KvGfxLib2/spans/blit/KvGfxBlitSpan.h"

#define KV_GFX_MASK_BLIT_SPAN_ROUTINES(ROUTINE) \
    ROUTINE(MaskBlitSpan555X87,         false, Pixel555, X87) \
    ROUTINE(MaskBlitSpan565X87,         false, Pixel565, X87) \
    ROUTINE(MaskBlitSpan24X87,          false, Pixel24,  X87) \
    ROUTINE(MaskBlitSpan32X87,          false, Pixel32,  X87) \
    ROUTINE(MaskBlitSpan24MMX,          false, Pixel24,  MMX) \
    ROUTINE(MaskBlitSpan32MMX,          false, Pixel32,  MMX) \
    ROUTINE(MaskBlitSpanSrcAlpha555X87, true,  Pixel555, X87) \
    ROUTINE(MaskBlitSpanSrcAlpha565X87, true,  Pixel565, X87) \
    ROUTINE(MaskBlitSpanSrcAlpha24X87,  true,  Pixel24,  X87) \
    ROUTINE(MaskBlitSpanSrcAlpha32X87,  true,  Pixel32,  X87) \
    ROUTINE(MaskBlitSpanSrcAlpha24MMX,  true,  Pixel24,  MMX) \
    ROUTINE(MaskBlitSpanSrcAlpha32MMX,  true,  Pixel32,  MMX)

#define KV_GFX_DECLARE_MASK_BLIT_SPAN(name, sourceAlpha, format, cpu) void name(const KvGfxBlitSpanArgs* args);
KV_GFX_MASK_BLIT_SPAN_ROUTINES(KV_GFX_DECLARE_MASK_BLIT_SPAN)
#undef KV_GFX_DECLARE_MASK_BLIT_SPAN

// Entry (source alpha locked ? 8 : 0) + (KvCpuHasMMX ? 4 : 0) + KvGfxFormatIndex of the source.
// The 16-bit formats have no MMX member: their x87 routines stand in both halves.
enum { KvGfxMaskBlitSlotCount = 16 };
extern const KvGfxBlitSpanRoutine KvGfxMaskBlitTable[KvGfxMaskBlitSlotCount];
extern const char* const KvGfxMaskBlitNames[KvGfxMaskBlitSlotCount];
