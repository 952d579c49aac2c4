// Fonts and text of the software GDI through FreeType.
//
// Face names resolve first through the platform's usual faces (dialogs ask for "MS Sans Serif",
// documents for "Arial" or "Times New Roman"), which map onto the metric-compatible Liberation
// families, then by family name over the installed font files (/usr/share/fonts,
// ~/.local/share/fonts and the folders of $KV_FONT_DIRS, colon separated). A face that is not
// installed falls back to Liberation Sans, then DejaVu Sans, then any font.
//
// Glyphs are rendered hinted and monochrome, so text is as crisp and as repeatable as the
// platform's non-antialiased text. Cell metrics follow the platform's TrueType rules: the cell
// height is the font's Windows ascent plus descent, a negative lfHeight asks for the em size.
#include "platform/gdi/KvGdiText.h"
#include "platform/gdi/KvGdiFontFile.h"
#include "platform/win32/KvModuleEnd.h"
#include "platform/win32/KvWinPath.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/win32/KvWinCodePage.h"

namespace kvgdi {

namespace {

struct KvGdiFont : KvGdiObject {
    KvGdiFont() : KvGdiObject(OBJ_FONT) {}
    LOGFONTA lf{};
    struct SizedFace* sized = nullptr;  // resolved on first use
};

struct TextState : KvGdiDCExtension {
    UINT align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int charExtra = 0;
    // Justification: every break character takes breakExtra more; the first |breakRem| break
    // characters drawn take one more (or one less, when negative). Drawing uses the remainder up,
    // so that the runs of one line share it; measuring leaves it.
    int breakExtra = 0;
    int breakRem = 0;
};

TextState* TextOf(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return nullptr;
    if (!d->text)
        d->text = std::make_unique<TextState>();
    return static_cast<TextState*>(d->text.get());
}

std::string Lower(const char* s)
{
    std::string r = s ? s : "";
    for (char& c : r)
        c = (char)std::tolower((unsigned char)c);
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r;
}

// ---- the installed fonts ----

struct FontFile {
    std::string path;
    long index = 0;  // the face's place in a collection (.ttc, .otc); 0 in a font file of one face
    bool bold = false;
    bool italic = false;
};

struct FontState;
FontState& Fonts();
FT_Library Library();

std::mutex& TextLock()
{
    return KvModuleSingleton<std::mutex, struct FontTextLock>();
}

// One face a scan found: a scalable face with a family name.
struct ScannedFace {
    long index = 0;  // its place in the file
    bool bold = false, italic = false, plain = false;
    std::string family;  // lower case
};

// What a scan learns of one font file: its faces in the file's order (a collection holds
// several), none when it holds no face to list. The scan reads every font file's families and
// styles, which costs far more than the rest of a start, so what it learns is kept in a file
// between runs and a file is read again when its size or modification time changed, or its
// inode or change time: other bytes copied in with the size and time kept (cp with touch -r)
// cannot keep those.
struct ScannedFont {
    long long size = 0, modified = 0, inode = 0, changed = 0;
    std::vector<ScannedFace> faces;
};

// The most faces read of one collection: real ones hold a few dozen at most, and a file that
// claims more is not opened face after face without end.
constexpr long kMostFacesOfAFile = 256;

const char kFontListVersion[] = "lumvero gdi-font-list 3\n";

std::string Hex(const std::string& s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool Unhex(const std::string& s, std::string& out)
{
    if (s.size() % 2)
        return false;
    const auto value = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    out.resize(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = value(s[i]), lo = value(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[i / 2] = char(hi * 16 + lo);
    }
    return true;
}

// The kept scans by path: lines of path, size, modification time, inode, change time, then for
// each face its flags (bold, italic, plain), its place in the file and its family, tab separated, path and families in
// hexadecimal. A line that does not read is skipped, a file of another version read as empty.
std::map<std::string, ScannedFont> LoadFontList(const std::string& cachePath)
{
    std::map<std::string, ScannedFont> list;
    std::string bytes;
    if (cachePath.empty() || !KvReadWholeFile(cachePath, bytes) ||
        bytes.compare(0, sizeof kFontListVersion - 1, kFontListVersion) != 0)
        return list;
    size_t start = sizeof kFontListVersion - 1;
    std::vector<std::string> f;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        // Every line ends in a line break: a last line without one is cut short (its fields may
        // read all the same, a family cut off after a letter), and its file is read again.
        if (end == std::string::npos)
            break;
        f.clear();
        for (size_t at = start;;) {
            const size_t tab = std::min(bytes.find('\t', at), end);
            f.push_back(bytes.substr(at, tab - at));
            if (tab >= end)
                break;
            at = tab + 1;
        }
        start = end + 1;
        std::string path;
        ScannedFont e;
        if (f.size() < 5 || (f.size() - 5) % 3 != 0 || !Unhex(f[0], path))
            continue;
        bool faces = true;
        for (size_t k = 5; k + 2 < f.size() && faces; k += 3) {
            ScannedFace face;
            char* stop = nullptr;
            face.index = strtol(f[k + 1].c_str(), &stop, 10);
            faces = f[k].size() == 3 && !f[k + 1].empty() && !*stop && face.index >= 0 &&
                    face.index < kMostFacesOfAFile && Unhex(f[k + 2], face.family) && !face.family.empty();
            if (faces) {
                face.bold = f[k][0] == '1';
                face.italic = f[k][1] == '1';
                face.plain = f[k][2] == '1';
                e.faces.push_back(std::move(face));
            }
        }
        if (!faces)
            continue;
        bool numbers = true;
        long long* const stamp[] = {&e.size, &e.modified, &e.inode, &e.changed};
        for (size_t k = 0; k < 4 && numbers; ++k) {
            char* stop = nullptr;
            *stamp[k] = strtoll(f[1 + k].c_str(), &stop, 10);
            numbers = !f[1 + k].empty() && !*stop;
        }
        if (!numbers)
            continue;
        list[path] = std::move(e);
    }
    return list;
}

void SaveFontList(const std::string& cachePath, const std::map<std::string, ScannedFont>& list)
{
    if (cachePath.empty())
        return;
    std::string text = kFontListVersion;
    for (const auto& [path, e] : list) {
        text += Hex(path) + "\t" + std::to_string(e.size) + "\t" + std::to_string(e.modified) + "\t" +
                std::to_string(e.inode) + "\t" + std::to_string(e.changed);
        for (const ScannedFace& face : e.faces) {
            text += '\t';
            for (bool flag : {face.bold, face.italic, face.plain})
                text += flag ? '1' : '0';
            text += '\t';
            text += std::to_string(face.index);
            text += '\t';
            text += Hex(face.family);
        }
        text += '\n';
    }
    const size_t slash = cachePath.rfind('/');
    if (slash != std::string::npos && slash > 0)
        KvMakeFolders(cachePath.substr(0, slash));
    KvWriteFileAtomic(cachePath, text);  // a cache that cannot be written is only read again next time
}

// Every face of the file, in its order: one for a font file, each of a collection's. A face that
// does not open is left out, and the faces after it are still read.
ScannedFont ReadFontFile(const std::string& path)
{
    ScannedFont e;
    FT_Face face = nullptr;
    if (!Library() || KvOpenFontFace(Library(), path, 0, &face) != 0)
        return e;
    const long count = std::clamp<long>(face->num_faces, 1, kMostFacesOfAFile);
    for (long index = 0; index < count; ++index) {
        if (index > 0 && KvOpenFontFace(Library(), path, index, &face) != 0)
            continue;
        if (face->family_name && *face->family_name && FT_IS_SCALABLE(face)) {
            ScannedFace found;
            found.index = index;
            found.family = Lower(face->family_name);
            found.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            found.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            // Light, condensed and other variants share the family name: keep the plain style
            // ahead of them by preferring faces whose style name is a plain one.
            const std::string style = Lower(face->style_name);
            found.plain = style == "regular" || style == "book" || style == "bold" || style == "italic" ||
                          style == "oblique" || style == "bold italic" || style == "bold oblique" ||
                          style == "roman" || style == "normal";
            if (!found.family.empty())
                e.faces.push_back(std::move(found));
        }
        FT_Done_Face(face);
        face = nullptr;
    }
    return e;
}

struct FontScan {
    std::map<std::string, ScannedFont> kept, seen;
    int opened = 0;
};

void ScanFolder(const std::string& dir, int depth, FontScan& scan, std::map<std::string, std::vector<FontFile>>& out)
{
    if (depth > 6)
        return;
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());  // the same pick on every machine with these files
    for (const std::string& n : names) {
        std::string path = dir + "/" + n;
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            ScanFolder(path, depth + 1, scan, out);
            continue;
        }
        // A named pipe or a device of a font's name is no font (and its open could wait for ever).
        if (!S_ISREG(st.st_mode))
            continue;
        std::string ext = Lower(n.size() > 4 ? n.substr(n.size() - 4).c_str() : "");
        if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".otc" && ext != ".pfb" && ext != ".pfa")
            continue;
        const long long size = (long long)st.st_size, inode = (long long)st.st_ino;
        const long long modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
        const long long changed = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
        auto kept = scan.kept.find(path);
        ScannedFont e;
        if (kept != scan.kept.end() && kept->second.size == size && kept->second.modified == modified &&
            kept->second.inode == inode && kept->second.changed == changed) {
            e = kept->second;
        } else {
            e = ReadFontFile(path);
            e.size = size;
            e.modified = modified;
            e.inode = inode;
            e.changed = changed;
            ++scan.opened;
        }
        for (const ScannedFace& face : e.faces) {
            auto& list = out[face.family];
            const FontFile f{path, face.index, face.bold, face.italic};
            if (face.plain)
                list.insert(list.begin(), f);
            else
                list.push_back(f);
        }
        scan.seen[path] = std::move(e);
    }
}

// The families of the font files below the folders, read through the kept list at cachePath
// (none when empty), which is written again when any file was read.
std::map<std::string, std::vector<FontFile>> ScanFonts(const std::vector<std::string>& folders,
                                                       const std::string& cachePath, int* opened)
{
    std::map<std::string, std::vector<FontFile>> families;
    FontScan scan;
    scan.kept = LoadFontList(cachePath);
    for (const std::string& d : folders)
        ScanFolder(d, 0, scan, families);
    // Files that went away are dropped from the list as well.
    if (scan.opened > 0 || scan.seen.size() != scan.kept.size())
        SaveFontList(cachePath, scan.seen);
    if (opened)
        *opened = scan.opened;
    return families;
}

// Where the scans are kept: beside the text library's font-name cache, whose variable says
// where (an empty KV_FONT_NAME_CACHE keeps nothing), else in the user's cache folder.
std::string FontListPath()
{
    if (const char* p = std::getenv("KV_FONT_NAME_CACHE"))
        return *p ? std::string(p) + ".gdi" : std::string();
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::string base = xdg && *xdg ? xdg : home && *home ? std::string(home) + "/.cache" : std::string();
    return base.empty() ? std::string() : base + "/lumvero/font-names.gdi";
}
std::map<std::string, std::vector<FontFile>>& FamilyMap();
std::once_flag& FamiliesScanned();

const std::map<std::string, std::vector<FontFile>>& Families()
{
    std::call_once(FamiliesScanned(), [] {
        std::map<std::string, std::vector<FontFile>>* m = &FamilyMap();
        if (!Library())
            return;
        std::vector<std::string> dirs;
        if (const char* extra = std::getenv("KV_FONT_DIRS")) {
            std::string s = extra;
            size_t start = 0;
            while (start <= s.size()) {
                size_t end = s.find(':', start);
                if (end == std::string::npos)
                    end = s.size();
                if (end > start)
                    dirs.push_back(s.substr(start, end - start));
                start = end + 1;
            }
        }
        dirs.push_back("/usr/share/fonts");
        dirs.push_back("/usr/local/share/fonts");
        if (const char* home = std::getenv("HOME"))
            dirs.push_back(std::string(home) + "/.local/share/fonts");
        *m = ScanFonts(dirs, FontListPath(), nullptr);
    });
    return FamilyMap();
}

// The platform's common faces and the installed families that stand in for them.
const char* Alias(const std::string& face)
{
    static const std::map<std::string, const char*> aliases = {
        {"", "liberation sans"},
        {"ms sans serif", "liberation sans"},
        {"microsoft sans serif", "liberation sans"},
        {"ms shell dlg", "liberation sans"},
        {"ms shell dlg 2", "liberation sans"},
        {"system", "liberation sans"},
        {"small fonts", "liberation sans"},
        {"arial", "liberation sans"},
        {"helvetica", "liberation sans"},
        {"tahoma", "liberation sans"},
        {"verdana", "dejavu sans"},
        {"segoe ui", "liberation sans"},
        {"ms serif", "liberation serif"},
        {"times new roman", "liberation serif"},
        {"times", "liberation serif"},
        {"courier new", "liberation mono"},
        {"courier", "liberation mono"},
        {"fixedsys", "liberation mono"},
        {"terminal", "liberation mono"},
        {"lucida console", "liberation mono"},
        {"arial narrow", "liberation sans narrow"},
    };
    auto it = aliases.find(face);
    return it == aliases.end() ? nullptr : it->second;
}

const FontFile* PickStyle(const std::vector<FontFile>& files, bool bold, bool italic)
{
    const FontFile* best = nullptr;
    int bestScore = -1;
    for (const FontFile& f : files) {
        int score = (f.bold == bold ? 2 : 0) + (f.italic == italic ? 1 : 0);
        if (score > bestScore)
            best = &f, bestScore = score;
    }
    return best;
}

const FontFile* Resolve(const char* faceName, bool bold, bool italic)
{
    const auto& families = Families();
    std::string face = Lower(faceName);
    std::vector<std::string> tries;
    tries.push_back(face);
    if (const char* a = Alias(face))
        tries.insert(tries.begin(), a);
    tries.push_back("liberation sans");
    tries.push_back("dejavu sans");
    for (const std::string& t : tries) {
        auto it = families.find(t);
        if (it != families.end() && !it->second.empty())
            return PickStyle(it->second, bold, italic);
    }
    if (!families.empty())
        return PickStyle(families.begin()->second, bold, italic);
    return nullptr;
}

// ---- sized faces and glyphs ----

struct Glyph {
    int advance = 0;
    int left = 0, top = 0;  // bitmap origin from the pen position (top: up from the baseline)
    int width = 0, height = 0;
    std::vector<BYTE> bits;  // one byte per pixel, 0 or 1
};

struct SizedFace {
    FT_Face face = nullptr;
    int em = 12;
    int widthEm = 0;
    bool fakeBold = false, fakeItalic = false;
    TEXTMETRICA tm{};
    std::string family;
    FONTSIGNATURE signature{};  // the OS/2 table's Unicode ranges and code pages; none without one
    std::unordered_map<unsigned, Glyph> glyphs;

    SizedFace() = default;
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;
    ~SizedFace()
    {
        if (face)
            FT_Done_Face(face);
    }

    const Glyph& GlyphOf(unsigned code)
    {
        auto it = glyphs.find(code);
        if (it != glyphs.end())
            return it->second;
        Glyph g;
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0 && code != ' ')
            index = FT_Get_Char_Index(face, 0x25A1);  // the platform draws a box for what is missing
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
                if (fakeItalic) {
                    FT_Matrix shear = {0x10000, 0x366A, 0, 0x10000};  // about 12 degrees
                    FT_Outline_Transform(&slot->outline, &shear);
                }
                if (fakeBold)
                    FT_Outline_EmboldenXY(&slot->outline, std::max(64, em * 4), 0);
            }
            g.advance = (int)((slot->advance.x + 32) >> 6) + (fakeBold ? 1 : 0);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
                const FT_Bitmap& b = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = (int)b.width;
                g.height = (int)b.rows;
                g.bits.assign((size_t)g.width * g.height, 0);
                for (int y = 0; y < g.height; ++y) {
                    const unsigned char* row = b.buffer + (ptrdiff_t)y * b.pitch;
                    for (int x = 0; x < g.width; ++x)
                        if (b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] & (0x80 >> (x & 7)))
                                                               : row[x] >= 128)
                            g.bits[(size_t)y * g.width + x] = 1;
                }
            }
        }
        return glyphs.emplace(code, std::move(g)).first->second;
    }
};

// FreeType, the installed families and the sized faces made so far: made on first use and
// freed at the module's end, so that an unloaded module leaves no face or library behind.
struct FontState {
    FT_Library lib = nullptr;
    std::once_flag scanned;
    std::map<std::string, std::vector<FontFile>> families;
    std::map<std::string, std::unique_ptr<SizedFace>> sized;

    FontState()
    {
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
    }
    ~FontState()
    {
        sized.clear();  // their faces first, while the library that made them is still there
        if (lib)
            FT_Done_FreeType(lib);
    }
};

FontState& Fonts()
{
    return KvModuleSingleton<FontState, FontState>();
}

FT_Library Library()
{
    return Fonts().lib;
}

std::map<std::string, std::vector<FontFile>>& FamilyMap()
{
    return Fonts().families;
}

std::once_flag& FamiliesScanned()
{
    return Fonts().scanned;
}

SizedFace* MakeSized(const LOGFONTA& lf)
{
    bool bold = lf.lfWeight >= FW_SEMIBOLD;
    bool italic = lf.lfItalic != 0;
    const FontFile* file = Resolve(lf.lfFaceName, bold, italic);
    if (!file)
        return nullptr;
    std::map<std::string, std::unique_ptr<SizedFace>>* cache = &Fonts().sized;
    std::string key = file->path + "|" + std::to_string(file->index) + "|" + std::to_string(lf.lfHeight) + "|" + std::to_string(lf.lfWidth) + "|" +
                      (bold ? "b" : "") + (italic ? "i" : "");
    auto it = cache->find(key);
    if (it != cache->end())
        return it->second.get();

    auto s = std::make_unique<SizedFace>();
    if (KvOpenFontFace(Library(), file->path, file->index, &s->face) != 0)
        return nullptr;
    FT_Face f = s->face;
    s->family = f->family_name ? f->family_name : "";
    s->fakeBold = bold && !file->bold;
    s->fakeItalic = italic && !file->italic;
    int upem = f->units_per_EM ? f->units_per_EM : 2048;
    int winAscent = f->ascender, winDescent = -f->descender;
    int avgWidth = 0;
    if (auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(f, FT_SFNT_OS2)) {
        s->signature.fsUsb[0] = (DWORD)os2->ulUnicodeRange1;
        s->signature.fsUsb[1] = (DWORD)os2->ulUnicodeRange2;
        s->signature.fsUsb[2] = (DWORD)os2->ulUnicodeRange3;
        s->signature.fsUsb[3] = (DWORD)os2->ulUnicodeRange4;
        if (os2->version >= 1) {
            s->signature.fsCsb[0] = (DWORD)os2->ulCodePageRange1;
            s->signature.fsCsb[1] = (DWORD)os2->ulCodePageRange2;
        }
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        avgWidth = os2->xAvgCharWidth;
    }
    int cell = std::max(1, winAscent + winDescent);
    int em;
    if (lf.lfHeight < 0)
        em = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        em = (int)std::lround((double)lf.lfHeight * upem / cell);
    else
        em = 12;
    em = std::clamp(em, 1, 2000);
    s->em = em;
    double scale = (double)em / upem;
    int aveAtEm = avgWidth > 0 ? (int)std::lround(avgWidth * scale) : std::max(1, em / 2);
    int widthEm = em;
    if (lf.lfWidth > 0 && aveAtEm > 0)
        widthEm = std::max(1, (int)std::lround((double)em * lf.lfWidth / aveAtEm));
    s->widthEm = widthEm;
    FT_Set_Pixel_Sizes(f, (FT_UInt)widthEm, (FT_UInt)em);

    TEXTMETRICA& tm = s->tm;
    tm.tmAscent = (LONG)std::lround(winAscent * scale);
    tm.tmDescent = (LONG)std::lround(winDescent * scale);
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    if (lf.lfHeight > 0)
        tm.tmHeight = std::max<LONG>(tm.tmHeight, 1);
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - em);
    int lineGap = 0;
    if (auto* hhea = (TT_HoriHeader*)FT_Get_Sfnt_Table(f, FT_SFNT_HHEA))
        lineGap = std::max(0, (int)hhea->Line_Gap - ((winAscent + winDescent) - (hhea->Ascender - hhea->Descender)));
    tm.tmExternalLeading = (LONG)std::lround(lineGap * scale);
    tm.tmAveCharWidth = lf.lfWidth > 0 ? lf.lfWidth : aveAtEm;
    tm.tmMaxCharWidth = (LONG)std::lround(f->max_advance_width * (double)widthEm / upem);
    tm.tmWeight = bold ? FW_BOLD : FW_NORMAL;
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x1E;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = italic ? 1 : 0;
    tm.tmUnderlined = lf.lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf.lfStrikeOut ? 1 : 0;
    // The platform sets the low bit for variable pitch (the name says the opposite).
    tm.tmPitchAndFamily = (BYTE)((FT_IS_FIXED_WIDTH(f) ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE);
    tm.tmCharSet = lf.lfCharSet;
    SizedFace* raw = s.get();
    cache->emplace(key, std::move(s));
    return raw;
}

KvGdiFont* FontObject(HGDIOBJ font)
{
    return Get<KvGdiFont>(font);
}

// The font a DC draws with (its selected font, else the system font).
KvGdiFont* DCFont(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return nullptr;
    KvGdiFont* f = FontObject(d->font);
    if (!f)
        f = FontObject(GetStockObject(SYSTEM_FONT));
    return f;
}

SizedFace* FaceOf(HDC dc, KvGdiFont** fontOut = nullptr)
{
    KvGdiFont* f = DCFont(dc);
    if (fontOut)
        *fontOut = f;
    if (!f)
        return nullptr;
    if (!f->sized)
        f->sized = MakeSized(f->lf);
    return f->sized;
}

// The code page a font's 8-bit text is read in: that of its character set. The ANSI, default,
// OEM and symbol sets, and those the table does not know, read it in the ANSI page (a symbol
// font finds its glyphs by the byte's Western character).
UINT TextCodePage(const KvGdiFont* font)
{
    const BYTE charset = font ? font->lf.lfCharSet : (BYTE)ANSI_CHARSET;
    if (charset == ANSI_CHARSET || charset == DEFAULT_CHARSET || charset == SYMBOL_CHARSET ||
        charset == OEM_CHARSET)
        return GetACP();
    CHARSETINFO info{};
    if (!TranslateCharsetInfo((DWORD*)(UINT_PTR)charset, &info, TCI_SRCCHARSET))
        return GetACP();
    return info.ciACP;
}

// The character of one byte, or of a double-byte page's two.
unsigned CodeOf(UINT page, const char* bytes, int count)
{
    unsigned char b = (unsigned char)bytes[0];
    if (b < 0x80 && count == 1)
        return b;
    WCHAR w[2] = {};
    if (MultiByteToWideChar(page, 0, bytes, count, w, 2) == 1)
        return w[0];
    return count == 1 ? b : 0xFFFD;
}

int CharExtra(HDC dc)
{
    TextState* t = TextOf(dc);
    return t ? t->charExtra : 0;
}

// Advances of each character of a string.
// The second byte of a double-byte character: its character stands at the first byte, so that
// what callers index by byte keeps its place; it draws nothing and takes no room.
constexpr unsigned kTrailByte = 0xFFFFFFFFu;

std::vector<int> Advances(HDC dc, SizedFace* s, const std::vector<unsigned>& codes, bool drawing = false)
{
    std::vector<int> adv(codes.size(), 0);
    int extra = CharExtra(dc);
    TextState* t = TextOf(dc);
    int breakExtra = t ? t->breakExtra : 0;
    int rem = t ? t->breakRem : 0;
    const unsigned breakChar = (unsigned)(BYTE)s->tm.tmBreakChar;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == kTrailByte)
            continue;
        adv[i] = s->GlyphOf(codes[i]).advance + extra;
        if (codes[i] == breakChar && (breakExtra || rem)) {
            adv[i] += breakExtra;
            if (rem > 0)
                ++adv[i], --rem;
            else if (rem < 0)
                --adv[i], ++rem;
        }
    }
    if (drawing && t)
        t->breakRem = rem;
    return adv;
}

// One code point per byte of the text, read in the code page of the DC's font.
std::vector<unsigned> CodesOf(HDC dc, const char* text, int count)
{
    std::vector<unsigned> codes((size_t)std::max(0, count), 0);
    const UINT page = TextCodePage(DCFont(dc));
    for (int i = 0; i < count; ++i) {
        if (i + 1 < count && IsDBCSLeadByteEx(page, (BYTE)text[i])) {
            codes[i] = CodeOf(page, text + i, 2);
            codes[++i] = kTrailByte;
        } else {
            codes[i] = CodeOf(page, text + i, 1);
        }
    }
    return codes;
}

std::vector<int> Advances(HDC dc, SizedFace* s, const char* text, int count)
{
    return Advances(dc, s, CodesOf(dc, text, count));
}

using Plotter = KvGdiPlotter;

COLORREF Resolved(HDC dc, COLORREF c)
{
    if ((c >> 24) == 1) {
        KvGdiDC* d = GetDCObject(dc);
        PALETTEENTRY e{};
        if (d && GetPaletteEntries(d->palette, c & 0xFF, 1, &e) == 1)
            return RGB(e.peRed, e.peGreen, e.peBlue);
    }
    return c & 0xFFFFFF;
}

}  // namespace

namespace {

// Draws characters given by their code points with the reference point at (x, y).
bool DrawCodes(HDC dc, int x, int y, UINT options, const RECT* rect, const std::vector<unsigned>& codes,
               const INT* dx, bool opaqueFill)
{
    std::lock_guard<std::mutex> g(TextLock());
    KvGdiFont* font = nullptr;
    SizedFace* s = FaceOf(dc, &font);
    Plotter p(dc);
    if (!p.Valid())
        return false;
    const UINT count = (UINT)codes.size();
    if (!s)
        return count == 0;
    TextState* ts = TextOf(dc);
    KvGdiDC* d = GetDCObject(dc);
    std::vector<int> adv = Advances(dc, s, codes, !dx);
    if (dx)
        for (UINT i = 0; i < count; ++i)
            adv[i] = dx[i];
    int width = 0;
    for (int a : adv)
        width += a;
    UINT align = ts->align;
    if (align & TA_UPDATECP) {
        x = d->currentPosition.x;
        y = d->currentPosition.y;
    }
    int left = x;
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    int baseline = y + s->tm.tmAscent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - s->tm.tmDescent;
    if (align & TA_UPDATECP) {
        if ((align & TA_CENTER) != TA_CENTER)
            d->currentPosition.x = (align & TA_RIGHT) ? x - width : x + width;
    }
    if (rect && (options & ETO_CLIPPED)) {
        p.Limit(*rect);
    }
    COLORREF fore = Resolved(dc, GetTextColor(dc));
    if (opaqueFill && GetBkMode(dc) == OPAQUE && !(rect && (options & ETO_OPAQUE)))
        p.Fill(left, baseline - s->tm.tmAscent, left + width, baseline + s->tm.tmDescent,
               Resolved(dc, GetBkColor(dc)));
    int pen = left;
    for (UINT i = 0; i < count; ++i) {
        if (codes[i] == kTrailByte) {
            pen += adv[i];
            continue;
        }
        const Glyph& gl = s->GlyphOf(codes[i]);
        for (int gy = 0; gy < gl.height; ++gy)
            for (int gx = 0; gx < gl.width; ++gx)
                if (gl.bits[(size_t)gy * gl.width + gx])
                    p.Plot(pen + gl.left + gx, baseline - gl.top + gy, fore);
        pen += adv[i];
    }
    int thick = std::max(1, s->em / 14);
    if (font && font->lf.lfUnderline)
        p.Fill(left, baseline + 1, left + width, baseline + 1 + thick, fore);
    if (font && font->lf.lfStrikeOut) {
        int sy = baseline - s->tm.tmAscent / 3;
        p.Fill(left, sy, left + width, sy + thick, fore);
    }
    return true;
}

}  // namespace

// Draws a run of text with its reference point at (x, y) in logical coordinates.
bool DrawRun(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
             const INT* dx, bool opaqueFill)
{
    return DrawCodes(dc, x, y, options, rect, CodesOf(dc, text, (int)count), dx, opaqueFill);
}

// The same for UTF-16 text; a surrogate pair is one character.
bool DrawRunW(HDC dc, int x, int y, const WCHAR* text, int count)
{
    std::vector<unsigned> codes;
    codes.reserve((size_t)std::max(0, count));
    for (int i = 0; i < count; ++i) {
        unsigned c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        codes.push_back(c);
    }
    return DrawCodes(dc, x, y, 0, nullptr, codes, nullptr, true);
}

int FontObjectInfo(HGDIOBJ font, int size, void* buffer)
{
    KvGdiFont* f = FontObject(font);
    if (!f)
        return 0;
    if (!buffer)
        return (int)sizeof(LOGFONTA);
    int n = std::min<int>(size, (int)sizeof(LOGFONTA));
    if (n <= 0)
        return 0;
    std::memcpy(buffer, &f->lf, (size_t)n);
    return n;
}

HFONT MakeStockFont(LONG height, LONG weight, const char* face)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = ANSI_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

void EnsureTextObjects()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The system font of the classic look: bold, 16 pixels of cell (base units 8 x 16 on
        // the platform). The GUI font is the dialog font, "MS Sans Serif" 8 point.
        SetStockObject(SYSTEM_FONT, MakeStockFont(16, FW_BOLD, "System"));
        SetStockObject(DEVICE_DEFAULT_FONT, MakeStockFont(16, FW_BOLD, "System"));
        SetStockObject(DEFAULT_GUI_FONT, MakeStockFont(-11, FW_NORMAL, "MS Sans Serif"));
        SetStockObject(ANSI_VAR_FONT, MakeStockFont(-11, FW_NORMAL, "MS Sans Serif"));
        SetStockObject(ANSI_FIXED_FONT, MakeStockFont(-12, FW_NORMAL, "Courier New"));
        SetStockObject(OEM_FIXED_FONT, MakeStockFont(-12, FW_NORMAL, "Terminal"));
        SetStockObject(SYSTEM_FIXED_FONT, MakeStockFont(-12, FW_NORMAL, "Fixedsys"));
    });
}

const char* FontFileForFace(const char* face, bool bold, bool italic)
{
    std::lock_guard<std::mutex> g(TextLock());
    const FontFile* f = Resolve(face, bold, italic);
    return f ? f->path.c_str() : "";
}

std::map<std::string, std::vector<std::string>> ScanFontFoldersForTesting(const std::vector<std::string>& folders,
                                                                         const std::string& cachePath, int* opened)
{
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& [family, files] : ScanFonts(folders, cachePath, opened))
        for (const FontFile& f : files)
            out[family].push_back(f.index == 0 ? f.path : f.path + "#" + std::to_string(f.index));
    return out;
}

}  // namespace kvgdi

using namespace kvgdi;

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    auto f = std::make_unique<KvGdiFont>();
    f->lf = *font;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return (HFONT)Add(std::move(f));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = (BYTE)(italic != 0);
    lf.lfUnderline = (BYTE)(underline != 0);
    lf.lfStrikeOut = (BYTE)(strikeOut != 0);
    lf.lfCharSet = (BYTE)charSet;
    lf.lfOutPrecision = (BYTE)outPrecision;
    lf.lfClipPrecision = (BYTE)clipPrecision;
    lf.lfQuality = (BYTE)quality;
    lf.lfPitchAndFamily = (BYTE)pitchAndFamily;
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics)
{
    if (!metrics)
        return FALSE;
    std::lock_guard<std::mutex> g(TextLock());
    KvGdiFont* font = nullptr;
    SizedFace* s = FaceOf(dc, &font);
    if (!s)
        return FALSE;
    *metrics = s->tm;
    // The sized face is shared by the fonts of every character set.
    metrics->tmCharSet = font->lf.lfCharSet;
    return TRUE;
}

int GetTextCharsetInfo(HDC dc, FONTSIGNATURE* signature, DWORD flags)
{
    (void)flags;
    if (signature)
        *signature = FONTSIGNATURE{};
    std::lock_guard<std::mutex> g(TextLock());
    KvGdiFont* font = nullptr;
    SizedFace* s = FaceOf(dc, &font);
    if (!s)
        return DEFAULT_CHARSET;
    if (signature)
        *signature = s->signature;
    return font->lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : font->lf.lfCharSet;
}

int GetTextCharset(HDC dc)
{
    return GetTextCharsetInfo(dc, nullptr, 0);
}

int GetTextFaceA(HDC dc, int count, LPSTR face)
{
    std::lock_guard<std::mutex> g(TextLock());
    KvGdiFont* f = DCFont(dc);
    if (!f)
        return 0;
    const char* name = f->lf.lfFaceName;
    int len = (int)std::strlen(name);
    if (!face)
        return len + 1;
    if (count <= 0)
        return 0;
    int n = std::min(len, count - 1);
    std::memcpy(face, name, (size_t)n);
    face[n] = 0;
    return n;
}

BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int maxExtent, INT* fit, INT* dx, SIZE* size)
{
    if (count < 0 || (count > 0 && !text))
        return FALSE;
    std::lock_guard<std::mutex> g(TextLock());
    SizedFace* s = FaceOf(dc);
    if (!s)
        return FALSE;
    std::vector<int> adv = Advances(dc, s, text, count);
    int total = 0, fits = 0;
    for (int i = 0; i < count; ++i) {
        total += adv[i];
        if (fits == i && (maxExtent < 0 || total <= maxExtent))
            fits = i + 1;
        // Extents are given for the characters that fit (all of them without a limit).
        if (dx && (maxExtent < 0 || fits == i + 1))
            dx[i] = total;
    }
    if (fit)
        *fit = maxExtent < 0 ? count : fits;
    if (size)
        *size = SIZE{total, s->tm.tmHeight};
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size)
{
    return GetTextExtentExPointA(dc, text, count, -1, nullptr, nullptr, size);
}

BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, INT* widths)
{
    if (!widths || last < first || last > 0xFF)
        return FALSE;
    std::lock_guard<std::mutex> g(TextLock());
    SizedFace* s = FaceOf(dc);
    if (!s)
        return FALSE;
    const UINT page = TextCodePage(DCFont(dc));
    for (UINT c = first; c <= last; ++c) {
        const char byte = (char)c;
        widths[c - first] = s->GlyphOf(CodeOf(page, &byte, 1)).advance;
    }
    return TRUE;
}

UINT SetTextAlign(HDC dc, UINT align)
{
    TextState* t = TextOf(dc);
    if (!t)
        return GDI_ERROR;
    UINT old = t->align;
    t->align = align;
    return old;
}

UINT GetTextAlign(HDC dc)
{
    TextState* t = TextOf(dc);
    return t ? t->align : GDI_ERROR;
}

int SetTextCharacterExtra(HDC dc, int extra)
{
    TextState* t = TextOf(dc);
    if (!t)
        return (int)0x80000000;
    int old = t->charExtra;
    t->charExtra = extra;
    return old;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count)
{
    if (count < 0 || (count > 0 && !text))
        return FALSE;
    return DrawRun(dc, x, y, 0, nullptr, text, (UINT)count, nullptr, true) ? TRUE : FALSE;
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* text, int count)
{
    if (count < 0 || (count > 0 && !text))
        return FALSE;
    return kvgdi::DrawRunW(dc, x, y, text, count) ? TRUE : FALSE;
}

BOOL SetTextJustification(HDC dc, int extra, int count)
{
    TextState* t = TextOf(dc);
    if (!t)
        return FALSE;
    if (extra == 0 || count <= 0) {
        t->breakExtra = t->breakRem = 0;
        return TRUE;
    }
    t->breakExtra = extra / count;
    t->breakRem = extra - count * t->breakExtra;
    return TRUE;
}

int SetMapMode(HDC dc, int mode)
{
    // Logical units are device pixels: the one mode there is here.
    if (!GetDCObject(dc) || mode != MM_TEXT)
        return 0;
    return MM_TEXT;
}

int GetMapMode(HDC dc)
{
    return GetDCObject(dc) ? MM_TEXT : 0;
}

// ---- DrawText ----

namespace {

struct Line {
    std::string text;
    std::vector<int> underline;  // indexes of prefixed characters
};

int Width(HDC dc, const std::string& s)
{
    SIZE sz{0, 0};
    GetTextExtentPoint32A(dc, s.data(), (int)s.size(), &sz);
    return sz.cx;
}

std::string ExpandTabs(HDC dc, const std::string& s, int tabWidth)
{
    if (s.find('\t') == std::string::npos || tabWidth <= 0)
        return s;
    std::string out;
    for (char c : s) {
        if (c != '\t') {
            out += c;
            continue;
        }
        int w = Width(dc, out);
        int next = (w / tabWidth + 1) * tabWidth;
        int space = std::max(1, Width(dc, " "));
        do
            out += ' ';
        while (Width(dc, out) < next && (int)out.size() < 100000 && space > 0);
    }
    return out;
}

std::string Ellipsis(HDC dc, const std::string& s, int width, UINT format)
{
    if (Width(dc, s) <= width)
        return s;
    if (format & DT_PATH_ELLIPSIS) {
        size_t slash = s.find_last_of("\\/");
        if (slash != std::string::npos && slash > 0) {
            std::string tail = s.substr(slash);
            std::string head = s.substr(0, slash);
            while (!head.empty() && Width(dc, head + "..." + tail) > width)
                head.pop_back();
            if (Width(dc, head + "..." + tail) <= width)
                return head + "..." + tail;
        }
    }
    std::string head = s;
    while (!head.empty() && Width(dc, head + "...") > width)
        head.pop_back();
    if (format & DT_WORD_ELLIPSIS) {
        size_t sp = head.find_last_of(' ');
        if (sp != std::string::npos && sp > 0)
            head = head.substr(0, sp);
    }
    return head + "...";
}

}  // namespace

int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format)
{
    if (!rect || !GetDCObject(dc))
        return 0;
    if (!text)
        count = 0;
    if (count < 0)
        count = (int)std::strlen(text);
    TEXTMETRICA tm{};
    if (!GetTextMetricsA(dc, &tm))
        return 0;
    std::string src(text ? text : "", (size_t)count);

    // Prefix processing: '&' underlines the next character, "&&" is one '&'.
    std::string plain;
    std::vector<int> marks;
    bool prefixes = !(format & DT_NOPREFIX);
    for (size_t i = 0; i < src.size(); ++i) {
        char c = src[i];
        if (prefixes && c == '&') {
            if (i + 1 < src.size() && src[i + 1] == '&') {
                plain += '&';
                ++i;
                continue;
            }
            if (i + 1 < src.size())
                marks.push_back((int)plain.size());
            continue;
        }
        plain += c;
    }
    if (format & DT_HIDEPREFIX)
        marks.clear();

    int tabWidth = 0;
    if (format & DT_EXPANDTABS)
        tabWidth = tm.tmAveCharWidth * ((format & DT_TABSTOP) ? (int)((format >> 8) & 0xFF) : 8);
    int boxWidth = rect->right - rect->left;

    // Split into lines.
    std::vector<Line> lines;
    auto addLine = [&](size_t start, size_t end) {
        Line l;
        l.text = plain.substr(start, end - start);
        for (int m : marks)
            if (m >= (int)start && m < (int)end)
                l.underline.push_back(m - (int)start);
        lines.push_back(std::move(l));
    };
    if (format & DT_SINGLELINE) {
        addLine(0, plain.size());
    } else {
        size_t start = 0;
        for (size_t i = 0; i <= plain.size(); ++i) {
            if (i == plain.size() || plain[i] == '\n' || plain[i] == '\r') {
                addLine(start, i);
                if (i < plain.size() && plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n')
                    ++i;
                start = i + 1;
            }
        }
    }
    if (tabWidth > 0)
        for (Line& l : lines)
            l.text = ExpandTabs(dc, l.text, tabWidth);

    // Word wrap.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        std::vector<Line> wrapped;
        for (Line& l : lines) {
            size_t start = 0;
            const std::string& t = l.text;
            if (t.empty()) {
                wrapped.push_back(l);
                continue;
            }
            while (start < t.size()) {
                size_t end = start, lastBreak = std::string::npos;
                while (end < t.size()) {
                    if (t[end] == ' ')
                        lastBreak = end;
                    if (Width(dc, t.substr(start, end - start + 1)) > boxWidth && end > start)
                        break;
                    ++end;
                }
                size_t cut = end;
                size_t next = end;
                if (end < t.size()) {
                    if (lastBreak != std::string::npos && lastBreak > start) {
                        cut = lastBreak;
                        next = lastBreak + 1;
                    } else if (format & DT_EDITCONTROL) {
                        cut = next = std::max(end, start + 1);
                    } else {
                        // A word wider than the box stays whole; the break is after it.
                        size_t sp = t.find(' ', start);
                        cut = sp == std::string::npos ? t.size() : sp;
                        next = sp == std::string::npos ? t.size() : sp + 1;
                    }
                }
                Line piece;
                piece.text = t.substr(start, cut - start);
                for (int m : l.underline)
                    if (m >= (int)start && m < (int)cut)
                        piece.underline.push_back(m - (int)start);
                wrapped.push_back(std::move(piece));
                start = next;
                while (start < t.size() && t[start] == ' ' && start != next)
                    ++start;
            }
        }
        lines.swap(wrapped);
    }
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS))
        for (Line& l : lines) {
            std::string e = Ellipsis(dc, l.text, boxWidth, format);
            if (e != l.text) {
                l.underline.erase(std::remove_if(l.underline.begin(), l.underline.end(),
                                                 [&](int m) { return m >= (int)e.size() - 3; }),
                                  l.underline.end());
                l.text = e;
            }
        }

    int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int total = lineHeight * (int)lines.size();
    int maxWidth = 0;
    for (const Line& l : lines)
        maxWidth = std::max(maxWidth, Width(dc, l.text));

    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    if (format & DT_CALCRECT) {
        // Centred and right-aligned text keep the box's anchor side.
        if (format & DT_SINGLELINE || !(format & DT_WORDBREAK) || maxWidth > 0)
            rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + total;
        return total;
    }

    UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
    COLORREF fore = GetTextColor(dc);
    int y = top;
    for (const Line& l : lines) {
        int w = Width(dc, l.text);
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (boxWidth - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        if (!(format & DT_PREFIXONLY))
            DrawRun(dc, x, y, options, rect, l.text.data(), (UINT)l.text.size(), nullptr, true);
        for (int m : l.underline) {
            int x0 = x + Width(dc, l.text.substr(0, (size_t)m));
            int x1 = x + Width(dc, l.text.substr(0, (size_t)m + 1));
            int uy = y + tm.tmAscent + 1;
            Plotter p(dc);
            if (!p.Valid())
                break;
            if (options & ETO_CLIPPED) {
                p.Limit(*rect);
            }
            COLORREF c = Resolved(dc, fore);
            for (int px = x0; px < x1; ++px)
                p.Plot(px, uy, c);
        }
        y += lineHeight;
    }
    SetTextAlign(dc, oldAlign);
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + lineHeight : total;
}

// ---- character sets ----

UINT kvgdi::FontCodePage(HFONT font)
{
    return TextCodePage(font ? FontObject(font) : nullptr);
}

namespace {

// Each character set with its code page and its bit in a font signature's code pages.
struct CharsetPage {
    BYTE charset;
    UINT codePage;
    int bit;
};
constexpr CharsetPage kCharsetPages[] = {
    {ANSI_CHARSET, 1252, 0},     {EASTEUROPE_CHARSET, 1250, 1}, {RUSSIAN_CHARSET, 1251, 2},
    {GREEK_CHARSET, 1253, 3},    {TURKISH_CHARSET, 1254, 4},    {HEBREW_CHARSET, 1255, 5},
    {ARABIC_CHARSET, 1256, 6},   {BALTIC_CHARSET, 1257, 7},     {VIETNAMESE_CHARSET, 1258, 8},
    {THAI_CHARSET, 874, 16},     {SHIFTJIS_CHARSET, 932, 17},   {GB2312_CHARSET, 936, 18},
    {HANGUL_CHARSET, 949, 19},   {CHINESEBIG5_CHARSET, 950, 20}, {JOHAB_CHARSET, 1361, 21},
    {SYMBOL_CHARSET, 42, 31},
};

}  // namespace

BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags)
{
    if (!info)
        return FALSE;
    const DWORD value = flags == TCI_SRCFONTSIG ? (source ? source[0] : 0) : (DWORD)(UINT_PTR)source;
    for (const CharsetPage& p : kCharsetPages) {
        const bool match = flags == TCI_SRCCHARSET    ? value == p.charset
                           : flags == TCI_SRCCODEPAGE ? value == p.codePage
                           : flags == TCI_SRCFONTSIG  ? (value & (1u << p.bit)) != 0
                                                      : false;
        if (match) {
            *info = CHARSETINFO{};
            info->ciCharset = p.charset;
            info->ciACP = p.codePage;
            info->fs.fsCsb[0] = 1u << p.bit;
            return TRUE;
        }
    }
    return FALSE;
}
