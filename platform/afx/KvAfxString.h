// The application framework's character string: a byte string of the ANSI code page, with the
// members the framework's callers use.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <string>

// Wraps a std::string in a value type that converts implicitly to and from C strings. Null
// pointers are accepted as empty text by the constructors, assignment, appending and comparison.
// Small members are defined here on m_text directly, and the operator+ forms copy the left side
// and reuse operator+=. Lengths and indexes are int byte counts, so a multibyte character takes
// more than one position.
class CString {
public:
    CString() = default;
    CString(LPCSTR text) : m_text(text ? text : "") {}
    // Copies exactly length bytes, embedded nulls included, so text must have that many readable
    // and length must not be negative.
    CString(LPCSTR text, int length) : m_text(text ? std::string(text, (size_t)length) : std::string()) {}
    // A repeat of zero or less gives an empty string.
    CString(char ch, int repeat = 1) : m_text((size_t)(repeat > 0 ? repeat : 0), ch) {}
    CString(const std::string& text) : m_text(text) {}

    // The pointer belongs to this object and is good only until the text changes or the object is
    // destroyed.
    operator LPCSTR() const { return m_text.c_str(); }
    LPCSTR GetString() const { return m_text.c_str(); }
    const std::string& Str() const { return m_text; }
    int GetLength() const { return (int)m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Uses at, so a bad index throws std::out_of_range; a negative one becomes a huge size_t and
    // throws too. The index equal to the length is also rejected.
    char GetAt(int index) const { return m_text.at((size_t)index); }
    void SetAt(int index, char ch) { m_text.at((size_t)index) = ch; }
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(LPCSTR text)
    {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator=(char ch)
    {
        m_text.assign(1, ch);
        return *this;
    }
    CString& operator+=(LPCSTR text)
    {
        if (text)
            m_text += text;
        return *this;
    }
    // Appends by stored length and so keeps embedded nulls, where the LPCSTR overload stops at the
    // first one.
    CString& operator+=(const CString& text)
    {
        m_text += text.m_text;
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_text += ch;
        return *this;
    }
    friend CString operator+(const CString& a, LPCSTR b)
    {
        CString r = a;
        r += b;
        return r;
    }
    friend CString operator+(LPCSTR a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, const CString& b)
    {
        CString r = a;
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, char b)
    {
        CString r = a;
        r += b;
        return r;
    }
    // Null equals an empty string here, matching Compare.
    bool operator==(LPCSTR other) const { return m_text == (other ? other : ""); }
    bool operator!=(LPCSTR other) const { return !(*this == other); }
    bool operator==(const CString& other) const { return m_text == other.m_text; }
    bool operator!=(const CString& other) const { return m_text != other.m_text; }
    // Orders by byte value and is case-sensitive, so "Z" comes before "a".
    bool operator<(const CString& other) const { return m_text < other.m_text; }

    int Compare(LPCSTR other) const;
    int CompareNoCase(LPCSTR other) const;  // ASCII case folding
    // Positions are byte offsets; -1 when not found.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    // Out-of-range arguments are clamped, as the framework does.
    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim();
    CString& TrimLeft(char ch);
    CString& TrimRight(char ch);
    int Replace(char from, char to);
    int Replace(LPCSTR from, LPCSTR to);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);
    // Arguments are not converted or checked against the format; pass GetString() for a CString
    // with %s.
    void Format(LPCSTR format, ...);
    BOOL LoadString(UINT id);

private:
    std::string m_text;
};
