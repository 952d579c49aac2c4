// What the headline tests share: a registry with the libraries the plug-in draws through, and a
// host with the answers of a plug-in at its default settings that a test changes where it needs.
#pragma once

#include "KvApp/tests/KvTestRegistry.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvText/KvDrawLibrary.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/headline/KvPSHeadlineHost.h"
#include "plugin/headline/KvPSTransformedPolygon.h"

// Registers the graphics, draw (its polygon renderers fill every brush) and vector (polygons)
// libraries.
inline void KvPSRegisterDrawingLibraries(KvApp& app)
{
    for (KvLibraryEntry entry : {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetVectorLibraryEntryPoint})
        KvAddTestLibrary(app, entry);
}

// A registry with those libraries.
struct KvPSDrawingRegistry : KvTestRegistry {
    KvPSDrawingRegistry()
        : KvTestRegistry({GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetVectorLibraryEntryPoint})
    {
    }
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
    KvString GetCustomImageFolder() override { return KvString(); }
};
