// Solid colour into one scan line of a locked surface, with coverage, constant opacity and the
// destination's alpha plane: six modes over four pixel layouts. The brush packs its colour into
// the destination format once per call and takes one routine from KvGfxColourSpanTable.
#pragma once

#include "KvGfxLib2/spans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"
#include "KvGfxLib2/spans/core/KvGfxScanLine.h"
#include "KvGfxLib2/spans/core/KvGfxSpanSlots.h"

// What the colour brush hands every routine; the routines only read it.
struct KvGfxColourSpanContext {
    KvGfxSurfaceDib* destination = nullptr;
    KvGfxSurfaceDib* destinationAlpha = nullptr;  // read by the destination-alpha modes only
    KvRect rectangle;                             // not read by the routines
    DWORD colour = 0;                             // already in the destination's pixel format
    // The bound fill's opacity byte, which the brush sets to the effective opacity while it
    // fills; read by the opacity and replace modes. Null while no colour fill is bound.
    BYTE* opacity = nullptr;
};

// The modes, in slot order: whether the fill's opacity weighs in (the last three) and what
// happens to the destination's alpha plane (left alone, composited over, replaced).
enum KvGfxColourSpanMode : int {
    KvGfxColourSpanPlain = 0,
    KvGfxColourSpanDstAlpha = 1,
    KvGfxColourSpanDstAlphaReplace = 2,
    KvGfxColourSpanOpacity = 3,
    KvGfxColourSpanOpacityDstAlpha = 4,
    KvGfxColourSpanOpacityDstAlphaReplace = 5,
};

// Replacing needs the alpha plane; without it the mode is the plain or opacity one.
constexpr KvGfxColourSpanMode KvGfxColourSpanModeFor(bool constantOpacity, bool destinationAlpha, bool replace)
{
    return KvGfxColourSpanMode((constantOpacity ? 3 : 0) + (destinationAlpha ? (replace ? 2 : 1) : 0));
}

// Slot order: half * 48 + cpu * 24 + mode * 4 + format, one line per slot; the Alt half serves
// the fill's blend kind 3. The processor tag changes nothing: both columns give the same pixels.
#define KV_GFX_COLOUR_SPAN_SLOTS(SLOT, ALIAS, NONE) \
    SLOT(ColourSpan,    ,                       555, X87) \
    SLOT(ColourSpan,    ,                       565, X87) \
    SLOT(ColourSpan,    ,                       24,  X87) \
    SLOT(ColourSpan,    ,                       32,  X87) \
    SLOT(ColourSpan,    DstAlpha,               555, X87) \
    SLOT(ColourSpan,    DstAlpha,               565, X87) \
    SLOT(ColourSpan,    DstAlpha,               24,  X87) \
    SLOT(ColourSpan,    DstAlpha,               32,  X87) \
    SLOT(ColourSpan,    DstAlphaReplace,        555, X87) \
    SLOT(ColourSpan,    DstAlphaReplace,        565, X87) \
    SLOT(ColourSpan,    DstAlphaReplace,        24,  X87) \
    SLOT(ColourSpan,    DstAlphaReplace,        32,  X87) \
    SLOT(ColourSpan,    Opacity,                555, X87) \
    SLOT(ColourSpan,    Opacity,                565, X87) \
    SLOT(ColourSpan,    Opacity,                24,  X87) \
    SLOT(ColourSpan,    Opacity,                32,  X87) \
    SLOT(ColourSpan,    OpacityDstAlpha,        555, X87) \
    SLOT(ColourSpan,    OpacityDstAlpha,        565, X87) \
    SLOT(ColourSpan,    OpacityDstAlpha,        24,  X87) \
    SLOT(ColourSpan,    OpacityDstAlpha,        32,  X87) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 555, X87) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 565, X87) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 24,  X87) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 32,  X87) \
    SLOT(ColourSpan,    ,                       555, MMX) \
    SLOT(ColourSpan,    ,                       565, MMX) \
    SLOT(ColourSpan,    ,                       24,  MMX) \
    SLOT(ColourSpan,    ,                       32,  MMX) \
    SLOT(ColourSpan,    DstAlpha,               555, MMX) \
    SLOT(ColourSpan,    DstAlpha,               565, MMX) \
    SLOT(ColourSpan,    DstAlpha,               24,  MMX) \
    SLOT(ColourSpan,    DstAlpha,               32,  MMX) \
    SLOT(ColourSpan,    DstAlphaReplace,        555, MMX) \
    SLOT(ColourSpan,    DstAlphaReplace,        565, MMX) \
    SLOT(ColourSpan,    DstAlphaReplace,        24,  MMX) \
    SLOT(ColourSpan,    DstAlphaReplace,        32,  MMX) \
    SLOT(ColourSpan,    Opacity,                555, MMX) \
    SLOT(ColourSpan,    Opacity,                565, MMX) \
    SLOT(ColourSpan,    Opacity,                24,  MMX) \
    SLOT(ColourSpan,    Opacity,                32,  MMX) \
    SLOT(ColourSpan,    OpacityDstAlpha,        555, MMX) \
    SLOT(ColourSpan,    OpacityDstAlpha,        565, MMX) \
    SLOT(ColourSpan,    OpacityDstAlpha,        24,  MMX) \
    SLOT(ColourSpan,    OpacityDstAlpha,        32,  MMX) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 555, MMX) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 565, MMX) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 24,  MMX) \
    SLOT(ColourSpan,    OpacityDstAlphaReplace, 32,  MMX) \
    SLOT(ColourSpanAlt, ,                       555, X87) \
    SLOT(ColourSpanAlt, ,                       565, X87) \
    SLOT(ColourSpanAlt, ,                       24,  X87) \
    SLOT(ColourSpanAlt, ,                       32,  X87) \
    SLOT(ColourSpanAlt, DstAlpha,               555, X87) \
    SLOT(ColourSpanAlt, DstAlpha,               565, X87) \
    SLOT(ColourSpanAlt, DstAlpha,               24,  X87) \
    SLOT(ColourSpanAlt, DstAlpha,               32,  X87) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        555, X87) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        565, X87) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        24,  X87) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        32,  X87) \
    SLOT(ColourSpanAlt, Opacity,                555, X87) \
    SLOT(ColourSpanAlt, Opacity,                565, X87) \
    SLOT(ColourSpanAlt, Opacity,                24,  X87) \
    SLOT(ColourSpanAlt, Opacity,                32,  X87) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        555, X87) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        565, X87) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        24,  X87) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        32,  X87) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 555, X87) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 565, X87) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 24,  X87) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 32,  X87) \
    SLOT(ColourSpanAlt, ,                       555, MMX) \
    SLOT(ColourSpanAlt, ,                       565, MMX) \
    SLOT(ColourSpanAlt, ,                       24,  MMX) \
    SLOT(ColourSpanAlt, ,                       32,  MMX) \
    SLOT(ColourSpanAlt, DstAlpha,               555, MMX) \
    SLOT(ColourSpanAlt, DstAlpha,               565, MMX) \
    SLOT(ColourSpanAlt, DstAlpha,               24,  MMX) \
    SLOT(ColourSpanAlt, DstAlpha,               32,  MMX) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        555, MMX) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        565, MMX) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        24,  MMX) \
    SLOT(ColourSpanAlt, DstAlphaReplace,        32,  MMX) \
    SLOT(ColourSpanAlt, Opacity,                555, MMX) \
    SLOT(ColourSpanAlt, Opacity,                565, MMX) \
    SLOT(ColourSpanAlt, Opacity,                24,  MMX) \
    SLOT(ColourSpanAlt, Opacity,                32,  MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        555, MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        565, MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        24,  MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlpha,        32,  MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 555, MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 565, MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 24,  MMX) \
    SLOT(ColourSpanAlt, OpacityDstAlphaReplace, 32,  MMX)

#define KV_GFX_COLOUR_SPAN_DECLARE(family, mode, format, cpu) \
    void KV_GFX_SPAN_NAME(family, mode, format, cpu)(void* context, KvGfxScanLine* line);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_COLOUR_SPAN_SLOTS, KV_GFX_COLOUR_SPAN_DECLARE)
#undef KV_GFX_COLOUR_SPAN_DECLARE

enum { KvGfxColourSpanSlotCount = 96 };
extern const KvGfxSpanCallback KvGfxColourSpanTable[KvGfxColourSpanSlotCount];
// The routine names in slot order, for diagnostics and tests.
extern const char* const KvGfxColourSpanNames[KvGfxColourSpanSlotCount];

// The slot of a routine: half 1 for the Alt routines, mmx as KvGfxSpanUsesMMX, format by
// KvGfxFormatIndex.
constexpr int KvGfxColourSpanSlot(int half, int mmx, int mode, int format)
{
    return half * 48 + mmx * 24 + mode * 4 + format;
}
