// For tests that run a choice under each processor: the platform's processor forced and the
// feature word detected afresh for as long as the object lives, the native processor after.
#pragma once

#include "KvUtil2/KvCpu.h"
#include "platform/win32/KvWinCpu.h"

struct KvForcedProcessorScope {
    explicit KvForcedProcessorScope(KvForcedProcessor p) { Choose(p); }
    ~KvForcedProcessorScope() { Choose(KvProcessorNative); }
    KvForcedProcessorScope(const KvForcedProcessorScope&) = delete;
    KvForcedProcessorScope& operator=(const KvForcedProcessorScope&) = delete;

    static void Choose(KvForcedProcessor p)
    {
        KvCpuForceProcessor(p);
        KvCpuResetForTesting();
        KvCpuInit();
    }
};
