// The registries the tests draw through: attached to the calling thread, holding the libraries
// of the entry points given, shut down at the end of the scope.
#pragma once

#include <initializer_list>
#include <mutex>
#include <set>

#include "KvApp/KvStandaloneApp.h"

using KvLibraryEntry = IKvLibraryEntryPoint* (*)();

// Adds the library of the entry point to the registry. A module keeps the reference its entry
// point hands out first and hands out one more at every later call, which the registry's own
// reference makes surplus.
inline void KvAddTestLibrary(KvApp& app, KvLibraryEntry entry)
{
    static std::mutex guard;
    static std::set<KvLibraryEntry> created;
    IKvLibraryEntryPoint* library = entry();
    app.AddLibrary(library);
    std::lock_guard<std::mutex> lock(guard);
    if (!created.insert(entry).second)
        library->Release();
}

struct KvTestRegistry {
    explicit KvTestRegistry(std::initializer_list<KvLibraryEntry> entries) : app(true)
    {
        for (KvLibraryEntry entry : entries)
            KvAddTestLibrary(app, entry);
    }
    KvStandaloneApp app;
};
