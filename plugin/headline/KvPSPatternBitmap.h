// Texture and blend-pattern bitmaps as 8-bit surfaces over a layer's rectangle, stretched or
// tiled; the custom image (KvPSCustomImageId) comes from "Texture.bmp" in the folder the headline
// host names for it.
#pragma once

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvUtil2/KvRect.h"

#include <string>

// A new 8-bit surface filled from the bitmap laid out over rect, or empty when the bitmap cannot be
// had. With part, the surface covers only the part of rect within it (empty when none is), its
// pixels those a surface over the whole of rect has there: a fill that reads a few letters' boxes
// needs no pattern over the whole layer. For the custom image the user's "Custom Stretch" choice
// replaces stretch.
KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternBitmap(LONG id, bool stretch, const KvRect* rect, bool invert,
                                                    const KvRect* part = nullptr);
// The same from the module's bitmap resource of the id alone: no custom-image file, no inversion.
KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternResource(LONG id, bool stretch, const KvRect* rect);

// The custom image's file in the folder the headline host names for it (the dialog's Browse
// writes it there).
constexpr char KvPSCustomImageFile[] = "Texture.bmp";
