#include "KvText/KvHeadlineGlyphs.h"

#include "KvText/KvFontEngine.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextFontChoice.h"
#include "KvUtil2/KvFontconfig.h"
#include "platform/win32/KvWinPath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

std::string Utf8Of(uint32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += (char)c;
    } else if (c < 0x800) {
        s += (char)(0xC0 | c >> 6);
        s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += (char)(0xE0 | c >> 12);
        s += (char)(0x80 | (c >> 6 & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    } else {
        s += (char)(0xF0 | c >> 18);
        s += (char)(0x80 | (c >> 12 & 0x3F));
        s += (char)(0x80 | (c >> 6 & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    }
    return s;
}

// The byte of the symbol code page for a character: a symbol font's U+F000 | b, or b itself, which
// is what the user types for it. False for a character the page has no byte for.
bool SymbolByte(uint32_t c, char& byte)
{
    if (c > 0xFFFF)
        return false;
    const WCHAR unit = (WCHAR)c;
    BOOL usedDefault = FALSE;
    return WideCharToMultiByte(CP_SYMBOL, 0, &unit, 1, &byte, 1, nullptr, &usedDefault) == 1 && !usedDefault;
}

// A character as the user typed it, for a message: "H" (U+0048). A symbol font's character is
// typed as its byte of the symbol code page.
std::string CharacterName(uint32_t c, LONG codePage)
{
    char byte = 0;
    if (codePage == (LONG)CP_SYMBOL && SymbolByte(c, byte))
        c = (BYTE)byte;
    return KvQuotedCharacter(c);
}

// The first few of the characters, and how many more there are.
std::string CharacterNames(const std::vector<uint32_t>& characters, LONG codePage)
{
    constexpr size_t kNamed = 8;
    std::string named;
    for (size_t i = 0; i < characters.size() && i < kNamed; ++i) {
        if (i)
            named += ", ";
        named += CharacterName(characters[i], codePage);
    }
    if (characters.size() > kNamed)
        named += " and " + std::to_string(characters.size() - kNamed) + " more";
    return named;
}

bool IsTooComplex(const KvHeadlineGlyphs& font, uint32_t c)
{
    return std::find_if(font.tooComplex.begin(), font.tooComplex.end(), [c](const KvHeadlineGlyphs::TooComplex& r) {
               return r.character == c;
           }) != font.tooComplex.end();
}

// Why the font's too complex letters are refused: the points, crossings and ems of the most
// complex, and the bounds.
std::string TooComplexReason(const KvHeadlineGlyphs& font)
{
    long points = 0, crossings = 0;
    double ems = 0;
    bool uncounted = false, more = false;
    for (const auto& r : font.tooComplex) {
        points = std::max(points, r.cost.points), ems = std::max(ems, r.cost.ems);
        crossings = std::max(crossings, r.cost.crossings), uncounted = uncounted || r.cost.crossings < 0;
        // The count stops once the points and crossings pass the bound.
        more = more || (r.cost.crossings > 0 && r.cost.points + r.cost.crossings > kOutlineEventLimit);
    }
    const bool one = font.tooComplex.size() == 1;
    const char* upTo = one ? "" : "up to ";
    char figures[240];
    int n = std::snprintf(figures, sizeof figures, "%s%ld points", upTo, points);
    if (uncounted)
        n += std::snprintf(figures + n, sizeof figures - n, ", crossing %s too often to count",
                           one ? "itself" : "themselves");
    else if (crossings > 0)
        n += std::snprintf(figures + n, sizeof figures - n, ", crossing %s %s%ld times,", one ? "itself" : "themselves",
                           more ? "more than " : upTo, more ? crossings - 1 : crossings);
    std::snprintf(figures + n, sizeof figures - n, "%s running %s%.0f ems", uncounted ? "," : "", upTo, std::ceil(ems));
    char bounds[200];
    std::snprintf(bounds, sizeof bounds,
                  "where a letter may have at most %ld points and crossings together running at most %.0f ems",
                  kOutlineEventLimit, kOutlineEmLimit);
    return std::string(one ? "its outline is" : "their outlines are") + " too complex (" + figures + ", " + bounds +
           ")";
}

// The characters in the code page's bytes, as a headline of them would be stored: false when the
// page lacks one or they take more than byteLimit bytes.
bool HeadlineBytesOf(const std::vector<uint32_t>& characters, LONG codePage, size_t byteLimit, std::string& bytes)
{
    bytes.clear();
    const UINT page = codePage == 0 ? CP_ACP : (UINT)codePage;
    bool held = true;
    for (uint32_t c : characters) {
        WCHAR units[2];
        int count = 1;
        if (c >= 0xD800 && c <= 0xDFFF)
            return false;  // half a pair stands for no character
        if (c >= 0x10000) {
            units[0] = (WCHAR)(0xD800 + ((c - 0x10000) >> 10));
            units[1] = (WCHAR)(0xDC00 + ((c - 0x10000) & 0x3FF));
            count = 2;
        } else {
            units[0] = (WCHAR)c;
        }
        held &= KvHeadlineCharacterBytes(page, units, count, bytes);
    }
    return held && bytes.size() <= byteLimit;
}

// At most this many of fontconfig's families are tried in the filter's own way.
constexpr size_t kFamiliesTried = 6;

}  // namespace

std::string KvQuotedCharacter(uint32_t c)
{
    char code[16];
    snprintf(code, sizeof code, "U+%04X", (unsigned)c);
    std::string text = "\"";
    text += Utf8Of(c);
    text += "\" (";
    text += code;
    text += ')';
    return text;
}

bool KvHeadlineCharacterBytes(UINT page, const WCHAR* units, int count, std::string& out)
{
    if (page == CP_SYMBOL) {
        char byte = 0;
        if (count != 1 || !SymbolByte(units[0], byte))
            return false;
        out += byte;
        return true;
    }
    char bytes[4];
    const int n = KvCharacterBytes(page, units, count, bytes);
    if (n <= 0)
        return false;
    out.append(bytes, (size_t)n);
    return true;
}

std::u16string KvHeadlineCharacters(const std::string& bytes, LONG codePage)
{
    std::u16string out;
    if (bytes.empty())
        return out;
    const UINT page = codePage == 0 ? CP_ACP : (UINT)codePage;
    const int n = MultiByteToWideChar(page, 0, bytes.data(), (int)bytes.size(), nullptr, 0);
    if (n <= 0)
        return out;
    std::vector<WCHAR> wide((size_t)n);
    MultiByteToWideChar(page, 0, bytes.data(), (int)bytes.size(), wide.data(), n);
    out.assign(wide.begin(), wide.end());
    return out;
}

KvHeadlineGlyphs KvHeadlineFontOf(IKvTextFont* font)
{
    KvHeadlineGlyphs found;
    if (!font)
        return found;
    found.family = font->GetFamilyName();
    found.style = font->GetStyleName();
    found.file = KvOpenablePath(font->GetFileName());
    found.codePage = font->GetCodePage(0);
    return found;
}

void KvLookUpHeadlineGlyphs(IKvTextFont* font, const std::u16string& characters, KvHeadlineGlyphs& glyphs)
{
    auto* engineFont = dynamic_cast<KvTextFont*>(font);
    for (char16_t c : characters) {
        if (KvTextFont::NeedsNoGlyph(c))
            continue;
        // A glyph draws ink only where its outline has an area: a font may map a letter to an
        // empty glyph (the space's), which draws nothing whatever the map says.
        if (engineFont && engineFont->DrawsInk((SHORT)c)) {
            glyphs.someGlyph = true;
            continue;
        }
        if (std::find(glyphs.missingGlyphs.begin(), glyphs.missingGlyphs.end(), c) != glyphs.missingGlyphs.end() ||
            std::find(glyphs.linesOnly.begin(), glyphs.linesOnly.end(), c) != glyphs.linesOnly.end())
            continue;
        // A glyph of lines only is drawn where the effect strokes the letters: the headline is
        // not refused for it, and the note says which effects leave it out.
        KvOutlineCost refusedCost;
        if (engineFont && engineFont->DrawsLinesOnly((SHORT)c) && !engineFont->RefusedOutline(c, refusedCost)) {
            glyphs.linesOnly.push_back(c);
            glyphs.someGlyph = true;
            continue;
        }
        glyphs.missingGlyphs.push_back(c);
        glyphs.inkless += engineFont && engineFont->HasGlyph((SHORT)c);
        // The engine refuses a glyph of too many points as one the font lacks.
        KvOutlineCost cost;
        if (engineFont && engineFont->RefusedOutline(c, cost))
            glyphs.tooComplex.push_back({c, cost});
    }
}

std::string KvHeadlineFamilyWithGlyphs(const std::function<IKvTextFontMan*()>& fonts, const KvHeadlineGlyphs& font,
                                       LONG style, size_t byteLimit)
{
    // A symbol font's characters are its own: no other family has them.
    if (font.missingGlyphs.empty() || font.codePage == (LONG)CP_SYMBOL)
        return std::string();
    const std::vector<std::string> families = KvFontconfigFamiliesWith(font.family.c_str(), font.missingGlyphs);
    if (families.empty())
        return std::string();
    // fontconfig's families as the filter would take them: the font it chooses for the name must
    // report a code page that holds the characters, and have their glyphs.
    IKvTextFontMan* man = fonts();
    if (!man)
        return std::string();
    size_t tried = 0;
    for (const std::string& family : families) {
        if (family == font.family)
            continue;
        if (tried++ == kFamiliesTried)
            break;
        KvTextFontChoice choice = KvChooseTextFont(man, family.c_str(), style);
        if (!choice.font)
            continue;
        // The code page is read from the font's file when it loads.
        const bool loaded = choice.font->IsLoaded();
        if (!loaded && !choice.font->Reload())
            continue;
        KvHeadlineGlyphs found = KvHeadlineFontOf(choice.font.Get());
        std::string bytes;
        const bool held = HeadlineBytesOf(font.missingGlyphs, found.codePage, byteLimit, bytes);
        if (held)
            KvLookUpHeadlineGlyphs(choice.font.Get(), KvHeadlineCharacters(bytes, found.codePage), found);
        if (!loaded)
            choice.font->Unload();
        if (held && found.family == family && found.missingGlyphs.empty() && found.someGlyph)
            return family;
    }
    return std::string();
}

std::string KvHeadlineNothingDrawn(const KvHeadlineGlyphs& font, const std::string& family,
                                   const std::string& howToChoose)
{
    if (!font.DrawsNothing())
        return std::string();
    const std::string suggested =
        family.empty() ? std::string() : "; the installed family \"" + family + "\" has them" + howToChoose;
    const std::string named = CharacterNames(font.missingGlyphs, font.codePage);
    if (font.tooComplex.size() == font.missingGlyphs.size())
        return "the font \"" + font.family + "\" refuses every one of the headline's characters, " + named + ": " +
               TooComplexReason(font) + "; nothing would be drawn" + suggested;
    std::string refused;
    if (!font.tooComplex.empty()) {
        std::vector<uint32_t> complex;
        for (const auto& r : font.tooComplex)
            complex.push_back(r.character);
        refused = "; it refuses " + CharacterNames(complex, font.codePage) + ": " + TooComplexReason(font);
    }
    return "the font \"" + font.family + "\" " +
           (font.inkless ? "draws none of the headline's characters ("
                         : "has a glyph for none of the headline's characters (") +
           named + "): nothing would be drawn" + refused + suggested;
}

std::string KvHeadlineNotDrawn(const KvHeadlineGlyphs& font, bool afterTheRun)
{
    if (font.missingGlyphs.empty() && font.linesOnly.empty())
        return std::string();
    std::vector<uint32_t> lacked, refused;
    for (uint32_t c : font.missingGlyphs)
        (IsTooComplex(font, c) ? refused : lacked).push_back(c);
    const std::string named = "the font \"" + font.family + "\" ";
    const auto notDrawn = [afterTheRun](size_t count) {
        return std::string(count == 1 ? (afterTheRun ? "it was" : "it is") : (afterTheRun ? "they were" : "they are")) +
               " not drawn";
    };
    std::string note;
    if (!lacked.empty())
        note = named + (font.inkless ? "draws nothing for " : "has no glyph for ") +
               CharacterNames(lacked, font.codePage) + "; " + notDrawn(lacked.size());
    if (!refused.empty())
        note += (note.empty() ? "" : "\n") + named + "refuses " + CharacterNames(refused, font.codePage) + ": " +
                TooComplexReason(font) + "; " + notDrawn(refused.size());
    if (!font.linesOnly.empty()) {
        const char* them = font.linesOnly.size() == 1 ? "it" : "them";
        note += (note.empty() ? "" : "\n") + named + "draws only lines for " +
                CharacterNames(font.linesOnly, font.codePage) + ": effects that draw the letters' outlines draw " +
                them + ", effects that only fill the letters leave " + them + " out";
    }
    return note;
}
