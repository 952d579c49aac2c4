// Large pixel blocks are first touched by the drawing that fills them: in 4 KiB pages each page
// costs a fault, which on a virtual machine costs more than filling the page. Asking for huge
// pages over the block's whole 2 MiB stretches cuts that to one fault per 2 MiB. Only advice:
// where the system has none to give, nothing changes.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

inline void KvAdviseHugePages(void* block, size_t bytes)
{
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t first = ((uintptr_t)block + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = ((uintptr_t)block + bytes) & ~(kHuge - 1);
    if (block && end > first)
        madvise((void*)first, end - first, MADV_HUGEPAGE);
}
