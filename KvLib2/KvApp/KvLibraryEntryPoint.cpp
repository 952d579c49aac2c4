#include "KvApp/KvLibraryEntryPoint.h"

#include "platform/win32/KvModuleEnd.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

KV_DEFINE_GUID(IID_IKvLibraryEntryPoint, 0x1623E7D7, 0xB178, 0x46C4, 0xA2, 0x5E, 0x2C, 0xF0, 0x5F, 0xDB, 0xB7, 0xB5);

namespace {

LONG CountLeadingPairs(const KvClassTableEntry* table)
{
    LONG n = 0;
    if (table) {
        while (table[n].clsid && table[n].creator)
            ++n;
    }
    return n;
}

}  // namespace

namespace {

std::mutex g_entryGuard;
// The library objects made by the entry functions of this module. Callers after the first keep
// references they never give back, so the count never says when to free them: they go with
// the module, when no registry of it is left to ask them.
std::vector<KvLibraryEntryPoint**>* g_madeLibraries;

}  // namespace

// The flag names the most derived object, which builds the virtual bases; C++ constructs them
// there by itself, so the flag is accepted and ignored.
KvLibraryEntryPoint::KvLibraryEntryPoint(const KvClassTableEntry* table, LONG count, bool /*mostDerived*/)
    : m_table(nullptr), m_count(0)
{
    SetClassTable(table, count);
}

KvLibraryEntryPoint::~KvLibraryEntryPoint()
{
    m_table = nullptr;
    m_count = 0;
    // Released to nothing before the module's end: the entry function makes a new one when next
    // asked, and the end does not free this one again.
    std::lock_guard<std::mutex> lock(g_entryGuard);
    if (g_madeLibraries)
        for (KvLibraryEntryPoint** instance : *g_madeLibraries)
            if (*instance == this)
                *instance = nullptr;
}

void KvLibraryEntryPoint::SetClassTable(const KvClassTableEntry* table, LONG count)
{
    m_table = table;
    m_count = count == -1 ? CountLeadingPairs(table) : count;
    if (!m_table)
        m_count = 0;
}

bool KvLibraryEntryPoint::CreateObject(const GUID& clsid, IKvUnknown** out, LONG_PTR arg)
{
    for (LONG i = 0; i < m_count; ++i) {
        const KvClassTableEntry& pair = m_table[i];
        // An explicit count may cover pairs that a counted table would have ended at.
        if (!pair.clsid || !pair.creator || !KvIsEqualGUID(*pair.clsid, clsid))
            continue;
        *out = pair.creator(arg);
        if (*out)
            return true;
    }
    return false;
}

bool KvLibraryEntryPoint::CreateInstance(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg)
{
    IKvUnknown* object = nullptr;
    if (!CreateObject(clsid, &object, arg))
        return false;
    bool answered = object->QueryInterface(iid, out);
    object->Release();
    return answered;
}

bool KvLibraryEntryPoint::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvLibraryEntryPoint>(this, iid, IID_IKvLibraryEntryPoint, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

namespace {

void ReleaseLibraries()
{
    std::vector<KvLibraryEntryPoint**>* made;
    {
        std::lock_guard<std::mutex> lock(g_entryGuard);
        made = std::exchange(g_madeLibraries, nullptr);
    }
    if (!made)
        return;
    for (KvLibraryEntryPoint** instance : *made)
        delete std::exchange(*instance, nullptr);
    delete made;
}

}  // namespace

IKvLibraryEntryPoint* KvGetLibraryEntryPoint(KvLibraryEntryPoint*& instance,
                                             const KvClassTableEntry* table, LONG count)
{
    // Registries of several threads may ask for a library at the same time.
    std::lock_guard<std::mutex> lock(g_entryGuard);
    if (instance) {
        instance->AddRef();
        return instance;
    }
    instance = new (std::nothrow) KvLibraryEntryPoint(table, count, true);
    if (instance) {
        if (!g_madeLibraries) {
            g_madeLibraries = new (std::nothrow) std::vector<KvLibraryEntryPoint**>;
            if (g_madeLibraries)
                KvAtModuleEnd(ReleaseLibraries);
        }
        if (g_madeLibraries &&
            std::find(g_madeLibraries->begin(), g_madeLibraries->end(), &instance) == g_madeLibraries->end())
            g_madeLibraries->push_back(&instance);
    }
    return instance;
}
