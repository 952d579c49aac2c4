// Whole-rectangle blends between two locked surfaces of one format: by the source's alpha plane,
// over the destination's alpha plane, and by a constant opacity. A surface blit fills one
// KvGfxBlitSpanArgs and calls one routine of KvGfxBlitSpanTable, which walks the whole area.
#pragma once

#include "KvGfxLib2/spans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"

struct KvGfxBlitSpanArgs {
    KvGfxSurfaceDib* source = nullptr;
    KvGfxSurfaceDib* destination = nullptr;
    KvGfxSurfaceDib* sourceAlpha = nullptr;       // read only by the rows that stand for it
    KvGfxSurfaceDib* destinationAlpha = nullptr;  // likewise
    KvRect sourceRect;  // in source coordinates
    KvRect placement;   // where sourceRect lands, in destination coordinates
    KvRect area;        // the destination pixels written
    LONG inverseOpacity = 0;  // 255 - opacity
    // For the paletted plane blends only; nothing in this system fills them.
    const WORD* paletteTo555 = nullptr;
    const BYTE* inverse555 = nullptr;
};

typedef void (*KvGfxBlitSpanRoutine)(const KvGfxBlitSpanArgs* args);

// The routines by behaviour and format: ROUTINE(name, behaviour, format, processor).
#define KV_GFX_BLIT_SPAN_ROUTINES(ROUTINE) \
    ROUTINE(BlitSpanSrcAlpha555X87,            SrcAlpha,           Pixel555, X87) \
    ROUTINE(BlitSpanSrcAlpha565X87,            SrcAlpha,           Pixel565, X87) \
    ROUTINE(BlitSpanSrcAlpha24X87,             SrcAlpha,           Pixel24,  X87) \
    ROUTINE(BlitSpanSrcAlpha32X87,             SrcAlpha,           Pixel32,  X87) \
    ROUTINE(BlitSpanSrcDstAlpha555X87,         SrcDstAlpha,        Pixel555, X87) \
    ROUTINE(BlitSpanSrcDstAlpha565X87,         SrcDstAlpha,        Pixel565, X87) \
    ROUTINE(BlitSpanSrcDstAlpha24X87,          SrcDstAlpha,        Pixel24,  X87) \
    ROUTINE(BlitSpanSrcDstAlpha32X87,          SrcDstAlpha,        Pixel32,  X87) \
    ROUTINE(BlitSpanOpacity555X87,             Opacity,            Pixel555, X87) \
    ROUTINE(BlitSpanOpacity565X87,             Opacity,            Pixel565, X87) \
    ROUTINE(BlitSpanOpacity24X87,              Opacity,            Pixel24,  X87) \
    ROUTINE(BlitSpanOpacity32X87,              Opacity,            Pixel32,  X87) \
    ROUTINE(BlitSpanOpacitySrcAlpha555X87,     OpacitySrcAlpha,    Pixel555, X87) \
    ROUTINE(BlitSpanOpacitySrcAlpha565X87,     OpacitySrcAlpha,    Pixel565, X87) \
    ROUTINE(BlitSpanOpacitySrcAlpha24X87,      OpacitySrcAlpha,    Pixel24,  X87) \
    ROUTINE(BlitSpanOpacitySrcAlpha32X87,      OpacitySrcAlpha,    Pixel32,  X87) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha555X87,  OpacitySrcDstAlpha, Pixel555, X87) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha565X87,  OpacitySrcDstAlpha, Pixel565, X87) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha24X87,   OpacitySrcDstAlpha, Pixel24,  X87) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha32X87,   OpacitySrcDstAlpha, Pixel32,  X87) \
    ROUTINE(BlitSpanOpacityDstAlpha555X87,     OpacityDstAlpha,    Pixel555, X87) \
    ROUTINE(BlitSpanOpacityDstAlpha565X87,     OpacityDstAlpha,    Pixel565, X87) \
    ROUTINE(BlitSpanOpacityDstAlpha24X87,      OpacityDstAlpha,    Pixel24,  X87) \
    ROUTINE(BlitSpanOpacityDstAlpha32X87,      OpacityDstAlpha,    Pixel32,  X87) \
    ROUTINE(BlitSpanSrcAlpha555MMX,            SrcAlpha,           Pixel555, MMX) \
    ROUTINE(BlitSpanSrcAlpha565MMX,            SrcAlpha,           Pixel565, MMX) \
    ROUTINE(BlitSpanSrcAlpha24MMX,             SrcAlpha,           Pixel24,  MMX) \
    ROUTINE(BlitSpanSrcAlpha32MMX,             SrcAlpha,           Pixel32,  MMX) \
    ROUTINE(BlitSpanSrcDstAlpha555MMX,         SrcDstAlpha,        Pixel555, MMX) \
    ROUTINE(BlitSpanSrcDstAlpha565MMX,         SrcDstAlpha,        Pixel565, MMX) \
    ROUTINE(BlitSpanSrcDstAlpha24MMX,          SrcDstAlpha,        Pixel24,  MMX) \
    ROUTINE(BlitSpanSrcDstAlpha32MMX,          SrcDstAlpha,        Pixel32,  MMX) \
    ROUTINE(BlitSpanOpacity555MMX,             Opacity,            Pixel555, MMX) \
    ROUTINE(BlitSpanOpacity565MMX,             Opacity,            Pixel565, MMX) \
    ROUTINE(BlitSpanOpacity24MMX,              Opacity,            Pixel24,  MMX) \
    ROUTINE(BlitSpanOpacity32MMX,              Opacity,            Pixel32,  MMX) \
    ROUTINE(BlitSpanOpacitySrcAlpha555MMX,     OpacitySrcAlpha,    Pixel555, MMX) \
    ROUTINE(BlitSpanOpacitySrcAlpha565MMX,     OpacitySrcAlpha,    Pixel565, MMX) \
    ROUTINE(BlitSpanOpacitySrcAlpha24MMX,      OpacitySrcAlpha,    Pixel24,  MMX) \
    ROUTINE(BlitSpanOpacitySrcAlpha32MMX,      OpacitySrcAlpha,    Pixel32,  MMX) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha555MMX,  OpacitySrcDstAlpha, Pixel555, MMX) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha565MMX,  OpacitySrcDstAlpha, Pixel565, MMX) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha24MMX,   OpacitySrcDstAlpha, Pixel24,  MMX) \
    ROUTINE(BlitSpanOpacitySrcDstAlpha32MMX,   OpacitySrcDstAlpha, Pixel32,  MMX)

#define KV_GFX_DECLARE_BLIT_SPAN(name, behaviour, format, cpu) void name(const KvGfxBlitSpanArgs* args);
KV_GFX_BLIT_SPAN_ROUTINES(KV_GFX_DECLARE_BLIT_SPAN)
#undef KV_GFX_DECLARE_BLIT_SPAN

// 32-bit source alpha in steps of eight pixels with non-temporal copies; no table holds it.
void BlitSpanSrcAlpha32SSE(const KvGfxBlitSpanArgs* args);

// Four 16-bit pixels packed in a 64-bit word each, four weights 0..256: the linear blend of each
// field, put together with OR and masked (bit 15 of a 5-5-5 result is 0).
ULONGLONG BlendQuad565MMX(ULONGLONG source, ULONGLONG destination, ULONGLONG weights);
ULONGLONG BlendQuad555MMX(ULONGLONG source, ULONGLONG destination, ULONGLONG weights);

// [0] the x87 routines, [1] the MMX routines (when KvCpuHasMMX); entry row * 4 + format. Rows:
// 0 none, 1 source alpha, 2 and 3 source and destination alpha, 4 none, 5 opacity, 6 opacity and
// source alpha, 7 and 8 opacity with both alphas, 9 opacity and destination alpha. Null entries
// mean the caller calls nothing.
enum { KvGfxBlitSpanRows = 10, KvGfxBlitSpanSlotCount = 40 };
extern const KvGfxBlitSpanRoutine KvGfxBlitSpanTable[2][KvGfxBlitSpanSlotCount];
extern const char* const KvGfxBlitSpanNames[2][KvGfxBlitSpanSlotCount];  // "" for null slots
