#include "KvText/KvFontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H
#include FT_FONT_FORMATS_H
#include FT_STROKER_H

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <string_view>
#include <unordered_map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

#include "KvUtil2/KvCacheText.h"
#include "KvUtil2/KvCpu.h"
#include "KvText/KvGlyphCoverage.h"
#include "KvText/KvGlyphMaskCache.h"
#include "platform/gdi/KvGdiFontFile.h"
#include "platform/win32/KvWinPath.h"

// A glyph's design outline with each point carried through a type's matrix and the engine's
// horizontal scale, so that placing it with its pen at zero only adds the position: the same
// operations, in the same order, as placing the design points afresh.
struct KvPlacedTerms {
    std::shared_ptr<const KvGlyphOutline> design;
    double m[4] = {0, 0, 0, 0}, hs = 0;
    // Per point -hs * (m0 X + m1 Y), then m2 X + m3 Y, both times 64: scaling by a power of two
    // commutes with the rounding of the sums and differences the placing takes them through.
    std::vector<double> xy;
    // The terms' least and greatest x and y; finite: every term is a finite number.
    double low[2] = {0, 0}, high[2] = {0, 0};
    bool finite = false;
    bool valid = false;
};

struct KvFontEngine::Font {
    FT_Face face = nullptr;
    std::vector<FT_Byte> memory;  // the bytes of a font added from memory: FreeType reads them in place
    std::string name;             // "full|family|style|count|alt..."
    std::unordered_map<unsigned, Glyph> glyphs;  // design outlines and metrics already read
    KvGlyphMaskCache masks;                      // outlines as loaded and masks as drawn
    std::unordered_map<unsigned, KvPlacedTerms> placed;  // per glyph drawn, its terms for the last type
    // The entries of placed met last, by the glyph's low bits: most glyphs of text are a few.
    static constexpr unsigned kRecent = 256;
    struct Recent {
        unsigned glyph;
        KvPlacedTerms* terms;
    } recent[kRecent];
    Font() { ForgetRecent(); }
    void ForgetRecent()
    {
        for (Recent& r : recent)
            r = {UINT_MAX, nullptr};
    }
    // The glyph index of each character code looked up, in pages of 256 codes; kNoIndex where
    // a code was not looked up yet. The character map is chosen once, when the font is added.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFFu;
    mutable std::unique_ptr<uint32_t[]> indexPages[256];
    KvDrawFontInfo info{};
    LONG mapped = 0;
    SHORT value = 0;
    ~Font()
    {
        if (face)
            FT_Done_Face(face);
    }
};

namespace {

bool g_failNextStart = false;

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

std::string NameString(FT_Face face)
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

// True when every table that the font file's directory lists lies inside the file. FreeType
// opens an sfnt font (TrueType, OpenType, a collection's first face) from its directory and
// reads the tables only when they are needed, so a file cut short after them still opens, gives
// its names and then draws nothing: such a file is no font.
bool SfntTablesInFile(const std::string& native, long long fileSize)
{
    FILE* f = KvOpenRegularFileStream(native);
    if (!f)
        return false;
    auto u32 = [](const unsigned char* p) {
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
    };
    unsigned char head[12];
    bool ok = fread(head, 1, sizeof head, f) == sizeof head;
    uint32_t directory = 0;
    if (ok && memcmp(head, "ttcf", 4) == 0) {
        unsigned char first[4];
        ok = u32(head + 8) > 0 && fread(first, 1, 4, f) == 4;
        directory = ok ? u32(first) : 0;
        ok = ok && fseek(f, (long)directory, SEEK_SET) == 0 && fread(head, 1, sizeof head, f) == sizeof head;
    }
    const uint32_t version = ok ? u32(head) : 0;
    if (ok && version != 0x00010000u && memcmp(head, "OTTO", 4) != 0 && memcmp(head, "true", 4) != 0) {
        fclose(f);
        return true;  // not an sfnt file (Type 1): FreeType read the whole of it as it opened
    }
    const unsigned tables = ok ? (unsigned)(head[4] << 8 | head[5]) : 0;
    for (unsigned i = 0; ok && i < tables; ++i) {
        unsigned char record[16];
        ok = fread(record, 1, sizeof record, f) == sizeof record &&
             (long long)u32(record + 8) + (long long)u32(record + 12) <= fileSize;
    }
    fclose(f);
    return ok && tables > 0;
}

bool KindAccepted(const char* kind, SHORT value)
{
    if (!kind)
        return false;
    if (value == -2)
        return strcmp(kind, "Type 1") == 0;
    if (value == -3 || value == 1 || value == 4)
        return strcmp(kind, "TrueType") == 0 || strcmp(kind, "CFF") == 0;
    return false;
}

bool FormatAccepted(FT_Face face, SHORT value)
{
    return KindAccepted(FT_Get_Font_Format(face), value);
}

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

FT_Face OpenFile(FT_Library lib, const char* path)
{
    if (!path || !*path)
        return nullptr;
    // FreeType's own open would wait for ever on a named pipe put in a font's place.
    FT_Face face = nullptr;
    if (KvOpenFontFace(lib, KvOpenablePath(path), 0, &face) != 0)
        return nullptr;
    return face;
}

// Walks FreeType's outline into a glyph's design points. The closing line back to a contour's
// first point is left out: the polygon closes every contour that starts with a move.
struct DesignSink {
    KvFontEngine::Glyph* g;
    long start = -1;

    void Put(BYTE type, const FT_Vector* v)
    {
        g->types.push_back(type);
        g->x.push_back(v->x);
        g->y.push_back(v->y);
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
                                        0, 0};

// RoundHalfAway for a finite v well inside the range of a long. The fraction d (exact, of v's
// sign) is a half or more away from zero exactly when 2d truncates to 1 or -1: no branch on it,
// which glyph positions would keep mispredicting.
inline long RoundHalfAwayNear(double v)
{
    const long t = (long)v;
    const double d = v - (double)t;
    return t + (long)(d + d);
}

// std::lround for the clamped coordinates the engine places (|v| well below 2^62): the nearest
// integer, halves away from zero, without the library call.
inline long RoundHalfAway(double v)
{
    if (!(std::fabs(v) < 4e18))
        return std::lround(v);  // NaN and the far out: as the library has it
    return RoundHalfAwayNear(v);
}

// The extent (x0, y0, x1, y1) of n > 0 points.
void OutlineExtent(const FT_Vector* points, size_t n, FT_Pos* box)
{
    FT_Pos minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (size_t k = 1; k < n; ++k) {
        const FT_Pos px = points[k].x, py = points[k].y;
        minX = px < minX ? px : minX, maxX = px > maxX ? px : maxX;
        minY = py < minY ? py : minY, maxY = py > maxY ? py : maxY;
    }
    box[0] = minX, box[1] = minY, box[2] = maxX, box[3] = maxY;
}

// Points placed from their kept terms (-tx, ty per point): x + tx and height - (y - ty), each
// clamped to a million pixels, in 26.6 rounded half away from zero; what PlaceOutline computes
// from the design point.
// box (x0, y0, x1, y1) gets the points' extent.
void PlaceTerms(const double* terms, size_t n, double x, double y, double height, FT_Vector* out, FT_Pos* box)
{
#if defined(__SSE2__)
    // Lanes (x, y): x - (-tx) is x + tx, and 0 - u with its sign flipped is u, both exactly.
    const __m128d base = _mm_set_pd(y, x), edge = _mm_set_pd(height, 0.0), flip = _mm_set_pd(0.0, -0.0);
    const __m128d lo = _mm_set1_pd(-1e6), hi = _mm_set1_pd(1e6), scale = _mm_set1_pd(64.0);
    const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5), one = _mm_set1_pd(1.0);
    __m128d odd = _mm_setzero_pd(), least = _mm_set1_pd(1e300), most = _mm_set1_pd(-1e300);
    for (size_t k = 0; k < n; ++k) {
        const __m128d u = _mm_sub_pd(base, _mm_loadu_pd(terms + 2 * k));
        const __m128d v = _mm_xor_pd(_mm_sub_pd(edge, u), flip);
        odd = _mm_or_pd(odd, _mm_cmpunord_pd(v, v));
        const __m128d r = _mm_mul_pd(_mm_min_pd(_mm_max_pd(v, lo), hi), scale);
        const __m128d whole = _mm_cvtepi32_pd(_mm_cvttpd_epi32(r));
        const __m128d d = _mm_sub_pd(r, whole);
        const __m128d near = _mm_sub_pd(_mm_add_pd(whole, _mm_and_pd(_mm_cmpge_pd(d, half), one)),
                                        _mm_and_pd(_mm_cmple_pd(d, minusHalf), one));
        least = _mm_min_pd(least, near), most = _mm_max_pd(most, near);
        const __m128i both = _mm_cvttpd_epi32(near);
        out[k].x = _mm_cvtsi128_si32(both);
        out[k].y = _mm_cvtsi128_si32(_mm_shuffle_epi32(both, 1));
    }
    if (_mm_movemask_pd(odd) == 0) {
        const __m128i low = _mm_cvttpd_epi32(least), high = _mm_cvttpd_epi32(most);
        box[0] = _mm_cvtsi128_si32(low), box[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(low, 1));
        box[2] = _mm_cvtsi128_si32(high), box[3] = _mm_cvtsi128_si32(_mm_shuffle_epi32(high, 1));
        return;
    }
#endif
    // Not a number somewhere: the library's rounding of it.
    for (size_t k = 0; k < n; ++k) {
        const double ox = x - terms[2 * k], oy = y - terms[2 * k + 1];
        out[k].x = (FT_Pos)RoundHalfAway(std::clamp(ox, -1e6, 1e6) * 64);
        out[k].y = (FT_Pos)RoundHalfAway(std::clamp(height - oy, -1e6, 1e6) * 64);
    }
    OutlineExtent(out, n, box);
}

// The extent (x0, y0, x1, y1) of the points PlaceTerms gives, from the terms' extremes alone:
// x - tx and height - (y - ty) are monotonic in their term, and so are the scaling and rounding
// after them. False when a point might reach the clamp or a value is no finite number; then
// only PlaceTerms gives the points.
bool TermsExtent(const KvPlacedTerms& t, double x, double y, double height, FT_Pos* box)
{
    if (!t.finite || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(height))
        return false;
    const double x0 = x - t.high[0], x1 = x - t.low[0];
    const double y0 = height - (y - t.low[1]), y1 = height - (y - t.high[1]);
    if (!(x0 >= -1e6 && x1 <= 1e6 && y0 >= -1e6 && y1 <= 1e6))
        return false;
    box[0] = (FT_Pos)RoundHalfAwayNear(x0 * 64), box[1] = (FT_Pos)RoundHalfAwayNear(y0 * 64);
    box[2] = (FT_Pos)RoundHalfAwayNear(x1 * 64), box[3] = (FT_Pos)RoundHalfAwayNear(y1 * 64);
    return true;
}

// PlaceTerms for points TermsExtent found within the clamp, less (ox, oy) in 26.6: the points
// as they are rendered in a box whose corner is there.
void PlaceTermsFromNarrow(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                          FT_Vector* out)
{
#if defined(__SSE2__)
    static_assert(sizeof(FT_Vector) == 16 && sizeof(FT_Pos) == 8, "two 64-bit coordinates a point");
    const __m128d base = _mm_set_pd(y, x), edge = _mm_set_pd(height, 0.0), flip = _mm_set_pd(0.0, -0.0);
    const __m128d scale = _mm_set1_pd(64.0);
    const __m128i origin = _mm_set_epi32(0, 0, (int)oy, (int)ox);
    for (size_t k = 0; k < n; ++k) {
        const __m128d u = _mm_sub_pd(base, _mm_loadu_pd(terms + 2 * k));
        const __m128d r = _mm_mul_pd(_mm_xor_pd(_mm_sub_pd(edge, u), flip), scale);
        // Half away from zero: the whole part toward zero, and one more away from zero when
        // the fraction d (exact, of r's sign) is a half or more, which is when 2d truncates to 1.
        const __m128i whole = _mm_cvttpd_epi32(r);
        const __m128d d = _mm_sub_pd(r, _mm_cvtepi32_pd(whole));
        const __m128i near = _mm_sub_epi32(_mm_add_epi32(whole, _mm_cvttpd_epi32(_mm_add_pd(d, d))), origin);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi32(near, _mm_srai_epi32(near, 31)));
    }
#else
    for (size_t k = 0; k < n; ++k) {
        out[k].x = (FT_Pos)RoundHalfAway((x - terms[2 * k]) * 64) - ox;
        out[k].y = (FT_Pos)RoundHalfAway((height - (y - terms[2 * k + 1])) * 64) - oy;
    }
#endif
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KV_PLACE_WIDE 1
#pragma GCC push_options
#pragma GCC target("avx2")
// PlaceTermsFromNarrow two points a step where KvCpu's wide level allows AVX2: the same
// operations on the same doubles, four lanes at a time.
void PlaceTermsFromWide(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                        FT_Vector* out)
{
    const __m256d base = _mm256_set_pd(y, x, y, x), edge = _mm256_set_pd(height, 0.0, height, 0.0);
    const __m256d flip = _mm256_set_pd(0.0, -0.0, 0.0, -0.0), scale = _mm256_set1_pd(64.0);
    const __m128i origin = _mm_set_epi32((int)oy, (int)ox, (int)oy, (int)ox);
    size_t k = 0;
    for (; k + 2 <= n; k += 2) {
        const __m256d u = _mm256_sub_pd(base, _mm256_loadu_pd(terms + 2 * k));
        const __m256d r = _mm256_mul_pd(_mm256_xor_pd(_mm256_sub_pd(edge, u), flip), scale);
        const __m128i whole = _mm256_cvttpd_epi32(r);
        const __m256d d = _mm256_sub_pd(r, _mm256_cvtepi32_pd(whole));
        const __m128i near = _mm_sub_epi32(_mm_add_epi32(whole, _mm256_cvttpd_epi32(_mm256_add_pd(d, d))), origin);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_cvtepi32_epi64(near));
    }
    if (k < n)
        PlaceTermsFromNarrow(terms + 2 * k, n - k, x, y, height, ox, oy, out + k);
}
#pragma GCC pop_options
#endif

void PlaceTermsFrom(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                    FT_Vector* out)
{
#if defined(KV_PLACE_WIDE)
    if (KvCpuRunsAvx2()) {
        PlaceTermsFromWide(terms, n, x, y, height, ox, oy, out);
        return;
    }
#endif
    PlaceTermsFromNarrow(terms, n, x, y, height, ox, oy, out);
}

SHORT ClampShort(double v)
{
    v = std::round(v);
    return (SHORT)std::clamp(v, -32767.0, 32767.0);
}

// Coverage spans into the 8-bit surface; overlapping glyphs keep the larger coverage.
struct SpanTarget {
    KvDrawSurfaceRecord* s;
    bool inked;
    const LONG* clip;  // x0, y0, x1, y1; null for the whole surface
    bool aliased;
};
void PaintSpans(int y, int count, const FT_Span* spans, void* user)
{
    const SpanTarget* target = static_cast<SpanTarget*>(user);
    KvDrawSurfaceRecord* s = target->s;
    int row = s->height - 1 - y;
    if (row < 0 || row >= s->height)
        return;
    const LONG* c = target->clip;
    if (c && (row < c[1] || row >= c[3]))
        return;
    BYTE* line = s->bits + (ptrdiff_t)row * s->pitch;
    const int left = c ? std::max<int>(0, c[0]) : 0, right = c ? std::min<int>(s->width, c[2]) : s->width;
    const FT_Span* end = spans + count;
    if (target->aliased) {
        for (; spans < end; ++spans) {
            const int x0 = std::max<int>(spans->x, left), x1 = std::min<int>(spans->x + spans->len, right);
            const BYTE coverage = spans->coverage >= 128 ? 255 : 0;
            if (target->inked)
                for (int xx = x0; xx < x1; ++xx)
                    line[xx] = std::min<BYTE>(line[xx], (BYTE)(255 - coverage));
            else
                for (int xx = x0; xx < x1; ++xx)
                    line[xx] = std::max<BYTE>(line[xx], coverage);
        }
        return;
    }
    // Most spans of small text are a pixel long: the edges of the letters.
    if (target->inked) {
        for (; spans < end; ++spans) {
            const int x0 = spans->x, x1 = x0 + spans->len;
            const BYTE value = (BYTE)(255 - spans->coverage);
            if (x0 >= left && x1 <= right) {
                BYTE* p = line + x0;
                if (spans->len == 1) {
                    *p = *p < value ? *p : value;
                    continue;
                }
                for (BYTE* q = p + spans->len; p < q; ++p)
                    *p = *p < value ? *p : value;
                continue;
            }
            for (int xx = std::max(x0, left), e = std::min(x1, right); xx < e; ++xx)
                line[xx] = std::min<BYTE>(line[xx], value);
        }
    } else {
        for (; spans < end; ++spans) {
            const BYTE coverage = spans->coverage;
            for (int xx = std::max<int>(spans->x, left), e = std::min<int>(spans->x + spans->len, right); xx < e; ++xx)
                line[xx] = std::max<BYTE>(line[xx], coverage);
        }
    }
}

}  // namespace

void KvFontEngine::FailNextStartForTesting(bool fail)
{
    g_failNextStart = fail;
}

std::unique_ptr<KvFontEngine> KvFontEngine::Create(LONG, int* error)
{
    std::unique_ptr<KvFontEngine> e(new KvFontEngine);
    int rc = g_failNextStart ? FT_Err_Out_Of_Memory : FT_Init_FreeType(&e->m_lib);
    g_failNextStart = false;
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

SHORT KvFontEngine::AddFont(SHORT value, const char* path, SHORT)
{
    FT_Face face = OpenFile(m_lib, path);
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
                            faceIndex, &f->face);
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
        if (!os2 || os2->version == 0xFFFF || os2->version < 1)
            return 0;
        return (LONG)(item == 2 ? os2->ulCodePageRange1 : os2->ulCodePageRange2);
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

// The first line of the name cache.
const char kNameCacheVersion[] = "lumvero font-names 2\n";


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
    // whole of it is read at every start. A cache of another version (an older one took files
    // cut short for fonts) is read again from the files.
    const std::string_view all(bytes);
    if (all.substr(0, sizeof kNameCacheVersion - 1) != kNameCacheVersion)
        return;
    std::vector<std::string_view> f;
    std::string path, record;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        KvTabFields(all.substr(start, end - start), f);
        start = end + 1;
        // path, size, modified, kind, scalable, name string, then id:record pairs
        NameEntry e;
        if (f.size() < 6 || !KvUnhexText(f[0], path) || !KvUnhexText(f[3], e.kind) || !KvUnhexText(f[5], e.name))
            continue;
        std::from_chars(f[1].data(), f[1].data() + f[1].size(), e.size);
        std::from_chars(f[2].data(), f[2].data() + f[2].size(), e.modified);
        e.scalable = f[4] == "1";
        e.ok = !e.kind.empty();
        bool good = true;
        for (size_t k = 6; k < f.size() && good; ++k) {
            size_t colon = f[k].find(':');
            good = colon != std::string_view::npos && KvUnhexText(f[k].substr(colon + 1), record);
            if (good) {
                int id = 0;
                std::from_chars(f[k].data(), f[k].data() + colon, id);
                e.records[id] = record;
            }
        }
        if (good)
            m_names.insert_or_assign(std::move(path), std::move(e));
    }
}

bool KvFontEngine::SaveNameCache()
{
    if (!m_namesDirty || m_cachePath.empty())
        return false;
    std::string text = kNameCacheVersion;
    for (const auto& [path, e] : m_names) {
        text += KvHexText(path) + "\t" + std::to_string(e.size) + "\t" + std::to_string(e.modified) + "\t" + KvHexText(e.kind) +
                "\t" + (e.scalable ? "1" : "0") + "\t" + KvHexText(e.name);
        for (const auto& [id, record] : e.records) {
            text += '\t';
            text += std::to_string(id);
            text += ':';
            text += KvHexText(record);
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
    const long long modified = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    auto it = m_names.find(native);
    if (it != m_names.end() && it->second.size == (long long)st.st_size && it->second.modified == modified)
        return RememberScanAnswer(path, &it->second);
    // Read once: the kind, the name string and the name records the font asks for next.
    NameEntry e;
    e.size = (long long)st.st_size;
    e.modified = modified;
    FT_Face face = nullptr;
    if (KvOpenFontFace(m_lib, native, 0, &face) == 0) {
        const char* kind = FT_Get_Font_Format(face);
        e.kind = kind ? kind : "";
        if (FT_IS_SFNT(face) && !SfntTablesInFile(native, e.size))
            e.kind.clear();  // cut short: kept in the cache as no font
        e.scalable = FT_IS_SCALABLE(face);
        e.ok = !e.kind.empty();
        e.name = NameString(face);
        for (int id : kCachedNameIds) {
            char record[512];
            int n = NameRecord(face, 3, 1, 0x409, id, record, sizeof record);
            if (n > 0)
                e.records[id] = std::string(record, n - 1);
        }
        FT_Done_Face(face);
    }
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

int KvFontEngine::FontFileGetName(SHORT format, const char* path, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    const NameEntry* e = Names(path);
    if (!e || !e->ok || !e->scalable || !KindAccepted(e->kind.c_str(), (SHORT)-format))
        return 0;
    size_t n = std::min<size_t>(e->name.size(), (size_t)size - 1);
    memcpy(buffer, e->name.data(), n);
    buffer[n] = 0;
    return 1;
}

int KvFontEngine::FontFileGetNameString(const char* path, int platform, int encoding, int language, int nameId,
                                        char* buffer, int size)
{
    if (platform == 3 && encoding == 1 && language == 0x409 &&
        std::find(std::begin(kCachedNameIds), std::end(kCachedNameIds), nameId) != std::end(kCachedNameIds)) {
        const NameEntry* e = Names(path);
        if (!e || !e->ok)
            return 0;
        auto it = e->records.find(nameId);
        if (it == e->records.end())
            return 0;
        memcpy(buffer, it->second.data(), std::min<size_t>(it->second.size(), (size_t)size));
        return 1;
    }
    FT_Face face = OpenFile(m_lib, path);
    if (!face)
        return 0;
    int rc = NameRecord(face, platform, encoding, language, nameId, buffer, size) > 0 ? 1 : 0;
    FT_Done_Face(face);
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
    return f.face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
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
        DesignSink sink{&g};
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

double KvFontEngine::TextDraw(double x, double y, SHORT typeId, const char16_t* text, size_t n, LONG extra)
{
    if (typeId != -1)
        TypeSelect(typeId);
    const Type* t = FindType(m_currentType);
    Font* f = t ? FindFont(t->font) : nullptr;
    if (!f)
        return 0;
    double pen = 0;
    const bool cached = m_maskCache && t->value <= 0 && m_surface.bits && m_surface.width > 0 && m_surface.height > 0;
    for (size_t i = 0; i < n && text[i]; ++i) {
        unsigned glyph = GlyphIndex(*f, text[i]);
        if (!glyph)
            continue;
        if (cached) {
            long advance = 0;
            if (DrawCached(*f, *t, glyph, pen, x, y, &advance))
                pen += (double)advance + extra;
            continue;
        }
        if (!LoadDesign(*f, glyph))
            continue;
        if (m_surface.bits && m_surface.width > 0 && m_surface.height > 0) {
            FT_Outline& o = f->face->glyph->outline;
            PlaceOutline(&o, *t, pen, x, y, m_surface.height);
            RasterOutline(&o, *t, &m_surface, m_surfaceInked, m_clip[2] > m_clip[0] ? m_clip : nullptr);
        }
        pen += (double)f->face->glyph->advance.x + extra;
    }
    return pen * t->m[0] * m_horizontalScale;
}

size_t KvFontEngine::GetMaskCount(SHORT fontId) const
{
    Font* f = FindFont(fontId);
    return f ? f->masks.GetMaskCount() : 0;
}

size_t KvFontEngine::GetMaskBytes(SHORT fontId) const
{
    Font* f = FindFont(fontId);
    return f ? f->masks.GetMaskBytes() : 0;
}

bool KvFontEngine::DrawCached(Font& f, const Type& t, unsigned glyph, double pen, double x, double y, long* advance)
{
    KvPlacedTerms* found = f.recent[glyph & (Font::kRecent - 1)].glyph == glyph ? f.recent[glyph & (Font::kRecent - 1)].terms
                                                                              : nullptr;
    if (!found) {
        if (f.placed.size() >= KvGlyphMaskCache::kOutlineLimit && !f.placed.count(glyph)) {
            f.placed.clear();
            f.ForgetRecent();
        }
        found = &f.placed[glyph];
        f.recent[glyph & (Font::kRecent - 1)] = {glyph, found};
    }
    KvPlacedTerms& terms = *found;
    if (!terms.design) {
        terms.design = f.masks.FindOutline(glyph);
        if (!terms.design) {
            auto read = std::make_shared<KvGlyphOutline>();
            if (LoadDesign(f, glyph)) {
                const FT_GlyphSlot slot = f.face->glyph;
                const FT_Outline& o = slot->outline;
                read->ok = true;
                read->advance = slot->advance.x;
                read->flags = o.flags;
                read->x.resize((size_t)o.n_points);
                read->y.resize((size_t)o.n_points);
                for (int k = 0; k < o.n_points; ++k)
                    read->x[(size_t)k] = o.points[k].x, read->y[(size_t)k] = o.points[k].y;
                read->tags.assign(o.tags, o.tags + o.n_points);
                read->contours.assign(o.contours, o.contours + o.n_contours);
            }
            terms.design = read;
            f.masks.KeepOutline(glyph, terms.design);
        }
    }
    const KvGlyphOutline* design = terms.design.get();
    if (!design->ok)
        return false;
    *advance = design->advance;
    const size_t n = design->x.size();
    if (n == 0)
        return true;
    // The outline placed exactly as a glyph loaded afresh would be.
    // Scratch kept from glyph to glyph: grown, never shrunk (a shrink and regrowth would clear
    // the points again for each glyph).
    thread_local std::vector<FT_Vector> points;
    thread_local std::vector<long> relative;
    if (points.size() < n)
        points.resize(n);
    FT_Outline o{};
    o.n_points = (short)n;
    o.n_contours = (short)design->contours.size();
    o.points = points.data();
    o.tags = const_cast<char*>(design->tags.data());
    o.contours = const_cast<short*>(design->contours.data());
    o.flags = design->flags;
    const double hs = m_horizontalScale, height = (double)m_surface.height;
    FT_Pos extent[4];
    // Placed from its terms, a plain glyph's extent comes first, and its points are placed once
    // they are known to need no clamp, straight at the corner of the box they are rendered in.
    bool deferred = false;
    if (pen == 0.0) {
        // PlaceOutline's arithmetic with the terms that do not depend on the position kept.
        if (!terms.valid || terms.hs != hs || std::memcmp(terms.m, t.m, sizeof terms.m) != 0) {
            terms.xy.resize(2 * n);
            bool finite = true;
            for (size_t k = 0; k < n; ++k) {
                const double X = (double)design->x[k], Y = (double)design->y[k];
                const double tx = -(hs * (t.m[0] * X + t.m[1] * Y)), ty = t.m[2] * X + t.m[3] * Y;
                terms.xy[2 * k] = tx;
                terms.xy[2 * k + 1] = ty;
                finite = finite && std::isfinite(tx) && std::isfinite(ty);
                terms.low[0] = k ? std::min(terms.low[0], tx) : tx, terms.high[0] = k ? std::max(terms.high[0], tx) : tx;
                terms.low[1] = k ? std::min(terms.low[1], ty) : ty, terms.high[1] = k ? std::max(terms.high[1], ty) : ty;
            }
            terms.finite = finite;
            std::memcpy(terms.m, t.m, sizeof terms.m);
            terms.hs = hs;
            terms.valid = true;
        }
        deferred = t.value == 0 && TermsExtent(terms, x, y, height, extent);
        if (!deferred) {
            PlaceTerms(terms.xy.data(), n, x, y, height, points.data(), extent);
            if (t.value < 0) {
                FT_Outline_Embolden(&o, (FT_Pos)std::lround(-t.value * 64 / 100.0));
                OutlineExtent(points.data(), n, extent);
            }
        }
    } else {
        for (size_t k = 0; k < n; ++k)
            points[k] = FT_Vector{design->x[k], design->y[k]};
        PlaceOutline(&o, t, pen, x, y, m_surface.height);
        OutlineExtent(points.data(), n, extent);
    }
    // The points with (ox, oy) whole pixels taken off.
    auto place = [&](long ox, long oy) {
        if (deferred) {
            PlaceTermsFrom(terms.xy.data(), n, x, y, height, ox * 64, oy * 64, points.data());
        } else if (ox || oy) {
            for (size_t k = 0; k < n; ++k)
                points[k].x -= ox * 64, points[k].y -= oy * 64;
        }
    };
    const LONG* clip = m_clip[2] > m_clip[0] ? m_clip : nullptr;
    // The pixels the glyph can touch: the rasteriser's cells are the pixels its points and the
    // segments between them pass through, from the one holding the lowest point to the one holding
    // the highest (a point on a pixel's edge lies in the pixel beyond it, a cell that holds no
    // area but may end a span).
    const FT_Pos minX = extent[0], minY = extent[1], maxX = extent[2], maxY = extent[3];
    const long left = (long)(minX >> 6), right = (long)(maxX >> 6) + 1;
    const long bottom = (long)(minY >> 6), top = (long)(maxY >> 6) + 1;
    // FreeType folds what lies beyond the output's edge into its edge pixels: a glyph that
    // crosses an edge is rendered in place, as are glyphs too large to keep and those of a
    // font whose glyphs seldom meet at the same place within whole pixels.
    if (left < 0 || bottom < 0 || right > m_surface.width || top > m_surface.height || right - left > 1024 ||
        top - bottom > 1024) {
        place(0, 0);
        const long box[4] = {left, bottom, right, top};
        RasterOutline(&o, t, &m_surface, m_surfaceInked, clip, box);
        return true;
    }
    if (!f.masks.ShouldProbe()) {
        // Rendered into coverage of the glyph's own box and painted from there, as a mask the
        // cache keeps is: the outline moved by whole pixels has the same coverage, moved.
        thread_local KvGlyphMask scratch;
        scratch.left = left, scratch.bottom = bottom, scratch.width = right - left, scratch.height = top - bottom;
        scratch.pitch = scratch.width <= 16 ? 16 : scratch.width;
        const size_t bytes = (size_t)scratch.pitch * (size_t)scratch.height;
        if (scratch.coverage.size() < bytes)
            scratch.coverage.resize(bytes);
        std::memset(scratch.coverage.data(), 0, bytes);
        place(left, bottom);
        RasterCoverage(&o, scratch);
        KvGlyphMaskCache::Paint(scratch, 0, 0, m_surface, m_surfaceInked, clip, m_rasterMode == 0);
        return true;
    }
    place(0, 0);
    // The points from the whole pixel below and left of the first one.
    const FT_Pos ax = points[0].x >> 6, ay = points[0].y >> 6;
    if (relative.size() < 2 * n)
        relative.resize(2 * n);
    long* rx = relative.data();
    long* ry = rx + n;
    for (size_t k = 0; k < n; ++k)
        rx[k] = points[k].x - ax * 64, ry[k] = points[k].y - ay * 64;
    std::shared_ptr<const KvGlyphMask> mask = f.masks.FindMask(glyph, t.value, rx, ry, n);
    if (!mask) {
        auto made = std::make_shared<KvGlyphMask>();
        made->left = left - ax, made->bottom = bottom - ay, made->width = right - left, made->height = top - bottom;
        made->coverage.assign((size_t)made->width * (size_t)made->height, 0);
        for (size_t k = 0; k < n; ++k)
            points[k] = FT_Vector{rx[k] - made->left * 64, ry[k] - made->bottom * 64};
        // The mask holds the coverage itself: the raster mode applies when it is painted.
        RasterCoverage(&o, *made);
        mask = made;
        f.masks.KeepMask(glyph, t.value, rx, ry, n, mask);
    }
    KvGlyphMaskCache::Paint(*mask, ax, ay, m_surface, m_surfaceInked, clip, m_rasterMode == 0);
    return true;
}

void KvFontEngine::PlaceOutline(void* outline, const Type& t, double pen, double x, double y, LONG height)
{
    FT_Outline& o = *static_cast<FT_Outline*>(outline);
    // Design units to 26.6 output pixels, y up from the surface's bottom row; the horizontal
    // scale widens about the pen position.
    const double hs = m_horizontalScale;
    for (int k = 0; k < o.n_points; ++k) {
        double X = o.points[k].x + pen, Y = o.points[k].y;
        double ox = x + hs * (t.m[0] * X + t.m[1] * Y), oy = y - (t.m[2] * X + t.m[3] * Y);
        o.points[k].x = (FT_Pos)RoundHalfAway(std::clamp(ox, -1e6, 1e6) * 64);
        o.points[k].y = (FT_Pos)RoundHalfAway(std::clamp(height - oy, -1e6, 1e6) * 64);
    }
    if (t.value < 0)
        FT_Outline_Embolden(&o, (FT_Pos)std::lround(-t.value * 64 / 100.0));
}

void KvFontEngine::RasterCoverage(void* outline, KvGlyphMask& mask)
{
    FT_Outline& o = *static_cast<FT_Outline*>(outline);
    // What the walk does not take (large glyphs, or another FreeType): FreeType's own rendering.
    if (!KvOutlineCoverage(o, mask.coverage.data(), mask.width, mask.height, mask.Pitch()))
        KvFreeTypeCoverage(m_lib, o, mask.coverage.data(), mask.width, mask.height, mask.Pitch());
}

void KvFontEngine::RasterOutline(void* outline, const Type& t, KvDrawSurfaceRecord* surface, bool inked,
                                 const LONG* clip, const long* within)
{
    FT_Outline* o = static_cast<FT_Outline*>(outline);
    SpanTarget target{surface, inked, clip, m_rasterMode == 0};
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = PaintSpans;
    params.user = &target;
    params.clip_box = {0, 0, surface->width, surface->height};
    if (within && t.value <= 0) {
        // The rasteriser sweeps every row and column of its box: a box that holds the whole
        // outline, or all of it the output holds, gives the same coverage for less work.
        params.clip_box.xMin = std::max<FT_Pos>(0, within[0]);
        params.clip_box.yMin = std::max<FT_Pos>(0, within[1]);
        params.clip_box.xMax = std::min<FT_Pos>(surface->width, within[2]);
        params.clip_box.yMax = std::min<FT_Pos>(surface->height, within[3]);
        if (params.clip_box.xMax <= params.clip_box.xMin || params.clip_box.yMax <= params.clip_box.yMin)
            return;
    }
    if (t.value <= 0) {
        FT_Outline_Render(m_lib, o, &params);
        return;
    }
    // A positive effect value draws the glyph as its outline, stroked that wide.
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(m_lib, &stroker) != 0)
        return;
    FT_Stroker_Set(stroker, (FT_Fixed)std::lround(t.value * 64 / 200.0), FT_STROKER_LINECAP_ROUND,
                   FT_STROKER_LINEJOIN_ROUND, 0);
    FT_Outline stroked{};
    FT_UInt points = 0, contours = 0;
    if (FT_Stroker_ParseOutline(stroker, o, false) == 0 && FT_Stroker_GetCounts(stroker, &points, &contours) == 0 &&
        FT_Outline_New(m_lib, points, (FT_Int)contours, &stroked) == 0) {
        stroked.n_points = 0;
        stroked.n_contours = 0;
        FT_Stroker_Export(stroker, &stroked);
        FT_Outline_Render(m_lib, &stroked, &params);
        FT_Outline_Done(m_lib, &stroked);
    }
    FT_Stroker_Done(stroker);
}

bool KvFontEngine::RenderToBuffer(USHORT code, double x, double y, KvDrawBufferRecord* record)
{
    if (!record)
        return false;
    *record = KvDrawBufferRecord{};
    const Type* t = FindType(m_currentType);
    Font* f = t ? FindFont(t->font) : nullptr;
    if (!f)
        return false;
    const unsigned glyph = GlyphIndex(*f, code);
    if (!glyph || !LoadDesign(*f, glyph))
        return false;
    FT_Outline& o = f->face->glyph->outline;
    // Placed on an output whose bottom row is y = 0 of FreeType, then measured: the buffer
    // covers the control box grown by a pixel for the effect and the anti-aliasing.
    const LONG big = 1 << 16;
    PlaceOutline(&o, *t, 0.0, x, y, big);
    FT_BBox box;
    FT_Outline_Get_CBox(&o, &box);
    const LONG grow = 1 + (t->value > 0 ? (LONG)std::ceil(t->value / 200.0) : 0);
    const LONG left = (LONG)std::floor(box.xMin / 64.0) - grow, right = (LONG)std::ceil(box.xMax / 64.0) + grow;
    const LONG bottom = (LONG)std::floor(box.yMin / 64.0) - grow, top = (LONG)std::ceil(box.yMax / 64.0) + grow;
    const LONG width = right - left, height = top - bottom;
    if (box.xMax <= box.xMin || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    BYTE* bits = static_cast<BYTE*>(calloc((size_t)width * (size_t)height, 1));
    if (!bits)
        return false;
    FT_Outline_Translate(&o, -left * 64, -bottom * 64);
    KvDrawSurfaceRecord surface{bits, width, height, width};
    RasterOutline(&o, *t, &surface, false, nullptr);
    record->x = left;
    record->y = big - top;
    record->width = width;
    record->height = height;
    record->buffer = bits;
    record->size = width * height;
    return true;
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
    OutputSetSurface(surface, false);
    m_clip[0] = x0, m_clip[1] = y0, m_clip[2] = x1, m_clip[3] = y1;
}

int KvFontEngine::GlyphDraw(USHORT code, double x, double y)
{
    // Text runs draw their glyphs one by one: the cached path without the text loop around it.
    if (m_current.id != m_currentType || m_currentType == -1) {
        m_current = Current{};
        if (const Type* t = FindType(m_currentType))
            if (Font* f = FindFont(t->font))
                m_current = Current{m_currentType, t, f};
    }
    const Type* t = m_current.type;
    if (t && m_maskCache && t->value <= 0 && m_surface.bits && m_surface.width > 0 && m_surface.height > 0) {
        if (const unsigned glyph = GlyphIndex(*m_current.font, code)) {
            long advance = 0;
            DrawCached(*m_current.font, *t, glyph, 0.0, x, y, &advance);
        }
        return 1;
    }
    char16_t text[1] = {(char16_t)code};
    TextDraw(x, y, -1, text, 1);
    return 1;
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

void KvFontEngine::OutputSetSurface(const KvDrawSurfaceRecord* surface, bool inked)
{
    m_surface = surface ? *surface : KvDrawSurfaceRecord{};
    m_surfaceInked = inked;
    m_clip[0] = m_clip[1] = m_clip[2] = m_clip[3] = 0;
}
