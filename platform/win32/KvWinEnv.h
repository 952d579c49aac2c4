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
