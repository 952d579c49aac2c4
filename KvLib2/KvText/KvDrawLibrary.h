// The draw library: the class table of the engine adapter and of the polygon renderers, and
// the module's shared KvDraw (the first one made; later requests that do not ask for a fresh
// one receive it again).
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"

IKvLibraryEntryPoint* GetDrawLibraryEntryPoint();

// The creator of CLSID_KvDraw: the argument points to a byte that asks for a fresh object, or
// is null.
IKvUnknown* KvCreateDraw(LONG_PTR arg);

// Lets go of the shared KvDraw (IKvDraw::DestroyEngine calls it).
void KvDrawLibraryReleaseSharedDraw();
