/*
 * Copies and fills memory by size-dependent strategies, and hands out 16-byte aligned blocks. The
 * slots hold the copy, move and set routines in use; they start null and must be filled by
 * KvMemChooseRoutines or KvMemEnsureRoutines before a call goes through them. Large copies and
 * fills use streaming stores, which bypass the cache and are weakly ordered, so the routines using
 * them end their streaming with a store fence. The bounced copy goes through a small buffer owned
 * by the calling thread.
 */
#include "KvUtil2/KvMem.h"

#include "KvUtil2/KvCpu.h"
#include "platform/win32/KvThreadSlot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

#include <sys/mman.h>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#include <xmmintrin.h>
#define KV_HAVE_STREAMING_STORES 1
#endif

KvMemCopyRoutine KvMemCopySlot = nullptr;
KvMemCopyRoutine KvMemMoveSlot = nullptr;
KvMemSetRoutine KvMemSetSlot = nullptr;

namespace {

void* RunTimeCopy(void* dst, const void* src, size_t n) { return memcpy(dst, src, n); }
void* RunTimeMove(void* dst, const void* src, size_t n) { return memmove(dst, src, n); }
void* RunTimeSet(void* dst, int value, size_t n) { return memset(dst, value, n); }

constexpr size_t kReadAhead = 568;
constexpr size_t kStreamFrom = 1024;       // blocks of 64 bytes
constexpr size_t kBlockPrefetchFrom = 3152;
constexpr size_t kChunkBlocks = 128;

// Going through memcpy allows any alignment and avoids aliasing trouble.
inline uint64_t Load8(const unsigned char* p)
{
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

inline void Store8(unsigned char* p, uint64_t v) { memcpy(p, &v, 8); }

inline void Stream8(unsigned char* p, uint64_t v)
{
#ifdef KV_HAVE_STREAMING_STORES
    _mm_stream_si64(reinterpret_cast<long long*>(p), (long long)v);
#else
    Store8(p, v);
#endif
}

inline void PrefetchRead(const unsigned char* p)
{
#ifdef KV_HAVE_STREAMING_STORES
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_NTA);
#else
    __builtin_prefetch(p, 0, 0);
#endif
}

inline void StoreFence()
{
#ifdef KV_HAVE_STREAMING_STORES
    _mm_sfence();
#endif
}

// Eight 8-byte loads, then eight stores: one 64-byte block.
template <bool streaming>
inline void CopyBlock(unsigned char* d, const unsigned char* s)
{
    // The whole block is loaded before the first store, so the reads and writes of a block do not
    // interleave.
    uint64_t r0 = Load8(s), r1 = Load8(s + 8), r2 = Load8(s + 16), r3 = Load8(s + 24);
    uint64_t r4 = Load8(s + 32), r5 = Load8(s + 40), r6 = Load8(s + 48), r7 = Load8(s + 56);
    auto put = streaming ? Stream8 : Store8;
    put(d, r0);
    put(d + 8, r1);
    put(d + 16, r2);
    put(d + 24, r3);
    put(d + 32, r4);
    put(d + 40, r5);
    put(d + 48, r6);
    put(d + 56, r7);
}

template <bool streaming>
void CopyBlocksPrefetched(unsigned char*& d, const unsigned char*& s, size_t blocks)
{
    for (; blocks; --blocks, d += 64, s += 64) {
        PrefetchRead(s + kReadAhead);
        CopyBlock<streaming>(d, s);
    }
}

// Word moves, then the last bytes.
void CopyTail(unsigned char* d, const unsigned char* s, size_t n)
{
    // Only n modulo 64 matters here, since the caller has already moved the full blocks and
    // advanced both pointers. With n = 103, 39 bytes remain: 9 words, then 3 single bytes.
    size_t words = (n & 63) >> 2;
    memcpy(d, s, words * 4);
    d += words * 4;
    s += words * 4;
    for (size_t i = 0; i < (n & 3); ++i)
        d[i] = s[i];
}

}  // namespace

void KvMemChooseRoutines()
{
    // The move slot is overwritten on every call, while the copy and set slots keep a routine
    // already installed. The block copy gets the first chance at an empty copy slot, and the
    // run-time copy is the fallback.
    KvMemMoveSlot = RunTimeMove;
    if (KvCpuHasMMXExt() && !KvMemCopySlot)
        KvMemCopySlot = KvMemCopyBlocks;
    if (!KvMemCopySlot)
        KvMemCopySlot = RunTimeCopy;
    if (!KvMemSetSlot)
        KvMemSetSlot = RunTimeSet;
}

void KvMemEnsureRoutines()
{
    KvCpuInit();
    KvMemChooseRoutines();  // also when KvCpuInit had already run and a test emptied the slots
}

void* KvMemCopyBlocks(void* dst, const void* src, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    if (n < 64) {
        size_t words = (n >> 2) & 15;
        memcpy(d, s, words * 4);
        for (size_t i = words * 4; i < n; ++i)
            d[i] = s[i];
        return dst;
    }
    // Aligns the destination to 8 bytes, except for sizes from 32769 to 65536, which start where
    // they are. A destination ending in address digit 5 takes 3 lead bytes. The lead can bring n
    // below 64; then there are no blocks and the tail copies everything.
    if (!(n > 32768 && n <= 65536)) {
        size_t lead = (8 - ((uintptr_t)d & 7)) & 7;
        for (size_t i = 0; i < lead; ++i)
            d[i] = s[i];
        d += lead;
        s += lead;
        n -= lead;
    }
    size_t blocks = n >> 6;
    if (blocks < kStreamFrom) {
        CopyBlocksPrefetched<false>(d, s, blocks);
    } else if (blocks < kBlockPrefetchFrom) {
        CopyBlocksPrefetched<true>(d, s, blocks);
    } else {
        // From 3152 blocks on, 8 KB chunks are first read into the cache and then streamed out.
        // For 3152 blocks that makes 24 chunks, and the 80 blocks left over go through the
        // prefetching loop. The volatile sink keeps the compiler from dropping the reads.
        while (blocks >= kChunkBlocks) {
            // Touch every line of the chunk, from its end backwards, so the loads below hit.
            volatile uint32_t sink = 0;
            for (size_t off = kChunkBlocks * 64; off >= 128; off -= 128) {
                uint32_t a, b;
                memcpy(&a, s + off - 64, 4);
                memcpy(&b, s + off - 128, 4);
                sink = sink + a + b;
            }
            (void)sink;
            for (size_t i = 0; i < kChunkBlocks; ++i, d += 64, s += 64)
                CopyBlock<true>(d, s);
            blocks -= kChunkBlocks;
        }
        CopyBlocksPrefetched<true>(d, s, blocks);
    }
    CopyTail(d, s, n);
    StoreFence();
    return dst;
}

void* KvMemSetBlocks3DNow(void* dst, int value, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(dst);
    // Multiplying by 0x01010101 repeats the low byte of value: 0xAB becomes 0xABABABAB.
    uint32_t pattern4 = 0x01010101u * (unsigned char)value;
    uint64_t pattern8 = ((uint64_t)pattern4 << 32) | pattern4;
    if (n >= 64) {
        size_t lead = (8 - ((uintptr_t)d & 7)) & 7;
        for (size_t i = 0; i < lead; ++i)
            d[i] = (unsigned char)value;
        d += lead;
        n -= lead;
    }
    size_t blocks = n >> 6;
    // Below 2048 blocks (128 KB) everything is stored through the cache; from there on only the
    // first 1024 blocks are, and the rest is streamed.
    size_t cached = blocks < 2048 ? blocks : 1024;
    for (size_t b = 0; b < cached; ++b, d += 64) {
        __builtin_prefetch(d + 376, 1, 3);
        for (int i = 0; i < 64; i += 8)
            Store8(d + i, pattern8);
    }
    for (size_t b = cached; b < blocks; ++b, d += 64)
        for (int i = 0; i < 64; i += 8)
            Stream8(d + i, pattern8);
    size_t words = (n & 63) >> 2;
    for (size_t i = 0; i < words; ++i, d += 4)
        memcpy(d, &pattern4, 4);
    // The odd byte goes before the pair. The order is free because all bytes of the pattern are
    // equal, but d must advance after each part.
    if (n & 1)
        *d++ = (unsigned char)value;
    if (n & 2) {
        memcpy(d, &pattern4, 2);
        d += 2;
    }
    StoreFence();
    return dst;
}

namespace {

constexpr size_t kBounceBytes = 2048;

// One buffer per thread: a buffer shared between threads would mix their chunks when two
// copies run at once. Locking it keeps it resident; where the limit on locked memory refuses,
// the copy still works, only without that guarantee.
struct BounceBuffer {
    alignas(64) unsigned char bytes[kBounceBytes];
    BounceBuffer() { mlock(bytes, sizeof bytes); }
    ~BounceBuffer() { munlock(bytes, sizeof bytes); }
};

// Null when the thread has none and no memory can be had for one: the copy is then a plain one.
unsigned char* ThreadBounceBuffer()
{
    // Each thread gets its own object through Get, whose bad_alloc is turned into null here so
    // that callers can fall back.
    static constinit KvThreadObject<BounceBuffer> t_buffer;
    try {
        return t_buffer.Get().bytes;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

inline void Store16Bytes(unsigned char* d, const unsigned char* s, bool stream)
{
#ifdef KV_HAVE_STREAMING_STORES
    // The source must be 16-byte aligned, as this load faults otherwise; the bounce buffer's
    // alignment and the steps of 16 provide that. The streaming store makes the same demand on d.
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(s));
    if (stream)
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), v);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
#else
    (void)stream;
    memcpy(d, s, 16);
#endif
}

}  // namespace

// Copies whole 2048-byte chunks only; any bytes beyond the last full chunk are left to the caller.
void KvMemCopyBounceBlocks(void* dst, const void* src, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(dst);
    const unsigned char* s = static_cast<const unsigned char*>(src);
    unsigned char* bounce = ThreadBounceBuffer();
    if (!bounce) {
        memcpy(d, s, n & ~(kBounceBytes - 1));
        return;
    }
    // One test is enough for the whole copy, because d advances by 16 and so keeps its alignment.
    const bool stream = ((uintptr_t)d & 15) == 0;
    for (size_t chunk = n >> 11; chunk; --chunk) {
        for (size_t step = 0; step < kBounceBytes; step += 128, s += 128) {
            for (size_t ahead : {64, 96, 128, 160})
                PrefetchRead(s + ahead);
            memcpy(bounce + step, s, 128);
        }
        for (size_t step = 0; step < kBounceBytes; step += 16, d += 16)
            Store16Bytes(d, bounce + step, stream);
    }
    StoreFence();
}

void* KvMemCopyBounced(void* dst, const void* src, size_t n)
{
    // For n = 5000 the bounce path moves 4096 bytes and the plain copy the last 904. Below 2048
    // the thread's buffer is not touched at all.
    const size_t rest = n % kBounceBytes;
    if (n > rest)
        KvMemCopyBounceBlocks(dst, src, n - rest);
    if (rest > 0)
        memcpy(static_cast<unsigned char*>(dst) + n - rest, static_cast<const unsigned char*>(src) + n - rest, rest);
    return dst;
}

void* KvMemFill32Stream(void* dst, DWORD value, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(dst);
    const uint64_t pattern = ((uint64_t)value << 32) | value;
    for (size_t blocks = n / 64; blocks; --blocks, d += 64)
        for (int i = 0; i < 64; i += 8)
            Stream8(d + i, pattern);
    // After the 64-byte blocks, the bits of n pick the remaining pieces: n = 104 leaves 40 bytes,
    // stored as 32 and then 8.
    for (size_t block : {32, 16, 8})
        if (n & block)
            for (size_t i = 0; i < block; i += 8, d += 8)
                Stream8(d, pattern);
    StoreFence();
    memset(d, (unsigned char)value, n % 8);
    return dst;
}

void* KvAlignedAlloc(size_t size)
{
    void* block = nullptr;
    // A size of 0 asks for 1 byte, since posix_memalign may return null for 0 and that would be
    // taken for a failure. Running out of memory throws and never returns null.
    if (posix_memalign(&block, 16, size ? size : 1) != 0 || !block)
        throw std::bad_alloc();
    return block;
}

// Memory from posix_memalign is released with plain free, which also accepts null.
void KvAlignedFree(void* block) { free(block); }
