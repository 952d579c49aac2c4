// The font rasteriser behind KvDraw, over FreeType: fonts under int16 ids, types (a font under a
// 2x2 matrix from design units to output pixels, y up, flipped into the y-down output), styles,
// and one 8-bit coverage surface to draw into. KvDraw is its only user; every method is one of
// the operations KvDraw forwards to.
#pragma once

#include "platform/win32/KvWinTypes.h"
#include "KvText/KvOutlineBounds.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct KvGlyphMask;

// What SetOutputSurface hands through: an 8-bit coverage raster, top row first.
struct KvDrawSurfaceRecord {
    BYTE* bits;
    LONG width;
    LONG height;
    LONG pitch;
};

// The clip's far sides for an output surface drawn whole: (right, down) as given, or both 0 (the
// whole surface) when a side does not fit the clip's 16 bits, so that a wide mask keeps its ink.
inline void KvWholeSurfaceClip(LONG right, LONG down, SHORT& clipRight, SHORT& clipDown)
{
    const bool fits = right >= 0 && right <= 0x7FFF && down >= 0 && down <= 0x7FFF;
    clipRight = fits ? (SHORT)right : (SHORT)0;
    clipDown = fits ? (SHORT)down : (SHORT)0;
}

// What RenderToBuffer hands back: a buffer the engine allocated (free it with FreeBuffer) of
// width x height 8-bit coverage values (0 none, 255 full), whose top-left pixel lies at (x, y)
// of the output; size is width x height bytes.
struct KvDrawBufferRecord {
    LONG x;
    LONG y;
    LONG width;
    LONG height;
    BYTE* buffer;
    LONG size;
};

// The text box of a measure: output pixels, y down.
struct KvDrawTextBox {
    LONG left, top, right, bottom;
};

// The per-glyph metrics record: int16 values at bytes 2 to 10 in design units, y up.
#pragma pack(push, 1)
struct KvDrawGlyphMetrics {
    SHORT reserved;
    SHORT left, top, right, bottom, advance;
};
#pragma pack(pop)

// The engine's information record of a font; its space advance sits at byte 64.
struct KvDrawFontInfo {
    BYTE header[64];
    SHORT spaceAdvance;
    BYTE rest[62];
};
static_assert(offsetof(KvDrawFontInfo, spaceAdvance) == 64, "space advance at byte 64");

// Outline record: the system reads only the origin.
struct KvDrawOutlineRecord {
    LONG originX;
    LONG originY;
    LONG reserved[6];
};

class KvFontEngine {
public:
    // Null with *error set when FreeType does not start.
    static std::unique_ptr<KvFontEngine> Create(LONG setting, int* error);
    ~KvFontEngine();
    KvFontEngine(const KvFontEngine&) = delete;
    KvFontEngine& operator=(const KvFontEngine&) = delete;

    // For tests: the next Create fails as if FreeType could not start.
    static void FailNextStartForTesting(bool fail);

    // Fonts. value: -3 TrueType / OpenType, -2 Type 1, 0 (the engine's own format) is not read
    // here; 1 selects the symbol or first character map, 4 the Macintosh Roman map. face is the
    // face of a collection (a .ttc or .otc file holds several fonts); 0 for any other file.
    SHORT AddFont(SHORT value, const char* path, SHORT option, LONG face = 0);
    // *keep is set to 0: the engine copies the data and never uses the caller's memory.
    SHORT AddFontFromMemory(SHORT format, const void* data, LONG size, SHORT* keep);
    SHORT AddFontFace(SHORT fontId, LONG face);
    // 1 when the font exists. The name text and the record stay valid until the font goes.
    int GetFontInfo(SHORT fontId, const char** name, KvDrawFontInfo** info, SHORT values[6]);
    // -2 mapped character codes, 0 glyph count, 2 and 3 the OS/2 code-page range halves.
    LONG GetFontValue(SHORT fontId, SHORT item);
    void RemoveFont(SHORT fontId);
    void RemoveAllFonts();
    // The name string of a font file's face, at most size - 1 bytes and a terminator; 1 when read.
    int FontFileGetName(SHORT format, const char* path, char* buffer, int size, LONG face = 0);
    // A name-table string of a face (big-endian UTF-16, as stored); 1 found, 0 not.
    int FontFileGetNameString(const char* path, int platform, int encoding, int language, int nameId,
                              char* buffer, int size, LONG face = 0);
    // The faces of a font file that the engine reads names of: a collection's fonts, 1 for any
    // other font file, 0 for a file that is no font, and after them the named instances of a
    // variable font ("Light", "Bold Italic") other than its default (at most kCollectionFaceLimit
    // in all).
    LONG FontFileFaceCount(const char* path);
    // The face index (as FontFileGetName takes it) of the file's face in that order, -1 past them.
    LONG FontFileFaceIndex(const char* path, LONG slot);
    // A collection's faces past this many are not read: the largest real collections hold a few
    // dozen fonts, while a file of a few hundred kilobytes may claim thousands of faces.
    static constexpr LONG kCollectionFaceLimit = 256;
    int FontGetNameString(const void* data, LONG size, int platform, int encoding, int language, int nameId,
                          char* buffer, int bufferSize);

    // Types.
    SHORT TypeAdd(SHORT fontId, SHORT p2, SHORT p3, SHORT p1, SHORT p4, SHORT p5, SHORT p6);
    SHORT TypeTransform(SHORT fontId, const double m[4], SHORT value);
    int TypeSelect(SHORT typeId);
    // 1 when the type exists; outs in the engine's order (font, p2, p3, p1, p4, p5, p6).
    int TypeGet(SHORT typeId, SHORT* font, SHORT* p2, SHORT* p3, SHORT* p1, SHORT* p4, SHORT* p5, SHORT* p6);
    void TypeRemove(SHORT typeId);
    void TypeRemoveAll();
    SHORT GetCurrentType() const { return m_currentType; }

    // What a glyph's outline costs against the bounds past which it is refused
    // (KvText/KvOutlineBounds.h): a glyph past them is refused wherever its outline is loaded, as
    // a glyph the font lacks is: it has no metrics, outline, advance or ink.
    using OutlineSize = KvOutlineCost;
    // The outline's cost for the character in the font when it is refused for being past a
    // bound; all zero otherwise (also when the font lacks the character).
    OutlineSize RefusedOutline(SHORT fontId, USHORT code);

    // Glyphs of the current (or given) type; char codes go through the font's character map.
    SHORT CharGetMetrics(SHORT fontId, USHORT code, KvDrawGlyphMetrics** out);
    // Whether the character's glyph leaves ink where it is drawn: its outline, filled by the
    // non-zero rule as the headline's letters are, covers some area. False for a character
    // without a glyph, an empty glyph and one whose contours enclose nothing (a line).
    bool CharDrawsInk(SHORT fontId, USHORT code);
    // Whether the character's glyph has an outline that runs somewhere: its points span a
    // width or a height. A pen drawn along it leaves ink even where it encloses no area.
    bool CharHasLines(SHORT fontId, USHORT code);
    // n >= 0 points, or 1 - needed when capacity is too small; 0 for a glyph without outline.
    SHORT GlyphGetOutline(USHORT code, SHORT capacity, BYTE* types, double* x, double* y, KvDrawOutlineRecord* rec);
    // Advance in output pixels; the box is the ink box of the text at (0, 0). extra design units
    // are added to every character's advance (the text transform's step value).
    double TextMeasure(SHORT typeId, const char16_t* text, size_t n, KvDrawTextBox* box, LONG extra = 0);
    double TextDraw(double x, double y, SHORT typeId, const char16_t* text, size_t n, LONG extra = 0);
    // The glyph mode's bit that keeps a glyph at its fractional position (the rich-text runs'
    // mode, 4); a mode without it draws the glyph with its pen at the nearest whole pixel
    // (halves go up), as a glyph snapped to the pixel grid.
    static constexpr BYTE kGlyphAtFraction = 4;
    int GlyphDraw(USHORT code, double x, double y, BYTE mode = kGlyphAtFraction);
    KvDrawTextBox GlyphGetBox(USHORT code, LONG x, LONG y);

    // Styles.
    SHORT StyleAdd(SHORT effect, SHORT parameter, SHORT transparency, BYTE r, BYTE g, BYTE b);
    int StyleSelect(SHORT id);
    int StyleGet(SHORT id, SHORT* effect, SHORT* parameter, SHORT* transparency, BYTE* r, BYTE* g, BYTE* b);
    void StyleRemove(SHORT id);
    void StyleRemoveAll();
    size_t GetStyleCount() const { return m_styles.size(); }

    // Output.
    int OutputSetSize(SHORT width, SHORT height, SHORT depth);
    // Inked output writes 255 - coverage, keeping the smaller value: the coverage masks of rich
    // text start at 255 (no ink) and glyphs are written towards 0. clip (x0, y0, x1, y1, pixels
    // of the surface, rows top first, x1 and y1 exclusive) is where ink may go; null or all zero
    // is the whole surface, and an empty one (x1 <= x0 or y1 <= y0, not all zero) takes no ink.
    void OutputSetSurface(const KvDrawSurfaceRecord* surface, bool inked = false, const SHORT* clip = nullptr);
    // The output surface (not inked) with a clip rectangle of its pixels, as OutputSetSurface
    // takes it.
    void OutputSetTarget(const KvDrawSurfaceRecord* surface, SHORT x0, SHORT y0, SHORT x1, SHORT y1);
    // Renders one character of the current type with its pen at (x, y) into a new buffer that
    // covers its ink; false (and an empty record) when the character leaves no ink.
    bool RenderToBuffer(USHORT code, double x, double y, KvDrawBufferRecord* record);
    // Widens every glyph about its pen position; a factor that is not a positive finite
    // number is refused.
    bool SetHorizontalScale(double factor);
    double GetHorizontalScale() const { return m_horizontalScale; }
    // 0 draws without anti-aliasing (coverage cut at one half); any other mode anti-aliases.
    void SetRasterMode(SHORT mode) { m_rasterMode = mode; }
    SHORT GetRasterMode() const { return m_rasterMode; }
    // The render value curves anti-aliased coverage c (0..1) to c^(1 / value) where it is
    // painted: above 1 the edges of the glyphs take more ink, below 1 less; 1 paints coverage as
    // rasterised, and no coverage and full coverage stay as they are. The glyph masks keep the
    // coverage itself, so a new value needs no mask rendered again. A value that is not a
    // positive finite number is refused (false) and the value before stays.
    bool SetRenderValue(double value);

    // The names of font files read before, kept across runs in a cache file (KV_FONT_NAME_CACHE,
    // else ${XDG_CACHE_HOME:-~/.cache}/lumvero/font-names; an empty KV_FONT_NAME_CACHE keeps it
    // in memory only). An entry holds while the file's size and modification time are the same.
    // True when it was written.
    bool SaveNameCache();
    static std::string NameCachePath();
    // While a scan of font folders lasts (these nest), each file is checked against its cached
    // names once: the reads of one font's names follow each other, and looking at the file again
    // for each of them only repeats the first answer.
    void BeginNameScan() { ++m_scanDepth; }
    void EndNameScan()
    {
        if (m_scanDepth > 0 && --m_scanDepth == 0) {
            m_scanChecked.clear();
            m_scanLastAsked.clear();
            m_scanLastEntry = nullptr;
        }
    }
    size_t GetNameCacheSize() const { return m_names.size(); }

    size_t GetFontCount() const { return m_fonts.size(); }

    // Glyphs drawn onto the output keep their coverage masks per font (see KvGlyphMaskCache);
    // off, every glyph is loaded and rasterised again. Masks kept for a font, 0 for none.
    void SetMaskCache(bool on) { m_maskCache = on; }
    // The glyph cache setting: 0 turns the mask cache off and lets go of every mask kept (the
    // fonts' design outlines stay); any other mode turns it on.
    void SetCacheMode(BYTE mode);
    size_t GetMaskCount(SHORT fontId) const;
    size_t GetMaskBytes(SHORT fontId) const;
    size_t GetTypeCount() const { return m_types.size(); }

    struct Font;
    // A glyph as read once: design-unit outline points (a TrueType outline's implied on-curve
    // points may lie on half units), advance and control box.
    struct Glyph {
        bool ok = false;
        long advance = 0;
        struct {
            long xMin, yMin, xMax, yMax;
        } box{};
        std::vector<BYTE> types;
        std::vector<double> x, y;
        SHORT metrics[5] = {0, 0, 0, 0, 0};  // left, top, right, bottom, advance as CharGetMetrics gives them
    };
    // Glyphs kept per font before the cache starts again.
    static const size_t kGlyphCacheLimit = 4096;
    struct Type {
        SHORT font;
        SHORT p[7];  // p[1]..p[6] as handed in or derived
        double m[4];
        SHORT value;
    };

private:
    KvFontEngine() = default;
    Font* FindFont(SHORT id) const;
    const Type* FindType(SHORT id) const;
    SHORT NewFont(std::unique_ptr<Font> font);
    SHORT NewType(const Type& t);
    // Glyph index for a character code in the font's selected map; 0 when none.
    unsigned GlyphIndex(const Font& f, USHORT code) const;
    // Loads the outline in design units; false when the glyph has none, cannot load or is past
    // the bounds of an outline (KvText/KvOutlineBounds.h).
    bool LoadDesign(const Font& f, unsigned glyph) const;
    // The glyph from the font's cache, read on first use; null when it cannot be read.
    const Glyph* GetGlyph(Font& f, unsigned index);

    // What the engine read of one face of a font file.
    struct FaceNames {
        LONG index = 0;    // the face as FreeType opens it: a variable font's named instance above
                           // 16 bits, the face of a collection below
        std::string kind;  // FreeType's format name; empty when the face is no font it reads
        bool scalable = false, ok = false;
        std::string name;                   // the name string
        std::map<int, std::string> records;  // name-table records by name id, as stored
    };
    struct NameEntry {
        // What the file was when it was read: its size and modification time, which a copy can
        // keep (cp with touch -r), and its inode and change time, which no other bytes can.
        long long size = 0, modified = 0, inode = 0, changed = 0;
        // Its faces in order: one for a font file that is no collection, none for a file that
        // FreeType does not open; then the named instances of its variable fonts.
        std::vector<FaceNames> faces;
        const FaceNames* Face(LONG face) const
        {
            if (face >= 0 && (size_t)face < faces.size() && faces[(size_t)face].index == face)
                return &faces[(size_t)face];
            for (const FaceNames& n : faces)
                if (n.index == face)
                    return &n;
            return nullptr;
        }
    };
    const NameEntry* Names(const char* path);
    const NameEntry* RememberScanAnswer(const char* path, const NameEntry* entry);
    void LoadNameCache();

    FT_LibraryRec_* m_lib = nullptr;
    std::map<std::string, NameEntry> m_names;
    std::string m_cachePath;
    bool m_namesLoaded = false;
    bool m_namesDirty = false;
    int m_scanDepth = 0;
    std::map<std::string, std::string, std::less<>> m_scanChecked;  // path as asked -> its entry's key
    // The last path asked in the scan and its entry (map entries stay put): a font's names are
    // asked for several times in a row, and this answers them without the two look-ups above.
    std::string m_scanLastAsked;
    const NameEntry* m_scanLastEntry = nullptr;
    std::map<SHORT, std::unique_ptr<Font>> m_fonts;
    std::map<SHORT, Type> m_types;
    struct Style {
        SHORT effect, parameter, transparency;
        BYTE r, g, b;
    };
    std::map<SHORT, Style> m_styles;
    SHORT m_currentType = -1;
    // The current type and its font as last looked up, for glyphs drawn one at a time; forgotten
    // whenever a type or font goes.
    struct Current {
        SHORT id = -1;
        const Type* type = nullptr;
        Font* font = nullptr;
    } m_current;
    SHORT m_currentStyle = -1;
    KvDrawGlyphMetrics m_metrics{};
    KvDrawSurfaceRecord m_surface{};
    bool m_surfaceInked = false;
    LONG m_clip[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 of the surface; all zero for none
    const LONG* Clip() const { return m_clip[0] || m_clip[1] || m_clip[2] || m_clip[3] ? m_clip : nullptr; }
    double m_horizontalScale = 1.0;
    SHORT m_rasterMode = 2;
    BYTE m_curve[256] = {};  // coverage as painted, by coverage rasterised, when m_curved
    bool m_curved = false;
    const BYTE* Curve() const { return m_curved ? m_curve : nullptr; }
    // Places the loaded glyph's outline at a pen position in 26.6 pixels of an output of the
    // given height (y up from its bottom row), with the type's effect: a negative value
    // emboldens, a positive one strokes the outline that wide (hundredths of a pixel).
    void PlaceOutline(void* outline, const Type& t, double pen, double x, double y, LONG height);
    // Renders a plain placed outline, moved to the mask's box (every point lies within it), into
    // the mask's coverage (its rows top first, zero where it does not reach).
    void RasterCoverage(void* outline, KvGlyphMask& mask);
    // Renders a placed outline into a surface record through the clip. within (x0, y0, x1, y1
    // in whole pixels, y up, null for none) holds every point of the outline.
    void RasterOutline(void* outline, const Type& t, KvDrawSurfaceRecord* surface, bool inked, const LONG* clip,
                       const long* within = nullptr);
    // Draws a glyph with its pen at (x, y) through the font's mask cache: a glyph whose placed
    // points were rendered before at the same position within whole pixels paints that mask.
    // False when the glyph does not load (it then does not advance); *advance is its advance.
    bool DrawCached(Font& f, const Type& t, unsigned glyph, double pen, double x, double y, long* advance);
    bool m_maskCache = true;
    SHORT m_outWidth = 0, m_outHeight = 0, m_outDepth = 0;
};
