#include "KvText/KvTextFontMan.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "KvText/KvDraw.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextFontFamilyMan.h"
#include "KvUtil2/KvSysFolder.h"
#include "KvUtil2/KvFontconfig.h"
#include "KvUtil2/KvTrace.h"
#include "platform/gdi/KvGdi.h"
#include "platform/win32/KvWinPath.h"

KV_DEFINE_GUID(IID_IKvTextFontMan, 0x178FBD6E, 0x79CB, 0x44A5, 0xAB, 0x87, 0xEA, 0x1E, 0xC5, 0x91, 0xBF, 0x66);
KV_DEFINE_GUID(CLSID_KvTextFontMan, 0x7AC92E27, 0x9AC6, 0x4EF7, 0xBD, 0x3D, 0x47, 0xCF, 0x53, 0x7B, 0xFC, 0x49);

std::vector<std::string> KvTextFontMan::SubstituteFamilies(const char* name)
{
    return KvFontconfigSubstitutes(name);
}

IKvUnknown* KvTextFontMan::Create(LONG_PTR arg)
{
    IKvUnknown* argument = reinterpret_cast<IKvUnknown*>(arg);
    if (!argument) {
        KV_TRACE("Need an IKvDrawText to create this object!!\n");
        return nullptr;
    }
    KvInterfacePtr<IKvDrawText> drawText;
    if (!argument->QueryInterface(IID_IKvDrawText, &drawText)) {
        KV_TRACE("Need an IKvDrawText to create this object!!\n");
        return nullptr;
    }
    // An adapter whose engine did not start can load no font: the caller learns it here rather
    // than from an empty font list.
    if (auto* draw = dynamic_cast<KvDraw*>(drawText.Get()); draw && !draw->HasEngine()) {
        KV_TRACE("The font engine is not running\n");
        return nullptr;
    }
    KvTextFontMan* man = new KvTextFontMan(drawText);
    IKvUnknown* result = static_cast<IKvUnknown*>(static_cast<IKvTextFontMan*>(man));
    result->AddRef();
    man->Release();
    return result;
}

KvTextFontMan::KvTextFontMan(IKvDrawText* drawText)
    : m_drawText(drawText, true), m_dpi(96), m_pixelsPerPoint(96.0f / 72.0f), m_loadedCount(0)
{
    m_drawText->SetRenderValue(1.0);
    HDC dc = GetDC(nullptr);
    m_dpi = (float)GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    if (m_dpi <= 0)
        m_dpi = 96;
    m_pixelsPerPoint = m_dpi / 72.0f;
}

KvTextFontMan::~KvTextFontMan()
{
    while (!m_idleFonts.IsEmpty()) {
        IKvTextFont* font = m_idleFonts.RemoveHead();
        font->Unload();
        --m_loadedCount;
        KvTrace("Unloaded font %s, %d loaded\n", font->GetFullName(), (int)m_loadedCount);
        font->Release();
    }
    RemoveAllObjects();
    m_drawText.Release();
}

bool KvTextFontMan::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextFontMan>(this, iid, IID_IKvTextFontMan, out))
        return true;
    return KvDrawObjectMan::QueryInterface(iid, out);
}

IKvTextFont* KvTextFontMan::CreateFontFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode)
{
    return KvTextFont::CreateFromMemory(m_drawText, source, engineFormat, formatCode);
}

IKvTextFont* KvTextFontMan::CreateFont(const char* path, SHORT* option, bool namesOnly)
{
    return KvTextFont::CreateFromFile(m_drawText, path, option, namesOnly);
}

IKvDrawText* KvTextFontMan::GetDrawText()
{
    IKvDrawText* p = m_drawText.Get();
    if (p)
        p->AddRef();
    return p;
}

LONG KvTextFontMan::ScanFolder(const char* folder, int depth, FolderSet& seen)
{
    if (!folder || !*folder || depth > kMaxFolderDepth)
        return 0;
    const std::string native = KvOpenablePath(folder);
    struct stat st;
    if (stat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    // A folder reached again (through a link back up the tree, or twice from two roots) is
    // scanned once.
    if (!seen.insert({(unsigned long)st.st_dev, (unsigned long)st.st_ino}).second)
        return 0;
    DIR* dir = opendir(native.c_str());
    if (!dir)
        return 0;
    // The entry's kind as the folder tells it, where it does (most file systems): a font
    // folder holds hundreds of files, and asking each for its kind again is most of a scan.
    struct Entry {
        std::string name;
        unsigned char type;
        bool operator<(const Entry& other) const { return name < other.name; }
    };
    std::vector<Entry> names;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.')
            names.push_back({e->d_name, e->d_type});
    closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string base = folder;
    const char sep = base[0] == '/' ? '/' : '\\';
    const bool ends = base.back() == '/' || base.back() == '\\';
    LONG count = 0;
    for (const auto& entryName : names) {
        const std::string& name = entryName.name;
        const unsigned char type = entryName.type;
        try {
            // Links and kinds the folder does not tell are looked at (a link counts as what
            // it points to).
            bool isFolder = type == DT_DIR, isFile = type == DT_REG;
            if (type != DT_DIR && type != DT_REG) {
                struct stat entry;
                if (stat((native + "/" + name).c_str(), &entry) != 0)
                    continue;
                isFolder = S_ISDIR(entry.st_mode);
                isFile = S_ISREG(entry.st_mode);
            }
            const auto path = [&] { return ends ? base + name : base + sep + name; };
            if (isFolder) {
                count += ScanFolder(path().c_str(), depth + 1, seen);
                continue;
            }
            // A file whose name is no font's is left without making a font to refuse it: most
            // of a font folder's files are such (metrics, encodings, licences).
            if (!isFile || KvTextFont::FormatOfFileName(name.c_str()) < 0)
                continue;
            const std::string file = path();
            SHORT option = 2;
            KvInterfacePtr<IKvTextFont> font(CreateFont(file.c_str(), &option, true));
            if (font && Add(font) == -1)
                ++count;
            // A collection's other faces, and a variable font's named instances, are fonts of
            // their own, filed by their own names.
            const LONG faces = m_drawText->GetFontFileFaceCount(file.c_str());
            for (LONG slot = 1; slot < faces; ++slot) {
                const LONG face = m_drawText->GetFontFileFaceIndex(file.c_str(), slot);
                if (face <= 0)
                    continue;
                option = 2;
                KvInterfacePtr<IKvTextFont> other(KvTextFont::CreateFromFile(m_drawText, file.c_str(), &option, true, face));
                if (other && Add(other) == -1)
                    ++count;
            }
        } catch (...) {
            // One entry that fails leaves the rest of the folder to scan.
        }
    }
    return count;
}

namespace {

// The name as the case-blind comparison of the C locale (which this program keeps: nothing sets
// another) sees it: A to Z folded, every other byte as it is.
std::string Capitals(const char* name)
{
    std::string out = name ? name : "";
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return out;
}

}  // namespace

// A scan of font folders, during which the engine checks each file once and the font manager
// finds families by name from a table.
class KvTextFontManScan {
public:
    explicit KvTextFontManScan(KvTextFontMan& man) : m_man(man)
    {
        if (auto* draw = dynamic_cast<KvDraw*>(man.m_drawText.Get()))
            m_engine = draw->GetEngine();
        if (m_engine)
            m_engine->BeginNameScan();
        if (!man.m_scanFamilies) {
            // In list order, so that a name the list holds twice finds the first as the walk did.
            for (KvPosition pos = man.m_objects.GetHeadPosition(); pos;) {
                IKvUnknown* value = man.m_objects.GetNext(pos);
                KvInterfacePtr<IKvTextFontFamilyMan> family;
                if (value->QueryInterface(IID_IKvTextFontFamilyMan, &family))
                    m_families.emplace(Capitals(family->GetName()), family.Get());
            }
            man.m_scanFamilies = &m_families;
            m_owner = true;
        }
    }
    ~KvTextFontManScan()
    {
        if (m_owner)
            m_man.m_scanFamilies = nullptr;
        if (m_engine)
            m_engine->EndNameScan();
    }
    KvTextFontManScan(const KvTextFontManScan&) = delete;
    KvTextFontManScan& operator=(const KvTextFontManScan&) = delete;

private:
    KvTextFontMan& m_man;
    KvFontEngine* m_engine = nullptr;
    std::unordered_map<std::string, IKvTextFontFamilyMan*> m_families;
    bool m_owner = false;
};

IKvTextFontFamilyMan* KvTextFontMan::FamilyOf(const char* familyName)
{
    if (m_scanFamilies) {
        auto it = m_scanFamilies->find(Capitals(familyName));
        return it == m_scanFamilies->end() ? nullptr : it->second;
    }
    KvPosition pos = m_objects.GetHeadPosition();
    while (pos) {
        IKvUnknown* value = m_objects.GetNext(pos);
        KvInterfacePtr<IKvTextFontFamilyMan> candidate;
        if (value->QueryInterface(IID_IKvTextFontFamilyMan, &candidate) &&
            strcasecmp(candidate->GetName(), familyName) == 0)
            return candidate.Get();
    }
    return nullptr;
}

void KvTextFontMan::KeepNames()
{
    if (auto* draw = dynamic_cast<KvDraw*>(m_drawText.Get()); draw && draw->GetEngine())
        draw->GetEngine()->SaveNameCache();
}

SHORT KvTextFontMan::AddFontFolder(const char* folder)
{
    FolderSet seen;
    KvTextFontManScan scan(*this);
    LONG count = ScanFolder(folder, 0, seen);
    KeepNames();
    return (SHORT)std::min<LONG>(count, 32767);
}

SHORT KvTextFontMan::AddSystemFontFolder()
{
    FolderSet seen;
    KvTextFontManScan scan(*this);
    LONG count = 0;
    for (const KvString& folder : KvSystemInfo::GetFontFolderList())
        count += ScanFolder(folder.GetText(), 0, seen);
    KeepNames();
    return (SHORT)std::min<LONG>(count, 32767);
}

// Whether the family holds another face of the font's style word under another style name, so
// that the font would never be chosen in it. The same style from another kind of file (a Type 1
// design beside its OpenType cut) has the same name, and the family keeps one of the two.
bool KvTextFontMan::ShadowedInFamily(IKvTextFontFamilyMan* family, IKvTextFont* font)
{
    return ShadowingFace(family, font).Get() != nullptr;
}

KvInterfacePtr<IKvTextFont> KvTextFontMan::ShadowingFace(IKvTextFontFamilyMan* family, IKvTextFont* font)
{
    const std::string key = KvTextFont::StyleNameKey(font->GetStyleName());
    KvPosition pos = nullptr;
    for (KvInterfacePtr<IKvUnknown> item(family->GetFirst(pos)); item;
         item = KvInterfacePtr<IKvUnknown>(pos ? family->GetNext(pos) : nullptr)) {
        KvInterfacePtr<IKvTextFont> held;
        if (item->QueryInterface(IID_IKvTextFont, &held) && held && held.Get() != font &&
            held->GetStyleWord() == font->GetStyleWord() && KvTextFont::StyleNameKey(held->GetStyleName()) != key)
            return held;
    }
    return {};
}

// Another face of its own of the family with the font's style word and style name, but another
// full name: a face whose name table calls it by another's family and style (B612 Mono's Bold,
// Italic and Bold Italic each say "B612" in "Regular", beside B612's own Regular; Junicode Two
// Beta's "SemiExpanded Bold" says it is "SemiExpanded" in "Regular"), which the family would never
// give. Type 1 designs and a variable font's instances beside a face of their style are the
// family's own choice (KvTextFontFamilyMan::Add), and so is a second file of one face.
KvInterfacePtr<IKvTextFont> KvTextFontMan::TwinInFamily(IKvTextFontFamilyMan* family, IKvTextFont* font)
{
    constexpr SHORT kType1Format = 2;  // the format code of a Type 1 font
    const auto ownFace = [](IKvTextFont* f) { return f->GetFormat() != kType1Format && (f->GetFaceIndex() >> 16) == 0; };
    const char* full = font->GetFullName();
    if (!ownFace(font) || !full || !*full)
        return {};
    const std::string key = KvTextFont::StyleNameKey(font->GetStyleName());
    KvPosition pos = nullptr;
    for (KvInterfacePtr<IKvUnknown> item(family->GetFirst(pos)); item;
         item = KvInterfacePtr<IKvUnknown>(pos ? family->GetNext(pos) : nullptr)) {
        KvInterfacePtr<IKvTextFont> held;
        if (item->QueryInterface(IID_IKvTextFont, &held) && held && held.Get() != font && ownFace(held.Get()) &&
            held->GetStyleWord() == font->GetStyleWord() && KvTextFont::StyleNameKey(held->GetStyleName()) == key &&
            held->GetFullName() && strcasecmp(held->GetFullName(), full) != 0)
            return held;
    }
    return {};
}

// Whether the face's full name is its family's name, alone or with its style name: the face the
// family and style name stand for.
bool KvTextFontMan::NamedByItsFamily(IKvTextFont* font)
{
    const std::string full = KvTextFont::StyleNameKey(font->GetFullName());
    const std::string family = KvTextFont::StyleNameKey(font->GetFamilyName());
    return full == family || full == family + KvTextFont::StyleNameKey(font->GetStyleName());
}

// How many letters and digits the face's full name shares with its family's name from their
// start, case and blanks aside.
size_t KvTextFontMan::SharedStart(IKvTextFont* font)
{
    const std::string full = KvTextFont::StyleNameKey(font->GetFullName());
    const std::string family = KvTextFont::StyleNameKey(font->GetFamilyName());
    size_t n = 0;
    while (n < full.size() && n < family.size() && full[n] == family[n])
        ++n;
    return n;
}

bool KvTextFontMan::TypographicHome(IKvTextFont* font, KvString& family, KvString& style)
{
    auto* own = dynamic_cast<KvTextFont*>(font);
    if (!own || !own->ReadTypographicNames(family, style) ||
        KvTextFont::StyleNameKey(family.GetText()) == KvTextFont::StyleNameKey(font->GetFamilyName()))
        return false;
    KvInterfacePtr<IKvTextFontFamilyMan> home(FamilyOf(family.GetText()), true);
    if (!home)
        return true;
    const SHORT word = (SHORT)KvTextFont::StyleWordOf(style);
    KvPosition pos = nullptr;
    for (KvInterfacePtr<IKvUnknown> item(home->GetFirst(pos)); item;
         item = KvInterfacePtr<IKvUnknown>(pos ? home->GetNext(pos) : nullptr)) {
        KvInterfacePtr<IKvTextFont> held;
        if (item->QueryInterface(IID_IKvTextFont, &held) && held && held->GetStyleWord() == word)
            return false;
    }
    return true;
}

SHORT KvTextFontMan::Add(IKvUnknown* object)
{
    KvInterfacePtr<IKvTextFont> font;
    if (!object || !object->QueryInterface(IID_IKvTextFont, &font))
        return -1;
    KvInterfacePtr<IKvTextFontFamilyMan> family(FamilyOf(font->GetFamilyName()), true);
    // A face whose style name reads as a style ("Regular") keeps the family from one of its style
    // word whose style name reads as none (Averia GWF's "Gruesa", first by file name): that one
    // is a family of its own under its full name, as it would be had it come later.
    const auto readsAsStyle = [](IKvTextFont* f) { return KvTextFont::StyleWordOf(KvString(f->GetStyleName()), 0) != 0; };
    if (family && readsAsStyle(font.Get()))
        if (KvInterfacePtr<IKvTextFont> held = ShadowingFace(family.Get(), font.Get()); held && !readsAsStyle(held.Get())) {
            KvInterfacePtr<IKvUnknown> heldUnknown;
            held->QueryInterface(IID_IKvUnknown, &heldUnknown);
            auto* heldOwn = dynamic_cast<KvTextFont*>(held.Get());
            const char* full = held->GetFullName();
            if (heldUnknown && heldOwn && full && *full && strcasecmp(full, held->GetFamilyName()) != 0) {
                KvInterfacePtr<IKvTextFontFamilyMan> byName(FamilyOf(full), true);
                if (!byName || !ShadowedInFamily(byName.Get(), held.Get())) {
                    family->RemoveById(held->GetId());
                    heldOwn->FileUnderFamily(full);
                    Add(heldUnknown.Get());
                }
            }
        }
    // Faces of one family that differ by a style name no style word reads (optical sizes,
    // initials: Zainer's "Gotico-Antiqua96G" and "Initials45mm", both of regular weight) would
    // share one style word, and the family would give only the first: a later such face is a
    // family of its own under its full name ("Zainer Initials 45 mm").
    if (family && ShadowedInFamily(family.Get(), font.Get())) {
        auto* own = dynamic_cast<KvTextFont*>(font.Get());
        const char* full = font->GetFullName();
        if (own && full && *full && strcasecmp(full, font->GetFamilyName()) != 0) {
            KvInterfacePtr<IKvTextFontFamilyMan> named(FamilyOf(full), true);
            if (!named || !ShadowedInFamily(named.Get(), font.Get())) {
                own->FileUnderFamily(full);
                family = named;
            }
        }
    }
    // Of two faces that a family and style name both stand for, the one whose full name is that
    // family and style keeps them, and where neither's is, the one whose full name begins more as
    // the family's does ("Noto Serif Hebrew Black" beside "Noto Rashi Hebrew Black", both naming
    // themselves "Noto Serif Hebrew Blk"); the other is a family of its own under its full name,
    // as above.
    // Where both full names are the family's (Archivo Black's Regular, "Archivo Black Regular", and
    // Archivo's Black, "Archivo Black", both "Archivo Black" in "Regular"), the one whose
    // typographic names give it another family leaves them to the other and is filed in that
    // family under its typographic style, as fontconfig lists it ("Archivo" in "Black").
    if (family)
        if (KvInterfacePtr<IKvTextFont> twin = TwinInFamily(family.Get(), font.Get());
            twin && NamedByItsFamily(font.Get()) && NamedByItsFamily(twin.Get())) {
            KvString home, homeStyle, twinHome, twinHomeStyle;
            const bool moves = TypographicHome(font.Get(), home, homeStyle);
            const bool twinMoves = !moves && TypographicHome(twin.Get(), twinHome, twinHomeStyle);
            auto* own = dynamic_cast<KvTextFont*>(font.Get());
            auto* twinOwn = dynamic_cast<KvTextFont*>(twin.Get());
            KvInterfacePtr<IKvUnknown> twinUnknown;
            if (moves && own) {
                own->FileUnderFamily(home.GetText(), homeStyle.GetText());
                family = KvInterfacePtr<IKvTextFontFamilyMan>(FamilyOf(home.GetText()), true);
            } else if (twinMoves && twinOwn && twin->QueryInterface(IID_IKvUnknown, &twinUnknown) && twinUnknown) {
                family->RemoveById(twin->GetId());
                twinOwn->FileUnderFamily(twinHome.GetText(), twinHomeStyle.GetText());
                Add(twinUnknown.Get());
            }
        }
    if (family)
        if (KvInterfacePtr<IKvTextFont> twin = TwinInFamily(family.Get(), font.Get())) {
            const bool named = NamedByItsFamily(font.Get()), twinNamed = NamedByItsFamily(twin.Get());
            const bool keeps = named ? !twinNamed : !twinNamed && SharedStart(font.Get()) > SharedStart(twin.Get());
            auto* own = dynamic_cast<KvTextFont*>(font.Get());
            auto* twinOwn = dynamic_cast<KvTextFont*>(twin.Get());
            if (!named && !keeps && own) {
                const char* full = font->GetFullName();
                KvInterfacePtr<IKvTextFontFamilyMan> byName(FamilyOf(full), true);
                if (!byName || (!ShadowedInFamily(byName.Get(), font.Get()) && !TwinInFamily(byName.Get(), font.Get()))) {
                    own->FileUnderFamily(full);
                    family = byName;
                }
            } else if (keeps && twinOwn) {
                KvInterfacePtr<IKvUnknown> twinUnknown;
                twin->QueryInterface(IID_IKvUnknown, &twinUnknown);
                const char* full = twin->GetFullName();
                KvInterfacePtr<IKvTextFontFamilyMan> byName(FamilyOf(full), true);
                if (twinUnknown && (!byName || (!ShadowedInFamily(byName.Get(), twin.Get()) &&
                                                !TwinInFamily(byName.Get(), twin.Get())))) {
                    family->RemoveById(twin->GetId());
                    twinOwn->FileUnderFamily(full);
                    Add(twinUnknown.Get());
                }
            }
        }
    if (!family) {
        family.Attach(KvTextFontFamilyMan::Create(font->GetFamilyName()));
        KvInterfacePtr<IKvUnknown> unknown;
        family->QueryInterface(IID_IKvUnknown, &unknown);
        // A family equals another of the same name, and none of the list has this one: it joins
        // the list without KvDrawObjectMan::Add's search of it, which made a scan of n families
        // cost n * n comparisons.
        unknown->AddRef();
        m_objects.AddHead(unknown.Get());
        if (m_scanFamilies)
            m_scanFamilies->emplace(Capitals(font->GetFamilyName()), family.Get());
    }
    KvInterfacePtr<IKvUnknown> fontUnknown;
    font->QueryInterface(IID_IKvUnknown, &fontUnknown);
    family->SelectObject(fontUnknown);
    return -1;
}

SHORT KvTextFontMan::AddFontFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode)
{
    KvInterfacePtr<IKvTextFont> font(CreateFontFromMemory(source, engineFormat, formatCode));
    if (font)
        Add(font);
    return 1;
}

IKvTextTransform* KvTextFontMan::SelectedTransform()
{
    KvInterfacePtr<IKvTextFont> font(GetCurrentFont());
    if (!font)
        return nullptr;
    return GetCurrentTransform(font);
}

template <class Char>
LONG KvTextFontMan::DrawWith(const LONG& x, const LONG& y, const Char* text)
{
    if (!text || !*text)
        return 0;
    KvInterfacePtr<IKvTextTransform> t(SelectedTransform());
    if (!t)
        return 0;
    const LONG px = (LONG)((float)x + t->GetAdjustX()), py = (LONG)((float)y - t->GetAdjustY());
    const LONG option = t->GetStepValue();
    const SHORT current = -1;
    if constexpr (sizeof(Char) == 1)
        return m_drawText->DrawText(px, py, option, text, current);
    else
        return m_drawText->DrawTextW(px, py, option, text, current);
}

LONG KvTextFontMan::DrawText(const LONG& x, const LONG& y, const char* text)
{
    return DrawWith(x, y, text);
}

LONG KvTextFontMan::DrawTextW(const LONG& x, const LONG& y, const char16_t* text)
{
    return DrawWith(x, y, text);
}

IKvTextFont* KvTextFontMan::GetCurrentFont()
{
    KvInterfacePtr<IKvUnknown> selected(GetSelected());
    KvInterfacePtr<IKvTextFontFamilyMan> family;
    if (!selected || !selected->QueryInterface(IID_IKvTextFontFamilyMan, &family))
        return nullptr;
    KvInterfacePtr<IKvUnknown> fontUnknown(family->GetSelected());
    IKvTextFont* font = nullptr;
    if (!fontUnknown || !fontUnknown->QueryInterface(IID_IKvTextFont, reinterpret_cast<void**>(&font)))
        return nullptr;
    return font;
}

IKvTextTransform* KvTextFontMan::GetCurrentTransform(IKvTextFont* given)
{
    KvInterfacePtr<IKvTextFont> font;
    if (given)
        font = given;
    else
        font.Attach(GetCurrentFont());
    if (!font)
        return nullptr;
    KvInterfacePtr<IKvTextTransformMan> man(font->GetTransformMan());
    KvInterfacePtr<IKvUnknown> selected(man ? man->GetSelected() : nullptr);
    IKvTextTransform* t = nullptr;
    if (!selected || !selected->QueryInterface(IID_IKvTextTransform, reinterpret_cast<void**>(&t)))
        return nullptr;
    return t;
}

template <class Char>
LONG KvTextFontMan::MeasureWith(const Char* text, KvRect& box, bool flag)
{
    if (!text || !*text)
        return 0;
    KvInterfacePtr<IKvTextTransform> t(GetCurrentTransform(nullptr));
    if (!t)
        return 0;
    const BYTE f = flag ? 1 : 0;
    const LONG value = t->GetStepValue();
    const SHORT current = -1;
    LONG r;
    if constexpr (sizeof(Char) == 1)
        r = m_drawText->MeasureText(f, value, current, text, box);
    else
        r = m_drawText->MeasureTextW(f, value, current, text, box);
    const LONG dx = (LONG)t->GetAdjustX(), dy = -(LONG)t->GetAdjustY();
    box = KvRect(box.left + dx, box.top + dy, box.right + dx, box.bottom + dy);
    return r;
}

LONG KvTextFontMan::MeasureTextW(const char16_t* text, KvRect& box, bool flag)
{
    return MeasureWith(text, box, flag);
}

LONG KvTextFontMan::MeasureText(const char* text, KvRect& box, bool flag)
{
    return MeasureWith(text, box, flag);
}

IKvUnknown* KvTextFontMan::FindFamilyExact(const char* name)
{
    for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
        IKvUnknown* value = m_objects.GetNext(pos);
        KvInterfacePtr<IKvTextFontFamilyMan> family;
        if (value->QueryInterface(IID_IKvTextFontFamilyMan, &family) && strcasecmp(family->GetName(), name) == 0) {
            value->AddRef();
            return value;
        }
    }
    return nullptr;
}

IKvUnknown* KvTextFontMan::FindFamily(const char* name)
{
    if (!name || !*name)
        return nullptr;
    if (IKvUnknown* found = FindFamilyExact(name))
        return found;
    // A name this machine knows under another family ("Arial" as Liberation Sans) resolves as
    // every program here resolves it; a name that only reaches the generic fall-backs does not.
    for (const std::string& substitute : SubstituteFamilies(name))
        if (IKvUnknown* found = FindFamilyExact(substitute.c_str()))
            return found;
    return nullptr;
}

namespace {

// The family's font read from the file's face, null when none of its fonts was.
KvInterfacePtr<IKvTextFont> FamilyFontOfFile(IKvTextFontFamilyMan* family, const std::string& file, long face)
{
    KvInterfacePtr<IKvDrawObjectMan> fonts;
    if (file.empty() || !family->QueryInterface(IID_IKvDrawObjectMan, &fonts) || !fonts)
        return {};
    KvPosition pos = nullptr;
    for (KvInterfacePtr<IKvUnknown> item(fonts->GetFirst(pos)); item;
         item = KvInterfacePtr<IKvUnknown>(pos ? fonts->GetNext(pos) : nullptr)) {
        KvInterfacePtr<IKvTextFont> font;
        if (item->QueryInterface(IID_IKvTextFont, &font) && font && font->GetFaceIndex() == face &&
            KvOpenablePath(font->GetFileName()) == file)
            return font;
    }
    return {};
}

bool FamilyHoldsFile(IKvTextFontFamilyMan* family, const std::string& file, long face)
{
    return FamilyFontOfFile(family, file, face).Get() != nullptr;
}

}  // namespace

IKvUnknown* KvTextFontMan::FindFallbackFamily(const char* name)
{
    // What every program here draws for the name: fontconfig's best match among the installed
    // fonts that are fonts of this list too (found by family name or by file; fontconfig may list
    // a file the engine refuses).
    const std::vector<KvFontconfigMatch> matches = KvFontconfigBestMatches(name);
    for (const KvFontconfigMatch& match : matches) {
        if (!match.family.empty())
            if (IKvUnknown* found = FindFamilyExact(match.family.c_str()))
                return found;
        // A file that no longer holds the family fontconfig lists it under (a font replaced in
        // place, fontconfig's cache of its folder not read again) is not what fontconfig means.
        if (match.file.empty() || !KvFontconfigStillNames(match.file, match.face, match.family))
            continue;
        for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
            IKvUnknown* value = m_objects.GetNext(pos);
            KvInterfacePtr<IKvTextFontFamilyMan> family;
            if (value->QueryInterface(IID_IKvTextFontFamilyMan, &family) && family &&
                FamilyHoldsFile(family, match.file, match.face)) {
                value->AddRef();
                return value;
            }
        }
    }
    // Without fontconfig (or when it lists none of these fonts), the first family by name, as
    // the dialog's sorted font list shows it first.
    IKvUnknown* first = nullptr;
    const char* firstName = nullptr;
    for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
        IKvUnknown* value = m_objects.GetNext(pos);
        KvInterfacePtr<IKvTextFontFamilyMan> family;
        if (value->QueryInterface(IID_IKvTextFontFamilyMan, &family) && family &&
            (!first || strcasecmp(family->GetName(), firstName) < 0)) {
            first = value;
            firstName = family->GetName();
        }
    }
    if (first)
        first->AddRef();
    return first;
}

KvInterfacePtr<IKvTextFont> KvTextFontMan::FindFontOfFile(const std::string& file, long face, std::string& family)
{
    for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
        IKvUnknown* value = m_objects.GetNext(pos);
        KvInterfacePtr<IKvTextFontFamilyMan> held;
        if (!value->QueryInterface(IID_IKvTextFontFamilyMan, &held) || !held)
            continue;
        if (KvInterfacePtr<IKvTextFont> font = FamilyFontOfFile(held, file, face)) {
            family = held->GetName();
            return font;
        }
    }
    return {};
}

void KvTextFontMan::TraceFamilies()
{
    for (KvPosition pos = m_objects.GetHeadPosition(); pos;) {
        IKvUnknown* value = m_objects.GetNext(pos);
        KvInterfacePtr<IKvTextFontFamilyMan> family;
        if (!value->QueryInterface(IID_IKvTextFontFamilyMan, &family))
            continue;
        LONG count = family->AddRef() - 2;
        family->Release();
        KvTrace("Family : 0x%p, %02d, %s\n", (void*)value, (int)count, family->GetName());
    }
}

bool KvTextFontMan::LoadFont(KvInterfacePtr<IKvTextFont>& font)
{
    if (!font)
        return false;
    if (font->IsEngineFontLoaded()) {
        KvTrace("Font cache hit: %s\n", font->GetFullName());
        if (m_idleFonts.Remove(font.Get()))
            font->Release();
        return true;
    }
    if (font->Reload()) {
        ++m_loadedCount;
        KvTrace("Loaded font %s, %d loaded\n", font->GetFullName(), (int)m_loadedCount);
        return true;
    }
    // Unloading idle fonts cannot help a file the engine refused; it would only empty the cache.
    auto* concrete = dynamic_cast<KvTextFont*>(font.Get());
    if (concrete && concrete->WasRefused())
        return false;
    while (EvictOne()) {
        if (font->Reload()) {
            ++m_loadedCount;
            KvTrace("Loaded font %s, %d loaded\n", font->GetFullName(), (int)m_loadedCount);
            return true;
        }
    }
    return false;
}

void KvTextFontMan::ReleaseFont(KvInterfacePtr<IKvTextFont>& font)
{
    if (m_loadedCount >= kLoadedLimit)
        EvictOne();
    if (font && font->IsEngineFontLoaded()) {
        font->AddRef();
        m_idleFonts.AddTail(font.Get());
    }
}

bool KvTextFontMan::EvictOne()
{
    if (m_idleFonts.IsEmpty())
        return false;
    IKvTextFont* font = m_idleFonts.RemoveHead();
    font->Unload();
    --m_loadedCount;
    KvTrace("Unloaded font %s, %d loaded\n", font->GetFullName(), (int)m_loadedCount);
    font->Release();
    return true;
}

void KvTextFontMan::RemoveAll()
{
    m_drawText->RemoveAllFonts();
}

bool KvTextFontMan::RemoveById(const SHORT& id)
{
    m_drawText->RemoveFont(id);
    return KvDrawObjectMan::RemoveById(id);
}
