#include "host/KvHostSettings.h"

#include "host/KvHostHeadline.h"
#include "KvText/KvTextFont.h"
#include "KvUtil2/KvString.h"
#include "platform/win32/KvWinCodePage.h"
#include "platform/win32/KvWinRegistry.h"

#include <strings.h>
#include <vector>

namespace {

// Where the plug-in keeps its settings (its registry key, profile and section).
const char kSettingsKey[] = "Software\\Brindlemoor\\Lumvero\\Settings";

bool SetValue(const char* name, DWORD type, const void* data, DWORD size)
{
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
    m_held = KvRegistryHoldKey(HKEY_CURRENT_USER, kSettingsKey) == ERROR_SUCCESS;
}

KvHostSettings::~KvHostSettings()
{
    if (m_held)
        KvRegistryReleaseKey(HKEY_CURRENT_USER, kSettingsKey);
}

bool KvHostSettings::Apply(const KvHostLook& look, std::string& error)
{
    // The headline is stored in the code page of the font the plug-in will draw it in, as its
    // dialog hands it over; that font is known once the family and style are.
    std::string headline;
    if (look.text) {
        const std::string family = look.font ? *look.font : ReadString("Current Font Family", "Arial");
        const std::optional<DWORD> stored = ReadNumber("Current Font Style");
        const LONG style = look.style ? KvHostStyleWord(*look.style) : stored ? (LONG)*stored : 4;
        if (!KvHostHeadlineBytes(*look.text, KvFindHostHeadlineFont(family, style), headline, error))
            return false;
    } else if (const std::string saved = ReadString("Current Text"); saved.size() > kKvHostHeadlineLimit) {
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
    if (!ok)
        error = std::string("cannot store the settings in the registry (") + KvRegistryFolder() + ")";
    return ok;
}

std::string KvHostSettings::ReadString(const char* name, const char* fallback)
{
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

bool KvHostSettings::Check(const KvHostLook& look, std::string& error, std::string& notes)
{
    notes += m_notes;
    const std::string category = ReadString("Current Effect Category");
    if (look.category && category != *look.category) {
        error = "no effect category \"" + *look.category + "\" (see --list-effects)";
        return false;
    }
    const std::string effect = ReadString("Current Effect");
    if (look.effect && strcasecmp(effect.c_str(), look.effect->c_str()) != 0) {
        error = "no effect \"" + *look.effect + "\" in the category \"" + category + "\" (see --list-effects)";
        return false;
    }
    const std::string family = ReadString("Current Font Family");
    if (look.font && strcasecmp(family.c_str(), look.font->c_str()) != 0)
        notes += "font \"" + *look.font + "\" is not installed; \"" + family + "\" was used\n";
    std::optional<DWORD> style = ReadNumber("Current Font Style");
    if (look.style && style && *style != (DWORD)KvHostStyleWord(*look.style))
        notes += "\"" + family + "\" has no style \"" + *look.style + "\"; the nearest was used\n";
    return true;
}
