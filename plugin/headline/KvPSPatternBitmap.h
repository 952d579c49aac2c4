// Texture and blend-pattern bitmaps as 8-bit surfaces over a layer's rectangle, stretched or
// tiled; the custom image (KvPSCustomImageId) comes from "Texture.bmp".
#pragma once

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvUtil2/KvRect.h"

#include <string>

// A new 8-bit surface over rect filled from the bitmap, or empty when the bitmap cannot be had.
// For the custom image the user's "Custom Stretch" choice replaces stretch.
KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternBitmap(LONG id, bool stretch, const KvRect* rect, bool invert);
// The same from the module's bitmap resource of the id alone: no custom-image file, no inversion.
KvInterfacePtr<IKvGfxSurface> KvPSLoadPatternResource(LONG id, bool stretch, const KvRect* rect);

// The folder of the custom image "Texture.bmp", ending in '/': the plug-in's own, or the user's
// data folder ($XDG_DATA_HOME/lumvero/) when the user may not write beside the plug-in.
std::string KvPSCustomImageFolder();
