// What a font draws of a headline's characters, and the sentences that tell what it does not
// draw: the command line's lines and the dialog's note say the same, from here.
#pragma once

#include "KvText/KvOutlineBounds.h"
#include "KvText/KvTextInterfaces.h"
#include "platform/win32/KvWinCodePage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A font as it was chosen for a headline, with the headline's characters it does not draw.
struct KvHeadlineGlyphs {
    std::string family;  // empty when no font is installed
    std::string style;
    std::string file;  // the font's file, as the folder scan reached it
    LONG codePage = 0;  // 0: the font names none (the Western page); 42: a symbol font
    // The headline's characters the font has no glyph for, each once and in the headline's
    // order (blanks, which draw no glyph, are not counted); only when the headline was given.
    // Characters whose glyph has no outline to fill (an empty glyph where a letter should be)
    // are among them: they draw nothing either.
    std::vector<uint32_t> missingGlyphs;
    // How many of missingGlyphs have a glyph, an empty one.
    size_t inkless = 0;
    // Those of missingGlyphs whose glyph is refused for an outline that runs further, or crosses
    // itself more often, than a letter may (KvText/KvOutlineBounds.h), with what it costs; in the
    // headline's order.
    struct TooComplex {
        uint32_t character;
        KvOutlineCost cost;
    };
    std::vector<TooComplex> tooComplex;
    // The headline's characters whose glyph is lines only (KvTextFont::DrawsLinesOnly), each
    // once and in the headline's order: drawn by an effect that strokes the letters' outlines,
    // by no other; they are not among missingGlyphs.
    std::vector<uint32_t> linesOnly;
    // Some character of the headline that needs a glyph has one that draws ink, or lines.
    bool someGlyph = false;

    // The font draws not one of the characters that need a glyph, and some do.
    bool DrawsNothing() const { return !someGlyph && !missingGlyphs.empty(); }
};

// The loaded font's family, style and code page, with no characters looked at yet.
KvHeadlineGlyphs KvHeadlineFontOf(IKvTextFont* font);
// Looks up the characters among the loaded font's glyphs, adding to `glyphs` those it does not
// draw and those it draws as lines only (and setting someGlyph when it draws one).
void KvLookUpHeadlineGlyphs(IKvTextFont* font, const std::u16string& characters, KvHeadlineGlyphs& glyphs);

// The characters the filter draws for headline bytes of the code page: a symbol font's byte b
// stands for U+F000 | b.
std::u16string KvHeadlineCharacters(const std::string& bytes, LONG codePage);
// One character (one or two UTF-16 units) appended in the code page's bytes (CP_SYMBOL: the
// byte a symbol font maps to U+F000 | b); false when the page lacks it (no near look-alike stands
// in for it).
bool KvHeadlineCharacterBytes(UINT page, const WCHAR* units, int count, std::string& out);
// A character for a message: "H" (U+0048).
std::string KvQuotedCharacter(uint32_t c);

// An installed family, other than the font's, in which the filter draws every character the font
// has no glyph for: among those fontconfig finds to have them, the first whose font, as the
// filter chooses it from `fonts` for the style word, reports a code page that holds them (in at
// most byteLimit bytes) and has their glyphs. Empty when there is none (or no fontconfig). The
// font list is asked for only when fontconfig names a family to try; fonts it loads to look at
// are unloaded again, those already loaded stay.
std::string KvHeadlineFamilyWithGlyphs(const std::function<IKvTextFontMan*()>& fonts, const KvHeadlineGlyphs& font,
                                       LONG style, size_t byteLimit);

// The sentence that tells that the font draws none of the headline's characters, so that nothing
// would be drawn, naming them and the family found for them (when not empty) followed by
// `howToChoose` (how the reader picks it); empty when some character is drawn or none needs a
// glyph. It starts in lower case and has no full stop.
std::string KvHeadlineNothingDrawn(const KvHeadlineGlyphs& font, const std::string& family,
                                   const std::string& howToChoose);
// The lines that tell which characters are not drawn for want of glyphs, and which for an outline
// too complex to draw with what it costs and the bounds (the first few of each), and in which font:
// "they were not drawn" after a run, "they are not drawn" of the picture shown. Empty when every
// one has its glyph. Each line starts in lower case and has no full stop.
std::string KvHeadlineNotDrawn(const KvHeadlineGlyphs& font, bool afterTheRun);
