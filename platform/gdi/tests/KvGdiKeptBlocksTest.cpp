// The pixel-block store: freed large blocks come back cleared for requests they hold, and what
// is kept never outgrows the blocks in use (but for a small allowance when few are).
#include "platform/gdi/KvGdiKeptBlocks.h"
#include "platform/gdi/KvGdiObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kMiB = size_t(1) << 20;

using kvgdi::BlockBytesInUse;
using kvgdi::GiveBackBlock;
using kvgdi::KeptBlockBytes;
using kvgdi::TakeZeroedBlock;

struct Block {
    BYTE* bytes = nullptr;
    size_t held = 0;
    explicit Block(size_t n) { bytes = TakeZeroedBlock(n, &held); }
    ~Block() { Free(); }
    void Free()
    {
        GiveBackBlock(bytes, held);
        bytes = nullptr;
    }
    bool AllZero(size_t n) const { return std::all_of(bytes, bytes + n, [](BYTE b) { return b == 0; }); }
};

TEST(KvGdiKeptBlocks, NearSizesShareABlockHandedOutCleared)
{
    ASSERT_EQ(BlockBytesInUse(), 0u);
    Block anchor(8 * kMiB);  // in use, so that what is freed beside it may be kept
    {
        Block first(4 * kMiB);
        std::memset(first.bytes, 0xA5, first.held);
        BYTE* const was = first.bytes;
        first.Free();
        EXPECT_EQ(KeptBlockBytes(), 4 * kMiB);
        // Up to a quarter smaller takes the kept block, cleared over what it asks for, and
        // reports the block's true size.
        Block again(3 * kMiB + kMiB / 2);
        EXPECT_EQ(again.bytes, was);
        EXPECT_EQ(again.held, 4 * kMiB);
        EXPECT_TRUE(again.AllZero(3 * kMiB + kMiB / 2));
        EXPECT_EQ(KeptBlockBytes(), 0u);
    }
}

// A request no kept block holds (larger, or smaller by more than a quarter) gets a block of its
// own, and the kept blocks are let go first.
TEST(KvGdiKeptBlocks, ARequestNoKeptBlockHoldsLetsGoOfThem)
{
    Block anchor(16 * kMiB);
    for (const size_t other : {6 * kMiB, 2 * kMiB}) {
        Block kept(4 * kMiB);
        kept.Free();
        ASSERT_EQ(KeptBlockBytes(), 4 * kMiB);
        Block fresh(other);
        EXPECT_EQ(fresh.held, other);
        EXPECT_TRUE(fresh.AllZero(other));
        EXPECT_EQ(KeptBlockBytes(), 0u);
    }
}

TEST(KvGdiKeptBlocks, WhatIsKeptStaysWithinWhatIsInUse)
{
    // Blocks larger than the idle allowance (16 MiB) are kept only beside as much in use.
    {
        Block a(24 * kMiB);
        Block b(24 * kMiB);
        a.Free();  // b still in use: a is kept
        EXPECT_EQ(KeptBlockBytes(), 24 * kMiB);
        EXPECT_EQ(BlockBytesInUse(), 24 * kMiB);
    }
    // The last block in use gone, nothing that large is kept.
    EXPECT_EQ(BlockBytesInUse(), 0u);
    EXPECT_EQ(KeptBlockBytes(), 0u);
    {
        Block a(20 * kMiB);
        Block b(40 * kMiB);
        b.Free();  // larger than what is left in use: freed, not kept
        EXPECT_EQ(KeptBlockBytes(), 0u);
    }
    // Small blocks are neither kept nor counted.
    Block tiny(64 * 1024);
    EXPECT_EQ(BlockBytesInUse(), 0u);
    tiny.Free();
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

// Up to 16 MiB stays kept when nothing is in use, so that drawing the same picture again finds
// its blocks; what passes the allowance goes, the oldest first.
TEST(KvGdiKeptBlocks, ASmallPictureKeepsItsBlocksForTheNext)
{
    BYTE* was[3];
    {
        Block a(5 * kMiB), b(5 * kMiB), c(5 * kMiB);
        was[0] = a.bytes, was[1] = b.bytes, was[2] = c.bytes;
    }
    EXPECT_EQ(BlockBytesInUse(), 0u);
    EXPECT_EQ(KeptBlockBytes(), 15 * kMiB);
    {
        Block a(5 * kMiB), b(5 * kMiB), c(5 * kMiB);
        for (const Block* x : {&a, &b, &c})
            EXPECT_NE(std::find(was, was + 3, x->bytes), was + 3);
        EXPECT_EQ(KeptBlockBytes(), 0u);
        Block d(5 * kMiB);  // a fourth: the three are in use, so it is made anew
        EXPECT_EQ(std::find(was, was + 3, d.bytes), was + 3);
    }
    // Four of 5 MiB given back with nothing left in use: the allowance holds three.
    EXPECT_EQ(KeptBlockBytes(), 15 * kMiB);
    Block other(9 * kMiB);  // fits none of them: they are let go
    EXPECT_EQ(KeptBlockBytes(), 0u);
}

}  // namespace

namespace {

size_t g_cleared = 0;

void CountingClearer(unsigned char* block, size_t bytes)
{
    g_cleared += bytes;
    std::memset(block, 0, bytes);
}

}  // namespace

// A kept block handed out again goes through the clearer the layer above lends, from its
// threshold on; below it, and for fresh blocks, the store clears (or the system does).
TEST(KvGdiKeptBlocks, KeptBlocksAreClearedByTheLentClearer)
{
    kvgdi::SetBlockClearer(CountingClearer);
    g_cleared = 0;
    {
        Block anchor(16 * kMiB);
        Block big(kvgdi::kClearerFrom);
        std::memset(big.bytes, 0x5A, big.held);
        big.Free();
        Block again(kvgdi::kClearerFrom);
        EXPECT_EQ(g_cleared, kvgdi::kClearerFrom);
        EXPECT_TRUE(again.AllZero(kvgdi::kClearerFrom));
        again.Free();
        g_cleared = 0;
        Block small(2 * kMiB);
        std::memset(small.bytes, 0x5A, small.held);
        small.Free();
        Block smallAgain(2 * kMiB);
        EXPECT_EQ(g_cleared, 0u);
        EXPECT_TRUE(smallAgain.AllZero(2 * kMiB));
    }
    kvgdi::SetBlockClearer(nullptr);
}
