// The font engine's own record of a font and the helpers its files share: the engine is
// written in one file for each of its jobs (KvFontEngine.cpp: the font and type registries;
// KvFontFileCheck.cpp: which files are fonts; KvFontNameCache.cpp: the names kept on disk;
// KvGlyphPlacement.cpp: an outline's points placed on the output; KvFontCoverage.cpp: coverage
// rendered and painted; KvFontDrawCache.cpp: drawing through the glyph mask cache). Not for use
// outside the engine.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "KvText/KvFontEngine.h"
#include "KvText/KvGlyphMaskCache.h"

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

namespace KvFontEngineShared {

// KvFontFileCheck.cpp
bool SfntTablesInFile(const std::string& native, long long fileSize, long face);
bool KindAccepted(const char* kind, SHORT value);
bool FormatAccepted(FT_Face face, SHORT value);
FT_Face OpenFile(FT_Library lib, const char* path, long index);

// KvFontNameCache.cpp
std::string NameString(FT_Face face);

// KvGlyphPlacement.cpp
void OutlineExtent(const FT_Vector* points, size_t n, FT_Pos* box);
void PlaceTerms(const double* terms, size_t n, double x, double y, double height, FT_Vector* out, FT_Pos* box);
bool TermsExtent(const KvPlacedTerms& t, double x, double y, double height, FT_Pos* box);
void PlaceTermsFrom(const double* terms, size_t n, double x, double y, double height, FT_Pos ox, FT_Pos oy,
                    FT_Vector* out);

}  // namespace KvFontEngineShared
