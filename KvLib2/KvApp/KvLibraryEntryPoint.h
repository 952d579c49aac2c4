// A library publishes its creatable classes as one library object over a class table of
// {class ID, creator} pairs; the registry (KvApp) asks these objects in turn.
#pragma once

#include "KvUtil2/KvUnknown.h"

#include <new>

KV_DECLARE_GUID(IID_IKvLibraryEntryPoint);

class IKvLibraryEntryPoint : public virtual IKvUnknown {
public:
    // A new object of the class seen as the interface; the caller owns the one reference.
    virtual bool CreateInstance(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg) = 0;
    // The creator's object as it comes, with the creator's reference.
    virtual bool CreateObject(const GUID& clsid, IKvUnknown** out, LONG_PTR arg) = 0;

protected:
    ~IKvLibraryEntryPoint() = default;
};

// Returns a new object with count 1, or null when it could not be allocated. The argument is
// pointer-sized so that a creator can be handed a pointer.
typedef IKvUnknown* (*KvClassCreator)(LONG_PTR arg);

struct KvClassTableEntry {
    const GUID* clsid;
    KvClassCreator creator;
};

// The usual creator: the class built with its default constructor as the most derived object.
// Allocation failure gives null rather than an exception, so a registry call answers false.
template <class T>
IKvUnknown* KvCreateClass(LONG_PTR)
{
    T* object = new (std::nothrow) T;
    return object ? static_cast<IKvUnknown*>(object) : nullptr;
}

class KvLibraryEntryPoint : public virtual IKvLibraryEntryPoint, public virtual KvUnknown {
public:
    // A count of -1 counts the leading pairs that have both a class ID and a creator.
    KvLibraryEntryPoint(const KvClassTableEntry* table, LONG count, bool mostDerived = true);
    ~KvLibraryEntryPoint() override;

    bool CreateInstance(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg) override;
    bool CreateObject(const GUID& clsid, IKvUnknown** out, LONG_PTR arg) override;
    bool QueryInterface(const GUID& iid, void** out) override;

    LONG GetClassCount() const { return m_count; }
    const KvClassTableEntry* GetClassTable() const { return m_table; }

protected:
    // For a derived library that replaces its table after construction.
    void SetClassTable(const KvClassTableEntry* table, LONG count);

private:
    const KvClassTableEntry* m_table;
    LONG m_count;
};

// The body of every library entry function: builds the library object over the table on the
// first call and keeps it in the caller's static pointer, which owns the creation reference
// (the first caller receives no reference of its own); every later call adds one reference
// for its caller. Null when allocation failed; the next call tries again.
IKvLibraryEntryPoint* KvGetLibraryEntryPoint(KvLibraryEntryPoint*& instance,
                                             const KvClassTableEntry* table, LONG count);
