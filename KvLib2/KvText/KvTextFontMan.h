// The one place that knows which fonts exist and which are loaded: the folder scan that files
// every font under its family, family lookup (with fontconfig's substitutions for names the
// machine has under another name), the cache of loaded fonts without users, and text drawing
// and measuring with the current font.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "KvText/KvDrawObject.h"
#include "KvText/KvTextInterfaces.h"
#include "KvUtil2/KvString.h"

class KvTextFontMan : public KvDrawObjectMan, public virtual IKvTextFontMan {
public:
    // The class-table creator: the argument is the engine adapter's interface pointer. Null
    // without one, and null when the adapter's engine did not start.
    static IKvUnknown* Create(LONG_PTR arg);
    ~KvTextFontMan() override;

    // Loaded fonts without users stay loaded up to this many; the next release unloads the one
    // idle longest.
    static const LONG kLoadedLimit = 50;
    // Folder nesting the scan follows at most.
    static const int kMaxFolderDepth = 24;

    IKvTextFont* CreateFontFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode) override;
    IKvTextFont* CreateFont(const char* path, SHORT* option, bool namesOnly) override;
    IKvDrawText* GetDrawText() override;
    SHORT AddSystemFontFolder() override;
    SHORT AddFontFolder(const char* folder) override;
    SHORT AddFontFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode) override;
    LONG DrawText(const LONG& x, const LONG& y, const char* text) override;
    LONG DrawTextW(const LONG& x, const LONG& y, const char16_t* text) override;
    float GetDpi() override { return m_dpi; }
    float PointsToPixels(const float& value) override { return value * m_pixelsPerPoint; }
    float PixelsToPoints(const float& value) override { return value / m_pixelsPerPoint; }
    IKvTextFont* GetCurrentFont() override;
    IKvTextTransform* GetCurrentTransform(IKvTextFont* font) override;
    LONG MeasureTextW(const char16_t* text, KvRect& box, bool flag) override;
    LONG MeasureText(const char* text, KvRect& box, bool flag) override;
    IKvUnknown* FindFamily(const char* name) override;
    void TraceFamilies() override;
    bool LoadFont(KvInterfacePtr<IKvTextFont>& font) override;
    void ReleaseFont(KvInterfacePtr<IKvTextFont>& font) override;

    SHORT Add(IKvUnknown* object) override;
    void RemoveAll() override;
    bool RemoveById(const SHORT& id) override;
    bool QueryInterface(const GUID& iid, void** out) override;

    bool EvictOne();
    LONG GetLoadedCount() const { return m_loadedCount; }
    LONG GetIdleCount() const { return m_idleFonts.GetCount(); }

    // The families fontconfig substitutes for a name, best first, without the machine's
    // defaults that every name falls back to.
    static std::vector<std::string> SubstituteFamilies(const char* name);
    // The family that stands in for a name no family answers (FindFamily found none): the one
    // holding fontconfig's match for the name, else the first family by name; null without
    // families. The caller owns one reference.
    IKvUnknown* FindFallbackFamily(const char* name);
    // The font of the list read from a file's face (the file as fontconfig names it; a variable
    // font's named instance above 16 bits of the face), and the name of the family it is filed
    // under; null when no font of the list was read from it.
    KvInterfacePtr<IKvTextFont> FindFontOfFile(const std::string& file, long face, std::string& family);

private:
    explicit KvTextFontMan(IKvDrawText* drawText);
    IKvUnknown* FindFamilyExact(const char* name);
    typedef std::set<std::pair<unsigned long, unsigned long>> FolderSet;
    LONG ScanFolder(const char* folder, int depth, FolderSet& seen);
    IKvTextTransform* SelectedTransform();
    template <class Char>
    LONG DrawWith(const LONG& x, const LONG& y, const Char* text);
    template <class Char>
    LONG MeasureWith(const Char* text, KvRect& box, bool flag);
    // Writes the engine's cache of font names, so that the next start-up's scan reads no file.
    void KeepNames();
    // The family of a font's family name, null when the list has none: the first of the list
    // whose name is the same but for case.
    IKvTextFontFamilyMan* FamilyOf(const char* familyName);
    static bool ShadowedInFamily(IKvTextFontFamilyMan* family, IKvTextFont* font);
    // The face of the family that holds the font's style word under another style name, null
    // where there is none (ShadowedInFamily).
    static KvInterfacePtr<IKvTextFont> ShadowingFace(IKvTextFontFamilyMan* family, IKvTextFont* font);
    static KvInterfacePtr<IKvTextFont> TwinInFamily(IKvTextFontFamilyMan* family, IKvTextFont* font);
    static bool NamedByItsFamily(IKvTextFont* font);
    static size_t SharedStart(IKvTextFont* font);
    // The family and style the face's typographic names give it where its family name is another
    // and that family has no face of the style's word yet (Archivo's Black, "Archivo Black" in
    // "Regular", is "Archivo" in "Black"); false otherwise.
    bool TypographicHome(IKvTextFont* font, KvString& family, KvString& style);
    friend class KvTextFontManScan;

    KvInterfacePtr<IKvDrawText> m_drawText;
    float m_dpi;
    float m_pixelsPerPoint;
    LONG m_loadedCount;
    KvList<IKvTextFont*> m_idleFonts;
    // While a folder scan lasts, the list's families by name in capitals (see FamilyOf): a scan
    // files a hundred fonts or more, and looking along the list for each costs fonts times
    // families.
    std::unordered_map<std::string, IKvTextFontFamilyMan*>* m_scanFamilies = nullptr;
};
