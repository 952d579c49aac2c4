#include "host/KvHostHeadline.h"

#include "KvText/KvDraw.h"
#include "KvText/KvTextFontChoice.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextFontMan.h"
#include "KvUtil2/KvFontconfig.h"
#include "platform/win32/KvWinCodePage.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <strings.h>
#include <vector>

namespace {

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

    IKvTextFontMan* Man() const { return m_man.Get(); }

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
        found = KvHeadlineFontOf(choice.font.Get());
        if (headline)
            KvLookUpHeadlineGlyphs(choice.font.Get(), KvHeadlineCharacters(headline(found), found.codePage), found);
        choice.font->Unload();
        return found;
    }

private:
    KvDraw* m_draw;
    KvInterfacePtr<IKvTextFontMan> m_man;
};

}  // namespace

KvHostHeadlineFont KvFindHostHeadlineFont(const std::string& family, LONG style,
                                          const std::function<std::string(const KvHostHeadlineFont&)>& headline)
{
    HostFontList fonts;
    return fonts.Find(family, style, headline);
}

namespace {

// The face fontconfig lists under the family and style, as the font list files it: the family
// it is in there, with its own style name where fontconfig lists the style for it, else the style
// as asked (which the family then has no face of), and no style for none asked. Empty where
// fontconfig lists no such face whose file the list holds, and where `exact` asks for
// the style itself and the face does not list it.
KvHostFace ListedFace(IKvTextFontMan* man, const std::string& family, const std::string& style, bool exact,
                      bool* styleListed = nullptr)
{
    auto* list = dynamic_cast<KvTextFontMan*>(man);
    if (!list)
        return {};
    std::string filed;
    const auto held = [&](const KvFontconfigFace& f) {
        return list->FindFontOfFile(f.file, f.face | f.instance << 16, filed);
    };
    // A face whose file the list does not hold (a second copy of a font in another folder, of
    // which the list holds the first) is passed over for the next one fontconfig lists.
    const std::optional<KvFontconfigFace> face = KvFontconfigFaceOf(
        family.c_str(), style.c_str(), [&](const KvFontconfigFace& f) { return held(f) && !filed.empty(); });
    if (!face || (exact && !face->styleListed))
        return {};
    const KvInterfacePtr<IKvTextFont> font = held(*face);
    if (!font || filed.empty())
        return {};
    if (styleListed)
        *styleListed = face->styleListed;
    // A name that fontconfig lists for some faces of the family only (GFS Artemisia's Bold Italic
    // names itself "GFS Didot" too): a style it lists no face of under the name is drawn by the
    // face it lists, as fontconfig matches the name, not by the family's face of that style,
    // which is no face of the name at all.
    if (!exact && !face->styleListed) {
        const LONG word = KvTextFont::StyleWordOf(KvString(style.empty() ? "Regular" : style.c_str()));
        const KvTextFontChoice choice = KvChooseTextFont(man, filed.c_str(), word);
        const auto isChoice = [&](const KvFontconfigFace& f) {
            std::string other;
            return list->FindFontOfFile(f.file, f.face | f.instance << 16, other).Get() == choice.font.Get();
        };
        if (choice.font && choice.font.Get() != font.Get() &&
            !KvFontconfigFaceOf(family.c_str(), choice.font->GetStyleName(), isChoice))
            return {filed, std::string(font->GetStyleName()), style.empty() ? std::string() : style};
    }
    if (style.empty())
        return {filed, std::string()};
    return {filed, face->styleListed ? std::string(font->GetStyleName()) : style};
}

}  // namespace

namespace {

// The style's weight and slant in other words of the same meaning, the usual spelling first:
// "ExtraLight" and "UltraLight" for "Ultra Light", "Black" and "Heavy" for "Heavy", "Light
// Italic" for "Italic Light", "Bold" for "Bold 700".
std::vector<std::string> StyleSpellings(LONG word)
{
    static const char* const kWeights[][2] = {
        {nullptr, nullptr},   {"Thin", nullptr},   {"ExtraLight", "UltraLight"}, {"Light", nullptr},
        {"Regular", nullptr}, {"Medium", nullptr}, {"SemiBold", "DemiBold"},     {"Bold", nullptr},
        {"ExtraBold", "UltraBold"}, {"Black", "Heavy"},
    };
    const LONG weight = word & 0x0F;
    const char* slant = (word & 0x10) ? "Italic" : (word & 0x20) ? "Oblique" : nullptr;
    std::vector<std::string> out;
    if (weight < 1 || weight > 9)
        return out;
    for (const char* w : kWeights[weight])
        if (w)
            out.push_back(!slant ? std::string(w) : weight == 4 ? std::string(slant) : std::string(w) + " " + slant);
    return out;
}

KvHostFace FaceFamily(const std::string& family, const std::string& style, bool respell);

}  // namespace

KvHostFace KvHostFaceFamily(const std::string& family, const std::string& style)
{
    return FaceFamily(family, style, true);
}

namespace {

// What one call of FaceFamily asks, and the lookups its rules share.
struct FaceQuery {
    IKvTextFontMan* man;
    const std::string& family;
    const std::string& style;
    bool respell;  // try the weight and slant in other words where the style as typed finds no face
    // The weight with the slant that follows it, if any: "Black Italic" is "Black" and "Italic".
    std::string weight, slant;
    LONG word;  // the style's style word, 0 where it has none
    // The weight's families tried, each with the style to ask it for: the family and the whole
    // style in its Regular, then the family and the weight in the slant.
    KvHostFace weightTries[2];
    // A weight's family without the slant asked, kept by the rule that meets it: the answer where
    // no later rule finds better.
    KvHostFace lacking;

    FaceQuery(IKvTextFontMan* list, const std::string& f, const std::string& st, bool again)
        : man(list), family(f), style(st), respell(again), weight(st), slant("Regular")
    {
        for (const char* suffix : {" Italic", " Oblique"}) {
            const size_t n = strlen(suffix);
            if (style.size() > n && strcasecmp(style.c_str() + style.size() - n, suffix) == 0) {
                weight = style.substr(0, style.size() - n);
                slant = suffix + 1;
                break;
            }
        }
        word = style.empty() ? 0 : KvTextFont::StyleWordOf(KvString(style.c_str()), 0);
        weightTries[0] = {family + " " + style, "Regular"};
        weightTries[1] = {family + " " + weight, slant};
    }

    // The family of that name itself, not one the name stands in for: its name as the list
    // spells it, or empty.
    std::string Own(const std::string& name) const
    {
        KvInterfacePtr<IKvUnknown> found(man->FindFamily(name.c_str()));
        KvInterfacePtr<IKvTextFontFamilyMan> named;
        if (!found || !found->QueryInterface(IID_IKvTextFontFamilyMan, &named) || !named ||
            strcasecmp(named->GetName(), name.c_str()) != 0)
            return std::string();
        return std::string(named->GetName());
    }
    // The weight's family spelt as the style words read it, its blanks aside ("Vollkorn
    // ExtraBold" for "Vollkorn" and "Extra Bold").
    std::string Spelt(const std::string& name) const
    {
        const std::string key = KvTextFont::StyleNameKey(name.c_str());
        KvPosition pos = nullptr;
        for (KvInterfacePtr<IKvUnknown> item(man->GetFirst(pos)); item;
             item = KvInterfacePtr<IKvUnknown>(pos ? man->GetNext(pos) : nullptr)) {
            KvInterfacePtr<IKvTextFontFamilyMan> held;
            if (item->QueryInterface(IID_IKvTextFontFamilyMan, &held) && held &&
                KvTextFont::StyleNameKey(held->GetName()) == key)
                return std::string(held->GetName());
        }
        return std::string();
    }
    // The style to ask a weight's family for: the one tried where the family holds it, else its
    // face's own name of the style asked ("Mashq-Bold" holds its one face as "Bold"); empty where
    // it holds neither.
    std::string StyleIn(const std::string& face, const std::string& tried) const
    {
        for (const std::string& s : {tried, style}) {
            const LONG w = KvTextFont::StyleWordOf(KvString(s.c_str()));
            const KvTextFontChoice c = KvChooseTextFont(man, face.c_str(), w);
            if (c.font && c.font->GetStyleWord() == (SHORT)w)
                return s == tried ? tried : std::string(c.font->GetStyleName());
        }
        return std::string();
    }
    // A weight's family as the list names it, by its own name or its spelling; empty where none.
    std::string WeightFamilyNamed(const std::string& name) const
    {
        const std::string face = Own(name);
        return face.empty() ? Spelt(name) : face;
    }
    // A weight's family that holds the style asked: "RobotoBold" in its "Bold" for "Roboto" and
    // "Bold", "Inter Light" in its "Regular" for "Inter" and "Light". Empty where there is none.
    KvHostFace WeightFamily() const
    {
        for (const KvHostFace& tried : weightTries)
            if (const std::string face = WeightFamilyNamed(tried.family); !face.empty())
                if (std::string held = StyleIn(face, tried.style); !held.empty())
                    return {face, held};
        return {};
    }
    // Words beside the style words ("Condensed" in "Condensed Bold") name the family of the
    // family's name and those words, where it has a face of the style words: "IBM Plex Sans
    // Condensed" in "Bold", as "Condensed SemiBold" finds "IBM Plex Sans Condensed SemiBold".
    KvHostFace WidthFamily() const
    {
        std::vector<std::string> words;
        for (size_t at = 0; at < style.size();) {
            const size_t end = std::min(style.find(' ', at), style.size());
            if (end > at)
                words.push_back(style.substr(at, end - at));
            at = end + 1;
        }
        const auto styleWords = [](const std::string& w) {
            return KvTextFont::StyleNameIsStyleWords(KvString(w.c_str()));
        };
        std::string others, named;
        for (size_t i = 0; i < words.size(); ++i) {
            // A weight's word that a width follows is a part of the width ("Semi" of "Semi
            // Condensed Light").
            if (i + 1 < words.size() && KvTextFont::StyleWordOf(KvString(words[i].c_str()), 0) != 0 &&
                KvTextFont::StyleWordOf(KvString((words[i] + " " + words[i + 1]).c_str()), 0) == 0) {
                others += (others.empty() ? "" : " ") + words[i] + " " + words[i + 1];
                ++i;
                continue;
            }
            std::string& into = styleWords(words[i]) ? named : others;
            if (&into == &others && i + 1 < words.size() && styleWords(words[i] + " " + words[i + 1])) {
                named += (named.empty() ? "" : " ") + words[i] + " " + words[i + 1];
                ++i;
                continue;
            }
            into += (into.empty() ? "" : " ") + words[i];
        }
        if (others.empty() || named.empty())
            return {};
        if (const std::string face = WeightFamilyNamed(family + " " + others); !face.empty())
            if (std::string held = StyleIn(face, named); !held.empty())
                return {face, held};
        return {};
    }
};

// A rule's answer: the face (empty for none) where the rule decides, else nothing, and the next
// rule is asked.
using FaceAnswer = std::optional<KvHostFace>;

// A family the list files under other names (the face's first family name in its name table:
// "TeXGyreHeros" for fontconfig's "TeX Gyre Heros", "LM Roman 12" for "Latin Modern Roman" in its
// "12 Regular") is the face fontconfig lists under the name. But fontconfig may match the name to
// a face it lists in another style only (Roboto's Medium, which names itself "Roboto" beside
// "RobotoMedium", for "Roboto" in "Bold"), while the weight asked has a family of its own, named
// by the family and the style, that holds it ("RobotoBold", whose one face fontconfig lists under
// that name alone): that face is the one asked for.
FaceAnswer ListedUnderOtherNames(FaceQuery& q)
{
    if (!q.Own(q.family).empty())
        return std::nullopt;
    bool listed = false;
    KvHostFace face = ListedFace(q.man, q.family, q.style, false, &listed);
    if (face.family.empty())
        return std::nullopt;
    if (!listed && q.word != 0)
        if (KvHostFace held = q.WeightFamily(); !held.family.empty())
            return held;
    return face;
}

// No style asked: the family as it is.
FaceAnswer NoStyleAsked(FaceQuery& q)
{
    return q.style.empty() ? FaceAnswer(KvHostFace{}) : std::nullopt;
}

// A style of no style words: a family named by the family and the style ("Zainer Initials45mm"),
// as fontconfig lists it, or spelt with other blanks than the family of its own ("Semi
// Condensed" of "Noto Sans SemiCondensed", "SemiCondensed" of "Encode Sans Semi Condensed"). The
// style is the face's own style name ("Initials45mm"), or was a part of its family's name ("Fira
// Code Retina" in its Regular).
FaceAnswer StyleOfNoStyleWords(FaceQuery& q)
{
    if (q.word != 0)
        return std::nullopt;
    std::string face = q.Own(q.family + " " + q.style);
    if (face.empty()) {
        if (KvHostFace listed = ListedFace(q.man, q.family, q.style, true); !listed.family.empty())
            return listed;
        face = q.Spelt(q.family + " " + q.style);
        if (face.empty())
            return KvHostFace{};
    }
    const KvTextFontChoice regular = KvChooseTextFont(q.man, face.c_str(), 4);
    const bool named = regular.font && KvTextFont::StyleNameKey(regular.font->GetStyleName()) ==
                                           KvTextFont::StyleNameKey(q.style.c_str());
    return KvHostFace{face, named ? q.style : std::string("Regular")};
}

// A family with a face of the style word is asked for it as it is, unless fontconfig lists
// another face under the family and that very style (Junicode Two Beta's "Expanded Bold", its
// "Junicode Two Beta Expanded" in "Bold", beside its Bold, which share the style word), or words
// beside the style words name a family of the width (WidthFamily).
FaceAnswer FamilyHoldsTheStyleWord(FaceQuery& q)
{
    const KvTextFontChoice choice = KvChooseTextFont(q.man, q.family.c_str(), q.word);
    if (!choice.font || choice.font->GetStyleWord() != (SHORT)q.word)
        return std::nullopt;
    if (KvTextFont::StyleNameKey(choice.font->GetStyleName()) != KvTextFont::StyleNameKey(q.style.c_str())) {
        if (KvHostFace face = ListedFace(q.man, q.family, q.style, true); !face.family.empty())
            return face;
        if (KvHostFace face = q.WidthFamily(); !face.family.empty())
            return face;
    }
    return KvHostFace{};
}

// A weight's family that holds the style, or whose name holds the whole style asked and whose
// upright face calls its weight otherwise (Ethiopic WashRa SemiBold's one face is "Bold": drawn
// in that face, as the family asked for alone draws it, with no note of a style not asked). One
// without the style is kept as the answer where the later rules find none: taken only where
// fontconfig lists no face of the family and style itself (Tribun ADF's ExtraBold Italic names
// another family first, beside its upright ExtraBold's family); its nearest face is drawn, and
// said in the family and the words typed ("Saira Condensed" has no "Light Italic"; the nearest,
// "Light"), not as a style of the weight's family ("Saira Condensed Light" has no "Italic"; the
// nearest, "Regular").
FaceAnswer WeightFamilyOfTheStyle(FaceQuery& q)
{
    for (const KvHostFace& tried : q.weightTries) {
        const std::string face = q.WeightFamilyNamed(tried.family);
        if (face.empty())
            continue;
        if (std::string held = q.StyleIn(face, tried.style); !held.empty())
            return KvHostFace{face, held};
        if (tried.family == q.family + " " + q.style && tried.style == "Regular") {
            const KvTextFontChoice upright = KvChooseTextFont(q.man, face.c_str(), 4);
            if (upright.font && (upright.font->GetStyleWord() & 0x30) == 0)
                return KvHostFace{face, std::string(upright.font->GetStyleName())};
        }
        if (q.lacking.family.empty()) {
            q.lacking = {face, tried.style};
            const KvTextFontChoice nearest =
                KvChooseTextFont(q.man, face.c_str(), KvTextFont::StyleWordOf(KvString(tried.style.c_str())));
            if (&tried == &q.weightTries[1] && nearest.font) {
                const SHORT drawn = nearest.font->GetStyleWord();
                q.lacking = {face, std::string(nearest.font->GetStyleName()), q.style,
                             q.weight + ((drawn & 0x10) ? " Italic" : (drawn & 0x20) ? " Oblique" : "")};
            }
        }
    }
    return std::nullopt;
}

// A style the face's name table calls otherwise (KacstQurn's "Medium" is its "Regular").
FaceAnswer StyleNamedOtherwise(FaceQuery& q)
{
    if (KvHostFace listed = ListedFace(q.man, q.family, q.style, true); !listed.family.empty())
        return listed;
    return std::nullopt;
}

// The weight and slant in the words the faces use: "Heavy" is Saira Condensed's "Saira Condensed
// Black" as it is Archivo's Black, "Extra Light" Barlow Semi Condensed's "ExtraLight", "Italic
// Light" Exo 2's "Light Italic". Words passed over ("700" of "Bold 700") are said, with the style
// drawn in their place.
FaceAnswer StyleInOtherWords(FaceQuery& q)
{
    if (!q.respell || !q.lacking.family.empty())
        return std::nullopt;
    for (const std::string& spelt : StyleSpellings(q.word)) {
        if (strcasecmp(spelt.c_str(), q.style.c_str()) == 0)
            continue;
        KvHostFace face = FaceFamily(q.family, spelt, false);
        if (face.family.empty())
            continue;
        if (!face.lacking.empty())
            face.lacking = q.style;
        else if (!KvTextFont::StyleNameIsStyleWords(KvString(q.style.c_str()))) {
            face.lacking = q.style;
            face.nearest = spelt;
        }
        return face;
    }
    return std::nullopt;
}

// The rules in the order they are asked; the first that decides answers, and where none does the
// answer is the weight's family without the style that WeightFamilyOfTheStyle kept, if any.
constexpr FaceAnswer (*kFaceRules[])(FaceQuery&) = {
    ListedUnderOtherNames,    // a family the list files under other names
    NoStyleAsked,             // no style: the family as it is
    StyleOfNoStyleWords,      // "Initials 45 mm", "Retina": a family or face named by the style
    FamilyHoldsTheStyleWord,  // the family has a face of the style word
    WeightFamilyOfTheStyle,   // "RobotoBold", "Inter Light": a family of the weight
    StyleNamedOtherwise,      // the face's name table calls the style otherwise
    StyleInOtherWords,        // "Heavy" for "Black", "Italic Light" for "Light Italic"
};

// KvHostFaceFamily's answer; `respell` tries the weight and slant in other words where the style
// as typed finds no face.
KvHostFace FaceFamily(const std::string& family, const std::string& style, bool respell)
{
    if (family.empty())
        return {};
    HostFontList fonts;
    if (!fonts.Man())
        return {};
    FaceQuery query(fonts.Man(), family, style, respell);
    for (const auto rule : kFaceRules)
        if (FaceAnswer answer = rule(query))
            return *answer;
    return query.lacking;
}

}  // namespace

std::string KvHostFamilyWithGlyphs(const KvHostHeadlineFont& font, LONG style)
{
    std::optional<HostFontList> fonts;
    return KvHeadlineFamilyWithGlyphs(
        [&] {
            fonts.emplace();
            return fonts->Man();
        },
        font, style, kKvHostHeadlineLimit);
}

std::string KvHostNoGlyphError(const KvHostHeadlineFont& font, const std::string& family)
{
    return KvHeadlineNothingDrawn(font, family, family.empty() ? std::string() : " (--font \"" + family + "\")");
}

bool KvHostHeadlineBytes(const std::string& utf8, const KvHostHeadlineFont& font, std::string& bytes,
                         std::string& error, const std::function<std::string()>& standIn)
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
        if (!KvHeadlineCharacterBytes(page, &wide[(size_t)i], count, bytes)) {
            const uint32_t c = pair ? 0x10000u + ((uint32_t)(wide[(size_t)i] - 0xD800) << 10) +
                                          (uint32_t)(wide[(size_t)i + 1] - 0xDC00)
                                    : (uint32_t)wide[(size_t)i];
            const std::string named = KvQuotedCharacter(c);
            if (missing.find(named) == std::string::npos && ++missingCount <= 8)
                missing += (missing.empty() ? "" : ", ") + named;
        }
        i += count;
    }
    if (!missing.empty()) {
        const std::string fontName =
            font.family.empty() ? std::string("the font")
                                : "the font \"" + font.family + "\"" + (standIn ? standIn() : std::string());
        error = "--text: " + fontName + " has code page " + KvHostCodePageName(font.codePage) + ", which cannot hold " +
                missing + (missingCount > 8 ? " and more" : "") + " (see the README on fonts for other scripts)";
        return false;
    }
    if (bytes.size() > kKvHostHeadlineLimit) {
        error = "--text takes " + std::to_string(bytes.size()) + " bytes in code page " + KvHostCodePageName(font.codePage) +
                "; a headline holds at most " + std::to_string(kKvHostHeadlineLimit);
        return false;
    }
    return true;
}

std::string KvHostCodePageName(LONG codePage)
{
    return codePage == 0 ? std::string("1252") : std::to_string(codePage);
}

std::string KvHostMissingGlyphsNote(const KvHostHeadlineFont& font)
{
    return KvHeadlineNotDrawn(font, true);
}
