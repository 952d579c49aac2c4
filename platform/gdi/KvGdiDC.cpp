// Device contexts, object selection, object queries and the headless screen.
#include "platform/gdi/KvGdiObjects.h"
#include "platform/win32/KvModuleEnd.h"

#include <mutex>
#include <utility>

namespace kvgdi {

// Keeps the device contexts, answers questions about GDI objects and models a screen that lives
// only in memory. Screen() holds the shared state: size, depth, system palette, stock objects and
// a bitmap that ScreenBitmap makes on first need. NewDC fills each context with stock objects,
// which GetStockObject has registered before it reads the table. SelectObject swaps handles in a
// context and keeps a bitmap's selectedInto in step, so that DeleteObject can refuse a bitmap in
// use and DeleteDC can release it. RealizeInto writes a palette's colours into the system palette;
// KvGdiSetScreen discards bitmap and colours.
const PALETTEENTRY kStaticColours[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

namespace {

struct ScreenState {
    // Held while stock is read or written.
    std::mutex lock;
    int width = 1024;
    int height = 768;
    int bits = 32;
    HBITMAP bitmap = nullptr;
    std::vector<PALETTEENTRY> systemPalette;
    const KvGdiPalette* realized = nullptr;  // the palette whose colours the system palette holds
    HGDIOBJ stock[DC_PEN + 1] = {};
    KvGdiWindowDCHook windowHook = nullptr;
};

// Outlives every device context of the module.
ScreenState& Screen() { return KvModuleSingleton<ScreenState, ScreenState>(); }

void ResetSystemPalette(std::vector<PALETTEENTRY>& pal)
{
    pal.assign(256, PALETTEENTRY{0, 0, 0, 0});
    // The first ten static colours take slots 0 to 9 and the last ten slots 246 to 255, so
    // kStaticColours[10] lands in slot 246. Slots 10 to 245 stay black until RealizeInto fills
    // them.
    for (int i = 0; i < 10; ++i) {
        pal[i] = kStaticColours[i];
        pal[246 + i] = kStaticColours[10 + i];
    }
}

HBITMAP MakeBitmap(int width, int height, int bits, const std::vector<PALETTEENTRY>* table)
{
    // Room for the header, 256 colours of four bytes and three masks: 40 + 1024 + 12 = 1076 bytes,
    // zeroed, so that colours not set below are black.
    std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 256 * 4 + 12, 0);
    auto* bi = reinterpret_cast<BITMAPINFO*>(header.data());
    bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi->bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down.
    bi->bmiHeader.biHeight = -height;
    bi->bmiHeader.biPlanes = 1;
    bi->bmiHeader.biBitCount = (WORD)bits;
    if (bits == 16) {
        // Device bitmaps of 16 bits are 5-6-5, as on most displays.
        bi->bmiHeader.biCompression = BI_BITFIELDS;
        DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
        std::memcpy(bi->bmiColors, masks, sizeof masks);
    } else if (bits == 1) {
        bi->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
    } else if (bits <= 8 && table) {
        for (size_t i = 0; i < table->size() && i < 256u; ++i)
            bi->bmiColors[i] = RGBQUAD{(*table)[i].peBlue, (*table)[i].peGreen, (*table)[i].peRed, 0};
    }
    return CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

}  // namespace

// Made once, as a 1 x 1 monochrome bitmap that NewDC puts into memory contexts. The stock mark
// lets many contexts hold it at a time and keeps DeleteObject from removing it; with isSection
// off, GetObjectA describes it as a plain BITMAP without a pixel pointer.
HBITMAP StockBitmap()
{
    static HBITMAP stock = [] {
        HBITMAP b = MakeBitmap(1, 1, 1, nullptr);
        Find(b)->stock = true;
        if (auto* bmp = Get<KvGdiBitmap>(b))
            bmp->isSection = false;
        return b;
    }();
    return stock;
}

void SetStockObject(int which, HGDIOBJ object)
{
    if (which < 0 || which > DC_PEN)
        return;
    if (KvGdiObject* o = Find(object))
        o->stock = true;
    ScreenState& s = Screen();
    std::lock_guard<std::mutex> g(s.lock);
    s.stock[which] = object;
}

const std::vector<PALETTEENTRY>& SystemPalette()
{
    ScreenState& s = Screen();
    if (s.systemPalette.empty())
        ResetSystemPalette(s.systemPalette);
    return s.systemPalette;
}

KvGdiBitmap* ScreenBitmap()
{
    ScreenState& s = Screen();
    if (!s.bitmap) {
        // At 8 bits the new bitmap starts with the current system palette as its colour table, so
        // a palette realized before the bitmap existed still shows.
        s.bitmap = MakeBitmap(s.width, s.height, s.bits, &SystemPalette());
        if (KvGdiBitmap* b = Get<KvGdiBitmap>(s.bitmap)) {
            b->stock = true;
            b->isSection = false;
        }
    }
    return Get<KvGdiBitmap>(s.bitmap);
}

// Copies the system palette into an 8-bit screen bitmap's colour table.
void RefreshScreenColours()
{
    ScreenState& s = Screen();
    KvGdiBitmap* b = Get<KvGdiBitmap>(s.bitmap);
    if (!b || b->dib.bitCount != 8)
        return;
    // The colour table follows the header directly. Pixels hold indexes into it, so changing it
    // recolours what is already drawn.
    auto* table = reinterpret_cast<RGBQUAD*>(b->header.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < 256; ++i)
        table[i] = RGBQUAD{s.systemPalette[i].peBlue, s.systemPalette[i].peGreen,
                           s.systemPalette[i].peRed, 0};
}

// Both tests count: realizing another palette moves Screen().realized but leaves this palette's
// own flag set.
bool HoldsRealized(const KvGdiPalette* palette)
{
    return palette && palette->realized && Screen().realized == palette;
}

// Answers the number of colours placed, 0 when the palette is already the realized one, and
// GDI_ERROR for a handle that is no palette.
UINT RealizeInto(HPALETTE palette)
{
    KvGdiPalette* p = Get<KvGdiPalette>(palette);
    if (!p)
        return GDI_ERROR;
    SystemPalette();
    ScreenState& s = Screen();
    if (p->realized && s.realized == p)
        return 0;
    ResetSystemPalette(s.systemPalette);
    s.realized = p;
    p->realized = true;
    // The static colours keep their slots; the palette's other colours fill the free ones.
    UINT placed = 0;
    int slot = 10;
    for (const PALETTEENTRY& e : p->entries) {
        bool isStatic = false;
        for (const PALETTEENTRY& st : kStaticColours)
            if (st.peRed == e.peRed && st.peGreen == e.peGreen && st.peBlue == e.peBlue)
                isStatic = true;
        if (isStatic)
            continue;
        // Slots 10 to 245 give 236 places. A palette of 256 colours, none of them static, places
        // 236 and drops its last 20.
        if (slot >= 246)
            break;
        s.systemPalette[slot++] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
        ++placed;
    }
    RefreshScreenColours();
    return placed;
}

}  // namespace kvgdi

using namespace kvgdi;

// Contexts made earlier keep the deviceBits they copied from the old depth, while GetDeviceCaps
// reads the width and height afresh at each call.
void KvGdiSetScreen(int width, int height, int bitsPerPixel)
{
    ScreenState& s = Screen();
    if (s.bitmap) {
        Find(s.bitmap)->stock = false;
        Remove(s.bitmap);
        s.bitmap = nullptr;
    }
    s.width = width > 0 ? width : 1;
    s.height = height > 0 ? height : 1;
    s.bits = bitsPerPixel;
    ResetSystemPalette(s.systemPalette);
    // Without this the next RealizeInto of the same palette would answer 0 and leave the reset
    // colours in place.
    s.realized = nullptr;
}

void KvGdiSetWindowDCHook(KvGdiWindowDCHook hook)
{
    Screen().windowHook = hook;
}

HGDIOBJ GetStockObject(int which)
{
    if (which == DEFAULT_PALETTE) {
        static HPALETTE pal = [] {
            // LOGPALETTE already contains one entry, so 19 more make the 20 static colours.
            LOGPALETTE* lp = static_cast<LOGPALETTE*>(
                ::operator new(sizeof(LOGPALETTE) + 19 * sizeof(PALETTEENTRY)));
            lp->palVersion = 0x300;
            lp->palNumEntries = 20;
            std::memcpy(lp->palPalEntry, kStaticColours, sizeof kStaticColours);
            HPALETTE h = CreatePalette(lp);
            ::operator delete(lp);
            Find(h)->stock = true;
            return h;
        }();
        return pal;
    }
    if (which < 0 || which > DC_PEN)
        return nullptr;
    // Must come before the lock below: on its first run it calls SetStockObject, which takes the
    // same mutex, and a std::mutex cannot be locked twice by one thread.
    EnsureDrawingObjects();
    if (which >= OEM_FIXED_FONT && which <= DEFAULT_GUI_FONT && which != DEFAULT_PALETTE)
        EnsureTextObjects();
    ScreenState& s = Screen();
    std::lock_guard<std::mutex> g(s.lock);
    return s.stock[which];
}

// A screen context may get a null bitmap here, because the screen's bitmap is made later; isScreen
// tells GetCurrentObject to ask for it then.
static HDC NewDC(DWORD type, bool screen)
{
    auto dc = std::make_unique<KvGdiDC>(type);
    dc->isScreen = screen;
    dc->deviceBits = Screen().bits;
    dc->bitmap = screen ? Screen().bitmap : StockBitmap();
    dc->palette = (HPALETTE)GetStockObject(DEFAULT_PALETTE);
    dc->pen = GetStockObject(BLACK_PEN);
    dc->brush = GetStockObject(WHITE_BRUSH);
    dc->font = GetStockObject(SYSTEM_FONT);
    return Add(std::move(dc));
}

HDC GetDC(HWND window)
{
    if (window && Screen().windowHook)
        return Screen().windowHook(window);
    // The screen's pixels are made when something first draws on or reads the screen (see
    // TargetBitmap): a DC taken for measuring text needs none of them.
    HDC dc = NewDC(OBJ_DC, true);
    GetDCObject(dc)->window = window;
    return dc;
}

int ReleaseDC(HWND, HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || d->type != OBJ_DC)
        return 0;
    Remove(dc);
    return 1;
}

HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !GetDCObject(dc))
        return nullptr;
    HDC mem = NewDC(OBJ_MEMDC, false);
    // The new context holds the 1 x 1 stock bitmap but reports the depth of its source; without a
    // source it keeps the screen's depth from NewDC.
    if (KvGdiDC* src = GetDCObject(dc))
        GetDCObject(mem)->deviceBits = src->deviceBits;
    return mem;
}

BOOL DeleteDC(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return FALSE;
    // Frees the bitmap for another context; otherwise its selectedInto would name a dead handle,
    // and both SelectObject and DeleteObject would go on refusing it.
    if (KvGdiBitmap* b = Get<KvGdiBitmap>(d->bitmap))
        if (b->selectedInto == dc)
            b->selectedInto = nullptr;
    return Remove(dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    KvGdiDC* d = GetDCObject(dc);
    KvGdiObject* o = Find(object);
    if (!d || !o)
        return nullptr;
    HGDIOBJ previous = nullptr;
    switch (o->type) {
    case OBJ_BITMAP: {
        auto* b = static_cast<KvGdiBitmap*>(o);
        if (d->type != OBJ_MEMDC)
            return nullptr;
        // A bitmap lives in one DC at a time (the stock bitmap may be in many).
        if (b->selectedInto && b->selectedInto != dc && !b->stock)
            return nullptr;
        previous = d->bitmap;
        // The old bitmap is released before the new one is marked. When both are the same bitmap,
        // the reverse order would leave it selected with selectedInto null, and DeleteObject would
        // accept it.
        if (KvGdiBitmap* old = Get<KvGdiBitmap>(previous))
            if (old->selectedInto == dc)
                old->selectedInto = nullptr;
        d->bitmap = object;
        if (!b->stock)
            b->selectedInto = dc;
        return previous;
    }
    case OBJ_PEN:
    case OBJ_EXTPEN:
        previous = d->pen;
        d->pen = object;
        return previous;
    case OBJ_BRUSH:
        previous = d->brush;
        d->brush = object;
        return previous;
    case OBJ_FONT:
        previous = d->font;
        d->font = object;
        return previous;
    default:
        return nullptr;  // palettes go through SelectPalette; regions through the clip layer
    }
}

BOOL DeleteObject(HGDIOBJ object)
{
    KvGdiObject* o = Find(object);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;
    if (o->type == OBJ_DC || o->type == OBJ_MEMDC)
        return FALSE;
    if (o->type == OBJ_BITMAP && static_cast<KvGdiBitmap*>(o)->selectedInto)
        return FALSE;  // GDI refuses to delete a bitmap still selected into a DC
    return Remove(object) ? TRUE : FALSE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer)
{
    KvGdiObject* o = Find(object);
    if (!o || size < 0)
        return 0;
    if (o->type == OBJ_BITMAP) {
        auto* b = static_cast<KvGdiBitmap*>(o);
        DIBSECTION ds{};
        ds.dsBm.bmType = 0;
        ds.dsBm.bmWidth = b->dib.width;
        ds.dsBm.bmHeight = b->dib.height;
        ds.dsBm.bmWidthBytes = (LONG)b->dib.rowBytes;
        ds.dsBm.bmPlanes = 1;
        ds.dsBm.bmBitsPixel = (WORD)b->dib.bitCount;
        ds.dsBm.bmBits = b->isSection ? b->dib.bits : nullptr;
        std::memcpy(&ds.dsBmih, b->header.data(), sizeof(BITMAPINFOHEADER));
        ds.dsBmih.biHeight = b->dib.height;  // the section reports its height positive
        ds.dsBmih.biSizeImage = (DWORD)b->dib.ImageBytes();
        if (b->dib.bitCount == 16 || b->dib.bitCount == 32)
            std::memcpy(ds.dsBitfields, b->dib.masks, sizeof ds.dsBitfields);
        // A DIBSECTION begins with its BITMAP, so a section asked with a smaller buffer gets just
        // that first part.
        int want = b->isSection && size >= (int)sizeof(DIBSECTION) ? (int)sizeof(DIBSECTION)
                                                                   : (int)sizeof(BITMAP);
        // A null buffer asks for the size needed.
        if (!buffer)
            return b->isSection ? (int)sizeof(DIBSECTION) : (int)sizeof(BITMAP);
        if (size < (int)sizeof(BITMAP))
            return 0;
        std::memcpy(buffer, &ds, want);
        return want;
    }
    if (o->type == OBJ_FONT)
        return FontObjectInfo(object, size, buffer);
    if (o->type == OBJ_PAL) {
        if (!buffer)
            return (int)sizeof(WORD);
        if (size < (int)sizeof(WORD))
            return 0;
        WORD n = (WORD)static_cast<KvGdiPalette*>(o)->entries.size();
        std::memcpy(buffer, &n, sizeof n);
        return (int)sizeof(WORD);
    }
    return 0;
}

DWORD GetObjectType(HGDIOBJ object)
{
    KvGdiObject* o = Find(object);
    return o ? o->type : 0;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return nullptr;
    switch (type) {
    case OBJ_BITMAP:
        // Makes the screen's bitmap if nothing has drawn yet, and answers the current handle
        // rather than the one the context copied when it was made.
        if (d->isScreen) {
            ScreenBitmap();
            return Screen().bitmap;
        }
        return d->bitmap;
    case OBJ_PAL: return d->palette;
    case OBJ_PEN: return d->pen;
    case OBJ_BRUSH: return d->brush;
    case OBJ_FONT: return d->font;
    }
    return nullptr;
}

BOOL GdiFlush()
{
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return 0;
    int bits = d->deviceBits;
    switch (index) {
    case HORZRES: return Screen().width;
    case VERTRES: return Screen().height;
    case BITSPIXEL: return bits;
    case PLANES: return 1;
    case NUMCOLORS: return bits <= 8 ? 20 : -1;
    case RASTERCAPS: return RC_DIBTODEV | RC_STRETCHDIB | (bits <= 8 ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    // For 8 bits this is 1 << 8 = 256 entries, of which NUMRESERVED reports the 20 static ones.
    case SIZEPALETTE: return bits <= 8 ? 1 << bits : 0;
    case NUMRESERVED: return bits <= 8 ? 20 : 0;
    case COLORRES: return bits <= 8 ? 18 : 24;
    }
    return 0;
}

int SetStretchBltMode(HDC dc, int mode)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    int old = d->stretchMode;
    d->stretchMode = mode;
    return old;
}
