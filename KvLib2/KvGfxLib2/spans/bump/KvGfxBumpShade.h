// Relief shading of an already painted rectangle by an 8-bit height plane: each pixel is
// lightened above the middle height 128 and darkened below it, by the fill's strength.
#pragma once

#include "KvGfxLib2/spans/core/KvGfxPixelFormat.h"
#include "KvUtil2/KvRect.h"

struct KvGfxBumpShadeParams {
    KvGfxSurfaceDib* heightMap = nullptr;    // 8-bit plane
    KvGfxSurfaceDib* destination = nullptr;  // the colour surface shaded
    KvRect source;           // left and top: the height position of the rectangle's top-left
    KvRect destinationRect;  // right and bottom exclusive
    float strength = 0.0f;
};

typedef void (*KvGfxBumpShadeRoutine)(const KvGfxBumpShadeParams* params);

// ROUTINE(name, format, processor)
#define KV_GFX_BUMP_SHADE_ROUTINES(ROUTINE) \
    ROUTINE(BumpShade555X87, Pixel555, X87) \
    ROUTINE(BumpShade565X87, Pixel565, X87) \
    ROUTINE(BumpShade24X87,  Pixel24,  X87) \
    ROUTINE(BumpShade32X87,  Pixel32,  X87) \
    ROUTINE(BumpShade24MMX,  Pixel24,  MMX) \
    ROUTINE(BumpShade32MMX,  Pixel32,  MMX)

#define KV_GFX_DECLARE_BUMP_SHADE(name, format, cpu) void name(const KvGfxBumpShadeParams* params);
KV_GFX_BUMP_SHADE_ROUTINES(KV_GFX_DECLARE_BUMP_SHADE)
#undef KV_GFX_DECLARE_BUMP_SHADE
