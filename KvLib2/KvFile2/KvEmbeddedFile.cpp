#include "KvFile2/KvEmbeddedFile.h"

#include "KvFile2/KvCodecBits.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

KV_DEFINE_GUID(CLSID_KvEmbeddedFile, 0xB8E68790, 0xD28E, 0x4BA3, 0x87, 0x0F, 0x86, 0xAE, 0x42, 0xDC, 0xD4, 0x62);

const BYTE kKvEmbeddedSignature[16] = {0x80, 0x3A, 0x72, 0xED, 0xF3, 0xBF, 0xD2, 0x11,
                                       0x80, 0x8B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

bool KvFindEmbeddedTrailer(const BYTE* tail, DWORD tailSize, DWORD hostSize, DWORD* length)
{
    if (tailSize < kKvEmbeddedTrailerSize || hostSize < kKvEmbeddedTrailerSize)
        return false;
    const BYTE* trailer = tail + tailSize - kKvEmbeddedTrailerSize;
    if (memcmp(trailer + 4, kKvEmbeddedSignature, 16) != 0)
        return false;
    *length = KvCodecLoadWord(trailer);
    // A length that reaches before the start of the host file is a damaged trailer.
    return *length <= hostSize - kKvEmbeddedTrailerSize;
}

namespace {

// The last bytes of the file, read through a descriptor of its own: a writing open may not be
// able to read through its own.
DWORD ReadTail(const std::string& path, BYTE* tail, DWORD size)
{
    int fd = KvOpenRegularFile(path);
    if (fd < 0)
        return 0;
    off_t end = lseek(fd, 0, SEEK_END);
    DWORD n = end < (off_t)size ? (DWORD)end : size;
    ssize_t got = n ? pread(fd, tail, n, end - n) : 0;
    ::close(fd);
    return got == (ssize_t)n ? n : 0;
}

}  // namespace

KvEmbeddedFile::~KvEmbeddedFile()
{
    if (m_openCount > 0) {
        m_openCount = 1;
        Close();
    }
}

bool KvEmbeddedFile::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerFileInterfaces(this, iid, out))
        return true;
    return KvFileBase::QueryInterface(iid, out);
}

bool KvEmbeddedFile::Open(DWORD flags)
{
    if (!m_path)
        return false;
    if (m_openCount > 0) {
        ++m_openCount;
        return true;
    }
    struct stat status;
    if (!KvFileStat(m_path, &status))
        return false;
    m_size = (DWORD)status.st_size;
    // The host file is opened with the same access, creation and share flags.
    KvInterfacePtr<KvWin32File> host(new KvWin32File(m_path));
    host->SetErrorHandler(m_errorHandler);
    if (!host->Open(flags & (KV_FILE_READ | KV_FILE_WRITE | KV_FILE_CREATE | KV_FILE_DENY_READ | KV_FILE_DENY_WRITE)))
        return false;
    DWORD hostSize = (flags & KV_FILE_CREATE) ? 0 : m_size;
    BYTE tail[kKvEmbeddedTrailerSize];
    DWORD tailSize = hostSize ? ReadTail(GetNativePath(), tail, sizeof tail) : 0;
    DWORD length = 0;
    bool trailer = KvFindEmbeddedTrailer(tail, tailSize, hostSize, &length);
    if (flags & KV_FILE_READ) {
        if (!trailer)
            return false;
        m_windowOffset = hostSize - kKvEmbeddedTrailerSize - length;
        m_windowLength = length;
    } else {
        m_windowOffset = trailer ? hostSize - 16 : hostSize;
        m_windowLength = 0;
        m_hostSize = hostSize;
        m_hadTrailer = trailer;
        m_writeError = 0;
    }
    if (!host->Seek((LONG)m_windowOffset, KV_SEEK_BEGIN))
        return false;
    m_host = host;
    m_openFlags = flags;
    m_openCount = 1;
    return true;
}

void KvEmbeddedFile::Close()
{
    if (m_openCount == 0)
        return;
    if (--m_openCount > 0)
        return;
    m_closeError = 0;
    if (m_openFlags & KV_FILE_WRITE) {
        // Behind the window's last byte, whatever position the writer was left at.
        BYTE trailer[kKvEmbeddedTrailerSize];
        KvCodecStoreWord(trailer, m_windowLength);
        memcpy(trailer + 4, kKvEmbeddedSignature, 16);
        DWORD written = 0;
        DWORD error = m_writeError;
        if (!error && !(m_host->Seek((LONG)(m_windowOffset + m_windowLength), KV_SEEK_BEGIN) &&
                        m_host->Write(trailer, sizeof trailer, &written)))
            error = GetLastError() ? GetLastError() : EIO;
        if (error) {
            // A block not written whole is no block: the host goes back to what it was, its
            // earlier block reachable again behind its own signature.
            const int fd = m_host->GetDescriptor();
            if (ftruncate(fd, (off_t)m_hostSize) == 0 && m_hadTrailer) {
                const ssize_t put = pwrite(fd, kKvEmbeddedSignature, 16, (off_t)m_hostSize - 16);
                (void)put;  // within the file's old size: no new room is asked for
            }
            m_closeError = error;
            SetLastError(error);
        }
    }
    m_host.Release();
}

IKvFile* KvEmbeddedFile::Duplicate()
{
    return KvNewNamedFile<KvEmbeddedFile>(m_path);
}

bool KvEmbeddedFile::Seek(LONG offset, DWORD origin)
{
    if (!m_host)
        return false;
    long long base = origin == KV_SEEK_BEGIN ? m_windowOffset
                     : origin == KV_SEEK_END ? (long long)m_windowOffset + m_windowLength
                                             : (long long)m_host->GetPosition();
    long long target = base + offset;
    // Confined to the window: the host's own content is not this file's.
    if (target < m_windowOffset || target > (long long)m_windowOffset + m_windowLength)
        return false;
    return m_host->Seek((LONG)target, KV_SEEK_BEGIN);
}

DWORD KvEmbeddedFile::GetPosition()
{
    return m_host ? m_host->GetPosition() - m_windowOffset : 0xFFFFFFFFu;
}

bool KvEmbeddedFile::Read(void* buffer, DWORD size, DWORD* got)
{
    *got = 0;
    if (!m_host)
        return false;
    DWORD position = m_host->GetPosition(), end = m_windowOffset + m_windowLength;
    if (position >= end || position < m_windowOffset)
        return false;
    return m_host->Read(buffer, std::min(size, end - position), got);
}

bool KvEmbeddedFile::ReadExact(void* buffer, DWORD size)
{
    return KvReadExactly(this, buffer, size);
}

bool KvEmbeddedFile::Write(const void* buffer, DWORD size, DWORD* written)
{
    *written = 0;
    if (!m_host || !(m_openFlags & KV_FILE_WRITE))
        return false;
    DWORD position = m_host->GetPosition();
    SetLastError(0);
    bool ok = m_host->Write(buffer, size, written);
    m_windowLength = std::max(m_windowLength, position + *written - m_windowOffset);
    if (!ok && !m_writeError)
        m_writeError = GetLastError() ? GetLastError() : EIO;
    return ok;
}
