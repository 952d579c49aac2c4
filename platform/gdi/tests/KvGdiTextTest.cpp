// GDI text through FreeType (metrics, extents, DrawText's layout flags, opaque cells) and the
// classic-look helpers (edges, focus rectangles, system colours).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <string>

#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiPath.h"
#include "platform/gdi/KvGdiRegion.h"
#include "platform/gdi/KvGdiText.h"
#include "platform/gdi/KvGdiUser.h"

namespace {

// A 32-bit memory DC of w x h, white, with the dialog font selected.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HFONT font = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height)
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
        oldBitmap = SelectObject(dc, bitmap);
        RECT all{0, 0, w, h};
        FillRect(dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
        font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
        SelectObject(dc, font);
    }
    ~Canvas()
    {
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The box of pixels that are not white; empty when there are none.
    RECT Ink(RECT within) const
    {
        RECT box{within.right, within.bottom, within.left, within.top};
        for (int y = within.top; y < within.bottom; ++y)
            for (int x = within.left; x < within.right; ++x)
                if ((GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
                    box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    RECT Ink() const { return Ink(RECT{0, 0, w, h}); }
};

bool Empty(const RECT& r)
{
    return r.left >= r.right || r.top >= r.bottom;
}

TEST(KvGdiText, WindowsFacesResolveToInstalledFontsWithConsistentMetrics)
{
    EXPECT_NE(std::string(), kvgdi::FontFileForFace("MS Sans Serif", false, false));
    EXPECT_NE(std::string(), kvgdi::FontFileForFace("No Such Face At All", false, false));  // a fallback
    Canvas c(10, 10);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(c.dc, &tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GE(tm.tmHeight, 11);  // a negative height asks for the em: the cell is taller
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 11);
    char face[LF_FACESIZE];
    GetTextFace(c.dc, sizeof face, face);
    EXPECT_STREQ("MS Sans Serif", face);
    LOGFONT lf{};
    EXPECT_EQ((int)sizeof lf, GetObject(c.font, sizeof lf, &lf));
    EXPECT_EQ(-11, lf.lfHeight);
    // A positive height asks for the cell.
    HFONT cell = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(c.dc, cell);
    GetTextMetrics(c.dc, &tm);
    EXPECT_NEAR(20, tm.tmHeight, 1);
    SelectObject(c.dc, old);
    DeleteObject(cell);
}

TEST(KvGdiText, ExtentsAddUpAndFitCountsWhatFits)
{
    Canvas c(10, 10);
    SIZE a, b, ab, none;
    GetTextExtentPoint32(c.dc, "W", 1, &a);
    GetTextExtentPoint32(c.dc, "i", 1, &b);
    GetTextExtentPoint32(c.dc, "Wi", 2, &ab);
    GetTextExtentPoint32(c.dc, "", 0, &none);
    EXPECT_EQ(a.cx + b.cx, ab.cx);
    EXPECT_GT(a.cx, b.cx);
    EXPECT_EQ(0, none.cx);
    const char* text = "iiiiWWWW";
    INT dx[8] = {};
    SIZE all;
    struct Case {
        int max;
        int fit;
    } cases[] = {{0, 0}, {4 * b.cx, 4}, {4 * b.cx + a.cx - 1, 4}, {4 * b.cx + a.cx, 5}, {100000, 8}};
    for (const Case& k : cases) {
        INT fit = -1;
        ASSERT_TRUE(GetTextExtentExPoint(c.dc, text, 8, k.max, &fit, dx, &all));
        EXPECT_EQ(k.fit, fit) << "max " << k.max;
    }
    EXPECT_EQ(all.cx, 4 * b.cx + 4 * a.cx);
    EXPECT_EQ(4 * b.cx, dx[3]);
    EXPECT_FALSE(GetTextExtentPoint32(c.dc, nullptr, 3, &all));
}

// Justification: the break characters share the extra, the first ones the remainder; a line drawn
// in runs uses the remainder up as it goes, extents count what is left, and 0 ends it.
TEST(KvGdiText, JustificationSpreadsTheExtraOverTheBreakCharacters)
{
    Canvas c(200, 40);
    SIZE line, tail, plain;
    GetTextExtentPoint32(c.dc, "a b c", 5, &plain);
    GetTextExtentPoint32(c.dc, " c", 2, &tail);
    ASSERT_TRUE(SetTextJustification(c.dc, 7, 2));
    GetTextExtentPoint32(c.dc, "a b c", 5, &line);
    EXPECT_EQ(line.cx, plain.cx + 7);  // 4 + 3
    GetTextExtentPoint32(c.dc, "abc", 3, &line);
    SIZE abc;
    SetTextJustification(c.dc, 0, 0);
    GetTextExtentPoint32(c.dc, "abc", 3, &abc);
    EXPECT_EQ(line.cx, abc.cx);  // no break character, nothing added

    // Drawn in two runs, the line is 7 wider in all: the first space takes the remainder.
    SetTextJustification(c.dc, 7, 2);
    SetTextAlign(c.dc, TA_UPDATECP);
    MoveToEx(c.dc, 0, 0, nullptr);
    TextOut(c.dc, 0, 0, "a b", 3);
    GetTextExtentPoint32(c.dc, " c", 2, &line);
    EXPECT_EQ(line.cx, tail.cx + 3);
    TextOut(c.dc, 0, 0, " c", 2);
    POINT at{};
    MoveToEx(c.dc, 0, 0, &at);
    EXPECT_EQ(at.x, plain.cx + 7);
    SetTextAlign(c.dc, TA_NOUPDATECP);

    // Negative extra narrows; a count of 0 ends it.
    SetTextJustification(c.dc, -4, 2);
    GetTextExtentPoint32(c.dc, "a b c", 5, &line);
    EXPECT_EQ(line.cx, plain.cx - 4);
    SetTextJustification(c.dc, 5, 0);
    GetTextExtentPoint32(c.dc, "a b c", 5, &line);
    EXPECT_EQ(line.cx, plain.cx);
    EXPECT_FALSE(SetTextJustification(nullptr, 1, 1));
}

TEST(KvGdiText, DrawTextLaysOutLinesAlignmentsPrefixesAndEllipses)
{
    Canvas c(200, 80);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    SIZE ext;
    GetTextExtentPoint32(c.dc, "Hello", 5, &ext);

    RECT r{0, 0, 200, 0};
    EXPECT_EQ(tm.tmHeight, DrawText(c.dc, "Hello", -1, &r, DT_CALCRECT | DT_SINGLELINE));
    EXPECT_EQ(ext.cx, r.right);
    // Word breaks: three words that fit one per line take three lines.
    RECT narrow{0, 0, ext.cx + 2, 0};
    EXPECT_EQ(3 * tm.tmHeight, DrawText(c.dc, "Hello Hello Hello", -1, &narrow, DT_CALCRECT | DT_WORDBREAK));
    // "&&" is one ampersand, "&H" underlines H and takes no room.
    SIZE amp;
    GetTextExtentPoint32(c.dc, "&", 1, &amp);
    RECT p{0, 0, 200, 0};
    DrawText(c.dc, "a&&b", -1, &p, DT_CALCRECT | DT_SINGLELINE);
    SIZE ab;
    GetTextExtentPoint32(c.dc, "a&b", 3, &ab);
    EXPECT_EQ(ab.cx, p.right);
    RECT q{0, 0, 200, 0};
    DrawText(c.dc, "&Hello", -1, &q, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(ext.cx, q.right);

    // Right alignment puts the ink at the right edge; centring in the middle.
    SetBkMode(c.dc, TRANSPARENT);
    RECT box{0, 0, 200, 20};
    DrawText(c.dc, "Hello", -1, &box, DT_RIGHT | DT_SINGLELINE);
    RECT ink = c.Ink();
    EXPECT_GE(ink.right, 200 - 2);
    EXPECT_GE(ink.left, 200 - ext.cx - 1);
    RECT fill{0, 0, 200, 80};
    FillRect(c.dc, &fill, (HBRUSH)GetStockObject(WHITE_BRUSH));
    DrawText(c.dc, "Hello", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ink = c.Ink();
    EXPECT_NEAR(100, (ink.left + ink.right) / 2, 3);
    EXPECT_NEAR(10, (ink.top + ink.bottom) / 2, 4);

    // The underline of a prefixed letter sits under the baseline.
    FillRect(c.dc, &fill, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RECT line{0, 0, 200, 40};
    DrawText(c.dc, "&Hello", -1, &line, DT_SINGLELINE | DT_NOCLIP);
    RECT under = c.Ink(RECT{0, tm.tmAscent + 1, 200, tm.tmAscent + 2});
    EXPECT_FALSE(Empty(under));
    EXPECT_LE(under.right, ext.cx / 4 + 2);  // under the H only

    // Without DT_NOCLIP nothing lands outside the rectangle; an end ellipsis fits inside it.
    FillRect(c.dc, &fill, (HBRUSH)GetStockObject(WHITE_BRUSH));
    RECT small{10, 10, 40, 30};
    DrawText(c.dc, "Hello Hello Hello", -1, &small, DT_SINGLELINE);
    ink = c.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 40);
    RECT e{0, 0, 40, 0};
    DrawText(c.dc, "Hello Hello Hello", -1, &e, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(e.right, 40);
}

TEST(KvGdiText, OpaqueModeFillsTheCellAndTransparentLeavesIt)
{
    Canvas c(60, 30);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    SetBkColor(c.dc, RGB(255, 0, 0));
    SetTextColor(c.dc, RGB(0, 0, 255));
    SetBkMode(c.dc, OPAQUE);
    TextOut(c.dc, 0, 0, "i", 1);
    EXPECT_EQ(RGB(255, 0, 0), GetPixel(c.dc, 0, tm.tmHeight - 1));  // the cell's corner
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(c.dc, 0, tm.tmHeight + 1));
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 30, 0, "i", 1);
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(c.dc, 30, tm.tmHeight - 1));
    RECT ink = c.Ink(RECT{30, 0, 60, 30});
    EXPECT_FALSE(Empty(ink));
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(c.dc, ink.left, ink.bottom - 1) & 0xFFFFFF);
}

TEST(KvGdiText, WideTextOutDrawsWhatTheCodePageTextDraws)
{
    Canvas narrow(80, 30), wide(80, 30);
    TextOut(narrow.dc, 2, 2, "Ab\xE9", 3);
    const char16_t text[] = u"Ab\u00E9";
    EXPECT_TRUE(TextOutW(wide.dc, 2, 2, text, 3));
    const RECT a = narrow.Ink(), b = wide.Ink();
    ASSERT_FALSE(Empty(b));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x)
            ASSERT_EQ(GetPixel(narrow.dc, x, y), GetPixel(wide.dc, x, y)) << x << "," << y;
    // A character beyond the code page is drawn as itself.
    Canvas greek(80, 30);
    EXPECT_TRUE(TextOutW(greek.dc, 2, 2, u"\u03A9", 1));
    EXPECT_FALSE(Empty(greek.Ink()));
    EXPECT_FALSE(TextOutW(greek.dc, 0, 0, nullptr, 2));
}

// A font's 8-bit text is read in the code page of its character set: the bytes draw the
// characters the same text in UTF-16 draws, in the face named (a double-byte page's two bytes as
// one character); the extents of the bytes are those of the characters.
TEST(KvGdiText, NarrowTextIsReadInTheCodePageOfTheFontsCharacterSet)
{
    struct Case {
        BYTE charset;
        const char* face;
        const char* bytes;
        const char16_t* text;
        UINT page;
        int bit;  // of the code page in a font signature
    };
    const Case cases[] = {
        {GREEK_CHARSET, "MS Sans Serif", "\xCA\xE1\xEB\xE7", u"\u039A\u03B1\u03BB\u03B7", 1253, 3},
        {RUSSIAN_CHARSET, "MS Sans Serif", "\xCF\xF0\xE8", u"\u041F\u0440\u0438", 1251, 2},
        {SHIFTJIS_CHARSET, "Dejima", "a\x93\xFA\x96\x7B", u"a\u65E5\u672C", 932, 17},
    };
    for (const Case& c : cases) {
        CHARSETINFO info{};
        ASSERT_TRUE(TranslateCharsetInfo((DWORD*)(UINT_PTR)c.charset, &info, TCI_SRCCHARSET));
        EXPECT_EQ(info.ciACP, c.page);
        EXPECT_EQ(info.fs.fsCsb[0], 1u << c.bit);
        CHARSETINFO back{};
        ASSERT_TRUE(TranslateCharsetInfo((DWORD*)(UINT_PTR)c.page, &back, TCI_SRCCODEPAGE));
        EXPECT_EQ(back.ciCharset, c.charset);

        Canvas narrow(120, 30), wide(120, 30);
        const HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, c.charset, 0, 0, 0, 0, c.face);
        SelectObject(narrow.dc, font);
        SelectObject(wide.dc, font);
        EXPECT_EQ(kvgdi::FontCodePage(font), c.page);
        FONTSIGNATURE signature{};
        EXPECT_EQ(GetTextCharsetInfo(narrow.dc, &signature, 0), c.charset);
        EXPECT_TRUE(signature.fsCsb[0] & (1u << c.bit)) << c.face << " lists code page " << c.page;
        const int n = (int)strlen(c.bytes), units = (int)std::char_traits<char16_t>::length(c.text);
        TextOut(narrow.dc, 2, 2, c.bytes, n);
        TextOutW(wide.dc, 2, 2, c.text, units);
        ASSERT_FALSE(Empty(wide.Ink()));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(GetPixel(narrow.dc, x, y), GetPixel(wide.dc, x, y)) << c.page << " at " << x << "," << y;
        // The extent holds the characters drawn, and a double-byte character's second byte adds
        // nothing of its own.
        SIZE extent{}, head{};
        GetTextExtentPoint32(narrow.dc, c.bytes, n, &extent);
        EXPECT_GE(2 + extent.cx, wide.Ink().right) << c.page;
        EXPECT_LT(2 + extent.cx, wide.Ink().right + 6) << c.page;
        if (c.page == 932) {
            GetTextExtentPoint32(narrow.dc, c.bytes, 3, &head);
            SIZE tail{};
            GetTextExtentPoint32(narrow.dc, c.bytes + 3, 2, &tail);
            EXPECT_EQ(head.cx + tail.cx, extent.cx);
        }
        SelectObject(narrow.dc, narrow.font);
        SelectObject(wide.dc, wide.font);
        DeleteObject(font);
    }
    // The ANSI, default and symbol sets read the Western page, as before.
    for (BYTE charset : {(BYTE)ANSI_CHARSET, (BYTE)DEFAULT_CHARSET, (BYTE)SYMBOL_CHARSET}) {
        const HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, charset, 0, 0, 0, 0, "MS Sans Serif");
        EXPECT_EQ(kvgdi::FontCodePage(font), 1252u);
        DeleteObject(font);
    }
    EXPECT_EQ(kvgdi::FontCodePage(nullptr), 1252u);
}

TEST(KvGdiText, OnlyTheTextMappingModeIsThere)
{
    Canvas c(4, 4);
    EXPECT_EQ(SetMapMode(c.dc, MM_TEXT), MM_TEXT);
    EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
    EXPECT_EQ(SetMapMode(c.dc, 2), 0);
    EXPECT_EQ(SetMapMode(nullptr, MM_TEXT), 0);
}

TEST(KvGdiUser, EdgesUseTheClassicColoursAndFocusRectanglesUndoThemselves)
{
    Canvas c(20, 20);
    RECT r{0, 0, 10, 10};
    DrawEdge(c.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), GetPixel(c.dc, 0, 0));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(c.dc, 9, 9));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), GetPixel(c.dc, 9, 0));  // bottom-right wins the corners
    EXPECT_EQ(GetSysColor(COLOR_3DHIGHLIGHT), GetPixel(c.dc, 1, 1));
    EXPECT_EQ(GetSysColor(COLOR_3DSHADOW), GetPixel(c.dc, 8, 8));
    EXPECT_EQ(2, r.left);
    EXPECT_EQ(8, r.bottom);
    EXPECT_EQ(0xC0C0C0u, GetSysColor(COLOR_3DFACE));
    EXPECT_EQ(RGB(0, 0, 128), GetSysColor(COLOR_ACTIVECAPTION));
    // Diagonal edges are not drawn here, and the answer says so.
    RECT d{10, 0, 20, 10};
    EXPECT_FALSE(DrawEdge(c.dc, &d, EDGE_RAISED, BF_DIAGONAL | BF_TOP | BF_LEFT));

    RECT f{10, 10, 20, 20};
    COLORREF before = GetPixel(c.dc, 10, 10);
    DrawFocusRect(c.dc, &f);
    EXPECT_NE(before, GetPixel(c.dc, 10, 10));
    EXPECT_EQ(before, GetPixel(c.dc, 11, 10));  // dotted
    DrawFocusRect(c.dc, &f);
    EXPECT_EQ(before, GetPixel(c.dc, 10, 10));
}

TEST(KvGdiUser, SaveAndRestoreBringBackColoursFontAndClip)
{
    Canvas c(20, 20);
    SetTextColor(c.dc, RGB(1, 2, 3));
    int level = SaveDC(c.dc);
    EXPECT_EQ(1, level);
    SetTextColor(c.dc, RGB(9, 9, 9));
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    IntersectClipRect(c.dc, 0, 0, 5, 5);
    EXPECT_FALSE(PtVisible(c.dc, 10, 10));
    EXPECT_TRUE(RestoreDC(c.dc, -1));
    EXPECT_EQ(RGB(1, 2, 3), GetTextColor(c.dc));
    EXPECT_EQ(c.font, GetCurrentObject(c.dc, OBJ_FONT));
    EXPECT_TRUE(PtVisible(c.dc, 10, 10));
    EXPECT_FALSE(RestoreDC(c.dc, -1));  // nothing left to restore
}

// The installed fonts' scan keeps what it read of each file between runs: a second scan opens no
// font file and finds the same families; a file whose modification time changed, a file put in
// another's place, and a kept list that does not read are read again; names with tabs and line
// breaks are kept whole.
TEST(KvGdiText, FontScansAreKeptUntilAFileChanges)
{
    namespace fs = std::filesystem;
    const std::string regular = kvgdi::FontFileForFace("Arial", false, false);
    const std::string bold = kvgdi::FontFileForFace("Arial", true, false);
    ASSERT_FALSE(regular.empty());
    const fs::path dir = fs::path(testing::TempDir()) / ("kvgdi-fontscan-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    fs::copy_file(regular, dir / "a.ttf");
    fs::copy_file(bold, dir / "sub" / "b\tb\nb.TTF");
    std::ofstream(dir / "c.ttf") << "not a font";
    std::ofstream(dir / "d.txt") << "not looked at";
    const std::vector<std::string> folders = {dir.string()};
    const std::string kept = (dir / "cache" / "list").string();

    // Named pipes of fonts' names are skipped, never opened (the alarm ends a scan that waits on one).
    ASSERT_EQ(mkfifo((dir / "pipe.ttf").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "sub" / "pipe.otf").c_str(), 0644), 0);
    fs::create_symlink(dir / "pipe.ttf", dir / "piped.pfb");

    int opened = -1;
    alarm(60);
    const auto fresh = kvgdi::ScanFontFoldersForTesting(folders, "", &opened);
    alarm(0);
    EXPECT_EQ(opened, 3);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh.begin()->second.size(), 2u);
    EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), fresh);
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), fresh);
    EXPECT_EQ(opened, 0);

    const fs::path moved = dir / "sub" / "b\tb\nb.TTF";
    fs::last_write_time(moved, fs::last_write_time(moved) - std::chrono::hours(1));
    EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), fresh);
    EXPECT_EQ(opened, 1);

    fs::copy_file(regular, dir / "c.ttf", fs::copy_options::overwrite_existing);
    const auto grown = kvgdi::ScanFontFoldersForTesting(folders, kept, &opened);
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_EQ(grown.begin()->second.size(), 3u);

    // Other bytes put in a font's place with its size and modification time kept (a restore, cp
    // with touch -r): the file is read again, and is no font now.
    {
        const fs::path a = dir / "a.ttf";
        const auto time = fs::last_write_time(a);
        const auto size = fs::file_size(a);
        const fs::path other = dir / "other.bin";
        std::ofstream(other, std::ios::binary) << std::string(size, '\0');
        fs::rename(other, a);
        fs::last_write_time(a, time);
        ASSERT_EQ(fs::file_size(a), size);
        const auto replaced = kvgdi::ScanFontFoldersForTesting(folders, kept, &opened);
        EXPECT_EQ(opened, 1);
        ASSERT_EQ(replaced.size(), 1u);
        EXPECT_EQ(replaced.begin()->second.size(), 2u) << "the replaced file is no longer taken for a font";
        fs::copy_file(regular, a, fs::copy_options::overwrite_existing);
        EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), grown);
        EXPECT_EQ(opened, 1);
    }

    for (const char* bytes : {"", "lumvero gdi-font-list 2\nzz\t1\t2\t3\t4\t1111\t00\n",
                              "lumvero gdi-font-list 1\n", "another list\n"}) {
        std::ofstream(kept, std::ios::trunc) << bytes;
        EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), grown) << bytes;
        EXPECT_EQ(opened, 3) << bytes;
    }
    EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), grown);
    EXPECT_EQ(opened, 0);

    // A kept list cut short within its last line, whose fields still read (the last face's family
    // cut after two letters), takes nothing of that line: its file is read again.
    {
        std::ifstream in(kept, std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t family = whole.rfind('\t');
        ASSERT_NE(family, std::string::npos);
        std::ofstream(kept, std::ios::binary | std::ios::trunc) << whole.substr(0, family + 1 + 4);
        EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), grown);
        EXPECT_EQ(opened, 1);
    }
    fs::remove_all(dir);
}


// A collection's faces (.ttc, .otc) are each a family of their own, kept between scans as one
// file, and each draws with its own face: the second face of pair.ttc is the Cyrillic one, of
// code page 1251 and letters 400 units wide, where the first is of 1252 and 500 wide.
TEST(KvGdiText, EveryFaceOfACollectionIsListedAndDrawn)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("kvgdi-collection-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path pair = dir / "pair.TTC";
    fs::copy_file(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/pair.ttc", pair);
    const std::vector<std::string> folders = {dir.string()};
    const std::string kept = (dir / "cache" / "list").string();
    const std::map<std::string, std::vector<std::string>> expected = {
        {"kv pair cyrillic", {pair.string() + "#1"}}, {"kv pair latin", {pair.string()}}};
    int opened = -1;
    EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), expected);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(kvgdi::ScanFontFoldersForTesting(folders, kept, &opened), expected);
    EXPECT_EQ(opened, 0);

    // The installed fonts are scanned once a process, at the first font asked for: ctest runs
    // each test in a process of its own, where these variables come first.
    setenv("KV_FONT_DIRS", dir.c_str(), 1);
    setenv("KV_FONT_NAME_CACHE", "", 1);
    if (kvgdi::FontFileForFace("Kv Pair Cyrillic", false, false) != pair.string())
        GTEST_SKIP() << "the installed fonts were scanned before this test set its folder";
    EXPECT_EQ(kvgdi::FontFileForFace("Kv Pair Latin", false, false), pair.string());
    Canvas c(10, 10);
    for (const auto& [face, codePages, width] :
         {std::tuple{"Kv Pair Latin", DWORD{1} << 0, 50}, std::tuple{"Kv Pair Cyrillic", DWORD{1} << 2, 40}}) {
        HFONT font = CreateFont(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(c.dc, font);
        FONTSIGNATURE signature{};
        GetTextCharsetInfo(c.dc, &signature, 0);
        EXPECT_EQ(signature.fsCsb[0], codePages) << face;
        SIZE size{};
        ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "A", 1, &size));
        EXPECT_EQ(size.cx, width) << face;
        SelectObject(c.dc, old);
        DeleteObject(font);
    }
    fs::remove_all(dir);
}

// A Type 1 font is listed in either of its forms, ASCII (.pfa) and binary (.pfb), under the
// family its font information names.
TEST(KvGdiText, TypeOneFontsAreListedInEitherForm)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("kvgdi-type1-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* name : {"type1.pfa", "type1.pfb"})
        fs::copy_file(std::string(KV_SOURCE_DIR "/KvLib2/KvText/tests/fonts/") + name, dir / name);
    // Each plain face goes ahead of those found before it.
    const std::map<std::string, std::vector<std::string>> expected = {
        {"kv type one", {(dir / "type1.pfb").string(), (dir / "type1.pfa").string()}}};
    int opened = -1;
    EXPECT_EQ(kvgdi::ScanFontFoldersForTesting({dir.string()}, (dir / "cache" / "list").string(), &opened), expected);
    EXPECT_EQ(opened, 2);
    fs::remove_all(dir);
}

}  // namespace
