/*
 * Keeps a text and its length in a heap block of length + 1 bytes, or a null pointer for an empty
 * string. Operations that change the length fill a block from NewBlock and pass it to Adopt,
 * directly or through Assign and the operators, while edits that keep the length write into the
 * block in place. Searches and cuts rely on the stored length, so it must match the terminator,
 * which is why zero characters are refused or filtered on the way in. The URL and colour parsers
 * at the end build on these same pieces.
 */
#include "KvUtil2/KvString.h"

#include "platform/win32/KvWinKernel.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The terminator is set here, so callers fill only the first length bytes. If new[] throws, the
// string being changed is still intact, because the block is requested before Adopt runs.
char* NewBlock(int length)
{
    char* block = new char[(size_t)length + 1];
    block[length] = 0;
    return block;
}

bool SameText(const char* a, const char* b, size_t n, bool caseSensitive)
{
    return caseSensitive ? strncmp(a, b, n) == 0 : _strnicmp(a, b, n) == 0;
}

// The test for zero is needed because strchr also finds the terminator of the set and would report
// a match.
bool InSet(const char* set, char c) { return c != 0 && strchr(set, c) != nullptr; }

}  // namespace

KvString::KvString(const char* text) : m_text(nullptr), m_length(0) { *this = text; }

KvString::KvString(const char* text, int count) : m_text(nullptr), m_length(0) { Assign(text, count); }

// Copies by stored length and allocates nothing for an empty source, so the copy then holds a null
// pointer.
KvString::KvString(const KvString& other) : m_text(nullptr), m_length(0)
{
    if (other.m_length > 0) {
        char* block = NewBlock(other.m_length);
        memcpy(block, other.m_text, (size_t)other.m_length);
        Adopt(block, other.m_length);
    }
}

KvString::KvString(UINT resourceId) : m_text(nullptr), m_length(0) { LoadString(resourceId); }

KvString::KvString(HINSTANCE instance, UINT resourceId) : m_text(nullptr), m_length(0)
{
    LoadString(instance, resourceId);
}

// The members are switched before the delete; callers have finished reading the old text by then,
// even when their source pointed into it.
void KvString::Adopt(char* block, int length)
{
    char* old = m_text;
    m_text = block;
    m_length = length;
    delete[] old;
}

void KvString::Empty()
{
    delete[] m_text;
    m_text = nullptr;
    m_length = 0;
}

KvString& KvString::operator=(const char* text)
{
    if (text == m_text && text)
        return *this;
    if (!text || !*text) {
        Empty();
        return *this;
    }
    int n = (int)strlen(text);
    char* block = NewBlock(n);
    memcpy(block, text, (size_t)n);
    Adopt(block, n);
    return *this;
}

KvString& KvString::operator=(const KvString& other)
{
    // Equal pointers mean self-assignment or two strings without a block; in both cases there is
    // nothing to copy.
    if (other.m_text == m_text)
        return *this;
    if (other.m_length <= 0) {
        Empty();
        return *this;
    }
    char* block = NewBlock(other.m_length);
    memcpy(block, other.m_text, (size_t)other.m_length);
    Adopt(block, other.m_length);
    return *this;
}

KvString& KvString::operator=(char c)
{
    // A zero character would be a terminator counted in the length, so it empties the string
    // instead.
    if (c == 0) {
        Empty();
        return *this;
    }
    char* block = NewBlock(1);
    block[0] = c;
    Adopt(block, 1);
    return *this;
}

// Takes at most count characters and stops earlier at a zero: "abc" with count 10 stores length 3.
// When text is this string's own start pointer the call returns at once and count has no effect,
// so a caller that wants to shorten the string must pass a copy.
void KvString::Assign(const char* text, int count)
{
    if (text == m_text && text)
        return;
    if (!text || count <= 0) {
        Empty();
        return;
    }
    int n = 0;
    while (n < count && text[n])
        ++n;
    if (n == 0) {
        Empty();
        return;
    }
    char* block = NewBlock(n);
    memcpy(block, text, (size_t)n);
    Adopt(block, n);
}

// The block is kept as it is, not copied, and Adopt later frees it with delete[]. A null pointer
// leaves the string empty.
void KvString::Attach(char* heapText)
{
    Adopt(heapText, heapText ? (int)strlen(heapText) : 0);
}

void KvString::AppendText(const char* text, int length)
{
    if (length <= 0)
        return;
    char* block = NewBlock(m_length + length);
    if (m_length)
        memcpy(block, m_text, (size_t)m_length);
    memcpy(block + m_length, text, (size_t)length);
    Adopt(block, m_length + length);
}

KvString& KvString::operator+=(const KvString& other)
{
    AppendText(other.m_text, other.m_length);
    return *this;
}

KvString& KvString::operator+=(const char* text)
{
    if (text)
        AppendText(text, (int)strlen(text));
    return *this;
}

// A zero character is ignored, since it would raise the length without adding visible text.
KvString& KvString::operator+=(char c)
{
    if (c)
        AppendText(&c, 1);
    return *this;
}

KvString KvString::operator+(const KvString& other) const
{
    KvString result(*this);
    result += other;
    return result;
}

KvString KvString::operator+(const char* text) const
{
    KvString result(*this);
    result += text;
    return result;
}

// Joins with one backslash when part does not bring its own: "C:\dir" and "a" give "C:\dir\a", and
// so do "C:\dir\" and "a". An empty string also receives the backslash, giving "\a". A null or
// empty part changes nothing.
void KvString::AppendPath(const char* part)
{
    if (!part || !*part)
        return;
    if (part[0] != '\\')
        EnsureSuffix("\\", true);
    *this += part;
}

// Returns true only when the suffix was added. An empty suffix counts as present, and the ""
// stands in for a null text in that comparison.
bool KvString::EnsureSuffix(const char* suffix, bool caseSensitive)
{
    if (!suffix)
        return false;
    int n = (int)strlen(suffix);
    if (m_length >= n && SameText(m_text ? m_text + m_length - n : "", suffix, (size_t)n, caseSensitive))
        return false;
    *this += suffix;
    return true;
}

// Null compares equal to the empty string; the length test also keeps a null m_text away from
// strcmp.
bool KvString::operator==(const char* text) const
{
    if (!text)
        text = "";
    if (m_length == 0)
        return *text == 0;
    return strcmp(m_text, text) == 0;
}

bool KvString::operator==(const KvString& other) const
{
    return m_length == other.m_length &&
           (m_length == 0 || memcmp(m_text, other.m_text, (size_t)m_length) == 0);
}

// Detects a length that no longer matches the terminator, for example after SetAt has written a
// zero into the middle.
bool KvString::IsConsistent() const
{
    if (!m_text)
        return m_length == 0;
    return (LONG)strlen(m_text) == m_length;
}

bool KvString::IsUrlSafeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

KvString KvString::Left(int n) const
{
    if (n < 0)
        n = 0;
    if (n >= m_length)
        return *this;
    return KvString(m_text, n);
}

// Right(2) of "hello" copies from offset 3 and gives "lo". A negative n counts as 0, and an n of
// the full length or more returns the whole text.
KvString KvString::Right(int n) const
{
    if (n < 0)
        n = 0;
    if (n >= m_length)
        return *this;
    return KvString(m_text + m_length - n, n);
}

// A count of 0 or less means everything from start on: on "hello", Mid(1, 3) is "ell" and Mid(1)
// is "ello". The limit is tested as m_length - start, so a large count cannot overflow a sum.
KvString KvString::Mid(int start, int count) const
{
    if (start < 0)
        start = 0;
    if (count < 0)
        count = 0;
    if (start >= m_length)
        return KvString();
    if (count == 0 || count > m_length - start)
        count = m_length - start;
    return KvString(m_text + start, count);
}

// Returns the start for the next call, one past the delimiter. On "a,b" start 0 yields "a" and
// returns 2, then start 2 yields "b" and returns 4, which is m_length + 1 and means that no
// delimiter was left. A text ending in the delimiter returns m_length instead, so one more call
// yields the empty last field.
int KvString::ExtractUntil(char delimiter, KvString& out, int start) const
{
    if (start < 0)
        start = 0;
    int end = start;
    while (end < m_length && m_text[end] != delimiter)
        ++end;
    if (start < m_length)
        out.Assign(m_text + start, end - start);
    else
        out.Empty();
    return end < m_length ? end + 1 : m_length + 1;
}

// Made for a loop that runs until it returns false. "a;b" with ";" first gives head "a" and leaves
// "b", then gives head "b" and leaves nothing. Adjacent delimiters produce empty heads, while
// nothing is reported after a final delimiter, because the string is already empty.
bool KvString::SplitToken(KvString& head, const char* delimiters)
{
    if (m_length == 0)
        return false;
    const char* hit = delimiters ? strpbrk(m_text, delimiters) : nullptr;
    if (!hit) {
        head = *this;
        Empty();
        return true;
    }
    int i = (int)(hit - m_text);
    head.Assign(m_text, i);
    KvString rest(hit + 1);
    *this = rest;
    return true;
}

int KvString::Find(const char* text, int start, bool ignoreCase) const
{
    if (!text)
        return -1;
    int n = (int)strlen(text);
    if (n > m_length)
        return -1;
    const char* s = GetText();
    // With equal lengths only position 0 can match, so one strcmp decides.
    if (!ignoreCase && n == m_length)
        return (start == 0 && strcmp(s, text) == 0) ? 0 : -1;
    if (start < 0 || start > m_length - n)
        return -1;
    // The last possible start is m_length - n, which keeps each comparison inside the text.
    // Finding "bc" in "abcabc" from 2 returns 4.
    for (int i = start; i <= m_length - n; ++i) {
        if (SameText(s + i, text, (size_t)n, !ignoreCase))
            return i;
    }
    return -1;
}

int KvString::ReverseFind(const char* text, int start, bool ignoreCase) const
{
    if (!text)
        return -1;
    int n = (int)strlen(text);
    if (n > m_length)
        return -1;
    const char* s = GetText();
    if (n == m_length) {
        if (start != -1)
            return -1;
        return SameText(s, text, (size_t)n, !ignoreCase) ? 0 : -1;
    }
    // start is the highest position at which a match may begin, and -1 stands for the last
    // possible one. In "abcabc", "bc" is found at 4 by default and at 1 with start 3.
    if (start == -1 || start > m_length - n)
        start = m_length - n;
    for (int i = start; i >= 0; --i) {
        if (SameText(s + i, text, (size_t)n, !ignoreCase))
            return i;
    }
    return -1;
}

bool KvString::Replace(const char* find, const char* replacement, SHORT count)
{
    // An empty pattern would match everywhere without advancing; it is treated as absent.
    if (m_length == 0 || !find || !*find || !strstr(m_text, find))
        return false;
    if (!replacement)
        replacement = "";
    size_t findLength = strlen(find);
    // count gives the replacements allowed after the first one: 0 or less replaces one occurrence,
    // 2 replaces up to three, so "aaaa" with "a" to "b" becomes "bbba".
    int budget = count > 0 ? count + 1 : 1;
    KvString result;
    const char* cursor = m_text;
    const char* hit;
    // The cursor moves past each match in the old text, so inserted text is not searched again and
    // a replacement may contain the pattern.
    while (budget-- > 0 && (hit = strstr(cursor, find)) != nullptr) {
        result.AppendText(cursor, (int)(hit - cursor));
        result += replacement;
        cursor = hit + findLength;
    }
    result += cursor;
    *this = result;
    return true;
}

bool KvString::ReplaceChar(char c, char replacement)
{
    char set[2] = {c, 0};
    return ReplaceChars(set, replacement);
}

bool KvString::ReplaceChars(const char* set, char replacement)
{
    if (m_length == 0 || !set)
        return false;
    // Writing zeros in place would end the text before its stored length, so a zero replacement
    // removes the characters instead.
    if (replacement == 0)
        return RemoveChars(set);
    bool found = false;
    for (int i = 0; i < m_length; ++i) {
        if (InSet(set, m_text[i])) {
            m_text[i] = replacement;
            found = true;
        }
    }
    return found;
}

bool KvString::RemoveChar(char c)
{
    char set[2] = {c, 0};
    return RemoveChars(set);
}

// Counts the remaining characters first, so that the block fits exactly, then copies them. The
// result is true for a non-empty string and a non-null set, whether or not a character matched.
bool KvString::RemoveChars(const char* set)
{
    if (m_length == 0 || !set)
        return false;
    int kept = 0;
    for (int i = 0; i < m_length; ++i)
        kept += InSet(set, m_text[i]) ? 0 : 1;
    char* block = NewBlock(kept);
    int j = 0;
    for (int i = 0; i < m_length; ++i) {
        if (!InSet(set, m_text[i]))
            block[j++] = m_text[i];
    }
    // An empty result gives its block back so that the string ends up with a null pointer.
    if (kept == 0) {
        delete[] block;
        Empty();
    } else {
        Adopt(block, kept);
    }
    return true;
}

bool KvString::RemoveSuffix(const char* text, bool caseSensitive)
{
    if (!text)
        return false;
    int n = (int)strlen(text);
    if (m_length < n || !SameText(GetText() + m_length - n, text, (size_t)n, caseSensitive))
        return false;
    // The temporary copy is needed because Assign returns early when given the string's own
    // pointer; without it the suffix would stay.
    Assign(KvString(*this).GetText(), m_length - n);
    return true;
}

bool KvString::RemovePrefix(const char* text, bool caseSensitive)
{
    if (!text)
        return false;
    int n = (int)strlen(text);
    if (m_length < n || !SameText(GetText(), text, (size_t)n, caseSensitive))
        return false;
    KvString rest(GetText() + n);
    *this = rest;
    return true;
}

// Works on a copy so that both ends are removed or neither is. A lone quote character loses its
// prefix in the copy, has no suffix left to match, and the original stays unchanged.
bool KvString::RemoveEnclosing(const char* text, bool caseSensitive)
{
    KvString copy(*this);
    if (!copy.RemovePrefix(text, caseSensitive) || !copy.RemoveSuffix(text, caseSensitive))
        return false;
    *this = copy;
    return true;
}

void KvString::ReplaceControlChars()
{
    for (int i = 0; i < m_length; ++i) {
        // As signed char, values from 128 up are negative, so they become spaces along with 0 to
        // 31; 127 stays.
        if ((signed char)m_text[i] < 32)
            m_text[i] = ' ';
    }
}

void KvString::MakeLower()
{
    // The cast to unsigned char is required, since tolower is undefined for negative values other
    // than EOF.
    for (int i = 0; i < m_length; ++i)
        m_text[i] = (char)tolower((unsigned char)m_text[i]);
}

void KvString::MakeUpper()
{
    for (int i = 0; i < m_length; ++i)
        m_text[i] = (char)toupper((unsigned char)m_text[i]);
}

// Replaces the delimiters together with the text between them; occurrence counts from 0. For
// "a(b)c(d)" with parentheses, "x" and occurrence 1, the second pass finds 5 and 7 and the result
// is "a(b)cx". The end search begins after the start character, so both delimiters may be the
// same.
void KvString::ReplaceBetween(char startChar, char endChar, const char* replacement, SHORT occurrence)
{
    if (m_length == 0)
        throw (long)0;
    // One cursor walks start, end, start, end...; the first search begins at the first
    // character so that a string opening with the delimiter is found.
    int from = 0, startPos = -1, endPos = -1;
    for (int k = 0; k <= occurrence; ++k) {
        const char* s = (const char*)memchr(m_text + from, startChar, (size_t)(m_length - from));
        if (!s)
            throw (long)2;
        startPos = (int)(s - m_text);
        from = startPos + 1;
        const char* e = from < m_length ? (const char*)memchr(m_text + from, endChar, (size_t)(m_length - from)) : nullptr;
        if (!e)
            throw (long)1;
        endPos = (int)(e - m_text);
        from = endPos + 1;
    }
    KvString result(m_text, startPos);
    result += replacement;
    result += m_text + endPos + 1;
    *this = result;
}

int KvString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatV(format, args);
    va_end(args);
    return n;
}

int KvString::FormatV(const char* format, va_list args)
{
    // Formatting into a local buffer lets an argument be this string's own text, which is replaced
    // only after the arguments have been read.
    char buffer[1000];
    int n = vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    if (n < 0 || n > (int)sizeof buffer - 1)
        return -1;
    Assign(buffer, n);
    return n;
}

void KvString::UrlEscape(const char* source)
{
    if (!source && m_length == 0)
        return;
    KvString own;
    if (!source) {
        own = *this;
        source = own.GetText();
    }
    int special = 0, rejected = 0;
    for (const char* p = source; *p; ++p) {
        if (*p == ' ')
            ++special;
        else if (!IsUrlSafeChar(*p))
            ++special, ++rejected;
    }
    int n = (int)strlen(source);
    if (special == 0) {
        *this = source;
        return;
    }
    // An escaped character grows from one byte to three, while a space stays one byte as '+'. "a
    // b&c" has length 5 and one rejected character, so "a+b%26c" needs 7.
    char* block = NewBlock(n + 2 * rejected);
    char* out = block;
    for (const char* p = source; *p; ++p) {
        if (*p == ' ') {
            *out++ = '+';
        } else if (!IsUrlSafeChar(*p)) {
            // snprintf also writes a terminator; the next character overwrites it, or it lands on
            // the block's own terminator at the end.
            snprintf(out, 4, "%%%02X", (unsigned char)*p);
            out += 3;
        } else {
            *out++ = *p;
        }
    }
    Adopt(block, n + 2 * rejected);
}

void KvString::UrlUnescape(const char* source)
{
    if (!source && m_length == 0)
        return;
    KvString own;
    if (!source) {
        own = *this;
        source = own.GetText();
    }
    if (!strchr(source, '%') && !strchr(source, '+')) {
        *this = source;
        return;
    }
    int n = (int)strlen(source);
    // Unescaping never lengthens the text, so n is enough; the real end is marked after the loop.
    char* block = NewBlock(n);
    int j = 0;
    for (int i = 0; i < n; ++i) {
        char c = source[i];
        // "%41" becomes "A". A '%' with fewer than two characters after it is copied unchanged.
        if (c == '+') {
            block[j++] = ' ';
        } else if (c == '%' && i + 2 < n) {
            char pair[3] = {source[i + 1], source[i + 2], 0};
            char decoded = (char)(KvParseHex(pair) & 0xFF);
            // A decoded zero would cut the text short of its length; such an escape is kept.
            if (decoded == 0) {
                block[j++] = c;
                continue;
            }
            block[j++] = decoded;
            i += 2;
        } else {
            block[j++] = c;
        }
    }
    block[j] = 0;
    Adopt(block, j);
}

// "1F" adds 15 at shift 0 and 1 at shift 4, giving 31. The remainder keeps the shift below 32,
// where a larger one would be undefined, so a ninth digit from the end is added at shift 0 again.
DWORD KvParseHex(const char* text)
{
    if (!text)
        return 0;
    DWORD sum = 0;
    int n = (int)strlen(text);
    for (int d = 0; d < n; ++d) {
        char c = text[n - 1 - d];
        DWORD digit = 0;
        if (c >= '0' && c <= '9')
            digit = (DWORD)(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = (DWORD)(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = (DWORD)(c - 'a' + 10);
        sum += digit << ((4 * d) % 32);
    }
    return sum;
}

// Accepts '#' with six digits, ignoring what follows them, or one of eight colour names in any
// case. out is written only on success.
bool KvString::ParseColour(COLORREF& out) const
{
    KvString copy(*this);
    if (copy.m_length > 0 && copy.m_text[0] == '#') {
        // Fewer than six characters after the '#' would read past the text: not a colour.
        if (copy.m_length < 7)
            return false;
        copy.MakeUpper();
        int v[6];
        for (int i = 0; i < 6; ++i) {
            char c = copy.m_text[1 + i];
            v[i] = c < 'A' ? c - '0' : c - 55;
        }
        // COLORREF keeps red in the lowest byte, the reverse of the written order: "#FF8000" gives
        // red 255, green 128, blue 0 and the value 0x0080FF.
        DWORD red = (DWORD)(16 * v[0] + v[1]), green = (DWORD)(16 * v[2] + v[3]), blue = (DWORD)(16 * v[4] + v[5]);
        out = red | green << 8 | blue << 16;
        return true;
    }
    static const struct {
        const char* name;
        COLORREF value;
    } names[] = {
        {"white", 0xFFFFFF}, {"red", 0x0000FF},     {"green", 0x00FF00},  {"cyan", 0xFFFF00},
        {"magenta", 0xFF00FF}, {"yellow", 0x00FFFF}, {"black", 0x000000}, {"blue", 0xFF0000},
    };
    copy.MakeLower();
    for (const auto& entry : names) {
        if (copy == entry.name) {
            out = entry.value;
            return true;
        }
    }
    return false;
}

BSTR KvString::AllocSysString() const
{
    if (m_length == 0 || !m_text)
        return nullptr;
    // The first call only measures. Passing the source length leaves the terminator out of the
    // count, so units is the exact number of characters to allocate.
    int units = MultiByteToWideChar(CP_ACP, 0, m_text, m_length, nullptr, 0);
    if (units <= 0)
        return nullptr;
    BSTR result = SysAllocStringLen(nullptr, (UINT)units);
    if (!result)
        return nullptr;
    // A different count on the second call means a failed conversion, so the new BSTR is freed
    // here and does not reach the caller.
    if (MultiByteToWideChar(CP_ACP, 0, m_text, m_length, result, units) != units) {
        SysFreeString(result);
        return nullptr;
    }
    return result;
}
