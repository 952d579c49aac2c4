// RGB pixels into packed YUV 4:2:2, two pixels to one 32-bit word, by the integer form of
// BT.601 with studio range. The blit record gives the rectangles; the FourCC the byte order.
#pragma once

#include "KvGfxSpans/blit/KvGfxBlitSpan.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"

enum : DWORD {
    KvGfxFourCCYUY2 = 0x32595559,  // Y0 U Y1 V
    KvGfxFourCCUYVY = 0x59565955,  // U Y0 V Y1
};

typedef void (*KvGfxYuvPackRoutine)(const KvGfxBlitSpanArgs* args, DWORD fourCC);

// The two-half layout of KvGfxSpanSlots.h, by the source format: the 16-bit formats have no MMX
// member.
#define KV_GFX_YUV_PACK_SLOTS(SLOT, ALIAS, NONE) KV_GFX_SPAN_X87_MMX_HALVES(SLOT, ALIAS, YuvPack, )

#define KV_GFX_YUV_PACK_DECLARE(family, variant, format, cpu) \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBlitSpanArgs* args, DWORD fourCC);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_YUV_PACK_SLOTS, KV_GFX_YUV_PACK_DECLARE)
#undef KV_GFX_YUV_PACK_DECLARE

enum { KvGfxYuvPackSlotCount = 8 };
extern const KvGfxYuvPackRoutine KvGfxYuvPackTable[KvGfxYuvPackSlotCount];
extern const char* const KvGfxYuvPackNames[KvGfxYuvPackSlotCount];

constexpr int KvGfxYuvPackSlot(bool mmx, int format) { return KvGfxSpanHalfSlot(mmx, format); }
