// The application framework's character string, in the least form the framework code needs.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <string>

// Wraps a std::string and converts by itself to a C string for calls that take LPCSTR. A null
// pointer counts as empty text when constructing, assigning or comparing, and appending one
// changes nothing. The pointer from the conversion holds only until the string is next changed or
// destroyed.
class CString {
public:
    CString() = default;
    CString(LPCSTR text) : m_text(text ? text : "") {}
    // Needs a length that is not negative and that many readable characters at text.
    CString(LPCSTR text, int length) : m_text(text ? std::string(text, (size_t)length) : std::string()) {}

    operator LPCSTR() const { return m_text.c_str(); }
    int GetLength() const { return (int)m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }

    CString& operator=(LPCSTR text)
    {
        m_text = text ? text : "";
        return *this;
    }
    CString& operator+=(LPCSTR text)
    {
        if (text)
            m_text += text;
        return *this;
    }
    friend CString operator+(const CString& a, LPCSTR b)
    {
        CString r = a;
        r += b;
        return r;
    }
    bool operator==(LPCSTR other) const { return m_text == (other ? other : ""); }
    bool operator!=(LPCSTR other) const { return !(*this == other); }

private:
    std::string m_text;
};
