/*
 * Implements the disk file over one POSIX descriptor, with a count of opens so that nested Open
 * calls share the descriptor and the last Close lets it go. The first Open checks the kind of
 * file, asks a process-wide table whether the share modes agree, opens the descriptor and enters
 * its bits in the table under device and inode. CloseDescriptor takes that entry out again before
 * it closes. Read and Write loop over partial transfers, so a short count from the system is not
 * yet the end.
 */
#include "KvFile2/KvWin32File.h"

#include "platform/win32/KvModuleEnd.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

KV_DEFINE_GUID(CLSID_KvWin32File, 0x0AC4B26A, 0x130B, 0x4BF8, 0x8D, 0xD7, 0xA8, 0x58, 0x94, 0xA7, 0x71, 0x14);

namespace {

// Windows refuses an open whose access another open's share mode denies, or whose share mode
// denies another open's access. POSIX has no such rule, so the opens of this process keep it
// among themselves, keyed by device and inode.
enum : DWORD { kAccessRead = 1, kAccessWrite = 2, kShareRead = 4, kShareWrite = 8 };
constexpr DWORD kSharingViolation = 32;
constexpr DWORD kAccessDenied = 5;

// One entry for each open descriptor, hence a multimap: compatible opens of the same file stand
// side by side under one key. The map is touched only with the lock held.
struct ShareTable {
    std::mutex lock;
    std::multimap<std::pair<unsigned long long, unsigned long long>, DWORD> opens;
};
// Outlives every static file object.
ShareTable& Shares() { return KvModuleSingleton<ShareTable, ShareTable>(); }

// Access bits come from the read and write flags, share bits from what is not denied: KV_FILE_READ
// with KV_FILE_DENY_WRITE gives 1 | 4 = 5. CloseDescriptor works the bits out again from the
// stored flags to find its entry, so the same flags must give the same result at any time.
DWORD ShareBits(DWORD flags)
{
    DWORD bits = 0;
    if (flags & KV_FILE_READ)
        bits |= kAccessRead;
    if (flags & KV_FILE_WRITE)
        bits |= kAccessWrite;
    bool denyRead = flags & KV_FILE_DENY_READ, denyWrite = flags & KV_FILE_DENY_WRITE;
    if (denyRead && denyWrite)
        return bits;
    if (denyRead)
        return bits | kShareWrite;
    if (denyWrite)
        return bits | kShareRead;
    return bits | kShareRead | kShareWrite;
}

// Both directions must hold. Two readers that deny writing (5 and 5) agree; such a reader and a
// writer that shares everything (2 | 4 | 8 = 14) do not, as the reader's bits lack kShareWrite.
bool Compatible(DWORD a, DWORD b)
{
    auto allows = [](DWORD holder, DWORD other) {
        return (!(other & kAccessRead) || (holder & kShareRead)) && (!(other & kAccessWrite) || (holder & kShareWrite));
    };
    return allows(a, b) && allows(b, a);
}

// The caller holds the table's lock; taking it here would deadlock, as std::mutex is not
// recursive. A key with no entries gives an empty range and is allowed.
bool ShareAllowed(const std::pair<unsigned long long, unsigned long long>& key, DWORD bits)
{
    auto range = Shares().opens.equal_range(key);
    for (auto it = range.first; it != range.second; ++it)
        if (!Compatible(it->second, bits))
            return false;
    return true;
}

}  // namespace

KvWin32File::~KvWin32File()
{
    // Close lowers the count by one only, so CloseDescriptor follows to let go of a file that was
    // opened more than once. After a Close that reached zero it finds m_fd at -1 and does nothing.
    if (m_openCount > 0)
        Close();
    CloseDescriptor();
}

bool KvWin32File::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerFileInterfaces(this, iid, out))
        return true;
    return KvFileBase::QueryInterface(iid, out);
}

bool KvWin32File::Open(DWORD flags)
{
    if (!m_path)
        return false;
    // A nested open only counts: the descriptor keeps the access and share mode of the first one.
    if (m_openCount > 0) {
        ++m_openCount;
        return true;
    }
    std::string path = GetNativePath();
    struct stat status;
    bool exists = stat(path.c_str(), &status) == 0;
    // A named pipe, a device or a folder put where a file belongs would block the open or give
    // endless reads: only regular files are read. A device may be written to (/dev/null).
    const bool writeOnly = (flags & KV_FILE_WRITE) && !(flags & KV_FILE_READ);
    // Asked twice, of the path before the open and of the descriptor after it, since the path may
    // lead to something else by then.
    auto refused = [&](const struct stat& st) {
        return writeOnly ? S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode);
    };
    if (exists && refused(status)) {
        SetLastError(kAccessDenied);
        return false;
    }
    if (!(flags & KV_FILE_CREATE)) {
        if (!exists)
            return false;
        m_size = (DWORD)status.st_size;
    }
    int mode = (flags & KV_FILE_READ) && (flags & KV_FILE_WRITE) ? O_RDWR : (flags & KV_FILE_WRITE) ? O_WRONLY : O_RDONLY;
    DWORD bits = ShareBits(flags);

    // Held until the function returns, so that check, open and table entry are one step for other
    // threads; otherwise two conflicting opens could both pass the check.
    std::lock_guard<std::mutex> guard(Shares().lock);
    // The share check comes before the open so that a refused create truncates nothing.
    if (exists && !ShareAllowed({status.st_dev, status.st_ino}, bits)) {
        SetLastError(kSharingViolation);
        return false;
    }
    // O_NONBLOCK: what was swapped in since the stat must not block the open either.
    int fd = ::open(path.c_str(),
                    mode | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | ((flags & KV_FILE_CREATE) ? O_CREAT | O_TRUNC : 0), 0644);
    if (fd < 0) {
        SetLastError((DWORD)errno);
        return false;
    }
    struct stat opened;
    const bool known = fstat(fd, &opened) == 0;
    if (!known || refused(opened)) {
        ::close(fd);
        SetLastError(kAccessDenied);
        return false;
    }
    // The flag was wanted for the open alone; later reads and writes expect a descriptor that
    // waits.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A file missing at the stat had no inode to look up, so its share check can only be made now.
    // Another open may have created it in between.
    if (!exists && !ShareAllowed({opened.st_dev, opened.st_ino}, bits)) {
        ::close(fd);
        SetLastError(kSharingViolation);
        return false;
    }
    // Taken from the descriptor, not from the earlier stat, so that the entry names the file
    // really held. CloseDescriptor looks it up by this key.
    m_shareKey[0] = opened.st_dev;
    m_shareKey[1] = opened.st_ino;
    Shares().opens.emplace(std::make_pair(m_shareKey[0], m_shareKey[1]), bits);
    m_fd = fd;
    m_openFlags = flags;
    m_openCount = 1;
    return true;
}

void KvWin32File::CloseDescriptor()
{
    if (m_fd < 0)
        return;
    {
        std::lock_guard<std::mutex> guard(Shares().lock);
        auto range = Shares().opens.equal_range({m_shareKey[0], m_shareKey[1]});
        for (auto it = range.first; it != range.second; ++it) {
            // Entries with equal key and bits are interchangeable, so the first match will do,
            // whichever open made it. Only one goes, as each open added one.
            if (it->second == ShareBits(m_openFlags)) {
                Shares().opens.erase(it);
                break;
            }
        }
    }
    ::close(m_fd);
    m_fd = -1;
}

void KvWin32File::Close()
{
    if (m_openCount > 0)
        --m_openCount;
    if (m_openCount == 0)
        CloseDescriptor();
}

IKvFile* KvWin32File::Duplicate()
{
    // Only the path is handed on; descriptor, open count and error handler stay with this object.
    return KvNewNamedFile<KvWin32File>(m_path);
}

bool KvWin32File::Seek(LONG offset, DWORD origin)
{
    if (m_fd < 0)
        return false;
    int whence = origin == KV_SEEK_BEGIN ? SEEK_SET : origin == KV_SEEK_END ? SEEK_END : SEEK_CUR;
    off_t result = lseek(m_fd, (off_t)offset, whence);
    // A target before the start of the file fails here and leaves the position as it was.
    if (result < 0) {
        SetLastError((DWORD)errno);
        return false;
    }
    return true;
}

DWORD KvWin32File::GetPosition()
{
    if (m_openCount == 0 || m_fd < 0)
        return 0xFFFFFFFFu;
    return (DWORD)lseek(m_fd, 0, SEEK_CUR);
}

bool KvWin32File::Read(void* buffer, DWORD size, DWORD* got)
{
    DWORD done = 0;
    bool ok = m_fd >= 0;
    while (ok && done < size) {
        ssize_t n = ::read(m_fd, (char*)buffer + done, size - done);
        // A signal came before any byte was moved; the same request is made again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetLastError((DWORD)errno);
            ok = false;
        } else if (n == 0) {
            break;  // end of file: true with what came
        } else {
            done += (DWORD)n;
        }
    }
    if (got)
        *got = done;
    return ok;
}

bool KvWin32File::ReadExact(void* buffer, DWORD size)
{
    return KvReadExactly(this, buffer, size);
}

// With a handler, each failure is put to it as (true, code) and each short write as (false, 0);
// its true means carry on with the rest. The count in written grows with each part, so it is right
// after a break too.
bool KvWin32File::Write(const void* buffer, DWORD size, DWORD* written)
{
    DWORD done = 0;
    if (written)
        *written = 0;
    if (m_fd < 0)
        return false;
    while (done < size) {
        ssize_t n = ::write(m_fd, (const char*)buffer + done, size - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            // A write that returns 0 sets no errno, so EIO stands in for a stale value.
            DWORD code = n < 0 ? (DWORD)errno : (DWORD)EIO;
            SetLastError(code);
            if (!m_errorHandler || !m_errorHandler->OnError(true, code))
                break;
            continue;
        }
        done += (DWORD)n;
        if (written)
            *written = done;
        // Without a handler the rest is written again, so that a write that cannot go on (a
        // full disk, the file size limit) gives its reason.
        if (done < size && m_errorHandler && !m_errorHandler->OnError(false, 0))
            break;
    }
    return done == size;
}

bool KvWin32File::GetFileTime(FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite)
{
    return m_fd >= 0 && KvGetFileTime(m_fd, creation, lastAccess, lastWrite);
}

bool KvWin32File::SetFileTime(const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    return m_fd >= 0 && KvSetFileTime(m_fd, creation, lastAccess, lastWrite);
}

// The argument carries a pointer to a KvString, or 0 for none. A missing or empty name leaves the
// file unnamed; a failed allocation gives null.
IKvUnknown* KvCreateWin32File(LONG_PTR arg)
{
    KvWin32File* file = new (std::nothrow) KvWin32File;
    if (!file)
        return nullptr;
    const KvString* name = reinterpret_cast<const KvString*>(arg);
    if (name && !name->IsEmpty())
        file->SetName(name->GetText());
    return static_cast<IKvUnknown*>(static_cast<IKvFile*>(file));
}
