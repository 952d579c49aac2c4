// CString's members.
#include "platform/afx/KvAfxString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win32/KvWinResource.h"

namespace {

// Implements the searching, slicing, editing, formatting and resource loading of CString on top of
// one std::string. Left, Right and Mid build new strings, while the Make and Trim members edit in
// place and return the same object so that calls can be chained. Replace and Remove return how
// many matches they handled, Insert and Delete the resulting length. VFormat does the work for
// Format by measuring the output first and then writing it.
std::string VFormat(LPCSTR format, va_list args)
{
    if (!format)
        return std::string();
    va_list copy;
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0)
        return std::string();
    // vsnprintf returns the length without the terminator, so "%d" with 42 gives n = 2 and needs 3
    // bytes.
    std::vector<char> buf((size_t)n + 1);
    std::vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), (size_t)n);
}

}  // namespace

int CString::Compare(LPCSTR other) const
{
    // strcmp stops at the first null byte, and a null argument compares as an empty string.
    int r = std::strcmp(m_text.c_str(), other ? other : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(LPCSTR other) const
{
    const char* a = m_text.c_str();
    const char* b = other ? other : "";
    for (;; ++a, ++b) {
        // The cast matters where char is signed: tolower does not accept negative values other
        // than EOF.
        int ca = std::tolower((unsigned char)*a), cb = std::tolower((unsigned char)*b);
        // The shorter text sorts first, as its terminator meets a letter: "ab" against "ABC"
        // reaches 0 against 'c' and returns -1.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

int CString::Find(char ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    size_t p = m_text.find(ch, (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::Find(LPCSTR sub, int start) const
{
    // Unlike the character search, start may equal the length here, so an empty sub is found at
    // the end: Find("", 3) on "abc" returns 3.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t p = m_text.find(sub, (size_t)start);
    return p == std::string::npos ? -1 : (int)p;
}

int CString::ReverseFind(char ch) const
{
    size_t p = m_text.rfind(ch);
    return p == std::string::npos ? -1 : (int)p;
}

CString CString::Left(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(0, (size_t)count));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(m_text.substr(m_text.size() - (size_t)count));
}

CString CString::Mid(int first) const
{
    // The full length is more than enough as a count; the other overload cuts it to what remains.
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // first is clamped before count because this limit depends on it: on "abcdef", Mid(4, 6) has 2
    // bytes left and returns "ef".
    count = std::clamp(count, 0, GetLength() - first);
    return CString(m_text.substr((size_t)first, (size_t)count));
}

CString& CString::MakeUpper()
{
    for (char& c : m_text)
        c = (char)std::toupper((unsigned char)c);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& c : m_text)
        c = (char)std::tolower((unsigned char)c);
    return *this;
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_text.size() && std::isspace((unsigned char)m_text[i]))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && std::isspace((unsigned char)m_text.back()))
        m_text.pop_back();
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft(char ch)
{
    size_t i = 0;
    while (i < m_text.size() && m_text[i] == ch)
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight(char ch)
{
    while (!m_text.empty() && m_text.back() == ch)
        m_text.pop_back();
    return *this;
}

int CString::Replace(char from, char to)
{
    int n = 0;
    for (char& c : m_text)
        if (c == from) {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(LPCSTR from, LPCSTR to)
{
    // An empty pattern would match at every position, so it is refused.
    if (!from || !*from)
        return 0;
    // The copies keep both texts valid even if the arguments point into this string, which the
    // loop modifies.
    std::string f = from, t = to ? to : "";
    int n = 0;
    // The search resumes after the inserted text, so replacements are not scanned again and "a" to
    // "aa" terminates. Turning "aa" into "a" in "aaaa" matches at 0 and 1, returns 2 and leaves
    // "aa".
    for (size_t p = m_text.find(f); p != std::string::npos; p = m_text.find(f, p + t.size())) {
        m_text.replace(p, f.size(), t);
        ++n;
    }
    return n;
}

int CString::Remove(char ch)
{
    size_t before = m_text.size();
    // std::remove only moves the kept bytes forward; erase then cuts off the tail.
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return (int)(before - m_text.size());
}

int CString::Insert(int index, char ch)
{
    index = std::clamp(index, 0, GetLength());
    m_text.insert(m_text.begin() + index, ch);
    return GetLength();
}

int CString::Insert(int index, LPCSTR text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_text.insert((size_t)index, text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index < 0 || index >= GetLength() || count <= 0)
        return GetLength();
    // A count running past the end is fine, as erase stops at the end of the text.
    m_text.erase((size_t)index, (size_t)count);
    return GetLength();
}

void CString::Format(LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is complete before it is assigned, so the arguments may point into this string's
    // own text.
    m_text = VFormat(format, args);
    va_end(args);
}

BOOL CString::LoadString(UINT id)
{
    char buf[4096];
    int n = LoadStringA(nullptr, id, buf, sizeof buf);
    // An empty resource string is treated like a missing one: FALSE, with the current text left
    // unchanged.
    if (n <= 0)
        return FALSE;
    m_text.assign(buf, (size_t)n);
    return TRUE;
}
