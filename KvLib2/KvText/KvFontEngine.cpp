// The font engine: the fonts added (from files, from memory, a collection's other faces) and the
// types (a font at a size or matrix) and styles made of them, a glyph's design outline and
// metrics read from its font, and text measured. The engine's other jobs have files of their
// own (see KvFontEngineShared.h).
#include "KvText/KvFontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_FONT_FORMATS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

#include "KvText/KvFontEngineShared.h"
#include "platform/gdi/KvGdiFontFile.h"

using namespace KvFontEngineShared;

namespace {

// Engines start on any thread, several at once: the flag is read and cleared in one atomic step,
// so that the starts do not race on it and a single start takes the failure asked for.
std::atomic<bool> g_failNextStart{false};

void SelectMap(FT_Face face, SHORT value)
{
    if (value == 1) {
        if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap(face, face->charmaps[0]);
    } else if (value == 4) {
        if (FT_Select_Charmap(face, FT_ENCODING_APPLE_ROMAN) != 0 && face->num_charmaps > 0)
            FT_Set_Charmap(face, face->charmaps[face->num_charmaps - 1]);
    }
}

bool HasMap(FT_Face face, FT_Encoding encoding)
{
    for (FT_Int i = 0; i < face->num_charmaps; ++i)
        if (face->charmaps[i]->encoding == encoding)
            return true;
    return false;
}

bool HasSymbolMap(FT_Face face) { return HasMap(face, FT_ENCODING_MS_SYMBOL); }

// The code pages of the Latin alphabet: Western, Central European, Turkish, Baltic, Vietnamese.
const FT_ULong kLatinPages = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 7) | (1u << 8);
// The code pages of other scripts: Cyrillic, Greek, Hebrew, Arabic, Thai and the East Asian ones.
const FT_ULong kOtherScriptPages = (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (0x3Fu << 16);

// Whether the face's Unicode map holds a letter of the Latin alphabet, A to Z or a to z. A face
// read through another map is not asked (true).
bool MapsLatinLetter(FT_Face face)
{
    if (!face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE)
        return true;
    for (FT_ULong c = 'A'; c <= 'z'; ++c)
        if ((c <= 'Z' || c >= 'a') && FT_Get_Char_Index(face, c) != 0)
            return true;
    return false;
}

// Whether the face's Unicode map holds a letter that code page 1252 holds beyond Latin-1 (Œ, Š,
// Ž, Ÿ and their small letters): a text font made for Western text has them, a symbol font
// keeping its characters at their bytes has none.
bool MapsWesternLetterPastLatin1(FT_Face face)
{
    if (!face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE)
        return false;
    for (FT_ULong c : {0x152u, 0x153u, 0x160u, 0x161u, 0x178u, 0x17Du, 0x17Eu})
        if (FT_Get_Char_Index(face, c) != 0)
            return true;
    return false;
}

// Whether the face is a Type 1 symbol font: one in an encoding of its own (its bytes give its
// glyphs, as in Standard Symbols L, Dingbats or TeX's symbol fonts) whose glyph names give no Latin
// letter, so that the Unicode map made from them holds none. Such a font is read through its own
// encoding, at the bytes typed; one whose names give Latin letters (LOGO10, a TeX text font in
// its own encoding) stays a text font.
bool IsType1SymbolFont(FT_Face face)
{
    const char* format = FT_Get_Font_Format(face);
    if (!format || strcmp(format, "Type 1") != 0 || !HasMap(face, FT_ENCODING_ADOBE_CUSTOM))
        return false;
    FT_CharMap before = face->charmap;
    bool latin = false;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0)
        latin = MapsLatinLetter(face);
    FT_Set_Charmap(face, before);
    return !latin;
}

LONG CountMapped(FT_Face face)
{
    if (!face->charmap)
        return 0;
    FT_UInt index = 0;
    LONG n = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index))
        ++n;
    return n;
}

// Walks FreeType's outline into a glyph's design points. The closing line back to a contour's
// first point is left out: the polygon closes every contour that starts with a move. The walk
// hands over every point doubled (kOutlineFuncs' shift of 1), so that the on-curve point implied
// midway between two off-curve ones comes whole, not cut to the unit below; Put divides by
// `unit`, the doubled size of a design unit in the outline's coordinates (2 for an outline in
// design units, 128 for one in 64ths of them).
struct DesignSink {
    KvFontEngine::Glyph* g;
    double unit = 2;
    long start = -1;

    void Put(BYTE type, const FT_Vector* v)
    {
        g->types.push_back(type);
        g->x.push_back((double)v->x / unit);
        g->y.push_back((double)v->y / unit);
    }
    void DropClosingLine()
    {
        const long n = (long)g->types.size();
        if (start < 0 || n - 1 <= start)
            return;
        const BYTE before = g->types[n - 2];
        if (g->types[n - 1] == 0x14 && (n - 2 == start || (before != 0x18 && before != 0x19)) &&
            g->x[n - 1] == g->x[start] && g->y[n - 1] == g->y[start]) {
            g->types.pop_back();
            g->x.pop_back();
            g->y.pop_back();
        }
    }
    static int Move(const FT_Vector* to, void* user)
    {
        auto* s = static_cast<DesignSink*>(user);
        s->DropClosingLine();
        s->start = (long)s->g->types.size();
        s->Put(0x10, to);
        return 0;
    }
    static int Line(const FT_Vector* to, void* user)
    {
        static_cast<DesignSink*>(user)->Put(0x14, to);
        return 0;
    }
    static int Conic(const FT_Vector* c, const FT_Vector* to, void* user)
    {
        auto* s = static_cast<DesignSink*>(user);
        s->Put(0x19, c);
        s->Put(0x14, to);
        return 0;
    }
    static int Cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* s = static_cast<DesignSink*>(user);
        s->Put(0x18, c1);
        s->Put(0x18, c2);
        s->Put(0x14, to);
        return 0;
    }
};

const FT_Outline_Funcs kOutlineFuncs = {DesignSink::Move, DesignSink::Line, DesignSink::Conic, DesignSink::Cubic,
                                        1, 0};

constexpr FT_Int32 kComponentsOnly = FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING;

// Whether the composite glyph in the face's slot (loaded with kComponentsOnly) has a component
// under a scale or a 2x2 matrix, at any depth of its components. Loads its components into the
// slot.
bool ComponentsTransformed(FT_Face face, int depth = 0)
{
    std::vector<FT_Int> parts;
    for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
        FT_Int part = 0, arg1 = 0, arg2 = 0;
        FT_UInt flags = 0;
        FT_Matrix m;
        if (FT_Get_SubGlyph_Info(face->glyph, i, &part, &flags, &arg1, &arg2, &m) != 0)
            continue;
        if (flags & (FT_SUBGLYPH_FLAG_SCALE | FT_SUBGLYPH_FLAG_XY_SCALE | FT_SUBGLYPH_FLAG_2X2))
            return true;
        parts.push_back(part);
    }
    for (FT_Int part : parts)
        if (part > 0 && depth < 8 && FT_Load_Glyph(face, (unsigned)part, kComponentsOnly) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_COMPOSITE && ComponentsTransformed(face, depth + 1))
            return true;
    return false;
}

// A TrueType glyph whose components are under a scale or a 2x2 matrix, loaded at one pixel a
// design unit so that FreeType transforms them in 64ths of a unit: in whole units (FT_LOAD_NO_SCALE)
// it rounds each product on its own, up to a unit off in all. True when the slot holds that
// outline, of the points and contours of the outline in design units (points, contours).
// *touched is set when the slot no longer holds the outline in design units it held.
bool LoadTransformedComponentsExactly(FT_Face face, unsigned index, short points, short contours, bool* touched)
{
    *touched = false;
    const char* format = FT_Get_Font_Format(face);
    if (!format || strcmp(format, "TrueType") != 0 || face->units_per_EM == 0)
        return false;
    *touched = true;
    if (FT_Load_Glyph(face, index, kComponentsOnly) != 0)
        return false;
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        // A simple glyph: loaded without components it is the glyph in design units as it was.
        *touched = false;
        return false;
    }
    if (face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE || !ComponentsTransformed(face))
        return false;
    const FT_Fixed exact = 64 * 0x10000L;
    if (FT_Set_Pixel_Sizes(face, face->units_per_EM, face->units_per_EM) != 0 || !face->size ||
        face->size->metrics.x_scale != exact || face->size->metrics.y_scale != exact)
        return false;
    return FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
           face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points == points &&
           face->glyph->outline.n_contours == contours;
}

SHORT ClampShort(double v)
{
    v = std::round(v);
    return (SHORT)std::clamp(v, -32767.0, 32767.0);
}

}  // namespace

void KvFontEngine::FailNextStartForTesting(bool fail)
{
    g_failNextStart = fail;
}

std::unique_ptr<KvFontEngine> KvFontEngine::Create(LONG, int* error)
{
    std::unique_ptr<KvFontEngine> e(new KvFontEngine);
    const bool fail = g_failNextStart.load(std::memory_order_relaxed) && g_failNextStart.exchange(false);
    int rc = fail ? FT_Err_Out_Of_Memory : FT_Init_FreeType(&e->m_lib);
    if (error)
        *error = rc;
    if (rc != 0) {
        e->m_lib = nullptr;
        return nullptr;
    }
    return e;
}

KvFontEngine::~KvFontEngine()
{
    SaveNameCache();
    m_fonts.clear();
    if (m_lib)
        FT_Done_FreeType(m_lib);
}

KvFontEngine::Font* KvFontEngine::FindFont(SHORT id) const
{
    auto it = m_fonts.find(id);
    return it == m_fonts.end() ? nullptr : it->second.get();
}

const KvFontEngine::Type* KvFontEngine::FindType(SHORT id) const
{
    auto it = m_types.find(id);
    return it == m_types.end() ? nullptr : &it->second;
}

SHORT KvFontEngine::NewFont(std::unique_ptr<Font> f)
{
    for (SHORT id = 0; id < SHRT_MAX; ++id)
        if (!m_fonts.count(id)) {
            FT_Face face = f->face;
            if (IsType1SymbolFont(face))
                FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM);
            f->name = NameString(face);
            f->mapped = CountMapped(face);
            f->info.spaceAdvance = 0;
            FT_UInt space = FT_Get_Char_Index(face, ' ');
            if (!space)
                space = FT_Get_Char_Index(face, 0xF020);
            if (space && FT_Load_Glyph(face, space, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0)
                f->info.spaceAdvance = (SHORT)std::clamp<FT_Pos>(face->glyph->advance.x, 0, SHRT_MAX);
            m_fonts[id] = std::move(f);
            return id;
        }
    return -1;
}

SHORT KvFontEngine::AddFont(SHORT value, const char* path, SHORT, LONG faceIndex)
{
    FT_Face face = OpenFile(m_lib, path, faceIndex);
    if (!face)
        return -1;
    auto f = std::make_unique<Font>();
    f->face = face;
    f->value = value;
    if (!FormatAccepted(face, value) || !FT_IS_SCALABLE(face))
        return -1;
    SelectMap(face, value);
    return NewFont(std::move(f));
}

SHORT KvFontEngine::AddFontFromMemory(SHORT format, const void* data, LONG size, SHORT* keep)
{
    if (keep)
        *keep = 0;
    if (!data || size <= 0)
        return -1;
    auto f = std::make_unique<Font>();
    f->memory.assign((const FT_Byte*)data, (const FT_Byte*)data + size);
    if (FT_New_Memory_Face(m_lib, f->memory.data(), (FT_Long)f->memory.size(), 0, &f->face) != 0) {
        f->face = nullptr;
        return -1;
    }
    SHORT value = format < 0 ? format : (SHORT)-format;
    if (!FormatAccepted(f->face, value) || !FT_IS_SCALABLE(f->face))
        return -1;
    f->value = value;
    return NewFont(std::move(f));
}

SHORT KvFontEngine::AddFontFace(SHORT fontId, LONG faceIndex)
{
    Font* src = FindFont(fontId);
    if (!src || faceIndex < 0 || faceIndex >= src->face->num_faces)
        return -1;
    auto f = std::make_unique<Font>();
    f->memory = src->memory;
    FT_Error rc;
    if (!f->memory.empty())
        rc = FT_New_Memory_Face(m_lib, f->memory.data(), (FT_Long)f->memory.size(), faceIndex, &f->face);
    else
        rc = KvOpenFontFace(m_lib, src->face->stream->pathname.pointer ? (const char*)src->face->stream->pathname.pointer : "",
                            faceIndex, &f->face, true);
    if (rc != 0) {
        f->face = nullptr;
        return -1;
    }
    f->value = src->value;
    return NewFont(std::move(f));
}

int KvFontEngine::GetFontInfo(SHORT fontId, const char** name, KvDrawFontInfo** info, SHORT v[6])
{
    Font* f = FindFont(fontId);
    if (!f)
        return 0;
    if (name)
        *name = f->name.c_str();
    if (info)
        *info = &f->info;
    FT_Face face = f->face;
    v[0] = v[1] = (SHORT)face->units_per_EM;
    v[2] = ClampShort((double)face->bbox.xMin);
    v[3] = ClampShort((double)face->bbox.yMin);
    v[4] = ClampShort((double)face->bbox.xMax);
    v[5] = ClampShort((double)face->bbox.yMax);
    return 1;
}

LONG KvFontEngine::GetFontValue(SHORT fontId, SHORT item)
{
    Font* f = FindFont(fontId);
    if (!f)
        return -1;
    switch (item) {
    case -2: return f->mapped;
    case 0: return (LONG)f->face->num_glyphs;
    case 4: return (LONG)f->face->ascender;
    case 5: return (LONG)f->face->descender;
    case 2:
    case 3: {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f->face, FT_SFNT_OS2));
        const bool named = os2 && os2->version != 0xFFFF && os2->version >= 1;
        if (item == 3)
            return named ? (LONG)os2->ulCodePageRange2 : 0;
        // A symbol font is one whose characters sit in a symbol character map. A text font with
        // no such map that names the symbol page beside its text pages (STIX does) is a text
        // font: read as a symbol font, its letters would be looked for where it has none.
        FT_ULong pages = named ? os2->ulCodePageRange1 : 0;
        if ((pages & 0x80000000u) && (pages & 0x7FFFFFFFu) && !HasSymbolMap(f->face))
            pages &= 0x7FFFFFFFu;
        // A font that names no code page (an OS/2 table of version 0, or none) and whose
        // characters sit in a symbol map alone is a symbol font all the same (POV-Ray's logo).
        if (pages == 0 && HasSymbolMap(f->face) && !HasMap(f->face, FT_ENCODING_UNICODE))
            pages = 0x80000000u;
        // A Type 1 symbol font, read through its own encoding, names no code page either.
        if (pages == 0 && f->face->charmap && f->face->charmap->encoding == FT_ENCODING_ADOBE_CUSTOM)
            pages = 0x80000000u;
        // A font that names the symbol page alone but has no symbol map, and whose Unicode map
        // holds Western letters past Latin-1 (TSCu_Paranar's Italic: Œ, Š, Ž), is a Western text
        // font: read as a symbol font, those letters could not be typed.
        if (pages == 0x80000000u && !HasSymbolMap(f->face) && MapsLatinLetter(f->face) &&
            MapsWesternLetterPastLatin1(f->face))
            pages = 1u << 0;
        // A font without a Latin letter that names a Latin page beside another script's (GFS
        // Didot Classic: Greek letters alone, Western and Greek pages) takes that script's page:
        // through the Latin one it would draw no letter at all.
        if ((pages & kLatinPages) && (pages & kOtherScriptPages) && !MapsLatinLetter(f->face))
            pages &= ~kLatinPages;
        return (LONG)pages;
    }
    default: return 0;
    }
}

void KvFontEngine::RemoveFont(SHORT fontId)
{
    for (auto it = m_types.begin(); it != m_types.end();) {
        if (it->second.font == fontId) {
            if (m_currentType == it->first)
                m_currentType = -1;
            it = m_types.erase(it);
        } else {
            ++it;
        }
    }
    m_fonts.erase(fontId);
    m_current = Current{};
}

void KvFontEngine::RemoveAllFonts()
{
    m_types.clear();
    m_currentType = -1;
    m_fonts.clear();
    m_current = Current{};
}

SHORT KvFontEngine::NewType(const Type& t)
{
    for (auto& [id, existing] : m_types)
        if (existing.font == t.font && existing.value == t.value && memcmp(existing.m, t.m, sizeof t.m) == 0 &&
            memcmp(existing.p, t.p, sizeof t.p) == 0)
            return id;
    for (SHORT id = 0; id < SHRT_MAX; ++id)
        if (!m_types.count(id)) {
            m_types[id] = t;
            return id;
        }
    return -1;
}

SHORT KvFontEngine::TypeAdd(SHORT fontId, SHORT p2, SHORT p3, SHORT p1, SHORT p4, SHORT p5, SHORT p6)
{
    Font* f = FindFont(fontId);
    if (!f)
        return -1;
    Type t{};
    t.font = fontId;
    t.value = p1;
    SHORT p[7] = {0, p1, p2, p3, p4, p5, p6};
    memcpy(t.p, p, sizeof p);
    if (p6 < 0) {
        t.m[0] = -(double)p2 / p6;
        t.m[3] = -(double)p3 / p6;
        t.m[1] = -(double)p4 / p6;
        t.m[2] = -(double)p5 / p6;
    } else {
        // p2 and p3 are the pixel width and height of the em.
        const double em = f->face->units_per_EM ? f->face->units_per_EM : 1000;
        t.m[0] = p2 / em;
        t.m[3] = p3 / em;
    }
    return NewType(t);
}

SHORT KvFontEngine::TypeTransform(SHORT fontId, const double m[4], SHORT value)
{
    if (!FindFont(fontId))
        return -1;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(m[i]))
            return -1;
    Type t{};
    t.font = fontId;
    t.value = value;
    memcpy(t.m, m, sizeof t.m);
    // The parameters of a matrix type: the elements over a common negative divisor, as fine as the
    // largest element leaves room for in 16 bits.
    double big = std::max({1.0, std::fabs(m[0]), std::fabs(m[1]), std::fabs(m[2]), std::fabs(m[3])});
    double q = std::floor(32767.0 / big);
    t.p[1] = value;
    t.p[2] = ClampShort(m[0] * q);
    t.p[3] = ClampShort(m[3] * q);
    t.p[4] = ClampShort(m[1] * q);
    t.p[5] = ClampShort(m[2] * q);
    t.p[6] = (SHORT)-q;
    return NewType(t);
}

int KvFontEngine::TypeSelect(SHORT typeId)
{
    if (!FindType(typeId))
        return 0;
    m_currentType = typeId;
    return 1;
}

int KvFontEngine::TypeGet(SHORT typeId, SHORT* font, SHORT* p2, SHORT* p3, SHORT* p1, SHORT* p4, SHORT* p5,
                          SHORT* p6)
{
    const Type* t = FindType(typeId);
    if (!t)
        return 0;
    *font = t->font;
    *p1 = t->p[1];
    *p2 = t->p[2];
    *p3 = t->p[3];
    *p4 = t->p[4];
    *p5 = t->p[5];
    *p6 = t->p[6];
    return 1;
}

void KvFontEngine::TypeRemove(SHORT typeId)
{
    m_types.erase(typeId);
    if (m_currentType == typeId)
        m_currentType = -1;
    m_current = Current{};
}

void KvFontEngine::TypeRemoveAll()
{
    m_types.clear();
    m_currentType = -1;
    m_current = Current{};
}

unsigned KvFontEngine::GlyphIndex(const Font& f, USHORT code) const
{
    std::unique_ptr<uint32_t[]>& page = f.indexPages[code >> 8];
    if (page && page[code & 0xFF] != Font::kNoIndex)
        return page[code & 0xFF];
    FT_UInt index = FT_Get_Char_Index(f.face, code);
    if (!index && code < 0x100 && f.face->charmap && f.face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
        index = FT_Get_Char_Index(f.face, 0xF000u | code);
    // A symbol font whose only map is a Unicode one keeps its characters at their bytes there
    // (Wine's Symbol), as a Type 1 symbol font's own encoding does: a symbol byte, 0xF000 + byte,
    // is looked for at the byte itself.
    if (!index && code >= 0xF000 && code <= 0xF0FF && f.face->charmap &&
        (f.face->charmap->encoding == FT_ENCODING_UNICODE || f.face->charmap->encoding == FT_ENCODING_ADOBE_CUSTOM))
        index = FT_Get_Char_Index(f.face, code & 0xFFu);
    if (!page) {
        page.reset(new (std::nothrow) uint32_t[256]);
        if (!page)
            return index;
        std::fill(page.get(), page.get() + 256, Font::kNoIndex);
    }
    page[code & 0xFF] = (uint32_t)index;
    return index;
}

bool KvFontEngine::LoadDesign(const Font& f, unsigned glyph) const
{
    if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0)
        return false;
    return f.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
           !KvMeasureOutline(f.face->glyph->outline, f.face->units_per_EM).Refused();
}

KvFontEngine::OutlineSize KvFontEngine::RefusedOutline(SHORT fontId, USHORT code)
{
    const Font* f = FindFont(fontId);
    const unsigned glyph = f ? GlyphIndex(*f, code) : 0;
    if (!glyph || FT_Load_Glyph(f->face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
        f->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return OutlineSize{};
    const OutlineSize size = KvMeasureOutline(f->face->glyph->outline, f->face->units_per_EM);
    return size.Refused() ? size : OutlineSize{};
}

const KvFontEngine::Glyph* KvFontEngine::GetGlyph(Font& f, unsigned index)
{
    if (!index)
        return nullptr;
    auto it = f.glyphs.find(index);
    if (it != f.glyphs.end())
        return it->second.ok ? &it->second : nullptr;
    if (f.glyphs.size() >= kGlyphCacheLimit)
        f.glyphs.clear();
    Glyph& g = f.glyphs[index];
    if (!LoadDesign(f, index))
        return nullptr;
    FT_GlyphSlot slot = f.face->glyph;
    g.advance = slot->advance.x;
    if (slot->outline.n_points > 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        g.box = {box.xMin, box.yMin, box.xMax, box.yMax};
        // The advance and the box stay those of the outline in design units.
        DesignSink sink{&g};
        bool touched = false;
        if (LoadTransformedComponentsExactly(f.face, index, slot->outline.n_points, slot->outline.n_contours, &touched))
            sink.unit = 128;
        else if (touched && !LoadDesign(f, index))
            return nullptr;
        slot = f.face->glyph;
        if (FT_Outline_Decompose(&slot->outline, &kOutlineFuncs, &sink) != 0)
            return nullptr;
        sink.DropClosingLine();
    }
    g.metrics[0] = ClampShort((double)g.box.xMin);
    g.metrics[1] = ClampShort((double)g.box.yMin);
    g.metrics[2] = ClampShort((double)g.box.xMax);
    g.metrics[3] = ClampShort((double)g.box.yMax);
    g.metrics[4] = ClampShort((double)g.advance);
    g.ok = true;
    return &g;
}

SHORT KvFontEngine::CharGetMetrics(SHORT fontId, USHORT code, KvDrawGlyphMetrics** out)
{
    if (out)
        *out = nullptr;
    Font* f = FindFont(fontId);
    if (!f)
        return -1;
    const Glyph* g = GetGlyph(*f, GlyphIndex(*f, code));
    if (!g)
        return 0;
    m_metrics.reserved = 0;
    m_metrics.left = g->metrics[0];
    m_metrics.top = g->metrics[1];
    m_metrics.right = g->metrics[2];
    m_metrics.bottom = g->metrics[3];
    m_metrics.advance = g->metrics[4];
    if (out)
        *out = &m_metrics;
    return 1;
}

SHORT KvFontEngine::GlyphGetOutline(USHORT code, SHORT capacity, BYTE* types, double* x, double* y,
                                    KvDrawOutlineRecord* rec)
{
    if (rec)
        *rec = KvDrawOutlineRecord{};
    const Type* t = FindType(m_currentType);
    Font* f = t ? FindFont(t->font) : nullptr;
    const Glyph* g = f ? GetGlyph(*f, GlyphIndex(*f, code)) : nullptr;
    if (!g)
        return 0;
    const size_t n = g->types.size();
    if (n > SHRT_MAX)
        return 0;  // more than the int16 count can carry: no outline rather than a wrong one
    if ((long)n > capacity)
        return (SHORT)(1 - (long)n);
    const double m0 = t->m[0], m1 = t->m[1], m2 = t->m[2], m3 = t->m[3];
    for (size_t i = 0; i < n; ++i) {
        const double X = (double)g->x[i], Y = (double)g->y[i];
        types[i] = g->types[i];
        x[i] = m0 * X + m1 * Y;
        y[i] = -(m2 * X + m3 * Y);
    }
    return (SHORT)n;
}

double KvFontEngine::TextMeasure(SHORT typeId, const char16_t* text, size_t n, KvDrawTextBox* box, LONG extra)
{
    const Type* t = FindType(typeId == -1 ? m_currentType : typeId);
    Font* f = t ? FindFont(t->font) : nullptr;
    if (box)
        *box = KvDrawTextBox{0, 0, -1, -1};
    if (!f)
        return 0;
    double pen = 0, l = 1e300, tp = 1e300, r = -1e300, b = -1e300;
    for (size_t i = 0; i < n && text[i]; ++i) {
        const Glyph* g = GetGlyph(*f, GlyphIndex(*f, text[i]));
        if (!g)
            continue;
        if (!g->types.empty()) {
            const auto& cb = g->box;
            const double xs[2] = {pen + cb.xMin, pen + cb.xMax}, ys[2] = {(double)cb.yMin, (double)cb.yMax};
            for (double X : xs)
                for (double Y : ys) {
                    double ox = m_horizontalScale * (t->m[0] * X + t->m[1] * Y), oy = -(t->m[2] * X + t->m[3] * Y);
                    l = std::min(l, ox), r = std::max(r, ox), tp = std::min(tp, oy), b = std::max(b, oy);
                }
        }
        pen += (double)g->advance + extra;
    }
    if (box && r >= l)
        *box = KvDrawTextBox{(LONG)std::floor(l), (LONG)std::floor(tp), (LONG)std::ceil(r), (LONG)std::ceil(b)};
    return pen * t->m[0] * m_horizontalScale;
}

KvDrawTextBox KvFontEngine::GlyphGetBox(USHORT code, LONG x, LONG y)
{
    char16_t text[1] = {(char16_t)code};
    KvDrawTextBox box;
    TextMeasure(-1, text, 1, &box);
    if (box.right >= box.left)
        box = KvDrawTextBox{box.left + x, box.top + y, box.right + x, box.bottom + y};
    return box;
}

bool KvFontEngine::SetHorizontalScale(double factor)
{
    if (!(factor > 0.0) || !std::isfinite(factor))
        return false;
    m_horizontalScale = factor;
    return true;
}

void KvFontEngine::OutputSetTarget(const KvDrawSurfaceRecord* surface, SHORT x0, SHORT y0, SHORT x1, SHORT y1)
{
    const SHORT clip[4] = {x0, y0, x1, y1};
    OutputSetSurface(surface, false, clip);
}

bool KvFontEngine::SetRenderValue(double value)
{
    if (!(value > 0.0) || !std::isfinite(value))
        return false;
    m_curved = value != 1.0;
    for (int c = 0; c < 256; ++c)
        m_curve[c] = (BYTE)std::clamp(std::lround(255.0 * std::pow(c / 255.0, 1.0 / value)), 0L, 255L);
    return true;
}

SHORT KvFontEngine::StyleAdd(SHORT effect, SHORT parameter, SHORT transparency, BYTE r, BYTE g, BYTE b)
{
    for (SHORT id = 0; id < SHRT_MAX; ++id)
        if (!m_styles.count(id)) {
            m_styles[id] = Style{effect, parameter, transparency, r, g, b};
            return id;
        }
    return -1;
}

int KvFontEngine::StyleSelect(SHORT id)
{
    if (!m_styles.count(id))
        return 0;
    m_currentStyle = id;
    return 1;
}

int KvFontEngine::StyleGet(SHORT id, SHORT* effect, SHORT* parameter, SHORT* transparency, BYTE* r, BYTE* g,
                           BYTE* b)
{
    auto it = m_styles.find(id);
    if (it == m_styles.end())
        return 0;
    const Style& s = it->second;
    *effect = s.effect, *parameter = s.parameter, *transparency = s.transparency;
    *r = s.r, *g = s.g, *b = s.b;
    return 1;
}

void KvFontEngine::StyleRemove(SHORT id)
{
    m_styles.erase(id);
    if (m_currentStyle == id)
        m_currentStyle = -1;
}

void KvFontEngine::StyleRemoveAll()
{
    m_styles.clear();
    m_currentStyle = -1;
}

int KvFontEngine::OutputSetSize(SHORT width, SHORT height, SHORT depth)
{
    if (width <= 0 || height <= 0 || (depth != 8 && depth != 0))
        return 0;
    m_outWidth = width, m_outHeight = height, m_outDepth = depth;
    return 1;
}

void KvFontEngine::OutputSetSurface(const KvDrawSurfaceRecord* surface, bool inked, const SHORT* clip)
{
    m_surface = surface ? *surface : KvDrawSurfaceRecord{};
    m_surfaceInked = inked;
    for (int i = 0; i < 4; ++i)
        m_clip[i] = clip ? clip[i] : 0;
}
