// One tile of the final render: a 24-bit surface with an alpha plane over the tile's area (image
// coordinates), loaded from the host's output buffer, drawn over by the composed headline and
// stored back. Host pixels come red first in all four pixel formats; 3-byte formats have no
// transparency (alpha 255 in, nothing out), 4-byte ones carry it in their fourth byte.
#pragma once

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvUtil2/KvRect.h"
#include "plugin/framework/KvPSPixelBuffer.h"

// A 24-bit surface with an alpha plane over the area, made through the registry; null when the
// registry cannot make it or its storage cannot be had.
KvInterfacePtr<IKvGfxSurface> KvPSCreateTileSurface(const KvRect& area);

// Destroys a tile-sized surface when the render of its tile ends, also when it ends by a throw.
struct KvPSTileSurfaceGuard {
    IKvGfxSurface* surface = nullptr;
    KvPSTileSurfaceGuard() = default;
    explicit KvPSTileSurfaceGuard(IKvGfxSurface* s) : surface(s) {}
    KvPSTileSurfaceGuard(const KvPSTileSurfaceGuard&) = delete;
    KvPSTileSurfaceGuard& operator=(const KvPSTileSurfaceGuard&) = delete;
    ~KvPSTileSurfaceGuard()
    {
        if (surface)
            surface->Destroy();
    }
};

// Clears both planes of the surface over the area to zero, as a new surface starts; false when
// its pixels cannot be had.
bool KvPSClearTile(IKvGfxSurface* tile, const KvRect& area);

// The buffer's pixels into the surface, and back. Formats other than the four pixel formats
// leave both as they are.
void KvPSLoadTile(IKvGfxSurface* tile, const KvPSPixelBuffer& buffer, const KvRect& area);
void KvPSStoreTile(IKvGfxSurface* tile, KvPSPixelBuffer& buffer, const KvRect& area);
// The same on pixels already lent: a colour record of 24 bits and an alpha record of 8 over the
// area. They touch nothing but the pixels, so tiles of their own may be done on several threads.
void KvPSLoadTilePixels(const KvGfxSurfaceDib& colour, const KvGfxSurfaceDib& alpha, const KvPSPixelBuffer& buffer,
                        const KvRect& area);
void KvPSStoreTilePixels(const KvGfxSurfaceDib& colour, const KvGfxSurfaceDib& alpha, KvPSPixelBuffer& buffer,
                         const KvRect& area);

// True when some pixel of the image over the area is not fully transparent: elsewhere drawing it
// changes nothing.
bool KvPSShowsAnything(IKvGfxSurface* image, const KvRect& area);

// Draws the image's part over the area onto the tile, colour through the image's alpha.
void KvPSComposeOnto(IKvGfxSurface* image, IKvGfxSurface* tile, const KvRect& area);

// A tile-sized copy of the image whose alpha is multiplied by the mask ((a x m) >> 8, so full
// alpha under a full mask gives 254); null when the copy cannot be made.
KvInterfacePtr<IKvGfxSurface> KvPSMaskedCopy(IKvGfxSurface* image, const KvPSPixelBuffer& mask, const KvRect& area);
