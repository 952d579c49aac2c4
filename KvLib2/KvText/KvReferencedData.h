// One block of memory with one 32-bit value, shared by counted interface pointers instead of
// copied: the last reference frees the block. The value is the holder's to interpret (the
// fonts loaded from memory keep their byte count in it).
#pragma once

#include <cstddef>

#include "KvText/KvTextInterfaces.h"

class KvReferencedData : public virtual KvUnknown, public virtual KvReferenceClass2,
                         public virtual IKvReferencedData {
public:
    KvReferencedData() : KvReferencedData(nullptr, 0) {}
    // Takes over a block from the global new operator.
    KvReferencedData(void* data, DWORD value) : m_data(data), m_value(value) {}
    ~KvReferencedData() override;

    static IKvUnknown* Create(LONG_PTR);
    // A new object holding a copy of the bytes in a block of its own, the byte count as its
    // value; null when the block cannot be had.
    static KvReferencedData* CopyOf(const void* bytes, size_t count);

    bool QueryInterface(const GUID& iid, void** out) override;
    LONG AddRef() override { return KvReferenceClass2::AddRef(); }
    LONG Release() override { return KvReferenceClass2::Release(); }
    LONG Reserved2() override { return KvReferenceClass2::Reserved2(); }
    void Reserved3(LONG v) override { KvReferenceClass2::Reserved3(v); }

    void SetData(void* data, DWORD value) override
    {
        m_data = data;
        m_value = value;
    }
    void* GetData() override { return m_data; }
    DWORD GetValue() override { return m_value; }

private:
    void* m_data;
    DWORD m_value;
};

// A block for SetData: from the global new operator, as the destructor frees it; null when
// the memory is not there.
void* KvNewReferencedBlock(const void* bytes, size_t count);
