// The names of the texture routines that no directory reads and that are the very routines of
// another family's member: the translation-only filtered names (translation copies texel for
// texel, so there is nothing to filter), the translation-only filtered names with opacity, and
// the 3DNow!, empty and SSE members of the filtered opacity names, which hold the nearest
// opacity code of their processor. Each line binds a name to its twin; no line has a body.
//
//   TWIN(family, variant, format, cpu, toFamily, toVariant, toFormat, toCpu)
//
// The twin is a slot or member line of the texture lists (KvGfxTextureSpanTable.h), so the
// name calls exactly that routine and a test can check it against that line's rule.
#pragma once

#include "KvGfxSpans/texture/KvGfxTextureSpanTable.h"

// A name of each mode (none, DstAlpha, SrcAlpha, SrcDstAlpha), each of the processors CPUS gives,
// each format, bound to the line of the same mode, processor and format in the family toFamily.
#define KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, cpu, toFamily)   \
    TWIN(family, mode, 555, cpu, toFamily, mode, 555, cpu)                \
    TWIN(family, mode, 565, cpu, toFamily, mode, 565, cpu)                \
    TWIN(family, mode, 24, cpu, toFamily, mode, 24, cpu)                  \
    TWIN(family, mode, 32, cpu, toFamily, mode, 32, cpu)
#define KV_GFX_TEX_SPAN_TWIN_EVERY_CPU(TWIN, family, mode, toFamily)      \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, X87, toFamily)       \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, MMX, toFamily)       \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, 3DNow, toFamily)     \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, Stub, toFamily)      \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, SSE, toFamily)
#define KV_GFX_TEX_SPAN_TWIN_LATER_CPUS(TWIN, family, mode, toFamily)     \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, 3DNow, toFamily)     \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, Stub, toFamily)      \
    KV_GFX_TEX_SPAN_TWIN_FORMATS(TWIN, family, mode, SSE, toFamily)
#define KV_GFX_TEX_SPAN_TWIN_MODES(CPUS, TWIN, family, toFamily)          \
    CPUS(TWIN, family, , toFamily) CPUS(TWIN, family, DstAlpha, toFamily) \
    CPUS(TWIN, family, SrcAlpha, toFamily) CPUS(TWIN, family, SrcDstAlpha, toFamily)

#define KV_GFX_TEX_SPAN_TWINS(TWIN)                                                                   \
    /* translation-only filtered: the translation copy of the same slot */                            \
    KV_GFX_TEX_SPAN_TWIN_MODES(KV_GFX_TEX_SPAN_TWIN_EVERY_CPU, TWIN, TexSpanTranslateBilinear,        \
                               TexSpanTranslateNearest)                                               \
    /* filtered opacity, 3DNow!, empty and SSE slots: the nearest opacity code of the slot */         \
    KV_GFX_TEX_SPAN_TWIN_MODES(KV_GFX_TEX_SPAN_TWIN_LATER_CPUS, TWIN, TexSpanBilinearOpacity,         \
                               TexSpanNearestOpacity)                                                 \
    /* translation-only filtered opacity: the translation opacity copy of the same slot */            \
    KV_GFX_TEX_SPAN_TWIN_MODES(KV_GFX_TEX_SPAN_TWIN_EVERY_CPU, TWIN, TexSpanTranslateBilinearOpacity, \
                               TexSpanTranslateNearestOpacity)

#define KV_GFX_TEX_SPAN_TWINS_COUNTED(ONE, ...) KV_GFX_TEX_SPAN_TWINS(ONE)
enum { KvGfxTexSpanTwinCount = 208 };

// Each name is a constant holding its twin's address: calling it runs the twin.
#define KV_GFX_TEX_SPAN_TWIN_CONSTANT(f, v, fmt, c, toF, toV, toFmt, toC) \
    inline constexpr KvGfxMapSpanRenderer KV_GFX_SPAN_NAME(f, v, fmt, c) = &KV_GFX_SPAN_NAME(toF, toV, toFmt, toC);
KV_GFX_TEX_SPAN_TWINS(KV_GFX_TEX_SPAN_TWIN_CONSTANT)
#undef KV_GFX_TEX_SPAN_TWIN_CONSTANT

struct KvGfxTexSpanTwin {
    const char* name;
    KvGfxMapSpanRenderer routine;
    const char* twinName;
    KvGfxTexSpanAxes twinAxes;  // the twin line's kind, mode, format and processor
};

#define KV_GFX_TEX_SPAN_TWIN_ENTRY(f, v, fmt, c, toF, toV, toFmt, toC)                                       \
    KvGfxTexSpanTwin{KV_GFX_SPAN_NAME_STRING(f, v, fmt, c), KV_GFX_SPAN_NAME(f, v, fmt, c),                   \
                     KV_GFX_SPAN_NAME_STRING(toF, toV, toFmt, toC),                                       \
                     KvGfxTexSpanAxes{KvGfxTexSpan::toF::kind, KV_GFX_SPAN_POLICY(KvGfxTexSpan, toV)::mode,       \
                                      KV_GFX_SPAN_FORMAT(toFmt)::index, KV_GFX_SPAN_CPU(toC)::variant, -1, -1,    \
                                      KvGfxCpuX87}},
inline constexpr KvGfxTexSpanTwin KvGfxTexSpanTwins[KvGfxTexSpanTwinCount] = {
    KV_GFX_TEX_SPAN_TWINS(KV_GFX_TEX_SPAN_TWIN_ENTRY)};
#undef KV_GFX_TEX_SPAN_TWIN_ENTRY
static_assert(0 KV_GFX_SPAN_COUNT(KV_GFX_TEX_SPAN_TWINS_COUNTED) == KvGfxTexSpanTwinCount);
