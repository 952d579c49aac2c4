// The application object's profile: values below its registry key, one subkey per section.
#include "platform/afx/KvAfxWin.h"

#include "platform/win32/KvWinRegistry.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Reads and writes integers, strings and byte blocks in the current user's registry hive, under
// Software, then the registry key, then the profile name, then the section. A public call opens
// its section through GetSectionKey, which gets the parent from GetAppRegistryKey, does one
// operation and closes the handle. Both helpers hand an open key to the caller, who must close it,
// or null on failure. Because they create missing keys, even a read can leave an empty section
// behind.
HKEY CWinApp::GetAppRegistryKey()
{
    // Both names must be set before profile calls work; until then readers return their defaults
    // and writers return FALSE.
    if (!m_pszRegistryKey || !m_pszProfileName)
        return nullptr;
    HKEY software = nullptr, company = nullptr, app = nullptr;
    DWORD disposition;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE | KEY_READ, nullptr, &software, &disposition) != ERROR_SUCCESS)
        return nullptr;
    if (RegCreateKeyExA(software, m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE | KEY_READ, nullptr, &company, &disposition) == ERROR_SUCCESS) {
        // The result is not tested: app starts as null, and callers take null as failure.
        RegCreateKeyExA(company, m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE | KEY_READ, nullptr, &app, &disposition);
        RegCloseKey(company);
    }
    // Closing the parents does not invalidate app, which is a handle of its own.
    RegCloseKey(software);
    return app;
}

HKEY CWinApp::GetSectionKey(LPCSTR section)
{
    HKEY app = GetAppRegistryKey();
    if (!app)
        return nullptr;
    HKEY key = nullptr;
    DWORD disposition;
    RegCreateKeyExA(app, section, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                    nullptr, &key, &disposition);
    RegCloseKey(app);
    return key;
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue)
{
    KvRegistryLookOnce look;  // one look at the file for the whole setting
    HKEY key = GetSectionKey(section);
    if (!key)
        return (UINT)defaultValue;
    DWORD value = 0, type = 0, size = sizeof value;
    LONG r = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    // A value of another type or width counts as missing, so the caller gets the default rather
    // than reinterpreted bytes.
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return (UINT)defaultValue;
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value)
{
    KvRegistryLookOnce look;  // one look at the file for the whole setting
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    // Negative numbers survive the round trip as bit patterns: -1 is stored as 4294967295, which
    // GetProfileInt returns as a UINT and a cast to int turns back into -1.
    DWORD v = (DWORD)value;
    LONG r = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue)
{
    KvRegistryLookOnce look;  // one look at the file for the whole setting
    HKEY key = GetSectionKey(section);
    if (!key)
        return CString(defaultValue);
    DWORD type = 0, size = 0;
    // This first query passes no buffer and fetches only the type and byte count.
    LONG r = RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size);
    CString result(defaultValue);
    if (r == ERROR_SUCCESS && type == REG_SZ) {
        // The extra zero byte ends the text even if the value was stored without a terminator.
        std::vector<char> text(size + 1, 0);
        if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &size) == ERROR_SUCCESS)
            result = CString(text.data(), (int)strnlen(text.data(), size));
    }
    RegCloseKey(key);
    return result;
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value)
{
    KvRegistryLookOnce look;  // one look at the file for the whole setting
    if (!entry) {
        // A null entry removes the whole section.
        HKEY app = GetAppRegistryKey();
        if (!app)
            return FALSE;
        // RegDeleteKeyA does not remove a key that still has subkeys, so such a section stays and
        // the call returns FALSE.
        LONG r = RegDeleteKeyA(app, section);
        RegCloseKey(app);
        return r == ERROR_SUCCESS;
    }
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    // A null value deletes the entry, and an entry that does not exist gives FALSE. An empty
    // string is different: it is stored as one terminator byte.
    LONG r = value ? RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                    (DWORD)strlen(value) + 1)
                   : RegDeleteValueA(key, entry);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}

// On TRUE the caller owns the block in *data and must release it with delete[]. On FALSE the
// outputs are null and 0, so there is nothing to free.
BOOL CWinApp::GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes)
{
    KvRegistryLookOnce look;  // one look at the file for the whole setting
    *data = nullptr;
    *bytes = 0;
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    DWORD type = 0, size = 0;
    LONG r = RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size);
    if (r == ERROR_SUCCESS && type == REG_BINARY) {
        // A zero-length value still gets a block, so it returns TRUE with *bytes 0 and can be told
        // from a missing one.
        BYTE* block = new BYTE[size ? size : 1];
        if (RegQueryValueExA(key, entry, nullptr, &type, block, &size) == ERROR_SUCCESS) {
            *data = block;
            *bytes = size;
        } else {
            delete[] block;
        }
    }
    RegCloseKey(key);
    return *data != nullptr;
}

BOOL CWinApp::WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes)
{
    KvRegistryLookOnce look;  // one look at the file for the whole setting
    HKEY key = GetSectionKey(section);
    if (!key)
        return FALSE;
    LONG r = RegSetValueExA(key, entry, 0, REG_BINARY, data, bytes);
    RegCloseKey(key);
    return r == ERROR_SUCCESS;
}
