// The fonts' names: the name string a font is known by, its name-table records, and the cache
// on disk that keeps them for every font file between runs (KV_FONT_NAME_CACHE), so that a
// start reads the files that changed and no others.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TYPE1_TABLES_H
#include FT_FONT_FORMATS_H
#include FT_MULTIPLE_MASTERS_H

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>

#include "KvUtil2/KvCacheText.h"
#include "KvText/KvFontEngineShared.h"
#include "platform/gdi/KvGdiFontFile.h"
#include "platform/win32/KvWinPath.h"

namespace {

// Pipe characters would break the name string's fields.
std::string Field(const char* text)
{
    std::string s = text ? text : "";
    std::replace(s.begin(), s.end(), '|', '/');
    return s;
}

// A name-table record as 8-bit text: UTF-16 big-endian units below 256 are kept, others become '?'.
bool SfntName(FT_Face face, FT_UShort nameId, std::string& out)
{
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, i, &n) || n.name_id != nameId || n.platform_id != 3 || n.language_id != 0x409)
            continue;
        if (n.encoding_id != 1 && n.encoding_id != 0)
            continue;
        out.clear();
        for (FT_UInt k = 0; k + 1 < n.string_len; k += 2) {
            unsigned u = (n.string[k] << 8) | n.string[k + 1];
            out.push_back(u < 256 ? (char)u : '?');
        }
        return true;
    }
    return false;
}

}  // namespace

std::string KvFontEngineShared::NameString(FT_Face face)
{
    std::string family = Field(face->family_name), style = Field(face->style_name), full;
    PS_FontInfoRec ps;
    if (SfntName(face, 4, full))
        full = Field(full.c_str());
    else if (FT_Get_PS_Font_Info(face, &ps) == 0 && ps.full_name)
        full = Field(ps.full_name);
    else
        full = style.empty() ? family : family + " " + style;
    return full + "|" + family + "|" + style + "|0";
}

using namespace KvFontEngineShared;

namespace {

int NameRecord(FT_Face face, int platform, int encoding, int language, int nameId, char* buffer, int size)
{
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, i, &n) || n.platform_id != platform || n.encoding_id != encoding ||
            n.language_id != language || n.name_id != nameId)
            continue;
        size_t len = std::min<size_t>(n.string_len & ~1u, (size_t)size);
        memcpy(buffer, n.string, len);
        return (int)len + 1;
    }
    return 0;
}

// The name-table records the font reads of every TrueType file (family, style, full name).
const int kCachedNameIds[] = {1, 2, 4};

// The first line of the name cache. Version 4 keeps every face of a collection, version 5 each
// face's index and a variable font's named instances.
const char kNameCacheVersion[] = "lumvero font-names 5\n";

long long Nanoseconds(const struct timespec& t) { return (long long)t.tv_sec * 1000000000LL + t.tv_nsec; }

// The named instances of a variable font's face (1 up, as FreeType numbers them) but the one at
// the font's default coordinates, which is the face itself.
std::vector<LONG> NamedInstances(FT_Library lib, FT_Face face)
{
    std::vector<LONG> out;
    FT_MM_Var* mm = nullptr;
    if (!FT_HAS_MULTIPLE_MASTERS(face) || (face->style_flags >> 16) == 0 || FT_Get_MM_Var(face, &mm) != 0 || !mm)
        return out;
    for (FT_UInt i = 0; i < mm->num_namedstyles; ++i) {
        bool atDefault = true;
        for (FT_UInt a = 0; a < mm->num_axis && atDefault; ++a)
            atDefault = KvNamedInstanceCoordinate(mm->namedstyle[i].coords[a]) == mm->axis[a].def;
        if (!atDefault)
            out.push_back((LONG)i + 1);
    }
    FT_Done_MM_Var(lib, mm);
    return out;
}

// A name record as the name table stores it (big-endian UTF-16) of 8-bit text.
std::string StoredRecord(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        out.push_back('\0');
        out.push_back((char)c);
    }
    return out;
}

// A named instance's names as the face of a static font of its weight has them: the weight or
// width beside the family ("Inter Light", "Inter Semi Bold") in Regular or Italic, and the bold
// weight itself a style ("Inter" in "Bold Italic").
void NameInstance(FT_Face instance, std::string& name, std::map<int, std::string>& records)
{
    const std::string family = Field(instance->family_name);
    const std::string subfamily = Field(instance->style_name);
    std::string weight = subfamily, slant;
    for (const char* word : {"Italic", "Oblique"}) {
        const size_t len = strlen(word);
        if (weight.size() >= len && strcasecmp(weight.c_str() + weight.size() - len, word) == 0 &&
            (weight.size() == len || weight[weight.size() - len - 1] == ' ')) {
            slant = word;
            weight.resize(weight.size() > len ? weight.size() - len - 1 : 0);
            break;
        }
    }
    if (strcasecmp(weight.c_str(), "Regular") == 0)
        weight.clear();
    const bool bold = strcasecmp(weight.c_str(), "Bold") == 0;
    if (bold)
        weight.clear();
    const std::string style = bold ? (slant.empty() ? "Bold" : "Bold " + slant) : (slant.empty() ? "Regular" : slant);
    const std::string own = weight.empty() ? family : family + " " + weight;
    const std::string full = subfamily.empty() ? family : family + " " + subfamily;
    name = full + "|" + own + "|" + style + "|0";
    records = {{1, StoredRecord(own)}, {2, StoredRecord(style)}, {4, StoredRecord(full)}};
}

// Whether the name entry was read of the file as it is now.
template <class Entry>
bool SameFile(const Entry& e, const struct stat& st)
{
    return e.size == (long long)st.st_size && e.modified == Nanoseconds(st.st_mtim) &&
           e.inode == (long long)st.st_ino && e.changed == Nanoseconds(st.st_ctim);
}


}  // namespace

std::string KvFontEngine::NameCachePath()
{
    if (const char* p = getenv("KV_FONT_NAME_CACHE"))
        return p;
    const char* xdg = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    std::string base = xdg && *xdg ? xdg : home && *home ? std::string(home) + "/.cache" : std::string();
    return base.empty() ? std::string() : base + "/lumvero/font-names";
}

void KvFontEngine::LoadNameCache()
{
    m_namesLoaded = true;
    m_cachePath = NameCachePath();
    std::string bytes;
    if (m_cachePath.empty() || !KvReadWholeFile(m_cachePath, bytes))
        return;
    // Read in place (views into the bytes): the cache holds a line for every font file, and the
    // whole of it is read at every start. A cache of another version (older ones took files
    // cut short for fonts, or knew a file by its size and time alone) is read again from the files.
    const std::string_view all(bytes);
    if (all.substr(0, sizeof kNameCacheVersion - 1) != kNameCacheVersion)
        return;
    std::vector<std::string_view> f;
    std::string path, record;
    size_t start = 0;
    while (start < all.size()) {
        const size_t end = all.find('\n', start);
        // Every line ends in a line break: a last line without one is cut short (its fields may
        // read whole all the same, a name cut off after a letter), and its file is read again.
        if (end == std::string_view::npos)
            break;
        KvTabFields(all.substr(start, end - start), f);
        start = end + 1;
        // path, size, modified, inode, changed, the count of faces, then for each face: its
        // index, kind, scalable, name string, the count of records and that many id:record pairs
        NameEntry e;
        if (f.size() < 6 || !KvUnhexText(f[0], path))
            continue;
        bool good = true;
        long long* const stamp[] = {&e.size, &e.modified, &e.inode, &e.changed};
        for (size_t k = 0; k < 4 && good; ++k) {
            const std::string_view field = f[1 + k];
            good = std::from_chars(field.data(), field.data() + field.size(), *stamp[k]).ptr == field.data() + field.size();
        }
        const auto number = [](std::string_view field, size_t& out) {
            return std::from_chars(field.data(), field.data() + field.size(), out).ptr == field.data() + field.size();
        };
        size_t faces = 0, at = 6;
        good = good && number(f[5], faces) && faces <= (size_t)kCollectionFaceLimit;
        for (size_t face = 0; face < faces && good; ++face) {
            FaceNames n;
            size_t records = 0, index = 0;
            good = at + 5 <= f.size() && number(f[at], index) && index <= 0x7FFFFFFF &&
                   KvUnhexText(f[at + 1], n.kind) && KvUnhexText(f[at + 3], n.name) && number(f[at + 4], records) &&
                   records <= f.size() - at - 5;
            if (!good)
                break;
            n.index = (LONG)index;
            n.scalable = f[at + 2] == "1";
            n.ok = !n.kind.empty();
            at += 5;
            for (size_t k = 0; k < records && good; ++k, ++at) {
                size_t colon = f[at].find(':');
                good = colon != std::string_view::npos && KvUnhexText(f[at].substr(colon + 1), record);
                if (good) {
                    int id = 0;
                    std::from_chars(f[at].data(), f[at].data() + colon, id);
                    n.records[id] = record;
                }
            }
            e.faces.push_back(std::move(n));
        }
        good = good && at == f.size();
        if (good)
            m_names.insert_or_assign(std::move(path), std::move(e));
    }
}

bool KvFontEngine::SaveNameCache()
{
    if (!m_namesDirty || m_cachePath.empty())
        return false;
    // Files that went away are dropped, from the cache and the names kept: a folder whose fonts
    // come and go would otherwise grow the cache with every name it ever held.
    std::erase_if(m_names, [](const auto& kept) {
        struct stat st;
        return stat(kept.first.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
    });
    m_scanLastEntry = nullptr;
    std::string text = kNameCacheVersion;
    for (const auto& [path, e] : m_names) {
        text += KvHexText(path) + "\t" + std::to_string(e.size) + "\t" + std::to_string(e.modified) + "\t" +
                std::to_string(e.inode) + "\t" + std::to_string(e.changed) + "\t" + std::to_string(e.faces.size());
        for (const FaceNames& n : e.faces) {
            text += "\t" + std::to_string(n.index) + "\t" + KvHexText(n.kind) + "\t" + (n.scalable ? "1" : "0") +
                    "\t" + KvHexText(n.name) + "\t" + std::to_string(n.records.size());
            for (const auto& [id, record] : n.records) {
                text += '\t';
                text += std::to_string(id);
                text += ':';
                text += KvHexText(record);
            }
        }
        text += "\n";
    }
    size_t slash = m_cachePath.rfind('/');
    if (slash != std::string::npos && slash > 0)
        KvMakeFolders(m_cachePath.substr(0, slash));
    if (!KvWriteFileAtomic(m_cachePath, text))
        return false;
    m_namesDirty = false;
    return true;
}

const KvFontEngine::NameEntry* KvFontEngine::Names(const char* path)
{
    if (!path || !*path)
        return nullptr;
    if (!m_namesLoaded)
        LoadNameCache();
    if (m_scanDepth > 0) {
        if (m_scanLastEntry && m_scanLastAsked == path)
            return m_scanLastEntry;
        auto checked = m_scanChecked.find(std::string_view(path));
        if (checked != m_scanChecked.end()) {
            auto it = m_names.find(checked->second);
            if (it != m_names.end())
                return RememberScanAnswer(path, &it->second);
        }
    }
    // The path as given is looked at first; only a path that is not there as spelt has its
    // case resolved (which looks again).
    std::string native = KvToNativePath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0) {
        native = KvResolvePathCase(native);
        if (stat(native.c_str(), &st) != 0)
            return nullptr;
    }
    if (!S_ISREG(st.st_mode))
        return nullptr;
    if (m_scanDepth > 0)
        m_scanChecked[path] = native;
    auto it = m_names.find(native);
    if (it != m_names.end() && SameFile(it->second, st))
        return RememberScanAnswer(path, &it->second);
    // Read once: each face's kind, name string and the name records the font asks for next.
    NameEntry e;
    e.size = (long long)st.st_size;
    e.modified = Nanoseconds(st.st_mtim);
    e.inode = (long long)st.st_ino;
    e.changed = Nanoseconds(st.st_ctim);
    LONG faces = 1;
    std::vector<FaceNames> instances;
    for (LONG index = 0; index < faces; ++index) {
        FT_Face face = nullptr;
        if (KvOpenFontFace(m_lib, native, index, &face) != 0) {
            if (index == 0)
                break;  // no font at all
            e.faces.emplace_back();  // a face that does not open is no font; the others may be
            e.faces.back().index = index;
            continue;
        }
        if (index == 0)
            faces = (LONG)std::clamp<FT_Long>(face->num_faces, 1, kCollectionFaceLimit);
        FaceNames n;
        n.index = index;
        const char* kind = FT_Get_Font_Format(face);
        n.kind = kind ? kind : "";
        if (FT_IS_SFNT(face) && !SfntTablesInFile(native, e.size, index))
            n.kind.clear();  // cut short: kept in the cache as no font
        n.scalable = FT_IS_SCALABLE(face);
        n.ok = !n.kind.empty();
        n.name = NameString(face);
        for (int id : kCachedNameIds) {
            char record[512];
            int count = NameRecord(face, 3, 1, 0x409, id, record, sizeof record);
            if (count > 0)
                n.records[id] = std::string(record, count - 1);
        }
        // Each named instance of a variable font is a face of its own, with the face's kind.
        if (n.ok)
            for (LONG instance : NamedInstances(m_lib, face)) {
                FT_Face named = nullptr;
                if (faces + (LONG)instances.size() >= kCollectionFaceLimit)
                    break;
                if (KvOpenFontFace(m_lib, native, (instance << 16) | index, &named) != 0)
                    continue;
                FaceNames in;
                in.index = (instance << 16) | index;
                in.kind = n.kind;
                in.scalable = FT_IS_SCALABLE(named);
                in.ok = true;
                NameInstance(named, in.name, in.records);
                FT_Done_Face(named);
                instances.push_back(std::move(in));
            }
        FT_Done_Face(face);
        e.faces.push_back(std::move(n));
    }
    for (FaceNames& in : instances)
        e.faces.push_back(std::move(in));
    m_namesDirty = true;
    return RememberScanAnswer(path, &(m_names[native] = std::move(e)));
}

const KvFontEngine::NameEntry* KvFontEngine::RememberScanAnswer(const char* path, const NameEntry* entry)
{
    if (m_scanDepth > 0) {
        m_scanLastAsked = path;
        m_scanLastEntry = entry;
    }
    return entry;
}

int KvFontEngine::FontFileGetName(SHORT format, const char* path, char* buffer, int size, LONG face)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    const NameEntry* e = Names(path);
    const FaceNames* n = e ? e->Face(face) : nullptr;
    if (!n || !n->ok || !n->scalable || !KindAccepted(n->kind.c_str(), (SHORT)-format))
        return 0;
    size_t count = std::min<size_t>(n->name.size(), (size_t)size - 1);
    memcpy(buffer, n->name.data(), count);
    buffer[count] = 0;
    return 1;
}

LONG KvFontEngine::FontFileFaceCount(const char* path)
{
    const NameEntry* e = Names(path);
    return e ? (LONG)e->faces.size() : 0;
}

LONG KvFontEngine::FontFileFaceIndex(const char* path, LONG slot)
{
    const NameEntry* e = Names(path);
    return e && slot >= 0 && (size_t)slot < e->faces.size() ? e->faces[(size_t)slot].index : -1;
}

int KvFontEngine::FontFileGetNameString(const char* path, int platform, int encoding, int language, int nameId,
                                        char* buffer, int size, LONG face)
{
    if (platform == 3 && encoding == 1 && language == 0x409 &&
        std::find(std::begin(kCachedNameIds), std::end(kCachedNameIds), nameId) != std::end(kCachedNameIds)) {
        const NameEntry* e = Names(path);
        const FaceNames* n = e ? e->Face(face) : nullptr;
        if (!n || !n->ok)
            return 0;
        auto it = n->records.find(nameId);
        if (it == n->records.end())
            return 0;
        memcpy(buffer, it->second.data(), std::min<size_t>(it->second.size(), (size_t)size));
        return 1;
    }
    FT_Face opened = OpenFile(m_lib, path, face);
    if (!opened)
        return 0;
    int rc = NameRecord(opened, platform, encoding, language, nameId, buffer, size) > 0 ? 1 : 0;
    FT_Done_Face(opened);
    return rc;
}

int KvFontEngine::FontGetNameString(const void* data, LONG size, int platform, int encoding, int language,
                                    int nameId, char* buffer, int bufferSize)
{
    if (!data || size <= 0)
        return 0;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(m_lib, (const FT_Byte*)data, size, 0, &face) != 0)
        return 0;
    int rc = NameRecord(face, platform, encoding, language, nameId, buffer, bufferSize) > 0 ? 1 : 0;
    FT_Done_Face(face);
    return rc;
}
