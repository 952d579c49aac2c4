// The component registry: the registered libraries (newest first), the shared objects with the
// thread that made each one, and, through KvAppThreadMap, the registry of every attached thread.
// Library code reaches it with KvGetApp and never names another library's concrete classes.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"
#include "KvUtil2/KvUnknown.h"
#include "KvUtil2/KvCriticalSection.h"
#include "KvUtil2/KvList.h"
#include "KvUtil2/KvString.h"
#include "platform/win32/KvWinKernel.h"

class KvUpdateManager;

class KvApp {
public:
    // Registers the built-in library (GetUtilLibraryEntryPoint).
    KvApp();
    // Shuts down, detaches the calling thread when it belongs to this registry and forgets
    // every other thread still mapped to it, so that KvGetApp never returns a dead registry.
    virtual ~KvApp();
    KvApp(const KvApp&) = delete;
    KvApp& operator=(const KvApp&) = delete;

    // The module whose resources the library loads (strings, the module's file name).
    virtual HINSTANCE GetInstanceHandle() = 0;
    // Inert hook of two arguments; nothing calls it.
    virtual void OnReserved(LONG, LONG) {}
    // The scheduler that KvUpdateTarget registers with; null when the application has none.
    virtual KvUpdateManager* GetUpdateManager() = 0;
    // Inert accessors; nothing calls them.
    virtual LONG GetReservedValue() { return 0; }
    virtual LONG GetReservedValue2() { return 0; }
    // Maps the calling thread to this registry (replacing an earlier registry of the thread).
    virtual void ThreadAttach();
    // Forgets the calling thread and releases the shared objects that it created in its
    // registry.
    virtual void ThreadDetach();

    // A new object of the class seen as the interface, with one reference for the caller. The
    // libraries are asked newest first; false when none made the object.
    bool CreateInstance(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg = 0);
    // The shared object of the class: the calling thread's own when perThread is true, else
    // the newest one of any thread. Made on the first request and kept until Shutdown or the
    // creating thread's ThreadDetach. One reference for the caller.
    bool GetSingleton(const GUID& clsid, const GUID& iid, void** out, LONG_PTR arg, bool perThread);
    // Registers a library inside the module; the registry adds its own reference.
    void AddLibrary(IKvLibraryEntryPoint* library);
    // Registers the library of a shared object through its "GetIKvLibraryEntryPoint" export.
    // True when it is registered already (path compared without regard to case).
    bool LoadDLL(const char* path);
    // Releases the shared objects (newest first), then the libraries (newest first), and frees
    // the modules that LoadDLL loaded. A second call finds nothing to do.
    void Shutdown();
    // Forgets every attached thread except the calling one. The threads themselves are not
    // ended: a thread cannot be stopped safely from outside on this system.
    static void TerminateThreads();

    // A lane: a key that stands for a thread in GetSingleton, for work that one thread at a time
    // runs but not always the same thread (work handed to a pool). Under a KvAppLane scope the
    // thread's shared objects are the lane's, kept from one scope to the next until ReleaseLane.
    // Never a thread's own id.
    static DWORD NewLane();
    // Releases the shared objects made under the lane (no scope of it may be open).
    void ReleaseLane(DWORD lane);

    // The update scheduler's clock; nothing in the library advances it.
    DWORD GetClock() const { return m_clock; }
    void SetClock(DWORD now) { m_clock = now; }

    LONG GetLibraryCount() const;
    LONG GetSingletonCount() const;

private:
    struct LibraryEntry {
        KvString name;   // the path given to LoadDLL; empty for AddLibrary
        HMODULE module;  // null for a library inside the module
        IKvLibraryEntryPoint* library;
    };
    struct SingletonEntry {
        IKvUnknown* object;  // holds the creator's reference
        GUID clsid;
        DWORD thread;
    };

    // Releases the shared objects filed under the thread or lane.
    void ReleaseOwnedBy(DWORD thread);

    DWORD m_clock;
    KvList<LibraryEntry*> m_libraries;     // newest first
    KvList<SingletonEntry*> m_singletons;  // newest first
    mutable KvCriticalSection m_singletonLock;
};

// The registry of the calling thread, or null when the thread was never attached.
KvApp* KvGetApp();

// While it lives, the calling thread is attached to app (when it was not) and its shared objects
// are those of the lane; afterwards the thread is as it was. One thread at a time may hold a
// scope of a lane.
class KvAppLane {
public:
    KvAppLane(KvApp* app, DWORD lane);
    ~KvAppLane();
    KvAppLane(const KvAppLane&) = delete;
    KvAppLane& operator=(const KvAppLane&) = delete;

private:
    KvApp* m_before = nullptr;
    bool m_attached = false;
    DWORD m_lane = 0;
};

// The built-in library: the small-block heap manager, the random-number tables, the undo list.
IKvLibraryEntryPoint* GetUtilLibraryEntryPoint();

// The export a library module provides for KvApp::LoadDLL: returns its library object with one
// reference for the caller.
typedef IKvLibraryEntryPoint* (*KvGetLibraryEntryPointFunction)();
#define KV_LIBRARY_ENTRY_POINT_EXPORT "GetIKvLibraryEntryPoint"
