// RGB pixels into packed YUV 4:2:2, two pixels to one 32-bit word, by the integer form of
// BT.601 with studio range. The blit record gives the rectangles; the FourCC the byte order.
#pragma once

#include "KvGfxLib2/spans/blit/KvGfxBlitSpan.h"

enum : DWORD {
    KvGfxFourCCYUY2 = 0x32595559,  // Y0 U Y1 V
    KvGfxFourCCUYVY = 0x59565955,  // U Y0 V Y1
};

typedef void (*KvGfxYuvPackRoutine)(const KvGfxBlitSpanArgs* args, DWORD fourCC);

// ROUTINE(name, format, processor)
#define KV_GFX_YUV_PACK_ROUTINES(ROUTINE) \
    ROUTINE(YuvPack555X87, Pixel555, X87) \
    ROUTINE(YuvPack565X87, Pixel565, X87) \
    ROUTINE(YuvPack24X87,  Pixel24,  X87) \
    ROUTINE(YuvPack32X87,  Pixel32,  X87) \
    ROUTINE(YuvPack24MMX,  Pixel24,  MMX) \
    ROUTINE(YuvPack32MMX,  Pixel32,  MMX)

#define KV_GFX_DECLARE_YUV_PACK(name, format, cpu) void name(const KvGfxBlitSpanArgs* args, DWORD fourCC);
KV_GFX_YUV_PACK_ROUTINES(KV_GFX_DECLARE_YUV_PACK)
#undef KV_GFX_DECLARE_YUV_PACK
