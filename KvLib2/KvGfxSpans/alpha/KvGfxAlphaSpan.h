// Coverage into an 8-bit alpha plane: the alpha brush's scan-line callbacks. Union adds the
// coverage to the alpha already there, intersect keeps the alpha only where the polygon covers,
// threshold weighs the alpha by a ramp over a coverage plane. Both processor directories give
// the same bytes: the MMX names are aliases of the x87 routines.
#pragma once

#include "KvGfxSpans/core/KvGfxPixelFormat.h"
#include "KvGfxSpans/core/KvGfxScanLine.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"

// The threshold ramp a plane fill carries: below `low` the ramp's high end, from `high` on its
// low end, linear between; `invert` swaps the ends.
struct KvGfxAlphaThresholdRule {
    BYTE invert = 0;
    LONG high = 255;
    LONG low = 0;
};

// What the alpha brush hands every routine.
struct KvGfxAlphaSpanContext {
    KvGfxSurfaceDib* coverage = nullptr;   // the coverage plane of a plane fill; read by threshold
    KvGfxSurfaceDib* destAlpha = nullptr;  // written
    KvRect lockRect;
    LONG height = 0;
    BYTE targetInverted = 0;  // the plane stores 255 - alpha
    const KvGfxAlphaThresholdRule* fill = nullptr;  // read by threshold
};

// Slot KvGfxAlphaSpanSlot(mmx, operation), one line per slot.
#define KV_GFX_ALPHA_SPAN_SLOTS(SLOT, ALIAS, NONE)                \
    SLOT (AlphaSpan, Union,     , X87)                            \
    SLOT (AlphaSpan, Intersect, , X87)                            \
    SLOT (AlphaSpan, Threshold, , X87)                            \
    ALIAS(AlphaSpan, Union,     , MMX, Union,     , X87)          \
    ALIAS(AlphaSpan, Intersect, , MMX, Intersect, , X87)          \
    ALIAS(AlphaSpan, Threshold, , MMX, Threshold, , X87)

#define KV_GFX_ALPHA_SPAN_DECLARE(family, variant, format, cpu) \
    void KV_GFX_SPAN_NAME(family, variant, format, cpu)(void* context, KvGfxScanLine* line);
KV_GFX_SPAN_EACH_SLOT(KV_GFX_ALPHA_SPAN_SLOTS, KV_GFX_ALPHA_SPAN_DECLARE)
#undef KV_GFX_ALPHA_SPAN_DECLARE
// The alias names, callable as the routines they stand for.
#define KV_GFX_ALPHA_SPAN_ALIAS_NAME(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    inline constexpr auto& KV_GFX_SPAN_NAME(family, variant, format, cpu) = KV_GFX_SPAN_NAME(family, toVariant, toFormat, toCpu);
KV_GFX_ALPHA_SPAN_SLOTS(KV_GFX_SPAN_SKIP, KV_GFX_ALPHA_SPAN_ALIAS_NAME, KV_GFX_SPAN_SKIP)
#undef KV_GFX_ALPHA_SPAN_ALIAS_NAME

enum KvGfxAlphaSpanOperation : int { KvGfxAlphaSpanUnion = 0, KvGfxAlphaSpanIntersect = 1, KvGfxAlphaSpanThreshold = 2 };
enum { KvGfxAlphaSpanSlotCount = 6 };
extern const KvGfxSpanCallback KvGfxAlphaSpanTable[KvGfxAlphaSpanSlotCount];
extern const char* const KvGfxAlphaSpanNames[KvGfxAlphaSpanSlotCount];

constexpr int KvGfxAlphaSpanSlot(bool mmx, KvGfxAlphaSpanOperation operation) { return (mmx ? 3 : 0) + operation; }

// alpha[i] = (weight[i] x alpha[i]) >> 8 for n bytes, a weight of 255 counting as 256 (keeping
// the alpha) where fullKeeps is set: the intersect's coverage rule, and the alpha-effect mask's.
void KvGfxScaleAlphaRow(BYTE* alpha, const BYTE* weight, LONG n, bool fullKeeps);
