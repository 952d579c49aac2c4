// Internals of the software GDI: one handle table of objects. A handle is an opaque number
// handed out by the table, never a pointer, so a stale or foreign handle is refused instead of
// dereferenced. Each GDI area adds its object kinds here by deriving from KvGdiObject.
#pragma once

#include "platform/gdi/KvGdi.h"

#include <memory>
#include <vector>

namespace kvgdi {

struct KvGdiObject {
    explicit KvGdiObject(DWORD t) : type(t) {}
    virtual ~KvGdiObject() = default;
    DWORD type;          // OBJ_*
    bool stock = false;  // stock objects ignore DeleteObject
};

// A bitmap is always a DIB in memory: device-dependent bitmaps are DIBs in the screen's format.
struct KvGdiBitmap : KvGdiObject {
    KvGdiBitmap() : KvGdiObject(OBJ_BITMAP) {}
    ~KvGdiBitmap() override;
    std::vector<BYTE> header;  // BITMAPINFOHEADER + colour table or masks (as given)
    BYTE* bits = nullptr;      // owned, zero filled
    bool isSection = false;    // made by CreateDIBSection (GetObject answers a DIBSECTION)
    LONG width = 0;
    LONG height = 0;           // |biHeight|
    bool topDown = false;
    int bitCount = 0;
    DWORD rowBytes = 0;
    DWORD compression = 0;     // BI_RGB or BI_BITFIELDS
    DWORD masks[3] = {0, 0, 0};
    HDC selectedInto = nullptr;

    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
    BYTE* Row(LONG y) const  // y counted from the top of the picture
    {
        return bits + (size_t)(topDown ? y : height - 1 - y) * rowBytes;
    }
    const RGBQUAD* Colours() const
    {
        return reinterpret_cast<const RGBQUAD*>(header.data() + sizeof(BITMAPINFOHEADER));
    }
    int ColourCount() const;
};

struct KvGdiPalette : KvGdiObject {
    KvGdiPalette() : KvGdiObject(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
};

// Per-DC state that other GDI areas keep (a path under construction, for instance).
struct KvGdiDCExtension {
    virtual ~KvGdiDCExtension() = default;
};

struct KvGdiDC : KvGdiObject {
    explicit KvGdiDC(DWORD t) : KvGdiObject(t) {}
    bool isScreen = false;
    HWND window = nullptr;
    int deviceBits = 32;        // BITSPIXEL of the device this DC is compatible with
    HBITMAP bitmap = nullptr;   // selected bitmap (memory DCs)
    HPALETTE palette = nullptr;
    HGDIOBJ pen = nullptr;
    HGDIOBJ brush = nullptr;
    HGDIOBJ font = nullptr;
    int stretchMode = BLACKONWHITE;
    POINT currentPosition = {0, 0};
    POINT viewportOrigin = {0, 0};
    std::unique_ptr<KvGdiDCExtension> path;
    std::unique_ptr<KvGdiDCExtension> clip;
    std::unique_ptr<KvGdiDCExtension> text;
};

// Table operations. Add takes ownership and answers the new handle.
HGDIOBJ Add(std::unique_ptr<KvGdiObject> object);
KvGdiObject* Find(HGDIOBJ handle);
// Removes and destroys the object; false for unknown or stock handles.
bool Remove(HGDIOBJ handle);
template <class T>
T* Get(HGDIOBJ handle)
{
    return dynamic_cast<T*>(Find(handle));
}
KvGdiDC* GetDCObject(HDC dc);
// The bitmap selected into a memory DC (null for screen DCs and unknown handles).
KvGdiBitmap* SelectedBitmap(HDC dc);
// Stock bitmap of every new memory DC: 1 x 1, 1 bit.
HBITMAP StockBitmap();

// Pixel access on any bitmap format: colours as COLORREF (red in the low byte).
COLORREF ReadPixel(const KvGdiBitmap& bmp, LONG x, LONG y);
void WritePixel(KvGdiBitmap& bmp, LONG x, LONG y, COLORREF colour);
// Nearest colour-table index of a palettised bitmap (later entry wins ties, as GDI's search).
int NearestIndex(const RGBQUAD* table, int count, COLORREF colour);

}  // namespace kvgdi
