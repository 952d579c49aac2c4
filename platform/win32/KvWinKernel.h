// Kernel services of the platform layer: critical sections, thread ids, modules, global memory,
// and the C run-time pieces whose exact behaviour the library depends on.
#pragma once

#include "platform/win32/KvWinTypes.h"

// ---- critical sections (recursive, like the platform's) ----
struct CRITICAL_SECTION {
    void* impl;  // owned recursive mutex
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION cs);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs);

// ---- threads ----
// A small, stable, non-zero id per thread (unique for the life of the process).
DWORD GetCurrentThreadId();
void Sleep(DWORD milliseconds);

// ---- modules ----
// HMODULE is the dlopen handle; a null module means the main program.
HMODULE LoadLibraryA(LPCSTR path);
// An ordinal in the name's place (MAKEINTRESOURCEA) finds nothing: shared objects export by name.
void* GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// The module that contains the given address (dladdr), as a handle usable with GetModuleFileNameA.
HMODULE KvModuleFromAddress(const void* address);
// Full path of the module; a null module is the main program. Returns the length copied,
// 0 on failure; the result is truncated to size - 1 characters and always terminated.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
// Text of the last LoadLibraryA/GetProcAddress failure (dlerror), empty when none.
const char* KvLastModuleError();

// ---- global memory ----
#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // null on success

// ---- file times ----
// 100-nanosecond ticks since 1 January 1601 (UTC), split in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
typedef FILETIME* LPFILETIME;
typedef const FILETIME* LPCFILETIME;

// The times of an open descriptor. Creation is the birth time where the file system keeps one,
// else the last write. Any output may be null. FALSE (last error = errno) when the descriptor fails.
BOOL KvGetFileTime(int fd, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);
// Sets the access and write times; a null time or one of {0, 0} or {0xFFFFFFFF, 0xFFFFFFFF} leaves
// that time as it is. The creation time cannot be set on this system and is not looked at.
BOOL KvSetFileTime(int fd, LPCFILETIME creation, LPCFILETIME lastAccess, LPCFILETIME lastWrite);

// ---- last error ----
DWORD GetLastError();
void SetLastError(DWORD code);

// ---- C run time ----
// The run time's 15-bit generator: state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF.
// Seed 1 at start of each thread; the state is per thread, as in the multithreaded run time.
#define KV_RAND_MAX 0x7FFF
int KvRand();
void KvSrand(unsigned int seed);
// The generator's state, as KvSrand takes it back: a caller that draws for a trial (a preview)
// leaves the sequence as it found it.
unsigned int KvRandState();

// Float to integer by truncation towards zero, as the run time's conversion does.
// Out-of-range values and NaN give the "integer indefinite" value 0x80000000.
LONG KvFtol(double v);
LONG KvFtolf(float v);

#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
// Splits a path into drive ("c:"), directory (with trailing separator), file name and extension
// (with its dot). Both '\\' and '/' separate. Any output may be null. Each part is truncated to
// its _MAX_ size.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
