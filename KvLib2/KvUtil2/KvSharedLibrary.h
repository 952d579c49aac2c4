// Optional shared libraries, opened the first time they are needed rather than at load, so that
// a run that never downloads or substitutes a font name pays nothing for them.
#pragma once

#include <dlfcn.h>

#include "KvUtil2/KvTrace.h"

// The library's handle, or null (the reason traced under `who`) when it cannot be loaded.
inline void* KvOpenSharedLibrary(const char* file, const char* who)
{
    void* lib = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        KV_TRACE("%s: %s not loaded: %s\n", who, file, dlerror());
    return lib;
}

// Binds one entry point of an opened library into a function pointer; false when it is missing.
template <class Slot>
bool KvBindSymbol(void* lib, Slot& slot, const char* name)
{
    slot = reinterpret_cast<Slot>(dlsym(lib, name));
    return slot != nullptr;
}
