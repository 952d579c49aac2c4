/*
 * Checks a device-independent bitmap buffer with GoogleTest: how it sizes headers and rows, finds
 * pixels, takes memory by creating, copying, attaching or adopting, and changes colours. The tests
 * build their own buffers, write raw bytes through GetBits() and read them back as colours or
 * addresses, so memory layout and image coordinates are held against each other. Two rules run
 * through the expected numbers: rows are padded to a multiple of 4 bytes, and a positive height
 * stores the last image row first, while a negative one stores row 0 first.
 */
#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPalette.h"
#include "platform/win32/KvWinKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Fields are filled by position, so the order must follow BITMAPINFOHEADER; `used` lands in
// biClrUsed. Left at 0 for 8 bits or fewer, it stands for the full table of 2^bits colours.
BITMAPINFOHEADER Header(LONG w, LONG h, WORD bits, DWORD compression = BI_RGB, DWORD used = 0)
{
    return BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, bits, compression, 0, 0, 0, used, 0};
}

// A header with room for its whole colour table, as the buffer reads it.
struct HeaderBlock {
    // 1024 bytes hold 256 colours of 4 bytes, the largest table. The vector is built before the
    // constructor body runs, so the memcpy has its room, and the table stays all zero.
    std::vector<BYTE> bytes = std::vector<BYTE>(sizeof(BITMAPINFOHEADER) + 1024, 0);
    explicit HeaderBlock(const BITMAPINFOHEADER& h) { std::memcpy(bytes.data(), &h, sizeof h); }
    // The pointer leads into `bytes`, so it is good only while this block lives.
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(bytes.data()); }
};

TEST(KvDIBBufferLayout, HeaderAndRowSizes)
{
    EXPECT_EQ(KvDIBBuffer::HeaderSizeOf(Header(1, 1, 24)), 40u);
    // Three 4-byte channel masks follow the header: 40 + 12.
    EXPECT_EQ(KvDIBBuffer::HeaderSizeOf(Header(1, 1, 16, BI_BITFIELDS)), 52u);
    // 16 used colours give 40 + 16 * 4 = 104; the 4-bit header below reaches the same size with
    // none stated, from 2^4 colours.
    EXPECT_EQ(KvDIBBuffer::HeaderSizeOf(Header(1, 1, 8, BI_RGB, 16)), 104u);
    EXPECT_EQ(KvDIBBuffer::HeaderSizeOf(Header(1, 1, 4)), 104u);
    struct Row {
        LONG width;
        int bits;
        DWORD bytes;
    } rows[] = {{9, 1, 4}, {33, 1, 8}, {1, 24, 4}, {3, 32, 12}, {3, 4, 4}, {5, 2, 4}, {17, 8, 20}};
    // Bits are rounded up to whole 4-byte groups: 33 pixels of 1 bit need 5 bytes and take 8, and
    // 17 pixels of 8 bits take 20.
    for (const Row& r : rows)
        EXPECT_EQ(KvDIBBuffer::RowBytesOf(r.width, r.bits), r.bytes) << r.width << "x" << r.bits;
}

TEST(KvDIBBufferLayout, EmptyBufferAnswersNothing)
{
    KvDIBBuffer b;
    EXPECT_EQ(b.GetWidth(), -1);
    EXPECT_EQ(b.GetHeight(), -1);
    EXPECT_EQ(b.GetBitCount(), -1);
    int slot = 9;
    EXPECT_EQ(b.GetPixelAddress(0, 0, &slot), nullptr);
    // RGB() leaves the top byte 0, so this answer can't be mistaken for a pixel's colour.
    EXPECT_EQ(b.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(b.ToGlobalMemory(0), nullptr);
    // There are no rows to turn; the call only has to return.
    b.MakeBottomUp();
}

TEST(KvDIBBufferLayout, PixelAddressesAndSlots)
{
    KvDIBBuffer one, four;
    one.Create(16, 2, 1, nullptr);
    four.Create(8, -2, 4, nullptr);
    int slot = -1;
    // 16 pixels of 1 bit fill 2 bytes, padded to 4, so image row 0 starts at byte 4. Column 3 lies
    // in the first byte at bit 7 - 3 = 4.
    EXPECT_EQ(one.GetPixelAddress(3, 0, &slot), one.GetBits() + 4);  // bottom-up: row 0 is last
    EXPECT_EQ(slot, 4);
    // Column 9 is the second pixel of byte 1, hence bit 6; image row 1 comes first in memory.
    EXPECT_EQ(one.GetPixelAddress(9, 1, &slot), one.GetBits() + 1);
    EXPECT_EQ(slot, 6);
    // The negative height makes this one top-down, so row 1 is 4 bytes in. Two pixels share a
    // byte, the left one in the high half: column 3 is the low half of byte 1, slot 0.
    EXPECT_EQ(four.GetPixelAddress(3, 1, &slot), four.GetBits() + 4 + 1);
    EXPECT_EQ(slot, 0);
    // One past the last column, a negative row and one past the last row are refused, whatever the
    // row order.
    EXPECT_EQ(one.GetPixelAddress(16, 0, &slot), nullptr);
    EXPECT_EQ(one.GetPixelAddress(0, -1, &slot), nullptr);
    EXPECT_EQ(four.GetPixelAddress(0, 2, &slot), nullptr);
}

TEST(KvDIBBufferCreate, TablesAndZeroPixels)
{
    KvDIBBuffer mono;
    mono.Create(3, 2, 1, nullptr);
    // 40 bytes of header and two colours of 4 bytes.
    EXPECT_EQ(mono.GetHeaderSize(), 48u);
    EXPECT_EQ(mono.GetPixel(0, 0), 0u);
    mono.GetBits()[0] = 0x80;  // memory row 0 is image row 1 (bottom-up)
    // The highest bit is the leftmost pixel, and index 1 is white in the table made without a
    // palette.
    EXPECT_EQ(mono.GetPixel(0, 1), 0xFFFFFFu);
    KvDIBBuffer rgb;
    rgb.Create(5, 5, 24, nullptr);
    EXPECT_EQ(rgb.GetHeaderSize(), 40u);
    EXPECT_TRUE(rgb.OwnsMemory());
    EXPECT_TRUE(rgb.IsSameBlock());
    // The image size covers the padding too: 15 bytes of pixels per row become 16, so 80 bytes are
    // checked.
    for (DWORD i = 0; i < rgb.GetImageSize(); ++i)
        ASSERT_EQ(rgb.GetBits()[i], 0);
    KvPalette grey;
    grey.SetGreyScale();
    KvDIBBuffer eight;
    eight.Create(2, 2, 8, &grey);
    EXPECT_EQ(eight.GetBitmapInfo()->bmiColors[200].rgbGreen, 200);
}

TEST(KvDIBBufferCreate, CopiesAttachAndAdoption)
{
    KvDIBBuffer src;
    src.Create(3, -2, 8, nullptr);
    // RGBQUAD is stored blue, green, red, so {1, 2, 3} reads back as RGB(3, 2, 1).
    src.GetBitmapInfo()->bmiColors[7] = RGBQUAD{1, 2, 3, 0};
    // Rows of 3 pixels take 4 bytes and the height is negative, so byte 4 is pixel (0, 1).
    src.GetBits()[4] = 7;
    KvDIBBuffer packed;
    packed.CopyPacked(src.GetBitmapInfo());
    EXPECT_EQ(packed.GetPixel(0, 1), RGB(3, 2, 1));
    EXPECT_EQ(packed.GetPackedSize(), src.GetPackedSize());
    KvDIBBuffer fresh;
    // Only header and colour table are taken over here; the pixels start at zero.
    fresh.CreateFromHeader(src.GetBitmapInfo());
    EXPECT_EQ(fresh.GetBits()[4], 0);
    EXPECT_EQ(fresh.GetBitmapInfo()->bmiColors[7].rgbRed, 3);
    KvDIBBuffer two;
    // Given header and pixels by separate pointers, the buffer keeps them in separate blocks.
    two.Copy(src.GetBitmapInfo(), src.GetBits());
    EXPECT_FALSE(two.IsSameBlock());
    EXPECT_EQ(two.GetPixel(0, 1), RGB(3, 2, 1));
    KvDIBBuffer view;
    view.Attach(src.GetBitmapInfo(), src.GetBits());
    EXPECT_FALSE(view.OwnsMemory());
    // Copying over an attached view gives it memory of its own in place of the borrowed block.
    view.CopyFrom(src);
    EXPECT_TRUE(view.OwnsMemory());
    // Re-creating a buffer from its own header must not read freed memory.
    packed.CopyPacked(packed.GetBitmapInfo());
    EXPECT_EQ(packed.GetPixel(0, 1), RGB(3, 2, 1));
    // Adoption: the buffer frees a block made by another buffer that gave up ownership.
    KvDIBBuffer giver;
    giver.Create(1, 1, 24, nullptr);
    BITMAPINFO* block = giver.GetBitmapInfo();
    // Ownership must be given up before the other buffer adopts the block, or both destructors
    // would free it.
    giver.ReleaseOwnership();
    KvDIBBuffer taker;
    taker.AdoptPacked(block);
    EXPECT_TRUE(taker.OwnsMemory());
}

// Pixels only: the header and palette of the target stay, and a smaller source never reads or
// writes past either buffer.
TEST(KvDIBBufferCreate, CopyBitsFromTakesPixelsOnly)
{
    KvDIBBuffer src;
    src.Create(4, 3, 8, nullptr);
    // Values 1 to 12 are never 0, so a byte that was not copied shows against the zero pixels of
    // the target.
    for (DWORD i = 0; i < src.GetImageSize(); ++i)
        src.GetBits()[i] = BYTE(i + 1);
    KvDIBBuffer dst;
    dst.Create(4, 3, 8, nullptr);
    dst.GetBitmapInfo()->bmiColors[5] = RGBQUAD{9, 9, 9, 0};
    dst.CopyBitsFrom(src);
    EXPECT_EQ(std::memcmp(dst.GetBits(), src.GetBits(), src.GetImageSize()), 0);
    EXPECT_EQ(dst.GetBitmapInfo()->bmiColors[5].rgbRed, 9);
    EXPECT_NE(dst.GetBits(), src.GetBits());

    KvDIBBuffer small;
    small.Create(4, 1, 8, nullptr);
    std::memset(small.GetBits(), 0xEE, small.GetImageSize());
    dst.CopyBitsFrom(small);
    EXPECT_EQ(dst.GetBits()[0], 0xEE);
    // The small source has 4 bytes and the target 12: byte 4 still holds the 5 from the first
    // copy.
    EXPECT_EQ(dst.GetBits()[small.GetImageSize()], src.GetBits()[small.GetImageSize()]);
    KvDIBBuffer empty;
    dst.CopyBitsFrom(empty);  // nothing to copy from
    EXPECT_EQ(dst.GetBits()[0], 0xEE);
}

TEST(KvDIBBufferPixels, ReadsEveryDepth)
{
    KvDIBBuffer b16, b24, b32;
    b16.Create(1, 1, 16, nullptr);
    // The low byte comes first, so the two bytes make 0x7FFF: all five bits of each channel set,
    // and 31 << 3 = 248.
    b16.GetBits()[0] = 0xFF;
    b16.GetBits()[1] = 0x7F;
    EXPECT_EQ(b16.GetPixel(0, 0), RGB(248, 248, 248));
    b24.Create(1, 1, 24, nullptr);
    b24.GetBits()[0] = 1, b24.GetBits()[1] = 2, b24.GetBits()[2] = 3;
    EXPECT_EQ(b24.GetPixel(0, 0), RGB(3, 2, 1));
    b32.Create(1, 1, 32, nullptr);
    // Byte 2 is red; the fourth byte, 200, must not show up in the colour.
    b32.GetBits()[2] = 9, b32.GetBits()[3] = 200;
    EXPECT_EQ(b32.GetPixel(0, 0), RGB(9, 0, 0));
    // An index past a short colour table reads as black instead of past the header.
    HeaderBlock h(Header(1, 1, 8, BI_RGB, 2));
    KvDIBBuffer shortTable;
    shortTable.CreateFromHeader(h.info());
    shortTable.GetBits()[0] = 200;
    EXPECT_EQ(shortTable.GetPixel(0, 0), 0u);
}

TEST(KvDIBBufferRows, GlobalMemoryAndBottomUp)
{
    KvDIBBuffer top;
    top.Create(1, -3, 8, nullptr);
    for (int i = 0; i < 3; ++i)
        top.GetBits()[4 * i] = (BYTE)(10 + i);  // memory rows 10, 11, 12: image rows 0, 1, 2
    HGLOBAL g = top.ToGlobalMemory(0x2000);
    auto* p = static_cast<BYTE*>(GlobalLock(g));
    auto* info = reinterpret_cast<BITMAPINFO*>(p);
    EXPECT_EQ(info->bmiHeader.biHeight, 3);
    BYTE* bits = p + 40 + 1024;
    // The copy is bottom-up, so image row 2, value 12, comes first and row 0 lies two rows of 4
    // bytes further on.
    EXPECT_EQ(bits[0], 12);
    EXPECT_EQ(bits[8], 10) << "top row last in memory";
    // One unlock pairs with the GlobalLock above, the other with the lock the handle is taken to
    // bring from ToGlobalMemory; the short-table case below likewise unlocks a handle it did not
    // lock.
    GlobalUnlock(g);
    GlobalUnlock(g);
    GlobalFree(g);
    KvDIBBuffer bottom;
    bottom.CopyPacked(top.GetBitmapInfo());
    bottom.MakeBottomUp();
    EXPECT_EQ(bottom.GetHeight(), 3);
    for (LONG y = 0; y < 3; ++y)
        EXPECT_EQ(*bottom.GetPixelAddress(0, y, nullptr), 10 + y);
    EXPECT_EQ(bottom.GetBits()[4], 11) << "middle row stays in place";
    // A header shorter than 2^bits entries is copied as it is, never past its end.
    HeaderBlock h(Header(2, 2, 8, BI_RGB, 4));
    KvDIBBuffer small;
    small.CreateFromHeader(h.info());
    HGLOBAL s = small.ToGlobalMemory(0);
    // Header 40, four colours 16 and two rows of 2 pixels padded to 4 bytes: 64.
    EXPECT_EQ(GlobalSize(s), 40u + 16 + 8);
    GlobalUnlock(s);
    GlobalFree(s);
}

TEST(KvDIBBufferColours, InvertReplaceMaskAndSnap)
{
    KvDIBBuffer eight;
    eight.Create(3, 1, 8, nullptr);
    eight.GetBits()[0] = 0x0F;
    eight.GetBits()[3] = 0x55;  // padding byte: not part of the image
    eight.Invert();
    EXPECT_EQ(eight.GetBits()[0], 0xF0);
    EXPECT_EQ(eight.GetBits()[1], 0xFF);
    EXPECT_EQ(eight.GetBits()[3], 0x55);

    KvDIBBuffer four;
    four.Create(4, 1, 4, nullptr);
    // Two pixels per byte: the row reads 3, 2, 2, 3. On a palette buffer the arguments are
    // indices, so each 2 becomes 9 in whichever half it stands.
    four.GetBits()[0] = 0x32;
    four.GetBits()[1] = 0x23;
    four.ReplaceColour(2, 9);
    EXPECT_EQ(four.GetBits()[0], 0x39);
    EXPECT_EQ(four.GetBits()[1], 0x93);

    KvDIBBuffer rgb;
    rgb.Create(4, 1, 24, nullptr);
    BYTE* p = rgb.GetBits();
    // Against the first colour the second is off by 5, 4 and 4, which tolerance 5 just takes in
    // channel by channel; the third is off by 15 in red and stays.
    const COLORREF px[4] = {RGB(255, 0, 255), RGB(250, 4, 251), RGB(240, 0, 255), RGB(1, 2, 3)};
    for (int i = 0; i < 4; ++i)
        p[3 * i] = GetBValue(px[i]), p[3 * i + 1] = GetGValue(px[i]), p[3 * i + 2] = GetRValue(px[i]);
    KvDIBBuffer exact;
    exact.CopyFrom(rgb);
    EXPECT_EQ(exact.SnapToColour(RGB(255, 0, 255), 0), 0xFFFFFFFFu);
    EXPECT_EQ(exact.GetPixel(1, 0), RGB(250, 4, 251)) << "tolerance 0 snaps exact matches only";
    rgb.SnapToColour(RGB(255, 0, 255), 5);
    EXPECT_EQ(rgb.GetPixel(1, 0), RGB(255, 0, 255));
    EXPECT_EQ(rgb.GetPixel(2, 0), RGB(240, 0, 255));
    KvDIBBuffer mask;
    mask.MakeColourKeyMask(rgb, RGB(255, 0, 255));
    ASSERT_EQ(mask.GetBitCount(), 1);
    EXPECT_EQ(mask.GetBits()[0] & 0xF0, 0x30) << "0 at the two key pixels, 1 elsewhere";
    // `false` paints where the mask holds 0, which is at the key pixels.
    rgb.SetMaskedColour(mask, false, RGB(0, 0, 9));
    EXPECT_EQ(rgb.GetPixel(0, 0), RGB(0, 0, 9));
    EXPECT_EQ(rgb.GetPixel(2, 0), RGB(240, 0, 255));
    rgb.ReplaceColour(RGB(1, 2, 3), RGB(7, 7, 7));
    EXPECT_EQ(rgb.GetPixel(3, 0), RGB(7, 7, 7));

    KvDIBBuffer b32;
    b32.Create(1, 1, 32, nullptr);
    b32.ReplaceColour(0, RGB(1, 1, 1));
    EXPECT_EQ(b32.GetPixel(0, 0), 0u) << "32-bit buffers are not replaced";

    KvDIBBuffer b16;
    b16.Create(2, 1, 16, nullptr);
    b16.ReplaceColour(RGB(5, 5, 5), RGB(255, 0, 0));  // 5 >> 3 == 0: matches black
    EXPECT_EQ(b16.GetPixel(1, 0), RGB(248, 0, 0));
}

TEST(KvDIBBufferColours, SnapOnPaletteBuffersWritesTheIndex)
{
    KvPalette grey;
    grey.SetGreyScale();
    KvDIBBuffer eight;
    eight.Create(3, 1, 8, &grey);
    eight.GetBits()[0] = 100;
    eight.GetBits()[1] = 103;
    eight.GetBits()[2] = 110;
    // Indices 100 and 103 are 1 and 2 away and become 101; 110 is 9 away and stays. The answer is
    // the colour snapped to, where a 24-bit buffer gives 0xFFFFFFFF.
    EXPECT_EQ(eight.SnapToColour(RGB(101, 101, 101), 3), RGB(101, 101, 101));
    EXPECT_EQ(eight.GetBits()[0], 101);
    EXPECT_EQ(eight.GetBits()[1], 101);
    EXPECT_EQ(eight.GetBits()[2], 110);
    KvDIBBuffer mask;
    mask.MakeColourKeyMask(eight, PALETTEINDEX(110));
    // Three pixels use the top three bits: 1, 1 and 0 for the key index give 0xC0.
    EXPECT_EQ(mask.GetBits()[0] & 0xE0, 0xC0);
}

}  // namespace
