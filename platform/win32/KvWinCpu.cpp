#include "platform/win32/KvWinCpu.h"

#include <atomic>
#include <cstdlib>
#include <strings.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <xmmintrin.h>
#define KV_HAVE_CPUID 1
#endif

namespace {

std::atomic<int> g_forced{KvProcessorNative};
std::atomic<bool> g_osWithoutSSE{false};
std::atomic<int> g_machineWidest{2};

constexpr DWORD kMMX = 1u << 23, kFXSR = 1u << 24, kSSE = 1u << 25, kSSE2 = 1u << 26;
constexpr DWORD kExtMMX = 1u << 22, k3DNowExt = 1u << 30, k3DNow = 1u << 31;
// Function 7: EBX AVX2, AVX-512 F, BW and VL; ECX AVX-512 VBMI.
constexpr DWORD kAvx2 = 1u << 5, kAvx512F = 1u << 16, kAvx512BW = 1u << 30, kAvx512VL = 1u << 31;
constexpr DWORD kAvx512Vbmi = 1u << 1;

KvForcedProcessor FromEnvironment()
{
    const char* v = getenv("KV_CPU");
    if (!v || !*v)
        return KvProcessorNative;
    if (strcasecmp(v, "x87") == 0)
        return KvProcessorX87;
    if (strcasecmp(v, "mmx") == 0)
        return KvProcessorMMX;
    if (strcasecmp(v, "3dnow") == 0)
        return KvProcessor3DNow;
    if (strcasecmp(v, "sse") == 0)
        return KvProcessorSSE;
    if (strcasecmp(v, "avx2") == 0)
        return KvProcessorAVX2;
    if (strcasecmp(v, "avx512") == 0)
        return KvProcessorAVX512;
    return KvProcessorNative;  // an unknown value leaves the real processor in charge
}

// Registers a processor of the forced kind reports for functions 0 (the highest function, EAX),
// 1 (EDX), 7 (EBX, ECX) and 0x80000001 (EDX).
void ForcedRegisters(KvForcedProcessor p, DWORD function, DWORD regs[4])
{
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    const bool wide = p == KvProcessorAVX2 || p == KvProcessorAVX512;
    if (function == 0) {
        regs[0] = wide ? 7 : 1;
    } else if (function == 0x80000000u) {
        regs[0] = 0x80000001u;
    } else if (function == 1) {
        regs[0] = 0x00000600u;
        // The 3DNow! processor is an Athlon of the first generation: MMX and FXSR, no SSE.
        regs[3] = p == KvProcessorSSE || wide ? (kMMX | kFXSR | kSSE | kSSE2)
                  : p == KvProcessor3DNow     ? (kMMX | kFXSR)
                  : p == KvProcessorMMX       ? kMMX
                                              : 0;
    } else if (function == 7 && wide) {
        regs[1] = p == KvProcessorAVX512 ? (kAvx2 | kAvx512F | kAvx512BW | kAvx512VL) : kAvx2;
        regs[2] = p == KvProcessorAVX512 ? kAvx512Vbmi : 0;
    } else if (function == 0x80000001u && p == KvProcessor3DNow) {
        regs[3] = kMMX | kExtMMX | k3DNowExt | k3DNow;
    }
}

}  // namespace

KvForcedProcessor KvCurrentForcedProcessor()
{
    int forced = g_forced.load();
    return forced != KvProcessorNative ? (KvForcedProcessor)forced : FromEnvironment();
}

void KvCpuForceProcessor(KvForcedProcessor processor) { g_forced = processor; }
void KvCpuForceOSWithoutSSE(bool withoutSSE) { g_osWithoutSSE = withoutSSE; }
void KvCpuForceMachineWidest(int widest) { g_machineWidest = widest; }

bool KvCpuid(DWORD function, DWORD regs[4])
{
    KvForcedProcessor p = KvCurrentForcedProcessor();
    if (p != KvProcessorNative) {
        ForcedRegisters(p, function, regs);
        return true;
    }
#ifdef KV_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(function, 0, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return true;
#else
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    return false;
#endif
}

bool KvWinCpuExecutesSSE()
{
    if (g_osWithoutSSE)
        return false;
#ifdef KV_HAVE_CPUID
    // x86-64 requires the system to save SSE state, so the instruction cannot fault here;
    // executing it keeps the test honest on 32-bit builds as well.
    volatile __m128 zero = _mm_setzero_ps();
    (void)zero;
    return true;
#else
    return false;
#endif
}

bool KvWinCpuExecutesAvx2()
{
#ifdef KV_HAVE_CPUID
    // The run time's test reads the processor and the state the operating system saves (XCR0).
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return runs && g_machineWidest >= 1;
#else
    return false;
#endif
}

bool KvWinCpuExecutesAvx512()
{
#ifdef KV_HAVE_CPUID
    static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                                                        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                                                        __builtin_cpu_supports("avx512vbmi"));
    return runs && g_machineWidest >= 2;
#else
    return false;
#endif
}
