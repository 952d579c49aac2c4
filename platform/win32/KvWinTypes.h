// Fixed-width base types and structures under the names the library was written against.
// On Linux `long` is 64 bits, so every 32-bit field uses LONG/DWORD from here, never `long`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// BOOL below is one of these 32-bit integers, not bool, so any nonzero value counts as true and a
// comparison with TRUE, which is 1, misses the others.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t BOOL;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// These types have the width of a pointer, DWORD_PTR included despite its name. A pointer carried
// through an integer must use one of them, since a DWORD or LONG drops the upper half on a 64-bit
// build.
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef DWORD COLORREF;
typedef LONG HRESULT;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

// The handle types are all the same void*, so the compiler accepts a font where a brush is due and
// cannot overload on them.
typedef void* HANDLE;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HBITMAP;
typedef HANDLE HPALETTE;
typedef HANDLE HRGN;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HGDIOBJ;
typedef HANDLE HKEY;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// All bits set, which is not null: a test against null alone does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

// Red takes the lowest byte, so RGB(0x12, 0x34, 0x56) is 0x00563412. In memory on a little-endian
// machine that is the reverse of RGBQUAD, which starts with blue.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return (COLORREF)r | ((COLORREF)g << 8) | ((COLORREF)b << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return (BYTE)(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return (BYTE)((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return (BYTE)((c >> 16) & 0xFF); }
// The 1 in the top byte marks a palette index rather than a colour: PALETTEINDEX(5) is 0x01000005,
// and GetRValue of it gives 5, not a red level.
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }

constexpr WORD LOWORD(DWORD v) { return (WORD)(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD v) { return (WORD)((v >> 16) & 0xFFFF); }
constexpr BYTE LOBYTE(DWORD v) { return (BYTE)(v & 0xFF); }
constexpr BYTE HIBYTE(DWORD v) { return (BYTE)((v >> 8) & 0xFF); }
// The high word is widened before the shift, because a WORD promotes to a signed int and 0x8000
// shifted by 16 would not fit. MAKELONG(0x5678, 0x1234) is 0x12345678.
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return (DWORD)lo | ((DWORD)hi << 16); }

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
    LONG x;
    LONG y;
};
typedef POINT* LPPOINT;

struct SIZE {
    LONG cx;
    LONG cy;
};

#pragma pack(push, 1)
// Without the packing, bfSize would move from offset 2 to 4 and the record would grow from 14 to
// 16 bytes, no longer matching the header of a bitmap file.
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

// The leading size tells the header kinds apart, 40 here and 12 for BITMAPCOREHEADER. A negative
// biHeight means the rows run from the top down.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

struct BITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct RGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
};
static_assert(sizeof(RGBTRIPLE) == 3, "RGBTRIPLE is 3 bytes");

// The one-element array stands for a table of any length, so an allocation is the 40-byte header
// plus 4 bytes for each colour.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// The colours start at offset 12, but alignment rounds sizeof from 15 up to 16; compute sizes from
// the header and the entry count.
struct BITMAPCOREINFO {
    BITMAPCOREHEADER bmciHeader;
    RGBTRIPLE bmciColors[1];
};

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define BI_JPEG 4u
#define BI_PNG 5u

// Red comes first here and blue first in RGBQUAD, so entries must be converted field by field, not
// copied as bytes.
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// The entries start at offset 4: a palette of 256 needs 4 + 256 * 4 = 1028 bytes, not
// sizeof(LOGPALETTE).
struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

struct RGNDATAHEADER {
    DWORD dwSize;
    DWORD iType;
    DWORD nCount;
    DWORD nRgnSize;
    RECT rcBound;
};

// The rectangles start at offset 32, right after the header, while sizeof is 36 because of
// alignment.
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];
};
#define RDH_RECTANGLES 1u
