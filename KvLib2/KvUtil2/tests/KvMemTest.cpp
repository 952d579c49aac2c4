/*
 * Compares the copy, move and fill routines byte for byte with the C library's results or a
 * hand-built expectation, over sizes and alignments chosen to reach their different paths. Several
 * tests place the destination inside a larger buffer and check the bytes around it too, so a write
 * just outside the range fails. KvMemCopy depends on a slot set up from the detected processor;
 * one test forces each processor in turn and restores the native one at its end. The rest covers
 * aligned allocation, copies in 2048-byte chunks and the streaming fill.
 */
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvMem.h"
#include "platform/win32/KvWinCpu.h"

#include <cstring>
#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

namespace {

// Spare bytes on each side of a destination, so that a stray write nearby changes a byte the test
// compares instead of leaving the buffer.
const size_t kGuard = 64;

// The same size and seed give the same bytes on each run. Unsigned wraparound is part of the
// sequence, and bits 16 to 23 are taken because the low bits of such a generator repeat after
// short periods. Seed 0 starts with x = 1, then 1103527590, which gives the byte 0xC6.
std::vector<unsigned char> Pattern(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    unsigned x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        b = (unsigned char)(x >> 16);
    }
    return v;
}

// Sizes around every threshold of the block copy: the word path, the alignment step, the
// window without alignment (32 KB to 64 KB), and the three block paths with tails.
std::vector<size_t> InterestingSizes()
{
    std::vector<size_t> sizes;
    for (size_t n = 0; n <= 140; ++n)
        sizes.push_back(n);
    // Neighbouring sizes lie on both sides of a block count: 3151 * 64 + 5 = 201669 holds 3151
    // whole 64-byte blocks, and 3152 * 64 = 201728 is the first size with 3152.
    for (size_t n : {255, 256, 257, 4093, 32767, 32768, 32769, 40000, 65535, 65536, 65537,
                     1023 * 64 + 7, 1024 * 64 + 63, 3151 * 64 + 5, 3152 * 64, 3152 * 64 + 8,
                     (3152 + 3 * 128 + 17) * 64 + 61})
        sizes.push_back(n);
    return sizes;
}

// The expectation is a copy of the whole destination buffer with memcpy applied to it, so one
// comparison covers the copied range and the guards. A failed ASSERT leaves only this helper; the
// caller goes on with its next routine.
void CheckCopy(KvMemCopyRoutine copy, const char* name)
{
    for (size_t n : InterestingSizes()) {
        // Small sizes try all 8 by 8 offset pairs; the large ones try 3 by 3 to keep the run
        // short.
        const size_t offsets = n <= 140 ? 8 : 3;
        for (size_t so = 0; so < offsets; ++so) {
            for (size_t d0 = 0; d0 < offsets; ++d0) {
                size_t dOff = d0 * (n <= 140 ? 1 : 3);  // 0, 3, 6 for the large ones
                std::vector<unsigned char> src = Pattern(n + 16, (unsigned)n);
                std::vector<unsigned char> dst = Pattern(n + 2 * kGuard + 16, 7);
                std::vector<unsigned char> expected = dst;
                memcpy(expected.data() + kGuard + dOff, src.data() + so, n);
                void* r = copy(dst.data() + kGuard + dOff, src.data() + so, n);
                ASSERT_EQ(dst.data() + kGuard + dOff, r) << name << " n=" << n;
                ASSERT_TRUE(expected == dst) << name << " n=" << n << " src+" << so << " dst+" << dOff;
            }
        }
    }
}

TEST(Mem, BlockCopyMatchesMemcpyAtEverySizeAndAlignment)
{
    CheckCopy(KvMemCopyBlocks, "KvMemCopyBlocks");
    CheckCopy(KvMemCopy, "KvMemCopy");
}

TEST(Mem, MoveHandlesOverlapInBothDirections)
{
    for (size_t n : {0, 1, 3, 7, 8, 15, 63, 64, 65, 200, 4099, 70001}) {
        for (long shift : {-9L, -1L, 1L, 8L, 13L}) {
            std::vector<unsigned char> buf = Pattern(n + 64, (unsigned)n);
            std::vector<unsigned char> ref = buf;
            unsigned char* src = buf.data() + 24;
            // The source starts 24 bytes in and the buffer has 64 to spare, so shifts from -9 to
            // 13 stay inside it. With a positive shift, a plain forward copy would overwrite
            // source bytes before reading them.
            memmove(ref.data() + 24 + shift, ref.data() + 24, n);
            ASSERT_EQ(src + shift, KvMemMove(src + shift, src, n));
            ASSERT_TRUE(ref == buf) << "n=" << n << " shift=" << shift;
        }
    }
}

TEST(Mem, FillsMatchMemset)
{
    for (KvMemSetRoutine fill : {KvMemSetBlocks3DNow, KvMemSet}) {
        for (size_t n : {0, 1, 2, 3, 5, 63, 64, 65, 66, 67, 130, 1000, 2047 * 64 + 3, 2048 * 64 + 77,
                         3000 * 64 + 1}) {
            // Large fills use offsets 0 and 5 only, small ones all eight.
            for (size_t off = 0; off < 8; off += (n > 1000 ? 5 : 1)) {
                std::vector<unsigned char> dst = Pattern(n + 2 * kGuard, 3);
                std::vector<unsigned char> expected = dst;
                memset(expected.data() + kGuard + off, 0x1A5, n);  // only the low byte counts
                ASSERT_EQ(dst.data() + kGuard + off, fill(dst.data() + kGuard + off, 0x1A5, n));
                ASSERT_TRUE(expected == dst) << "n=" << n << " off=" << off;
            }
        }
    }
}

TEST(Mem, EveryProcessorCopiesTheSameBytes)
{
    for (KvForcedProcessor p : {KvProcessorX87, KvProcessorMMX, KvProcessor3DNow, KvProcessorSSE}) {
        KvCpuForceProcessor(p);
        KvCpuResetForTesting();
        EXPECT_EQ(nullptr, KvMemCopySlot);
        // The first use initialises when static initialisation has not.
        std::vector<unsigned char> src = Pattern(70000, 1), dst(70000);
        KvMemCopy(dst.data(), src.data(), src.size());
        EXPECT_TRUE(src == dst) << p;
        // A fill of 100 bytes must stop there: byte 99 is cleared and byte 100 still holds the
        // copied value.
        KvMemSet(dst.data(), 0, 100);
        EXPECT_EQ(0, dst[99]);
        EXPECT_EQ(src[100], dst[100]);
    }
    KvCpuForceProcessor(KvProcessorNative);
    KvCpuResetForTesting();
    KvCpuInit();
}

TEST(Mem, AlignedBlocks)
{
    for (size_t size : {0, 1, 15, 16, 17, 64, 100000}) {
        // A size of 0 must also give an aligned pointer that is not null and can be freed.
        void* p = KvAlignedAlloc(size);
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, (uintptr_t)p & 15) << size;
        memset(p, 0xAB, size);
        KvAlignedFree(p);
    }
    KvAlignedFree(nullptr);
    // A block that cannot be had is said as running out of memory is, for the caller's handling
    // to tell, never an end of the process.
    EXPECT_THROW(KvAlignedAlloc(SIZE_MAX / 2), std::bad_alloc);
}

TEST(Mem, BouncedCopyMovesEveryByte)
{
    // Whole chunks, a remainder alone, both; an aligned destination streams, an odd one does not.
    for (size_t n : {0, 1, 2047, 2048, 2049, 3 * 2048, 5 * 2048 + 1111}) {
        for (size_t dOff : {0, 16, 3}) {
            std::vector<unsigned char> src = Pattern(n + 8, (unsigned)n + 1);
            // The largest case ends at 64 + 16 + 5 * 2048 + 1111 = 11431, within the 12416 bytes.
            // Being static, the buffer keeps its contents between passes, so it is refilled each
            // time.
            alignas(16) static unsigned char dst[6 * 2048 + 2 * kGuard];
            memset(dst, 0x5A, sizeof dst);
            ASSERT_EQ(dst + kGuard + dOff, KvMemCopyBounced(dst + kGuard + dOff, src.data() + 1, n));
            EXPECT_EQ(0, memcmp(dst + kGuard + dOff, src.data() + 1, n)) << n << " +" << dOff;
            EXPECT_EQ(0x5A, dst[kGuard + dOff - 1]);
            EXPECT_EQ(0x5A, dst[kGuard + dOff + n]) << n << " +" << dOff;
        }
    }
    // The chunk routine alone stops at the last whole chunk.
    std::vector<unsigned char> src = Pattern(3000, 9), dst(3000, 0);
    // 3000 bytes hold one whole chunk of 2048; the other 952 are left for the caller to copy.
    KvMemCopyBounceBlocks(dst.data(), src.data(), src.size());
    EXPECT_EQ(0, memcmp(dst.data(), src.data(), 2048));
    EXPECT_EQ(0, dst[2048]);
}

TEST(Mem, BouncedCopiesOnSeveralThreadsStayApart)
{
    auto work = [](unsigned seed, bool* same) {
        std::vector<unsigned char> src = Pattern(64 * 2048, seed), dst(src.size());
        *same = true;
        // Were the two threads to share an intermediate buffer, bytes of one seed could turn up in
        // the other's result; repeated passes give them more chances to collide.
        for (int pass = 0; pass < 20; ++pass) {
            KvMemCopyBounced(dst.data(), src.data(), src.size());
            *same = *same && dst == src;
        }
    };
    bool a = false, b = false;
    std::thread ta(work, 1u, &a), tb(work, 2u, &b);
    // Both flags are written by the threads, so they may be read only after the joins.
    ta.join();
    tb.join();
    EXPECT_TRUE(a);
    EXPECT_TRUE(b);
}

TEST(Mem, StreamFillRepeatsTheWordAndEndsWithTheLowByte)
{
    for (size_t n : {0, 5, 8, 13, 63, 64, 127, 1000}) {
        for (size_t off : {0, 3}) {
            std::vector<unsigned char> dst(n + 2 * kGuard, 0xEE), expected = dst;
            const unsigned char word[4] = {0x44, 0x33, 0x22, 0x11};
            // The word is laid out low byte first, and the tail is what remains after the last
            // multiple of 8: for n = 13, eight bytes repeat 44 33 22 11 and five are 0x44; for n =
            // 5, all are 0x44.
            for (size_t i = 0; i < n; ++i)
                expected[kGuard + off + i] = i < n - n % 8 ? word[i % 4] : 0x44;
            ASSERT_EQ(dst.data() + kGuard + off, KvMemFill32Stream(dst.data() + kGuard + off, 0x11223344, n));
            EXPECT_TRUE(expected == dst) << n << " +" << off;
        }
    }
}

}  // namespace
