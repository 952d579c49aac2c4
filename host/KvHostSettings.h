// The plug-in's stored settings as the host program sets them before a run and reads them back
// afterwards: the values the plug-in's dialog would store when the user chose them.
#pragma once

#include "host/KvHostHeadline.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/win32/KvWinTypes.h"

class KvHostEffectList;

#include <optional>
#include <string>
#include <vector>

// What the user asked for on the command line; an option not given leaves its setting alone.
struct KvHostLook {
    std::optional<std::string> text;  // UTF-8 as typed
    std::optional<std::string> effect, category, font, style;
    std::optional<COLORREF> primary, secondary;
    std::optional<bool> keepAspect;
    // The family as typed, where `font` is the name the font list files the face asked for under
    // ("Roboto" for its "RobotoMedium") in the style typed: a note of that style names it.
    std::optional<std::string> fontTyped;
    bool Any() const
    {
        return text || effect || category || font || style || primary || secondary || keepAspect;
    }
};

// "#RRGGBB" or a colour name of the library (red, blue, white ...).
bool KvParseHostColour(const std::string& text, COLORREF& colour);

// Holds this process's view of the plug-in's settings from construction to destruction, so that
// the run reads what this process wrote whatever other runs write meanwhile, and the file ends
// with one run's complete set.
class KvHostSettings {
public:
    KvHostSettings();
    ~KvHostSettings();
    KvHostSettings(const KvHostSettings&) = delete;
    KvHostSettings& operator=(const KvHostSettings&) = delete;

    // Stores the options as the dialog would. False with a reason when one cannot be stored.
    // The settings as they were before (the dialog's histories and the custom image too) are
    // kept: unless Keep() is called, they are put back when this object ends where nobody else
    // has changed them since, so that a run that fails changes no setting and undoes no other
    // process's.
    bool Apply(const KvHostLook& look, std::string& error);
    // The run went ahead: what it stored stays.
    void Keep();
    // After the run: false with the reason when the plug-in did not take the effect or category
    // asked for, naming the nearest ones of the list (and the category only when the user typed
    // one); notes on what it substituted (font family, style) go to `notes`, one a line.
    bool Check(const KvHostLook& look, const KvHostEffectList& effects, bool categoryTyped, std::string& error,
               std::string& notes);

    // After Apply: the reason the run would draw nothing when the font has a glyph for none of
    // the headline's characters (naming an installed family that has them, where one is found);
    // empty otherwise.
    std::string NoGlyphError() const;
    // After a run with the dialog: the look it stored, checked as Apply checks one. False with
    // the reason when its font draws none of the headline's characters (naming an installed
    // family that has them, where one is found); the characters it does not draw go to `notes`.
    bool CheckStoredLook(std::string& error, std::string& notes);
    // After Apply: whether the headline is empty or blank, which its note has told already.
    bool HeadlineDrawsNothing() const { return m_headlineDrawsNothing; }

    // The stored value; `fallback` when it is not stored (as a string).
    std::string ReadString(const char* name, const char* fallback = "");
    std::optional<DWORD> ReadNumber(const char* name);

private:
    static std::vector<KvRegistryValueData> ReadAll(const char* keyPath);
    void Restore();
    void KeepTexture();
    void RestoreTexture();

    std::vector<bool> m_held;  // per kept key
    std::optional<std::vector<std::vector<KvRegistryValueData>>> m_before;  // per kept key
    std::string m_notes;  // what Apply found to tell after the run
    bool m_headlineDrawsNothing = false;
    // The stored font family a run without --font draws in (empty with --font, or none stored).
    std::string m_savedFamily;
    // The stored style a run of the stored look (neither --font nor --style) draws in, if stored.
    std::optional<DWORD> m_savedStyle;
    // The font Apply found for the family and style, when it looked for one.
    std::optional<KvHostHeadlineFont> m_font;
    LONG m_fontStyleWord = 0;
    // The custom image the dialog's Browse replaces (by a rename), held open from Apply on so
    // that it can be put back; -1 when there was none (m_textureAbsent) or it could not be opened.
    int m_texture = -1;
    bool m_textureAbsent = false;
};

// The style word a font of that style name has ("Bold" 7, "Italic" 0x14 ...).
LONG KvHostStyleWord(const std::string& styleName);
