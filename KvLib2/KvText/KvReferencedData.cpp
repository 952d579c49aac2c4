/*
 * Keeps raw bytes and a number in a counted object. CopyOf fills a new block through
 * KvNewReferencedBlock, Create hands over an empty object, and the destructor frees the block
 * held.
 */
#include "KvText/KvReferencedData.h"

#include <cstring>
#include <new>

#include "KvText/KvRichTextChain.h"

KV_DEFINE_GUID(IID_IKvReferencedData, 0x59F54A55, 0x2F2E, 0x40E4, 0x8C, 0x19, 0x3A, 0x96, 0x0A, 0x1C, 0x00, 0x22);
KV_DEFINE_GUID(CLSID_KvReferencedData, 0x0049ADB1, 0x5864, 0x4CBD, 0xB1, 0x1E, 0xDC, 0xED, 0x8C, 0xFE, 0xF6, 0x51);

void* KvNewReferencedBlock(const void* bytes, size_t count)
{
    // At least one byte is requested, so null means only a failed allocation.
    void* block = ::operator new(count ? count : 1, std::nothrow);
    if (block && count)
        std::memcpy(block, bytes, count);
    return block;
}

KvReferencedData::~KvReferencedData()
{
    ::operator delete(m_data);
}

IKvUnknown* KvReferencedData::Create(LONG_PTR)
{
    return KvHandOverInterface<IKvUnknown>(new (std::nothrow) KvReferencedData, IID_IKvUnknown);
}

// The caller owns the construction reference.
KvReferencedData* KvReferencedData::CopyOf(const void* bytes, size_t count)
{
    void* block = KvNewReferencedBlock(bytes, count);
    if (!block)
        return nullptr;
    KvReferencedData* object = new (std::nothrow) KvReferencedData(block, (DWORD)count);
    if (!object)
        ::operator delete(block);
    return object;
}

bool KvReferencedData::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvReferencedData>(this, iid, IID_IKvReferencedData, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}
