#include "KvApp/KvApp.h"

#include "KvApp/KvAppThreadMap.h"
#include "KvUtil2/KvRegistryHooks.h"
#include "KvUtil2/KvTrace.h"
#include "platform/win32/KvThreadSlot.h"

#include <atomic>
#include <new>
#include <typeinfo>
#include <utility>

namespace {

// The lane the calling thread's shared objects belong to (0: the thread's own).
constinit KvThreadValue<DWORD> t_lane;

// The key GetSingleton files a shared object of the calling thread under.
DWORD SingletonOwner()
{
    const DWORD lane = t_lane.Get();
    return lane ? lane : GetCurrentThreadId();
}

// The utility library below reaches the calling thread's registry only through these.
bool ThreadResourceModule(HINSTANCE* module)
{
    KvApp* app = KvGetApp();
    if (!app)
        return false;
    *module = app->GetInstanceHandle();
    return true;
}

bool ThreadSingleton(const GUID& clsid, IKvUnknown** out)
{
    KvApp* app = KvGetApp();
    return app && app->GetSingleton(clsid, IID_IKvUnknown, reinterpret_cast<void**>(out), 0, true);
}

}  // namespace

KvApp::KvApp() : m_clock(0)
{
    KvInstallRegistryHooks({ThreadResourceModule, ThreadSingleton});
    if (IKvLibraryEntryPoint* builtIn = GetUtilLibraryEntryPoint())
        AddLibrary(builtIn);
}

KvApp::~KvApp()
{
    Shutdown();
    if (KvGetApp() == this)
        KvApp::ThreadDetach();
    KvAppThreadMap::Instance().RemoveValue(this);
}

KvApp* KvGetApp()
{
    KvApp* app = nullptr;
    if (!KvAppThreadMap::Instance().Lookup(GetCurrentThreadId(), app))
        return nullptr;
    return app;
}

void KvApp::ThreadAttach() { KvAppThreadMap::Instance().Set(GetCurrentThreadId(), this); }

void KvApp::ThreadDetach()
{
    DWORD thread = GetCurrentThreadId();
    KvApp* app = KvGetApp();
    KvAppThreadMap::Instance().Remove(thread);
    if (app)
        app->ReleaseOwnedBy(thread);
}

DWORD KvApp::NewLane()
{
    // Thread ids count up from 1; lanes count down from the top, so that the two never meet.
    static std::atomic<DWORD> next{0xFFFFFFFFu};
    return next.fetch_sub(1);
}

void KvApp::ReleaseLane(DWORD lane)
{
    if (lane)
        ReleaseOwnedBy(lane);
}

void KvApp::ReleaseOwnedBy(DWORD thread)
{
    KvCriticalSectionLock lock(m_singletonLock);
    // Unlink first and release afterwards: a releasing object may ask the registry for
    // another shared object, which must not meet a half-walked list.
    KvList<SingletonEntry*> released;
    for (KvPosition pos = m_singletons.GetHeadPosition(); pos;) {
        KvPosition at = pos;
        if (m_singletons.GetNext(pos)->thread == thread)
            released.AddTail(m_singletons.RemoveAt(at));
    }
    while (!released.IsEmpty()) {
        SingletonEntry* entry = released.RemoveHead();
        if (entry->object)
            entry->object->Release();
        delete entry;
    }
}

bool KvApp::CreateInstance(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg)
{
    for (KvPosition pos = m_libraries.GetHeadPosition(); pos;) {
        IKvLibraryEntryPoint* library = m_libraries.GetNext(pos)->library;
        if (library && library->CreateInstance(clsid, iid, out, arg))
            return true;
    }
    return false;
}

bool KvApp::GetSingleton(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg, bool perThread)
{
    DWORD thread = SingletonOwner();
    {
        KvCriticalSectionLock lock(m_singletonLock);
        for (KvPosition pos = m_singletons.GetHeadPosition(); pos;) {
            SingletonEntry* entry = m_singletons.GetNext(pos);
            if (KvIsEqualGUID(entry->clsid, clsid) && (!perThread || entry->thread == thread) && entry->object)
                return entry->object->QueryInterface(iid, out);
        }
    }

    // Creation runs outside the lock: a class's constructor may itself ask for shared objects.
    SingletonEntry* entry = new (std::nothrow) SingletonEntry{nullptr, clsid, thread};
    if (!entry)
        return false;
    bool created = false;
    for (KvPosition pos = m_libraries.GetHeadPosition(); pos && !created;) {
        IKvLibraryEntryPoint* library = m_libraries.GetNext(pos)->library;
        if (library)
            created = library->CreateObject(clsid, &entry->object, arg);
    }
    if (!created) {
        delete entry;
        return false;
    }
    // The entry keeps the creator's reference even when the interface is refused.
    bool answered = entry->object->QueryInterface(iid, out);
    KvCriticalSectionLock lock(m_singletonLock);
    m_singletons.AddHead(entry);
    return answered;
}

void KvApp::AddLibrary(IKvLibraryEntryPoint* library)
{
    LibraryEntry* entry = new (std::nothrow) LibraryEntry{KvString(), nullptr, library};
    if (!entry)
        return;
    if (library)
        library->AddRef();
    m_libraries.AddHead(entry);
}

bool KvApp::LoadDLL(const char* path)
{
    if (!path || !*path)
        return false;
    for (KvPosition pos = m_libraries.GetHeadPosition(); pos;) {
        if (_stricmp(m_libraries.GetNext(pos)->name, path) == 0)
            return true;
    }

    HMODULE module = LoadLibraryA(path);
    if (!module)
        return false;
    auto entryPoint = reinterpret_cast<KvGetLibraryEntryPointFunction>(
        GetProcAddress(module, KV_LIBRARY_ENTRY_POINT_EXPORT));
    if (!entryPoint) {
        KV_TRACE("DLL missing entry point!\n");
        FreeLibrary(module);
        return false;
    }
    IKvLibraryEntryPoint* library = entryPoint();
    LibraryEntry* entry = library ? new (std::nothrow) LibraryEntry{KvString(path), module, library} : nullptr;
    if (!entry) {
        if (library)
            library->Release();
        FreeLibrary(module);
        return false;
    }
    m_libraries.AddHead(entry);
    KV_TRACE("KvApp::LoadDLL : loaded %s\n", path);
    return true;
}

void KvApp::Shutdown()
{
    {
        KvCriticalSectionLock lock(m_singletonLock);
        // Taken from the head each time: a released object may register another one.
        while (!m_singletons.IsEmpty()) {
            SingletonEntry* entry = m_singletons.RemoveHead();
            if (entry->object && entry->object->Release() != 0)
                KV_TRACE("WARNING: Singleton Interface %s Not Released!\n", typeid(*entry->object).name());
            delete entry;
        }
    }
    while (!m_libraries.IsEmpty()) {
        LibraryEntry* entry = m_libraries.RemoveHead();
        // The library's entry function keeps one reference of its own.
        if (entry->library && entry->library->Release() > 1)
            KV_TRACE("Library still referenced...\t%s\n", entry->name.GetText());
        if (entry->module)
            FreeLibrary(entry->module);
        delete entry;
    }
}

void KvApp::TerminateThreads()
{
    KvAppThreadMap& map = KvAppThreadMap::Instance();
    DWORD self = GetCurrentThreadId();
    map.Lock();
    KvAppThreadMap::Position pos = map.GetStartPosition();
    while (pos) {
        DWORD key;
        KvApp* app;
        map.GetNextAssoc(pos, key, app);
        if (key != self)
            map.Remove(key);  // pos already stands on the following node
    }
    map.Unlock();
}

KvAppLane::KvAppLane(KvApp* app, DWORD lane) : m_before(KvGetApp()), m_lane(t_lane.Get())
{
    t_lane.Keep(lane);
    if (app && m_before != app) {
        app->ThreadAttach();
        m_attached = true;
    }
}

KvAppLane::~KvAppLane()
{
    t_lane.Set(m_lane);
    if (!m_attached)
        return;
    // Only the thread's place in the map goes: what the scope made is the lane's.
    if (m_before)
        KvAppThreadMap::Instance().Set(GetCurrentThreadId(), m_before);
    else
        KvAppThreadMap::Instance().Remove(GetCurrentThreadId());
}

LONG KvApp::GetLibraryCount() const { return m_libraries.GetCount(); }

LONG KvApp::GetSingletonCount() const
{
    KvCriticalSectionLock lock(m_singletonLock);
    return m_singletons.GetCount();
}
