#include "KvFile2/KvImageFile.h"

#include "KvFile2/KvWin32File.h"
#include "KvImage/KvImageFormat.h"
#include "platform/win32/KvWinKernel.h"

#include <atomic>
#include <cstring>
#include <new>

KV_DEFINE_GUID(CLSID_KvImageFile, 0xFD3ACE81, 0xC0AA, 0x4705, 0x92, 0x45, 0x76, 0x2E, 0x9F, 0x1D, 0xEA, 0xB4);

namespace {

KvImageFileDecoder::BeginCallback g_begin = nullptr;
KvImageFileDecoder::ProgressCallback g_progress = nullptr;
KvImageFileDecoder::EndCallback g_end = nullptr;
std::atomic<bool> g_busy{false};
std::atomic<bool> g_cancelled{false};

// Passes a load's progress on; a stop asked for meanwhile ends the load.
int Progress(int percent)
{
    if (g_progress)
        g_progress(percent);
    return g_cancelled ? 0 : 1;
}

// The text after the last '.' that follows the last separator and is not the name's first
// character.
const char* Extension(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    const char* dot = strrchr(name, '.');
    return dot && dot != name ? dot + 1 : nullptr;
}

}  // namespace

KvImageFileDecoder::KvImageFileDecoder()
{
    g_busy = false;
    g_cancelled = false;
}

void KvImageFileDecoder::SetCallbacks(BeginCallback begin, ProgressCallback progress, EndCallback end)
{
    g_begin = begin;
    g_progress = progress;
    g_end = end;
}

bool KvImageFileDecoder::RequestCancel()
{
    bool busy = g_busy;
    if (busy)
        g_cancelled = true;
    return busy;
}

bool KvImageFileDecoder::Load(const char* path)
{
    m_dib.clear();
    const char* extension = path ? Extension(path) : nullptr;
    if (!extension)
        return false;
    if (g_begin)
        g_begin(path);
    g_busy = true;
    bool result = false;
    // The formats this object opens are those whose row decodes a whole file.
    const KvImageFormat* format = KvImageFormatBySystemType(extension);
    if (format && format->loadPacked) {
        KvImagePackedLoad load;
        load.progress = g_progress ? Progress : nullptr;
        std::string native = KvWin32File(path).GetNativePath();
        result = format->loadPacked(native.c_str(), load);
        m_error = load.error;
        if (result) {
            m_alpha = load.alpha;
            m_colourKey = load.colourKey;
            m_dib = std::move(load.dib);
        }
    }
    if (g_end)
        g_end();
    g_busy = false;
    g_cancelled = false;
    return result && !m_dib.empty();
}

KvImageFile::~KvImageFile()
{
    delete m_decoder;
}

bool KvImageFile::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvFileRead>(this, iid, IID_IKvFileRead, out))
        return true;
    if (KvAnswerInterface<IKvFileSeek>(static_cast<IKvFileRead*>(this), iid, IID_IKvFileSeek, out))
        return true;
    return KvFileBase::QueryInterface(iid, out);
}

bool KvImageFile::Open(DWORD flags)
{
    if (!m_path)
        return false;
    KvCriticalSectionLock guard(m_lock);
    if (m_openCount > 0) {
        ++m_openCount;
        return true;
    }
    if (!Exists())
        return false;
    delete m_decoder;
    m_decoder = new KvImageFileDecoder;
    if (!m_decoder->Load(m_path)) {
        delete m_decoder;
        m_decoder = nullptr;
        return false;
    }
    m_alpha = m_decoder->HasAlpha();
    m_colourKey = m_decoder->GetColourKey();
    m_size = (DWORD)m_decoder->GetDib().size();
    m_position = 0;
    m_openFlags = flags;
    m_openCount = 1;
    return true;
}

void KvImageFile::Close()
{
    KvCriticalSectionLock guard(m_lock);
    if (m_openCount == 0 || --m_openCount > 0)
        return;
    delete m_decoder;
    m_decoder = nullptr;
}

IKvFile* KvImageFile::Duplicate()
{
    return KvNewNamedFile<KvImageFile>(m_path);
}

bool KvImageFile::Read(void* buffer, DWORD size, DWORD* got)
{
    KvCriticalSectionLock guard(m_lock);
    *got = 0;
    if (!m_decoder || m_position >= m_size)
        return false;
    DWORD n = std::min(size, m_size - m_position);
    memcpy(buffer, m_decoder->GetDib().data() + m_position, n);
    m_position += n;
    *got = n;
    return true;
}

bool KvImageFile::ReadExact(void* buffer, DWORD size)
{
    return KvReadExactly(this, buffer, size);
}

bool KvImageFile::Seek(LONG offset, DWORD origin)
{
    KvCriticalSectionLock guard(m_lock);
    long long base = origin == KV_SEEK_BEGIN ? 0 : origin == KV_SEEK_CURRENT ? (long long)m_position
                                                 : origin == KV_SEEK_END     ? (long long)m_size
                                                                             : -1;
    if (base < 0)
        return false;
    long long target = base + offset;
    if (target < 0 || target >= m_size)
        return false;
    m_position = (DWORD)target;
    return true;
}
