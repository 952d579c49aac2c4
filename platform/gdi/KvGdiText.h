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
#include "platform/gdi/KvGdiTextTypes.h"
#include "platform/win32/KvWinCodePage.h"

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
// Spreads extra logical units over the next count break characters (the font's tmBreakChar) of
// the text drawn from now on: each takes extra / count, the first extra % count one more. The
// text drawn uses the remainder up, so that a line drawn in several runs is widened by extra in
// all; extents count the justification as it stands. An extra of 0 or a count of 0 ends it.
BOOL SetTextJustification(HDC dc, int extra, int count);

// ---- character sets ----
// A font's 8-bit text is read in the code page of its character set (lfCharSet): bytes of a
// double-byte page's lead byte and the next are one character. The ANSI, default, OEM and
// symbol sets read it in the ANSI page.
// A character set, a code page (source given as the value) or the first code page of a font
// signature's (source points at fsCsb) to the other two; FALSE for one the platform does not list.
BOOL TranslateCharsetInfo(DWORD* source, CHARSETINFO* info, DWORD flags);
// The character set of the DC's font (ANSI for the default set) and, in signature (may be null),
// the code pages and Unicode ranges its face lists in its OS/2 table (none without one).
int GetTextCharsetInfo(HDC dc, FONTSIGNATURE* signature, DWORD flags);
int GetTextCharset(HDC dc);

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
#define TextOut TextOutA
// UTF-16 text, drawn without a code page in between.
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

// Logical units are always device pixels (MM_TEXT); asking for another mapping fails (0).
#define MM_TEXT 1
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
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

namespace kvgdi {
// The code page a font's 8-bit text is read in (see TranslateCharsetInfo above): the ANSI page
// for a null font.
UINT FontCodePage(HFONT font);
// The font file a face name resolves to (for messages and tests); empty when none does.
const char* FontFileForFace(const char* face, bool bold, bool italic);

// For tests: the font files a scan of the folders finds, by lower-case family name, with the
// scans kept in the file at cachePath (none when empty) as the installed fonts' scan keeps them
// (beside KV_FONT_NAME_CACHE); *opened tells how many font files had to be read. A face of a
// collection after its first is named by its file and its place in it: "path#1".
std::map<std::string, std::vector<std::string>> ScanFontFoldersForTesting(const std::vector<std::string>& folders,
                                                                         const std::string& cachePath, int* opened);
}  // namespace kvgdi
