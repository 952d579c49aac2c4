// Module resources: each module (the program or a loaded shared object) carries a table of
// resources that it registers at static initialisation, keyed by its own module handle. The
// look-ups below then behave like the platform's resource functions on that module.
//
// Every module of the process shares one directory when the program exports it (the filter host
// does), so a host can read the property list of a plug-in it has just loaded; a module loaded by
// a program that does not export it keeps a directory of its own.
#pragma once

#include "platform/win32/KvWinTypes.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)(ULONG_PTR)(WORD)(i))
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_RCDATA MAKEINTRESOURCEA(10)

#define LANG_NEUTRAL_DEFAULT ((WORD)0)
#define LANG_ENGLISH_US ((WORD)1033)

// One resource of a module. Names and types are either integer ids (MAKEINTRESOURCEA) or
// strings, compared without regard to case. A string (RT_STRING) is named by its own string id
// and holds its characters; the terminating zero is not counted in size.
struct KvResourceEntry {
    LPCSTR type;
    LPCSTR name;
    WORD language;
    const void* data;
    DWORD size;
};

struct KvResourceInfo;
typedef const KvResourceInfo* HRSRC;

// Look-ups. A null module means the main program. FindResourceA prefers US English, then the
// neutral language, then any language.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Copies string `id` into buffer (at most size - 1 characters, always terminated) and returns the
// number of characters copied; 0 when the module has no such string. With size 0 the buffer
// receives a read-only pointer to the text and the result is its full length.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

// Registration. The table must outlive the registration; `anchor` is any address inside the
// registering module (its table will do), from which the module handle is found.
void KvRegisterModuleResources(const void* anchor, const KvResourceEntry* table, size_t count);
void KvUnregisterModuleResources(const KvResourceEntry* table);

// Registers a module's table for the module's lifetime: declare one at namespace scope.
class KvModuleResources {
public:
    template <size_t N>
    explicit KvModuleResources(const KvResourceEntry (&table)[N]) : m_table(table)
    {
        KvRegisterModuleResources(table, table, N);
    }
    ~KvModuleResources() { KvUnregisterModuleResources(m_table); }
    KvModuleResources(const KvModuleResources&) = delete;
    KvModuleResources& operator=(const KvModuleResources&) = delete;

private:
    const KvResourceEntry* m_table;
};

// The canonical handle of a module given any of its handles: a loader handle from LoadLibraryA,
// a handle from KvModuleFromAddress, or null for the main program. Null when it is none of these.
HMODULE KvCanonicalModule(HMODULE module);
