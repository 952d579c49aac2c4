/*
 * Represents one font, from a file or a block of memory, that can be listed by its names alone and
 * put into the drawing engine only when it is used. ReadNames gives such a font a substitute id;
 * Load and LoadFromMemory put the engine's id in its place, and Unload or a refused load puts the
 * substitute back. So m_id may go to the engine only while m_notLoaded is false. Both routes end
 * in ParseNames, which settles the names and then reapplies the family and style the font was
 * filed under. Methods holding m_lock call others that take it again, so the lock must be
 * re-entrant.
 */
#include "KvText/KvTextFont.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>
#include <strings.h>

#include "KvApp/KvApp.h"
#include "KvText/KvDraw.h"
#include "KvText/KvFontEngine.h"
#include "platform/win32/KvWinCodePage.h"

KV_DEFINE_GUID(IID_IKvTextFont, 0x9A8B4EBF, 0x7929, 0x486A, 0x9C, 0x8B, 0x0D, 0xBD, 0xD2, 0xD8, 0xA2, 0xD1);

namespace {

// Guards the counter below, which is shared by the fonts of every thread.
std::mutex g_nameIdLock;
SHORT g_nameIdCounter = 0x4000;

// Counted in bytes: a UTF-16 name fills it with 256 units, terminator included.
const SHORT kNameBuffer = 512;

// The next "|"-separated part of rest; false when nothing is left.
bool Split(std::string_view& rest, std::string& part)
{
    // A final bar yields no empty last part: "A||B" gives "A", "", "B", but "A|" gives only "A".
    // On false, part keeps its old text, so callers must test the result or clear it themselves.
    if (rest.empty())
        return false;
    size_t bar = rest.find('|');
    part.assign(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    return true;
}

KvString FileTitle(const char* path)
{
    std::string p = path ? path : "";
    size_t slash = p.find_last_of("\\/");
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A dot in first place is part of the name, so ".ttf" stays whole while "Arial.ttf" becomes
    // "Arial".
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return KvString(name.c_str());
}

// A little-endian UTF-16 name as ANSI text; false when a character has no ANSI form.
bool ToAnsi(const char* buffer512, KvString& out)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(buffer512);
    char text[kNameBuffer];
    BOOL usedDefault = 0;
    // The length -1 makes the conversion run to the terminating zero and write one too. Text that
    // does not fit returns 0, and a character replaced by the default one sets usedDefault; both
    // count as failure, and out is then left untouched.
    int n = WideCharToMultiByte(CP_ACP, 0, units, -1, text, sizeof text, nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return false;
    text[sizeof text - 1] = 0;
    out = text;
    return true;
}

// The caller owns the returned reference and must release it; null means there is no application
// object or no manager.
IKvTextFontMan* ThreadFontManager()
{
    KvApp* app = KvGetApp();
    IKvTextFontMan* man = nullptr;
    if (!app || !app->GetSingleton(CLSID_KvTextFontMan, IID_IKvTextFontMan, reinterpret_cast<void**>(&man), 0, true))
        return nullptr;
    return man;
}

}  // namespace

KvTextFont::KvTextFont(IKvDrawText* drawText)
    : m_altNameCount(0),
      m_engineInfo(nullptr),
      m_emWidth(0),
      m_emHeight(0),
      m_xMin(0),
      m_yMin(0),
      m_xMax(0),
      m_yMax(0),
      m_styleWord(4),
      m_format(-1),
      m_engineValue0(-1),
      m_drawText(drawText, true),
      m_transformMan(nullptr),
      m_notLoaded(true),
      m_nameId(-1),
      m_option(0),
      m_userCount(0),
      m_codePageRange1(0),
      m_codePageRange2(0),
      m_refused(false)
{
    m_transformMan = new KvTextTransformMan(this, drawText);
}

// The engine entry goes before m_source, since the engine may still be using those bytes. A font
// that is not loaded has only a substitute id in m_id, which must not reach RemoveFont.
KvTextFont::~KvTextFont()
{
    if (!m_notLoaded && m_id != -1 && m_drawText)
        m_drawText->RemoveFont(m_id);
    if (m_transformMan)
        m_transformMan->Release();
    m_source.Release();
    ClearAltNames();
}

// The new object starts with one reference of its own. Success adds one for the caller, so the
// Release below either leaves exactly that one or, after a failure, destroys the font and null is
// returned.
IKvTextFont* KvTextFont::CreateFromFile(IKvDrawText* drawText, const char* path, SHORT* option, bool namesOnly,
                                        LONG face)
{
    KvTextFont* font = new KvTextFont(drawText);
    font->m_face = face;
    IKvTextFont* result = nullptr;
    if (namesOnly ? font->ReadNames(path, option) : font->Load(path, option)) {
        result = static_cast<IKvTextFont*>(font);
        result->AddRef();
    }
    font->Release();
    return result;
}

IKvTextFont* KvTextFont::CreateFromMemory(IKvDrawText* drawText, IKvReferencedData* source, SHORT engineFormat,
                                          SHORT formatCode)
{
    KvTextFont* font = new KvTextFont(drawText);
    IKvTextFont* result = nullptr;
    if (font->LoadFromMemory(source, engineFormat, formatCode)) {
        result = static_cast<IKvTextFont*>(font);
        result->AddRef();
    }
    font->Release();
    return result;
}

bool KvTextFont::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextFont>(this, iid, IID_IKvTextFont, out))
        return true;
    return KvDrawObject::QueryInterface(iid, out);
}

// Hands out substitute ids from 0x4000 to 0x7FFF. After 0x7FFF the sum 0x8000 turns negative as a
// SHORT, falls below 0x4000 and restarts the range, so an id can come round again after 16384
// calls.
SHORT KvTextFont::TakeNameId()
{
    std::lock_guard<std::mutex> hold(g_nameIdLock);
    SHORT taken = g_nameIdCounter;
    SHORT next = (SHORT)(USHORT)(taken + 1);
    g_nameIdCounter = next < 0x4000 ? 0x4000 : next;
    return taken;
}

void KvTextFont::SetNameIdCounterForTesting(SHORT value)
{
    std::lock_guard<std::mutex> hold(g_nameIdLock);
    g_nameIdCounter = value;
}

SHORT KvTextFont::GetFormatFromExtension(const char* path)
{
    return FormatOfFileName(path);
}

// Only an extension of exactly three characters counts: "A.TTF" gives 3, while "a.jpeg" and
// "fonts.ttf/readme" give -1, the latter because the separator discards the earlier dot.
SHORT KvTextFont::FormatOfFileName(const char* path)
{
    // Asked of every file of every font folder at start-up: the last dot of the name, after any
    // separator, and the four characters from it compared with the C locale's case-blind
    // comparison (A to Z folded; nothing sets another locale).
    if (!path)
        return -1;
    const char* dot = nullptr;
    const char* end = path;
    for (; *end; ++end) {
        if (*end == '.')
            dot = end;
        else if (*end == '/' || *end == '\\')
            dot = nullptr;
    }
    if (!dot || end - dot != 4)
        return -1;
    char ext[4];
    for (int i = 0; i < 4; ++i)
        ext[i] = dot[i] >= 'A' && dot[i] <= 'Z' ? (char)(dot[i] - 'A' + 'a') : dot[i];
    const auto is = [&ext](const char* e) { return memcmp(ext, e, 4) == 0; };
    if (is(".ttf"))
        return 3;
    if (is(".dtf"))
        return 0;
    // Type 1 in either of its forms: binary (".pfb") and ASCII (".pfa").
    if (is(".pfb") || is(".pfa"))
        return 2;
    // OpenType files load as TrueType does: FreeType reads both outline kinds. A collection of
    // either (".ttc", ".otc") holds several fonts; each face is a font of its own.
    if (is(".otf") || is(".ttc") || is(".otc"))
        return 3;
    return -1;
}

// Fills in the names without adding the font to the engine, so m_notLoaded stays true and m_id
// gets a substitute id. m_format, m_fileName and m_face must be set before ParseNames, which uses
// them to reach the file's name table.
bool KvTextFont::ReadNames(const char* path, SHORT* option)
{
    KvCriticalSectionLock hold(m_lock);
    SHORT f = GetFormatFromExtension(path);
    if (f < 0)
        return false;
    m_format = f;
    m_notLoaded = true;
    m_option = option ? *option : 0;
    m_fileName = path;
    char buffer[kNameBuffer] = {};
    // A file the engine cannot read is no font: it is refused rather than filed under an empty
    // family name.
    if (!m_drawText || m_drawText->ReadFontFileFaceName(m_format, path, m_face, buffer) != 0)
        return false;
    SHORT id = TakeNameId();
    SetId(id);
    m_nameId = id;
    buffer[sizeof buffer - 1] = 0;
    ParseNames(buffer);
    // A font without a family name would be filed under "", first in every sorted list.
    return !m_familyName.IsEmpty();
}

// Puts the font back into the unloaded state and returns false, so that Load can end with it
// directly. The id falls back to m_nameId, which is -1 if ReadNames never gave the font one.
bool KvTextFont::Refuse()
{
    // The file name stays: a later reload may find the file readable again, and the cache does
    // not lose the font for good over one refusal.
    m_refused = true;
    m_engineInfo = nullptr;
    m_notLoaded = true;
    SetId(m_nameId);
    return false;
}

// Adds the file to the engine and reads its metrics and names. An unknown extension returns false
// before any field is changed; later failures go through Refuse.
bool KvTextFont::Load(const char* path, SHORT* option)
{
    KvCriticalSectionLock hold(m_lock);
    KvString copy(path ? path : "");
    SHORT f = GetFormatFromExtension(copy);
    if (f < 0)
        return false;
    m_format = f;
    m_option = option ? *option : 0;
    m_fileName = copy;
    if (!m_drawText)
        return Refuse();
    m_drawText->SetRasterMode(2);
    SHORT id = m_drawText->AddFontFileFace((SHORT)-m_format, m_fileName, m_face, m_option);
    SetId(id);
    if (id == -1)
        return Refuse();
    // When engine value -2 is 0, the entry is removed and the file added again in another format:
    // 3 falls back to 1 here, and 1 to 4 further down. Each retry brings a new id, so SetId must
    // follow before anything reads m_id. The final m_format also decides whether ParseNames
    // consults the name table, which it does only for 3.
    if (m_format == 3) {
        if (m_drawText->GetFontValue(id, -2) == 0) {
            m_drawText->RemoveFont(id);
            id = m_drawText->AddFontFileFace(1, m_fileName, m_face, m_option);
            SetId(id);
            m_format = 1;
        }
        if (id != -1) {
            m_codePageRange1 = (DWORD)m_drawText->GetFontValue(id, 2);
            m_codePageRange2 = (DWORD)m_drawText->GetFontValue(id, 3);
        }
    }
    if (id == -1)
        return Refuse();
    // A Type 1 font has no code-page list; the engine names the symbol page for one in an
    // encoding of its own with no Latin letter (Standard Symbols L), none for the others.
    if (m_format == 2) {
        m_codePageRange1 = (DWORD)m_drawText->GetFontValue(id, 2);
        m_codePageRange2 = (DWORD)m_drawText->GetFontValue(id, 3);
    }
    if (m_format == 1 && m_drawText->GetFontValue(id, -2) == 0) {
        m_drawText->RemoveFont(id);
        id = m_drawText->AddFontFileFace(4, m_fileName, m_face, m_option);
        SetId(id);
        m_format = 4;
        if (id == -1)
            return Refuse();
    }
    // Needs the final id and format, as it works from m_id and calls ParseNames.
    ReadInfo();
    // With no font box from the engine, one is built as the union of the glyph boxes of codes 0 to
    // 255. The first glyph found sets the box rather than widening the zeros: one glyph from 50 to
    // 400 gives 50 to 400, not 0 to 400. A glyph's top is its smaller y value, hence top feeds
    // m_yMin and bottom m_yMax.
    if (m_xMin == 0 && m_yMin == 0 && m_xMax == 0 && m_yMax == 0) {
        bool first = true;
        for (int c = 0; c < 256; ++c) {
            KvDrawGlyphMetrics* m = nullptr;
            m_drawText->GetCharMetrics(id, (SHORT)c, &m);
            if (!m)
                continue;
            if (first) {
                m_xMin = m->left, m_yMin = m->top, m_xMax = m->right, m_yMax = m->bottom;
                first = false;
            } else {
                m_xMin = std::min(m_xMin, m->left), m_yMin = std::min(m_yMin, m->top);
                m_xMax = std::max(m_xMax, m->right), m_yMax = std::max(m_yMax, m->bottom);
            }
        }
    }
    if (m_format == 1 || m_format == 3)
        m_engineValue0 = m_drawText->GetFontValue(id, 0);
    m_refused = false;
    m_notLoaded = false;
    return true;
}

// Copies the engine's record of the font in m_id, so SetId must have run. If the engine reports an
// error, the name and record pointers are dropped, since they may not have been filled in.
void KvTextFont::ReadInfo()
{
    const char* name = nullptr;
    KvDrawFontInfo* info = nullptr;
    SHORT v[6] = {0, 0, 0, 0, 0, 0};
    if (m_drawText->GetFontInfo(m_id, &name, &info, v[0], v[1], v[2], v[3], v[4], v[5]) != 0) {
        name = nullptr;
        info = nullptr;
    }
    m_engineInfo = info;
    m_emWidth = (USHORT)v[0], m_emHeight = (USHORT)v[1];
    m_xMin = v[2], m_yMin = v[3], m_xMax = v[4], m_yMax = v[5];
    // Fonts without typographic metrics space their lines by their glyph box.
    const LONG ascent = m_drawText->GetFontValue(m_id, 4), descent = m_drawText->GetFontValue(m_id, 5);
    // Ascent 900 with descent -200 is accepted as it stands; an ascent of 0, or a positive
    // descent, makes both values come from m_yMax and m_yMin instead.
    const bool typographic = ascent > 0 && descent <= 0;
    m_ascent = (SHORT)(typographic ? ascent : m_yMax);
    m_descent = (SHORT)(typographic ? descent : m_yMin);
    ParseNames(name ? name : "");
}

// Adds the font from the bytes held by source. m_source must be set before ReadInfo, because
// ParseNames then reads the name table from those bytes rather than from a file.
bool KvTextFont::LoadFromMemory(IKvReferencedData* source, SHORT engineFormat, SHORT formatCode)
{
    KvCriticalSectionLock hold(m_lock);
    m_source = KvInterfacePtr<IKvReferencedData>(source, true);
    m_notLoaded = false;
    m_format = formatCode;
    SHORT keep = 1;
    SHORT id = -1;
    if (m_drawText && source)
        id = m_drawText->AddFontFromMemory(engineFormat, source->GetData(), (LONG)source->GetValue(), &keep);
    SetId(id);
    if (id != -1 && (engineFormat == 3 || engineFormat == -3)) {
        m_codePageRange1 = (DWORD)m_drawText->GetFontValue(id, 2);
        m_codePageRange2 = (DWORD)m_drawText->GetFontValue(id, 3);
    }
    if (id == -1) {
        m_source.Release();
        m_notLoaded = true;
        return false;
    }
    ReadInfo();
    // The engine clears keep when it no longer needs the bytes. The release waits until after
    // ReadInfo, which may still read names from them; otherwise m_source is held until Unload or
    // destruction.
    if (keep == 0)
        m_source.Release();
    return true;
}

// Takes "full|family|style|count|alternatives", for example "Foo Bold|Foo|Bold|2|A|B". A missing
// part leaves its field as it was. The later steps override the earlier ones: name table, filed
// style, file title for "Untitled", and last the filed family.
void KvTextFont::ParseNames(const char* names)
{
    KvCriticalSectionLock hold(m_lock);
    const std::string all = names ? names : "";
    // The view and every remainder cut from it point into all, which must therefore outlive the
    // SetAltNames call at the end.
    std::string_view rest(all);
    std::string part;
    if (Split(rest, part))
        m_fullName = part.c_str();
    if (Split(rest, part))
        m_familyName = part.c_str();
    if (Split(rest, part))
        m_styleName = part.c_str();
    if (m_format == 3 && m_drawText) {
        struct {
            // Name ids of the OpenType name table: 1 is the family, 2 the style and 4 the full
            // name. An entry that is absent or has no ANSI form leaves the engine's own text in
            // the field.
            LONG id;
            KvString* field;
        } const table[] = {{1, &m_familyName}, {4, &m_fullName}, {2, &m_styleName}};
        for (const auto& t : table) {
            char buffer[kNameBuffer];
            LONG rc = m_source ? m_drawText->GetFontNameString(m_source->GetData(), (LONG)m_source->GetValue(), buffer, t.id)
                               : m_drawText->GetFontFileFaceNameString(m_fileName, m_face, buffer, t.id);
            KvString text;
            if (rc == 0 && ToAnsi(buffer, text))
                *t.field = text;
        }
    }
    // Loading reads the names again; the style the font list filed the font under stays.
    if (!m_filedStyle.IsEmpty())
        m_styleName = m_filedStyle;
    ParseStyleName(m_styleName);
    if (strcasecmp(m_familyName.GetText(), "Untitled") == 0) {
        m_fullName = FileTitle(m_fileName);
        m_familyName = m_fullName;
    }
    // Loading reads the names again; the family the font list filed the font under stays.
    if (!m_filedFamily.IsEmpty())
        m_familyName = m_filedFamily;
    m_altNameCount = 0;
    // Text that is not a number counts as 0 and "300" is cut to 255. The count must be set before
    // SetAltNames, which takes its list length from it.
    if (Split(rest, part))
        m_altNameCount = (SHORT)std::max(0, std::min(atoi(part.c_str()), 255));
    SetAltNames(rest);
}

// Reduces a style name to lower-case letters and digits so that spellings compare equal:
// "Semi-Bold Italic" and "SemiBold italic" both give "semibolditalic". The casts keep characters
// above 127 from reaching the ctype functions as negative values.
std::string KvTextFont::StyleNameKey(const char* name)
{
    std::string key;
    for (const char* c = name ? name : ""; *c; ++c)
        if (isalnum((unsigned char)*c))
            key += (char)tolower((unsigned char)*c);
    return key;
}

// Sets the present name and also the filed one, which ParseNames puts back each time a load reads
// the names again.
void KvTextFont::FileUnderFamily(const char* family)
{
    KvCriticalSectionLock hold(m_lock);
    m_filedFamily = family;
    m_familyName = family;
}

void KvTextFont::FileUnderFamily(const char* family, const char* style)
{
    KvCriticalSectionLock hold(m_lock);
    FileUnderFamily(family);
    m_filedStyle = style;
    m_styleName = style;
    ParseStyleName(m_styleName);
}

// Reads name ids 16 and 17, the typographic family and style, and succeeds only if both are
// present and not empty. family may already be overwritten when style fails, so callers must
// ignore both on false.
bool KvTextFont::ReadTypographicNames(KvString& family, KvString& style)
{
    KvCriticalSectionLock hold(m_lock);
    if (m_format != 3 || !m_drawText)
        return false;
    const auto read = [&](LONG id, KvString& out) {
        char buffer[kNameBuffer];
        const LONG rc = m_source
                            ? m_drawText->GetFontNameString(m_source->GetData(), (LONG)m_source->GetValue(), buffer, id)
                            : m_drawText->GetFontFileFaceNameString(m_fileName, m_face, buffer, id);
        return rc == 0 && ToAnsi(buffer, out) && !out.IsEmpty();
    };
    return read(16, family) && read(17, style);
}

void KvTextFont::ClearAltNames()
{
    while (!m_altNames.IsEmpty())
        delete m_altNames.RemoveTail();
}

// Leaves exactly m_altNameCount entries: a count of 3 with "A|B" stores "A", "B" and an empty
// name, and names beyond the count are dropped. The list owns its strings, which ClearAltNames
// deletes.
void KvTextFont::SetAltNames(std::string_view names)
{
    ClearAltNames();
    std::string_view rest = names;
    std::string part;
    for (SHORT i = 0; i < m_altNameCount; ++i) {
        if (!Split(rest, part))
            part.clear();
        m_altNames.AddTail(new KvString(part.c_str()));
    }
}

void KvTextFont::ParseStyleName(const KvString& styleName)
{
    m_styleWord = StyleWordOf(styleName, m_styleWord);
}

// Starts a walk that ends when null is returned. The text belongs to the list and is valid only
// until the names are parsed again or the font is destroyed.
const char* KvTextFont::GetFirstAltName(KvPosition& pos)
{
    pos = m_altNames.GetHeadPosition();
    return GetNextAltName(pos);
}

const char* KvTextFont::GetNextAltName(KvPosition& pos)
{
    if (!pos)
        return nullptr;
    return m_altNames.GetNext(pos)->GetText();
}

SHORT KvTextFont::GetSpaceAdvance(void*)
{
    // A font that is not loaded has no information record; its advance is unknown.
    if (m_notLoaded || !m_engineInfo)
        return 0;
    return m_engineInfo->spaceAdvance;
}

// Adds a reference that the caller must release.
IKvTextTransformMan* KvTextFont::GetTransformMan()
{
    IKvTextTransformMan* p = static_cast<IKvTextTransformMan*>(m_transformMan);
    p->AddRef();
    return p;
}

// Picks a code page from the font's code-page bits, where bit 31 marks a symbol font and gives 42,
// the Windows symbol page. A requested page is honoured only if it is one of the nine below and
// its bit is set; otherwise the lowest listed bit wins. With bits 0 and 2 set, 1251 returns 1251,
// but 1253 returns 1252.
LONG KvTextFont::GetCodePage(LONG requested)
{
    const DWORD r = m_codePageRange1;
    if (r == 0)
        return 0;
    if (r & 0x80000000u)
        return 42;
    // The index is the bit number, so the order must not change.
    static const LONG kWestern[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258};
    for (int bit = 0; bit < 9; ++bit)
        if (requested == kWestern[bit] && (r & (1u << bit)))
            return requested;
    static const struct {
        int bit;
        LONG page;
    } kOrder[] = {{0, 1252}, {1, 1250}, {2, 1251}, {3, 1253}, {4, 1254}, {5, 1255}, {6, 1256}, {7, 1257},
                  {8, 1258}, {16, 874}, {17, 932}, {18, 936}, {19, 949}, {20, 950}, {21, 1361}, {30, 1}};
    for (const auto& o : kOrder)
        if (r & (1u << o.bit))
            return o.page;
    return 0;
}

bool KvTextFont::HasGlyph(SHORT code)
{
    if (!m_drawText || m_notLoaded)
        return false;
    // Must start as null: the call's own result is not looked at, and a pointer still null
    // afterwards is the sign that there is no glyph.
    KvDrawGlyphMetrics* m = nullptr;
    m_drawText->GetCharMetrics(m_id, code, &m);
    return m != nullptr;
}

// An empty box settles the answer without asking the engine; a box with area is only a first hint,
// as its outline may still cover nothing.
bool KvTextFont::DrawsInk(SHORT code)
{
    if (!m_drawText || m_notLoaded)
        return false;
    KvDrawGlyphMetrics* m = nullptr;
    m_drawText->GetCharMetrics(m_id, code, &m);
    if (!m || m->right <= m->left || m->bottom <= m->top)
        return false;
    // The library's own engine looks at the area the fill would cover; another has only the box.
    KvDraw* draw = dynamic_cast<KvDraw*>(m_drawText.Get());
    KvFontEngine* engine = draw ? draw->GetEngine() : nullptr;
    return !engine || engine->CharDrawsInk(m_id, (USHORT)code);
}

// True for a glyph that has lines but fills no area. Without the library's own engine the answer
// is false, whereas DrawsInk then trusts the box.
bool KvTextFont::DrawsLinesOnly(SHORT code)
{
    if (!m_drawText || m_notLoaded)
        return false;
    KvDraw* draw = dynamic_cast<KvDraw*>(m_drawText.Get());
    KvFontEngine* engine = draw ? draw->GetEngine() : nullptr;
    return engine && engine->CharHasLines(m_id, (USHORT)code) && !engine->CharDrawsInk(m_id, (USHORT)code);
}

// cost is written only once the font is loaded and the library's own engine is found; on the early
// false it keeps the caller's value.
bool KvTextFont::RefusedOutline(uint32_t code, KvOutlineCost& cost)
{
    auto* draw = dynamic_cast<KvDraw*>(m_drawText.Get());
    if (!draw || !draw->GetEngine() || m_notLoaded)
        return false;
    cost = draw->GetEngine()->RefusedOutline(m_id, (USHORT)code);
    return cost.Refused();
}

// Only the first user asks the manager to load the font, and only the last RemoveUser asks it to
// release it. The count rises even if there is no manager or the load fails, so each AddUser still
// needs its RemoveUser.
void KvTextFont::AddUser()
{
    if (m_userCount == 0) {
        if (IKvTextFontMan* man = ThreadFontManager()) {
            KvInterfacePtr<IKvTextFont> self(static_cast<IKvTextFont*>(this), true);
            man->LoadFont(self);
            man->Release();
        }
    }
    ++m_userCount;
}

void KvTextFont::RemoveUser()
{
    if (m_userCount <= 0)
        return;
    // The count is already 0 when the manager is called, just as it is still 0 during LoadFont in
    // AddUser.
    if (--m_userCount == 0) {
        if (IKvTextFontMan* man = ThreadFontManager()) {
            KvInterfacePtr<IKvTextFont> self(static_cast<IKvTextFont*>(this), true);
            man->ReleaseFont(self);
            man->Release();
        }
    }
}

bool KvTextFont::Reload()
{
    // A copy, since Load assigns m_fileName while it is still working from the path.
    KvString path = m_fileName;
    return Load(path, &m_option);
}

// Frees the engine entry but keeps names, metrics and file name, so the font can still be listed
// and Reload can bring it back. A font made from memory has no file name, and its bytes are let go
// here, so Reload returns false for it.
void KvTextFont::Unload()
{
    if (m_id > -1 && !m_notLoaded && m_drawText)
        m_drawText->RemoveFont(m_id);
    m_source.Release();
    m_engineInfo = nullptr;
    m_notLoaded = true;
    SetId(m_nameId);
}

// Compares names and metrics, not ids or files, so two copies of one font are equal. A font with
// only its names read still has zero metrics and therefore differs from its loaded twin.
bool KvTextFont::IsEqual(IKvUnknown* other)
{
    KvTextFont* o = other ? dynamic_cast<KvTextFont*>(other) : nullptr;
    return o && o->m_fullName == m_fullName && o->m_familyName == m_familyName && o->m_styleName == m_styleName &&
           o->m_altNameCount == m_altNameCount && o->m_emWidth == m_emWidth && o->m_emHeight == m_emHeight &&
           o->m_xMin == m_xMin && o->m_yMin == m_yMin && o->m_xMax == m_xMax && o->m_yMax == m_yMax;
}
