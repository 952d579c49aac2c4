/*
 * Lets the rest of the program create graphics objects by class identifier. Each table row pairs
 * an identifier with a function that takes one LONG_PTR argument and returns the new object as
 * IKvUnknown. Most classes use the KvCreateClass template; the surfaces and the device context
 * have their own functions because their constructors take arguments.
 */
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvVectorBrushProperties.h"

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDC.h"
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

namespace {

IKvUnknown* CreateDIBAlphaSurface(LONG_PTR)
{
    // With nothrow, running out of memory yields null for the caller to test instead of an
    // exception.
    KvDIBAlphaSurface* s = new (std::nothrow) KvDIBAlphaSurface(nullptr, nullptr, true);
    return s ? static_cast<IKvUnknown*>(static_cast<IKvAlphaSurface*>(s)) : nullptr;
}

// A DIB surface takes the creation argument, when it is not 0, as the session whose display it
// matches (an IKvGfxSurfaceSession).
IKvUnknown* CreateDIBSurface(LONG_PTR arg)
{
    KvDIBSurface* s = new (std::nothrow) KvDIBSurface(nullptr, reinterpret_cast<IKvGfxSurfaceSession*>(arg), true);
    return s ? static_cast<IKvUnknown*>(static_cast<IKvGfxSurface*>(s)) : nullptr;
}

IKvUnknown* CreateGfxDC(LONG_PTR arg)
{
    // The argument is the address of an HDC, not the handle itself, and must be readable during
    // the call; 0 gives an object with no handle.
    HDC dc = arg ? *reinterpret_cast<HDC*>(arg) : nullptr;
    KvGfxDC* object = new (std::nothrow) KvGfxDC(dc, nullptr, true);
    if (!object)
        return nullptr;
    IKvUnknown* unknown = nullptr;
    // The query takes the caller's reference and the Release after it drops the one from creation,
    // so one is left. If the query fails, Release frees the object and null is returned.
    object->QueryInterface(IID_IKvUnknown, reinterpret_cast<void**>(&unknown));
    object->Release();
    return unknown;
}

// Keeps the one library object between calls.
KvLibraryEntryPoint* g_gfxLibrary = nullptr;

} // namespace

// Sized by KvGfxClassCount plus the null row that ends the table, so adding a class without
// raising the count does not compile.
const KvClassTableEntry KvGfxClassTable[KvGfxClassCount + 1] = {
    {&CLSID_KvDIBAlphaSurface, CreateDIBAlphaSurface},
    {&CLSID_KvDIBSurface, CreateDIBSurface},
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

// The static's initialiser runs once, before the first entry point is handed out, so the vector
// drawing classes are installed by the time a caller can create one.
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
