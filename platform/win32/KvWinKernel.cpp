#include "platform/win32/KvWinKernel.h"

#include "platform/win32/KvThreadSlot.h"
#include "platform/win32/KvWinModuleImage.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <link.h>
#include <string>
#include <thread>
#include <unistd.h>

void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->impl = new std::recursive_mutex;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs)
{
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs)
{
    static_cast<std::recursive_mutex*>(cs->impl)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs)
{
    static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}

namespace {
constinit KvThreadValue<DWORD> g_threadId;
}

// Numbered in the order the threads first ask, from 1, never reused. Where a thread's number
// cannot be kept (no memory for its first one) it has none and throws std::bad_alloc.
DWORD GetCurrentThreadId()
{
    static std::atomic<DWORD> next{1};
    DWORD id = g_threadId.Get();
    if (!id) {
        id = next.fetch_add(1);
        g_threadId.Keep(id);
    }
    return id;
}

void Sleep(DWORD milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
// A thread's last error is lost only where it cannot be kept (no memory for its first one).
constinit KvThreadValue<DWORD> g_lastError;
constinit KvThreadObject<std::string> g_moduleError;

// Notes why a module could not be loaded or a symbol found: null clears it. Where no memory can be
// had for the note, the note is left as it was.
void NoteModuleError(const char* why)
{
    try {
        std::string& note = g_moduleError.Get();
        if (why)
            note = why;
        else
            note.clear();
    } catch (const std::bad_alloc&) {
    }
}
}

DWORD GetLastError() { return g_lastError.Get(); }

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr long long kFileTimeEpochSeconds = 11644473600LL;
constexpr long long kTicksPerSecond = 10000000LL;

void ToFileTime(long long seconds, long long nanoseconds, LPFILETIME out)
{
    if (!out)
        return;
    unsigned long long ticks =
        (unsigned long long)((seconds + kFileTimeEpochSeconds) * kTicksPerSecond + nanoseconds / 100);
    out->dwLowDateTime = (DWORD)ticks;
    out->dwHighDateTime = (DWORD)(ticks >> 32);
}

timespec FromFileTime(LPCFILETIME in)
{
    timespec t{};
    bool keep = !in || (in->dwLowDateTime == 0 && in->dwHighDateTime == 0) ||
                (in->dwLowDateTime == 0xFFFFFFFFu && in->dwHighDateTime == 0xFFFFFFFFu);
    if (keep) {
        t.tv_nsec = UTIME_OMIT;
        return t;
    }
    long long ticks = (long long)(((unsigned long long)in->dwHighDateTime << 32) | in->dwLowDateTime);
    long long seconds = ticks / kTicksPerSecond - kFileTimeEpochSeconds;
    t.tv_sec = (time_t)seconds;
    t.tv_nsec = (long)(ticks % kTicksPerSecond) * 100;
    return t;
}

}  // namespace

BOOL KvGetFileTime(int fd, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    struct statx info {};
    if (statx(fd, "", AT_EMPTY_PATH, STATX_ATIME | STATX_MTIME | STATX_BTIME, &info) != 0) {
        g_lastError.Set((DWORD)errno);
        return FALSE;
    }
    const struct statx_timestamp& born = (info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_mtime;
    ToFileTime(born.tv_sec, born.tv_nsec, creation);
    ToFileTime(info.stx_atime.tv_sec, info.stx_atime.tv_nsec, lastAccess);
    ToFileTime(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec, lastWrite);
    return TRUE;
}

BOOL KvSetFileTime(int fd, LPCFILETIME /*creation*/, LPCFILETIME lastAccess, LPCFILETIME lastWrite)
{
    timespec times[2] = {FromFileTime(lastAccess), FromFileTime(lastWrite)};
    if (futimens(fd, times) != 0) {
        g_lastError.Set((DWORD)errno);
        return FALSE;
    }
    return TRUE;
}

void SetLastError(DWORD code) { g_lastError.Set(code); }

HMODULE LoadLibraryA(LPCSTR path)
{
    NoteModuleError(nullptr);
    if (!path || !*path) {
        NoteModuleError("empty module path");
        return nullptr;
    }
    // A name without a folder is looked for on the library path; a file named by its path is
    // checked first, since the loader maps whatever its headers claim.
    std::string why;
    if (strchr(path, '/') && !KvCheckModuleImage(path, why)) {
        NoteModuleError(why.c_str());
        return nullptr;
    }
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        NoteModuleError(e ? e : "cannot load module");
    }
    return h;
}

void* GetProcAddress(HMODULE module, LPCSTR name)
{
    NoteModuleError(nullptr);
    if (!module || !name)
        return nullptr;
    // An ordinal (an integer in the name's place): shared objects have no numbered exports.
    if ((uintptr_t)name >> 16 == 0) {
        NoteModuleError("exports have no ordinals");
        return nullptr;
    }
    dlerror();
    void* sym = dlsym(module, name);
    if (!sym) {
        const char* e = dlerror();
        NoteModuleError(e ? e : "symbol not found");
    }
    return sym;
}

BOOL FreeLibrary(HMODULE module)
{
    return module && dlclose(module) == 0 ? TRUE : FALSE;
}

const char* KvLastModuleError()
{
    try {
        return g_moduleError.Get().c_str();
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
}

namespace {
// Module handles made by KvModuleFromAddress are the module's base address tagged with 1,
// so they never collide with dlopen handles.
constexpr uintptr_t kAddressTag = 1;
}

HMODULE KvModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fbase)
        return nullptr;
    return reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(info.dli_fbase) | kAddressTag);
}

static size_t CopyPath(const std::string& p, LPSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    size_t n = p.size() < size - 1 ? p.size() : size - 1;
    memcpy(buffer, p.data(), n);
    buffer[n] = 0;
    return n;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    std::string path;
    uintptr_t h = reinterpret_cast<uintptr_t>(module);
    if (!module) {
        char tmp[4096];
        ssize_t n = readlink("/proc/self/exe", tmp, sizeof tmp - 1);
        if (n <= 0)
            return 0;
        path.assign(tmp, (size_t)n);
    } else if (h & kAddressTag) {
        Dl_info info{};
        if (!dladdr(reinterpret_cast<void*>(h & ~kAddressTag), &info) || !info.dli_fname)
            return 0;
        path = info.dli_fname;
        if (path.empty() || path[0] != '/') {
            char resolved[4096];
            if (realpath(path.c_str(), resolved))
                path = resolved;
        }
    } else {
        // A dlopen handle: find the module through one of its symbols' addresses is not possible
        // in general, so ask the loader for its map.
        struct link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
            return 0;
        path = map->l_name;
    }
    return (DWORD)CopyPath(path, buffer, size);
}

// ---- global memory ----
namespace {
struct GlobalBlock {
    size_t size;
    UINT flags;
    LONG locks;
    alignas(16) unsigned char data[1];
};
constexpr size_t kHeader = offsetof(GlobalBlock, data);
}

HGLOBAL GlobalAlloc(UINT flags, size_t bytes)
{
    void* raw = (flags & GMEM_ZEROINIT) ? calloc(1, kHeader + bytes + 1) : malloc(kHeader + bytes + 1);
    if (!raw)
        return nullptr;
    GlobalBlock* b = static_cast<GlobalBlock*>(raw);
    b->size = bytes;
    b->flags = flags;
    b->locks = 0;
    return b;
}

LPVOID GlobalLock(HGLOBAL mem)
{
    if (!mem)
        return nullptr;
    GlobalBlock* b = static_cast<GlobalBlock*>(mem);
    ++b->locks;
    return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem)
{
    if (!mem)
        return FALSE;
    GlobalBlock* b = static_cast<GlobalBlock*>(mem);
    if (b->locks > 0)
        --b->locks;
    return b->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL mem)
{
    return mem ? static_cast<GlobalBlock*>(mem)->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem)
{
    free(mem);
    return nullptr;
}

// ---- C run time ----
namespace {
// Per thread and seeded with 1 on each new thread, as the multithreaded run time keeps it: held
// as the state's difference from 1, so that a thread that has set none reads 1. A thread whose
// first state cannot be kept (no memory) throws std::bad_alloc rather than repeat its numbers.
constinit KvThreadValue<unsigned int> g_randFromOne;

unsigned int RandState() { return g_randFromOne.Get() ^ 1u; }
void SetRandState(unsigned int state) { g_randFromOne.Keep(state ^ 1u); }
}

int KvRand()
{
    const unsigned int state = RandState() * 214013u + 2531011u;
    SetRandState(state);
    return (int)((state >> 16) & 0x7FFF);
}

void KvSrand(unsigned int seed) { SetRandState(seed); }

unsigned int KvRandState() { return RandState(); }

LONG KvFtol(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return (LONG)0x80000000u;
    return (LONG)v;
}

LONG KvFtolf(float v) { return KvFtol((double)v); }

static void CopyPart(char* out, size_t max, const char* begin, const char* end)
{
    if (!out)
        return;
    size_t n = (size_t)(end - begin);
    if (n > max - 1)
        n = max - 1;
    memcpy(out, begin, n);
    out[n] = 0;
}

void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext)
{
    if (!path)
        path = "";
    const char* p = path;
    const char* driveEnd = p;
    if (p[0] && p[1] == ':')
        driveEnd = p + 2;
    CopyPart(drive, _MAX_DRIVE, p, driveEnd);
    const char* lastSep = nullptr;
    const char* lastDot = nullptr;
    for (const char* q = driveEnd; *q; ++q) {
        if (*q == '\\' || *q == '/')
            lastSep = q;
        else if (*q == '.')
            lastDot = q;
    }
    const char* nameBegin = lastSep ? lastSep + 1 : driveEnd;
    CopyPart(dir, _MAX_DIR, driveEnd, nameBegin);
    const char* end = path + strlen(path);
    const char* extBegin = (lastDot && lastDot >= nameBegin) ? lastDot : end;
    CopyPart(fname, _MAX_FNAME, nameBegin, extBegin);
    CopyPart(ext, _MAX_EXT, extBegin, end);
}

int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
int _strnicmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }
