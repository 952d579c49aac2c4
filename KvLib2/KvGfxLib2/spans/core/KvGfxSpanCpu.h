// The processor axis of the span families. Each processor directory is a tag type; a family's
// description takes the tag as a policy, and a variant whose arithmetic differs says so in a
// policy of its own (the tag alone changes nothing).
//
// The directory is chosen from the feature word once, and chosen again only when the word
// changes (a test forcing a processor with KvCpuForceProcessor and KvCpuResetForTesting/KvCpuInit,
// KV_CPU in the environment, KvCpuSetFeatures/KvCpuClearFeatures). Families ask KvGfxSpanVariant
// or KvGfxSpanUsesMMX, never the feature word.
#pragma once

#include "platform/win32/KvWinTypes.h"

// The one numbering of processor directories, used by every table that has a processor axis.
enum KvGfxCpuVariant : int {
    KvGfxCpuX87 = 0,
    KvGfxCpuMMX = 1,
    KvGfxCpu3DNow = 2,
    KvGfxCpuStub = 3,  // an empty loop; never chosen
    KvGfxCpuSSE = 4,
};

// The choice rule: SSE when usable; else 3DNow! with its extensions and one of the FXSR/SSE/SSE2
// bits; else MMX; else X87.
KvGfxCpuVariant KvGfxChooseCpuVariant(DWORD features);
// The rule over the current feature word (not cached; for tests and diagnostics).
KvGfxCpuVariant KvGfxChooseCpuVariant();

// The chosen directory of the four-directory families (texture, mask, gradient).
KvGfxCpuVariant KvGfxSpanVariant();
// The chosen half of the two-directory families (colour, blit, grey mask, plane): true for the
// MMX routines, whenever the processor has MMX.
bool KvGfxSpanUsesMMX();

namespace KvGfxSpanCpu {

struct X87 {
    static constexpr KvGfxCpuVariant variant = KvGfxCpuX87;
    static constexpr const char* name = "X87";
};
struct MMX {
    static constexpr KvGfxCpuVariant variant = KvGfxCpuMMX;
    static constexpr const char* name = "MMX";
};
struct Amd3DNow {
    static constexpr KvGfxCpuVariant variant = KvGfxCpu3DNow;
    static constexpr const char* name = "3DNow";
};
struct Stub {
    static constexpr KvGfxCpuVariant variant = KvGfxCpuStub;
    static constexpr const char* name = "Stub";
};
struct SSE {
    static constexpr KvGfxCpuVariant variant = KvGfxCpuSSE;
    static constexpr const char* name = "SSE";
};
// The spellings slot lines use (KV_GFX_SPAN_CPU): the routine-name token behind "Cpu".
using CpuX87 = X87;
using CpuMMX = MMX;
using Cpu3DNow = Amd3DNow;
using CpuStub = Stub;
using CpuSSE = SSE;

}  // namespace KvGfxSpanCpu
