// The library's heap string of 8-bit characters: a plain value {text, length}, no spare
// capacity. Every change of length builds a new block before freeing the old one, so an
// operation may take its own text as its argument.
#pragma once

#include "platform/win32/KvWinCodePage.h"
#include "platform/win32/KvWinTypes.h"

#include <cstdarg>

#define KV_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))

class KvString {
public:
    KvString() : m_text(nullptr), m_length(0) {}
    KvString(const char* text);
    KvString(const char* text, int count);
    KvString(const KvString& other);
    explicit KvString(UINT resourceId);
    KvString(HINSTANCE instance, UINT resourceId);
    ~KvString() { Empty(); }

    KvString& operator=(const char* text);
    KvString& operator=(const KvString& other);
    KvString& operator=(char c);
    void Assign(const char* text, int count);
    // Takes ownership of a block allocated with new[]; the length is its terminated length.
    void Attach(char* heapText);
    void Empty();

    KvString& operator+=(const KvString& other);
    KvString& operator+=(const char* text);
    KvString& operator+=(char c);
    KvString operator+(const KvString& other) const;
    KvString operator+(const char* text) const;
    void AppendPath(const char* part);
    bool EnsureSuffix(const char* suffix, bool caseSensitive);

    bool operator==(const char* text) const;
    bool operator==(const KvString& other) const;
    bool operator!=(const char* text) const { return !(*this == text); }
    bool IsConsistent() const;
    static bool IsUrlSafeChar(char c);

    LONG GetLength() const { return m_length; }
    bool IsEmpty() const { return m_length == 0; }
    const char* GetText() const { return m_text ? m_text : ""; }
    operator const char*() const { return GetText(); }
    char GetAt(int index) const { return m_text[index]; }
    char SetAt(int index, char c) { return m_text[index] = c; }

    KvString Left(int n) const;
    KvString Right(int n) const;
    KvString Mid(int start, int count = 0) const;
    int ExtractUntil(char delimiter, KvString& out, int start) const;
    bool SplitToken(KvString& head, const char* delimiters);

    int Find(const char* text, int start = 0, bool ignoreCase = false) const;
    int ReverseFind(const char* text, int start = -1, bool ignoreCase = false) const;

    bool Replace(const char* find, const char* replacement, SHORT count);
    bool ReplaceChar(char c, char replacement);
    bool ReplaceChars(const char* set, char replacement);
    bool RemoveChar(char c);
    bool RemoveChars(const char* set);
    bool RemoveSuffix(const char* text, bool caseSensitive);
    bool RemovePrefix(const char* text, bool caseSensitive);
    bool RemoveEnclosing(const char* text, bool caseSensitive);
    void ReplaceControlChars();
    void MakeLower();
    void MakeUpper();
    // Throws a long: 0 for an empty string, 1 when an end delimiter is missing, 2 when a start
    // delimiter is missing.
    void ReplaceBetween(char startChar, char endChar, const char* replacement, SHORT occurrence);

    // Results of up to 999 characters are assigned; the length is returned, or -1 (string
    // unchanged) when the result would be longer.
    int Format(const char* format, ...) KV_PRINTF_FORMAT(2, 3);
    int FormatV(const char* format, va_list args);
    bool LoadString(HINSTANCE instance, UINT resourceId);
    bool LoadString(UINT resourceId);
    int FormatResource(UINT resourceId, ...);
    // As FormatResource, but every %s of the loaded format takes the text of the string
    // resource whose ID is the matching argument.
    int FormatResourceEx(UINT resourceId, ...);
    bool FromSystemError(DWORD code);
    // The text in UTF-16 from the system code page, as a new BSTR the caller frees
    // (SysFreeString); null for the empty string or when the text does not convert.
    BSTR AllocSysString() const;

    // Escapes (or unescapes) the source text, or this string's own text when source is null.
    void UrlEscape(const char* source = nullptr);
    void UrlUnescape(const char* source = nullptr);

    bool ParseColour(COLORREF& out) const;

private:
    // Adopts a block of length + 1 bytes built by the caller, freeing the old one afterwards.
    void Adopt(char* block, int length);
    void AppendText(const char* text, int length);
    int FormatLoaded(const KvString& format, va_list args);

    char* m_text;
    LONG m_length;
};

// Sums the hexadecimal digits of a text from the last character back; unknown characters
// count as 0 and the shift wraps at 32 bits.
DWORD KvParseHex(const char* text);
