/*
 * Checks how channel masks become shifts, how colours are packed and read back with them, and how
 * bitmap headers select a format. A format is first filled from a header or a bit count, and the
 * later conversions depend on the masks and shifts set there. The surface tests then check the
 * address arithmetic over caller-owned pixel buffers, for both row orders and for depths below one
 * byte per pixel.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KvGfxSpans/core/KvGfxPixelFormat.h"

namespace {

// The expected shift is the top bit of the lowest run of ones minus 7, which lines an 8-bit
// channel up with its field: 0xF800 ends at bit 15 and gives 8, 0x1F ends at bit 4 and gives -3. A
// negative value means a right shift. For 0xFF00FF the upper run is ignored, so the result is 0
// and not 16.
TEST(KvGfxPixelFormat, MaskShiftCountsOnlyTheFirstRun)
{
    struct Case { DWORD mask; LONG shift; };
    const Case cases[] = {
        {0, 0}, {0x1F, -3}, {0xFF, 0}, {0xF800, 8}, {0x3E0, 2}, {0x7E0, 3}, {0xFF0000, 16},
        {0x7C00, 7}, {0x80000000u, 24}, {0xFF00FF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KvGfxPixelFormat::MaskShift(c.mask), c.shift) << std::hex << c.mask;
}

BITMAPINFOHEADER Header(LONG w, LONG h, WORD bits, DWORD compression = BI_RGB)
{
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = bits;
    bih.biCompression = compression;
    return bih;
}

TEST(KvGfxPixelFormat, HeadersGiveDepthAndFormatIndex)
{
    KvGfxPixelFormat f;
    BITMAPINFOHEADER rgb16 = Header(4, 4, 16);
    f.SetFromBitmapInfoHeader(&rgb16);
    EXPECT_EQ(f.redMask, 0x7C00u);
    EXPECT_EQ(f.GetBitDepth(), 15);
    EXPECT_EQ(KvGfxGetFormatIndex(f), Format555);

    // With BI_BITFIELDS the three masks are read from the memory right behind the header, so the
    // struct must keep them adjacent.
    struct { BITMAPINFOHEADER h; DWORD masks[3]; } bf{Header(4, 4, 16, BI_BITFIELDS), {0xF800, 0x7E0, 0x1F}};
    f.SetFromBitmapInfoHeader(&bf.h);
    EXPECT_EQ(f.GetBitDepth(), 16);
    EXPECT_EQ(KvGfxGetFormatIndex(f), Format565);
    EXPECT_EQ(f.greenShift, 3);

    for (auto [bits, index] : {std::pair{24, 2}, {32, 3}, {8, -1}, {1, -1}}) {
        f.SetFromBitCount(bits, false);
        EXPECT_EQ(KvGfxGetFormatIndex(f), index) << bits;
    }
}

TEST(KvGfxPixelFormat, ColourPackingAndReadBack)
{
    KvGfxPixelFormat f555, f565, f24, f8;
    f555.SetFromBitCount(16, false);
    f565.SetFromBitCount(16, true);
    f24.SetFromBitCount(24, false);
    f8.SetFromBitCount(8, false);
    EXPECT_EQ(f565.ColourToPixel(0xFFFFFF), 0xFFFFu);
    EXPECT_EQ(f555.ColourToPixel(0xFFFFFF), 0x7FFFu);
    const COLORREF c = 0x112233; // red 0x33, green 0x22, blue 0x11
    EXPECT_EQ(f24.ColourToPixel(c), 0x332211u);
    EXPECT_EQ(f8.ColourToPixel(c), 0x33u);
    // A high byte of 1 marks a palette index, so the 7 passes through unchanged.
    EXPECT_EQ(f8.ColourToPixel(0x01000007), 7u);
    // By field this is 0x3000 | 0x100 | 0x2 = 0x3102.
    EXPECT_EQ(f565.ColourToPixel(c), ((0x33u << 8) & 0xF800) | ((0x22u << 3) & 0x7E0) | (0x11u >> 3));

    // Reading back does not fill the lost low bits: five set bits give 0xF8 = 248, and six give
    // 0xFC = 252.
    EXPECT_EQ(f555.PixelToRed(0x7C00) & 0xFF, 248u);
    EXPECT_EQ(f555.PixelToBlue(0x001F) & 0xFF, 248u);
    EXPECT_EQ(f565.PixelToGreen(0x07E0) & 0xFF, 252u);

    // A packer rewrites only its own field.
    DWORD word = 0xFFFF;
    f565.PackGreen(word, 0);
    EXPECT_EQ(word, 0xF81Fu);
}

TEST(KvGfxSurfaceDib, BottomUpStorageHasNegativePitch)
{
    BITMAPINFOHEADER bih = Header(5, 3, 24);
    std::vector<BYTE> pixels(16 * 3);
    // Five 24-bit pixels take 15 bytes, padded to 16. The top row is stored last, at byte 32, and
    // each step down goes back 16, so (3, 1) is at 32 - 16 + 9.
    KvGfxSurfaceDib dib(&bih, pixels.data(), KvRect(0, 0, 5, 3), 1);
    EXPECT_EQ(dib.GetPitch(), -16);
    EXPECT_EQ(dib.bits, pixels.data() + 32);
    EXPECT_EQ(dib.GetPixelAddress(0, 2), pixels.data());
    EXPECT_EQ(dib.GetPixelAddress(3, 1), pixels.data() + 16 + 9);
}

TEST(KvGfxSurfaceDib, TopDownAddressingAndPitchRounding)
{
    struct Case { LONG width; WORD bits; LONG pitch; };
    // Rows round up to whole 4-byte units: 33 one-bit pixels need 5 bytes and take 8.
    const Case cases[] = {{5, 24, 16}, {3, 32, 12}, {9, 1, 4}, {33, 1, 8}, {3, 4, 4}, {7, 16, 16}, {4, 8, 4}};
    for (const Case& c : cases) {
        BITMAPINFOHEADER bih = Header(c.width, -2, c.bits);
        std::vector<BYTE> pixels(64);
        KvGfxSurfaceDib dib(&bih, pixels.data(), KvRect(10, 20, 10 + c.width, 22), 0);
        EXPECT_EQ(dib.GetPitch(), c.pitch) << c.width << "x" << c.bits;
        EXPECT_EQ(dib.bits, pixels.data());
        // Coordinates are relative to the rectangle's origin (10, 20), so (10, 21) is the start of
        // the second row.
        EXPECT_EQ(dib.GetPixelAddress(10, 21), pixels.data() + c.pitch);
    }

    BITMAPINFOHEADER b32 = Header(8, -1, 32);
    std::vector<BYTE> pixels(32);
    KvGfxSurfaceDib d32(&b32, pixels.data(), KvRect(0, 0, 8, 1), 0);
    EXPECT_EQ(d32.GetPixelAddress(3, 0), pixels.data() + 12);

    BITMAPINFOHEADER b1 = Header(16, -1, 1);
    KvGfxSurfaceDib d1(&b1, pixels.data(), KvRect(0, 0, 16, 1), 0);
    int bit = -1;
    EXPECT_EQ(d1.GetPixelAddress(9, 0, bit), pixels.data() + 1);
    // The leftmost pixel is the highest bit, so x = 9 is byte 1, bit 7 - 1 = 6.
    EXPECT_EQ(bit, 6);
}

} // namespace
