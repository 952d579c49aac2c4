/*
 * Checks the palette class and its error diffusion against small inputs with known answers.
 * Palettes are built from colour arrays, bitmap headers, a GDI handle's entry format and palette
 * files, then searched exactly and through 15-bit tables. The file tests write deliberate byte
 * strings into a temporary folder and load them back by path. The dithering tests give a ditherer
 * a palette, run it from one bitmap buffer to another and read the resulting palette indices.
 * Refused input is checked as well: a palette reports itself invalid and a dither call returns
 * false.
 */
#include "KvImage/KvPalette.h"
#include "KvImage/KvPaletteDither.h"
#include "KvImage/KvDIBBuffer.h"
#include "platform/gdi/KvGdi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// RGBQUAD stores blue first, so the channels are passed in the order blue, green, red.
KvPalette Make(std::initializer_list<COLORREF> colours)
{
    std::vector<RGBQUAD> q;
    for (COLORREF c : colours)
        q.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
    return KvPalette(q.data(), (int)q.size());
}

TEST(KvPaletteSearch, NearestTiesAndExactMatches)
{
    // Entries 3 and 7 both lie 10 away from (100, 100, 100); entries 2 and 5 are equal.
    KvPalette p = Make({RGB(0, 0, 0), RGB(255, 255, 255), RGB(50, 0, 0), RGB(90, 100, 100),
                        RGB(0, 0, 255), RGB(50, 0, 0), RGB(0, 255, 0), RGB(110, 100, 100)});
    EXPECT_EQ(p.FindNearest(RGB(100, 100, 100)), 7) << "the later entry wins a tie";
    EXPECT_EQ(p.FindNearest(RGB(50, 0, 0)), 2) << "an exact match ends the search";
    // PALETTEINDEX names an entry instead of a colour, so 5 comes back even though entry 2 holds
    // the same colour and would win a search by value.
    EXPECT_EQ(p.FindNearest(PALETTEINDEX(5)), 5);
    EXPECT_EQ(p.FindNearest(RGB(0, 0, 255)), 4);
    // With the exact match barred, squared distance decides: entry 3 is 90² + 100² + 155² = 42125
    // away, black is 65025 and entry 7 is 46125.
    EXPECT_EQ(p.FindNearestExcept(RGB(0, 0, 255), 4), 3);
    // Barring entry 2 leaves its duplicate, entry 5, at distance zero.
    EXPECT_EQ(p.FindNearestExcept(PALETTEINDEX(2), 2), 5);
    int i = -1, j = -1;
    // The two equal entries are the closest pair, reported with the lower index first.
    p.FindClosestPair(&i, &j);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 5);
    KvPalette empty;
    EXPECT_EQ(empty.FindNearest(0), -1);
    EXPECT_EQ(empty.GetEntries(), nullptr);
    EXPECT_EQ(empty.GetHPalette(), nullptr);
}

TEST(KvPaletteSearch, LookupTables)
{
    KvPalette grey;
    grey.SetGreyScale();
    // The table is indexed by a colour cut to 5 bits a channel, 32768 entries in all. Expanding 31
    // gives 248, so without the special case for the last entry pure white would come out as grey
    // 248.
    const BYTE* lookup = grey.GetLookupTable();
    EXPECT_EQ(lookup[0], 0);
    EXPECT_EQ(lookup[32767], 255) << "the last entry is looked up as white";
    // Grey 245 has the squared distance 25 + 9 + 9 = 43 and grey 246 has 36 + 4 + 4 = 44, so 245
    // wins narrowly.
    EXPECT_EQ(lookup[30 | 31 << 5 | 31 << 10], 245);  // (240, 248, 248)
    // The fast search loses the low 3 bits: 130 >> 3 is 16, which stands for 128. The exact search
    // would find 130.
    EXPECT_EQ(grey.FindNearestFast(RGB(130, 130, 130)), 128);
    EXPECT_EQ(grey.GetColour15Table()[255], 0x7FFF);
    KvPalette def;
    def.SetDefault();
    EXPECT_EQ(def.GetEntries()[9].rgbRed, 164);
    EXPECT_EQ(def.GetEntries()[253].rgbBlue, 255);
    KvPalette def16;
    def16.SetDefault16();
    EXPECT_EQ(def16.GetCount(), 16);
    EXPECT_EQ(def16.GetEntries()[15].rgbRed, 255);
    EXPECT_EQ(def16.GetEntries()[8].rgbRed, 128);
}

TEST(KvPaletteForms, EntriesLogicalPaletteAndHandle)
{
    // PALETTEENTRY stores red first, the reverse of RGBQUAD, so reading blue back from entry 1
    // shows that the channels were swapped in conversion.
    PALETTEENTRY pe[2] = {{255, 0, 0, 0}, {0, 0, 255, 0}};
    KvPalette p(pe, 2);
    ASSERT_TRUE(p.IsValid());
    EXPECT_EQ(p.GetEntries()[1].rgbBlue, 255);
    HPALETTE h = p.GetHPalette();
    ASSERT_NE(h, nullptr);
    PALETTEENTRY back[2];
    EXPECT_EQ(GetPaletteEntries(h, 0, 2, back), 2u);
    EXPECT_EQ(back[0].peRed, 255);
    KvPalette same = Make({RGB(255, 0, 0), RGB(0, 0, 255)});
    EXPECT_TRUE(p == same);
    EXPECT_EQ(same.GetPaletteEntries()[1].peBlue, 255);
    // 256 entries is the limit, so 257 is the smallest count to be refused.
    std::vector<RGBQUAD> many(257);
    KvPalette tooMany(many.data(), 257);
    EXPECT_FALSE(tooMany.IsValid());
    // The array holds just two entries, so the count has to be refused before it is used to read
    // them. The refusal also empties a palette that was valid until then.
    p.SetFromPaletteEntries(pe, 300);
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(p.GetCount(), 0);
}

TEST(KvPaletteForms, FromBitmapHeaders)
{
    // Room for a 40-byte header and a full table of 256 four-byte colours.
    std::vector<BYTE> block(40 + 1024, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(block.data());
    bi->bmiHeader.biBitCount = 8;
    bi->bmiHeader.biClrUsed = 16;
    EXPECT_EQ(KvPalette(bi).GetCount(), 16);
    // A count of zero means the full table for the depth, here 2^8 = 256.
    bi->bmiHeader.biClrUsed = 0;
    EXPECT_EQ(KvPalette(bi).GetCount(), 256);
    bi->bmiHeader.biBitCount = 4;
    // A 4-bit image can address 16 colours, so 17 is one too many.
    bi->bmiHeader.biClrUsed = 17;
    EXPECT_FALSE(KvPalette(bi).IsValid());
    bi->bmiHeader.biBitCount = 24;
    bi->bmiHeader.biClrUsed = 0;
    EXPECT_FALSE(KvPalette(bi).IsValid());
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp overwrites the X characters in place, so the template must be a writable array
        // and not a string literal.
        char tmpl[] = "/tmp/kvpalXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string Write(const char* name, const std::string& bytes)
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out.
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

// Little-endian, as RIFF sizes are stored. The bytes go in as a character list, so zero bytes are
// kept.
std::string U32(DWORD v)
{
    return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
}

// The data chunk's declared size is independent of the colours actually written, so a caller can
// build a file that contradicts itself. An honest size is 4 + 4 * colours, the 4 being the two
// words ahead of the entries.
std::string RiffPal(DWORD dataSize, int colours, bool extraChunk = false)
{
    std::string body = "PAL ";
    if (extraChunk)
        body += "junk" + U32(3) + "abc";  // odd size: no pad byte
    // The explicit length keeps the leading zero byte, which would otherwise end the literal. The
    // second word is left zero, so the reader has to take the number of colours from the chunk
    // size.
    body += "data" + U32(dataSize) + std::string("\x00\x03", 2) + std::string(2, '\0');
    for (int i = 0; i < colours; ++i)
        body += std::string{(char)i, (char)(255 - i), 7, 0};
    return "RIFF" + U32((DWORD)body.size()) + body;
}

TEST(KvPaletteFiles, RiffPalettes)
{
    TempDir dir;
    KvPalette full(dir.Write("full.pal", RiffPal(4 + 256 * 4, 256)).c_str());
    ASSERT_TRUE(full.IsValid());
    EXPECT_EQ(full.GetCount(), 256);
    EXPECT_EQ(full.GetEntries()[3].rgbGreen, 252);
    // A reader that skipped a pad byte after the 3-byte chunk would land inside the next chunk's
    // id. The upper-case extension must be accepted too.
    KvPalette skipped(dir.Write("skip.PAL", RiffPal(4 + 2 * 4, 2, true)).c_str());
    ASSERT_TRUE(skipped.IsValid());
    EXPECT_EQ(skipped.GetEntries()[1].rgbRed, 1);
    // In turn: 257 colours, 8 declared but 3 present, a file ending after its signature, no data
    // chunk, a data chunk smaller than its own 4-byte head, and sound content refused for its
    // extension alone.
    const struct {
        const char* name;
        std::string bytes;
    } bad[] = {
        {"over.pal", RiffPal(4 + 257 * 4, 257)},
        {"short.pal", RiffPal(4 + 8 * 4, 3)},
        {"tiny.pal", "RIFF"},
        {"nodata.pal", "RIFF" + U32(4) + "PAL "},
        {"under.pal", RiffPal(2, 0)},
        {"wrongext.txt", RiffPal(4 + 4, 1)},
    };
    for (const auto& b : bad) {
        KvPalette p(dir.Write(b.name, b.bytes).c_str());
        EXPECT_FALSE(p.IsValid()) << b.name;
    }
    EXPECT_FALSE(KvPalette((dir.path / "missing.pal").string().c_str()).IsValid());
}

TEST(KvPaletteFiles, JascPalettes)
{
    TempDir dir;
    KvPalette ok(dir.Write("ok.pal", "JASC-PAL\r\n0100\r\n2\r\n255 0 0\r\n0 0 255\r\n").c_str());
    ASSERT_TRUE(ok.IsValid());
    EXPECT_EQ(ok.GetCount(), 2);
    EXPECT_EQ(ok.GetEntries()[0].rgbRed, 255);
    EXPECT_EQ(ok.GetEntries()[1].rgbBlue, 255);
    EXPECT_EQ(ok.GetEntries()[1].rgbRed, 0);
    // Also shows that bare line feeds are accepted as well as CR LF. 257 is 0x101, whose low byte
    // is 1.
    KvPalette wraps(dir.Write("wrap.pal", "JASC-PAL\n0100\n1\n256 257 -1\n").c_str());
    ASSERT_TRUE(wraps.IsValid());
    EXPECT_EQ(wraps.GetEntries()[0].rgbGreen, 1) << "values keep their low byte";
    const char* bad[] = {
        "JASC-PAL\n0100\n2\n255 0\n0 0 255\n",  // two numbers on a line
        "JASC-PAL\n0100\n3\n1 2 3\n4 5 6\n",    // a line missing
        "JASC-PAL\n0100\n300\n",                // too many colours
        "JASC-PAL\n0100\n-1\n",
        "PAL-JASC\n0100\n1\n1 2 3\n",
        "JASC-PAL\n",
    };
    int n = 0;
    for (const char* text : bad) {
        std::string name = "bad" + std::to_string(n++) + ".pal";
        EXPECT_FALSE(KvPalette(dir.Write(name.c_str(), text).c_str()).IsValid()) << text;
    }
}

// ---- error diffusion ----

TEST(KvDither, SplitTablesDivideTheErrorExactly)
{
    KvPalette grey;
    grey.SetGreyScale();
    KvPaletteDither d(&grey, nullptr);
    // The tables cover errors from -255 to 255, so an error is shifted by 255 to give an index
    // from 0 to 510.
    auto split = [&](int e) {
        return std::vector<int>{d.Part1()[e + 255], d.Part3()[e + 255], d.Part5()[e + 255],
                                d.Part7()[e + 255]};
    };
    // The shares are 1, 3, 5 and 7 sixteenths. The first three are rounded and the last takes the
    // remainder: 255 - 16 - 48 - 80 = 111, and -255 + 15 + 47 + 79 = -114.
    EXPECT_EQ(split(-255), (std::vector<int>{-15, -47, -79, -114}));
    EXPECT_EQ(split(255), (std::vector<int>{16, 48, 80, 111}));
    EXPECT_EQ(split(0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(split(1), (std::vector<int>{0, 0, 0, 1}));
    // A unit lost or gained in any split would add up over an image and shift its brightness.
    for (int e = -255; e <= 255; ++e) {
        auto s = split(e);
        ASSERT_EQ(s[0] + s[1] + s[2] + s[3], e);
    }
}

TEST(KvDither, MidGreyOnBlackAndWhiteAveragesHalf)
{
    const RGBQUAD q[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    KvPalette bw(q, 2);
    // Odd sizes leave padding at the row ends, and 31 pixels do not fill the last byte of a 1-bit
    // row.
    const LONG w = 31, h = 17;
    KvDIBBuffer src, dst;
    src.Create(w, h, 24, nullptr);
    std::memset(src.GetBits(), 128, src.GetImageSize());
    dst.Create(w, h, 8, nullptr);
    KvPaletteDither d(src.GetBitmapInfo(), dst.GetBitmapInfo(), &bw, nullptr);
    ASSERT_TRUE(d.SizesAgree());
    ASSERT_TRUE(d.Dither(src.GetBitmapInfo(), dst.GetBitmapInfo(), src.GetBits(), dst.GetBits(),
                         nullptr, nullptr));
    int white = 0;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            BYTE v = *dst.GetPixelAddress(x, y, nullptr);
            ASSERT_LE(v, 1);
            white += v;
        }
    // 128 / 255 is about 0.502, so roughly half of the 527 pixels must be white.
    EXPECT_NEAR((double)white / (w * h), 0.5, 0.03);
    EXPECT_EQ(dst.GetBitmapInfo()->bmiColors[1].rgbRed, 255) << "the table is the palette's";
    // Packed into 1 bit the same pattern comes out.
    KvDIBBuffer mono;
    mono.Create(w, h, 1, nullptr);
    // The same ditherer runs a second time, so error left over from the first image could break
    // the pixel-by-pixel match below.
    ASSERT_TRUE(d.Dither(src.GetBitmapInfo(), mono.GetBitmapInfo(), src.GetBits(), mono.GetBits(),
                         nullptr, nullptr));
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            ASSERT_EQ(mono.GetPixel(x, y) != 0, *dst.GetPixelAddress(x, y, nullptr) != 0);
}

TEST(KvDither, RowOrderFlipsAndSizeMismatchChangesNothing)
{
    KvPalette grey;
    grey.SetGreyScale();
    KvDIBBuffer src, dst;
    src.Create(2, 3, 24, nullptr);  // bottom-up
    // The rows hold 40, 80 and 120, multiples of 8 that survive the 15-bit lookup exactly. No
    // error arises to blur the rows, so equality can be tested.
    for (LONG y = 0; y < 3; ++y)
        std::memset(src.GetPixelAddress(0, y, nullptr), 40 * (y + 1), 6);
    dst.Create(2, -3, 8, nullptr);  // top-down
    KvPaletteDither d(&grey, nullptr);
    ASSERT_TRUE(d.Dither(src.GetBitmapInfo(), dst.GetBitmapInfo(), src.GetBits(), dst.GetBits(),
                         nullptr, nullptr));
    for (LONG y = 0; y < 3; ++y)
        EXPECT_EQ(*dst.GetPixelAddress(1, y, nullptr), 40 * (y + 1)) << "upright, row " << y;
    KvDIBBuffer other;
    other.Create(3, 3, 8, nullptr);
    EXPECT_FALSE(d.Dither(src.GetBitmapInfo(), other.GetBitmapInfo(), src.GetBits(),
                          other.GetBits(), nullptr, nullptr));
    // The refusal must come before the colour table is written: the grey palette would have put
    // 200 here.
    EXPECT_EQ(other.GetBitmapInfo()->bmiColors[200].rgbRed, 0);
}

// The row-only variant: the error goes along the row and nowhere else, so equal rows come out
// equal; it takes 24-bit sources into 8-bit destinations and nothing else.
TEST(KvDither, FastDitherKeepsTheErrorInItsRow)
{
    const RGBQUAD q[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    KvPalette bw(q, 2);
    const LONG w = 40, h = 5;
    KvDIBBuffer src, dst;
    src.Create(w, h, 24, nullptr);
    std::memset(src.GetBits(), 128, src.GetImageSize());
    dst.Create(w, h, 8, nullptr);
    // 7 is not an index of the two-colour palette, so a pixel left unwritten fails the check
    // below.
    std::memset(dst.GetBits(), 7, dst.GetImageSize());
    KvPaletteDither d(src.GetBitmapInfo(), dst.GetBitmapInfo(), &bw, nullptr);
    ASSERT_TRUE(d.DitherFast(src.GetBitmapInfo(), dst.GetBitmapInfo(), src.GetBits(), dst.GetBits(), nullptr,
                             nullptr));
    int white = 0;
    for (LONG x = 0; x < w; ++x) {
        const BYTE v = *dst.GetPixelAddress(x, 0, nullptr);
        ASSERT_LE(v, 1) << x;
        white += v;
        for (LONG y = 1; y < h; ++y)
            ASSERT_EQ(*dst.GetPixelAddress(x, y, nullptr), v) << x << "," << y;
    }
    // Over 40 pixels this allows about 18 to 22 white ones.
    EXPECT_NEAR(double(white) / w, 0.5, 0.05);

    KvDIBBuffer narrower, mono, grey;
    narrower.Create(w - 1, h, 8, nullptr);
    std::memset(narrower.GetBits(), 7, narrower.GetImageSize());
    mono.Create(w, h, 1, nullptr);
    grey.Create(w, h, 8, nullptr);
    EXPECT_FALSE(d.DitherFast(src.GetBitmapInfo(), narrower.GetBitmapInfo(), src.GetBits(), narrower.GetBits(),
                              nullptr, nullptr));
    EXPECT_EQ(*narrower.GetPixelAddress(0, 0, nullptr), 7) << "a refused call leaves the destination";
    EXPECT_FALSE(d.DitherFast(src.GetBitmapInfo(), mono.GetBitmapInfo(), src.GetBits(), mono.GetBits(), nullptr,
                              nullptr));
    EXPECT_FALSE(d.DitherFast(grey.GetBitmapInfo(), dst.GetBitmapInfo(), grey.GetBits(), dst.GetBits(), nullptr,
                              nullptr));
}

TEST(KvDither, ExpandsEveryDepthAndHandlesWideRows)
{
    std::vector<BYTE> block(40 + 8, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(block.data());
    bi->bmiHeader = {40, 3, 1, 1, 16, BI_RGB, 0, 0, 0, 0, 0};
    // Little-endian 5-5-5 pixels: 0x7FFF white, 0x001F blue and 0x03E0 green. A full channel
    // expands to 31 << 3 = 248, and the output order is blue, green, red.
    BYTE row16[6] = {0xFF, 0x7F, 0x1F, 0x00, 0xE0, 0x03};
    BYTE rgb[9];
    KvPaletteDither::ExpandRow(row16, bi, rgb);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[2], 248);
    EXPECT_EQ(rgb[3], 248);  // blue of the second pixel
    EXPECT_EQ(rgb[4], 0);
    EXPECT_EQ(rgb[7], 248);  // green of the third
    bi->bmiHeader.biBitCount = 2;
    bi->bmiHeader.biClrUsed = 2;
    bi->bmiColors[1] = RGBQUAD{9, 8, 7, 0};
    // The leftmost pixel sits in the top bits. The block has room for just two colours, so index 3
    // must give black without the table being read.
    BYTE row2[1] = {0x4F};  // indices 1, 0, 3, 3: 3 is past the table
    KvPaletteDither::ExpandRow(row2, bi, rgb);
    EXPECT_EQ(rgb[0], 9);
    EXPECT_EQ(rgb[3], 0);
    EXPECT_EQ(rgb[6], 0);
    // Rows wider than 16-bit buffer sizes allow are dithered whole.
    KvPalette grey;
    grey.SetGreyScale();
    KvDIBBuffer src, dst;
    src.Create(3000, 2, 24, nullptr);
    std::memset(src.GetBits(), 77, src.GetImageSize());
    dst.Create(3000, 2, 8, nullptr);
    KvPaletteDither d(src.GetBitmapInfo(), dst.GetBitmapInfo(), &grey, nullptr);
    ASSERT_TRUE(d.Dither(src.GetBitmapInfo(), dst.GetBitmapInfo(), src.GetBits(), dst.GetBits(),
                         nullptr, nullptr));
    // 77 lies between the 15-bit steps 72 and 80: the diffusion mixes the two.
    int sum = 0;
    // In a grey palette the index equals the level. An average of 77 needs about five pixels of 80
    // for three of 72: (5 * 80 + 3 * 72) / 8 = 77.
    for (LONG x = 0; x < 3000; ++x) {
        BYTE v = *dst.GetPixelAddress(x, 1, nullptr);
        ASSERT_TRUE(v == 72 || v == 80) << x;
        sum += v;
    }
    EXPECT_NEAR(sum / 3000.0, 77, 1);
}

}  // namespace
