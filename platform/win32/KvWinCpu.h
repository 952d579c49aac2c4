// The processor's identification instruction, with one documented override so that every
// processor directory of the library can be chosen on any machine:
//   KV_CPU=x87    no MMX, no SSE, no 3DNow! (a plain x87 processor)
//   KV_CPU=mmx    MMX only
//   KV_CPU=3dnow  MMX, extended MMX, 3DNow! and extended 3DNow! (no SSE)
//   KV_CPU=sse    MMX, FXSR, SSE and SSE2 (no 3DNow!, no AVX2)
//   KV_CPU=avx2   the SSE processor with AVX2 (no AVX-512)
//   KV_CPU=avx512 the SSE processor with AVX2 and AVX-512 (F, BW, VL and VBMI)
// An override answers functions 0, 1, 7 and 0x80000001 as such a processor would; tests can set
// it directly with KvCpuForceProcessor, which takes precedence over the environment. The vector
// extensions are real instructions, not emulated ones: the library runs them only where the
// machine itself does (KvWinCpuExecutesAvx2, KvWinCpuExecutesAvx512), whatever is forced.
#pragma once

#include "platform/win32/KvWinTypes.h"

enum KvForcedProcessor {
    KvProcessorNative = 0,  // the real processor (or KV_CPU when set)
    KvProcessorX87,
    KvProcessorMMX,
    KvProcessor3DNow,
    KvProcessorSSE,
    KvProcessorAVX2,
    KvProcessorAVX512,
};

// regs receives EAX, EBX, ECX, EDX of the given function (sub-function 0). Answers false, with the registers 0,
// when the machine has no such instruction (the fault a processor without it would raise).
bool KvCpuid(DWORD function, DWORD regs[4]);

// Whether an SSE instruction executes (the operating system saves SSE state).
bool KvWinCpuExecutesSSE();
// Whether this machine runs AVX2, and AVX-512 F, BW, VL and VBMI (the processor has them and the
// operating system saves their state), whatever processor is forced.
bool KvWinCpuExecutesAvx2();
bool KvWinCpuExecutesAvx512();

// The processor in effect: the forced one, else KV_CPU, else native.
KvForcedProcessor KvCurrentForcedProcessor();

// For tests: force a processor (KvProcessorNative returns to KV_CPU or the real processor), and
// make the operating-system SSE test fail as on a system that does not save SSE state.
void KvCpuForceProcessor(KvForcedProcessor processor);
void KvCpuForceOSWithoutSSE(bool withoutSSE);
// For tests: take the machine to run no vector extension beyond the given one (0 none, 1 AVX2,
// 2 AVX-512: the real machine's, the default), as a machine without them would.
void KvCpuForceMachineWidest(int widest);
