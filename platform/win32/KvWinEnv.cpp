/*
 * Reads and writes variables in the C library's environment of the process, and reports a fixed
 * system version.
 */
#include "platform/win32/KvWinEnv.h"

#include "platform/win32/KvWinKernel.h"

#include <cstdlib>
#include <cstring>

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size)
{
    const char* value = (name && *name) ? getenv(name) : nullptr;
    if (!value) {
        SetLastError((DWORD)ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    size_t len = strlen(value);
    // The size must leave room for the terminator: a value of 3 characters fits in size 4, while
    // size 3 gives the answer 4.
    if (!buffer || len >= size)
        return (DWORD)(len + 1);
    memcpy(buffer, value, len + 1);
    return (DWORD)len;
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value)
{
    if (!name || !*name || strchr(name, '='))
        return FALSE;
    return (value ? setenv(name, value, 1) : unsetenv(name)) == 0 ? TRUE : FALSE;
}

BOOL GetVersionExA(OSVERSIONINFOA* info)
{
    if (!info)
        return FALSE;
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA))
        return FALSE;
    // The clearing wipes the caller's size as well, so it is kept beforehand and written back.
    std::memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}
