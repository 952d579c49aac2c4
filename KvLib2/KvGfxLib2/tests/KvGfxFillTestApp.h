// A registry with the graphics library and the shared polygon renderer, for fill and brush tests.
#pragma once

#include "KvApp/KvLibraryEntryPoint.h"
#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"

class KvGfxFillTestApp {
public:
    KvGfxFillTestApp() : app(true)
    {
        // The module keeps the library's creation reference; later calls hand out one each.
        IKvLibraryEntryPoint* gfx = GetGfxLibraryEntryPoint();
        app.AddLibrary(gfx);
        if (s_handedOut++)
            gfx->Release();
        static const KvClassTableEntry renderer[] = {{&CLSID_KvPolygonRenderer, KvCreatePolygonRenderer},
                                                     {nullptr, nullptr}};
        auto* library = new KvLibraryEntryPoint(renderer, -1);
        app.AddLibrary(library);
        library->Release();
    }
    KvStandaloneApp app;

private:
    static inline int s_handedOut = 0;
};
