#include "KvText/KvDrawLibrary.h"

#include "KvText/KvDraw.h"
#include "KvVector/KvPolygonHitTest.h"
#include "KvVector/KvPolygonRenderGDI.h"
#include "KvVector/KvPolygonRenderIntersect.h"
#include "KvVector/KvPolygonRenderStrips.h"
#include "KvGfxLib2/KvGfxPolygonRenderer.h"

KV_DEFINE_GUID(CLSID_KvDraw, 0xCA583AC1, 0x03EB, 0x46FF, 0x9E, 0x95, 0x24, 0x1B, 0xD7, 0x75, 0xA5, 0xEF);

namespace {

// Released at module exit through the holder's destructor, once.
KvInterfacePtr<IKvUnknown> g_sharedDraw;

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
        return g_sharedDraw.Get();
    }
    KvDraw* draw = new KvDraw;
    IKvUnknown* unknown = static_cast<IKvUnknown*>(static_cast<IKvDrawText*>(draw));
    if (!g_sharedDraw)
        g_sharedDraw = unknown;  // adds the shared reference
    return unknown;              // the construction reference goes to the caller
}

void KvDrawLibraryReleaseSharedDraw()
{
    g_sharedDraw.Release();
}

IKvLibraryEntryPoint* GetDrawLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_drawLibrary, kDrawClassTable, -1);
}
