// A pen style's own ".vps" file: i32 version 1, u32 name length n, the name's n bytes, i32 flags,
// u32 pattern count m, m f32 values; nothing else of the style.
#include <cstring>

#include "KvFile2/KvFileException.h"
#include "KvFile2/KvWin32File.h"
#include <sys/stat.h>

#include "KvUtil2/KvTrace.h"
#include "KvVector/KvPolylineImporter.h"
#include "KvVector/KvVectorPenItemPolygon.h"
#include "KvVector/KvVectorPenStyle.h"
#include "platform/win32/KvWinPath.h"

namespace {

// A name and a pattern no real style comes near; a larger count is a damaged file.
constexpr DWORD kMaxNameLength = 4096;
constexpr DWORD kMaxPatternCount = 1u << 16;

bool ReadWord(KvWin32File* file, DWORD& v)
{
    return file->ReadExact(&v, 4);
}

// A name that is one plain file name: no separators, no drive, not "." or "..".
bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    return true;
}

}  // namespace

bool KvVectorPenStyle::LoadFromFile(const char* path)
{
    if (!path)
        return false;
    m_path = path;
    KvInterfacePtr<KvWin32File> file(new KvWin32File(path));
    if (!file->Open(KV_FILE_READ))
        return false;
    try {
        DWORD version;
        if (!ReadWord(file, version))
            return false;
        m_version = static_cast<LONG>(version);
        if (m_version != 1)
            return true;
        DWORD n, flags, count;
        if (!ReadWord(file, n) || n > kMaxNameLength)
            return false;
        std::string name(n, '\0');
        if (n && !file->ReadExact(name.data(), n))
            return false;
        m_name = name;
        if (!ReadWord(file, flags))
            return false;
        m_flags = static_cast<LONG>(flags);
        if (!ReadWord(file, count) || count > kMaxPatternCount)
            return false;
        std::vector<float> values(count);
        if (count && !file->ReadExact(values.data(), 4 * count))
            return false;
        m_pattern = values;
    } catch (const KvFileNonFatalException&) {
        return false;
    }
    return true;
}

bool KvVectorPenStyle::SaveToFile(const char* folder)
{
    if (!folder || !IsPlainFileName(m_name))
        return false;
    std::string path = folder;
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    path += m_name + ".vps";
    KvInterfacePtr<KvWin32File> file(new KvWin32File(path.c_str()));
    // A file that exists is replaced; one that does not is made.
    if (!file->Open(KV_FILE_WRITE | KV_FILE_CREATE))
        return false;
    if (m_version != 1)
        return true;
    std::vector<BYTE> bytes;
    auto word = [&bytes](DWORD v) {
        const BYTE* p = reinterpret_cast<const BYTE*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    };
    word(1);
    word(static_cast<DWORD>(m_name.size()));
    bytes.insert(bytes.end(), m_name.begin(), m_name.end());
    word(static_cast<DWORD>(m_flags));
    word(static_cast<DWORD>(m_pattern.size()));
    for (float v : m_pattern) {
        DWORD bits;
        std::memcpy(&bits, &v, 4);
        word(bits);
    }
    try {
        DWORD written = 0;
        if (!file->Write(bytes.data(), static_cast<DWORD>(bytes.size()), &written) || written != bytes.size())
            return false;
        file->Close();
    } catch (const KvFileNonFatalException&) {
        return false;
    }
    return true;
}

void KvVectorPenStyle::LoadShape(const char* path)
{
    struct stat status;
    if (!path || stat(KvOpenablePath(path).c_str(), &status) != 0) {
        KvTraceMessage("Invalid File Handle in Polygon Pen Styles\n");
        return;
    }
    KvInterfacePtr<KvPolylineImporter> importer(new KvPolylineImporter);
    KvInterfacePtr<IKvPolygon> polygon(static_cast<IKvPolygon*>(new KvPolygon));
    importer->LoadFile(polygon, path, 0);
    KvInterfacePtr<IKvVectorPenItemPolygon> item;
    if (polygon && polygon->GetContourCount() && m_item && m_item->QueryInterface(IID_IKvVectorPenItemPolygon, &item))
        item->AddShape(polygon);
}
