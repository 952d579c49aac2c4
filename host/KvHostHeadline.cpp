#include "host/KvHostHeadline.h"

#include "KvText/KvDraw.h"
#include "KvText/KvFontEngine.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextFontChoice.h"
#include "KvText/KvTextFontMan.h"
#include "KvUtil2/KvFontconfig.h"
#include "platform/win32/KvWinCodePage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

// One character (one or two UTF-16 units) in the code page; false when the page lacks it (no
// near look-alike stands in for it).
bool Encode(UINT page, const WCHAR* units, int count, std::string& out)
{
    if (page == CP_SYMBOL) {
        // Symbol fonts map byte b to U+F000 | b; the byte itself is what the user types for it.
        char byte = 0;
        BOOL usedDefault = FALSE;
        if (count != 1 || WideCharToMultiByte(CP_SYMBOL, 0, units, 1, &byte, 1, nullptr, &usedDefault) != 1 ||
            usedDefault)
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

std::string PageName(LONG codePage)
{
    return codePage == 0 ? std::string("1252") : std::to_string(codePage);
}

// A character for a message: "H" (U+0048).
std::string QuotedCharacter(uint32_t c)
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

// A character as the user typed it, for a message: "H" (U+0048). A symbol font's U+F000 | b is
// typed as b.
std::string CharacterName(uint32_t c, LONG codePage)
{
    if (codePage == (LONG)CP_SYMBOL && c >= 0xF000 && c <= 0xF0FF)
        c &= 0xFF;
    return QuotedCharacter(c);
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

// The first few characters the font has no glyph for, and how many more there are.
std::string CharacterNames(const KvHostHeadlineFont& font)
{
    return CharacterNames(font.missingGlyphs, font.codePage);
}

bool IsTooComplex(const KvHostHeadlineFont& font, uint32_t c)
{
    return std::find_if(font.tooComplex.begin(), font.tooComplex.end(), [c](const KvHostHeadlineFont::TooComplex& r) {
               return r.character == c;
           }) != font.tooComplex.end();
}

// Why the font's too complex letters are refused: the points, crossings and ems of the most
// complex, and the bounds.
std::string TooComplexReason(const KvHostHeadlineFont& font)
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

// An engine and font list of the host's own: the plug-in's start the same way, from the same
// folders and the same name cache, and choose the same fonts.
class HostFontList {
public:
    HostFontList() : m_draw(new KvDraw)
    {
        const LONG setting = 65000;
        m_draw->InitEngineEx(setting, nullptr);
        if (!m_draw->HasEngine())
            return;
        KvInterfacePtr<IKvUnknown> made(KvTextFontMan::Create(
            reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(m_draw)))));
        if (made && made->QueryInterface(IID_IKvTextFontMan, &m_man) && m_man)
            m_man->AddSystemFontFolder();
    }
    ~HostFontList()
    {
        m_man = KvInterfacePtr<IKvTextFontMan>();
        m_draw->DestroyEngine();
        m_draw->Release();
    }
    HostFontList(const HostFontList&) = delete;
    HostFontList& operator=(const HostFontList&) = delete;

    // The font the plug-in chooses for the family and style, with the headline's characters it
    // has no glyph for.
    KvHostHeadlineFont Find(const std::string& family, LONG style,
                            const std::function<std::string(const KvHostHeadlineFont&)>& headline)
    {
        KvHostHeadlineFont found;
        if (!m_man)
            return found;
        KvTextFontChoice choice = KvChooseTextFont(m_man.Get(), family.c_str(), style);
        // The code page is read from the font's file when it loads.
        if (!choice.font || !choice.font->Reload())
            return found;
        found.family = choice.font->GetFamilyName();
        found.style = choice.font->GetStyleName();
        found.codePage = choice.font->GetCodePage(0);
        if (headline) {
            for (char16_t c : KvHostHeadlineCharacters(headline(found), found.codePage)) {
                if (KvTextFont::NeedsNoGlyph(c))
                    continue;
                // A glyph draws ink only where its outline has an area: a font may map a letter
                // to an empty glyph (the space's), which draws nothing whatever the map says.
                KvDrawGlyphMetrics* metrics = nullptr;
                m_draw->GetCharMetrics(choice.font->GetId(), (SHORT)c, &metrics);
                const bool ink = metrics && metrics->right > metrics->left && metrics->bottom > metrics->top;
                if (ink)
                    found.someGlyph = true;
                else if (std::find(found.missingGlyphs.begin(), found.missingGlyphs.end(), c) ==
                         found.missingGlyphs.end()) {
                    found.missingGlyphs.push_back(c);
                    found.inkless += metrics != nullptr;
                    // The engine refuses a glyph of too many points as one the font lacks.
                    const KvFontEngine::OutlineSize size = m_draw->GetEngine()->RefusedOutline(choice.font->GetId(), c);
                    if (size.Refused())
                        found.tooComplex.push_back({c, size});
                }
            }
        }
        choice.font->Unload();
        return found;
    }

private:
    KvDraw* m_draw;
    KvInterfacePtr<IKvTextFontMan> m_man;
};

// At most this many of fontconfig's families are tried in the plug-in's own way.
constexpr size_t kFamiliesTried = 6;

}  // namespace

KvHostHeadlineFont KvFindHostHeadlineFont(const std::string& family, LONG style,
                                          const std::function<std::string(const KvHostHeadlineFont&)>& headline)
{
    HostFontList fonts;
    return fonts.Find(family, style, headline);
}

std::string KvHostFamilyWithGlyphs(const KvHostHeadlineFont& font, LONG style)
{
    // A symbol font's characters are its own: no other family has them.
    if (font.missingGlyphs.empty() || font.codePage == (LONG)CP_SYMBOL)
        return std::string();
    std::string typed;
    for (uint32_t c : font.missingGlyphs)
        typed += Utf8Of(c);
    const std::vector<std::string> families = KvFontconfigFamiliesWith(font.family.c_str(), font.missingGlyphs);
    if (families.empty())
        return std::string();
    // fontconfig's families as the plug-in would take them: the font it chooses for the name must
    // report a code page that holds the characters, and have their glyphs.
    HostFontList fonts;
    size_t tried = 0;
    for (const std::string& family : families) {
        if (family == font.family)
            continue;
        if (tried++ == kFamiliesTried)
            break;
        bool held = true;
        const KvHostHeadlineFont found = fonts.Find(family, style, [&](const KvHostHeadlineFont& chosen) {
            std::string bytes, error;
            held = KvHostHeadlineBytes(typed, chosen, bytes, error);
            return bytes;
        });
        if (held && found.family == family && found.missingGlyphs.empty() && found.someGlyph)
            return family;
    }
    return std::string();
}

std::string KvHostNoGlyphError(const KvHostHeadlineFont& font, const std::string& family)
{
    if (font.someGlyph || font.missingGlyphs.empty())
        return std::string();
    const std::string suggested =
        family.empty() ? std::string() : "; the installed family \"" + family + "\" has them (--font \"" + family + "\")";
    if (font.tooComplex.size() == font.missingGlyphs.size())
        return "the font \"" + font.family + "\" refuses every one of the headline's characters, " +
               CharacterNames(font) + ": " + TooComplexReason(font) + "; nothing would be drawn" + suggested;
    std::string refused;
    if (!font.tooComplex.empty()) {
        std::vector<uint32_t> named;
        for (const auto& r : font.tooComplex)
            named.push_back(r.character);
        refused = "; it refuses " + CharacterNames(named, font.codePage) + ": " + TooComplexReason(font);
    }
    return "the font \"" + font.family + "\" " +
           (font.inkless ? "draws none of the headline's characters (" : "has a glyph for none of the headline's characters (") +
           CharacterNames(font) + "): nothing would be drawn" + refused + suggested;
}

bool KvHostHeadlineBytes(const std::string& utf8, const KvHostHeadlineFont& font, std::string& bytes,
                         std::string& error)
{
    bytes.clear();
    if (utf8.empty())
        return true;
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), nullptr, 0);
    if (units <= 0) {
        error = "--text is not UTF-8 text";
        return false;
    }
    std::vector<WCHAR> wide((size_t)units);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), (int)utf8.size(), wide.data(), units);
    // The characters are counted first: a headline the field cannot hold is told at once.
    size_t characters = 0;
    for (int i = 0; i < units; ++i)
        characters += !(wide[(size_t)i] >= 0xDC00 && wide[(size_t)i] <= 0xDFFF);
    if (characters > kKvHostHeadlineLimit) {
        error = "--text has " + std::to_string(characters) + " characters; a headline holds at most " +
                std::to_string(kKvHostHeadlineLimit);
        return false;
    }
    const UINT page = font.codePage == 0 ? CP_ACP : (UINT)font.codePage;
    std::string missing;
    int missingCount = 0;
    for (int i = 0; i < units;) {
        const bool pair = wide[(size_t)i] >= 0xD800 && wide[(size_t)i] <= 0xDBFF && i + 1 < units;
        const int count = pair ? 2 : 1;
        if (!Encode(page, &wide[(size_t)i], count, bytes)) {
            const uint32_t c = pair ? 0x10000u + ((uint32_t)(wide[(size_t)i] - 0xD800) << 10) +
                                          (uint32_t)(wide[(size_t)i + 1] - 0xDC00)
                                    : (uint32_t)wide[(size_t)i];
            const std::string named = QuotedCharacter(c);
            if (missing.find(named) == std::string::npos && ++missingCount <= 8)
                missing += (missing.empty() ? "" : ", ") + named;
        }
        i += count;
    }
    if (!missing.empty()) {
        const std::string fontName =
            font.family.empty() ? std::string("the font") : "the font \"" + font.family + "\"";
        error = "--text: " + fontName + " has code page " + PageName(font.codePage) + ", which cannot hold " +
                missing + (missingCount > 8 ? " and more" : "") + " (see the README on fonts for other scripts)";
        return false;
    }
    if (bytes.size() > kKvHostHeadlineLimit) {
        error = "--text takes " + std::to_string(bytes.size()) + " bytes in code page " + PageName(font.codePage) +
                "; a headline holds at most " + std::to_string(kKvHostHeadlineLimit);
        return false;
    }
    return true;
}

std::u16string KvHostHeadlineCharacters(const std::string& bytes, LONG codePage)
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

std::string KvHostMissingGlyphsNote(const KvHostHeadlineFont& font)
{
    if (font.missingGlyphs.empty())
        return std::string();
    std::vector<uint32_t> lacked, refused;
    for (uint32_t c : font.missingGlyphs)
        (IsTooComplex(font, c) ? refused : lacked).push_back(c);
    const std::string named = "the font \"" + font.family + "\" ";
    std::string note;
    if (!lacked.empty())
        note = named + (font.inkless ? "draws nothing for " : "has no glyph for ") +
               CharacterNames(lacked, font.codePage) + "; " + (lacked.size() == 1 ? "it was" : "they were") +
               " not drawn";
    if (!refused.empty())
        note += (note.empty() ? "" : "\n") + named + "refuses " + CharacterNames(refused, font.codePage) + ": " +
                TooComplexReason(font) + "; " + (refused.size() == 1 ? "it was" : "they were") + " not drawn";
    return note;
}
