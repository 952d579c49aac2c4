#include "host/KvHostImageFile.h"

#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"
#include "KvImage/KvImageFileWriter.h"
#include "KvImage/KvImageFormat.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvSideWorker.h"
#include "KvUtil2/KvWorkers.h"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>

namespace {

constexpr int32 kMaxSide = 32767;  // the filter record's rectangles are 16-bit
// The image buffer's block holds at most 2 GiB, header included.
constexpr size_t kMaxPixelBytes = 0x7FFFFFFFu - 4096;

std::string SizeText(uint64_t w, uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

std::string TooLarge(uint64_t w, uint64_t h)
{
    return "too large: " + SizeText(w, h) +
           (w > (uint64_t)kMaxSide || h > (uint64_t)kMaxSide ? " (at most 32767 pixels a side)"
                                                             : " (more than 2 GiB of pixels)");
}

bool SizeOk(int64_t w, int64_t h, std::string& error)
{
    if (w <= 0 || h <= 0) {
        error = "the image has no pixels";
        return false;
    }
    if (w > kMaxSide || h > kMaxSide) {
        error = TooLarge(w, h);
        return false;
    }
    return true;
}

// One line for the user from a reader's report.
std::string ReadFailure(const KvImageReadStatus& status, const char* what)
{
    std::string detail = status.detail.empty() ? std::string() : ": " + status.detail;
    switch (status.error) {
    case KvImageReadError::CannotOpen: return "cannot open" + detail;
    case KvImageReadError::NotAFile: return status.detail + ", not an image file";
    case KvImageReadError::Empty: return "empty file";
    case KvImageReadError::NotThisFormat: return std::string("not a ") + what + " file";
    case KvImageReadError::BadHeader: return std::string("malformed ") + what + " header" + detail;
    case KvImageReadError::Unsupported: return std::string("a kind of ") + what + " file that is not read" + detail;
    case KvImageReadError::TooLarge: return TooLarge(status.width, status.height);
    case KvImageReadError::NoMemory:
        return "out of memory for a " + SizeText(status.width, status.height) + " image";
    case KvImageReadError::Truncated: return std::string("truncated ") + what + " file";
    case KvImageReadError::Corrupt: return std::string("corrupt ") + what + " data" + detail;
    case KvImageReadError::TemporaryFile: return status.detail;
    case KvImageReadError::Changed: return "changed while it was read (another program wrote to it)";
    case KvImageReadError::Cancelled:
    case KvImageReadError::None: break;
    }
    return std::string("malformed or unsupported ") + what + " file";
}

bool AllocateHostImage(KvHostImage& image, int32 w, int32 h, int32 planes, std::string& error)
{
    try {
        image.Allocate(w, h, planes);
    } catch (const std::bad_alloc&) {
        error = "out of memory for a " + SizeText(w, h) + " image";
        return false;
    }
    return true;
}

// A 5-bit channel at full range (31 is 255), as image programs show 16-bit files; the library's
// own conversion shifts by 3 and leaves white at 248.
BYTE Expand5(unsigned v) { return (BYTE)((v << 3) | (v >> 2)); }

// 16-bit pictures as the reader keeps them: 5-5-5 words, other layouts came back as 24 bits.
bool FromWords555(const KvImage2& picture, KvHostImage& image, std::string& error)
{
    if (!AllocateHostImage(image, picture.GetWidth(), picture.GetHeight(), 3, error))
        return false;
    for (int32 y = 0; y < image.height; ++y) {
        const BYTE* s = picture.GetPixelAddress(0, y);
        uint8_t* d = image.Row(y);
        for (int32 x = 0; x < image.width; ++x, s += 2, d += 3) {
            unsigned w = s[0] | (s[1] << 8);
            d[0] = Expand5((w >> 10) & 31);
            d[1] = Expand5((w >> 5) & 31);
            d[2] = Expand5(w & 31);
        }
    }
    return true;
}

// The system's image in blue-first order becomes the host's planes.
bool FromImage(KvImage2& picture, KvHostImage& image, std::string& error)
{
    bool alpha = picture.HasAlpha();
    if (!SizeOk(picture.GetWidth(), picture.GetHeight(), error))
        return false;
    if (picture.GetBitCount() == 16)
        return FromWords555(picture, image, error);
    bool converted = picture.GetBitCount() == (alpha ? 32 : 24);
    try {
        converted = converted || picture.Convert(alpha ? 32 : 24, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
    }
    if (!converted) {
        error = "cannot convert the image to " + std::string(alpha ? "32" : "24") + " bits per pixel";
        return false;
    }
    int32 planes = alpha ? 4 : 3;
    if (!AllocateHostImage(image, picture.GetWidth(), picture.GetHeight(), planes, error))
        return false;
    for (int32 y = 0; y < image.height; ++y) {
        const BYTE* s = picture.GetPixelAddress(0, y);
        uint8_t* d = image.Row(y);
        for (int32 x = 0; x < image.width; ++x, s += planes, d += planes) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (alpha)
                d[3] = s[3];
        }
    }
    return true;
}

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

// Fills a row of the system's writer from the planes: blue first, 32 bits with transparency
// (kept by PNG), else 24; the writer's padding stays as it is (zero).
void ToDibRow(const KvHostImage& image, int32 y, bool keepAlpha, BYTE* d)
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

// The format the file's extension names; null, with the error for the user, when none does.
const KvImageFormat* FormatOf(const std::string& path, std::string& error)
{
    const KvImageFormat* format = KvImageFormatByExtension(KvHostImageExtension(path));
    if (!format)
        error = path + ": unknown image type (use " + KvImageExtensionList() + ")";
    return format;
}

}  // namespace

std::string KvHostImageExtension(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = (char)tolower((unsigned char)c);
    return ext;
}

namespace {

// The file's pixels as stored, and its metadata as the reader found it.
bool ReadPixels(const std::string& path, KvHostImage& image, std::string& error, KvImageMetadata& meta,
                const std::function<void(int32, int32)>& sized);

// The picture as viewers show it: for each EXIF orientation, where the upright picture's pixel
// (x, y) lies in the stored one, as base + x * ax + y * ay in pixels.
bool OrientUpright(KvHostImage& image, int orientation, std::string& error)
{
    const int64_t w = image.width, h = image.height;
    int64_t base, ax, ay;
    switch (orientation) {
    case 2: base = w - 1, ax = -1, ay = w; break;                    // mirrored left to right
    case 3: base = (h - 1) * w + w - 1, ax = -1, ay = -w; break;     // turned half round
    case 4: base = (h - 1) * w, ax = 1, ay = -w; break;              // mirrored top to bottom
    case 5: base = 0, ax = w, ay = 1; break;                         // mirrored on the diagonal
    case 6: base = (h - 1) * w, ax = -w, ay = 1; break;              // to be turned clockwise
    case 7: base = (h - 1) * w + w - 1, ax = -w, ay = -1; break;     // the other diagonal
    case 8: base = w - 1, ax = w, ay = -1; break;                    // to be turned anticlockwise
    default: return true;
    }
    const bool quarter = orientation >= 5;
    KvHostImage upright;
    if (!AllocateHostImage(upright, quarter ? image.height : image.width, quarter ? image.width : image.height,
                           image.planes, error)) {
        error = "not enough memory to turn the " + SizeText(w, h) + " image upright";
        return false;
    }
    const int32 planes = image.planes;
    const uint8_t* src = image.pixels.data();
    for (int32 y = 0; y < upright.height; ++y) {
        uint8_t* d = upright.Row(y);
        int64_t at = base + y * ay;
        for (int32 x = 0; x < upright.width; ++x, at += ax, d += planes)
            memcpy(d, src + at * planes, (size_t)planes);
    }
    image = std::move(upright);
    return true;
}

// What a reader handed over, made fit to carry: damaged pieces left out with a note, the
// resolution from EXIF where the file had none of its own.
void CheckMetadata(KvImageMetadata& meta)
{
    std::string why;
    if (!meta.exif.empty() && !KvExifCheck(meta.exif, why)) {
        meta.notes.push_back("the EXIF block is damaged (" + why + "); it was left out");
        meta.exif.clear();
    }
    if (!meta.icc.empty() && !KvIccProfileFitsRgb(meta.icc, why)) {
        meta.notes.push_back("the colour profile was left out: " + why);
        meta.icc.clear();
    }
    if (!meta.resolution.Known() && !meta.exif.empty())
        KvExifResolution(meta.exif, meta.resolution);
}

}  // namespace

bool KvReadHostImage(const std::string& path, KvHostImage& image, std::string& error, KvImageMetadata* metadata,
                     const std::function<void(int32, int32)>& sized)
{
    KvImageMetadata own;
    KvImageMetadata& meta = metadata ? *metadata : own;
    meta = KvImageMetadata{};
    if (!ReadPixels(path, image, error, meta, sized))
        return false;
    CheckMetadata(meta);
    const int orientation = KvExifOrientation(meta.exif);
    if (orientation >= 2) {
        if (!OrientUpright(image, orientation, error)) {
            error = path + ": " + error;
            return false;
        }
        const bool quarter = orientation >= 5;
        KvExifChanges changes;
        changes.upright = true;
        changes.swapResolution = quarter;
        KvExifRewrite(meta.exif, changes);
        if (quarter)
            std::swap(meta.resolution.x, meta.resolution.y);
    }
    for (std::string& note : meta.notes)
        note = path + ": " + note;
    return true;
}

namespace {

bool ReadPixels(const std::string& path, KvHostImage& image, std::string& error, KvImageMetadata& meta,
                const std::function<void(int32, int32)>& sized)
{
    const KvImageFormat* format = FormatOf(path, error);
    if (!format)
        return false;
    KvImageReadLimits limits;
    limits.maxImageBytes = kMaxPixelBytes;
    limits.maxSide = kMaxSide;
    limits.refuseTruncated = true;  // a grey-padded picture is not the user's image
    // A palette's transparent entry is the picture's transparency (a logo's background), as
    // every other tRNS is: it reaches the alpha plane with the entry's own alpha, not a key
    // that the planes have no place for.
    limits.keyAsAlpha = true;
    KvImageReadStatus status;
    KvImage2 picture;
    bool direct = false;
    std::string why;
    // Plain 24-bit BMP rows, colour PNG rows and JPEG rows go straight from the file into the
    // planes: the picture is held once, not once by the codec and again by the host.
    auto intoPlanes = [&](LONG w, LONG h, int channels, ptrdiff_t& stride) -> BYTE* {
        if (sized)
            sized((int32)w, (int32)h);
        if (!AllocateHostImage(image, w, h, channels, why))
            return nullptr;
        stride = (ptrdiff_t)image.RowBytes();
        return image.pixels.data();
    };
    bool loaded = KvLoadImageFileInto(path.c_str(), format->type, intoPlanes, &picture, direct, limits, status, &meta);
    if (!loaded) {
        error = path + ": " + ReadFailure(status, format->name);
        return false;
    }
    if (direct)
        return true;
    if (!FromImage(picture, image, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

bool KvReadHostMask(const std::string& path, KvHostMask& mask, std::string& error)
{
    KvHostImage image;
    if (!KvReadHostImage(path, image, error))
        return false;
    mask.width = image.width;
    mask.height = image.height;
    mask.bytes.resize((size_t)image.width * image.height);
    for (int32 y = 0; y < image.height; ++y) {
        const uint8_t* s = image.Row(y);
        for (int32 x = 0; x < image.width; ++x, s += image.planes)
            mask.bytes[(size_t)y * image.width + x] = (uint8_t)((s[0] * 77 + s[1] * 150 + s[2] * 29 + 128) >> 8);
    }
    return true;
}

namespace {

// ---- the output file ----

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

// For as long as it lives, the signals above remove the named temporary before they end the
// process; a signal the process ignored stays ignored.
class SignalCleanup {
public:
    SignalCleanup()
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
    ~SignalCleanup()
    {
        g_haveNamedTemp = 0;
        for (int i = 0; i < 3; ++i)
            if (m_installed[i])
                sigaction(kCleanupSignals[i], &m_old[i], nullptr);
    }
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

    // Runs `create`, which makes the file named in g_namedTemp, with the signals held, so that
    // the name is known to the handler from the moment the file exists.
    template <class Create>
    bool Named(Create create)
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
    void Forget() { g_haveNamedTemp = 0; }

private:
    struct sigaction m_old[3];
    bool m_installed[3] = {false, false, false};
};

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

// Where the image is written before it takes the target's name: a file without a name where
// the file system offers one (O_TMPFILE), so that even SIGKILL leaves nothing behind; else a
// hidden named file that the signal handlers remove.
struct TempOutput {
    int fd = -1;
    bool anonymous = false;
    std::string writePath;  // what the writer opens: the /proc name or the file's own

    // Only a file without a name: false where the file system has none to give.
    bool CreateAnonymous(const std::string& folder)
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

    bool Create(const std::string& folder, const char* suffix, SignalCleanup& cleanup)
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

    // Gives the finished file the target's name, replacing what was there in one step.
    bool Commit(const std::string& target, const char* suffix, SignalCleanup& cleanup)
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

    void Discard(SignalCleanup& cleanup)
    {
        if (g_haveNamedTemp)
            unlink(g_namedTemp);
        cleanup.Forget();
    }

    ~TempOutput()
    {
        if (fd >= 0)
            close(fd);
    }
};

void SyncFolder(const std::string& folder)
{
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
}

}  // namespace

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

namespace {

// SOURCE_DATE_EPOCH, for outputs that are the same from run to run: seconds since 1970, up to
// the last second of year 9999.
void CreationTimeFromEnvironment(KvImageMetadata& meta, std::vector<std::string>& notes)
{
    const char* text = getenv("SOURCE_DATE_EPOCH");
    if (!text)
        return;
    uint64_t v = 0;
    bool ok = *text != '\0';
    for (const char* p = text; ok && *p; ++p) {
        ok = *p >= '0' && *p <= '9' && v <= 253402300799ull;
        v = v * 10 + (uint64_t)(*p - '0');
    }
    if (!ok || v > 253402300799ull) {
        notes.push_back("SOURCE_DATE_EPOCH is not a count of seconds since 1970; the present time was used");
        return;
    }
    meta.creationTime = (int64_t)v;
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "\"" : ", \"") + n + "\"";
    return s;
}

// The metadata a file of the format can hold, made true of the image written; a note for each
// piece that cannot go.
KvImageMetadata FitMetadata(const KvImageFormat& format, const KvHostImage& image, const KvImageMetadata* given,
                            std::vector<std::string>& notes)
{
    KvImageMetadata meta;
    if (given) {
        meta.icc = given->icc;
        meta.exif = given->exif;
        meta.comments = given->comments;
        meta.pngTexts = given->pngTexts;
        meta.resolution = given->resolution;
        meta.creationTime = given->creationTime;
        meta.pngColour = given->pngColour;
        // The planes have 8 bits a sample, whatever the input had.
        if (given->storedBits > 8)
            notes.push_back("written with 8 bits a sample; the input's " + std::to_string(given->storedBits) +
                            " bits a sample are not kept");
    }
    if (!meta.exif.empty()) {
        KvExifChanges changes;
        changes.upright = true;
        changes.width = (uint32_t)image.width;
        changes.height = (uint32_t)image.height;
        // The preview shows the picture before the filter ran.
        changes.dropThumbnail = true;
        if (!KvExifRewrite(meta.exif, changes)) {
            notes.push_back("the EXIF block is damaged; it was left out");
            meta.exif.clear();
        }
    }
    if ((format.holds & kKvHoldsCreationTime) && !meta.creationTime)
        CreationTimeFromEnvironment(meta, notes);
    std::vector<std::string> texts;
    if (!(format.holds & kKvHoldsTexts)) {
        for (const KvImageTextChunk& t : meta.pngTexts) {
            std::string key = t.Keyword();
            if (!t.IsComment() && key != "Software" && key != "Creation Time")
                texts.push_back(key);
        }
        meta.pngTexts.clear();
    }
    const bool textOnly = (format.holds & kKvHoldsExif) && (format.holds & kKvHoldsComments);
    if (!(format.holds & kKvHoldsExif)) {
        if (!meta.exif.empty())
            texts.insert(texts.begin(), "EXIF");
        meta.exif.clear();
    }
    if (!(format.holds & kKvHoldsComments)) {
        if (!meta.comments.empty())
            texts.insert(texts.begin(), "Comment");
        meta.comments.clear();
    }
    if (!(format.holds & kKvHoldsProfile))
        meta.icc.clear();
    // Pixels that are not square, with no resolution to say it in (a BMP gives pixels a metre).
    const KvImageResolution& r = meta.resolution;
    if (!(format.holds & kKvHoldsAspect) && r.unit == KvImageResolution::Unit::Aspect && r.Known()) {
        if (r.x != r.y)
            notes.push_back("a " + std::string(format.name) + " file has no place for the pixels' aspect (" +
                            std::to_string(r.x) + ":" + std::to_string(r.y) + ") without a resolution; left out");
        meta.resolution = KvImageResolution{};
    }
    if (!(format.holds & kKvHoldsPngColour) && !meta.pngColour.empty()) {
        std::string chunks;
        for (size_t i = 0; i < meta.pngColour.size(); ++i)
            chunks += (i == 0 ? "" : i + 1 == meta.pngColour.size() ? " and " : ", ") + meta.pngColour[i].type;
        notes.push_back("a " + std::string(format.name) + " file has no place for the " + chunks +
                        (meta.pngColour.size() == 1 ? " chunk" : " chunks") + "; left out");
        meta.pngColour.clear();
    }
    if (format.maxExif && meta.exif.size() > format.maxExif) {
        notes.push_back("the EXIF block is larger than a " + std::string(format.name) + " marker holds; it was left out");
        meta.exif.clear();
    }
    if (format.maxProfile && meta.icc.size() > format.maxProfile) {
        notes.push_back("the colour profile is larger than a " + std::string(format.name) + " file holds; it was left out");
        meta.icc.clear();
    }
    if (!texts.empty())
        notes.push_back("a " + std::string(format.name) + " file has no place for " + (textOnly ? "the text " : "") +
                        Joined(texts) + "; left out");
    return meta;
}

// The image's transparency plane where the file cannot keep it: a note when any pixel of it is
// not opaque, since the file then shows the colours the transparency hid.
void NoteTransparencyLeftOut(const KvImageFormat& format, const KvHostImage& image, std::vector<std::string>& notes)
{
    if (image.planes != 4 || (format.holds & kKvHoldsAlpha))
        return;
    for (size_t i = 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != 255) {
            notes.push_back("a " + std::string(format.name) +
                            " file has no place for the transparency; every pixel was written opaque");
            return;
        }
}

}  // namespace

namespace {

// Where OUTPUT goes and what it replaces, worked out before its temporary file is made.
struct OutputPlace {
    const KvImageFormat* format = nullptr;
    std::string target, folder;
    const char* suffix = "";
    bool replacing = false;
    struct stat old {};
    mode_t mode = 0;

    bool Find(const std::string& path, std::string& error)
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
};

// Once the pixels are in the temporary file (`ok`; else `why` says what failed, when anything
// does): the replaced file's owner and permissions, the data on disk, then the target's name.
// On failure the temporary file goes and `error` says why.
bool CommitTemp(const std::string& path, const OutputPlace& place, TempOutput& temp, SignalCleanup& cleanup,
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

}  // namespace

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

namespace {

// Rows converted and written at once: about a megabyte of a wide picture.
constexpr int32 kEarlyRowsAWrite = 32;

}  // namespace

struct KvHostEarlyOutput::State {
    const KvHostImage* image = nullptr;
    std::string path;
    OutputPlace place;
    TempOutput temp;
    KvImageMetadata meta;
    std::vector<std::string> told;
    KvBmpRowsHeader head;
    bool keepAlpha = false;
    // Room taken from the file's start before Begin, less than the file will hold (0: none).
    off_t reserved = 0;

    std::mutex lock;
    std::condition_variable idle;  // the rows in hand are written
    std::deque<std::pair<int32, int32>> queue;
    int32 busyTop = 0, busyBottom = 0;  // the rows the writer has in hand
    bool stopping = false;
    bool begun = false;            // Begin has laid out the file: its header and rows may go in
    int failure = 0;               // the reason of the first write that failed
    std::vector<uint8_t> written;  // 1 for each row of the image the file holds as it is now
    KvSideWorker writer;           // takes the file's room and writes the rows told of

    // Rows [top, bottom) of the image into their place in the file (which is bottom-up): 0, or
    // the reason they could not be written.
    int WriteRows(int32 top, int32 bottom, std::vector<BYTE>& chunk) const
    {
        const int32 rows = image->height, n = bottom - top;
        const size_t bytes = (size_t)n * head.rowBytes;
        if (chunk.size() < bytes)
            chunk.resize(bytes, 0);  // the rows' padding stays zero
        for (int32 i = 0; i < n; ++i)
            ToDibRow(*image, bottom - 1 - i, keepAlpha, chunk.data() + (size_t)i * head.rowBytes);
        const off_t at = (off_t)head.bytes.size() + (off_t)(rows - bottom) * head.rowBytes;
        return KvWriteAllAt(temp.fd, chunk.data(), bytes, at);
    }

    // Taken while the picture is read and Begin has not laid the file out: the room only, the
    // file's size left as it is (none of it can lie past the file's end).
    void TakeReservedRoom() const { (void)!fallocate(temp.fd, FALLOC_FL_KEEP_SIZE, 0, reserved); }

    // Once Begin has laid the file out, while the filter starts: the file's room past what was
    // reserved, so that the writes then only copy. Where the file system cannot, the writes take
    // it as they go, and say what fails.
    void TakeRoom()
    {
        const off_t bytes = (off_t)head.bytes.size() + (off_t)head.imageBytes + (off_t)meta.icc.size();
        const off_t from = std::min(reserved, bytes);
        if (bytes > from)
            (void)!fallocate(temp.fd, 0, from, bytes - from);
        if (reserved) {
            // Begin left the header to the writer, which held the file meanwhile.
            if (const int error = KvWriteAllAt(temp.fd, head.bytes.data(), head.bytes.size(), 0)) {
                std::lock_guard<std::mutex> hold(lock);
                failure = error;
            }
        }
    }

    // The rows told of so far, a few at a time, until none is left or the writer stops (what is
    // left then is written on all the workers at once).
    void WriteQueued()
    {
        std::vector<BYTE> chunk;
        std::unique_lock<std::mutex> hold(lock);
        while (!queue.empty() && !stopping) {
            const auto [top, bottom] = queue.front();
            queue.pop_front();
            const int32 end = std::min(bottom, top + kEarlyRowsAWrite);
            if (end < bottom)
                queue.emplace_front(end, bottom);
            if (failure)
                continue;
            busyTop = top;
            busyBottom = end;
            hold.unlock();
            int error;
            try {
                error = WriteRows(top, end, chunk);
            } catch (const std::bad_alloc&) {
                error = ENOMEM;
            }
            hold.lock();
            busyTop = busyBottom = 0;
            if (error)
                failure = error;
            else
                std::fill(written.begin() + top, written.begin() + end, (uint8_t)1);
            idle.notify_all();
        }
    }

    // The rows of [top, bottom) that the image has; false when none.
    bool ClipRows(int32& top, int32& bottom) const
    {
        top = std::max<int32>(top, 0);
        bottom = std::min<int32>(bottom, image->height);
        return top < bottom;
    }

    ~State() { Stop(); }

    void Stop()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        // The room and the header are taken and written whatever comes; the rows still waiting
        // are passed over.
        try {
            writer.Wait();
        } catch (...) {
            // Rows not marked written are written again by Finish.
        }
        writer.End();
    }
};

KvHostEarlyOutput::KvHostEarlyOutput() = default;

KvHostEarlyOutput::~KvHostEarlyOutput()
{
    // The file without a name goes with its descriptor.
    if (m)
        m->Stop();
}

// The file, where OUTPUT is written early: a BMP, more than one worker drawing, a folder whose file
// system gives files without a name; else null.
std::unique_ptr<KvHostEarlyOutput::State> KvHostEarlyOutput::Open(const std::string& path)
{
    if (KvWorkerCount() <= 1)
        return nullptr;
    std::string error;
    auto s = std::make_unique<KvHostEarlyOutput::State>();
    if (!s->place.Find(path, error) || s->place.format->type != KvImageFileType::Bmp ||
        !s->temp.CreateAnonymous(s->place.folder))
        return nullptr;
    s->path = path;
    return s;
}

void KvHostEarlyOutput::Reserve(const std::string& path, int32 width, int32 height)
{
    if (m || width <= 0 || height <= 0)
        return;
    try {
        std::unique_ptr<State> s = Open(path);
        if (!s)
            return;
        // Less than the file holds whatever its header, its transparency or a turn of the
        // picture: the smallest header, 24-bit rows, the lesser of the two ways round.
        const KvBmpRowsHeader across = KvBmpRowsHeaderOf(width, height, 24, nullptr);
        const KvBmpRowsHeader turned = KvBmpRowsHeaderOf(height, width, 24, nullptr);
        s->reserved = (off_t)across.bytes.size() + (off_t)std::min(across.imageBytes, turned.imageBytes);
        State* state = s.get();
        if (!s->writer.Start() || !s->writer.Hand([state] { state->TakeReservedRoom(); }))
            return;
        m = std::move(s);
    } catch (const std::exception&) {
        // No thread or no memory: Begin makes the file, as without this.
    }
}

bool KvHostEarlyOutput::Begin(const std::string& path, const KvHostImage& image, const KvImageMetadata* metadata)
{
    if (m && m->begun)
        return false;  // begun once already
    std::unique_ptr<State> s = std::move(m);
    if (s && (s->path != path || image.height <= 0))
        s.reset();  // its writer ends and the file goes with it
    if (image.height <= 0)
        return false;
    const bool reserved = s != nullptr;
    if (!s) {
        try {
            s = Open(path);
        } catch (const std::exception&) {
            return false;
        }
        if (!s)
            return false;  // the whole file is written after the run, which says what fails
    }
    try {
        s->image = &image;
        s->meta = FitMetadata(*s->place.format, image, metadata, s->told);
        s->keepAlpha = image.planes == 4 && (s->place.format->holds & kKvHoldsAlpha);
        s->head = KvBmpRowsHeaderOf(image.width, image.height, s->keepAlpha ? 32 : 24, &s->meta);
        s->written.assign((size_t)image.height, 0);
        // Where the room was reserved, the writer holding the file writes the header.
        if (!reserved && KvWriteAllAt(s->temp.fd, s->head.bytes.data(), s->head.bytes.size(), 0) != 0)
            return false;
        State* state = s.get();
        if (!s->writer.Start() || !s->writer.Hand([state] { state->TakeRoom(); }))
            return false;  // no thread can be had, or no memory
        s->begun = true;
    } catch (const std::exception&) {
        return false;  // no memory
    }
    m = std::move(s);
    return true;
}

void KvHostEarlyOutput::RowsChanging(int32 top, int32 bottom)
{
    if (!m || !m->ClipRows(top, bottom))
        return;
    std::unique_lock<std::mutex> hold(m->lock);
    m->idle.wait(hold, [&] { return m->busyBottom <= top || m->busyTop >= bottom; });
    std::deque<std::pair<int32, int32>> kept;
    for (const auto& [a, b] : m->queue) {
        if (a < top)
            kept.emplace_back(a, std::min(b, top));
        if (b > bottom)
            kept.emplace_back(std::max(a, bottom), b);
    }
    m->queue.swap(kept);
    std::fill(m->written.begin() + top, m->written.begin() + bottom, (uint8_t)0);
}

void KvHostEarlyOutput::RowsChanged(int32 top, int32 bottom)
{
    if (!m || !m->ClipRows(top, bottom))
        return;
    {
        std::lock_guard<std::mutex> hold(m->lock);
        m->queue.emplace_back(top, bottom);
    }
    // Where the writer cannot be handed them, Finish writes the rows as it writes those no band
    // brought.
    State* state = m.get();
    m->writer.Hand([state] { state->WriteQueued(); });
}

void KvHostEarlyOutput::WaitForWritesForTesting()
{
    if (!m)
        return;
    m->writer.Wait();
}

bool KvHostEarlyOutput::Finish(std::string& error, std::vector<std::string>* notes)
{
    if (!m) {
        error = "the output was not begun";
        return false;
    }
    State& s = *m;
    s.Stop();
    // The rows no band brought, or that changed after theirs was written, in pieces on the
    // workers.
    std::atomic<int> failure{s.failure};
    try {
        std::vector<std::pair<int32, int32>> pieces;
        for (int32 y = 0; y < s.image->height && !failure;) {
            if (s.written[(size_t)y]) {
                ++y;
                continue;
            }
            const int32 top = y;
            while (y < s.image->height && y - top < kEarlyRowsAWrite && !s.written[(size_t)y])
                ++y;
            pieces.emplace_back(top, y);
        }
        KvForEachPiece((long)pieces.size(), [&](long i) {
            if (failure)
                return;
            std::vector<BYTE> chunk;
            if (const int e = s.WriteRows(pieces[(size_t)i].first, pieces[(size_t)i].second, chunk)) {
                int none = 0;
                failure.compare_exchange_strong(none, e);
            }
        });
    } catch (const std::bad_alloc&) {
        int none = 0;
        failure.compare_exchange_strong(none, ENOMEM);
    }
    if (!failure && !s.meta.icc.empty())
        failure = KvWriteAllAt(s.temp.fd, s.meta.icc.data(), s.meta.icc.size(),
                          (off_t)s.head.bytes.size() + (off_t)s.head.imageBytes);
    const int why = failure;
    try {
        NoteTransparencyLeftOut(*s.place.format, *s.image, s.told);
    } catch (const std::bad_alloc&) {
        // The note alone is lost; the file is whole.
    }
    SignalCleanup cleanup;
    const bool ok = CommitTemp(s.path, s.place, s.temp, cleanup, why == 0, why ? strerror(why) : "", error);
    if (ok && notes)
        for (const std::string& note : s.told)
            notes->push_back(s.path + ": " + note);
    m.reset();
    return ok;
}
