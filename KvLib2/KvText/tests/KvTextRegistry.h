// A registry with the graphics, draw and text libraries, attached to the calling thread, and the
// font manager of that thread on a started KvDraw.
#pragma once

#include "KvApp/tests/KvTestRegistry.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvTextFontMan.h"
#include "KvText/KvTextLibrary.h"
#include "KvTextTestSupport.h"

class KvTextRegistry {
public:
    KvTextRegistry() : app(true)
    {
        for (KvLibraryEntry entry : {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetTextLibraryEntryPoint})
            KvAddTestLibrary(app, entry);
        draw = new KvDraw;
        const LONG setting = 65000;
        draw->InitEngineEx(setting, nullptr);
        IKvTextFontMan* m = nullptr;
        app.GetSingleton(CLSID_KvTextFontMan, IID_IKvTextFontMan, reinterpret_cast<void**>(&m),
                         reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(draw))), true);
        man.Attach(m);
    }
    ~KvTextRegistry()
    {
        man.Release();
        app.Shutdown();
        draw->Release();
    }
    KvTextFontMan* manager() { return dynamic_cast<KvTextFontMan*>(man.Get()); }

    KvStandaloneApp app;
    KvDraw* draw;
    KvInterfacePtr<IKvTextFontMan> man;
};
