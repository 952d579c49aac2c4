// The graphics library's class table and entry function: surfaces, alpha planes, device contexts,
// fills, brushes and mappers. The screen presentation's classes are in KvGfxScreen's own table
// (KvGfxScreenLibrary.h).
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"

enum { KvGfxClassCount = 17 };
extern const KvClassTableEntry KvGfxClassTable[KvGfxClassCount + 1];

// The library object: made on the first call (which hands over the creation reference); later
// calls add a reference to the same object.
IKvLibraryEntryPoint* GetGfxLibraryEntryPoint();
IKvLibraryEntryPoint* KvGfxLibrary();
