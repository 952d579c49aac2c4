/*
 * Moves tile pixels between the host's buffer and a surface that keeps colour and alpha in
 * separate planes, and draws images over such a tile. Loading swaps red and blue and splits off
 * alpha, composing blits an image onto the tile, and storing reverses the load. Surfaces work in
 * image coordinates while buffer rows count from the tile's top, so the pixel loops subtract
 * area.top for the buffer alone. Pixels are reached only through locks, and a lock that fails
 * leaves the pixels as they were.
 */
#include "plugin/app/KvPSHostTile.h"

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

#include <cstring>

namespace {

// Relies on the four pixel formats lying next to each other in the enum, from HostRGB to
// ImageRGBA; a value added between them would be taken for a pixel format.
bool IsPixelFormat(const KvPSPixelBuffer& b)
{
    return b.format >= KvPSPixelBuffer::HostRGB && b.format <= KvPSPixelBuffer::ImageRGBA;
}

bool HasTransparency(const KvPSPixelBuffer& b)
{
    return b.format == KvPSPixelBuffer::HostRGBA || b.format == KvPSPixelBuffer::ImageRGBA;
}

// Both planes of the tile locked over the area.
struct TileLock {
    // The tile must not be null, since its alpha surface is asked for before any check. Both locks
    // end with this object.
    TileLock(IKvGfxSurface* tile, const KvRect& area, KvGfxAccess access)
        : colour(tile, area, access), alpha(tile->GetAlphaSurface().Get(), area, access)
    {
    }
    bool Ok() const { return colour.Get() && alpha.Get(); }
    KvGfxSurfaceDibLock colour;
    KvGfxSurfaceLock alpha;
};

}  // namespace

KvInterfacePtr<IKvGfxSurface> KvPSCreateTileSurface(const KvRect& area)
{
    KvApp* app = KvGetApp();
    KvInterfacePtr<IKvDIBSurface> dib;
    if (!app || !app->CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib) || !dib)
        return KvInterfacePtr<IKvGfxSurface>();
    KvInterfacePtr<IKvGfxSurface> surface;
    if (!dib->QueryInterface(IID_IKvGfxSurface, &surface) || !surface)
        return KvInterfacePtr<IKvGfxSurface>();
    // The alpha mode is set before Create makes the storage, and the plane is looked for only
    // afterwards, so a surface that is returned has one.
    surface->SetAlphaMode(1);
    if (!dib->Create(area, 24) || !surface->GetAlphaSurface())
        return KvInterfacePtr<IKvGfxSurface>();
    return surface;
}

bool KvPSClearTile(IKvGfxSurface* tile, const KvRect& area)
{
    TileLock lock(tile, area, KvGfxAccess::ReadWrite);
    if (!lock.Ok())
        return false;
    const size_t width = (size_t)area.Width();
    for (LONG y = area.top; y < area.bottom; ++y) {
        // Cleared row by row through GetPixelAddress, so nothing is assumed about the distance
        // between rows or their direction.
        std::memset(lock.colour.Get()->GetPixelAddress(area.left, y), 0, width * 3);
        std::memset(lock.alpha.Get()->GetPixelAddress(area.left, y), 0, width);
    }
    return true;
}

void KvPSLoadTilePixels(const KvGfxSurfaceDib& colour, const KvGfxSurfaceDib& alpha, const KvPSPixelBuffer& buffer,
                        const KvRect& area)
{
    // Needed before the step is chosen: HasTransparency is false for other formats too, and they
    // would be read as three bytes a pixel.
    if (!IsPixelFormat(buffer))
        return;
    const bool four = HasTransparency(buffer);
    const LONG step = four ? 4 : 3;
    for (LONG y = area.top; y < area.bottom; ++y) {
        // With area.top at 256, image row 300 is read from buffer row 44.
        const BYTE* s = buffer.Row(y - area.top);
        BYTE* c = colour.GetPixelAddress(area.left, y);
        BYTE* a = alpha.GetPixelAddress(area.left, y);
        for (LONG x = area.left; x < area.right; ++x, s += step, c += 3, ++a) {
            // The host's red, green, blue becomes blue, green, red in the 24-bit plane.
            c[0] = s[2];
            c[1] = s[1];
            c[2] = s[0];
            *a = four ? s[3] : 255;
        }
    }
}

void KvPSStoreTilePixels(const KvGfxSurfaceDib& colour, const KvGfxSurfaceDib& alpha, KvPSPixelBuffer& buffer,
                         const KvRect& area)
{
    if (!IsPixelFormat(buffer))
        return;
    const bool four = HasTransparency(buffer);
    const LONG step = four ? 4 : 3;
    for (LONG y = area.top; y < area.bottom; ++y) {
        BYTE* d = buffer.Row(y - area.top);
        const BYTE* c = colour.GetPixelAddress(area.left, y);
        const BYTE* a = alpha.GetPixelAddress(area.left, y);
        for (LONG x = area.left; x < area.right; ++x, d += step, c += 3, ++a) {
            d[0] = c[2];
            d[1] = c[1];
            d[2] = c[0];
            // A 3-byte buffer has no place for alpha; a fourth byte would overwrite the next
            // pixel's red.
            if (four)
                d[3] = *a;
        }
    }
}

void KvPSLoadTile(IKvGfxSurface* tile, const KvPSPixelBuffer& buffer, const KvRect& area)
{
    if (!IsPixelFormat(buffer))
        return;
    TileLock lock(tile, area, KvGfxAccess::ReadWrite);
    if (lock.Ok())
        KvPSLoadTilePixels(*lock.colour.Get(), *lock.alpha.Get(), buffer, area);
}

void KvPSStoreTile(IKvGfxSurface* tile, KvPSPixelBuffer& buffer, const KvRect& area)
{
    if (!IsPixelFormat(buffer))
        return;
    TileLock lock(tile, area, KvGfxAccess::ReadOnly);
    if (lock.Ok())
        KvPSStoreTilePixels(*lock.colour.Get(), *lock.alpha.Get(), buffer, area);
}

bool KvPSShowsAnything(IKvGfxSurface* image, const KvRect& area)
{
    if (!image)
        return false;
    KvInterfacePtr<IKvAlphaSurface> alpha = image->GetAlphaSurface();
    const KvRect* bounds = image->GetRect();
    if (!alpha || !bounds)
        return true;  // without a plane the image is opaque wherever it lies
    KvRect part = area;
    // An area that misses the image, or only touches its edge, has no pixel to show.
    if (!part.Intersect(*bounds) || part.right <= part.left || part.bottom <= part.top)
        return false;
    KvGfxSurfaceLock lock(alpha.Get(), part, KvGfxAccess::ReadOnly);
    // When the alpha cannot be read the answer is yes, so that a caller draws needlessly rather
    // than leaving out something visible.
    if (!lock.Get())
        return true;
    for (LONG y = part.top; y < part.bottom; ++y) {
        const BYTE* a = lock.Get()->GetPixelAddress(part.left, y);
        for (LONG x = part.left; x < part.right; ++x)
            if (*a++)
                return true;
    }
    return false;
}

void KvPSComposeOnto(IKvGfxSurface* image, IKvGfxSurface* tile, const KvRect& area)
{
    if (!image || !tile)
        return;
    KvInterfacePtr<IKvGfxDrawTarget> target;
    if (!tile->QueryInterface(IID_IKvGfxDrawTarget, &target) || !target)
        return;
    // Keeps the drawing inside the area.
    KvGfxRegion clip(area);
    image->BlitAt(target.Get(), &area, KvPoint(0, 0), &clip, 255, 0);
}

KvInterfacePtr<IKvGfxSurface> KvPSMaskedCopy(IKvGfxSurface* image, const KvPSPixelBuffer& mask, const KvRect& area)
{
    KvInterfacePtr<IKvGfxSurface> copy = KvPSCreateTileSurface(area);
    if (!copy)
        return copy;
    // The new plane starts clear: the copy is the image's own pixels and alpha over the area.
    copy->GetAlphaSurface()->FillRect(area, 0);
    // Drawn before the alpha is locked for the mask. A null image draws nothing, so the copy then
    // comes back wholly transparent, not null.
    KvPSComposeOnto(image, copy.Get(), area);
    KvGfxSurfaceLock alpha(copy->GetAlphaSurface().Get(), area, KvGfxAccess::ReadWrite);
    if (!alpha.Get())
        return KvInterfacePtr<IKvGfxSurface>();
    // The mask is read as one byte a pixel whatever its format says, its first row lying at
    // area.top. Alpha 128 under mask 128 gives 16384 >> 8 = 64, and alpha 1 drops to 0 even under
    // a mask of 255.
    for (LONG y = area.top; y < area.bottom; ++y) {
        const BYTE* m = mask.Row(y - area.top);
        BYTE* a = alpha.Get()->GetPixelAddress(area.left, y);
        for (LONG x = area.left; x < area.right; ++x, ++a, ++m)
            *a = (BYTE)((*a * *m) >> 8);
    }
    return copy;
}
