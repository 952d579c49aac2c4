#include "KvUtil2/KvMiniHeap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

// Under the address sanitizer an impossible malloc must answer null, as the C library does,
// instead of ending the test program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

TEST(KvMiniHeap, CarvesChunksAndReusesTheLastFreedBlock)
{
    KvMiniHeap* heap = new KvMiniHeap(108, 100);
    std::vector<BYTE*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(static_cast<BYTE*>(heap->Alloc(108)));
    EXPECT_EQ(heap->GetChunkCount(), 1);
    for (int i = 1; i < 100; ++i)
        EXPECT_EQ(blocks[i] - blocks[i - 1], 108);  // consecutive in one chunk
    blocks.push_back(static_cast<BYTE*>(heap->Alloc(108)));
    EXPECT_EQ(heap->GetChunkCount(), 2);  // the 101st starts a second chunk

    for (BYTE* b : blocks)
        memset(b, 0xAB, 108);  // every block is writable over its whole size

    heap->Free(blocks[17]);
    heap->Free(blocks[42]);
    EXPECT_EQ(heap->Alloc(0), blocks[42]);
    EXPECT_EQ(heap->Alloc(0), blocks[17]);
    EXPECT_EQ(heap->GetChunkCount(), 2);
    heap->Release();
}

TEST(KvMiniHeap, FreeStackPagesChainAndUnwind)
{
    KvMiniHeap* heap = new KvMiniHeap(8, 200);
    std::vector<void*> blocks;
    for (int i = 0; i < 101; ++i)
        blocks.push_back(heap->Alloc(8));
    for (void* b : blocks)
        heap->Free(b);
    EXPECT_EQ(heap->GetFreePageCount(), 2);  // 100 on the first page, one on the second

    // Last in, first out across the page boundary.
    for (int i = 100; i >= 0; --i)
        EXPECT_EQ(heap->Alloc(8), blocks[i]) << i;
    // Emptied pages are kept, and the chunk serves new blocks once the stack is empty.
    EXPECT_EQ(heap->GetFreePageCount(), 2);
    void* fresh = heap->Alloc(8);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).count(fresh), 0u);
    heap->Free(fresh);
    EXPECT_EQ(heap->Alloc(8), fresh);
    heap->Release();
}

TEST(KvMiniHeap, FailedChunkAllocationGivesNull)
{
    struct {
        DWORD blockSize, perChunk;
    } cases[] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0, 100}, {108, 0}};
    for (const auto& c : cases) {
        KvMiniHeap* heap = new KvMiniHeap(c.blockSize, c.perChunk);
        EXPECT_EQ(heap->Alloc(0), nullptr) << c.blockSize << " x " << c.perChunk;
        EXPECT_EQ(heap->GetChunkCount(), 0);
        heap->Release();
    }
}

TEST(KvMiniHeap, ThreadsShareOneHeap)
{
    KvMiniHeap* heap = new KvMiniHeap(16, 64);
    auto work = [heap](std::vector<void*>* out) {
        for (int round = 0; round < 200; ++round) {
            void* a = heap->Alloc(16);
            void* b = heap->Alloc(16);
            heap->Free(a);
            out->push_back(b);
        }
    };
    std::vector<void*> first, second;
    std::thread t1(work, &first), t2(work, &second);
    t1.join();
    t2.join();
    std::set<void*> held(first.begin(), first.end());
    held.insert(second.begin(), second.end());
    EXPECT_EQ(held.size(), 400u);  // no block was handed out twice
    heap->Release();
}

TEST(KvMiniHeapManager, OneHeapPerSizePair)
{
    KvMiniHeapManager* manager = new KvMiniHeapManager;
    KvMiniHeap* a = manager->GetHeap(108, 100);
    EXPECT_EQ(manager->GetHeap(108, 100), a);
    KvMiniHeap* b = manager->GetHeap(108, 50);
    EXPECT_NE(b, a);
    EXPECT_NE(manager->GetHeap(8, 100), a);
    EXPECT_EQ(manager->GetHeapCount(), 3);
    EXPECT_EQ(a->GetRefCount(), 1);  // the manager holds the only reference

    IKvUnknown* unknown = nullptr;
    ASSERT_TRUE(manager->QueryInterface(IID_IKvUnknown, reinterpret_cast<void**>(&unknown)));
    EXPECT_EQ(KvMiniHeapManager::FromUnknown(unknown), manager);
    unknown->Release();
    KvMiniHeap heapObject(4, 4);
    EXPECT_EQ(KvMiniHeapManager::FromUnknown(static_cast<IKvUnknown*>(&heapObject)), nullptr);

    manager->Release();  // releases the heaps with it
}

}  // namespace
