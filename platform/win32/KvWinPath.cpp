/*
 * Maps Windows-style paths onto native folders and does the file work that goes with them. A path
 * is first converted as plain text, with each drive a one-letter folder under a common root, and
 * only then matched against the disk without regard to case. Whole-file reads go through an open
 * that accepts regular files only, while atomic writes fill a temporary file and rename it over
 * the target. Several functions report their failures through errno, so they save it before
 * closing a descriptor.
 */
#include "platform/win32/KvWinPath.h"

#include <atomic>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// While set, KvWriteFileAtomic writes half the bytes and then fails with ENOSPC, leaving the
// target as it was.
std::atomic<bool> g_failWrites{false};

std::string HomeFolder()
{
    const char* home = getenv("HOME");
    return (home && *home) ? home : "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path, else the home-relative default.
std::string XdgFolder(const char* variable, const char* homeRelative)
{
    const char* v = getenv(variable);
    if (v && v[0] == '/')
        return v;
    return HomeFolder() + "/" + homeRelative;
}

bool Exists(const std::string& p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Appends a relative Windows path to a folder, one '/' per run of separators.
std::string JoinConverted(std::string base, const char* rest)
{
    // A run of other characters is appended at once: the font scan converts a path per file.
    base.reserve(base.size() + strlen(rest));
    for (const char* p = rest; *p;) {
        if (IsSeparator(*p)) {
            // A slash that already ends the base counts as part of the run, so "/r/c/" joined with
            // "\a\\b" gives "/r/c/a/b".
            if (base.empty() || base.back() != '/')
                base += '/';
            ++p;
            continue;
        }
        const char* run = p;
        while (*p && !IsSeparator(*p))
            ++p;
        base.append(run, (size_t)(p - run));
    }
    return base;
}

std::string DriveRoot()
{
    const char* v = getenv("KV_DRIVE_ROOT");
    if (v && *v)
        return v;
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/kvdrive";
}

}  // namespace

std::string KvDriveFolder(char letter)
{
    return DriveRoot() + "/" + (char)tolower((unsigned char)letter);
}

std::string KvToNativePath(const char* windowsPath)
{
    if (!windowsPath)
        return std::string();
    const char* p = windowsPath;
    // With the drive root at /r, "C:\Docs\a.txt" becomes "/r/c/Docs/a.txt": only the drive letter
    // is lowered, and the rest keeps its case for KvResolvePathCase to match.
    if (isalpha((unsigned char)p[0]) && p[1] == ':') {
        // "c:debug.txt" (relative to the drive's current folder) lands in the drive's root too.
        std::string base = KvDriveFolder(p[0]) + "/";
        return JoinConverted(base, p + 2);
    }
    // This test must precede the one for a single backslash, which would take "\\host\share" for a
    // path on drive c.
    if (p[0] == '\\' && p[1] == '\\')
        return JoinConverted(DriveRoot() + "/unc/", p + 2);
    if (p[0] == '\\')
        return JoinConverted(KvDriveFolder('c') + "/", p + 1);
    return JoinConverted(std::string(), p);
}

std::string KvToWindowsPath(const char* nativePath)
{
    std::string s = nativePath ? nativePath : "";
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

// Walks the path one part at a time, with the prefix already matched in done, and reads a folder
// only where the part is not there as written. If some part has no match, the whole path comes
// back unchanged, so a file yet to be made keeps the spelling it was given.
std::string KvResolvePathCase(const std::string& nativePath)
{
    if (nativePath.empty() || Exists(nativePath))
        return nativePath;
    std::string done = nativePath[0] == '/' ? "/" : "";
    size_t pos = nativePath[0] == '/' ? 1 : 0;
    // For "a/" the second round starts at pos 2, equal to the size, and skips an empty part; pos
    // then becomes 3 and the loop ends.
    while (pos <= nativePath.size()) {
        size_t slash = nativePath.find('/', pos);
        if (slash == std::string::npos)
            slash = nativePath.size();
        std::string part = nativePath.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty())
            continue;
        std::string candidate = done + part;
        if (!Exists(candidate)) {
            DIR* d = opendir(done.empty() ? "." : done.c_str());
            if (!d)
                return nativePath;
            bool found = false;
            // Where entries differ only in case, the first one readdir yields is taken, and that
            // order is not defined.
            while (dirent* e = readdir(d)) {
                if (strcasecmp(e->d_name, part.c_str()) == 0) {
                    candidate = done + e->d_name;
                    found = true;
                    break;
                }
            }
            closedir(d);
            if (!found)
                return nativePath;
        }
        done = candidate;
        if (slash < nativePath.size())
            done += '/';
    }
    return done;
}

std::string KvOpenablePath(const char* windowsPath)
{
    return KvResolvePathCase(KvToNativePath(windowsPath));
}

bool KvMakeFolders(const std::string& folder)
{
    if (folder.empty())
        return false;
    // Starting at 1 keeps the leading slash from being cut off as an empty name: "/a/b" makes
    // "/a", then "/a/b".
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            std::string part = folder.substr(0, i);
            if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    // mkdir answers EEXIST for a plain file too, so this check is what tells a folder from a file
    // in its place.
    struct stat st;
    if (stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

void KvFailAtomicWritesForTesting(bool fail) { g_failWrites = fail; }

const char* KvNonRegularKind(unsigned mode)
{
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a device";
}

// Only the access mode is taken from flags; O_CREAT, O_TRUNC and the like are dropped, so the file
// must already exist.
int KvOpenRegularFile(const std::string& path, int flags)
{
    // O_NONBLOCK makes the open itself return at once on a pipe without a writer; fstat then
    // tells what was opened.
    int fd = open(path.c_str(), (flags & O_ACCMODE) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        // The reason is saved because close may change errno. EISDIR and ENXIO let
        // KvCheckModuleImage tell a wrong kind of file from a missing or unreadable one.
        const int why = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        close(fd);
        errno = why;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

FILE* KvOpenRegularFileStream(const std::string& path)
{
    const int fd = KvOpenRegularFile(path);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "rb");
    // fdopen takes over the descriptor only when it succeeds.
    if (fd >= 0 && !f)
        close(fd);
    return f;
}

bool KvReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    int fd = KvOpenRegularFile(path);
    if (fd < 0)
        return false;
    // Room for the whole file at once: grown by doubling, the string would pass through twice
    // the file's size.
    struct stat st;
    // The size is only a hint: the loop below reads to the end of the file, so a file that reports
    // size 0 or grows meanwhile is still read on.
    if (fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve((size_t)st.st_size);
    char buf[16384];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int why = errno;
            close(fd);
            bytes.clear();
            errno = why;
            return false;
        }
        if (n == 0)
            break;
        bytes.append(buf, (size_t)n);
    }
    close(fd);
    return true;
}

unsigned KvUserFileMode(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // The kernel reports the umask without changing it; setting it to read it back races with
    // other threads that create files, so that is only the fallback.
    unsigned mask = 0;
    bool known = false;
    if (FILE* status = fopen("/proc/self/status", "re")) {
        char line[128];
        while (!known && fgets(line, sizeof line, status))
            known = sscanf(line, "Umask: %o", &mask) == 1;
        fclose(status);
    }
    if (!known) {
        mask = umask(0);
        umask(mask);
    }
    // With a umask of 022 this gives 0644, the mode an ordinary create would give.
    return 0666 & ~mask;
}

bool KvWriteTarget(const std::string& path, std::string& target)
{
    target = path;
    // As many links as the kernel follows in one path before it answers ELOOP.
    constexpr int kMostLinks = 40;
    for (int links = 0;; ++links) {
        struct stat st;
        // A missing file also ends the chain, so a link to a file not yet made gives the place
        // where it is to be made.
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        // Forty links are followed and one more fails, which also ends a ring of links that point
        // at each other.
        if (links == kMostLinks) {
            errno = ELOOP;
            return false;
        }
        char to[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), to, sizeof to);
        // readlink cuts a long target without an error and adds no terminator, so a completely
        // filled buffer is treated as too long.
        if (n <= 0 || (size_t)n >= sizeof to) {
            errno = n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        // A relative target is relative to the folder of the link that names it.
        const size_t slash = target.rfind('/');
        target = to[0] == '/' || slash == std::string::npos ? std::string(to, (size_t)n)
                                                            : target.substr(0, slash + 1) + std::string(to, (size_t)n);
    }
}

bool KvWriteFileAtomic(const std::string& nativePath, const std::string& bytes)
{
    // Through a symbolic link the file it leads to is replaced, in its own folder; the link stays.
    std::string path;
    if (!KvWriteTarget(nativePath, path))
        return false;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // The temporary file lies beside the target because rename cannot cross file systems.
    std::string tmpl = path + ".XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // Keep the mode of the file being replaced; new files are private to the user.
    struct stat st;
    fchmod(fd, stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0600);
    size_t limit = g_failWrites ? bytes.size() / 2 : bytes.size();
    int error = 0;  // the first failure's
    size_t done = 0;
    while (!error && done < limit) {
        ssize_t n = write(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of no bytes counts as an I/O error, since repeating it could loop without end.
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += (size_t)n;
    }
    if (g_failWrites && !error)
        error = ENOSPC;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!error && fsync(fd) != 0)
        error = errno;
    // The descriptor is closed even after a failure, but a close error does not replace an earlier
    // one.
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(tmpl.c_str(), path.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(tmpl.c_str());
        errno = error;
        return false;
    }
    // Flushing the folder makes the rename itself last through a crash. The new content is already
    // in place, so a failure here does not change the answer.
    int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

std::string KvDefaultShellFolder(const char* name)
{
    if (!name)
        return std::string();
    // This is the first entry of KvDefaultFontFolders, so reordering that list changes the answer.
    if (strcasecmp(name, "Fonts") == 0)
        return KvDefaultFontFolders().front();
    if (strcasecmp(name, "Personal") == 0)
        return XdgFolder("XDG_DOCUMENTS_DIR", "Documents");
    if (strcasecmp(name, "Desktop") == 0)
        return XdgFolder("XDG_DESKTOP_DIR", "Desktop");
    if (strcasecmp(name, "Start Menu") == 0 || strcasecmp(name, "Programs") == 0)
        return XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications";
    if (strcasecmp(name, "Startup") == 0)
        return XdgFolder("XDG_CONFIG_HOME", ".config") + "/autostart";
    return std::string();
}

std::vector<std::string> KvDefaultFontFolders()
{
    return {"/usr/share/fonts", "/usr/local/share/fonts", XdgFolder("XDG_DATA_HOME", ".local/share") + "/fonts"};
}

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    static const char kWindows[] = "C:\\WINDOWS";
    UINT len = (UINT)(sizeof kWindows - 1);
    // The text has 10 characters, so 11 is the smallest size that fits and also the answer to a
    // smaller one.
    if (!buffer || size <= len)
        return len + 1;
    memcpy(buffer, kWindows, len + 1);
    return len;
}

DWORD GetLogicalDrives()
{
    // Bit 0 stands for drive a. Drive c, bit 2, is reported even without a folder; if only a
    // folder for d exists, the mask is 0xC.
    DWORD mask = 1u << 2;
    for (int i = 0; i < 26; ++i)
        if (Exists(KvDriveFolder((char)('a' + i))))
            mask |= 1u << i;
    return mask;
}

UINT GetDriveTypeA(LPCSTR root)
{
    if (!root || !isalpha((unsigned char)root[0]) || root[1] != ':')
        return DRIVE_NO_ROOT_DIR;
    // Only the letter and colon count, so "D:" and "d:\x" both give index 3 and the same answer.
    int i = tolower((unsigned char)root[0]) - 'a';
    return (GetLogicalDrives() & (1u << i)) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}
