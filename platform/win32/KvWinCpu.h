// The processor's identification instruction, with one documented override so that every
// processor directory of the library can be chosen on any machine:
//   KV_CPU=x87    no MMX, no SSE, no 3DNow! (a plain x87 processor)
//   KV_CPU=mmx    MMX only
//   KV_CPU=3dnow  MMX, extended MMX, 3DNow! and extended 3DNow! (no SSE)
//   KV_CPU=sse    MMX, FXSR, SSE and SSE2 (no 3DNow!)
// An override answers function 1 and 0x80000001 as such a processor would; tests can set it
// directly with KvCpuForceProcessor, which takes precedence over the environment.
#pragma once

#include "platform/win32/KvWinTypes.h"

enum KvForcedProcessor {
    KvProcessorNative = 0,  // the real processor (or KV_CPU when set)
    KvProcessorX87,
    KvProcessorMMX,
    KvProcessor3DNow,
    KvProcessorSSE,
};

// regs receives EAX, EBX, ECX, EDX of the given function. Answers false, with the registers 0,
// when the machine has no such instruction (the fault a processor without it would raise).
bool KvCpuid(DWORD function, DWORD regs[4]);

// Whether an SSE instruction executes (the operating system saves SSE state).
bool KvWinCpuExecutesSSE();

// The processor in effect: the forced one, else KV_CPU, else native.
KvForcedProcessor KvCurrentForcedProcessor();

// For tests: force a processor (KvProcessorNative returns to KV_CPU or the real processor), and
// make the operating-system SSE test fail as on a system that does not save SSE state.
void KvCpuForceProcessor(KvForcedProcessor processor);
void KvCpuForceOSWithoutSSE(bool withoutSSE);
