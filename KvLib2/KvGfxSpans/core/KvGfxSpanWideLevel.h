// How wide the span steps may go: the widest the processor has, AVX2 at most, or neither (the
// SSE2 and one-pixel steps alone). Every level gives the same bytes, so only tests (which check
// each level against the pixel rules) and timings (the span benchmark reads KV_SPAN_WIDE, so a
// machine with AVX-512 can time the steps an AVX2-only machine runs) choose one.
#pragma once

#include <cstring>

#include "KvGfxSpans/core/KvGfxSpanWide512.h"

enum class KvGfxSpanWideLevel { Narrow, Avx2, Widest };

inline void KvGfxSpanAllowWide(KvGfxSpanWideLevel level)
{
#if KV_GFX_SPAN_WIDE
    KvGfxSpanWide::Allowed() = level != KvGfxSpanWideLevel::Narrow;
    KvGfxSpanWide512::Allowed() = level == KvGfxSpanWideLevel::Widest;
#else
    (void)level;
#endif
}

// "avx512" (the widest), "avx2" or "none"; false for any other name.
inline bool KvGfxSpanWideLevelNamed(const char* name, KvGfxSpanWideLevel& level)
{
    const struct {
        const char* name;
        KvGfxSpanWideLevel level;
    } names[] = {{"avx512", KvGfxSpanWideLevel::Widest}, {"avx2", KvGfxSpanWideLevel::Avx2}, {"none", KvGfxSpanWideLevel::Narrow}};
    for (const auto& n : names)
        if (name && strcmp(name, n.name) == 0) {
            level = n.level;
            return true;
        }
    return false;
}
