#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvVectorBrushProperties.h"

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvDXScreenSurfaces.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "KvGfxLib2/KvGfxDrawContextHost.h"
#include "KvGfxLib2/KvGfxSession.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxBrushAlpha.h"
#include "KvGfxLib2/KvGfxBrushAlphaEffect.h"
#include "KvGfxLib2/KvGfxBrushBumpMap.h"
#include "KvGfxLib2/KvGfxBrushColour.h"
#include "KvGfxLib2/KvGfxBrushGraduated.h"
#include "KvGfxLib2/KvGfxBrushTexture.h"
#include "KvGfxLib2/KvGfxFillAlpha.h"
#include "KvGfxLib2/KvGfxFillAlphaEffect.h"
#include "KvGfxLib2/KvGfxFillBumpMap.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxFillTexture.h"
#include "KvGfxLib2/KvGfxGradientMapper.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"

KV_DECLARE_GUID(CLSID_KvGfxTextureMapper2);
KV_DECLARE_GUID(CLSID_KvGfxGradientMapper);

KV_DEFINE_GUID(CLSID_KvGfxSession, 0xA0A3DB30, 0x966F, 0x4995, 0x8B, 0x8F, 0xCD, 0x20, 0x53, 0x1A, 0xD8, 0x0E);
KV_DEFINE_GUID(CLSID_KvGfxDrawContextHost, 0x8B0BF8D6, 0xF328, 0x41B5, 0x87, 0xE6, 0x34, 0x86, 0x46, 0x71, 0x3F, 0x45);
KV_DEFINE_GUID(CLSID_KvDXSurface, 0x0D5B0836, 0x4821, 0x4902, 0x8E, 0x80, 0x8D, 0xB5, 0xA3, 0x1C, 0x49, 0x1F);
KV_DEFINE_GUID(CLSID_KvDXOverlaySurface, 0x40FA5F8B, 0xF89F, 0x4895, 0x87, 0xEA, 0xEA, 0x03, 0x03, 0x37, 0x9F, 0x31);

namespace {

// The screen path's DirectDraw surfaces take the creation argument as their graphics session.
IKvUnknown* CreateDXSurface(LONG_PTR arg)
{
    KvDXSurface* s = new (std::nothrow) KvDXSurface(nullptr, reinterpret_cast<IKvGfxSession*>(arg));
    return s ? static_cast<IKvUnknown*>(s->Self()) : nullptr;
}

IKvUnknown* CreateDXOverlaySurface(LONG_PTR arg)
{
    KvDXOverlaySurface* s = new (std::nothrow) KvDXOverlaySurface(nullptr, reinterpret_cast<IKvGfxSession*>(arg));
    return s ? static_cast<IKvUnknown*>(s->Self()) : nullptr;
}

IKvUnknown* CreateDIBAlphaSurface(LONG_PTR)
{
    KvDIBAlphaSurface* s = new (std::nothrow) KvDIBAlphaSurface(nullptr, nullptr, true);
    return s ? static_cast<IKvUnknown*>(static_cast<IKvAlphaSurface*>(s)) : nullptr;
}

IKvUnknown* CreateDIBSurface(LONG_PTR arg)
{
    KvDIBSurface* s = new (std::nothrow) KvDIBSurface(nullptr, reinterpret_cast<IKvGfxSession*>(arg), true);
    return s ? static_cast<IKvUnknown*>(static_cast<IKvGfxSurface*>(s)) : nullptr;
}

IKvUnknown* CreateGfxDC(LONG_PTR arg)
{
    HDC dc = arg ? *reinterpret_cast<HDC*>(arg) : nullptr;
    KvGfxDC* object = new (std::nothrow) KvGfxDC(dc, nullptr, true);
    if (!object)
        return nullptr;
    IKvUnknown* unknown = nullptr;
    object->QueryInterface(IID_IKvUnknown, reinterpret_cast<void**>(&unknown));
    object->Release();
    return unknown;
}

KvLibraryEntryPoint* g_gfxLibrary = nullptr;

} // namespace

const KvClassTableEntry KvGfxClassTable[KvGfxClassCount + 1] = {
    {&CLSID_KvGfxSession, KvCreateGfxSession},
    {&CLSID_KvGfxDrawContextHost, KvCreateDrawContextHost},
    {&CLSID_KvDIBAlphaSurface, CreateDIBAlphaSurface},
    {&CLSID_KvDIBSurface, CreateDIBSurface},
    {&CLSID_KvDXSurface, CreateDXSurface},
    {&CLSID_KvDXOverlaySurface, CreateDXOverlaySurface},
    {&CLSID_KvGfxTextureMapper2, KvCreateClass<KvGfxTextureMapper2>},
    {&CLSID_KvGfxGradientMapper, KvCreateClass<KvGfxGradientMapper>},
    {&CLSID_KvGfxBrushColour, KvCreateClass<KvGfxBrushColour>},
    {&CLSID_KvGfxBrushAlpha, KvCreateClass<KvGfxBrushAlpha>},
    {&CLSID_KvGfxBrushGraduated, KvCreateClass<KvGfxBrushGraduated>},
    {&CLSID_KvGfxBrushTexture, KvCreateClass<KvGfxBrushTexture>},
    {&CLSID_KvGfxBrushBumpMap, KvCreateClass<KvGfxBrushBumpMap>},
    {&CLSID_KvGfxBrushAlphaEffect, KvCreateClass<KvGfxBrushAlphaEffect>},
    {&CLSID_KvGfxFillAlpha, KvCreateClass<KvGfxFillAlpha>},
    {&CLSID_KvGfxFillColour, KvCreateClass<KvGfxFillColour>},
    {&CLSID_KvGfxFillGraduated, KvCreateClass<KvGfxFillGraduated>},
    {&CLSID_KvGfxFillTexture, KvCreateClass<KvGfxFillTexture>},
    {&CLSID_KvGfxFillAlphaEffect, KvCreateClass<KvGfxFillAlphaEffect>},
    {&CLSID_KvGfxFillBumpMap, KvCreateClass<KvGfxFillBumpMap>},
    {&CLSID_KvGfxDC, CreateGfxDC},
    {nullptr, nullptr},
};

IKvLibraryEntryPoint* GetGfxLibraryEntryPoint()
{
    // The drawing classes listed in the vector library's table are built here.
    static const bool installed = (KvInstallVectorDrawingClasses(), true);
    (void)installed;
    return KvGetLibraryEntryPoint(g_gfxLibrary, KvGfxClassTable, -1);
}

IKvLibraryEntryPoint* KvGfxLibrary()
{
    return GetGfxLibraryEntryPoint();
}
