// What the utility library asks of the component registry (KvApp), which is built on top of it.
// The registry installs these hooks when the first one is made; until then no thread has a
// registry, and the library works on its own: strings load from no module and the matrix heap is
// the module's own.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "platform/win32/KvWinTypes.h"

struct KvRegistryHooks {
    // The module whose resources the calling thread's registry loads; false when the thread has
    // no registry.
    bool (*resourceModule)(HINSTANCE* module) = nullptr;
    // The calling thread's own shared object of the class, made on the first request, with one
    // reference for the caller; false when the thread has no registry or no library makes it.
    bool (*threadSingleton)(const GUID& clsid, IKvUnknown** out) = nullptr;
};

// Installs the hooks for every thread and returns the ones they replace.
KvRegistryHooks KvInstallRegistryHooks(const KvRegistryHooks& hooks);

bool KvRegistryResourceModule(HINSTANCE* module);
bool KvRegistryThreadSingleton(const GUID& clsid, IKvUnknown** out);
