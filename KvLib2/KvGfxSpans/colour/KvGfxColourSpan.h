// Solid colour into one scan line of a locked surface, with coverage, constant opacity and the
// destination's alpha plane: six modes over four pixel layouts. The brush packs its colour into
// the destination format once per call and takes one routine from KvGfxColourSpanTable.
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"
#include "KvGfxSpans/core/KvGfxScanLine.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"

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
// The three alpha-plane modes of one opacity, each in the four formats:
#define KV_GFX_COLOUR_SPAN_MODES(SLOT, family, opacity, cpu)                          \
    KV_GFX_SPAN_FORMATS(SLOT, family, opacity, cpu)                                   \
    KV_GFX_SPAN_FORMATS(SLOT, family, opacity##DstAlpha, cpu)                         \
    KV_GFX_SPAN_FORMATS(SLOT, family, opacity##DstAlphaReplace, cpu)
// A half: for X87 then MMX, the modes without and then with the fill's opacity.
#define KV_GFX_COLOUR_SPAN_CPUS(SLOT, family)                                          \
    KV_GFX_COLOUR_SPAN_MODES(SLOT, family, , X87) KV_GFX_COLOUR_SPAN_MODES(SLOT, family, Opacity, X87) \
    KV_GFX_COLOUR_SPAN_MODES(SLOT, family, , MMX) KV_GFX_COLOUR_SPAN_MODES(SLOT, family, Opacity, MMX)
// The 96 slots in table order: SLOT(ColourSpan or ColourSpanAlt, mode, format, cpu).
#define KV_GFX_COLOUR_SPAN_SLOTS(SLOT, ALIAS, NONE) \
    KV_GFX_COLOUR_SPAN_CPUS(SLOT, ColourSpan) KV_GFX_COLOUR_SPAN_CPUS(SLOT, ColourSpanAlt)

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
