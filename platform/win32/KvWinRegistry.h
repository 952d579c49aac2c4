// The registry: keys and values kept in one file per root key under $KV_REGISTRY_DIR (default
// ${XDG_CONFIG_HOME:-~/.config}/kvregistry). Key and value names compare without regard to case.
// Every change is written at once and atomically (temporary file, fsync, rename), so an
// interrupted write leaves the previous file whole; processes that change the same root key at
// once take turns through a lock file beside it, each applying its change to the other's result.
// A process may hold its own view of a key while it works (KvRegistryHoldKey).
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <functional>
#include <string>
#include <vector>

typedef DWORD REGSAM;
typedef HKEY* PHKEY;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0
#endif
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_INVALID_PARAMETER 87
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_ITEMS 259
#define ERROR_CANTWRITE 1013
#define ERROR_KEY_DELETED 1018

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, void* security, PHKEY result, LPDWORD disposition);
LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result);
LONG RegCloseKey(HKEY key);

// A null or empty name is the key's default value. With data null and size given, answers the
// size; with a buffer too small, ERROR_MORE_DATA and the size needed.
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved,
                   LPSTR keyClass, LPDWORD classChars, void* lastWriteTime);

// This process's own view of a key (a root, or an opened key and a sub-key path; the key need
// not exist yet). While it is held, the key reads as it did when the hold began, with the
// process's own changes and nothing that other processes write meanwhile; a change the process
// makes to the key writes the whole key as the process sees it, so the file always holds one
// process's complete set of its values, and a change to another key leaves it as the file holds
// it. Holds nest; the last release ends the view.
LONG KvRegistryHoldKey(HKEY key, LPCSTR subKey);
LONG KvRegistryReleaseKey(HKEY key, LPCSTR subKey);

// One value of a key as the process found it.
struct KvRegistryValueData {
    std::string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};
// A held key (a sub-key path of the root) and its values as they were before the process
// changed them.
struct KvRegistryKeptKey {
    const char* subKey;
    std::vector<KvRegistryValueData> before;
};
// Undoes the process's own changes of held keys, where nobody has changed them since: under the
// root key's lock, a key the file holds as the process's view holds it gets back the set its
// writes went over: its values of `before`, or, where another process had stored the key since
// the hold (and this process wrote over that), the set that process stored. A key that another
// process has written since (whole, as a held key is written: its complete set) is left as that
// process stored it. A key that is not held is left alone.
// `alsoUnderLock` runs under the same lock, before the file is written; where the process changed
// none of the keys, nothing is locked or written and `alsoUnderLock` runs alone.
LONG KvRegistryPutBack(HKEY root, const std::vector<KvRegistryKeptKey>& keys,
                       const std::function<void()>& alsoUnderLock = {});

// A file kept with the settings (the custom image): what this process last left at its path
// when it replaced or removed it (KvRegistryNoteFileChange, called right after the change), so
// that a put-back can tell the process's own change from one another process made since.
struct KvRegistryFileState {
    bool present = false;
    unsigned long long dev = 0, ino = 0;
};
void KvRegistryNoteFileChange(const char* path);
// False when this process has noted no change of the file at `path`.
bool KvRegistryFileChanged(const char* path, KvRegistryFileState& left);

// The registry's calls as one table. A program exports KvProcessRegistry to lend its registry
// to the modules it loads (link option --export-dynamic-symbol=KvProcessRegistry); a module
// finds it at its first registry call, else uses its own.
struct KvRegistryApi {
    int version;
    LONG (*openKeyEx)(HKEY, LPCSTR, DWORD, REGSAM, PHKEY);
    LONG (*createKeyEx)(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY, LPDWORD);
    LONG (*closeKey)(HKEY);
    LONG (*flushKey)(HKEY);
    LONG (*queryValueEx)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    LONG (*setValueEx)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
    LONG (*deleteValue)(HKEY, LPCSTR);
    LONG (*deleteKey)(HKEY, LPCSTR);
    LONG (*enumValue)(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    LONG (*enumKeyEx)(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPSTR, LPDWORD, void*);
    LONG (*holdKey)(HKEY, LPCSTR);
    LONG (*releaseKey)(HKEY, LPCSTR);
    const char* (*folder)();
    size_t (*openKeyCount)();
    void (*lookOnce)(int delta);  // +1 opens a KvRegistryLookOnce scope, -1 closes it
    const char* (*lastFailure)();
    LONG (*putBack)(HKEY, const std::vector<KvRegistryKeptKey>&, const std::function<void()>&);
    void (*noteFileChange)(const char*);
    bool (*fileChanged)(const char*, KvRegistryFileState&);
    const char* (*damagedFile)(HKEY);
};
constexpr int kRegistryApiVersion = 4;
extern "C" const KvRegistryApi* KvProcessRegistry();

// Every call looks whether another process has changed the root key's file since this process
// last read it (a stat). While a KvRegistryLookOnce lives, each file is looked at once, by the
// first call that needs it, and the calls after it use what that look found: the several calls
// of one setting's read or write (a key per level, a query, a close) then cost one look, and
// see the file as it was when the first of them ran. Writes still re-read the file under its
// lock. Scopes nest; the look is done again after the outermost one ends.
class KvRegistryLookOnce {
public:
    KvRegistryLookOnce();
    ~KvRegistryLookOnce();
    KvRegistryLookOnce(const KvRegistryLookOnce&) = delete;
    KvRegistryLookOnce& operator=(const KvRegistryLookOnce&) = delete;
};

// The folder that holds the root-key files, as currently configured.
const char* KvRegistryFolder();

// Why the last change that was tried under the lock failed ("No space left on device", "a loop of
// symbolic links", "Permission denied" for a settings file the user made read-only, which is
// never replaced); empty when it did not fail.
const char* KvRegistryLastFailure();

// The root key's file when it is there but damaged (it does not parse, or lacks its END line), so
// that it reads as an empty key; empty when it reads whole or is not there. Before the first
// change replaces it, the damaged file is kept beside it as "<file>.corrupt.N".
std::string KvRegistryDamagedFile(HKEY root);

// How many key handles are open now; lets tests prove every handle they opened was closed.
size_t KvOpenRegistryKeyCountForTesting();
