/*
 * Holds a run's characters and style: construction, copying, conversion between code-page and
 * UTF-16 text, and simple queries. Text arrives through SetText or SetAnsiText, which mark the run
 * stale, empty it, build the font's own space unit and then store the characters with the trailing
 * spaces split off into a count. Queries therefore have to combine m_text, m_trailingSpaces and
 * the end tab. A font should be set before the text, because it decides the code page and the
 * space unit. Changes that affect the glyphs end in Invalidate, which makes earlier measurements
 * and drawings stale.
 */
#include "KvText/KvTextItem2.h"

#include <cstring>
#include <string>

#include "KvText/KvRichTextChain.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvTrace.h"
#include "platform/win32/KvWinCodePage.h"

KV_DEFINE_GUID(IID_IKvTextItem2, 0x2130FD45, 0x37C3, 0x46E0, 0x8D, 0x70, 0x37, 0x4A, 0x88, 0x84, 0xE4, 0xFB);
KV_DEFINE_GUID(IID_IKvVariableItem, 0x5E9639A4, 0xD5CE, 0x4B3B, 0x95, 0x2D, 0xFD, 0x2B, 0xB3, 0x7E, 0xD0, 0xE6);

namespace {

// -1 not asked yet; the platform of this build is always past Windows 2000.
int g_windows2000OrLater = -1;

// IKvTextItem2 is a virtual base, so only dynamic_cast can go down to the run. An item of another
// implementation gives null, and the copying constructors then leave a default run.
KvTextItem2* AsRun(const IKvTextItem2* item)
{
    return item ? dynamic_cast<KvTextItem2*>(const_cast<IKvTextItem2*>(item)) : nullptr;
}

}  // namespace

bool IsWindows2000OrLater()
{
    if (g_windows2000OrLater < 0)
        g_windows2000OrLater = 1;
    return g_windows2000OrLater != 0;
}

// A negative answer returns to the unasked state, 0 selects the older symbol conversion, and other
// values select the current one.
void KvSetWindowsVersionForTesting(int answer)
{
    g_windows2000OrLater = answer;
}

// Has to run first in each constructor: SetFont and SetText release what the members held before,
// so the raw pointers must already be null.
void KvTextItem2::InitDefaults()
{
    const KvCpuVariant floats = KvCpuChosen().floats;
    m_glyphPositioner = floats == KvCpuVariantSSE     ? KvTextGlyphPositionerSSE
                        : floats == KvCpuVariant3DNow ? KvTextGlyphPositioner3DNow
                                                      : KvTextGlyphPositionerX87;
    m_line = nullptr;
    m_next = nullptr;
    m_previous = nullptr;
    m_length = 0;
    m_text = nullptr;
    m_spaceString = nullptr;
    m_size = 10.0f;
    m_horizontalScale = 1.0f;
    m_letterSpacing = 0;
    m_wordSpacing = 0;
    m_bold = m_italic = m_outline = false;
    m_scriptPosition = 0;
    m_styleWord1 = 2;
    m_styleWord2 = 4;
    m_transformParameter = 0;
    m_measured = m_rendered = false;
    m_inkLeft = m_inkWidth = m_inkAscent = 0.0f;
    m_boxWidth = m_boxHeight = 0;
    m_textWidth = 0.0f;
    m_trailingSpaces = 0;
    m_spaceWidth = 0.0f;
    m_advances = nullptr;
    m_glyphPositions = nullptr;
    m_spacingTotal = m_spaceSpacing = 0.0f;
    m_nominalTextWidth = m_nominalAdvance = m_nominalSpaceWidth = 0.0f;
    m_endTab = false;
    m_tabWidth = 0.0f;
    m_underlineKind = 0;
    m_shadowOffset = KvPoint(3, 3);
    m_outlineRender = false;
    m_glyphMode = 4;
    m_codePage = 0;
}

KvTextItem2::KvTextItem2()
{
    InitDefaults();
}

// Copies the plain line pointer but not the links to neighbours, so the copy belongs to no chain
// yet. Spacing, scale, script position and style words are left to the caller.
void KvTextItem2::CopyStyle(const KvTextItem2& source)
{
    m_glyphPositioner = source.m_glyphPositioner;
    // Goes through SetFont rather than an assignment so that the copy is counted as a user of the
    // font.
    SetFont(source.m_font);
    m_size = source.m_size;
    m_textFill = source.m_textFill;
    m_highlightFill = source.m_highlightFill;
    m_shadowFill = source.m_shadowFill;
    m_shadowOffset = source.m_shadowOffset;
    m_transformParameter = source.m_transformParameter;
    m_offset = source.m_offset;
    m_line = source.m_line;
    m_codePage = source.m_codePage;
    m_bold = source.m_bold;
    m_italic = source.m_italic;
    m_outline = source.m_outline;
    m_underlinePen = source.m_underlinePen;
    m_underlineKind = source.m_underlineKind;
    m_glyphMode = source.m_glyphMode;
}

// Expects CopyStyle to have run, since the space unit is converted with the copy's own font.
void KvTextItem2::CopyCharacters(const KvTextItem2& source)
{
    if (source.m_text)
        SetText(source.m_text);
    // The sums are shared, not duplicated. The offset locates this run's characters in them, so
    // the two must travel together.
    m_kept = source.m_kept;
    m_keptOffset = source.m_keptOffset;
    // The source's stored text has no trailing spaces, so SetText counted none: for "ab  " it saw
    // "ab", and the 2 comes from here.
    m_trailingSpaces = source.m_trailingSpaces;
    // A source of spaces only has null text, so SetText did not run and the space unit is still
    // missing.
    if (m_trailingSpaces && !m_spaceString)
        MakeSpaceString();
    m_endTab = source.m_endTab;
    m_tabWidth = source.m_tabWidth;
}

KvTextItem2::KvTextItem2(const IKvTextItem2* sourceItem)
{
    InitDefaults();
    if (KvTextItem2* source = AsRun(sourceItem)) {
        CopyStyle(*source);
        CopyCharacters(*source);
    }
    Invalidate();
}

KvTextItem2::KvTextItem2(const IKvTextItem2* sourceItem, bool withText)
{
    InitDefaults();
    if (KvTextItem2* source = AsRun(sourceItem)) {
        CopyStyle(*source);
        m_horizontalScale = source->GetHorizontalScale();
        m_scriptPosition = source->m_scriptPosition;
        if (withText)
            CopyCharacters(*source);
    }
    Invalidate();
}

KvTextItem2::~KvTextItem2()
{
    delete[] m_text;
    delete[] m_spaceString;
    FreeTables();
    m_text = m_spaceString = nullptr;
    m_length = 0;
    // Pairs with the AddUser in SetFont; the user count is separate from the interface reference
    // that m_font holds.
    if (m_font)
        m_font->RemoveUser();
    // Only the next link is counted; the line and previous pointers are plain and need no release.
    KvReleaseChainWithoutRecursion(m_next, &KvTextItem2::m_next);
}

IKvUnknown* KvTextItem2::Create(LONG_PTR)
{
    KvTextItem2* run = new (std::nothrow) KvTextItem2;
    if (!run)
        return nullptr;
    IKvUnknown* unknown = nullptr;
    run->QueryInterface(IID_IKvUnknown, reinterpret_cast<void**>(&unknown));
    // Drops the reference from creation, leaving the caller with the one QueryInterface took. If
    // that failed, the run goes away here and null is returned.
    run->Release();
    return unknown;
}

bool KvTextItem2::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvTextItem2>(this, iid, IID_IKvTextItem2, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvTextItem2::FreeTables()
{
    delete[] m_advances;
    delete[] m_glyphPositions;
    m_advances = nullptr;
    m_glyphPositions = nullptr;
}

void KvTextItem2::ClearText()
{
    delete[] m_text;
    delete[] m_spaceString;
    m_text = m_spaceString = nullptr;
    m_length = 0;
    m_trailingSpaces = 0;
}

// The space depends on the font: a symbol code page turns byte 0x20 into U+F020, so comparing with
// a literal U+0020 would miss it.
void KvTextItem2::MakeSpaceString()
{
    delete[] m_spaceString;
    m_spaceString = new char16_t[2]{0, 0};
    ConvertToWide(" ", -1, m_spaceString, 2);
    m_spaceString[1] = 0;
}

// Needs the space unit built and the run emptied first, because it adds to the count and
// overwrites m_text. "ab  " has count 4; last moves from 3 to 1, giving 2 trailing spaces, length
// 2 and a buffer of 3 units. Spaces alone leave the text null and only the count set.
void KvTextItem2::StoreUnits(const char16_t* text, int count)
{
    const char16_t space = m_spaceString[0];
    int last = count - 1;
    while (last >= 0 && text[last] == space) {
        ++m_trailingSpaces;
        --last;
    }
    if (last < 0)
        return;
    m_length = last + 1;
    m_text = new char16_t[m_length + 1];
    std::memcpy(m_text, text, sizeof(char16_t) * m_length);
    m_text[m_length] = 0;
}

// The argument must not point into this run's own text, which ClearText frees before the new
// characters are read.
void KvTextItem2::SetText(const char16_t* text)
{
    Invalidate();
    ClearText();
    if (!text || !text[0])
        return;
    MakeSpaceString();
    StoreUnits(text, (int)std::char_traits<char16_t>::length(text));
}

void KvTextItem2::SetAnsiText(const char* text)
{
    Invalidate();
    // Without a font the old text stays, though the run is already marked stale.
    if (!m_font)
        return;
    ClearText();
    if (!text || !text[0])
        return;
    // Line feeds at the end are dropped before spaces are counted: "ab \n" shrinks from 4 bytes to
    // 3, then yields one trailing space and two bytes to convert.
    int n = (int)std::strlen(text);
    while (n > 0 && text[n - 1] == '\n')
        --n;
    MakeSpaceString();
    // The trailing spaces are found on the bytes, before conversion.
    int last = n - 1;
    while (last >= 0 && text[last] == ' ') {
        ++m_trailingSpaces;
        --last;
    }
    if (last < 0)
        return;
    m_text = new char16_t[last + 2];
    m_length = ConvertToWide(text, last + 1, m_text, last + 1);
    m_text[m_length] = 0;
    // A failed conversion leaves null text, keeping the rule that m_text is set only when m_length
    // is above zero. The trailing spaces stay counted.
    if (m_length == 0) {
        delete[] m_text;
        m_text = nullptr;
    }
}

// Returns 0 on failure, including when the result doesn't fit. A negative source length means
// zero-terminated: " " with -1 writes two units and returns 1.
int KvTextItem2::ConvertToWide(const char* source, int sourceLength, char16_t* destination, int capacity)
{
    if (!source || !destination || capacity <= 0)
        return 0;
    // A run without a font converts with the system's page, as text set before its font.
    const LONG page = m_font ? m_font->GetCodePage(m_codePage) : 0;
    if (page == (LONG)CP_SYMBOL && !IsWindows2000OrLater()) {
        // The older conversion: the bytes without their terminator, as many as the room takes.
        int n = sourceLength < 0 ? (int)std::strlen(source) : sourceLength;
        if (n > capacity)
            n = capacity;
        return n > 0 ? MultiByteToWideChar(CP_SYMBOL, 0, source, n, destination, n) : 0;
    }
    // MultiByteToWideChar rejects nonzero flags for CP_SYMBOL.
    const DWORD flags = page == (LONG)CP_SYMBOL ? 0 : 1;
    const int written = MultiByteToWideChar((UINT)page, flags, source, sourceLength, destination, capacity);
    // A whole-string conversion counts its terminator; the caller counts characters.
    if (written > 0 && sourceLength < 0 && destination[written - 1] == 0)
        return written - 1;
    return written;
}

// Covers the stored characters only, without trailing spaces or tab. The pointer comes from
// m_ansiText, which the next call reassigns, so use it before then.
const char* KvTextItem2::GetAnsiText()
{
    char buffer[1024];
    std::memset(buffer, 0, sizeof buffer);
    const LONG page = m_font ? m_font->GetCodePage(0) : 0;
    if (m_text && m_length > 0) {
        if (page == (LONG)CP_SYMBOL && !IsWindows2000OrLater()) {
            const int n = m_length < 1023 ? m_length : 1023;
            for (int i = 0; i < n; ++i)
                buffer[i] = (char)(m_text[i] & 0xFF);
        } else {
            // Past 1023 bytes the text is cut after the last character that fits whole.
            int units = m_length;
            int needed = WideCharToMultiByte((UINT)page, 0, m_text, units, nullptr, 0, nullptr, nullptr);
            if (needed > 1023) {
                int low = 0, high = m_length;
                while (low < high) {
                    // Rounding up is what ends the search: with low 5 and high 6, rounding down
                    // would give 5 again and low = mid would make no progress. For 600 characters
                    // of 3 bytes each it settles on 341, exactly 1023 bytes.
                    const int mid = (low + high + 1) / 2;
                    if (WideCharToMultiByte((UINT)page, 0, m_text, mid, nullptr, 0, nullptr, nullptr) <= 1023)
                        low = mid;
                    else
                        high = mid - 1;
                }
                units = low;
            }
            int n = units > 0 ? WideCharToMultiByte((UINT)page, 0, m_text, units, buffer, 1023, nullptr, nullptr) : 0;
            if (n < 0)
                n = 0;
            buffer[n] = 0;
        }
    }
    m_ansiText = buffer;
    return m_ansiText.GetText() ? m_ansiText.GetText() : "";
}

// Users are counted by hand on top of the reference, and RemoveUser must come before Release,
// while the old font is still held.
void KvTextItem2::SetFont(IKvTextFont* font)
{
    if (m_font) {
        m_font->RemoveUser();
        m_font.Release();
    }
    m_font = font;
    if (m_font)
        m_font->AddUser();
    Invalidate();
}

int KvTextItem2::GetLength()
{
    return m_length + m_trailingSpaces + (m_endTab ? 1 : 0);
}

// Returns the stretch from position up to and including the next delimiter, in an array the caller
// must delete[]. For "one two" from 0 it gives "one " and moves position to 4. The next call finds
// no delimiter, so it returns null with position 8, length plus one; the caller has to fetch that
// tail itself. An empty run sets position to -1.
char16_t* KvTextItem2::GetNextWord(SHORT& position, const char16_t* delimiters)
{
    if (!m_text || m_length == 0) {
        position = -1;
        return nullptr;
    }
    const char16_t* set = delimiters ? delimiters : m_spaceString;
    int i = position < 0 ? 0 : position;
    for (; i < m_length; ++i) {
        bool found = false;
        for (const char16_t* d = set; d && *d; ++d)
            if (*d == m_text[i]) {
                found = true;
                break;
            }
        if (found)
            break;
    }
    if (i >= m_length) {
        position = (SHORT)(m_length + 1);
        return nullptr;
    }
    const int start = position < 0 ? 0 : position;
    const int count = i + 1 - start;
    char16_t* word = new char16_t[count + 1];
    std::memcpy(word, m_text + start, sizeof(char16_t) * count);
    word[count] = 0;
    position = (SHORT)(i + 1);
    return word;
}

bool KvTextItem2::ContainsCharacter(char16_t character)
{
    if (!m_spaceString)
        return false;
    // Trailing spaces are not in m_text, so only their count can reveal them.
    if (character == m_spaceString[0] && m_trailingSpaces > 0)
        return true;
    for (LONG i = 0; i < m_length; ++i)
        if (m_text[i] == character)
            return true;
    return false;
}

void KvTextItem2::Trace(const char16_t* message)
{
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    const LONG page = m_font ? m_font->GetCodePage(0) : 0;
    if (message)
        WideCharToMultiByte((UINT)page, 0, message, -1, buffer, 511, nullptr, nullptr);
    // A message too long for the buffer makes the conversion fail, possibly after filling part of
    // it, so the end is fixed here.
    buffer[511] = 0;
    KvTrace("%s(%d): ", KvTraceSourceName(__FILE__), 1208);
    KvTrace("%s\n", buffer);
}

// Only lowers the flags: the advance and position tables stay allocated, and m_maskCurrent is
// untouched.
void KvTextItem2::Invalidate()
{
    m_measured = false;
    m_rendered = false;
}

// Like the style setters below, marks the run stale even when the value is unchanged.
void KvTextItem2::SetTransformParameter(const int& value)
{
    m_transformParameter = value;
    Invalidate();
}

void KvTextItem2::SetBold(const bool& bold)
{
    m_bold = bold;
    Invalidate();
}

void KvTextItem2::SetItalic(const bool& italic)
{
    m_italic = italic;
    Invalidate();
}

void KvTextItem2::SetOutline(const bool& outline)
{
    m_outline = outline;
    Invalidate();
}

// The link is counted, but the pointer handed out adds no reference.
IKvTextItem2* KvTextItem2::GetNext()
{
    return m_next;
}

IKvTextItem2* KvTextItem2::GetPrevious()
{
    return m_previous;
}
