#include "KvImage/KvImageFileWriter.h"

#include "KvImage/KvImageFormat.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

KvImageFileWriter::BeginCallback g_begin = nullptr;
KvImageFileWriter::ProgressCallback g_progress = nullptr;
KvImageFileWriter::EndCallback g_end = nullptr;
std::atomic<bool> g_busy{false};
std::atomic<bool> g_cancelled{false};

// The caller's progress callback, answering a stop once RequestCancel asked for one.
int Progress(int percent)
{
    if (g_cancelled)
        return 0;
    return g_progress(percent);
}

// Extension: the text after the last '.' that follows the last separator and is not the
// path's first character; null when there is none.
const char* Extension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* back = std::strrchr(path, '\\');
    const char* slash = std::strrchr(path, '/');
    const char* sep = back > slash ? back : slash;
    if (!dot || dot == path || (sep && dot < sep))
        return nullptr;
    return dot + 1;
}

}  // namespace

KvImageDibLock::KvImageDibLock(HGLOBAL h) : handle(h), p(static_cast<BYTE*>(GlobalLock(h))) {}

KvImageDibLock::~KvImageDibLock()
{
    if (p)
        GlobalUnlock(handle);
}

KvImageFileWriter::KvImageFileWriter(HGLOBAL dib) : m_dib(dib)
{
    g_busy = false;
    g_cancelled = false;
}

KvImageFileWriter::KvImageFileWriter(LONG width, LONG height, int bitCount, RowSource rows)
    : m_dib(nullptr), m_width(width), m_height(height), m_bitCount(bitCount), m_rows(std::move(rows))
{
    g_busy = false;
    g_cancelled = false;
}

void KvImageFileWriter::SetCompression(int c)
{
    c = c < 0 ? 0 : c > 100 ? 100 : c;
    m_quality = (BYTE)(100 - c);
}

void KvImageFileWriter::SetCallbacks(BeginCallback begin, ProgressCallback progress,
                                     EndCallback end)
{
    g_begin = begin;
    g_progress = progress;
    g_end = end;
}

KvImageFileWriter::ProgressCallback KvImageFileWriter::GetProgress() { return g_progress ? Progress : nullptr; }

bool KvImageFileWriter::RequestCancel()
{
    if (g_busy)
        g_cancelled = true;
    return g_busy;
}

bool KvImageFileWriter::Save(const char* path)
{
    return SaveAs(path, path ? Extension(path) : nullptr);
}

bool KvImageFileWriter::SaveAs(const char* path, const char* ext)
{
    m_error = 0;
    const bool haveRows = m_rows && m_width > 0 && m_height > 0 && (m_bitCount == 24 || m_bitCount == 32);
    if (m_dib) {
        // A block whose header gives no pixels (0 x N, N x 0) is no image: no file of it is made.
        KvImageDibLock lock(m_dib);
        const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(lock.p);
        if (!header || header->biWidth <= 0 || header->biHeight == 0) {
            m_error = kErrorUnsupported;
            return false;
        }
    }
    if ((!m_dib && !haveRows) || !path || !ext) {
        m_error = kErrorUnsupported;
        return false;
    }
    const KvImageFormat* format = KvImageFormatBySystemType(ext);
    if (!format) {
        m_error = kErrorUnsupported;  // no file is created for an unknown type
        return false;
    }
    // A file this save makes and cannot finish goes again: no half-written picture is left.
    const std::string native = KvToNativePath(path);
    struct stat before;
    const bool existed = lstat(native.c_str(), &before) == 0;
    if (g_begin)
        g_begin(path);
    g_cancelled = false;
    g_busy = true;
    bool ok = format->write(*this, path);
    g_busy = false;
    if (!ok && !existed) {
        const int why = errno;
        struct stat after;
        if (lstat(native.c_str(), &after) == 0 && S_ISREG(after.st_mode))
            unlink(native.c_str());
        errno = why;
    }
    if (g_end)
        g_end();
    g_cancelled = false;
    return ok;
}
