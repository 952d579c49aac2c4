// For the comparisons that run each routine at every width of step: the levels from the widest
// down, one held for as long as the scope lives (a failed assertion included), the widest after.
#pragma once

#include "KvGfxSpans/core/KvGfxSpanWideLevel.h"

inline constexpr KvGfxSpanWideLevel kSpanWideLevels[] = {KvGfxSpanWideLevel::Widest, KvGfxSpanWideLevel::Avx2, KvGfxSpanWideLevel::Narrow};

struct KvGfxSpanWideScope {
    explicit KvGfxSpanWideScope(KvGfxSpanWideLevel level) { KvGfxSpanAllowWide(level); }
    ~KvGfxSpanWideScope() { KvGfxSpanAllowWide(KvGfxSpanWideLevel::Widest); }
    KvGfxSpanWideScope(const KvGfxSpanWideScope&) = delete;
    KvGfxSpanWideScope& operator=(const KvGfxSpanWideScope&) = delete;
};
