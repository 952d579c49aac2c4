/*
 * Keeps a list of resource tables by module and answers the Win32 resource calls from it. A table
 * is registered under the module that holds a given address; a lookup turns the caller's handle
 * into a module value, then searches that module's tables in registration order under one mutex.
 * Both go through Directory(), so program and plug-in copies reach one list where the program
 * exports it. Nothing is copied: resource handles and data pointers lead straight into the
 * registered tables, which must stay mapped while registered or in use.
 */
#include "platform/win32/KvWinResource.h"

#include "platform/win32/KvWinKernel.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <vector>

struct KvResourceInfo {
    KvResourceEntry entry;
};

namespace {

// The directory is reached through a plain table of functions so that the copies of this file
// inside the program and inside a plug-in can share the program's directory.
struct KvResourceDirectoryApi {
    // Checked before any function pointer is called, so it has to stay first whatever else in the
    // table changes.
    DWORD version;
    void (*add)(HMODULE module, const KvResourceEntry* table, size_t count);
    void (*remove)(const KvResourceEntry* table);
    const KvResourceEntry* (*find)(HMODULE module, LPCSTR type, LPCSTR name, LONG language);
};

constexpr DWORD kDirectoryVersion = 1;
// Lies outside the WORD range, so no language passed to FindResourceExA can be mistaken for it.
constexpr LONG kAnyLanguage = -1;

struct Registration {
    HMODULE module;
    const KvResourceEntry* table;
    size_t count;
};

std::mutex& DirectoryLock()
{
    // Built on first use, so a registration made during another file's static initialisation finds
    // it ready.
    static std::mutex lock;
    return lock;
}

std::vector<Registration>& Registrations()
{
    static std::vector<Registration> list;
    return list;
}

bool SameId(LPCSTR a, LPCSTR b)
{
    // An id is a small number in place of a pointer, so it must not reach _stricmp, which would
    // read from that address. An id and a string never match.
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b))
        return a == b;
    return _stricmp(a, b) == 0;
}

void DirectoryAdd(HMODULE module, const KvResourceEntry* table, size_t count)
{
    std::lock_guard<std::mutex> hold(DirectoryLock());
    Registrations().push_back({module, table, count});
}

void DirectoryRemove(const KvResourceEntry* table)
{
    std::lock_guard<std::mutex> hold(DirectoryLock());
    auto& list = Registrations();
    for (auto it = list.begin(); it != list.end(); ++it) {
        // The table's address identifies the registration, and one call removes one entry: a table
        // added twice needs two removals.
        if (it->table == table) {
            list.erase(it);
            return;
        }
    }
}

const KvResourceEntry* DirectoryFind(HMODULE module, LPCSTR type, LPCSTR name, LONG language)
{
    std::lock_guard<std::mutex> hold(DirectoryLock());
    const KvResourceEntry* neutral = nullptr;
    const KvResourceEntry* any = nullptr;
    for (const Registration& r : Registrations()) {
        if (r.module != module)
            continue;
        for (size_t i = 0; i < r.count; ++i) {
            const KvResourceEntry& e = r.table[i];
            if (!SameId(e.type, type) || !SameId(e.name, name))
                continue;
            // An explicit language must match exactly, with no fallback to another one.
            if (language != kAnyLanguage) {
                if (e.language == (WORD)language)
                    return &e;
                continue;
            }
            // Without a language, US English wins at once. Otherwise the search runs to the end
            // and prefers the first neutral entry, then the first of any language.
            if (e.language == LANG_ENGLISH_US)
                return &e;
            if (e.language == LANG_NEUTRAL_DEFAULT && !neutral)
                neutral = &e;
            if (!any)
                any = &e;
        }
    }
    return neutral ? neutral : any;
}

const KvResourceDirectoryApi kOwnDirectory = {kDirectoryVersion, DirectoryAdd, DirectoryRemove,
                                              DirectoryFind};

const KvResourceDirectoryApi* Directory()
{
    // Resolved once: the program's exported directory when there is one, else this module's.
    static const KvResourceDirectoryApi* directory = [] {
        using Getter = const KvResourceDirectoryApi* (*)();
        auto get = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "KvProcessResourceDirectory"));
        const KvResourceDirectoryApi* shared = get ? get() : nullptr;
        // A directory with another version may have a different layout, so this module then uses
        // its own list.
        if (shared && shared->version == kDirectoryVersion)
            return shared;
        return &kOwnDirectory;
    }();
    return directory;
}

HMODULE MainProgram()
{
    static HMODULE main = [] {
        HMODULE found = nullptr;
        if (void* self = dlopen(nullptr, RTLD_NOW)) {
            struct link_map* map = nullptr;
            // The dynamic section lies inside the loaded module, so its address serves to identify
            // the module.
            if (dlinfo(self, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_ld)
                found = KvModuleFromAddress(map->l_ld);
            dlclose(self);
        }
        return found;
    }();
    return main;
}

}  // namespace

// Exported by programs that share their directory with the modules they load.
extern "C" __attribute__((visibility("default"))) const KvResourceDirectoryApi*
KvProcessResourceDirectory()
{
    return &kOwnDirectory;
}

HMODULE KvCanonicalModule(HMODULE module)
{
    if (!module)
        return MainProgram();
    // A value with the low bit set is passed through unchanged; dlinfo below needs a real dlopen
    // handle.
    if (reinterpret_cast<uintptr_t>(module) & 1)
        return module;
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_ld)
        return nullptr;
    return KvModuleFromAddress(map->l_ld);
}

void KvRegisterModuleResources(const void* anchor, const KvResourceEntry* table, size_t count)
{
    HMODULE module = KvModuleFromAddress(anchor);
    if (module && table)
        Directory()->add(module, table, count);
}

void KvUnregisterModuleResources(const KvResourceEntry* table)
{
    Directory()->remove(table);
}

static HRSRC Find(HMODULE module, LPCSTR type, LPCSTR name, LONG language)
{
    HMODULE canonical = KvCanonicalModule(module);
    if (!canonical || !type || !name)
        return nullptr;
    const KvResourceEntry* e = Directory()->find(canonical, type, name, language);
    // The handle is the entry's own address, readable as KvResourceInfo because the entry is its
    // first member.
    return reinterpret_cast<HRSRC>(e);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    // The public call takes name before type, Find the reverse.
    return Find(module, type, name, kAnyLanguage);
}

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language)
{
    return Find(module, type, name, language);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    // Points into the registered table, so there is nothing to free and callers must not write
    // through it.
    return resource ? const_cast<void*>(resource->entry.data) : nullptr;
}

LPVOID LockResource(HGLOBAL loaded)
{
    return loaded;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? resource->entry.size : 0;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size)
{
    if (!buffer || id > 0xFFFF)
        return 0;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), RT_STRING);
    if (!found) {
        if (size > 0)
            buffer[0] = 0;
        return 0;
    }
    const char* text = static_cast<const char*>(found->entry.data);
    int length = (int)found->entry.size;
    // Size 0 copies nothing: the buffer receives a pointer to the stored text, so it must have
    // room for a pointer. The caller must go by the returned length.
    if (size == 0) {
        const char* view = text;
        memcpy(buffer, &view, sizeof view);
        return length;
    }
    // Leaves room for the terminator: 10 characters into a buffer of 5 copies 4, sets buffer[4] to
    // zero and returns 4.
    int n = length < size - 1 ? length : size - 1;
    memcpy(buffer, text, (size_t)n);
    buffer[n] = 0;
    return n;
}
