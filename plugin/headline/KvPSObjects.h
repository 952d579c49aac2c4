// Creating and querying the library's objects for the headline code: by class ID through the
// thread's registry, an empty holder when there is none or the class is missing.
#pragma once

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

template <class T>
KvInterfacePtr<T> KvPSCreate(const GUID& clsid, const GUID& iid)
{
    KvInterfacePtr<T> p;
    KvApp* app = KvGetApp();
    if (app && !app->CreateInstance(clsid, iid, &p, 0))
        p.Release();
    return p;
}

template <class T>
KvInterfacePtr<T> KvPSQuery(IKvUnknown* object, const GUID& iid)
{
    KvInterfacePtr<T> p;
    if (object && !object->QueryInterface(iid, &p))
        p.Release();
    return p;
}

// A device-independent surface over rect with the given depth; with an alpha plane when
// withAlpha. Empty when the rectangle holds no pixel or the surface cannot be made.
KvInterfacePtr<IKvGfxSurface> KvPSCreateSurface(const KvRect& rect, int bitCount, bool withAlpha);

// Takes the page faults of a new surface's colour and alpha planes now, whatever its size, on the
// calling thread and any free workers: for a thread that would otherwise wait while others draw,
// so that what is drawn into the surface later pays none.
void KvPSTouchSurface(IKvGfxSurface* surface, int bitCount);
