// LoadImageA over module resources and BMP files: the pixels arrive in a DIB section as they
// lie, and whatever the stand-in does not read gives null rather than a wrong picture.
#include "platform/gdi/KvGdiImage.h"

#include "platform/win32/KvWinResource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A 3 x 2, 8-bit grey bitmap: rows padded to 4 bytes, bottom row first.
std::vector<BYTE> Packed(DWORD compression = BI_RGB)
{
    // 40 bytes of header, 256 palette entries of 4 bytes and two rows of 4 bytes make 1072. The
    // zero fill also sets the fourth byte of each palette entry.
    std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + 256 * 4 + 8, 0);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biPlanes = 1;
    h.biBitCount = 8;
    h.biCompression = compression;
    memcpy(dib.data(), &h, sizeof h);
    for (int i = 0; i < 256; ++i)
        memset(&dib[sizeof h + 4 * i], i, 3);
    const BYTE rows[8] = {10, 20, 30, 0, 40, 50, 60, 0};
    memcpy(&dib[sizeof h + 1024], rows, 8);
    return dib;
}

// The table below holds raw pointers into these vectors, so they must be defined before it and
// stay unchanged: namespace-scope objects in one file are initialised in the order they are
// written.
const std::vector<BYTE> kGood = Packed();
const std::vector<BYTE> kCompressed = Packed(BI_RLE8);
// Entry 8 shares the bytes of entry 7 but declares 1071 of them, one less than the header's
// dimensions call for.
const KvResourceEntry kTable[] = {
    {RT_BITMAP, MAKEINTRESOURCEA(7), LANG_ENGLISH_US, kGood.data(), DWORD(kGood.size())},
    {RT_BITMAP, MAKEINTRESOURCEA(8), LANG_ENGLISH_US, kGood.data(), DWORD(kGood.size() - 1)},
    {RT_BITMAP, MAKEINTRESOURCEA(9), LANG_ENGLISH_US, kCompressed.data(), DWORD(kCompressed.size())},
};
const KvModuleResources kRegistration(kTable);

// Takes over the image and deletes it at the end, so a caller must not use the handle again.
void ExpectPixels(HANDLE image)
{
    ASSERT_NE(image, nullptr);
    DIBSECTION ds{};
    // A full DIBSECTION comes back only for a bitmap made as a section; a plain one gives the
    // smaller size of BITMAP.
    ASSERT_EQ(GetObjectA(image, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 3);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
    ASSERT_NE(ds.dsBm.bmBits, nullptr);
    // Row padding is compared too, and the order is that of the source: bottom row first, nothing
    // flipped.
    EXPECT_EQ(memcmp(ds.dsBm.bmBits, &kGood[sizeof(BITMAPINFOHEADER) + 1024], 8), 0);
    DeleteObject(image);
}

std::string WriteBmp(const std::vector<BYTE>& packed, const char* name)
{
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfSize = DWORD(sizeof file + packed.size());
    // Pixels start after both headers and the palette: 14 + 40 + 1024 = 1078.
    file.bfOffBits = DWORD(sizeof file + sizeof(BITMAPINFOHEADER) + 1024);
    std::string path = testing::TempDir() + name;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(&file, sizeof file, 1, f);
    fwrite(packed.data(), 1, packed.size(), f);
    fclose(f);
    return path;
}

TEST(LoadImage, ResourceAndFileGiveTheirPixelsInASection)
{
    const UINT flags = LR_CREATEDIBSECTION | LR_DEFAULTSIZE;
    ExpectPixels(LoadImageA(nullptr, MAKEINTRESOURCEA(7), IMAGE_BITMAP, 0, 0, flags));
    ExpectPixels(LoadImageA(nullptr, MAKEINTRESOURCEA(7), IMAGE_BITMAP, 3, 2, flags));
    std::string path = WriteBmp(kGood, "kv-load-image.bmp");
    ExpectPixels(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags | LR_LOADFROMFILE));
    remove(path.c_str());
}

TEST(LoadImage, WhatItCannotReadGivesNull)
{
    const UINT flags = LR_CREATEDIBSECTION;
    // Leaves 5 of the 8 pixel bytes. WriteBmp records the shortened length in bfSize, so the loss
    // shows only against the picture's dimensions.
    std::vector<BYTE> cut(kGood.begin(), kGood.end() - 3);
    std::string truncated = WriteBmp(cut, "kv-load-image-cut.bmp");
    // The loads run while this array is built, so the truncated file must already be on disk.
    struct Case { const char* what; HANDLE image; } cases[] = {
        {"unknown id", LoadImageA(nullptr, MAKEINTRESOURCEA(6), IMAGE_BITMAP, 0, 0, flags)},
        {"resource one byte short", LoadImageA(nullptr, MAKEINTRESOURCEA(8), IMAGE_BITMAP, 0, 0, flags)},
        {"compressed", LoadImageA(nullptr, MAKEINTRESOURCEA(9), IMAGE_BITMAP, 0, 0, flags)},
        {"another size", LoadImageA(nullptr, MAKEINTRESOURCEA(7), IMAGE_BITMAP, 6, 4, flags)},
        {"an icon", LoadImageA(nullptr, MAKEINTRESOURCEA(7), IMAGE_ICON, 0, 0, flags)},
        {"missing file", LoadImageA(nullptr, "/nonexistent/Texture.bmp", IMAGE_BITMAP, 0, 0, flags | LR_LOADFROMFILE)},
        {"truncated file", LoadImageA(nullptr, truncated.c_str(), IMAGE_BITMAP, 0, 0, flags | LR_LOADFROMFILE)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.image, nullptr) << c.what;
    remove(truncated.c_str());
}

}  // namespace
