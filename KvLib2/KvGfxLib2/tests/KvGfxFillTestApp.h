// A registry with the graphics library and the shared polygon renderer, for fill and brush tests.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"
#include "KvApp/tests/KvTestRegistry.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"

class KvGfxFillTestApp {
public:
    KvGfxFillTestApp() : app(true)
    {
        KvAddTestLibrary(app, GetGfxLibraryEntryPoint);
        static const KvClassTableEntry renderer[] = {{&CLSID_KvPolygonRenderer, KvCreatePolygonRenderer},
                                                     {nullptr, nullptr}};
        auto* library = new KvLibraryEntryPoint(renderer, -1);
        app.AddLibrary(library);
        library->Release();
    }
    KvStandaloneApp app;
};
