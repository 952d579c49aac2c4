// Conversion between 8-bit code pages and UTF-16, as the library's callers expect of
// MultiByteToWideChar and WideCharToMultiByte. The code pages are served by iconv; the symbol
// page 42 maps byte b to U+F000 | b, as symbol fonts' character maps expect.
#pragma once

#include "platform/win32/KvWinTypes.h"

typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const char* LPCSTR;

#define CP_ACP 0u
#define CP_SYMBOL 42u
#define CP_UTF8 65001u
#define MB_ERR_INVALID_CHARS 0x8u

// The system's ANSI code page: the Western page the library's texts are written in.
UINT GetACP();
// True for a page this layer converts: 0 (the ANSI page), 42, 874, 932, 936, 949, 950,
// 1250 to 1258, 1361 and 65001.
bool IsValidCodePage(UINT codePage);

// Source length -1 converts up to and including the terminator. With an output size of 0 the
// answer is the number of units needed. Answers 0 on failure: unknown page, invalid input when
// MB_ERR_INVALID_CHARS is given (otherwise an invalid byte gives U+FFFD), or too small an output.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceLength, LPWSTR out, int outSize);
// Unit length -1 converts up to and including the terminator. A character the page lacks is
// written as the default character ("?" when none is given) and sets *usedDefault.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceLength, char* out, int outSize,
                        LPCSTR defaultChar, BOOL* usedDefault);

// The conversions between a code page and UTF-16 set up so far, by every thread: each thread
// sets one up for a page and direction at its first use and keeps it.
unsigned long KvCodePageConverterSetUps();

// True when the byte opens a two-byte character in the code page (932, 936, 949, 950, 1361).
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE byte);
// The bytes of one character (one UTF-16 unit, or a surrogate pair) in the code page, only where
// the page holds that very character (the bytes read back give it, no look-alike in its place):
// their count (out holds at least 4), 0 where the page lacks it.
int KvCharacterBytes(UINT codePage, const WCHAR* units, int count, char* out);

// ---- counted UTF-16 strings ----
// A BSTR points at the first unit of a terminated UTF-16 text; the 32-bit byte count of the text
// (without the terminator) sits just before it. Null is the empty string.
typedef WCHAR* BSTR;

// A copy of the terminated text; null for a null text or when memory runs out.
BSTR SysAllocString(const WCHAR* text);
// A copy of the first count units (count 0 and a null text give an empty, non-null string).
BSTR SysAllocStringLen(const WCHAR* text, UINT count);
// Frees a string of SysAllocString; null is ignored.
void SysFreeString(BSTR text);
// Units in the string, 0 for null.
UINT SysStringLen(BSTR text);
