#include "KvGfxSpans/gradient/KvGfxGradSpanPipeline.h"

#define KV_GFX_GRAD_SPAN_DEFINE(family, variant, format, cpu) \
    KV_GFX_MAP_SPAN_DEFINE_IN(KvGfxGradSpan, family, variant, format, cpu)
KV_GFX_GRAD_SPAN_SLOTS(KV_GFX_GRAD_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)
KV_GFX_GRAD_SPAN_MEMBERS(KV_GFX_GRAD_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)

const KvGfxMapSpanRenderer KvGfxGradSpanTable[KvGfxGradSpanCount] = {KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_GRAD_SPAN_SLOTS)};
const char* const KvGfxGradSpanNames[KvGfxGradSpanCount] = {KV_GFX_MAP_SPAN_NAMES(KV_GFX_GRAD_SPAN_SLOTS)};
const KvGfxMapSpanRenderer KvGfxGradSpanMembers[KvGfxGradSpanMemberCount] = {
    KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_GRAD_SPAN_MEMBERS)};
const char* const KvGfxGradSpanMemberNames[KvGfxGradSpanMemberCount] = {KV_GFX_MAP_SPAN_NAMES(KV_GFX_GRAD_SPAN_MEMBERS)};
