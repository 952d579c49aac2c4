// The processor axis of the generated span families. Each processor directory is a tag type;
// a family's description takes the tag as a policy, and a variant whose Part gives it different
// arithmetic says so in its own policy (the tag alone changes nothing). The choice is made from
// the feature word at every call, so tests force a directory with KvCpuForceProcessor and
// KvCpuResetForTesting/KvCpuInit, or by KV_CPU in the environment.
#pragma once

#include "platform/win32/KvWinTypes.h"

// Order of the texture and gradient directories.
enum KvGfxCpuVariant : int {
    KvGfxCpuX87 = 0,
    KvGfxCpuMMX = 1,
    KvGfxCpu3DNow = 2,
    KvGfxCpuStub = 3,  // an empty loop; never chosen
    KvGfxCpuSSE = 4,
};

// SSE when usable; else 3DNow! with its extensions and one of the FXSR/SSE/SSE2 bits; else MMX;
// else X87. Reads the current feature word.
KvGfxCpuVariant KvGfxChooseCpuVariant();
// The same rule over a given feature word (KV_CPU_* bits).
KvGfxCpuVariant KvGfxChooseCpuVariant(DWORD features);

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

}  // namespace KvGfxSpanCpu
