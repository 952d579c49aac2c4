// Image lists keep their pixels as colour values per image; a draw composes the image over a
// copy of the destination in a scratch bitmap and puts that back with one block transfer, so
// the destination's clipping and format are the GDI's business.
#include "platform/ui/KvUiImageList.h"

#include "platform/gdi/KvGdiUser.h"

#include <memory>
#include <set>
#include <vector>

// One list: equally sized images, each with cx * cy colours and as many transparency flags under
// the same index. A background of CLR_NONE lets the destination show through transparent pixels.
struct _IMAGELIST {
    int cx = 0, cy = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    struct Image {
        std::vector<COLORREF> pixels;  // top-down rows
        std::vector<bool> transparent;
    };
    std::vector<Image> images;
    HBITMAP strip = nullptr, stripMask = nullptr;  // made for ImageList_GetImageInfo
};

namespace {

// The live lists. A handle counts as valid only while it is in this set.
std::set<HIMAGELIST>& Lists()
{
    static std::set<HIMAGELIST> lists;
    return lists;
}

// Looks up the pointer value without following it, so a destroyed or foreign handle gives null
// instead of a read of freed memory.
HIMAGELIST Valid(HIMAGELIST list)
{
    return list && Lists().count(list) ? list : nullptr;
}

// Must follow each change to the images, since the strip is a picture of all of them. Bitmaps
// handed out by ImageList_GetImageInfo end here too, so callers can't keep them across an add or
// remove.
void DropStrip(HIMAGELIST list)
{
    if (list->strip)
        DeleteObject(list->strip);
    if (list->stripMask)
        DeleteObject(list->stripMask);
    list->strip = list->stripMask = nullptr;
}

BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    // A negative height means rows from the top. At 32 bits there is no row padding, so pixel (x,
    // y) is simply at y * width + x.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// The bitmap's pixels as colour values, top-down; false when it is not a bitmap.
bool ReadPixels(HBITMAP bitmap, int& width, int& height, std::vector<COLORREF>& out)
{
    BITMAP bm{};
    if (!bitmap || GetObject(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight == 0)
        return false;
    width = bm.bmWidth;
    height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    std::vector<DWORD> raw((size_t)width * (size_t)height);
    BITMAPINFO bi = TopDown32(width, height);
    HDC dc = CreateCompatibleDC(nullptr);
    // GetDIBits converts the bitmap's own format to 32 bits, so callers needn't care about it;
    // fewer lines than asked for count as failure.
    int lines = GetDIBits(dc, bitmap, 0, (UINT)height, raw.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines != height)
        return false;
    out.resize(raw.size());
    // The value 0x00FF8000, for instance, becomes RGB(255, 128, 0).
    for (size_t i = 0; i < raw.size(); ++i)  // BGRX in memory
        out[i] = RGB((BYTE)(raw[i] >> 16), (BYTE)(raw[i] >> 8), (BYTE)raw[i]);
    return true;
}

int AddImages(HIMAGELIST list, const std::vector<COLORREF>& pixels, int width, int height,
              const std::vector<bool>* transparent)
{
    // The bitmap is cut into images side by side. With cx = 32, a width of 70 gives two images,
    // and the last 6 columns are ignored, as are rows below cy. The result is the index of the
    // first new image, or -1 when not even one fits.
    int count = width / list->cx;
    if (count <= 0 || height < list->cy)
        return -1;
    int first = (int)list->images.size();
    bool masked = (list->flags & ILC_MASK) != 0;
    for (int k = 0; k < count; ++k) {
        _IMAGELIST::Image img;
        img.pixels.resize((size_t)list->cx * (size_t)list->cy);
        img.transparent.assign(img.pixels.size(), false);
        for (int y = 0; y < list->cy; ++y)
            for (int x = 0; x < list->cx; ++x) {
                // The source is indexed by the full bitmap's width, the target by one image's.
                // With cx = 16, width = 48, k = 1, x = 3 and y = 2, s = 2 * 48 + 19 = 115 and d =
                // 2 * 16 + 3 = 35.
                size_t s = (size_t)y * (size_t)width + (size_t)(k * list->cx + x);
                size_t d = (size_t)y * (size_t)list->cx + (size_t)x;
                img.pixels[d] = pixels[s];
                // A list made without ILC_MASK ignores transparency, and its images stay opaque.
                if (masked && transparent && (*transparent)[s]) {
                    img.transparent[d] = true;
                    img.pixels[d] = 0;  // as the list keeps masked pixels: black
                }
            }
        list->images.push_back(std::move(img));
    }
    DropStrip(list);
    return first;
}

BYTE Mix(BYTE a, BYTE b, int partsOfB)  // partsOfB quarters of b
{
    // The + 2 rounds to the nearest value: 100 and 200 with one part give 502 / 4 = 125, with two
    // parts 602 / 4 = 150.
    return (BYTE)((a * (4 - partsOfB) + b * partsOfB + 2) / 4);
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int)
{
    // Positive sizes are required here because AddImages divides by cx.
    if (cx <= 0 || cy <= 0)
        return nullptr;
    auto* list = new _IMAGELIST;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    Lists().insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    if (!Valid(list))
        return FALSE;
    DropStrip(list);
    Lists().erase(list);
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    return Valid(list) ? (int)list->images.size() : 0;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    int w, h;
    std::vector<COLORREF> pixels;
    if (!Valid(list) || !ReadPixels(image, w, h, pixels))
        return -1;
    std::vector<bool> transparent;
    int mw, mh;
    std::vector<COLORREF> maskPixels;
    // A mask that can't be read or differs in size from the image is ignored, and the images are
    // added opaque.
    if (mask && ReadPixels(mask, mw, mh, maskPixels) && mw == w && mh == h) {
        transparent.resize(maskPixels.size());
        // Any mask pixel that isn't black marks a transparent one.
        for (size_t i = 0; i < maskPixels.size(); ++i)
            transparent[i] = (maskPixels[i] & 0xFFFFFF) != 0;
        return AddImages(list, pixels, w, h, &transparent);
    }
    return AddImages(list, pixels, w, h, nullptr);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    int w, h;
    std::vector<COLORREF> pixels;
    if (!Valid(list) || !ReadPixels(image, w, h, pixels))
        return -1;
    std::vector<bool> transparent(pixels.size(), false);
    // CLR_NONE means that no colour is transparent. Otherwise the upper byte is masked off, since
    // the pixels read carry only the three colour bytes.
    if (mask != CLR_NONE)
        for (size_t i = 0; i < pixels.size(); ++i)
            transparent[i] = pixels[i] == (mask & 0xFFFFFF);
    return AddImages(list, pixels, w, h, &transparent);
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (!Valid(list))
        return FALSE;
    // -1 removes all images. Removing a single one moves the later ones down by one index.
    if (index == -1)
        list->images.clear();
    else if (index >= 0 && index < (int)list->images.size())
        list->images.erase(list->images.begin() + index);
    else
        return FALSE;
    DropStrip(list);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour)
{
    if (!Valid(list))
        return CLR_NONE;
    COLORREF old = list->background;
    list->background = colour;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST list)
{
    return Valid(list) ? list->background : CLR_NONE;
}

BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info)
{
    if (!Valid(list) || !info || index < 0 || index >= (int)list->images.size())
        return FALSE;
    // The strip is built on the first request and reused until the images change. All images stand
    // side by side in it, and rcImage tells which part is meant: index 2 with cx = 16 covers
    // columns 32 to 48, the right edge excluded.
    if (!list->strip) {
        int n = (int)list->images.size(), w = list->cx * n, h = list->cy;
        BITMAPINFO bi = TopDown32(w, h);
        void* bits = nullptr;
        void* maskBits = nullptr;
        list->strip = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (list->flags & ILC_MASK)
            list->stripMask = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &maskBits, nullptr, 0);
        if (!list->strip)
            return FALSE;
        for (int k = 0; k < n; ++k)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < list->cx; ++x) {
                    size_t s = (size_t)y * (size_t)list->cx + (size_t)x;
                    size_t d = (size_t)y * (size_t)w + (size_t)(k * list->cx + x);
                    COLORREF c = list->images[(size_t)k].pixels[s];
                    static_cast<DWORD*>(bits)[d] =
                        (DWORD)GetBValue(c) | (DWORD)GetGValue(c) << 8 | (DWORD)GetRValue(c) << 16;
                    // White marks transparent pixels, the same sense in which ImageList_Add reads
                    // a mask.
                    if (maskBits)
                        static_cast<DWORD*>(maskBits)[d] =
                            list->images[(size_t)k].transparent[s] ? 0xFFFFFFu : 0u;
                }
    }
    // The bitmaps remain the list's property; DropStrip deletes them, so the caller must not.
    info->hbmImage = list->strip;
    info->hbmMask = list->stripMask;
    info->Unused1 = info->Unused2 = 0;
    info->rcImage = RECT{index * list->cx, 0, (index + 1) * list->cx, list->cy};
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(list, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy,
                      COLORREF background, COLORREF foreground, UINT style)
{
    if (!Valid(list) || index < 0 || index >= (int)list->images.size() || !dc)
        return FALSE;
    const _IMAGELIST::Image& img = list->images[(size_t)index];
    // dx and dy crop the image from its top left corner and never scale it. Zero, negative or too
    // large values mean the full size.
    int w = dx > 0 && dx < list->cx ? dx : list->cx;
    int h = dy > 0 && dy < list->cy ? dy : list->cy;
    // The default is resolved first, so that ILD_TRANSPARENT overrides the list's own background
    // as well as one passed in.
    if (background == CLR_DEFAULT)
        background = list->background;
    if (style & ILD_TRANSPARENT)
        background = CLR_NONE;
    if (foreground == CLR_DEFAULT)
        foreground = GetSysColor(COLOR_HIGHLIGHT);
    // The strength is in quarters, as Mix expects. ILD_BLEND50 wins if both styles are set, and a
    // foreground of CLR_NONE turns blending off.
    int blend = (style & ILD_BLEND50) ? 2 : (style & ILD_BLEND25) ? 1 : 0;
    if (foreground == CLR_NONE)
        blend = 0;
    bool maskOnly = (style & ILD_MASK) != 0 && (list->flags & ILC_MASK);

    BITMAPINFO bi = TopDown32(w, h);
    void* bits = nullptr;
    HBITMAP scratch = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!scratch)
        return FALSE;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, scratch);
    BitBlt(mem, 0, 0, w, h, dc, x, y, SRCCOPY);  // what masked pixels leave showing
    auto* px = static_cast<DWORD*>(bits);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            size_t s = (size_t)j * (size_t)list->cx + (size_t)i;
            DWORD& d = px[(size_t)j * (size_t)w + (size_t)i];
            COLORREF c;
            // The mask style draws white for transparent and black for opaque pixels; background
            // and blending play no part.
            if (maskOnly) {
                c = img.transparent[s] ? RGB(255, 255, 255) : RGB(0, 0, 0);
            } else if (img.transparent[s]) {
                // Skipping the pixel keeps the destination colour copied into the scratch bitmap
                // above.
                if (background == CLR_NONE)
                    continue;
                c = background & 0xFFFFFF;
            } else {
                c = img.pixels[s];
                if (blend)
                    c = RGB(Mix(GetRValue(c), GetRValue(foreground), blend),
                            Mix(GetGValue(c), GetGValue(foreground), blend),
                            Mix(GetBValue(c), GetBValue(foreground), blend));
            }
            d = (DWORD)GetBValue(c) | (DWORD)GetGValue(c) << 8 | (DWORD)GetRValue(c) << 16;
        }
    BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
    // The scratch bitmap has to leave the device context before it is deleted, as GDI doesn't
    // delete a selected bitmap.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(scratch);
    return TRUE;
}
