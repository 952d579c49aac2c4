// The graphics library's class table and entry function.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"

KV_DECLARE_GUID(CLSID_KvGfxSession);
KV_DECLARE_GUID(CLSID_KvGfxDrawContextHost);
KV_DECLARE_GUID(CLSID_KvDXSurface);
KV_DECLARE_GUID(CLSID_KvDXOverlaySurface);

enum { KvGfxClassCount = 21 };
extern const KvClassTableEntry KvGfxClassTable[KvGfxClassCount + 1];

// The library object: made on the first call (which hands over the creation reference); later
// calls add a reference to the same object.
IKvLibraryEntryPoint* GetGfxLibraryEntryPoint();
IKvLibraryEntryPoint* KvGfxLibrary();
