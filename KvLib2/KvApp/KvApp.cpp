#include "KvApp/KvApp.h"

#include "KvApp/KvAppThreadMap.h"

#include <new>
#include <string>
#include <typeinfo>

// The registry's diagnostics print nothing in this library; the arguments are not evaluated.
#define KV_APP_TRACE(...) ((void)0)

struct KvAppLibraryEntry {
    std::string name;  // the path given to LoadDLL; empty for AddLibrary
    HMODULE module;    // null for a library inside the module
    IKvLibraryEntryPoint* library;
    KvAppLibraryEntry* next;
};

struct KvAppSingletonEntry {
    IKvUnknown* object;  // holds the creator's reference
    GUID clsid;
    DWORD thread;
    KvAppSingletonEntry* next;
};

namespace {

class KvCriticalSectionHold {
public:
    explicit KvCriticalSectionHold(CRITICAL_SECTION* cs) : m_cs(cs) { EnterCriticalSection(m_cs); }
    ~KvCriticalSectionHold() { LeaveCriticalSection(m_cs); }
    KvCriticalSectionHold(const KvCriticalSectionHold&) = delete;
    KvCriticalSectionHold& operator=(const KvCriticalSectionHold&) = delete;

private:
    CRITICAL_SECTION* m_cs;
};

}  // namespace

KvApp::KvApp() : m_clock(0), m_reserved(0), m_libraryHead(nullptr), m_singletonHead(nullptr)
{
    InitializeCriticalSection(&m_singletonLock);
    if (IKvLibraryEntryPoint* builtIn = GetUtilLibraryEntryPoint())
        AddLibrary(builtIn);
}

KvApp::~KvApp()
{
    Shutdown();
    if (KvGetApp() == this)
        KvApp::ThreadDetach();
    KvAppThreadMap::Instance().RemoveValue(this);
    DeleteCriticalSection(&m_singletonLock);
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
    if (!app)
        return;

    KvCriticalSectionHold hold(&app->m_singletonLock);
    // Unlink first and release afterwards: a releasing object may ask the registry for
    // another shared object, which must not meet a half-walked list.
    KvAppSingletonEntry* released = nullptr;
    KvAppSingletonEntry** tail = &released;
    for (KvAppSingletonEntry** link = &app->m_singletonHead; *link;) {
        KvAppSingletonEntry* entry = *link;
        if (entry->thread == thread) {
            *link = entry->next;
            entry->next = nullptr;
            *tail = entry;
            tail = &entry->next;
        } else {
            link = &entry->next;
        }
    }
    while (released) {
        KvAppSingletonEntry* entry = released;
        released = entry->next;
        if (entry->object)
            entry->object->Release();
        delete entry;
    }
}

bool KvApp::CreateInstance(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg)
{
    for (KvAppLibraryEntry* entry = m_libraryHead; entry; entry = entry->next) {
        if (entry->library && entry->library->CreateInstance(clsid, iid, out, arg))
            return true;
    }
    return false;
}

bool KvApp::GetSingleton(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg, bool perThread)
{
    DWORD thread = GetCurrentThreadId();
    {
        KvCriticalSectionHold hold(&m_singletonLock);
        for (KvAppSingletonEntry* entry = m_singletonHead; entry; entry = entry->next) {
            if (KvIsEqualGUID(entry->clsid, clsid) && (!perThread || entry->thread == thread) && entry->object)
                return entry->object->QueryInterface(iid, out);
        }
    }

    // Creation runs outside the lock: a class's constructor may itself ask for shared objects.
    KvAppSingletonEntry* entry = new (std::nothrow) KvAppSingletonEntry{nullptr, clsid, thread, nullptr};
    if (!entry)
        return false;
    bool created = false;
    for (KvAppLibraryEntry* lib = m_libraryHead; lib && !created; lib = lib->next) {
        if (lib->library)
            created = lib->library->CreateObject(clsid, &entry->object, arg);
    }
    if (!created) {
        delete entry;
        return false;
    }
    // The entry keeps the creator's reference even when the interface is refused.
    bool answered = entry->object->QueryInterface(iid, out);
    KvCriticalSectionHold hold(&m_singletonLock);
    entry->next = m_singletonHead;
    m_singletonHead = entry;
    return answered;
}

void KvApp::AddLibrary(IKvLibraryEntryPoint* library)
{
    KvAppLibraryEntry* entry = new (std::nothrow) KvAppLibraryEntry{std::string(), nullptr, library, m_libraryHead};
    if (!entry)
        return;
    if (library)
        library->AddRef();
    m_libraryHead = entry;
}

bool KvApp::LoadDLL(const char* path)
{
    if (!path || !*path)
        return false;
    for (KvAppLibraryEntry* entry = m_libraryHead; entry; entry = entry->next) {
        if (_stricmp(entry->name.c_str(), path) == 0)
            return true;
    }

    HMODULE module = LoadLibraryA(path);
    if (!module)
        return false;
    auto entryPoint = reinterpret_cast<KvGetLibraryEntryPointFunction>(
        GetProcAddress(module, KV_LIBRARY_ENTRY_POINT_EXPORT));
    if (!entryPoint) {
        KV_APP_TRACE("DLL missing entry point!\n");
        FreeLibrary(module);
        return false;
    }
    IKvLibraryEntryPoint* library = entryPoint();
    KvAppLibraryEntry* entry =
        library ? new (std::nothrow) KvAppLibraryEntry{std::string(path), module, library, m_libraryHead} : nullptr;
    if (!entry) {
        if (library)
            library->Release();
        FreeLibrary(module);
        return false;
    }
    m_libraryHead = entry;
    KV_APP_TRACE("KvApp::LoadDLL : loaded %s\n", path);
    return true;
}

void KvApp::Shutdown()
{
    {
        KvCriticalSectionHold hold(&m_singletonLock);
        // Taken from the head each time: a released object may register another one.
        while (KvAppSingletonEntry* entry = m_singletonHead) {
            m_singletonHead = entry->next;
            if (entry->object && entry->object->Release() != 0)
                KV_APP_TRACE("WARNING: Singleton Interface %s Not Released!\n", typeid(*entry->object).name());
            delete entry;
        }
    }
    while (KvAppLibraryEntry* entry = m_libraryHead) {
        m_libraryHead = entry->next;
        // The library's entry function keeps one reference of its own.
        if (entry->library && entry->library->Release() > 1)
            KV_APP_TRACE("Library still referenced...\t%s\n", entry->name.c_str());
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

LONG KvApp::GetLibraryCount() const
{
    LONG n = 0;
    for (KvAppLibraryEntry* entry = m_libraryHead; entry; entry = entry->next)
        ++n;
    return n;
}

LONG KvApp::GetSingletonCount() const
{
    KvCriticalSectionHold hold(&m_singletonLock);
    LONG n = 0;
    for (KvAppSingletonEntry* entry = m_singletonHead; entry; entry = entry->next)
        ++n;
    return n;
}
