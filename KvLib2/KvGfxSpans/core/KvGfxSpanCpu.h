// The processor axis of the span families. Each processor directory is a tag type; a family's
// description takes the tag as a policy, and a variant whose arithmetic differs says so in a
// policy of its own (the tag alone changes nothing).
//
// The directory is KvCpuChosen's: chosen from the feature word once, and again only when the word
// changes (a test forcing a processor with KvCpuForceProcessor and KvCpuResetForTesting/KvCpuInit,
// KV_CPU in the environment, KvCpuSetFeatures/KvCpuClearFeatures). Families ask KvGfxSpanVariant
// or KvGfxSpanUsesMMX, never the feature word.
#pragma once

#include "KvUtil2/KvCpu.h"
#include "platform/win32/KvWinTypes.h"

// The processor directories under the spans' names (KvCpuVariant).
using KvGfxCpuVariant = KvCpuVariant;
inline constexpr KvCpuVariant KvGfxCpuX87 = KvCpuVariantX87;
inline constexpr KvCpuVariant KvGfxCpuMMX = KvCpuVariantMMX;
inline constexpr KvCpuVariant KvGfxCpu3DNow = KvCpuVariant3DNow;
inline constexpr KvCpuVariant KvGfxCpuStub = KvCpuVariantStub;
inline constexpr KvCpuVariant KvGfxCpuSSE = KvCpuVariantSSE;

// The spans' directory for a feature word (KvCpuChoose's rule).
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
