// What every map renderer list (texture, effects, gradient) makes of its lines, over the four
// line kinds of KvGfxSpanSlots.h: declarations, stub bodies, the table's entries and its names.
// A family adds only the definition of its SLOT lines, which names its own description.
#pragma once

#include "KvGfxSpans/core/KvGfxMapRenderContext.h"
#include "KvGfxSpans/core/KvGfxSpanSlots.h"

#define KV_GFX_MAP_SPAN_SIGNATURE(family, variant, format, cpu)                                    \
    LONG KV_GFX_SPAN_NAME(family, variant, format, cpu)(KvGfxMapRenderContext * context,          \
                                                        KvGfxScanLine * line, float uStart, float vStart, \
                                                        float* du, float* dv)

// A line kind that gives nothing.
#define KV_GFX_MAP_SPAN_SKIP(...)

// Every routine of a SLOT or STUB line; ALIAS and NONE lines declare nothing.
#define KV_GFX_MAP_SPAN_DECLARE(family, variant, format, cpu) KV_GFX_MAP_SPAN_SIGNATURE(family, variant, format, cpu);
#define KV_GFX_MAP_SPAN_DECLARE_LIST(LIST) \
    LIST(KV_GFX_MAP_SPAN_DECLARE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DECLARE)

#define KV_GFX_MAP_SPAN_DEFINE_STUB(family, variant, format, cpu)        \
    KV_GFX_MAP_SPAN_SIGNATURE(family, variant, format, cpu)              \
    {                                                                    \
        return KvGfxMapSpanStub(context, line, uStart, vStart, du, dv); \
    }

// A SLOT line of a family whose policies live in namespace ns: the family token's Line over the
// mode, format and processor policies the other tokens name.
#define KV_GFX_MAP_SPAN_DEFINE_IN(ns, family, variant, format, cpu)                                        \
    KV_GFX_MAP_SPAN_SIGNATURE(family, variant, format, cpu)                                                \
    {                                                                                                      \
        return ns::family::Line<KV_GFX_SPAN_POLICY(ns, variant), KV_GFX_SPAN_FORMAT(format), KV_GFX_SPAN_CPU(cpu)>( \
            context, line, uStart, vStart, du, dv);                                                        \
    }

// An alias holds its target's routine under its target's name; an empty slot holds nothing.
#define KV_GFX_MAP_SPAN_ENTRY(family, variant, format, cpu) &KV_GFX_SPAN_NAME(family, variant, format, cpu),
#define KV_GFX_MAP_SPAN_ALIAS_ENTRY(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    &KV_GFX_SPAN_NAME(family, toVariant, toFormat, toCpu),
#define KV_GFX_MAP_SPAN_NO_ENTRY(...) nullptr,
#define KV_GFX_MAP_SPAN_NAME(family, variant, format, cpu) KV_GFX_SPAN_NAME_STRING(family, variant, format, cpu),
#define KV_GFX_MAP_SPAN_ALIAS_NAME(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    KV_GFX_SPAN_NAME_STRING(family, toVariant, toFormat, toCpu),
#define KV_GFX_MAP_SPAN_NO_NAME(...) "",

#define KV_GFX_MAP_SPAN_ENTRIES(LIST) \
    LIST(KV_GFX_MAP_SPAN_ENTRY, KV_GFX_MAP_SPAN_ALIAS_ENTRY, KV_GFX_MAP_SPAN_NO_ENTRY, KV_GFX_MAP_SPAN_ENTRY)
#define KV_GFX_MAP_SPAN_NAMES(LIST) \
    LIST(KV_GFX_MAP_SPAN_NAME, KV_GFX_MAP_SPAN_ALIAS_NAME, KV_GFX_MAP_SPAN_NO_NAME, KV_GFX_MAP_SPAN_NAME)
