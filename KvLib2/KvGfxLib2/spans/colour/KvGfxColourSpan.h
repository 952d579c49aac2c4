// Solid colour into one scan line of a locked surface, with coverage, constant opacity and the
// destination's alpha plane: six modes over four pixel layouts. The brush packs its colour into
// the destination format once per call and takes one routine from KvGfxColourSpanTable.
#pragma once

#include "KvGfxLib2/spans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"
#include "KvGfxLib2/spans/core/KvGfxScanLine.h"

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

// Slot order: half * 48 + cpu * 24 + mode * 4 + format, one line per slot:
// SLOT(name,                                       mode, format, processor).
#define KV_GFX_COLOUR_SPAN_SLOTS(SLOT) \
    SLOT(ColourSpan555X87,                           Plain                 , Pixel555, X87) \
    SLOT(ColourSpan565X87,                           Plain                 , Pixel565, X87) \
    SLOT(ColourSpan24X87,                            Plain                 , Pixel24 , X87) \
    SLOT(ColourSpan32X87,                            Plain                 , Pixel32 , X87) \
    SLOT(ColourSpanDstAlpha555X87,                   DstAlpha              , Pixel555, X87) \
    SLOT(ColourSpanDstAlpha565X87,                   DstAlpha              , Pixel565, X87) \
    SLOT(ColourSpanDstAlpha24X87,                    DstAlpha              , Pixel24 , X87) \
    SLOT(ColourSpanDstAlpha32X87,                    DstAlpha              , Pixel32 , X87) \
    SLOT(ColourSpanDstAlphaReplace555X87,            DstAlphaReplace       , Pixel555, X87) \
    SLOT(ColourSpanDstAlphaReplace565X87,            DstAlphaReplace       , Pixel565, X87) \
    SLOT(ColourSpanDstAlphaReplace24X87,             DstAlphaReplace       , Pixel24 , X87) \
    SLOT(ColourSpanDstAlphaReplace32X87,             DstAlphaReplace       , Pixel32 , X87) \
    SLOT(ColourSpanOpacity555X87,                    Opacity               , Pixel555, X87) \
    SLOT(ColourSpanOpacity565X87,                    Opacity               , Pixel565, X87) \
    SLOT(ColourSpanOpacity24X87,                     Opacity               , Pixel24 , X87) \
    SLOT(ColourSpanOpacity32X87,                     Opacity               , Pixel32 , X87) \
    SLOT(ColourSpanOpacityDstAlpha555X87,            OpacityDstAlpha       , Pixel555, X87) \
    SLOT(ColourSpanOpacityDstAlpha565X87,            OpacityDstAlpha       , Pixel565, X87) \
    SLOT(ColourSpanOpacityDstAlpha24X87,             OpacityDstAlpha       , Pixel24 , X87) \
    SLOT(ColourSpanOpacityDstAlpha32X87,             OpacityDstAlpha       , Pixel32 , X87) \
    SLOT(ColourSpanOpacityDstAlphaReplace555X87,     OpacityDstAlphaReplace, Pixel555, X87) \
    SLOT(ColourSpanOpacityDstAlphaReplace565X87,     OpacityDstAlphaReplace, Pixel565, X87) \
    SLOT(ColourSpanOpacityDstAlphaReplace24X87,      OpacityDstAlphaReplace, Pixel24 , X87) \
    SLOT(ColourSpanOpacityDstAlphaReplace32X87,      OpacityDstAlphaReplace, Pixel32 , X87) \
    SLOT(ColourSpan555MMX,                           Plain                 , Pixel555, MMX) \
    SLOT(ColourSpan565MMX,                           Plain                 , Pixel565, MMX) \
    SLOT(ColourSpan24MMX,                            Plain                 , Pixel24 , MMX) \
    SLOT(ColourSpan32MMX,                            Plain                 , Pixel32 , MMX) \
    SLOT(ColourSpanDstAlpha555MMX,                   DstAlpha              , Pixel555, MMX) \
    SLOT(ColourSpanDstAlpha565MMX,                   DstAlpha              , Pixel565, MMX) \
    SLOT(ColourSpanDstAlpha24MMX,                    DstAlpha              , Pixel24 , MMX) \
    SLOT(ColourSpanDstAlpha32MMX,                    DstAlpha              , Pixel32 , MMX) \
    SLOT(ColourSpanDstAlphaReplace555MMX,            DstAlphaReplace       , Pixel555, MMX) \
    SLOT(ColourSpanDstAlphaReplace565MMX,            DstAlphaReplace       , Pixel565, MMX) \
    SLOT(ColourSpanDstAlphaReplace24MMX,             DstAlphaReplace       , Pixel24 , MMX) \
    SLOT(ColourSpanDstAlphaReplace32MMX,             DstAlphaReplace       , Pixel32 , MMX) \
    SLOT(ColourSpanOpacity555MMX,                    Opacity               , Pixel555, MMX) \
    SLOT(ColourSpanOpacity565MMX,                    Opacity               , Pixel565, MMX) \
    SLOT(ColourSpanOpacity24MMX,                     Opacity               , Pixel24 , MMX) \
    SLOT(ColourSpanOpacity32MMX,                     Opacity               , Pixel32 , MMX) \
    SLOT(ColourSpanOpacityDstAlpha555MMX,            OpacityDstAlpha       , Pixel555, MMX) \
    SLOT(ColourSpanOpacityDstAlpha565MMX,            OpacityDstAlpha       , Pixel565, MMX) \
    SLOT(ColourSpanOpacityDstAlpha24MMX,             OpacityDstAlpha       , Pixel24 , MMX) \
    SLOT(ColourSpanOpacityDstAlpha32MMX,             OpacityDstAlpha       , Pixel32 , MMX) \
    SLOT(ColourSpanOpacityDstAlphaReplace555MMX,     OpacityDstAlphaReplace, Pixel555, MMX) \
    SLOT(ColourSpanOpacityDstAlphaReplace565MMX,     OpacityDstAlphaReplace, Pixel565, MMX) \
    SLOT(ColourSpanOpacityDstAlphaReplace24MMX,      OpacityDstAlphaReplace, Pixel24 , MMX) \
    SLOT(ColourSpanOpacityDstAlphaReplace32MMX,      OpacityDstAlphaReplace, Pixel32 , MMX) \
    SLOT(ColourSpanAlt555X87,                        Plain                 , Pixel555, X87) \
    SLOT(ColourSpanAlt565X87,                        Plain                 , Pixel565, X87) \
    SLOT(ColourSpanAlt24X87,                         Plain                 , Pixel24 , X87) \
    SLOT(ColourSpanAlt32X87,                         Plain                 , Pixel32 , X87) \
    SLOT(ColourSpanAltDstAlpha555X87,                DstAlpha              , Pixel555, X87) \
    SLOT(ColourSpanAltDstAlpha565X87,                DstAlpha              , Pixel565, X87) \
    SLOT(ColourSpanAltDstAlpha24X87,                 DstAlpha              , Pixel24 , X87) \
    SLOT(ColourSpanAltDstAlpha32X87,                 DstAlpha              , Pixel32 , X87) \
    SLOT(ColourSpanAltDstAlphaReplace555X87,         DstAlphaReplace       , Pixel555, X87) \
    SLOT(ColourSpanAltDstAlphaReplace565X87,         DstAlphaReplace       , Pixel565, X87) \
    SLOT(ColourSpanAltDstAlphaReplace24X87,          DstAlphaReplace       , Pixel24 , X87) \
    SLOT(ColourSpanAltDstAlphaReplace32X87,          DstAlphaReplace       , Pixel32 , X87) \
    SLOT(ColourSpanAltOpacity555X87,                 Opacity               , Pixel555, X87) \
    SLOT(ColourSpanAltOpacity565X87,                 Opacity               , Pixel565, X87) \
    SLOT(ColourSpanAltOpacity24X87,                  Opacity               , Pixel24 , X87) \
    SLOT(ColourSpanAltOpacity32X87,                  Opacity               , Pixel32 , X87) \
    SLOT(ColourSpanAltOpacityDstAlpha555X87,         OpacityDstAlpha       , Pixel555, X87) \
    SLOT(ColourSpanAltOpacityDstAlpha565X87,         OpacityDstAlpha       , Pixel565, X87) \
    SLOT(ColourSpanAltOpacityDstAlpha24X87,          OpacityDstAlpha       , Pixel24 , X87) \
    SLOT(ColourSpanAltOpacityDstAlpha32X87,          OpacityDstAlpha       , Pixel32 , X87) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace555X87,  OpacityDstAlphaReplace, Pixel555, X87) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace565X87,  OpacityDstAlphaReplace, Pixel565, X87) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace24X87,   OpacityDstAlphaReplace, Pixel24 , X87) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace32X87,   OpacityDstAlphaReplace, Pixel32 , X87) \
    SLOT(ColourSpanAlt555MMX,                        Plain                 , Pixel555, MMX) \
    SLOT(ColourSpanAlt565MMX,                        Plain                 , Pixel565, MMX) \
    SLOT(ColourSpanAlt24MMX,                         Plain                 , Pixel24 , MMX) \
    SLOT(ColourSpanAlt32MMX,                         Plain                 , Pixel32 , MMX) \
    SLOT(ColourSpanAltDstAlpha555MMX,                DstAlpha              , Pixel555, MMX) \
    SLOT(ColourSpanAltDstAlpha565MMX,                DstAlpha              , Pixel565, MMX) \
    SLOT(ColourSpanAltDstAlpha24MMX,                 DstAlpha              , Pixel24 , MMX) \
    SLOT(ColourSpanAltDstAlpha32MMX,                 DstAlpha              , Pixel32 , MMX) \
    SLOT(ColourSpanAltDstAlphaReplace555MMX,         DstAlphaReplace       , Pixel555, MMX) \
    SLOT(ColourSpanAltDstAlphaReplace565MMX,         DstAlphaReplace       , Pixel565, MMX) \
    SLOT(ColourSpanAltDstAlphaReplace24MMX,          DstAlphaReplace       , Pixel24 , MMX) \
    SLOT(ColourSpanAltDstAlphaReplace32MMX,          DstAlphaReplace       , Pixel32 , MMX) \
    SLOT(ColourSpanAltOpacity555MMX,                 Opacity               , Pixel555, MMX) \
    SLOT(ColourSpanAltOpacity565MMX,                 Opacity               , Pixel565, MMX) \
    SLOT(ColourSpanAltOpacity24MMX,                  Opacity               , Pixel24 , MMX) \
    SLOT(ColourSpanAltOpacity32MMX,                  Opacity               , Pixel32 , MMX) \
    SLOT(ColourSpanAltOpacityDstAlpha555MMX,         OpacityDstAlpha       , Pixel555, MMX) \
    SLOT(ColourSpanAltOpacityDstAlpha565MMX,         OpacityDstAlpha       , Pixel565, MMX) \
    SLOT(ColourSpanAltOpacityDstAlpha24MMX,          OpacityDstAlpha       , Pixel24 , MMX) \
    SLOT(ColourSpanAltOpacityDstAlpha32MMX,          OpacityDstAlpha       , Pixel32 , MMX) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace555MMX,  OpacityDstAlphaReplace, Pixel555, MMX) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace565MMX,  OpacityDstAlphaReplace, Pixel565, MMX) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace24MMX,   OpacityDstAlphaReplace, Pixel24 , MMX) \
    SLOT(ColourSpanAltOpacityDstAlphaReplace32MMX,   OpacityDstAlphaReplace, Pixel32 , MMX)

#define KV_GFX_DECLARE_COLOUR_SPAN(name, mode, format, cpu) void name(void* context, KvGfxScanLine* line);
KV_GFX_COLOUR_SPAN_SLOTS(KV_GFX_DECLARE_COLOUR_SPAN)
#undef KV_GFX_DECLARE_COLOUR_SPAN

enum { KvGfxColourSpanSlotCount = 96 };
extern const KvGfxSpanCallback KvGfxColourSpanTable[KvGfxColourSpanSlotCount];
// The routine names in slot order, for diagnostics and tests.
extern const char* const KvGfxColourSpanNames[KvGfxColourSpanSlotCount];

// The slot of a routine: mode 0..5 as in the table's name parts, format by KvGfxFormatIndex.
constexpr int KvGfxColourSpanSlot(int half, int cpu, int mode, int format)
{
    return half * 48 + cpu * 24 + mode * 4 + format;
}
