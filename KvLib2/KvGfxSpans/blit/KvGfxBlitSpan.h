// Whole-rectangle blends between two locked surfaces of one format: by the source's alpha plane,
// over the destination's alpha plane, and by a constant opacity. A surface blit fills one
// KvGfxBlitSpanArgs and calls one routine of KvGfxBlitSpanTable, which walks the whole area.
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"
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

// The rows of the table: which alpha planes are locked and whether the opacity is below 255.
// The Flag rows repeat the row before them for a chooser flag the blend blit always passes
// clear; Copy and DstAlpha have no routine (the caller copies, or there is nothing to blend).
enum KvGfxBlitBehaviour : int {
    KvGfxBlitCopy = 0,
    KvGfxBlitSrcAlpha = 1,
    KvGfxBlitSrcDstAlpha = 2,
    KvGfxBlitSrcDstAlphaFlag = 3,
    KvGfxBlitDstAlpha = 4,
    KvGfxBlitOpacity = 5,
    KvGfxBlitOpacitySrcAlpha = 6,
    KvGfxBlitOpacitySrcDstAlpha = 7,
    KvGfxBlitOpacitySrcDstAlphaFlag = 8,
    KvGfxBlitOpacityDstAlpha = 9,
};

enum { KvGfxBlitSpanRows = 10, KvGfxBlitSpanSlotCount = 40 };

constexpr KvGfxBlitBehaviour KvGfxBlitBehaviourFor(bool sourceAlpha, bool destinationAlpha, bool belowFullOpacity,
                                                  bool flag = false)
{
    const int row = sourceAlpha ? (destinationAlpha ? (flag ? 3 : 2) : 1) : (destinationAlpha ? 4 : 0);
    return KvGfxBlitBehaviour(belowFullOpacity ? row + 5 : row);
}

// The entry of a behaviour and a KvGfxFormatIndex column inside one half of the table.
constexpr int KvGfxBlitSpanSlot(KvGfxBlitBehaviour behaviour, int format) { return int(behaviour) * 4 + format; }

// Both halves, x87 then MMX, one line per slot in slot order. Row 9 of the MMX half keeps the
// x87 routines: that behaviour has no MMX member. Each half is a list of its own, so that the
// table's two rows are initialised each in its own braces.
#define KV_GFX_BLIT_SPAN_SLOTS(SLOT, ALIAS, NONE) \
    KV_GFX_BLIT_SPAN_X87_SLOTS(SLOT, ALIAS, NONE) KV_GFX_BLIT_SPAN_MMX_SLOTS(SLOT, ALIAS, NONE)
#define KV_GFX_BLIT_SPAN_X87_SLOTS(SLOT, ALIAS, NONE) \
    NONE (BlitSpan, Copy,                      555, X87) \
    NONE (BlitSpan, Copy,                      565, X87) \
    NONE (BlitSpan, Copy,                      24,  X87) \
    NONE (BlitSpan, Copy,                      32,  X87) \
    SLOT (BlitSpan, SrcAlpha,                  555, X87) \
    SLOT (BlitSpan, SrcAlpha,                  565, X87) \
    SLOT (BlitSpan, SrcAlpha,                  24,  X87) \
    SLOT (BlitSpan, SrcAlpha,                  32,  X87) \
    SLOT (BlitSpan, SrcDstAlpha,               555, X87) \
    SLOT (BlitSpan, SrcDstAlpha,               565, X87) \
    SLOT (BlitSpan, SrcDstAlpha,               24,  X87) \
    SLOT (BlitSpan, SrcDstAlpha,               32,  X87) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           555, X87, SrcDstAlpha, 555, X87) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           565, X87, SrcDstAlpha, 565, X87) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           24,  X87, SrcDstAlpha, 24,  X87) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           32,  X87, SrcDstAlpha, 32,  X87) \
    NONE (BlitSpan, DstAlpha,                  555, X87) \
    NONE (BlitSpan, DstAlpha,                  565, X87) \
    NONE (BlitSpan, DstAlpha,                  24,  X87) \
    NONE (BlitSpan, DstAlpha,                  32,  X87) \
    SLOT (BlitSpan, Opacity,                   555, X87) \
    SLOT (BlitSpan, Opacity,                   565, X87) \
    SLOT (BlitSpan, Opacity,                   24,  X87) \
    SLOT (BlitSpan, Opacity,                   32,  X87) \
    SLOT (BlitSpan, OpacitySrcAlpha,           555, X87) \
    SLOT (BlitSpan, OpacitySrcAlpha,           565, X87) \
    SLOT (BlitSpan, OpacitySrcAlpha,           24,  X87) \
    SLOT (BlitSpan, OpacitySrcAlpha,           32,  X87) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        555, X87) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        565, X87) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        24,  X87) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        32,  X87) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    555, X87, OpacitySrcDstAlpha, 555, X87) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    565, X87, OpacitySrcDstAlpha, 565, X87) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    24,  X87, OpacitySrcDstAlpha, 24,  X87) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    32,  X87, OpacitySrcDstAlpha, 32,  X87) \
    SLOT (BlitSpan, OpacityDstAlpha,           555, X87) \
    SLOT (BlitSpan, OpacityDstAlpha,           565, X87) \
    SLOT (BlitSpan, OpacityDstAlpha,           24,  X87) \
    SLOT (BlitSpan, OpacityDstAlpha,           32,  X87)
#define KV_GFX_BLIT_SPAN_MMX_SLOTS(SLOT, ALIAS, NONE) \
    NONE (BlitSpan, Copy,                      555, MMX) \
    NONE (BlitSpan, Copy,                      565, MMX) \
    NONE (BlitSpan, Copy,                      24,  MMX) \
    NONE (BlitSpan, Copy,                      32,  MMX) \
    SLOT (BlitSpan, SrcAlpha,                  555, MMX) \
    SLOT (BlitSpan, SrcAlpha,                  565, MMX) \
    SLOT (BlitSpan, SrcAlpha,                  24,  MMX) \
    SLOT (BlitSpan, SrcAlpha,                  32,  MMX) \
    SLOT (BlitSpan, SrcDstAlpha,               555, MMX) \
    SLOT (BlitSpan, SrcDstAlpha,               565, MMX) \
    SLOT (BlitSpan, SrcDstAlpha,               24,  MMX) \
    SLOT (BlitSpan, SrcDstAlpha,               32,  MMX) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           555, MMX, SrcDstAlpha, 555, MMX) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           565, MMX, SrcDstAlpha, 565, MMX) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           24,  MMX, SrcDstAlpha, 24,  MMX) \
    ALIAS(BlitSpan, SrcDstAlphaFlag,           32,  MMX, SrcDstAlpha, 32,  MMX) \
    NONE (BlitSpan, DstAlpha,                  555, MMX) \
    NONE (BlitSpan, DstAlpha,                  565, MMX) \
    NONE (BlitSpan, DstAlpha,                  24,  MMX) \
    NONE (BlitSpan, DstAlpha,                  32,  MMX) \
    SLOT (BlitSpan, Opacity,                   555, MMX) \
    SLOT (BlitSpan, Opacity,                   565, MMX) \
    SLOT (BlitSpan, Opacity,                   24,  MMX) \
    SLOT (BlitSpan, Opacity,                   32,  MMX) \
    SLOT (BlitSpan, OpacitySrcAlpha,           555, MMX) \
    SLOT (BlitSpan, OpacitySrcAlpha,           565, MMX) \
    SLOT (BlitSpan, OpacitySrcAlpha,           24,  MMX) \
    SLOT (BlitSpan, OpacitySrcAlpha,           32,  MMX) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        555, MMX) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        565, MMX) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        24,  MMX) \
    SLOT (BlitSpan, OpacitySrcDstAlpha,        32,  MMX) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    555, MMX, OpacitySrcDstAlpha, 555, MMX) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    565, MMX, OpacitySrcDstAlpha, 565, MMX) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    24,  MMX, OpacitySrcDstAlpha, 24,  MMX) \
    ALIAS(BlitSpan, OpacitySrcDstAlphaFlag,    32,  MMX, OpacitySrcDstAlpha, 32,  MMX) \
    ALIAS(BlitSpan, OpacityDstAlpha,           555, MMX, OpacityDstAlpha, 555, X87) \
    ALIAS(BlitSpan, OpacityDstAlpha,           565, MMX, OpacityDstAlpha, 565, X87) \
    ALIAS(BlitSpan, OpacityDstAlpha,           24,  MMX, OpacityDstAlpha, 24,  X87) \
    ALIAS(BlitSpan, OpacityDstAlpha,           32,  MMX, OpacityDstAlpha, 32,  X87)

#define KV_GFX_BLIT_SPAN_DECLARE(family, variant, format, cpu) \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBlitSpanArgs* args);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_BLIT_SPAN_SLOTS, KV_GFX_BLIT_SPAN_DECLARE)
#undef KV_GFX_BLIT_SPAN_DECLARE

// [0] the x87 half, [1] the MMX half (KvGfxSpanUsesMMX); entry KvGfxBlitSpanSlot. A null entry
// means the caller calls nothing.
extern const KvGfxBlitSpanRoutine KvGfxBlitSpanTable[2][KvGfxBlitSpanSlotCount];
extern const char* const KvGfxBlitSpanNames[2][KvGfxBlitSpanSlotCount];  // "" for null slots

// 32-bit source alpha in steps of eight pixels with non-temporal copies; no table holds it.
void BlitSpanSrcAlpha32SSE(const KvGfxBlitSpanArgs* args);

// Four 16-bit pixels packed in a 64-bit word each, four weights 0..256: the linear blend of each
// field, put together with OR and masked (bit 15 of a 5-5-5 result is 0).
ULONGLONG BlendQuad565MMX(ULONGLONG source, ULONGLONG destination, ULONGLONG weights);
ULONGLONG BlendQuad555MMX(ULONGLONG source, ULONGLONG destination, ULONGLONG weights);
