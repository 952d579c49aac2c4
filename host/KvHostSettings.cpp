#include "host/KvHostSettings.h"

#include "host/KvHostEffectList.h"
#include "host/KvHostHeadline.h"
#include "KvText/KvTextFont.h"
#include "KvUtil2/KvFontconfig.h"
#include "KvUtil2/KvString.h"
#include "platform/win32/KvWinCodePage.h"
#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Where the plug-in keeps its settings (its registry key, profile and section).
const char kSettingsKey[] = "Software\\Brindlemoor\\Lumvero\\Settings";
// What a run may change and a refused run puts back: the settings and the dialog's histories.
const char* const kKeptKeys[] = {kSettingsKey, "Software\\Brindlemoor\\Lumvero\\FilenameHistories\\LumveroText",
                                 "Software\\Brindlemoor\\Lumvero\\FilenameHistories\\LumveroCustom"};
// The headline the plug-in draws while none is saved.
const char kSavedHeadlineDefault[] = "Your Text Here";

// The plug-in's custom image, which it keeps with the settings.
std::string TexturePath() { return std::string(KvRegistryFolder()) + "/Texture.bmp"; }

bool SetValue(const char* name, DWORD type, const void* data, DWORD size)
{
    KvRegistryLookOnce look;  // one look at the file for the whole read
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    LONG rc = RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

bool SetString(const char* name, const std::string& value)
{
    return SetValue(name, REG_SZ, value.c_str(), (DWORD)value.size() + 1);
}

bool SetNumber(const char* name, DWORD value) { return SetValue(name, REG_DWORD, &value, sizeof value); }

bool IsHexColour(const std::string& text)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    for (size_t i = 1; i < 7; ++i)
        if (!isxdigit((unsigned char)text[i]))
            return false;
    return true;
}

// The line that tells that the saved headline, typed for the stored font's code page, is read in
// the code page of the run's other font (as the plug-in reads it on a change of font), where that
// gives other characters; empty otherwise, and where the stored font is not installed (the page
// it was typed for is not known then).
std::string SavedHeadlineReadAgainNote(const std::string& saved, const std::string& storedFamily, LONG storedStyle,
                                       const KvHostHeadlineFont& font)
{
    if (saved.empty() || font.family.empty())
        return std::string();
    const KvHostHeadlineFont before = KvFindHostHeadlineFont(storedFamily, storedStyle);
    if (before.family.empty() || strcasecmp(before.family.c_str(), storedFamily.c_str()) != 0 ||
        KvHeadlineCharacters(saved, before.codePage) == KvHeadlineCharacters(saved, font.codePage))
        return std::string();
    return "the saved headline was stored for \"" + before.family + "\" (code page " + KvHostCodePageName(before.codePage) +
           "); \"" + font.family + "\" reads its bytes in code page " + KvHostCodePageName(font.codePage) +
           ", so other characters were drawn\n";
}

// Why a family the plug-in did not find was not used: fontconfig lists a face of it with outlines
// that the plug-in could not read (a file cut short or damaged, a web font), that holds another
// font now (one copied over it in place, which fontconfig's list does not see) or that is not there
// any more (a link whose font went away) or that the user may not read, it is installed
// with faces of pictures only (colour bitmaps, as emoji fonts are), which have no outlines to
// draw, or it is not installed.
std::string WhyNotUsed(const std::string& family)
{
    bool pictures = false;
    for (const KvFontconfigMatch& m : KvFontconfigBestMatches(family.c_str())) {
        if (strcasecmp(m.family.c_str(), family.c_str()) != 0)
            continue;
        if (!m.outline) {
            pictures = true;
            continue;
        }
        if (m.file.empty())
            return "is not installed";
        // A link whose font went away leaves its folder, and so fontconfig's list, as they were.
        if (struct stat st; stat(m.file.c_str(), &st) != 0 && errno == ENOENT)
            return "is listed by fontconfig in " + m.file +
                   ", which is not there any more (fontconfig's list of fonts is out of date: fc-cache reads it again)";
        // A font the user may no longer read (its mode changed, which leaves its folder as it was).
        if (access(m.file.c_str(), R_OK) != 0)
            return "cannot be read from " + m.file + " (" + strerror(errno) + ")";
        if (const std::optional<std::vector<std::string>> now = KvFontconfigFamiliesNow(m.file, m.face);
            now && !now->empty() && !KvFontconfigNamesAmong(*now, family))
            return "is listed by fontconfig in " + m.file + ", which now holds \"" + now->front() +
                   "\" (fontconfig's list of fonts is out of date: fc-cache reads it again)";
        // A web font (fontsource's packages hold nothing else), which the font list does not read.
        for (const char* web : {".woff", ".woff2"})
            if (m.file.size() > strlen(web) && strcasecmp(m.file.c_str() + m.file.size() - strlen(web), web) == 0)
                return "cannot be read from " + m.file + " (a web font, " + web +
                       ", which is not read here: install the family's .ttf or .otf files)";
        return "cannot be read from " + m.file + " (a file cut short or damaged, or of a kind not read here)";
    }
    return pictures ? "has no outlines to draw (its letters are pictures)" : "is not installed";
}

// The style a stored style word stands for, as the style words read it: "Bold", "Light
// Italic"; its number where it is no such word.
std::string StyleWordName(DWORD word)
{
    static const char* const kWeights[] = {nullptr,  "Thin", "ExtraLight", "Light", "Regular",
                                           "Medium", "SemiBold", "Bold", "ExtraBold", "Black"};
    const DWORD weight = word & 0x0F, slant = word & ~0x0Fu;
    if (weight == 0 || weight > 9 || (slant != 0 && slant != 0x10 && slant != 0x20))
        return std::to_string(word);
    const std::string slantName = slant == 0x10 ? "Italic" : slant == 0x20 ? "Oblique" : "";
    if (slantName.empty())
        return kWeights[weight];
    return weight == 4 ? slantName : std::string(kWeights[weight]) + " " + slantName;
}

// The line that tells that the font drawn is one the user's fonts.conf rejects, which fontconfig
// then leaves out of its list (the fonts here are read from the font folders, not from that
// list); empty otherwise.
std::string RejectedFontNote(const KvHostHeadlineFont& font)
{
    if (font.family.empty() || !KvFontconfigUserRejectsFile(font.file))
        return std::string();
    return "\"" + font.family + "\" was drawn from " + font.file +
           ", which fontconfig does not list (the user's fontconfig configuration rejects it; its rules that reject "
           "fonts are not followed here)\n";
}

}  // namespace

bool KvParseHostColour(const std::string& text, COLORREF& colour)
{
    // The library's reader takes any six characters after '#': only hex digits are a colour.
    if (text.empty() || (text[0] == '#' && !IsHexColour(text)))
        return false;
    return KvString(text.c_str()).ParseColour(colour);
}

LONG KvHostStyleWord(const std::string& styleName)
{
    return KvTextFont::StyleWordOf(KvString(styleName.c_str()));
}

KvHostSettings::KvHostSettings()
{
    // Every kept key is held: what the run stored in each is then known when it is put back.
    for (const char* keyPath : kKeptKeys)
        m_held.push_back(KvRegistryHoldKey(HKEY_CURRENT_USER, keyPath) == ERROR_SUCCESS);
}

KvHostSettings::~KvHostSettings()
{
    Restore();
    for (size_t k = 0; k < m_held.size(); ++k)
        if (m_held[k])
            KvRegistryReleaseKey(HKEY_CURRENT_USER, kKeptKeys[k]);
}

void KvHostSettings::Keep()
{
    m_before.reset();
    if (m_texture >= 0)
        close(m_texture);
    m_texture = -1;
}

void KvHostSettings::KeepTexture()
{
    m_texture = open(TexturePath().c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    m_textureAbsent = m_texture < 0 && errno == ENOENT;
}

// The custom image as it was (the one held open, or none where there was none), where this
// process replaced or removed it and nobody has changed it since.
void KvHostSettings::RestoreTexture()
{
    const std::string path = TexturePath();
    KvRegistryFileState left;
    struct stat now {};
    const bool present = lstat(path.c_str(), &now) == 0;
    const bool ours = KvRegistryFileChanged(path.c_str(), left) &&
                      (left.present ? present && now.st_dev == left.dev && now.st_ino == left.ino : !present);
    struct stat kept {};
    if (!ours) {
        // Left as it is: unchanged, or another process's.
    } else if (m_texture < 0) {
        if (m_textureAbsent && present)
            unlink(path.c_str());
    } else if (fstat(m_texture, &kept) == 0 && S_ISREG(kept.st_mode)) {
        std::string bytes;
        if (KvReadWholeFile("/proc/self/fd/" + std::to_string(m_texture), bytes))
            KvWriteFileAtomic(path, bytes);
    }
    if (m_texture >= 0)
        close(m_texture);
    m_texture = -1;
}

std::vector<KvRegistryValueData> KvHostSettings::ReadAll(const char* keyPath)
{
    KvRegistryLookOnce look;  // one look at the file for the whole read
    std::vector<KvRegistryValueData> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameChars = sizeof name, type = 0, size = 0;
        if (RegEnumValueA(key, i, name, &nameChars, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        KvRegistryValueData v{std::string(name, nameChars), type, std::vector<BYTE>(size)};
        nameChars = sizeof name;
        if (RegEnumValueA(key, i, name, &nameChars, nullptr, &type, v.data.data(), &size) != ERROR_SUCCESS)
            break;
        v.data.resize(size);
        values.push_back(std::move(v));
    }
    RegCloseKey(key);
    return values;
}

// Undoes what the run changed, where nobody has changed it since: under the settings' lock, each
// kept key the file still holds as this process left it is put back as Apply found it, and the
// custom image likewise; what another process stored meanwhile stays.
void KvHostSettings::Restore()
{
    if (!m_before)
        return;
    const std::vector<std::vector<KvRegistryValueData>> before = std::move(*m_before);
    m_before.reset();
    std::vector<KvRegistryKeptKey> keys;
    for (size_t k = 0; k < before.size(); ++k)
        keys.push_back({kKeptKeys[k], before[k]});
    bool textureDone = false;
    KvRegistryPutBack(HKEY_CURRENT_USER, keys, [&] {
        RestoreTexture();
        textureDone = true;
    });
    if (!textureDone)
        RestoreTexture();  // the settings could not be locked: the image is still the run's to undo
}

bool KvHostSettings::Apply(const KvHostLook& look, std::string& error)
{
    if (!m_before) {
        m_before.emplace();
        for (const char* keyPath : kKeptKeys)
            m_before->push_back(ReadAll(keyPath));
        KeepTexture();
    }
    // The headline is stored in the code page of the font the plug-in will draw it in, as its
    // dialog hands it over; that font is known once the family and style are.
    std::string headline;
    // The headline the run draws: the one typed, else the saved one (the plug-in's own when none
    // is saved), of which the dialog's field holds the first characters.
    const std::string saved = look.text ? std::string() : ReadString("Current Text", kSavedHeadlineDefault);
    // Every run's look is checked, the stored one too: a look the dialog stored may draw nothing.
    {
        // The stored font is the one the saved headline was typed for; a run without --font
        // draws in it, or in a stand-in the plug-in picks where it is gone (told after the run).
        const std::string storedFamily = ReadString("Current Font Family");
        m_savedFamily = look.font ? std::string() : storedFamily;
        const std::string family = look.font ? *look.font : storedFamily.empty() ? "Arial" : storedFamily;
        const std::optional<DWORD> stored = ReadNumber("Current Font Style");
        const LONG storedStyle = stored ? (LONG)*stored : 4;
        m_savedStyle = look.font || look.style ? std::nullopt : stored;
        const LONG style = look.style ? KvHostStyleWord(*look.style) : storedStyle;
        // The characters the font cannot draw are looked for in the bytes the plug-in will turn
        // into characters: those typed, in the font's code page, or those saved (read in the
        // new font's page, as the plug-in reads them).
        // The typed headline is converted once, for the font found (or, where none is, for the
        // Western page).
        bool converted = false, held = false;
        std::string typedError;
        // A font that stands in for the family asked for (one not installed) is named as such
        // where it refuses the text: the note that says so comes after the run, which this ends.
        const auto convert = [&](const KvHostHeadlineFont& found) {
            const bool standsIn =
                look.font && !found.family.empty() && strcasecmp(found.family.c_str(), look.font->c_str()) != 0;
            return KvHostHeadlineBytes(*look.text, found, headline, typedError, [&]() -> std::string {
                if (!standsIn)
                    return {};
                return " (in place of \"" + *look.font + "\", which " + WhyNotUsed(*look.font) + ")";
            });
        };
        const KvHostHeadlineFont font = KvFindHostHeadlineFont(family, style, [&](const KvHostHeadlineFont& found) {
            if (!look.text)
                return saved.substr(0, kKvHostHeadlineLimit);
            converted = true;
            held = convert(found);
            return held ? headline : std::string();
        });
        if (look.text && !converted)
            held = convert(font);
        if (look.text && !held) {
            error = typedError;
            return false;
        }
        m_font = font;
        m_fontStyleWord = style;
        if (!look.text && (look.font || look.style) && !storedFamily.empty())
            m_notes += SavedHeadlineReadAgainNote(saved.substr(0, kKvHostHeadlineLimit), storedFamily, storedStyle, font);
        if (const std::string note = KvHostMissingGlyphsNote(font); !note.empty())
            m_notes += note + "\n";
    }
    const std::string& drawn = look.text ? headline : saved;
    const char* const whose = look.text ? "the headline" : "the saved headline";
    // The headline is one line: a line break (LF, CR or CRLF) draws nothing and leaves room, as
    // a blank does.
    const std::string_view shown = std::string_view(drawn).substr(0, kKvHostHeadlineLimit);
    size_t breaks = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        breaks += shown[i] == '\n' || (shown[i] == '\r' && (i + 1 == shown.size() || shown[i + 1] != '\n'));
    // Blanks and controls (a tab, DEL, a symbol font's space) draw nothing in any font.
    const std::u16string characters = KvHeadlineCharacters(drawn, m_font->codePage);
    // A control character other than a line break takes a blank's room too, which is told.
    std::vector<char16_t> controls;
    size_t controlCount = 0;
    for (const char16_t c : KvHeadlineCharacters(std::string(shown), m_font->codePage))
        if ((c < 0x20 && c != '\n' && c != '\r') || (c >= 0x7F && c <= 0x9F)) {
            ++controlCount;
            if (std::find(controls.begin(), controls.end(), c) == controls.end())
                controls.push_back(c);
        }
    m_headlineDrawsNothing =
        drawn.empty() ||
        std::all_of(characters.begin(), characters.end(), [](char16_t c) { return KvTextFont::NeedsNoGlyph(c); });
    if (drawn.empty())
        m_notes += std::string(whose) + " is empty: nothing was drawn\n";
    else if (m_headlineDrawsNothing)
        m_notes += std::string(whose) + " is blank: nothing was drawn\n";
    else {
        if (breaks)
            m_notes += std::string(whose) + " is one line: " +
                       (breaks == 1 ? std::string("its line break was drawn as a blank")
                                    : "its " + std::to_string(breaks) + " line breaks were drawn as blanks") +
                       "\n";
        if (controlCount) {
            std::string codes;
            for (size_t i = 0; i < controls.size() && i < 8; ++i) {
                char code[16];
                snprintf(code, sizeof code, "%sU+%04X", i ? ", " : "", (unsigned)controls[i]);
                codes += code;
            }
            if (controls.size() > 8)
                codes += ", ...";
            m_notes += std::string(whose) + "'s " +
                       (controlCount == 1 ? "control character " + codes + " was drawn as a blank"
                                          : std::to_string(controlCount) + " control characters (" + codes +
                                                ") were drawn as blanks") +
                       "\n";
        }
        if (saved.size() > kKvHostHeadlineLimit)
            m_notes += "the saved headline has " + std::to_string(saved.size()) + " characters; its first " +
                       std::to_string(kKvHostHeadlineLimit) + " were drawn, as the dialog's field holds them\n";
    }
    bool ok = (!look.text || SetString("Current Text", headline)) &&
              (!look.category || SetString("Current Effect Category", *look.category)) &&
              (!look.effect || SetString("Current Effect", *look.effect)) &&
              (!look.font || SetString("Current Font Family", *look.font)) &&
              (!look.style || SetNumber("Current Font Style", (DWORD)KvHostStyleWord(*look.style))) &&
              (!look.primary || SetNumber("Current Primary Colour", *look.primary)) &&
              (!look.secondary || SetNumber("Current Secondary Colour", *look.secondary)) &&
              (!look.keepAspect || SetNumber("Current Aspect", *look.keepAspect ? 1 : 0));
    if (!ok) {
        const std::string reason = KvRegistryLastFailure();
        error = std::string("cannot store the settings in the registry (") + KvRegistryFolder() + ")" +
                (reason.empty() ? std::string() : ": " + reason);
    }
    return ok;
}

std::string KvHostSettings::NoGlyphError() const
{
    if (!m_font || m_font->someGlyph || m_font->missingGlyphs.empty())
        return std::string();
    return KvHostNoGlyphError(*m_font, KvHostFamilyWithGlyphs(*m_font, m_fontStyleWord));
}

bool KvHostSettings::CheckStoredLook(std::string& error, std::string& notes)
{
    const std::string saved = ReadString("Current Text", kSavedHeadlineDefault);
    const std::string family = ReadString("Current Font Family", "Arial");
    const std::optional<DWORD> stored = ReadNumber("Current Font Style");
    const LONG style = stored ? (LONG)*stored : 4;
    const KvHostHeadlineFont font = KvFindHostHeadlineFont(
        family, style, [&](const KvHostHeadlineFont&) { return saved.substr(0, kKvHostHeadlineLimit); });
    if (!font.someGlyph && !font.missingGlyphs.empty()) {
        error = KvHostNoGlyphError(font, KvHostFamilyWithGlyphs(font, style));
        return false;
    }
    notes += RejectedFontNote(font);
    if (const std::string note = KvHostMissingGlyphsNote(font); !note.empty())
        notes += note + "\n";
    return true;
}

std::string KvHostSettings::ReadString(const char* name, const char* fallback)
{
    KvRegistryLookOnce look;  // one look at the file for the whole read
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return fallback;
    DWORD type = 0, size = 0;
    std::string value = fallback;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
        std::vector<char> text(size + 1, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, (LPBYTE)text.data(), &size) == ERROR_SUCCESS)
            value = text.data();
    }
    RegCloseKey(key);
    return value;
}

std::optional<DWORD> KvHostSettings::ReadNumber(const char* name)
{
    KvRegistryLookOnce look;  // one look at the file for the whole read
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, (LPBYTE)&value, &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}

bool KvHostSettings::Check(const KvHostLook& look, const KvHostEffectList& effects, bool categoryTyped,
                           std::string& error, std::string& notes)
{
    notes += m_notes;
    // A list that was read has effects: an empty one is no list at all (none lies beside the
    // plug-in), and then neither an effect's own category nor the nearest names are known.
    const bool listed = !effects.Effects().empty();
    const std::string category = ReadString("Current Effect Category");
    if (look.category && category != *look.category) {
        error = "no effect category \"" + *look.category + "\"" +
                (listed ? KvHostNearestNote(effects.NearestCategories(*look.category))
                        : std::string(" (there is no list of effects beside the plug-in)"));
        return false;
    }
    const std::string effect = ReadString("Current Effect");
    if (look.effect && strcasecmp(effect.c_str(), look.effect->c_str()) != 0 && !listed) {
        // The effect was looked for in the stored category, the only one the plug-in was given.
        error = "no effect \"" + *look.effect + "\"" +
                (category.empty() ? std::string() : " in the category \"" + category + "\"") +
                (categoryTyped ? " (there is no list of effects beside the plug-in)"
                               : " (there is no list of effects beside the plug-in to find the effect's own "
                                 "category in; give --category)");
        return false;
    }
    if (look.effect && strcasecmp(effect.c_str(), look.effect->c_str()) != 0) {
        error = "no effect \"" + *look.effect + "\"" +
                (categoryTyped ? " in the category \"" + category + "\"" : std::string()) +
                KvHostNearestNote(effects.NearestEffects(*look.effect, categoryTyped ? category : std::string()));
        return false;
    }
    const std::string family = ReadString("Current Font Family");
    if (look.font && strcasecmp(family.c_str(), look.font->c_str()) != 0)
        notes += "font \"" + *look.font + "\" " + WhyNotUsed(*look.font) + "; \"" + family + "\" was used\n";
    // The stored font went away (its file removed or damaged): the plug-in drew in a stand-in and
    // stored it in its place.
    if (!m_savedFamily.empty() && strcasecmp(family.c_str(), m_savedFamily.c_str()) != 0)
        notes += "the saved font \"" + m_savedFamily + "\" " + WhyNotUsed(m_savedFamily) + "; \"" + family +
                 "\" was used\n";
    if (m_font)
        notes += RejectedFontNote(*m_font);
    std::optional<DWORD> style = ReadNumber("Current Font Style");
    // The stored family lost the stored style (its face removed, or a new version of the family
    // without it): the plug-in drew the nearest and stored that in its place.
    if (m_savedStyle && style && *style != *m_savedStyle && strcasecmp(family.c_str(), m_savedFamily.c_str()) == 0)
        notes += "the saved style \"" + StyleWordName(*m_savedStyle) + "\" of \"" + family +
                 "\" is not installed; the nearest" +
                 (m_font && !m_font->style.empty() ? ", \"" + m_font->style + "\"," : std::string()) + " was used\n";
    // A name with no style word in it ("Wobbly") was read as Regular: that is a substitute too, and
    // so is one whose other words or numbers were passed over ("Condensed Bold", "600 Italic").
    const bool styleNamed = look.style && KvTextFont::StyleWordOf(KvString(look.style->c_str()), 0) != 0 &&
                            KvTextFont::StyleNameIsStyleWords(KvString(look.style->c_str()));
    const std::string found = m_font ? m_font->style : std::string();
    // A style name the found face has ("Gotico-Antiqua 96G" for Zainer's "Gotico-Antiqua96G")
    // was found, style word or not.
    const bool foundByName = look.style && !found.empty() &&
                             KvTextFont::StyleNameKey(look.style->c_str()) == KvTextFont::StyleNameKey(found.c_str());
    if (look.style && !foundByName && ((style && *style != (DWORD)KvHostStyleWord(*look.style)) || !styleNamed))
        notes += "\"" + (look.fontTyped && look.font && strcasecmp(family.c_str(), look.font->c_str()) == 0 ? *look.fontTyped : family) +
                 "\" has no style \"" + *look.style + "\"; the nearest" +
                 (found.empty() ? std::string() : ", \"" + found + "\",") + " was used\n";
    return true;
}
