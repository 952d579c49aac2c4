// The process environment under the platform's names.
#pragma once

#include "platform/win32/KvWinTypes.h"

#define ERROR_ENVVAR_NOT_FOUND 203

// Copies the variable's value. Returns its length without the terminator when it fits, else the
// size needed with the terminator (the buffer is left alone). Returns 0 and sets the last error
// to ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
// A null value removes the variable.
BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value);

// The system version. Callers set the structure size first: 148 bytes for the plain record,
// 156 for the extended one; any other size fails. The answer is the NT platform, version 5.1.
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA : OSVERSIONINFOA {
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
BOOL GetVersionExA(OSVERSIONINFOA* info);
