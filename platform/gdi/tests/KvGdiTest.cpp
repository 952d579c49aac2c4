/*
 * Checks the GDI layer's bitmaps, handles, pixel transfers, palettes and screen from the outside,
 * by drawing through its calls and reading pixels, raw section bytes or return values back. Dib
 * supplies source pictures in plain memory, and MemoryDC supplies a drawing target whose bytes a
 * test can inspect. Colours, row orders and sizes are chosen so that a swapped channel, a flipped
 * picture or a wrong stride gives a different result. The screen is shared by the tests of a
 * process, so the tests that resize it set it back to 1024 x 768 at 32 bits before they end.
 */
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiObjects.h"
#include "platform/gdi/KvGdiKeptBlocks.h"
#include "platform/gdi/KvGdiText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A packed DIB built in a test: header, table and rows.
struct Dib {
    std::vector<BYTE> header;
    std::vector<BYTE> bits;
    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(header.data()); }
    DWORD rowBytes = 0;

    // A negative height makes the rows top-down, as in the header itself. The pixels start at
    // zero, so a test fills in only what it needs.
    Dib(int w, int h, int bpp, std::vector<RGBQUAD> table = {}, DWORD compression = BI_RGB,
        std::vector<DWORD> masks = {})
    {
        // A colour table and bit-field masks both start right after the header, so the room is for
        // the larger of the two, and a caller gives one or the other.
        header.assign(sizeof(BITMAPINFOHEADER) + 4 * std::max<size_t>(table.size(), masks.size()), 0);
        auto& bh = info()->bmiHeader;
        bh.biSize = sizeof(BITMAPINFOHEADER);
        bh.biWidth = w;
        bh.biHeight = h;
        bh.biPlanes = 1;
        bh.biBitCount = (WORD)bpp;
        bh.biCompression = compression;
        bh.biClrUsed = (DWORD)table.size();
        if (!table.empty())
            std::memcpy(header.data() + sizeof(BITMAPINFOHEADER), table.data(), 4 * table.size());
        if (!masks.empty())
            std::memcpy(header.data() + sizeof(BITMAPINFOHEADER), masks.data(), 4 * masks.size());
        // Rows are padded to whole 32-bit words: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 =
        // 2 words, 8 bytes.
        rowBytes = ((w * bpp + 31) / 32) * 4;
        // The sign of the height is only the row order, so it is dropped for the size.
        bits.assign((size_t)rowBytes * (h < 0 ? -h : h), 0);
    }
};

// A memory DC with a DIB section selected, for the life of a test. It owns both handles; bits
// points into the section and must not be used after the destructor.
struct MemoryDC {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    BYTE* bits = nullptr;
    MemoryDC(int w, int h, int bpp, const RGBQUAD* table = nullptr, int colours = 0)
    {
        // 1024 bytes hold the largest table, 256 entries of 4 bytes.
        std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 1024, 0);
        auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
        // The height goes in with its sign: negative gives top-down rows in bits, positive
        // bottom-up ones. A colour count of 0 means the full table for the depth.
        bi->bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, (WORD)bpp, BI_RGB, 0, 0, 0, (DWORD)colours, 0};
        if (table)
            std::memcpy(bi->bmiColors, table, 4 * (size_t)colours);
        HDC screen = GetDC(nullptr);
        void* p = nullptr;
        // The address arrives through p, which stays null if the call fails without writing it;
        // tests that read the bytes directly can check bits first.
        bitmap = CreateDIBSection(screen, bi, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
        dc = CreateCompatibleDC(screen);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDC()
    {
        // The order matters: a bitmap that is still selected cannot be deleted, so the DC gets its
        // first bitmap back before the section goes.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
};

TEST(KvGdiSection, IsZeroFilledAndDescribesItself)
{
    // Five 24-bit pixels take 15 bytes, padded to a stride of 16, so three rows are 48 bytes.
    MemoryDC m(5, -3, 24);
    ASSERT_NE(m.bits, nullptr);
    for (int i = 0; i < 16 * 3; ++i)
        EXPECT_EQ(m.bits[i], 0);
    DIBSECTION ds{};
    // The size asked for chooses the answer: room for a DIBSECTION gets the whole description,
    // room for a BITMAP just that part.
    ASSERT_EQ(GetObject(m.bitmap, sizeof ds, &ds), (int)sizeof ds);
    EXPECT_EQ(ds.dsBm.bmWidth, 5);
    // The bitmap's height is reported without the sign it was created with.
    EXPECT_EQ(ds.dsBm.bmHeight, 3);
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 16);
    EXPECT_EQ(ds.dsBm.bmBits, m.bits);
    EXPECT_EQ(ds.dsBmih.biSizeImage, 48u);
    BITMAP bm{};
    EXPECT_EQ(GetObject(m.bitmap, sizeof bm, &bm), (int)sizeof bm);
    EXPECT_EQ(GetObjectType(m.bitmap), (DWORD)OBJ_BITMAP);
    EXPECT_EQ(GetObjectType(m.dc), (DWORD)OBJ_MEMDC);
}

// Large freed blocks are handed out again: a section made after one of its size was drawn on
// and deleted still starts all zero, and sections alive at once never share a block.
TEST(KvGdiSection, ALargeSectionMadeAgainIsZeroAndSectionsNeverShareBlocks)
{
    const int w = 1024, h = -1024;  // 4 MiB at 32 bits
    const size_t bytes = size_t(1024) * 1024 * 4;
    BYTE* first = nullptr;
    {
        MemoryDC m(w, h, 32);
        ASSERT_NE(m.bits, nullptr);
        // Dirties every byte, so that a block handed out again without clearing would show.
        std::memset(m.bits, 0xA5, bytes);
        // Kept only to compare addresses later; the block is released at the end of this scope.
        first = m.bits;
    }
    // Both are alive together, so at most one of them can have the block just released.
    MemoryDC again(w, h, 32), other(w, h, 32);
    ASSERT_NE(again.bits, nullptr);
    ASSERT_NE(other.bits, nullptr);
    EXPECT_NE(again.bits, other.bits);
    for (BYTE* bits : {again.bits, other.bits}) {
        // Counting first and checking once gives a single failure per section instead of up to
        // four million.
        size_t nonZero = 0;
        for (size_t i = 0; i < bytes; ++i)
            nonZero += bits[i] != 0;
        // Reuse of the first block is not required; the message only tells which kind of block was
        // not zero.
        EXPECT_EQ(nonZero, 0u) << (bits == first ? "the block handed back" : "a new block");
    }
    // A block of another size is not taken for this one.
    MemoryDC smaller(w / 2, h, 32);
    ASSERT_NE(smaller.bits, nullptr);
    EXPECT_NE(smaller.bits, again.bits);
    EXPECT_NE(smaller.bits, other.bits);
}

TEST(KvGdiSection, RefusesHeadersGdiRefuses)
{
    // In turn: zero width, negative width, zero height, a depth that does not exist, run-length
    // compression, bit fields at 24 bits, and a picture of 70000 x 70000 x 4 = 19.6 billion bytes,
    // which does not fit in 32 bits.
    struct Case {
        LONG w, h;
        WORD bpp;
        DWORD compression;
    } cases[] = {{0, 4, 24, BI_RGB},     {-3, 4, 24, BI_RGB}, {4, 0, 24, BI_RGB},
                 {4, 4, 7, BI_RGB},      {4, 4, 8, BI_RLE8},  {4, 4, 24, BI_BITFIELDS},
                 {70000, 70000, 32, BI_RGB}};
    for (const Case& c : cases) {
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), c.w, c.h, 1, c.bpp, c.compression, 0, 0, 0, 0, 0};
        // Starts non-null so that the check below proves the failing call itself cleared the
        // pointer.
        void* bits = (void*)1;
        EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
            << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(KvGdiHandles, StaleAndForeignHandlesAreRefused)
{
    MemoryDC m(2, 2, 32);
    EXPECT_FALSE(DeleteObject(m.bitmap)) << "a selected bitmap cannot be deleted";
    HPALETTE pal;
    {
        LOGPALETTE lp{0x300, 1, {{1, 2, 3, 0}}};
        pal = CreatePalette(&lp);
    }
    // From here pal is a stale handle: the value is unchanged but the object is gone.
    ASSERT_TRUE(DeleteObject(pal));
    EXPECT_FALSE(DeleteObject(pal));
    // With no buffer the call answers the number of entries, which was 1 while the palette lived,
    // so 0 means the handle was refused.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 1, nullptr), 0u);
    EXPECT_EQ(SelectObject(m.dc, (HGDIOBJ)(intptr_t)0x1234567), nullptr);
    // The address of a real object in memory, but not a GDI handle: it must be answered with type
    // 0.
    EXPECT_EQ(GetObjectType((HGDIOBJ)&m), 0u);
    EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_PALETTE))) << "stock objects ignore deletion";
    EXPECT_EQ(GetObjectType(GetStockObject(DEFAULT_PALETTE)), (DWORD)OBJ_PAL);
}

TEST(KvGdiHandles, MemoryDCStartsMonochromeAndCompatibleBitmapsFollowIt)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // The depth comes from the bitmap selected in the DC, and a new memory DC holds a monochrome
    // one. A colour bitmap therefore has to be made from the screen DC, as below.
    HBITMAP mono = CreateCompatibleBitmap(dc, 4, 4);
    BITMAP bm{};
    GetObject(mono, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 4, 4);
    GetObject(colour, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, GetDeviceCaps(screen, BITSPIXEL));
    EXPECT_EQ(bm.bmBits, nullptr) << "device bitmaps do not expose their bits";
    ReleaseDC(nullptr, screen);
    DeleteObject(mono);
    DeleteObject(colour);
    DeleteDC(dc);
}

// Rows of a 2 x 3 24-bit DIB, picture top to bottom: red, green, blue.
Dib ThreeRows(bool topDown)
{
    Dib d(2, topDown ? -3 : 3, 24);
    const COLORREF rows[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (int y = 0; y < 3; ++y) {
        // In a bottom-up DIB the top picture row lies last in memory: picture row 0 is memory row
        // 2.
        int memoryRow = topDown ? y : 2 - y;
        for (int x = 0; x < 2; ++x) {
            BYTE* p = d.bits.data() + memoryRow * d.rowBytes + 3 * x;
            // DIB pixels are stored blue, green, red, while a COLORREF has red in its lowest byte.
            p[0] = GetBValue(rows[y]);
            p[1] = GetGValue(rows[y]);
            p[2] = GetRValue(rows[y]);
        }
    }
    return d;
}

TEST(KvGdiStretchDIBits, KeepsThePictureUprightInBothRowOrders)
{
    for (bool topDown : {false, true}) {
        Dib d = ThreeRows(topDown);
        MemoryDC m(2, 3, 32);
        EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 2, 3, 0, 0, 2, 3, d.bits.data(), d.info(),
                                DIB_RGB_COLORS, SRCCOPY), 3);
        EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(255, 0, 0)) << topDown;
        EXPECT_EQ(GetPixel(m.dc, 1, 1), RGB(0, 255, 0)) << topDown;
        EXPECT_EQ(GetPixel(m.dc, 1, 2), RGB(0, 0, 255)) << topDown;
    }
}

TEST(KvGdiStretchDIBits, SourceRectangleCountsRowsFromTheBottom)
{
    for (bool topDown : {false, true}) {
        Dib d = ThreeRows(topDown);
        // One row high, so each call below shows exactly the source row it picked.
        MemoryDC m(2, 1, 24);
        // ySrc 2, height 1: the top picture row.
        StretchDIBits(m.dc, 0, 0, 2, 1, 0, 2, 2, 1, d.bits.data(), d.info(), DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0)) << topDown;
        StretchDIBits(m.dc, 0, 0, 2, 1, 0, 0, 2, 1, d.bits.data(), d.info(), DIB_RGB_COLORS,
                      SRCCOPY);
        EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 255)) << topDown;
    }
}

TEST(KvGdiStretchDIBits, StretchesByNearestNeighbourAndMirrors)
{
    // RGBQUAD lists blue first: index 0 is red and index 1 is blue.
    Dib d(2, 1, 8, {{0, 0, 255, 0}, {255, 0, 0, 0}});
    d.bits[0] = 0;
    d.bits[1] = 1;
    MemoryDC m(4, 1, 24);
    // Two columns onto four: each source column covers two destination pixels, with no blending
    // between them.
    StretchDIBits(m.dc, 0, 0, 4, 1, 0, 0, 2, 1, d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 2, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.dc, 3, 0), RGB(0, 0, 255));
    // A negative width runs leftwards from x = 4 and covers pixels 3 down to 0, so the red first
    // column ends up on the right.
    StretchDIBits(m.dc, 4, 0, -4, 1, 0, 0, 2, 1, d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(m.dc, 3, 0), RGB(255, 0, 0));
    // Drawing partly outside the destination clips instead of writing past it.
    EXPECT_EQ(StretchDIBits(m.dc, -3, -5, 40, 40, 0, 0, 2, 1, d.bits.data(), d.info(),
                            DIB_RGB_COLORS, SRCCOPY), 40);
}

TEST(KvGdiStretchDIBits, ConvertsBetweenPixelFormats)
{
    // 16-bit 5-6-5 bit fields source, 32-bit destination, then back into 1 bit.
    Dib d(2, 1, 16, {}, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F});
    // The 16-bit pixels are stored low byte first: 00 F8 is 0xF800, all five red bits.
    d.bits[0] = 0x00;
    d.bits[1] = 0xF8;  // pure red
    d.bits[2] = 0xE0;
    d.bits[3] = 0x07;  // pure green
    MemoryDC m(2, 1, 32);
    StretchDIBits(m.dc, 0, 0, 2, 1, 0, 0, 2, 1, d.bits.data(), d.info(), DIB_RGB_COLORS, SRCCOPY);
    // Channels are widened by shifting, with the low bits left 0: 31 << 3 = 248 for five bits and
    // 63 << 2 = 252 for six, not 255.
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(248, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 1, 0), RGB(0, 252, 0));
    const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    MemoryDC mono(2, 1, 1, bw, 2);
    Dib white(2, 1, 24);
    // Only the first pixel's three bytes are set; the second stays black from the constructor.
    std::fill(white.bits.begin(), white.bits.begin() + 3, 0xF0);
    StretchDIBits(mono.dc, 0, 0, 2, 1, 0, 0, 2, 1, white.bits.data(), white.info(),
                  DIB_RGB_COLORS, SRCCOPY);
    // The leftmost pixel is the top bit of the byte: indices 1, 0 give binary 10000000.
    EXPECT_EQ(mono.bits[0], 0x80) << "near-white maps to index 1, black to 0";
}

TEST(KvGdiStretchDIBits, PaletteColoursResolveThroughTheDCPalette)
{
    // LOGPALETTE already contains one entry, so two entries need room for one more.
    LOGPALETTE* lp = (LOGPALETTE*)::operator new(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {10, 20, 30, 0};
    lp->palPalEntry[1] = {40, 50, 60, 0};
    HPALETTE pal = CreatePalette(lp);
    ::operator delete(lp);
    MemoryDC m(1, 1, 24);
    HPALETTE old = SelectPalette(m.dc, pal, FALSE);
    // With DIB_PAL_COLORS the table is made of WORD indices into the DC's palette, not colours;
    // two of them fill these 4 bytes.
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 4, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
    bi->bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 1, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    // Swapped on purpose: pixel value 0 goes through indices[0] = 1 to palette entry 1, (40, 50,
    // 60). Using the pixel value directly as a palette index would give (10, 20, 30).
    WORD indices[2] = {1, 0};
    std::memcpy(bi->bmiColors, indices, sizeof indices);
    BYTE pixel[4] = {0, 0, 0, 0};
    StretchDIBits(m.dc, 0, 0, 1, 1, 0, 0, 1, 1, pixel, bi, DIB_PAL_COLORS, SRCCOPY);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(40, 50, 60));
    // The palette is taken out of the DC before it is deleted.
    SelectPalette(m.dc, old, FALSE);
    DeleteObject(pal);
}

TEST(KvGdiSetDIBitsToDevice, DrawsBandsOfScans)
{
    Dib d = ThreeRows(false);  // bottom-up: scan 0 is blue, 1 green, 2 red
    MemoryDC m(2, 3, 24);
    // Only scans 1 and 2 are in the band: the bits start at scan 1.
    EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 2, 3, 0, 0, 1, 2, d.bits.data() + d.rowBytes,
                                d.info(), DIB_RGB_COLORS), 2);
    // Scan 2 is the top picture row, so the band's second row lands at y = 0 and its first, scan
    // 1, at y = 1.
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(m.dc, 0, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(m.dc, 0, 2), RGB(0, 0, 0)) << "scan 0 was not in the band";
}

TEST(KvGdiDIBits, HeaderQueryAndRowTransferRoundTrip)
{
    Dib d = ThreeRows(true);
    MemoryDC m(2, 3, 32);
    ASSERT_EQ(SetDIBits(m.dc, m.bitmap, 0, 3, d.bits.data(), d.info(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(GetPixel(m.dc, 0, 0), RGB(255, 0, 0));
    // With the bit count left 0 and no buffer, GetDIBits only describes the bitmap: 2 pixels of 32
    // bits are 8 bytes a row, 24 for three rows.
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    EXPECT_EQ(GetDIBits(m.dc, m.bitmap, 0, 0, nullptr, &query, DIB_RGB_COLORS), 3);
    EXPECT_EQ(query.bmiHeader.biBitCount, 32);
    EXPECT_EQ(query.bmiHeader.biHeight, 3);
    EXPECT_EQ(query.bmiHeader.biSizeImage, 24u);
    Dib out(2, 3, 24);  // bottom-up 24-bit copy
    ASSERT_EQ(GetDIBits(m.dc, m.bitmap, 0, 3, out.bits.data(), out.info(), DIB_RGB_COLORS), 3);
    // The whole buffers are compared, so the 2 padding bytes of each 8-byte row must be zero too.
    EXPECT_EQ(out.bits, ThreeRows(false).bits);
    // Two scans from scan 1 (counted from the bottom): green, then red.
    Dib band(2, 3, 24);
    ASSERT_EQ(GetDIBits(m.dc, m.bitmap, 1, 2, band.bits.data(), band.info(), DIB_RGB_COLORS), 2);
    // Byte 1 of a pixel is green and byte 2 is red, so each check looks at the one channel its row
    // has set.
    EXPECT_EQ(band.bits[1], 255);  // first band row: green
    EXPECT_EQ(band.bits[band.rowBytes + 2], 255);  // second: red
    // A start scan beyond the three rows transfers nothing.
    EXPECT_EQ(GetDIBits(m.dc, m.bitmap, 7, 2, band.bits.data(), band.info(), DIB_RGB_COLORS), 0);
}

TEST(KvGdiBlt, CopiesBetweenDCsAndWithinOne)
{
    MemoryDC a(4, 1, 24), b(4, 1, 32);
    SetPixel(a.dc, 0, 0, RGB(1, 2, 3));
    SetPixel(a.dc, 1, 0, RGB(4, 5, 6));
    EXPECT_TRUE(BitBlt(b.dc, 1, 0, 2, 1, a.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(b.dc, 1, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(b.dc, 2, 0), RGB(4, 5, 6));
    // Overlapping copy to the right reads the pixels as they were.
    EXPECT_TRUE(BitBlt(a.dc, 1, 0, 2, 1, a.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(a.dc, 1, 0), RGB(1, 2, 3));
    // Copying left to right in place would have overwritten pixel 1 first and left (1, 2, 3) here
    // as well.
    EXPECT_EQ(GetPixel(a.dc, 2, 0), RGB(4, 5, 6));
    // WHITENESS uses no source, so the source DC may be null.
    EXPECT_TRUE(BitBlt(a.dc, 0, 0, 4, 1, nullptr, 0, 0, WHITENESS));
    EXPECT_EQ(GetPixel(a.dc, 3, 0), RGB(255, 255, 255));
    EXPECT_TRUE(BitBlt(a.dc, 0, 0, 1, 1, b.dc, 1, 0, SRCINVERT));
    // White XOR (1, 2, 3), channel by channel: 255 ^ 1 = 254, 255 ^ 2 = 253, 255 ^ 3 = 252.
    EXPECT_EQ(GetPixel(a.dc, 0, 0), RGB(254, 253, 252));
    EXPECT_EQ(GetPixel(a.dc, 9, 0), CLR_INVALID);
}

// Unscaled copies between 24-bit and 32-bit pixels, both ways, partly outside either picture:
// each pixel that lies inside both takes the source's colour (a 32-bit pixel's fourth byte 0),
// every other keeps its own.
TEST(KvGdiBlt, CopiesBetweenTwentyFourAndThirtyTwoBitsPixelForPixel)
{
    const struct {
        int from, to;
        int x, y, w, h, xs, ys;
    } cases[] = {
        {24, 32, 1, 1, 3, 2, 0, 0},  {24, 32, -2, 0, 9, 4, 0, 0}, {24, 32, 3, -1, 6, 3, 4, 1},
        {32, 24, 0, 0, 7, 5, 0, 0},  {32, 24, -1, 2, 4, 4, 2, -1}, {32, 24, 5, 1, 4, 2, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + " at " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        // The pictures differ in size, so a rectangle can leave the source, the destination or
        // both. Source reds reach at most 6 * 30 + 1 = 181 and the destination's are 200, so
        // copied and kept pixels cannot be confused.
        MemoryDC src(7, 5, c.from), dst(6, 4, c.to);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                SetPixel(src.dc, x, y, RGB(x * 30 + 1, y * 40 + 2, x * 7 + y * 11 + 3));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                SetPixel(dst.dc, x, y, RGB(200, 100 + x, 50 + y));
        // Done after the SetPixel loop, and through the raw bytes, because a COLORREF from
        // GetPixel does not show the fourth byte.
        if (c.to == 32)
            for (size_t i = 3; i < 6 * 4 * 4; i += 4)
                dst.bits[i] = 0x5A;  // what a copied pixel must not keep
        EXPECT_TRUE(BitBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.xs, c.ys, SRCCOPY));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // The source pixel that falls on this one. In the second case x is -2 and the
                // width 9: destination column 4 takes source column 6, while column 5 would need
                // column 7, outside the 7 columns, and keeps its colour.
                const int sx = x - c.x + c.xs, sy = y - c.y + c.ys;
                const bool copied = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h && sx >= 0 && sx < 7 &&
                                    sy >= 0 && sy < 5;
                const COLORREF want = copied ? RGB(sx * 30 + 1, sy * 40 + 2, sx * 7 + sy * 11 + 3)
                                             : RGB(200, 100 + x, 50 + y);
                EXPECT_EQ(GetPixel(dst.dc, x, y), want) << x << "," << y;
                if (c.to == 32) {  // bottom-up rows of 24 bytes
                    EXPECT_EQ(dst.bits[(size_t)(3 - y) * 24 + (size_t)x * 4 + 3], copied ? 0 : 0x5A) << x << "," << y;
                }
            }
    }
}

TEST(KvGdiPalettes, EntriesAndNearestIndex)
{
    // Three entries: one inside LOGPALETTE and two more behind it.
    std::vector<BYTE> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 3;
    lp->palPalEntry[0] = {0, 0, 0, 0};
    lp->palPalEntry[1] = {200, 0, 0, 0};
    lp->palPalEntry[2] = {0, 0, 200, 0};
    HPALETTE pal = CreatePalette(lp);
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY e[3];
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    // Five entries are asked for from index 1, but the answer stops at the palette's end with two.
    EXPECT_EQ(GetPaletteEntries(pal, 1, 5, e), 2u);
    EXPECT_EQ(e[0].peRed, 200);
    // The red entry is far nearer than black: squared distances are 50² + 10² + 10² = 2700 against
    // 150² + 10² + 10² = 22700.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(150, 10, 10)), 1u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(10, 10, 150)), 2u);
    WORD count = 0;
    // For a palette, GetObject writes just the entry count, a WORD, and returns its 2 bytes.
    EXPECT_EQ(GetObject(pal, sizeof count, &count), 2);
    EXPECT_EQ(count, 3);
    lp->palVersion = 0x200;
    EXPECT_EQ(CreatePalette(lp), nullptr);
    DeleteObject(pal);
}

// Each module that measures text takes a screen DC: the screen's pixels (3 MB at 1024 x 768) are
// made only when something draws on the screen or asks for its bitmap.
TEST(KvGdiScreen, PixelsAreMadeOnFirstUseNotForADCThatOnlyMeasures)
{
    KvGdiSetScreen(800, 600, 32);  // lets go of any screen pixels an earlier test made
    // Taken after the screen was set, so any later growth comes from the calls in this test.
    const size_t before = kvgdi::BlockBytesInUse();
    HDC screen = GetDC(nullptr);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(screen, "Lumvero", 7, &size));
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP compatible = CreateCompatibleBitmap(screen, 4, 4);
    BITMAP bm{};
    GetObject(compatible, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // Measuring, reading capabilities and making a compatible DC and bitmap have all left the
    // count as it was.
    EXPECT_EQ(kvgdi::BlockBytesInUse(), before);
    // Drawn on, the screen has its pixels, and keeps them for the next screen DC.
    SetPixel(screen, 3, 4, RGB(1, 2, 3));
    // 800 x 600 pixels of 4 bytes are 1,920,000 bytes; the check is a lower bound, so a block may
    // be larger than the pixels.
    EXPECT_GE(kvgdi::BlockBytesInUse(), before + (size_t)800 * 600 * 4);
    HDC again = GetDC(nullptr);
    EXPECT_EQ(GetPixel(again, 3, 4), RGB(1, 2, 3));
    EXPECT_NE(GetCurrentObject(again, OBJ_BITMAP), nullptr);
    ReleaseDC(nullptr, again);
    DeleteObject(compatible);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    KvGdiSetScreen(1024, 768, 32);
}

TEST(KvGdiPalettes, RealizingOnAPaletteScreenFillsTheSystemPalette)
{
    // An 8-bit screen is needed here, as this is where realizing a palette assigns system slots.
    KvGdiSetScreen(64, 48, 8);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
    EXPECT_TRUE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    std::vector<BYTE> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = 2;
    lp->palPalEntry[0] = {12, 34, 56, 0};
    lp->palPalEntry[1] = {255, 255, 255, 0};  // a static colour keeps its slot
    HPALETTE pal = CreatePalette(lp);
    HPALETTE old = SelectPalette(screen, pal, FALSE);
    // The result counts entries newly mapped: (12, 34, 56) takes a slot, while white matches a
    // static colour and is not counted.
    EXPECT_EQ(RealizePalette(screen), 1u);
    // Realised again unchanged, nothing new is mapped; unrealised or changed, it is mapped whole.
    EXPECT_EQ(RealizePalette(screen), 0u);
    EXPECT_TRUE(UnrealizeObject(pal));
    EXPECT_EQ(RealizePalette(screen), 1u);
    // The same values as before: setting entries counts as a change even when the colours are
    // equal, so the next realization maps again.
    PALETTEENTRY changed{12, 34, 56, 0};
    EXPECT_EQ(SetPaletteEntries(pal, 0, 1, &changed), 1u);
    EXPECT_EQ(RealizePalette(screen), 1u);
    // A brush is accepted, a pen is refused.
    EXPECT_TRUE(UnrealizeObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_FALSE(UnrealizeObject(GetStockObject(BLACK_PEN)));
    PALETTEENTRY sys[256];

    // Animation changes only the entries made PC_RESERVED, and the palette on show at once.
    lp->palPalEntry[0] = {1, 2, 3, PC_RESERVED};
    lp->palPalEntry[1] = {4, 5, 6, 0};
    HPALETTE animated = CreatePalette(lp);
    SelectPalette(screen, animated, FALSE);
    // Neither colour is a static one, so both entries take slots.
    EXPECT_EQ(RealizePalette(screen), 2u);
    const PALETTEENTRY next[2] = {{100, 110, 120, 0}, {7, 8, 9, 0}};
    // The call succeeds although it covers an entry that is not reserved; that entry is passed
    // over and keeps (4, 5, 6).
    EXPECT_TRUE(AnimatePalette(animated, 0, 2, next));
    PALETTEENTRY now[2];
    ASSERT_EQ(GetPaletteEntries(animated, 0, 2, now), 2u);
    EXPECT_EQ(now[0].peRed, 100);
    // The reserved flag survives, though the new entry was given with flags 0, so the entry can be
    // animated again.
    EXPECT_EQ(now[0].peFlags, PC_RESERVED);
    EXPECT_EQ(now[1].peRed, 4);
    // Slot 10 is the first one after the ten static colours at the low end, and holds the
    // palette's first entry. It shows the new colour with no RealizePalette call in between.
    ASSERT_EQ(GetSystemPaletteEntries(screen, 10, 1, sys), 1u);
    EXPECT_EQ(sys[0].peRed, 100);
    EXPECT_FALSE(AnimatePalette(nullptr, 0, 1, next));
    // Selecting pal again frees the animated palette for deletion; its realization then counts one
    // entry once more.
    SelectPalette(screen, pal, FALSE);
    DeleteObject(animated);
    EXPECT_EQ(RealizePalette(screen), 1u);

    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, sys), 256u);
    EXPECT_EQ(sys[10].peRed, 12);
    EXPECT_EQ(sys[255].peRed, 255);
    // Drawing on the 8-bit screen maps colours onto the realised palette.
    SetPixel(screen, 3, 3, RGB(12, 34, 57));
    // The colour drawn is one step of blue away from the realized entry, and reading it back gives
    // the entry's own colour.
    EXPECT_EQ(GetPixel(screen, 3, 3), RGB(12, 34, 56));
    HDC mem = CreateCompatibleDC(screen);
    // The capability follows the screen's depth, even though the bitmap a new memory DC holds is
    // monochrome.
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 8);
    DeleteDC(mem);
    // The screen gets its earlier palette back before pal is deleted.
    SelectPalette(screen, old, FALSE);
    ReleaseDC(nullptr, screen);
    DeleteObject(pal);
    KvGdiSetScreen(1024, 768, 32);
}

}  // namespace
