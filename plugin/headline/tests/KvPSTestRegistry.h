// What the headline tests share: a registry with the libraries the plug-in draws through, and a
// host with the answers of a plug-in at its default settings that a test changes where it needs.
#pragma once

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvText/KvDrawLibrary.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/headline/KvPSHeadlineHost.h"
#include "plugin/headline/KvPSTransformedPolygon.h"

// Registers the graphics, draw (its polygon renderers fill every brush) and vector (polygons)
// libraries. Each module keeps its library's first reference; later calls hand out one each.
inline void KvPSRegisterDrawingLibraries(KvApp& app)
{
    static int handedOut = 0;
    for (IKvLibraryEntryPoint* (*entry)() : {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetVectorLibraryEntryPoint}) {
        IKvLibraryEntryPoint* library = entry();
        app.AddLibrary(library);
        if (handedOut)
            library->Release();
    }
    ++handedOut;
}

// An attached registry with those libraries, shut down at the end of the scope.
struct KvPSDrawingRegistry {
    KvPSDrawingRegistry() : app(true) { KvPSRegisterDrawingLibraries(app); }
    ~KvPSDrawingRegistry() { app.Shutdown(); }
    KvStandaloneApp app;
};

// A centred headline of one box letter: an inside and edges known exactly.
inline KvInterfacePtr<KvPSTransformedPolygonGroup> KvPSBoxHeadline(const KvFloatRect& r)
{
    struct Group : KvPSTransformedPolygonGroup {};
    KvInterfacePtr<KvPSTransformedPolygonGroup> g(new Group);
    KvInterfacePtr<IKvPolygon> p(new KvPolygon);
    p->AddRectangle(r, false);
    KvPSTransformedPolygon* letter = new KvPSTransformedPolygon;
    letter->SetPolygon(p, KvFloatPoint());
    g->Add(letter);
    letter->Release();
    g->Update();
    return g;
}

struct KvPSTestHost : KvPSHeadlineHost {
    bool GetCustomStretch() override { return false; }
    bool GetCustomInvert() override { return false; }
    KvPSPenStylePtr FindStyle(const char*) override { return nullptr; }
    KvPSPenStylePtr GetStyle(const LONG&) override { return nullptr; }
    KvRect GetSelectionBounds() override { return KvRect(0, 0, 0, 0); }
    bool IsRenderingForHost() override { return false; }
    void UpdateProgress(LONG, LONG) override {}
    void SetProgressRange(LONG, LONG) override {}
    void SetProgressPos(LONG) override {}
    KvString GetModuleFolder() override { return KvString("./"); }
};
