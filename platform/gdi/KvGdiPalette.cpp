// Logical palettes and their realisation into the system palette of an 8-bit screen.
#include "platform/gdi/KvGdiObjects.h"

using namespace kvgdi;

// Copies the entries, so the caller's LOGPALETTE isn't needed afterwards. A null pointer, a
// version other than 0x300 or a count of 0 answers null, so no palette made here is empty.
HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0)
        return nullptr;
    auto p = std::make_unique<KvGdiPalette>();
    p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return Add(std::move(p));
}

// With a null buffer the full entry count comes back, and start and count are ignored.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    KvGdiPalette* p = Get<KvGdiPalette>(palette);
    if (!p)
        return 0;
    UINT n = (UINT)p->entries.size();
    if (!entries)
        return n;
    if (start >= n)
        return 0;
    // start is below n here, so n - start can't wrap, and even a huge count is cut: of 256
    // entries, start 250 and count 20 copy 6.
    if (count > n - start)
        count = n - start;
    std::memcpy(entries, p->entries.data() + start, count * sizeof(PALETTEENTRY));
    return count;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    KvGdiPalette* p = Get<KvGdiPalette>(palette);
    if (!p || !entries || p->stock)
        return 0;
    UINT n = (UINT)p->entries.size();
    if (start >= n)
        return 0;
    if (count > n - start)
        count = n - start;
    std::memcpy(p->entries.data() + start, entries, count * sizeof(PALETTEENTRY));
    // The system palette still has the old colours; with the flag left set, the next realisation
    // would place nothing.
    p->realized = false;
    return count;
}

// Linear search by squared RGB distance; peFlags take no part. For colour (10, 10, 10) an entry
// (0, 0, 0) scores 300 and (20, 10, 10) scores 100, so the second wins.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF colour)
{
    KvGdiPalette* p = Get<KvGdiPalette>(palette);
    if (!p || p->entries.empty())
        return CLR_INVALID;
    UINT best = 0;
    long bestDistance = -1;
    for (UINT i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        long dr = (long)e.peRed - GetRValue(colour);
        long dg = (long)e.peGreen - GetGValue(colour);
        long db = (long)e.peBlue - GetBValue(colour);
        long d = dr * dr + dg * dg + db * db;
        // A bestDistance of -1 means nothing has been compared yet; the strict < keeps the lowest
        // index on a tie.
        if (bestDistance < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

// Only notes the handle in the DC; the system palette stays as it is until RealizePalette. The
// third argument is ignored.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || !Get<KvGdiPalette>(palette))
        return nullptr;
    HPALETTE previous = d->palette;
    d->palette = palette;
    return previous;
}

BOOL AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries)
{
    KvGdiPalette* p = Get<KvGdiPalette>(palette);
    if (!p || !entries)
        return FALSE;
    const UINT n = (UINT)p->entries.size();
    bool changed = false;
    for (UINT i = 0; i < count && start + i < n; ++i) {
        PALETTEENTRY& e = p->entries[start + i];
        // A skipped entry still uses up its place in the caller's array.
        if (!(e.peFlags & PC_RESERVED))
            continue;
        e.peRed = entries[i].peRed;
        e.peGreen = entries[i].peGreen;
        e.peBlue = entries[i].peBlue;
        changed = true;
    }
    // The palette on show takes the new colours at once.
    if (changed && HoldsRealized(p)) {
        // RealizeInto places nothing for a palette realised last and unchanged since, so the flag
        // must be cleared first.
        p->realized = false;
        RealizeInto(palette);
    }
    return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ object)
{
    if (KvGdiPalette* p = Get<KvGdiPalette>(object)) {
        p->realized = false;
        return TRUE;
    }
    // A brush keeps nothing realised: its origin is the DC's, read when it paints.
    KvGdiObject* o = Find(object);
    return o && o->type == OBJ_BRUSH ? TRUE : FALSE;
}

UINT RealizePalette(HDC dc)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d)
        return GDI_ERROR;
    // Only a palette device has a system palette to fill.
    if (d->deviceBits > 8)
        return 0;
    return RealizeInto(d->palette);
}

UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* entries)
{
    KvGdiDC* d = GetDCObject(dc);
    if (!d || d->deviceBits > 8)
        return 0;
    const std::vector<PALETTEENTRY>& sys = SystemPalette();
    if (!entries)
        return (UINT)sys.size();
    if (start >= sys.size())
        return 0;
    if (count > sys.size() - start)
        count = (UINT)sys.size() - start;
    std::memcpy(entries, sys.data() + start, count * sizeof(PALETTEENTRY));
    return count;
}
