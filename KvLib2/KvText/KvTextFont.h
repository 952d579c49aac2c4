// One font file (one face of a collection, or one font held in memory) that the font manager
// knows: its names and style word read at start-up, its metrics, code page and glyphs while it
// is loaded in the engine, and a user count whose first and last users load and release it
// through the font manager's cache.
#pragma once

#include <string>
#include <string_view>

#include "KvText/KvDrawObject.h"
#include "KvText/KvOutlineBounds.h"
#include "KvText/KvReferencedData.h"
#include "KvText/KvTextInterfaces.h"
#include "KvText/KvTextTransform.h"
#include "KvUtil2/KvCriticalSection.h"
#include "KvUtil2/KvString.h"

class KvTextFont : public KvDrawObject, public virtual IKvTextFont {
public:
    explicit KvTextFont(IKvDrawText* drawText);
    ~KvTextFont() override;

    // face: the font's face within a collection (0 for a file of one font).
    static IKvTextFont* CreateFromFile(IKvDrawText* drawText, const char* path, SHORT* option, bool namesOnly,
                                       LONG face = 0);
    static IKvTextFont* CreateFromMemory(IKvDrawText* drawText, IKvReferencedData* source, SHORT engineFormat,
                                         SHORT formatCode);

    virtual bool LoadFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode);
    virtual bool Load(const char* path, SHORT* option);
    virtual SHORT GetFormatFromExtension(const char* path);
    // The format a file's name gives it (the answer of GetFormatFromExtension), -1 for a name
    // that is no font's: the folder scan asks it before it makes a font for the file.
    static SHORT FormatOfFileName(const char* path);
    virtual bool ReadNames(const char* path, SHORT* option);
    virtual void ParseNames(const char* names);
    // The font becomes a family of its own under this name (see KvTextFontMan::Add).
    void FileUnderFamily(const char* family);
    // The font becomes a face of this family in this style, which give its style word too.
    void FileUnderFamily(const char* family, const char* style);
    // The face's typographic family and style names (name ids 16 and 17), read from its file;
    // false where it lacks either.
    bool ReadTypographicNames(KvString& family, KvString& style);
    void ParseStyleName(const KvString& styleName);
    // The style word of a style name: its weight word (start when it names none), with 0x10 for
    // italic or 0x20 for oblique added.
    static LONG StyleWordOf(const KvString& styleName, LONG start = 4);
    // Whether a style name is made of style words alone (weights, "Italic", "Oblique"), blanks and
    // marks aside: false for one that holds another word or a number ("Condensed Bold", "600
    // Italic"), which StyleWordOf reads as its style words only.
    static bool StyleNameIsStyleWords(const KvString& styleName);
    // A style name as a reader compares names: its letters and digits alone, in lower case
    // ("Initials 45 mm" and "Initials45mm" are one name).
    static std::string StyleNameKey(const char* name);

    // The counter of name ids, 0x4000 to 0x7FFF, shared by every font.
    static SHORT TakeNameId();
    static void SetNameIdCounterForTesting(SHORT value);

    // True after the engine refused the file on the last load: the font manager does not unload
    // other fonts to make room for it.
    bool WasRefused() const { return m_refused; }
    void SetCodePageRangesForTesting(DWORD r1, DWORD r2) { m_codePageRange1 = r1, m_codePageRange2 = r2; }

    // IKvDrawObject / KvDrawObject
    void Apply() override {}
    bool IsEqual(IKvUnknown* other) override;
    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvTextFont
    const char* GetFileName() override { return m_fileName.GetText(); }
    const char* GetFullName() override { return m_fullName.GetText(); }
    const char* GetFamilyName() override { return m_familyName.GetText(); }
    const char* GetStyleName() override { return m_styleName.GetText(); }
    SHORT GetStyleWord() override { return (SHORT)(m_styleWord & 0xFFFF); }
    SHORT GetAltNameCount() override { return m_altNameCount; }
    const char* GetFirstAltName(KvPosition& pos) override;
    const char* GetNextAltName(KvPosition& pos) override;
    USHORT GetEmWidth() override { return m_emWidth; }
    USHORT GetEmHeight() override { return m_emHeight; }
    SHORT GetXMin() override { return m_xMin; }
    SHORT GetYMin() override { return m_yMin; }
    SHORT GetXMax() override { return m_xMax; }
    SHORT GetYMax() override { return m_yMax; }
    SHORT GetSpaceAdvance(void* ignored) override;
    IKvTextTransformMan* GetTransformMan() override;
    SHORT GetFormat() override { return m_format; }
    LONG GetEngineValue0() override { return m_engineValue0; }
    LONG GetCodePage(LONG requested) override;
    bool IsItalicOrOblique() override { return (m_styleWord & 0x30) != 0; }
    bool IsLoaded() override { return !m_notLoaded; }
    SHORT Reserved21(void*, void*, void*, void*, void*) override { return 0; }
    bool HasGlyph(SHORT code) override;
    // The character's glyph has an outline with an area: it leaves ink where it is drawn, filled
    // by the non-zero rule as the headline's letters are. False for a character without a glyph,
    // for one the font maps to an empty glyph (a space's) and for one whose contours enclose no
    // area (a line).
    bool DrawsInk(SHORT code);
    // The character's glyph is lines only: it has an outline that runs somewhere and encloses
    // no area, so an effect that draws the letters' outlines with a pen draws it and one that
    // only fills them draws nothing.
    bool DrawsLinesOnly(SHORT code);
    // The engine refuses the character's outline for what it costs (KvText/KvOutlineBounds.h):
    // true with the outline's points, crossings and length in ems.
    bool RefusedOutline(uint32_t code, KvOutlineCost& cost);
    // Blanks and controls (a symbol font's space U+F020 among them): they take room or nothing,
    // and no font needs a glyph for them.
    static bool NeedsNoGlyph(uint32_t c)
    {
        return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || (c >= 0x2000 && c <= 0x200F) || c == 0x3000 || c == 0xF020;
    }
    void AddUser() override;
    void RemoveUser() override;
    bool Reload() override;
    void Unload() override;
    LONG GetUserCount() override { return m_userCount; }
    bool IsEngineFontLoaded() override { return !m_notLoaded; }
    SHORT GetAscentUnits() override { return m_ascent; }
    SHORT GetDescentUnits() override { return m_descent; }
    LONG GetFaceIndex() override { return m_face; }

private:
    void SetAltNames(std::string_view rest);
    void ClearAltNames();
    void ReadInfo();
    bool Refuse();

    KvString m_fileName;
    KvInterfacePtr<IKvReferencedData> m_source;
    KvString m_fullName;
    KvString m_familyName;
    KvString m_filedFamily;  // set by FileUnderFamily
    KvString m_filedStyle;   // set by FileUnderFamily with a style
    KvString m_styleName;
    SHORT m_altNameCount;
    KvList<KvString*> m_altNames;
    KvDrawFontInfo* m_engineInfo;
    USHORT m_emWidth;
    USHORT m_emHeight;
    SHORT m_xMin, m_yMin, m_xMax, m_yMax;
    LONG m_styleWord;
    SHORT m_format;
    LONG m_engineValue0;
    KvInterfacePtr<IKvDrawText> m_drawText;
    KvTextTransformMan* m_transformMan;
    bool m_notLoaded;
    SHORT m_nameId;
    SHORT m_option;
    LONG m_userCount;
    KvCriticalSection m_lock;
    DWORD m_codePageRange1;
    DWORD m_codePageRange2;
    bool m_refused;
    SHORT m_ascent = 0;
    SHORT m_descent = 0;
    LONG m_face = 0;
};
