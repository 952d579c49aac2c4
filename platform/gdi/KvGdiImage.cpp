/*
 * Turns a bitmap resource or a BMP file into a DIB section of its own. Both routes end in one
 * packed-DIB parser, which checks the header, colour table and pixel range against the end of the
 * data before copying. A file supplies its pixel offset, while a resource leaves the parser to
 * work it out. Failures come back as null.
 */
#include "platform/gdi/KvGdiImage.h"

#include "platform/win32/KvWinPath.h"
#include "platform/win32/KvWinResource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A DIB section holding a copy of a packed DIB (header, colour table) whose pixels lie at
// `pixels`; `end` bounds both, since resources and files are taken as they come.
HBITMAP SectionFrom(const BYTE* packed, const BYTE* pixels, const BYTE* end, int cx, int cy)
{
    if (end - packed < LONG(sizeof(BITMAPINFOHEADER)))
        return nullptr;
    BITMAPINFOHEADER h;
    memcpy(&h, packed, sizeof h);
    const int bpp = h.biBitCount;
    if (h.biSize < sizeof h || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == LONG(0x80000000) ||
        h.biPlanes != 1 || h.biCompression != BI_RGB ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        return nullptr;
    // A negative height means top-down rows. It is widened before negation, and h keeps the sign
    // so that the section gets the same row order as the source.
    const long long rows = h.biHeight < 0 ? -(long long)h.biHeight : h.biHeight;
    if ((cx && cx != h.biWidth) || (cy && cy != rows))
        return nullptr;
    // A zero count means a full palette at 8 bits or less, so 4 bpp gives 16 entries. Deeper
    // formats may still carry a table, which has to be skipped to reach the pixels.
    size_t colours = bpp <= 8 ? (h.biClrUsed ? h.biClrUsed : size_t(1) << bpp) : h.biClrUsed;
    if (bpp <= 8 && colours > (size_t(1) << bpp))
        return nullptr;
    const BYTE* table = packed + h.biSize;
    if (!pixels)
        pixels = table + colours * sizeof(RGBQUAD);
    // Rows are padded to 4 bytes: 5 pixels at 24 bpp are 120 bits, which take 16 bytes.
    const long long stride = ((long long)h.biWidth * bpp + 31) / 32 * 4;
    if (table + colours * sizeof(RGBQUAD) > end || pixels < table || end - pixels < stride * rows)
        return nullptr;
    // The section is made from a plain 40-byte header, whatever the source's header size was.
    std::vector<BYTE> info(sizeof h + colours * sizeof(RGBQUAD));
    h.biSize = sizeof h;
    memcpy(info.data(), &h, sizeof h);
    memcpy(info.data() + sizeof h, table, colours * sizeof(RGBQUAD));
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS,
                                      &bits, nullptr, 0);
    // One copy does for all rows, as source and section share stride and row order.
    if (bitmap && bits)
        memcpy(bits, pixels, size_t(stride * rows));
    return bitmap;
}

HBITMAP FromFile(const char* path, int cx, int cy)
{
    FILE* f = KvOpenRegularFileStream(path);
    if (!f)
        return nullptr;
    std::vector<BYTE> data;
    BYTE chunk[65536];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
        data.insert(data.end(), chunk, chunk + n);
    fclose(f);
    BITMAPFILEHEADER file;
    if (data.size() < sizeof file)
        return nullptr;
    memcpy(&file, data.data(), sizeof file);
    if (file.bfType != 0x4D42 || file.bfOffBits < sizeof file || file.bfOffBits > data.size())
        return nullptr;
    const BYTE* begin = data.data();
    // The section holds its own copy of the pixels, so data may go when this returns.
    return SectionFrom(begin + sizeof file, begin + file.bfOffBits, begin + data.size(), cx, cy);
}

}  // namespace

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (type != IMAGE_BITMAP || !name || cx < 0 || cy < 0)
        return nullptr;
    if (flags & LR_LOADFROMFILE)
        return IS_INTRESOURCE(name) ? nullptr : FromFile(name, cx, cy);
    HRSRC found = FindResourceA(instance, name, RT_BITMAP);
    if (!found)
        return nullptr;
    const auto* packed = static_cast<const BYTE*>(LockResource(LoadResource(instance, found)));
    // A resource has no file header, so null pixels means they follow the colour table directly.
    return packed ? SectionFrom(packed, nullptr, packed + SizeofResource(instance, found), cx, cy) : nullptr;
}
