// Relief shading of an already painted rectangle by an 8-bit height plane: each pixel is
// lightened above the middle height 128 and darkened below it, by the fill's strength.
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"
#include "KvUtil2/KvRect.h"

struct KvGfxBumpShadeParams {
    KvGfxSurfaceDib* heightMap = nullptr;    // 8-bit plane
    KvGfxSurfaceDib* destination = nullptr;  // the colour surface shaded
    KvRect source;           // left and top: the height position of the rectangle's top-left
    KvRect destinationRect;  // right and bottom exclusive
    float strength = 0.0f;
};

typedef void (*KvGfxBumpShadeRoutine)(const KvGfxBumpShadeParams* params);

// The two-half layout of KvGfxSpanSlots.h: the 16-bit formats have no MMX member.
#define KV_GFX_BUMP_SHADE_SLOTS(SLOT, ALIAS, NONE) KV_GFX_SPAN_X87_MMX_HALVES(SLOT, ALIAS, BumpShade, )

#define KV_GFX_BUMP_SHADE_DECLARE(family, variant, format, cpu) \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(const KvGfxBumpShadeParams* params);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_BUMP_SHADE_SLOTS, KV_GFX_BUMP_SHADE_DECLARE)
#undef KV_GFX_BUMP_SHADE_DECLARE

enum { KvGfxBumpShadeSlotCount = 8 };
extern const KvGfxBumpShadeRoutine KvGfxBumpShadeTable[KvGfxBumpShadeSlotCount];
extern const char* const KvGfxBumpShadeNames[KvGfxBumpShadeSlotCount];

constexpr int KvGfxBumpShadeSlot(bool mmx, int format) { return KvGfxSpanHalfSlot(mmx, format); }
