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

// A view of DIB pixels in any of GDI's formats (1/4/8/16/24/32 bits, BI_RGB or BI_BITFIELDS).
struct KvGdiDib {
    BYTE* bits = nullptr;
    LONG width = 0;
    LONG height = 0;  // |biHeight|
    bool topDown = false;
    int bitCount = 0;
    DWORD rowBytes = 0;
    DWORD compression = BI_RGB;
    DWORD masks[3] = {0, 0, 0};  // red, green, blue (16 and 32 bits)
    const RGBQUAD* colours = nullptr;
    int colourCount = 0;

    // Sets the view from a header (colour table or masks after it) and bits. False for headers
    // GDI refuses: zero or negative width, zero height, an unknown depth or compression, or an
    // image above 2 GB.
    bool Init(const BITMAPINFO* info, const void* bits);
    BYTE* Row(LONG y) const  // y counted from the top of the picture
    {
        return bits + (size_t)(topDown ? y : height - 1 - y) * rowBytes;
    }
    size_t ImageBytes() const { return (size_t)rowBytes * (size_t)height; }
    COLORREF Read(LONG x, LONG y) const;  // colour of a pixel inside the picture
    void Write(LONG x, LONG y, COLORREF colour) const;
    // Raw pixel value (index for palette formats) and its write, for same-format copies.
    DWORD ReadRaw(LONG x, LONG y) const;
    void WriteRaw(LONG x, LONG y, DWORD value) const;
};

// A bitmap is always a DIB in memory: device-dependent bitmaps are DIBs in the screen's format.
struct KvGdiBitmap : KvGdiObject {
    KvGdiBitmap() : KvGdiObject(OBJ_BITMAP) {}
    ~KvGdiBitmap() override;
    std::vector<BYTE> header;  // BITMAPINFOHEADER + colour table or masks
    BYTE* storage = nullptr;   // owned pixel block, zero filled
    size_t storageBytes = 0;   // its size, as TakeZeroedBlock handed it out
    bool isSection = false;    // made by CreateDIBSection (GetObject answers a DIBSECTION)
    HDC selectedInto = nullptr;
    KvGdiDib dib;

    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
};

struct KvGdiPalette : KvGdiObject {
    KvGdiPalette() : KvGdiObject(OBJ_PAL) {}
    std::vector<PALETTEENTRY> entries;
    // Set while the system palette holds this palette's colours as last realised; a change of
    // entries or UnrealizeObject clears it, so that the next realisation maps the whole palette.
    bool realized = false;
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
    // Where the DC's device (0, 0) lies on its target: a window's client origin on the screen.
    // Zero for every DC but the window layer's.
    POINT deviceOrigin = {0, 0};
    std::unique_ptr<KvGdiDCExtension> path;
    std::unique_ptr<KvGdiDCExtension> clip;
    std::unique_ptr<KvGdiDCExtension> text;
    std::unique_ptr<KvGdiDCExtension> draw;  // colours, modes and brush origin of the drawing calls
};

// Logical to target coordinates of a DC: its viewport origin and its device origin together.
inline POINT TargetOffset(const KvGdiDC* d)
{
    return POINT{d->viewportOrigin.x + d->deviceOrigin.x, d->viewportOrigin.y + d->deviceOrigin.y};
}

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
// Stock bitmap of every new memory DC: 1 x 1, 1 bit.
HBITMAP StockBitmap();
// Stock objects of other GDI areas (pens, brushes, fonts) register themselves here; the
// object is marked stock so DeleteObject leaves it alone.
void SetStockObject(int which, HGDIOBJ object);
// The text area: draws a run of glyphs (ExtTextOut's glyph part; opaqueFill fills the cell
// boxes with the background colour in OPAQUE mode), answers GetObject for fonts, registers the
// stock fonts (once).
bool DrawRun(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
             const INT* dx, bool opaqueFill);
int FontObjectInfo(HGDIOBJ font, int size, void* buffer);
void EnsureTextObjects();
// Registers the stock pens and brushes and the path painter of the drawing area (once).
void EnsureDrawingObjects();
// The headless screen: its bitmap (made on first use) and the system palette of an 8-bit screen
// (the static colours plus what the last RealizePalette put there).
KvGdiBitmap* ScreenBitmap();
const std::vector<PALETTEENTRY>& SystemPalette();
// Copies a palette into the system palette (the static colours keep their slots); answers the
// number of entries placed, GDI_ERROR for an unknown palette. A palette realised last and
// unchanged since is already there: nothing is placed and the answer is 0.
UINT RealizeInto(HPALETTE palette);
// Whether the system palette holds this palette's colours as last realised.
bool HoldsRealized(const KvGdiPalette* palette);
// Destination pixels of a DC: its selected bitmap, or the screen's for a screen DC.
KvGdiBitmap* TargetBitmap(HDC dc);
// Nearest-neighbour copy from src's picture rectangle (ys counted from the top) into dst's;
// negative sizes mirror; both rectangles are clipped to their pictures. Raster operations are
// applied to colours.
void StretchCopy(const KvGdiDib& dst, int xd, int yd, int wd, int hd, const KvGdiDib& src, int xs,
                 int ys, int ws, int hs, DWORD rop);
// A view of a caller's DIB; DIB_PAL_COLORS tables are resolved through the DC's palette into
// scratch. False for headers GDI refuses.
bool SourceView(HDC dc, const BITMAPINFO* info, const void* bits, UINT usage,
                std::vector<BYTE>& scratch, KvGdiDib& view);
// The 20 static colours of the default palette, in DEFAULT_PALETTE order.
extern const PALETTEENTRY kStaticColours[20];

// Nearest colour-table index (squared distance, first entry wins ties); 0 for an empty table.
int NearestIndex(const RGBQUAD* table, int count, COLORREF colour);

// A box edge given as a start and a signed length, turned to run from its lower end; true when
// it was given the other way round.
inline bool NormaliseExtent(int& start, int& length)
{
    if (length >= 0)
        return false;
    start += length;
    length = -length;
    return true;
}

// Pixel blocks of DIB sections. A large block that is freed is kept for a while (a few, never
// more in all than the large blocks still in use) and handed out again, its first `bytes`
// cleared, for a request it holds with at most a quarter to spare: a picture drawn again and
// again at one size (a preview, layers of nearly the same bounds) then costs no fresh pages,
// whose faults and zeroing by the system cost more than clearing them here. A request that no
// kept block holds first lets go of them all. `held` receives the block's true size, which
// GiveBackBlock is given. Null when even the system has no block to give, after every kept
// block has been given back to it.
BYTE* TakeZeroedBlock(size_t bytes, size_t* held);
void GiveBackBlock(BYTE* block, size_t bytes);

}  // namespace kvgdi
