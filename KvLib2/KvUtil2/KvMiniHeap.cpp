/*
 * Hands out fixed-size blocks carved from malloc'd chunks and recycles the ones given back. Alloc
 * first pops the stack of freed blocks, kept in linked pages of pointers, and only when that is
 * empty carves the next block from the newest chunk or adds a chunk. Free pushes onto the same
 * stack under the same critical section. Chunks return to the system only in the heap's
 * destructor, so no block may be used after its heap is gone.
 */
#include "KvUtil2/KvMiniHeap.h"

#include "KvUtil2/KvCriticalSection.h"

#include <cstdlib>
#include <new>

KV_DEFINE_GUID(CLSID_KvMiniHeapManager, 0xD442F590, 0x09C5, 0x46C6, 0xB0, 0x94, 0x34, 0x6D, 0x9A, 0x24, 0x0A, 0xDD);

KvMiniHeap::KvMiniHeap(DWORD blockSize, DWORD blocksPerChunk)
    : m_blockSize(blockSize), m_blocksPerChunk(blocksPerChunk), m_firstPage(nullptr), m_currentPage(nullptr)
{
    InitializeCriticalSection(&m_section);
}

// The inner scope ends the lock's life before the critical section it holds is deleted.
KvMiniHeap::~KvMiniHeap()
{
    {
        KvCriticalSectionLock lock(&m_section);
        for (Page* page = m_firstPage; page;) {
            Page* next = page->next;
            delete page;
            page = next;
        }
        m_firstPage = m_currentPage = nullptr;
        while (!m_chunks.IsEmpty()) {
            Chunk* chunk = m_chunks.RemoveHead();
            free(chunk->memory);
            delete chunk;
        }
    }
    DeleteCriticalSection(&m_section);
}

LONG KvMiniHeap::GetFreePageCount() const
{
    LONG n = 0;
    for (Page* page = m_firstPage; page; page = page->next)
        ++n;
    return n;
}

// Pages emptied by popping stay linked, so the search walks back from the current page to the
// nearest one with entries. Pages after the current one are always empty.
bool KvMiniHeap::Pop(void*& block)
{
    for (Page* page = m_currentPage; page; page = page->prev) {
        if (page->count > 0) {
            block = page->entries[--page->count];
            m_currentPage = page;
            return true;
        }
    }
    return false;
}

bool KvMiniHeap::Push(void* block)
{
    if (!m_currentPage) {
        if (!m_firstPage) {
            m_firstPage = new (std::nothrow) Page{};
            if (!m_firstPage)
                return false;
        }
        m_currentPage = m_firstPage;
    }
    // With 100 entries a page, the 101st block goes to the next page; one left from an earlier
    // peak is used before a new one is made.
    if (m_currentPage->count == kPageEntries) {
        if (!m_currentPage->next) {
            Page* page = new (std::nothrow) Page{};
            if (!page)
                return false;
            page->prev = m_currentPage;
            m_currentPage->next = page;
        }
        m_currentPage = m_currentPage->next;
    }
    m_currentPage->entries[m_currentPage->count++] = block;
    return true;
}

void* KvMiniHeap::Alloc(DWORD)
{
    if (m_blockSize == 0 || m_blocksPerChunk == 0)
        return nullptr;
    KvCriticalSectionLock lock(&m_section);
    void* block;
    if (Pop(block))
        return block;
    Chunk* chunk = m_chunks.IsEmpty() ? nullptr : m_chunks.GetTail();
    // Only the tail chunk can hold uncarved blocks, because a chunk is added only once the tail is
    // used up.
    if (!chunk || chunk->used >= m_blocksPerChunk) {
        // Sized in size_t: the product of two 32-bit values may not fit 32 bits.
        size_t bytes = (size_t)m_blockSize * (size_t)m_blocksPerChunk;
        BYTE* memory = static_cast<BYTE*>(malloc(bytes));
        if (!memory)
            return nullptr;
        chunk = new (std::nothrow) Chunk{0, memory};
        if (!chunk) {
            free(memory);
            return nullptr;
        }
        m_chunks.AddTail(chunk);
    }
    // With 32-byte blocks and used at 2, this answers memory + 64 and leaves used at 3.
    return chunk->memory + (size_t)chunk->used++ * m_blockSize;
}

void KvMiniHeap::Free(void* block)
{
    if (!block)
        return;
    KvCriticalSectionLock lock(&m_section);
    // Should a page for the free stack not be had, the block is lost to reuse rather than
    // corrupting the stack.
    Push(block);
}

KvMiniHeapManager::~KvMiniHeapManager()
{
    while (!m_heaps.IsEmpty())
        m_heaps.RemoveHead()->Release();
}

// Both numbers must match: requests for (32, 64) and (32, 128) get separate heaps although their
// blocks are the same size.
KvMiniHeap* KvMiniHeapManager::GetHeap(DWORD blockSize, DWORD blocksPerChunk)
{
    for (KvPosition pos = m_heaps.GetHeadPosition(); pos;) {
        KvMiniHeap* heap = m_heaps.GetNext(pos);
        if (heap->GetBlockSize() == blockSize && heap->GetBlocksPerChunk() == blocksPerChunk)
            return heap;
    }
    KvMiniHeap* heap = new (std::nothrow) KvMiniHeap(blockSize, blocksPerChunk);
    if (heap)
        m_heaps.AddTail(heap);
    return heap;
}
