// Fast memory routines chosen once for the processor (KvCpuInit), and the 16-byte aligned
// allocator. KvMemCopy, KvMemMove and KvMemSet take and answer what memcpy, memmove and memset
// do; most copies of image rows and pixel buffers go through KvMemCopy.
#pragma once

#include "platform/win32/KvWinTypes.h"

typedef void* (*KvMemCopyRoutine)(void* dst, const void* src, size_t n);
typedef void* (*KvMemSetRoutine)(void* dst, int value, size_t n);

// Empty until KvCpuInit fills them; a slot already holding a routine keeps it.
extern KvMemCopyRoutine KvMemCopySlot;
extern KvMemCopyRoutine KvMemMoveSlot;
extern KvMemSetRoutine KvMemSetSlot;

// Fills the empty memory slots from the feature word (called by KvCpuInit).
void KvMemChooseRoutines();
// A use before the module's static initialisation reached KvCpuInit initialises first.
void KvMemEnsureRoutines();

inline void* KvMemCopy(void* dst, const void* src, size_t n)
{
    if (!KvMemCopySlot)
        KvMemEnsureRoutines();
    return KvMemCopySlot(dst, src, n);
}
inline void* KvMemMove(void* dst, const void* src, size_t n)
{
    if (!KvMemMoveSlot)
        KvMemEnsureRoutines();
    return KvMemMoveSlot(dst, src, n);
}
inline void* KvMemSet(void* dst, int value, size_t n)
{
    if (!KvMemSetSlot)
        KvMemEnsureRoutines();
    return KvMemSetSlot(dst, value, n);
}

// The copy for processors with extended MMX: word moves below 64 bytes, cached 8-byte moves up
// to 1023 blocks of 64 bytes, non-temporal stores up to 3151 blocks, and beyond that 8 KB chunks
// whose source is read ahead before they are copied. The ranges must not overlap.
void* KvMemCopyBlocks(void* dst, const void* src, size_t n);
// The fill with write prefetch (installed in no slot): 8-byte stores, non-temporal ones past
// the first 1024 blocks of a fill of 2048 blocks or more.
void* KvMemSetBlocks3DNow(void* dst, int value, size_t n);

// A copy whose whole 2048-byte chunks pass through a small buffer kept in physical memory
// (KvMemCopyBounceBlocks) and whose last n mod 2048 bytes go through memcpy. Installed in no
// slot. The ranges must not overlap.
void* KvMemCopyBounced(void* dst, const void* src, size_t n);
// n >> 11 chunks of 2048 bytes: each read into the calling thread's bounce buffer, then streamed
// to the destination. Bytes past the last whole chunk are not copied. The non-temporal stores
// need a 16-byte aligned destination; any other destination is written with ordinary stores.
void KvMemCopyBounceBlocks(void* dst, const void* src, size_t n);
// The 32-bit value repeated over n bytes with non-temporal 8-byte stores (64-byte blocks, then
// one block each of 32, 16 and 8 bytes as n needs); the last n mod 8 bytes take the value's low
// byte. Installed in no slot.
void* KvMemFill32Stream(void* dst, DWORD value, size_t n);

// A 16-byte aligned block (a size of 0 gives a valid block). Failing to allocate throws
// std::bad_alloc, so that a run out of memory says so: callers do not test for null.
void* KvAlignedAlloc(size_t size);
// Null is allowed and ignored.
void KvAlignedFree(void* block);
