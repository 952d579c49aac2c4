// Small-block heaps: fixed-size blocks carved out of large chunks, freed blocks reused last in,
// first out. Heaps are handed out by the shared KvMiniHeapManager of the built-in library, one
// per pair (block size, blocks per chunk).
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvUtil2/KvList.h"
#include "platform/win32/KvWinKernel.h"

KV_DECLARE_GUID(CLSID_KvMiniHeapManager);

class KvMiniHeap : public virtual KvUnknown {
public:
    KvMiniHeap(DWORD blockSize, DWORD blocksPerChunk);
    ~KvMiniHeap() override;
    KvMiniHeap(const KvMiniHeap&) = delete;
    KvMiniHeap& operator=(const KvMiniHeap&) = delete;

    // A block of the heap's block size (the argument is not used); null when no memory could be
    // had for a new chunk, or when the heap's block size or chunk size is 0.
    void* Alloc(DWORD size = 0);
    // Gives a block of this heap back; the next Alloc returns it first. Null is ignored.
    void Free(void* block);

    DWORD GetBlockSize() const { return m_blockSize; }
    DWORD GetBlocksPerChunk() const { return m_blocksPerChunk; }
    LONG GetChunkCount() const { return m_chunks.GetCount(); }
    LONG GetFreePageCount() const;

    enum { kPageEntries = 100 };

private:
    struct Chunk {
        DWORD used;
        BYTE* memory;
    };
    struct Page {
        void* entries[kPageEntries];
        DWORD count;
        Page* prev;
        Page* next;
    };

    bool Pop(void*& block);
    bool Push(void* block);

    DWORD m_blockSize;
    DWORD m_blocksPerChunk;
    KvList<Chunk*> m_chunks;
    Page* m_firstPage;
    Page* m_currentPage;
    CRITICAL_SECTION m_section;
};

class KvMiniHeapManager : public virtual KvUnknown {
public:
    KvMiniHeapManager() = default;
    ~KvMiniHeapManager() override;
    KvMiniHeapManager(const KvMiniHeapManager&) = delete;
    KvMiniHeapManager& operator=(const KvMiniHeapManager&) = delete;

    // The heap for exactly this pair, made on the first request. The manager keeps the only
    // reference: callers use the heap while they hold the manager, and do not release it.
    // Null only when the heap object itself cannot be allocated.
    KvMiniHeap* GetHeap(DWORD blockSize, DWORD blocksPerChunk);
    LONG GetHeapCount() const { return m_heaps.GetCount(); }

    // The manager behind the IKvUnknown answered by the registry, or null for another class.
    static KvMiniHeapManager* FromUnknown(IKvUnknown* object) { return dynamic_cast<KvMiniHeapManager*>(object); }

private:
    KvList<KvMiniHeap*> m_heaps;
};
