#include "KvText/KvDrawLibrary.h"

#include "KvText/KvDraw.h"
#include "KvVector/KvPolygonHitTest.h"
#include "KvVector/KvPolygonRenderGDI.h"
#include "KvVector/KvPolygonRenderIntersect.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"

#include <utility>

KV_DEFINE_GUID(CLSID_KvDraw, 0xCA583AC1, 0x03EB, 0x46FF, 0x9E, 0x95, 0x24, 0x1B, 0xD7, 0x75, 0xA5, 0xEF);

namespace {

// The shared reference, released at module exit, once. A plain pointer, set up before any code
// runs: the plug-in's application object asks for its drawing object while the module's static
// objects are still being made, and a holder constructed after that would wipe the reference.
constinit IKvUnknown* g_sharedDraw = nullptr;
struct SharedDrawRelease {
    ~SharedDrawRelease() { KvDrawLibraryReleaseSharedDraw(); }
} g_sharedDrawRelease;

const KvClassTableEntry kDrawClassTable[] = {
    {&CLSID_KvDraw, KvCreateDraw},
    {&CLSID_KvPolygonRenderer, KvCreatePolygonRenderer},
    {&CLSID_KvPolygonRenderStrips, KvCreatePolygonRenderStrips},
    {&CLSID_KvPolygonRenderIntersect, KvCreatePolygonRenderIntersect},
    {&CLSID_KvPolygonRenderGDI, KvCreateClass<KvPolygonRenderGDI>},
    {&CLSID_KvPolygonRenderHitTest, KvCreateClass<KvPolygonRenderHitTest>},
    {nullptr, nullptr},
};

KvLibraryEntryPoint* g_drawLibrary = nullptr;

}  // namespace

IKvUnknown* KvCreateDraw(LONG_PTR arg)
{
    const bool fresh = arg ? *reinterpret_cast<const BYTE*>(arg) != 0 : false;
    if (g_sharedDraw && !fresh) {
        g_sharedDraw->AddRef();
        return g_sharedDraw;
    }
    KvDraw* draw = new KvDraw;
    IKvUnknown* unknown = static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(draw));
    if (!g_sharedDraw) {
        unknown->AddRef();  // the shared reference
        g_sharedDraw = unknown;
    }
    return unknown;  // the construction reference goes to the caller
}

void KvDrawLibraryReleaseSharedDraw()
{
    if (IKvUnknown* shared = std::exchange(g_sharedDraw, nullptr))
        shared->Release();
}

IKvLibraryEntryPoint* GetDrawLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_drawLibrary, kDrawClassTable, -1);
}
