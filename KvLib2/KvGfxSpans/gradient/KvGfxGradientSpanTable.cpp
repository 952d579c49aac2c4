/*
 * Expands the slot and member lists into the gradient renderers' definitions and into parallel
 * arrays of routines and names, which KvGfxGradSpanFind searches to turn a name into a routine.
 */
#include "KvGfxSpans/gradient/KvGfxGradSpanPipeline.h"

#include <cstring>

#define KV_GFX_GRAD_SPAN_DEFINE(family, variant, format, cpu) \
    KV_GFX_MAP_SPAN_DEFINE_IN(KvGfxGradSpan, family, variant, format, cpu)
// Alias lines expand to nothing here, because the X87 routine they point to is already defined by
// its slot line.
KV_GFX_GRAD_SPAN_SLOTS(KV_GFX_GRAD_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)
KV_GFX_GRAD_SPAN_MEMBERS(KV_GFX_GRAD_SPAN_DEFINE, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_SKIP, KV_GFX_MAP_SPAN_DEFINE_STUB)

const KvGfxMapSpanRenderer KvGfxGradSpanTable[KvGfxGradSpanCount] = {KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_GRAD_SPAN_SLOTS)};
const char* const KvGfxGradSpanNames[KvGfxGradSpanCount] = {KV_GFX_MAP_SPAN_NAMES(KV_GFX_GRAD_SPAN_SLOTS)};
const KvGfxMapSpanRenderer KvGfxGradSpanMembers[KvGfxGradSpanMemberCount] = {
    KV_GFX_MAP_SPAN_ENTRIES(KV_GFX_GRAD_SPAN_MEMBERS)};
// A member that shares the X87 routine is still named as its own processor's member.
#define KV_GFX_GRAD_SPAN_MEMBER_NAME(family, variant, format, cpu, toVariant, toFormat, toCpu) \
    KV_GFX_SPAN_NAME_STRING(family, variant, format, cpu),
const char* const KvGfxGradSpanMemberNames[KvGfxGradSpanMemberCount] = {KV_GFX_GRAD_SPAN_MEMBERS(
    KV_GFX_MAP_SPAN_NAME, KV_GFX_GRAD_SPAN_MEMBER_NAME, KV_GFX_MAP_SPAN_NO_NAME, KV_GFX_MAP_SPAN_NAME)};
#undef KV_GFX_GRAD_SPAN_MEMBER_NAME

KvGfxMapSpanRenderer KvGfxGradSpanFind(const char* name)
{
    if (!name)
        return nullptr;
    // The match is exact and case-sensitive, and the index found in the names picks the routine,
    // so both arrays must keep the same order.
    for (int s = 0; s < KvGfxGradSpanCount; ++s)
        if (std::strcmp(KvGfxGradSpanNames[s], name) == 0)
            return KvGfxGradSpanTable[s];
    // An MMX, 3DNow or SSE name yields the same pointer as its X87 slot.
    for (int m = 0; m < KvGfxGradSpanMemberCount; ++m)
        if (std::strcmp(KvGfxGradSpanMemberNames[m], name) == 0)
            return KvGfxGradSpanMembers[m];
    return nullptr;
}
