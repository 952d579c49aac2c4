// The screen presentation's class table and entry function: the graphics session, hosted draw
// contexts and the DirectDraw surfaces. A registry that draws on the screen adds this library
// beside the raster library (KvGfxLibrary.h); the class IDs are the ones callers have always used.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"

KV_DECLARE_GUID(CLSID_KvGfxSession);
KV_DECLARE_GUID(CLSID_KvGfxDrawContextHost);
KV_DECLARE_GUID(CLSID_KvDXSurface);
KV_DECLARE_GUID(CLSID_KvDXOverlaySurface);

enum { KvGfxScreenClassCount = 4 };
extern const KvClassTableEntry KvGfxScreenClassTable[KvGfxScreenClassCount + 1];

// The library object: made on the first call (which hands over the creation reference); later
// calls add a reference to the same object.
IKvLibraryEntryPoint* GetGfxScreenLibraryEntryPoint();
