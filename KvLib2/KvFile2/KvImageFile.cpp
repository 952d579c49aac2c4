#include "KvFile2/KvImageFile.h"

#include "KvFile2/KvWin32File.h"
#include "KvImage/KvBmpFile.h"
#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPngReader.h"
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

int PngProgress(int percent)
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

void AppendPacked(std::vector<BYTE>& out, const BITMAPINFO* info, const BYTE* bits, DWORD imageSize)
{
    DWORD header = KvDIBBuffer::HeaderSizeOf(info->bmiHeader);
    out.assign((const BYTE*)info, (const BYTE*)info + header);
    out.insert(out.end(), bits, bits + imageSize);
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

bool KvImageFileDecoder::LoadBmp(const char* path)
{
    // Read through the file library in hundredths of the file, so that progress is reported
    // and a cancel is honoured between pieces; the bytes are then decoded from memory.
    KvInterfacePtr<KvWin32File> file(new KvWin32File(path));
    if (!file->Open(KV_FILE_READ)) {
        m_error = kKvBmpCannotOpen;
        return false;
    }
    DWORD size = file->GetSize(false);
    std::vector<BYTE> bytes(size);
    DWORD chunk = g_progress ? std::max<DWORD>(size / 100, 2) : size;
    for (DWORD done = 0; done < size;) {
        if (g_cancelled)
            return false;
        DWORD n = std::min(chunk, size - done), got = 0;
        if (!file->Read(bytes.data() + done, n, &got) || got == 0) {
            m_error = kKvBmpBadFile;
            return false;
        }
        done += got;
        if (g_progress)
            g_progress((int)((unsigned long long)done * 100 / size));
    }
    BITMAPINFO* packed = nullptr;
    HGLOBAL handle = nullptr;
    if (!KvReadBmpMemory(bytes.data(), bytes.size(), &packed, &m_error, &handle))
        return false;
    KvDIBBuffer dib;
    dib.CopyPacked(packed);
    GlobalUnlock(handle);
    GlobalFree(handle);
    AppendPacked(m_dib, dib.GetBitmapInfo(), dib.GetBits(), dib.GetImageSize());
    return true;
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
    if (_stricmp(extension, "BMP") == 0) {
        result = LoadBmp(path);
    } else if (_stricmp(extension, "PNG") == 0) {
        KvPngReader reader;
        std::string native = KvWin32File(path).GetNativePath();
        result = reader.ReadFile(native.c_str(), g_progress ? PngProgress : nullptr);
        if (result) {
            m_alpha = reader.HasAlpha();
            KvDIBBuffer* dib = reader.GetDIB();
            AppendPacked(m_dib, dib->GetBitmapInfo(), dib->GetBits(), dib->GetImageSize());
            LONG index = reader.GetTransparentIndex();
            if (index >= 0 && index < 65535)
                m_colourKey = 0x01000000 | index;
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
