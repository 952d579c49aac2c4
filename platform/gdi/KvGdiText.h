// Fonts and text output of the software GDI, rasterised by FreeType: logical fonts matched to
// installed font files by family name (through fontconfig's substitution, as every Linux program
// resolves "Arial" or "MS Sans Serif"), text metrics and extents, TextOut/ExtTextOut and the
// formatted DrawText. Glyphs are drawn aliased (a coverage of one half or more sets the pixel),
// so what is drawn is the same on every run and on every display.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gdi/KvGdi.h"

#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE (0 << 4)
#define FF_ROMAN (1 << 4)
#define FF_SWISS (2 << 4)
#define FF_MODERN (3 << 4)
#define FF_SCRIPT (4 << 4)
#define FF_DECORATIVE (5 << 4)

struct LOGFONTA {
    LONG lfHeight;  // negative: character height in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA LOGFONT;
typedef LOGFONTA* LPLOGFONT;

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};
#define TMPF_FIXED_PITCH 0x01  // set for variable-pitch fonts, as the platform has it
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
typedef TEXTMETRICA TEXTMETRIC;
typedef TEXTMETRICA* LPTEXTMETRIC;

HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
#define CreateFontIndirect CreateFontIndirectA
#define CreateFont CreateFontA

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
#define GetTextMetrics GetTextMetricsA
int GetTextFaceA(HDC dc, int count, LPSTR face);
#define GetTextFace GetTextFaceA

// Extents in logical units of the DC's selected font (the system font when none is selected).
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPointA GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPoint32A
// fit (may be null) gets how many characters fit in maxExtent; dx (may be null) the extent
// after each of the first count (or *fit) characters.
BOOL GetTextExtentExPointA(HDC dc, LPCSTR text, int count, int maxExtent, INT* fit, INT* dx,
                           SIZE* size);
#define GetTextExtentExPoint GetTextExtentExPointA
BOOL GetCharWidth32A(HDC dc, UINT first, UINT last, INT* widths);
#define GetCharWidth32 GetCharWidth32A
#define GetCharWidth GetCharWidth32A

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
#define TextOut TextOutA
#define ExtTextOut ExtTextOutA

// ---- formatted text ----
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_TABSTOP 0x00000080
#define DT_NOCLIP 0x00000100
#define DT_EXTERNALLEADING 0x00000200
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_INTERNAL 0x00001000
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_MODIFYSTRING 0x00010000
#define DT_RTLREADING 0x00020000
#define DT_WORD_ELLIPSIS 0x00040000
#define DT_NOFULLWIDTHCHARBREAK 0x00080000
#define DT_HIDEPREFIX 0x00100000
#define DT_PREFIXONLY 0x00200000

// Answers the height of the text drawn (or measured, with DT_CALCRECT, which also sets rect's
// right and bottom); 0 on failure. An '&' underlines the next character unless DT_NOPREFIX;
// "&&" draws one '&'.
int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
#define DrawText DrawTextA

// Greyed text as disabled controls draw it (GrayString's common use): the text embossed in
// the 3D highlight colour one pixel down and right, then in the 3D shadow colour.
BOOL KvGdiDrawDisabledText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);

namespace kvgdi {
// The font file a face name resolves to (for messages and tests); empty when none does.
const char* FontFileForFace(const char* face, bool bold, bool italic);

// For tests: the font files a scan of the folders finds, by lower-case family name, with the
// scans kept in the file at cachePath (none when empty) as the installed fonts' scan keeps them
// (beside KV_FONT_NAME_CACHE); *opened tells how many font files had to be read.
std::map<std::string, std::vector<std::string>> ScanFontFoldersForTesting(const std::vector<std::string>& folders,
                                                                         const std::string& cachePath, int* opened);
}  // namespace kvgdi
