// Bitmaps: DIB sections, device bitmaps (DIBs in the device's format) and row transfer.
#include "platform/gdi/KvGdiObjects.h"

#include "platform/win32/KvHugePages.h"

#include <cstdlib>
#include <new>

using namespace kvgdi;

namespace {

// GDI's 16 colours of a 4-bit device.
const RGBQUAD kVgaColours[16] = {
    {0, 0, 0, 0},     {0, 0, 128, 0},     {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},   {128, 0, 128, 0},   {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},   {255, 0, 255, 0},   {255, 255, 0, 0}, {255, 255, 255, 0},
};

// Colour table for DIB_PAL_COLORS: WORD indices into the DC's palette.
bool ResolvePalColours(HDC dc, const BITMAPINFO* info, std::vector<BYTE>& header)
{
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount > 8)
        return false;
    // A count of 0 stands for the full table, so a 4-bit header gives 16 entries. A larger count
    // is cut to what the depth can index: 300 at 8 bits becomes 256.
    int n = h.biClrUsed ? (int)h.biClrUsed : 1 << h.biBitCount;
    if (n > (1 << h.biBitCount))
        n = 1 << h.biBitCount;
    KvGdiDC* d = GetDCObject(dc);
    KvGdiPalette* pal = d ? Get<KvGdiPalette>(d->palette) : nullptr;
    // The zero fill matters: without a palette, or for an index beyond its end, the entry is
    // skipped below and stays black.
    header.assign(sizeof(BITMAPINFOHEADER) + 4 * (size_t)n, 0);
    std::memcpy(header.data(), &h, sizeof h);
    // The source header may be longer than 40 bytes. Only its first 40 are copied, so the size is
    // reset to make the new table follow directly.
    reinterpret_cast<BITMAPINFOHEADER*>(header.data())->biSize = sizeof(BITMAPINFOHEADER);
    // The indices begin after the caller's whole header, hence its own biSize here, and are two
    // bytes each rather than four.
    const WORD* idx = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(info) + h.biSize);
    auto* table = reinterpret_cast<RGBQUAD*>(header.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < n; ++i) {
        if (pal && idx[i] < pal->entries.size()) {
            const PALETTEENTRY& e = pal->entries[idx[i]];
            table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
    }
    return true;
}

}  // namespace

namespace kvgdi {

// A view of caller's DIB pixels, with DIB_PAL_COLORS tables resolved through the DC's palette.
bool SourceView(HDC dc, const BITMAPINFO* info, const void* bits, UINT usage,
                std::vector<BYTE>& scratch, KvGdiDib& view)
{
    if (!info || !bits)
        return false;
    // Deeper formats have no index table to resolve, so they take the plain path even with
    // DIB_PAL_COLORS. The header size is checked first because ResolvePalColours copies a full
    // 40-byte header and uses biSize to find the indices.
    if (usage == DIB_PAL_COLORS && info->bmiHeader.biBitCount <= 8) {
        if (info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
            !ResolvePalColours(dc, info, scratch))
            return false;
        return view.Init(reinterpret_cast<const BITMAPINFO*>(scratch.data()), bits);
    }
    return view.Init(info, bits);
}

// Gives the bitmap that drawing on a DC ends up in: the shared screen bitmap for a screen DC,
// otherwise the one selected into it. Null for an unknown DC, so callers must check.
KvGdiBitmap* TargetBitmap(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return nullptr;
    if (d->isScreen)
        return ScreenBitmap();
    return Get<KvGdiBitmap>(d->bitmap);
}

}  // namespace kvgdi

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD)
{
    // Cleared before any check, so that each failure below leaves the caller with a null pixel
    // pointer.
    if (bits)
        *bits = nullptr;
    if (!info || section)  // file-mapping sections do not exist here
        return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // A header under 40 bytes lacks fields read below, and the upper limit bounds the offset at
    // which the colour table is looked for.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024)
        return nullptr;
    KvGdiDib probe;  // refuse bad headers before reading their tables
    if (!probe.Init(info, nullptr))
        return nullptr;
    auto b = std::make_unique<KvGdiBitmap>();
    // The kept header is always the 40-byte form followed by the full colour table or masks.
    b->header.assign(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    std::memcpy(b->header.data(), &h, sizeof(BITMAPINFOHEADER));
    auto* kept = reinterpret_cast<BITMAPINFOHEADER*>(b->header.data());
    // The copied size may describe a longer header, while the kept one has its table at byte 40.
    kept->biSize = sizeof(BITMAPINFOHEADER);
    kept->biPlanes = 1;
    std::vector<BYTE> scratch;
    const BITMAPINFO* colourSource = info;
    if (usage == DIB_PAL_COLORS && h.biBitCount <= 8) {
        // The result can be ignored: it is false only for depths above 8 bits, which the condition
        // has excluded.
        ResolvePalColours(nullptr, info, scratch);
        colourSource = reinterpret_cast<const BITMAPINFO*>(scratch.data());
    }
    if (h.biBitCount <= 8) {
        int n = h.biClrUsed ? (int)h.biClrUsed : 1 << h.biBitCount;
        if (n > (1 << h.biBitCount))
            n = 1 << h.biBitCount;
        // The table is found through the size in the chosen header: 40 for the resolved copy, the
        // caller's own size otherwise. Entries from n up to 256 stay zero.
        std::memcpy(b->header.data() + sizeof(BITMAPINFOHEADER),
                    reinterpret_cast<const BYTE*>(colourSource) + colourSource->bmiHeader.biSize,
                    4 * (size_t)n);
        // Makes the count explicit, so a caller's 0 at 8 bits is kept as 256.
        kept->biClrUsed = (DWORD)n;
    } else if (h.biCompression == BI_BITFIELDS) {
        // Both branches arrive at byte 40. After a 40-byte header the three masks follow it; in a
        // longer header they are fields at that same offset.
        const BYTE* m = h.biSize == sizeof(BITMAPINFOHEADER)
                            ? reinterpret_cast<const BYTE*>(info) + h.biSize
                            : reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER);
        std::memcpy(b->header.data() + sizeof(BITMAPINFOHEADER), m, 12);
    }
    // The layout is taken from the kept header, not the caller's, and gives the size needed for
    // the allocation. The pixel pointer is filled in once the block exists.
    if (!b->dib.Init(b->Info(), nullptr))
        return nullptr;
    // An empty image still asks for one byte, so a null result means that the allocation failed.
    // The block is zeroed, so a new section starts with all pixel bits clear.
    b->storage = TakeZeroedBlock(b->dib.ImageBytes() ? b->dib.ImageBytes() : 1, &b->storageBytes);
    if (!b->storage)
        return nullptr;
    KvAdviseHugePages(b->storage, b->dib.ImageBytes());
    b->dib.bits = b->storage;
    kept->biSizeImage = (DWORD)b->dib.ImageBytes();
    b->isSection = true;
    if (bits)
        *bits = b->storage;
    // Ownership of the bitmap passes to Add. The pointer handed out through bits refers to the
    // bitmap's own storage and must not be freed by the caller.
    return Add(std::move(b));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || width <= 0 || height <= 0)
        return nullptr;
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * 4, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = width;
    bi->bmiHeader.biHeight = -height;  // device bitmaps are stored top row first
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = (WORD)bitsPerPixel;
    // Entry 0 is already black from the zero fill, so only white has to be set for a monochrome
    // bitmap.
    if (bitsPerPixel == 1)
        bi->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    else if (bitsPerPixel == 4)
        std::memcpy(bi->bmiColors, kVgaColours, sizeof kVgaColours);
    else if (bitsPerPixel == 8)
        for (int i = 0; i < 256; ++i) {
            const PALETTEENTRY& e = SystemPalette()[i];
            bi->bmiColors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
        }
    void* pixels = nullptr;
    // CreateDIBSection does the header check and the allocation, so a depth it refuses comes back
    // as a null handle and ends in the null return below.
    HBITMAP hb = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &pixels, nullptr, 0);
    KvGdiBitmap* b = Get<KvGdiBitmap>(hb);
    if (!b)
        return nullptr;
    // CreateDIBSection marks everything it makes as a section; a device bitmap has to clear the
    // mark.
    b->isSection = false;
    if (bits) {
        // Device bitmap rows are WORD aligned; ours are DWORD aligned.
        size_t srcRow = (((size_t)width * bitsPerPixel + 15) / 16) * 2;
        // A monochrome row of 10 pixels takes (10 + 15) / 16 * 2 = 2 bytes in the caller's data
        // but 4 here. Only the 2 are copied, and the padding keeps its zeros. The caller must
        // supply height * srcRow bytes.
        for (LONG y = 0; y < b->dib.height; ++y)
            std::memcpy(b->dib.Row(y), static_cast<const BYTE*>(bits) + y * srcRow, srcRow);
    }
    return hb;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || width <= 0 || height <= 0)
        return nullptr;
    // A memory DC makes bitmaps like the one it holds: monochrome while it has its stock bitmap.
    // A screen DC makes them of the screen's depth, without the screen's pixels being made.
    KvGdiBitmap* current = d->isScreen ? nullptr : TargetBitmap(dc);
    // Copying the whole header carries over depth, colour table and masks. Only the dimensions
    // change, and the old image size is cleared because it belongs to the other dimensions.
    if (current) {
        std::vector<BYTE> header = current->header;
        auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
        bi->bmiHeader.biWidth = width;
        bi->bmiHeader.biHeight = -height;
        bi->bmiHeader.biSizeImage = 0;
        HBITMAP hb = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
        if (KvGdiBitmap* b = Get<KvGdiBitmap>(hb))
            b->isSection = false;
        return hb;
    }
    // Reached for a screen DC, or for a DC with no bitmap selected, so the depth comes from the DC
    // itself.
    HBITMAP hb = CreateBitmap(width, height, 1, (UINT)d->deviceBits, nullptr);
    if (KvGdiBitmap* b = Get<KvGdiBitmap>(hb); b && d->deviceBits == 16) {
        // 16-bit displays are 5-6-5.
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(b->header.data());
        // The bitmap was set up as plain 16-bit, which means 5-5-5. The kept header and the live
        // view each hold the format, so both are changed, or later queries and drawing would
        // disagree. The row size stays the same, so the pixels need no new allocation.
        h->biCompression = BI_BITFIELDS;
        DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(b->header.data() + sizeof(BITMAPINFOHEADER), masks, sizeof masks);
        std::memcpy(b->dib.masks, masks, sizeof masks);
        b->dib.compression = BI_BITFIELDS;
    }
    return hb;
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage)
{
    KvGdiBitmap* b = Get<KvGdiBitmap>(bitmap);
    // The DC has to be valid although its contents play no part in the transfer.
    if (!b || !info || !GetDCObject(dc) || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        // Header query: the bitmap's own format, bottom-up.
        DWORD size = h.biSize;
        // This overwrites biSize with the kept header's 40, so the caller's size is saved before
        // and put back after.
        std::memcpy(&h, b->header.data(), sizeof(BITMAPINFOHEADER));
        h.biSize = size;
        // A positive height reports the bitmap as bottom-up, even when its own rows are stored top
        // first.
        h.biHeight = b->dib.height;
        h.biSizeImage = (DWORD)b->dib.ImageBytes();
        h.biClrUsed = 0;
        if (b->dib.compression == BI_BITFIELDS && size == sizeof(BITMAPINFOHEADER))
            std::memcpy(info->bmiColors, b->dib.masks, sizeof b->dib.masks);
        return (int)b->dib.height;
    }
    if (h.biWidth <= 0)
        h.biWidth = b->dib.width;
    if (h.biHeight == 0)
        return 0;
    KvGdiDib dst;
    // Colour table of a palette destination: the bitmap's own when the depth matches, else the
    // standard table of that depth.
    if (h.biBitCount <= 8 && h.biCompression == BI_RGB) {
        // The table is written into the caller's info, which needs room for every entry of the
        // depth: 256 entries, or 1024 bytes, at 8 bits.
        int n = 1 << h.biBitCount;
        h.biClrUsed = 0;
        auto* table = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(info) + h.biSize);
        if (b->dib.bitCount == h.biBitCount) {
            // The bitmap may have fewer colours than the depth allows, so the remainder is cleared
            // first.
            std::memset(table, 0, 4 * (size_t)n);
            std::memcpy(table, b->dib.colours, 4 * (size_t)b->dib.colourCount);
        } else if (h.biBitCount == 1) {
            table[0] = RGBQUAD{0, 0, 0, 0};
            table[1] = RGBQUAD{255, 255, 255, 0};
        } else if (h.biBitCount == 4) {
            std::memcpy(table, kVgaColours, sizeof kVgaColours);
        } else if (h.biBitCount == 8) {
            for (int i = 0; i < 256; ++i) {
                const PALETTEENTRY& e = SystemPalette()[i];
                table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
            }
        } else {
            std::memset(table, 0, 4 * (size_t)n);
        }
    }
    (void)usage;
    // Comes after the table is written, so that the destination view is set up from an info that
    // already holds its final colours.
    if (!dst.Init(info, bits))
        return 0;
    h.biSizeImage = (DWORD)dst.ImageBytes();
    // A query without pixels ends here, with header and colour table filled in.
    if (!bits)
        return (int)b->dib.height;
    // start counts scans from the bottom of a bottom-up destination, from the top of a top-down
    // one; the bits hold just those lines.
    if (start >= (UINT)b->dib.height)
        return 0;
    // Subtracting from the height avoids the overflow that start + lines could have with a very
    // large lines.
    if (lines > (UINT)b->dib.height - start)
        lines = (UINT)b->dib.height - start;
    if (lines > (UINT)dst.height)
        lines = (UINT)dst.height;
    // The band is the destination shortened to the rows being transferred, so that row positions
    // in the buffer are relative to the first requested scan and not to the whole picture.
    KvGdiDib band = dst;
    band.height = (LONG)lines;
    for (UINT i = 0; i < lines; ++i) {
        // For a bottom-up read of 3 lines from start 2 of a 10-row bitmap, picture rows 7, 6 and 5
        // go to band rows 2, 1 and 0. The lowest row is therefore the first in the buffer.
        LONG pictureRow = dst.topDown ? (LONG)(start + i) : b->dib.height - 1 - (LONG)(start + i);
        LONG bandRow = dst.topDown ? (LONG)i : (LONG)(lines - 1 - i);
        // Source and destination have the same width and a height of 1, so nothing is scaled; the
        // call serves to convert a row between the two formats.
        StretchCopy(band, 0, bandRow, band.width, 1, b->dib, 0, pictureRow, band.width, 1, SRCCOPY);
    }
    return (int)lines;
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage)
{
    KvGdiBitmap* b = Get<KvGdiBitmap>(bitmap);
    std::vector<BYTE> scratch;
    KvGdiDib src;
    if (!b || !SourceView(dc, info, bits, usage, scratch, src))
        return 0;
    // Here start and lines are limited by the height in the caller's header, whereas GetDIBits
    // limits start by the bitmap's height.
    if (start >= (UINT)src.height)
        return 0;
    if (lines > (UINT)src.height - start)
        lines = (UINT)src.height - start;
    // As in GetDIBits, bits holds only the requested lines, so the view is shortened to match
    // them.
    KvGdiDib band = src;
    band.height = (LONG)lines;
    for (UINT i = 0; i < lines; ++i) {
        LONG scan = (LONG)(start + i);
        // Scan 0 of a bottom-up source lands on the bitmap's last row, so a shorter picture is
        // aligned to the bottom edge. A top-down source is aligned to the top.
        LONG pictureRow = src.topDown ? scan : b->dib.height - 1 - scan;
        LONG bandRow = src.topDown ? (LONG)i : (LONG)(lines - 1 - i);
        StretchCopy(b->dib, 0, pictureRow, band.width, 1, band, 0, bandRow, band.width, 1, SRCCOPY);
    }
    return (int)lines;
}
