#include "host/KvHostImageFileShared.h"

#include "KvImage/KvImageFileWriter.h"
#include "KvUtil2/KvCpu.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <fcntl.h>
#include <immintrin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace KvHostImageFileShared;

namespace {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KV_HOST_WIDE_ROWS 1
#pragma GCC push_options
#pragma GCC target("avx2")
// Three planes red first to blue first, five pixels a 16-byte step, where the processor has
// AVX2 (and so the byte shuffle): each step reads and writes a byte past its five pixels, which
// the next step writes again, so steps stop six pixels short of the row's end. Returns the pixels
// done.
int32 KvHostSwapRedBlueAvx2(const uint8_t* s, BYTE* d, int32 count)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
    int32 x = 0;
    for (; x + 6 <= count; x += 5)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * x)), order));
    return x;
}
#pragma GCC pop_options
#endif

using SwapRowEntry = int32 (*)(const uint8_t* s, BYTE* d, int32 count);
#if KV_HOST_WIDE_ROWS
constexpr KvCpuWideSteps<SwapRowEntry> kSwapRowSteps{nullptr, &KvHostSwapRedBlueAvx2};
#else
constexpr KvCpuWideSteps<SwapRowEntry> kSwapRowSteps{nullptr};
#endif

// A temporary output that has a name, for the signal handlers to remove: SIGINT, SIGTERM or
// SIGHUP during a write must not leave it beside OUTPUT.
char g_namedTemp[PATH_MAX];
std::atomic<bool> g_namedOnly{false};
volatile sig_atomic_t g_haveNamedTemp = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempAndStop(int sig)
{
    if (g_haveNamedTemp)
        unlink(g_namedTemp);
    signal(sig, SIG_DFL);
    raise(sig);
}


std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A symbolic link OUTPUT is written through: its target is replaced, the link stays.
bool ResolveOutput(const std::string& path, std::string& target, std::string& error)
{
    struct stat st;
    target = path;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return true;
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) {
        const int why = errno;
        error = path + (why == ENOENT ? ": not writing through a symbolic link whose target is missing"
                        : why == ELOOP ? ": not writing through a loop of symbolic links"
                                       : ": not writing through a symbolic link: " + std::string(strerror(why)));
        return false;
    }
    target = resolved;
    return true;
}

std::string RandomTempName(const std::string& folder, const char* suffix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random(std::random_device{}());
    std::string name = folder + "/.lumvero-";
    for (int i = 0; i < 6; ++i)
        name += letters[random() % (sizeof letters - 1)];
    return name + suffix;
}

void SyncFolder(const std::string& folder)
{
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

}  // namespace

void KvHostImageFileShared::ToDibRow(const KvHostImage& image, int32 y, bool keepAlpha, BYTE* d)
{
    const uint8_t* s = image.Row(y);
    const int32 planes = image.planes;
    int32 x = 0;
    if (planes == 3) {
        if (const SwapRowEntry wide = kSwapRowSteps.Chosen())
            x = wide(s, d, image.width);
        s += 3 * x;
        d += 3 * x;
    }
    if (keepAlpha) {
        for (int32 x = 0; x < image.width; ++x, s += planes, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = s[3];
        }
        return;
    }
    for (; x < image.width; ++x, s += planes, d += 3) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
    }
}

KvHostImageFileShared::SignalCleanup::SignalCleanup()
{
    struct sigaction sa {};
    sa.sa_handler = RemoveTempAndStop;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < 3; ++i) {
        m_installed[i] = sigaction(kCleanupSignals[i], nullptr, &m_old[i]) == 0 &&
                         m_old[i].sa_handler != SIG_IGN &&
                         sigaction(kCleanupSignals[i], &sa, nullptr) == 0;
    }
}

KvHostImageFileShared::SignalCleanup::~SignalCleanup()
{
    g_haveNamedTemp = 0;
    for (int i = 0; i < 3; ++i)
        if (m_installed[i])
            sigaction(kCleanupSignals[i], &m_old[i], nullptr);
}

template <class Create>
bool KvHostImageFileShared::SignalCleanup::Named(Create create)
{
    sigset_t block, old;
    sigemptyset(&block);
    for (int sig : kCleanupSignals)
        sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old);
    bool made = create();
    g_haveNamedTemp = made ? 1 : 0;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return made;
}

void KvHostImageFileShared::SignalCleanup::Forget()
{
    g_haveNamedTemp = 0;
}

bool KvHostImageFileShared::TempOutput::CreateAnonymous(const std::string& folder)
{
    fd = g_namedOnly ? -1 : open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writePath = "/proc/self/fd/" + std::to_string(fd);
        if (access(writePath.c_str(), W_OK) == 0) {
            anonymous = true;
            return true;
        }
        close(fd);
        fd = -1;
    }
    return false;
}

bool KvHostImageFileShared::TempOutput::Create(const std::string& folder, const char* suffix, SignalCleanup& cleanup)
{
    if (CreateAnonymous(folder))
        return true;
    std::string tmpl = folder + "/.lumvero-XXXXXX" + suffix;
    if (tmpl.size() >= sizeof g_namedTemp) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!cleanup.Named([&] {
            memcpy(g_namedTemp, tmpl.c_str(), tmpl.size() + 1);
            fd = mkostemps(g_namedTemp, (int)strlen(suffix), O_CLOEXEC);
            writePath = g_namedTemp;
            return fd >= 0;
        }))
        return false;
    // The writer turns backslashes of the name it is given, as in the system's own file
    // names; the user's folder may have some, the descriptor's name has none.
    const std::string viaDescriptor = "/proc/self/fd/" + std::to_string(fd);
    if (access(viaDescriptor.c_str(), W_OK) == 0)
        writePath = viaDescriptor;
    return true;
}

bool KvHostImageFileShared::TempOutput::Commit(const std::string& target, const char* suffix, SignalCleanup& cleanup)
{
    if (anonymous) {
        // A file is linked in under a fresh hidden name, then renamed over the target:
        // link never replaces, rename always does.
        const std::string folder = FolderOf(target);
        bool linked = false;
        for (int tries = 0; tries < 100 && !linked; ++tries) {
            std::string name = RandomTempName(folder, suffix);
            if (name.size() >= sizeof g_namedTemp) {
                errno = ENAMETOOLONG;
                return false;
            }
            linked = cleanup.Named([&] {
                memcpy(g_namedTemp, name.c_str(), name.size() + 1);
                return linkat(AT_FDCWD, writePath.c_str(), AT_FDCWD, g_namedTemp, AT_SYMLINK_FOLLOW) == 0;
            });
            if (!linked && errno != EEXIST)
                return false;
        }
        if (!linked)
            return false;
    }
    if (rename(g_namedTemp, target.c_str()) != 0)
        return false;
    cleanup.Forget();
    return true;
}

void KvHostImageFileShared::TempOutput::Discard(SignalCleanup& cleanup)
{
    if (g_haveNamedTemp)
        unlink(g_namedTemp);
    cleanup.Forget();
}

KvHostImageFileShared::TempOutput::~TempOutput()
{
    if (fd >= 0)
        close(fd);
}

bool KvHostImageFileShared::OutputPlace::Find(const std::string& path, std::string& error)
{
    format = FormatOf(path, error);
    if (!format || !ResolveOutput(path, target, error))
        return false;
    folder = FolderOf(target);
    // The system's writer knows the type by the name; the temporary file carries it too.
    suffix = format->extensions[0];
    // A file that is replaced keeps its permissions and, where the user may set it, its owner.
    replacing = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    mode = KvUserFileMode(target);
    return true;
}

bool KvHostImageFileShared::CommitTemp(const std::string& path, const OutputPlace& place, TempOutput& temp, SignalCleanup& cleanup,
                                       bool ok, std::string why, std::string& error)
{
    // Owner first: a change of owner clears the set-id bits that the mode then restores.
    if (ok && place.replacing && (place.old.st_uid != geteuid() || place.old.st_gid != getegid()))
        (void)!fchown(temp.fd, place.old.st_uid, place.old.st_gid);
    if (ok && fchmod(temp.fd, place.mode) != 0) {
        why = strerror(errno);
        ok = false;
    }
    // The data must be on disk before the name points at it.
    if (ok && fsync(temp.fd) != 0) {
        why = strerror(errno);
        ok = false;
    }
    if (ok && !temp.Commit(place.target, place.suffix, cleanup)) {
        why = strerror(errno);
        ok = false;
    }
    if (!ok) {
        temp.Discard(cleanup);
        error = path + ": cannot write" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    SyncFolder(place.folder);
    return true;
}


void KvHostUseNamedTempFilesForTesting(bool named) { g_namedOnly = named; }

bool KvCheckHostOutput(const std::string& output, const std::vector<KvHostInputName>& inputs,
                       std::string& error)
{
    if (!FormatOf(output, error))
        return false;
    struct stat out;
    const bool exists = stat(output.c_str(), &out) == 0;
    for (const KvHostInputName& input : inputs) {
        struct stat in;
        if (input.path == output ||
            (exists && stat(input.path.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)) {
            error = "OUTPUT must not be the " + input.role + " file";
            return false;
        }
    }
    std::string target;
    if (!ResolveOutput(output, target, error))
        return false;
    if (exists) {
        if (S_ISDIR(out.st_mode)) {
            error = output + ": is a folder";
            return false;
        }
        if (!S_ISREG(out.st_mode)) {
            error = output + ": is not a regular file";
            return false;
        }
        // As cp does: a file the user may not write is not replaced either.
        if (faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) != 0) {
            error = output + ": cannot write: " + strerror(errno);
            return false;
        }
    }
    // OUTPUT is written beside its target and renamed over it: a folder that cannot take a new
    // file would have the filter draw for nothing.
    const std::string folder = FolderOf(target);
    struct stat at;
    int why = 0;
    if (stat(folder.c_str(), &at) != 0)
        why = errno;
    else if (!S_ISDIR(at.st_mode))
        why = ENOTDIR;
    else if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        why = errno;
    if (why != 0) {
        error = output + ": cannot create a file in " + folder + ": " + strerror(why);
        return false;
    }
    // In a sticky folder (/tmp) only a file's owner, the folder's or the superuser may rename
    // over it, however the file itself may be written.
    const uid_t me = geteuid();
    if (exists && (at.st_mode & S_ISVTX) && me != 0 && out.st_uid != me && at.st_uid != me) {
        error = output + ": cannot replace another user's file in " + folder +
                ", whose sticky bit lets only the file's owner do so";
        return false;
    }
    return true;
}

bool KvWriteHostImage(const std::string& path, const KvHostImage& image, std::string& error,
                      const KvImageMetadata* metadata, std::vector<std::string>* notes)
{
    OutputPlace place;
    if (!place.Find(path, error))
        return false;
    const KvImageFormat* format = place.format;

    SignalCleanup cleanup;
    TempOutput temp;
    if (!temp.Create(place.folder, place.suffix, cleanup)) {
        error = path + ": cannot create a file in " + place.folder + ": " + strerror(errno);
        return false;
    }

    std::string why;
    bool ok = false;
    errno = 0;
    std::vector<std::string> told;
    try {
        const KvImageMetadata meta = FitMetadata(*format, image, metadata, told);
        // The writer asks for the rows one at a time: no second copy of the image is made.
        const bool keepAlpha = image.planes == 4 && (format->holds & kKvHoldsAlpha);
        KvImageFileWriter writer(image.width, image.height, keepAlpha ? 32 : 24,
                                 [&](LONG y, BYTE* row) { ToDibRow(image, y, keepAlpha, row); });
        writer.SetAlpha(image.planes == 4 ? 1 : 0);
        writer.SetMetadata(&meta, &told);
        writer.SetProgressive(false);  // a JPEG is written baseline
        writer.SetRowsFromAnyThread(true);  // ToDibRow reads the planes and writes its row alone
        ok = writer.SaveAs(temp.writePath.c_str(), format->systemType);
        if (!ok && errno)
            why = strerror(errno);
        NoteTransparencyLeftOut(*format, image, told);
    } catch (const std::bad_alloc&) {
        ok = false;
        why = "out of memory";
    }
    if (!CommitTemp(path, place, temp, cleanup, ok, why, error))
        return false;
    if (notes)
        for (const std::string& note : told)
            notes->push_back(path + ": " + note);
    return true;
}
