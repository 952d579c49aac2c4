/*
 * Supplies the table that maps the four class IDs of the screen presentation to the functions that
 * create their objects, and the entry point that publishes it. A creator gets one LONG_PTR; the
 * two DirectDraw surface creators read it as a graphics session pointer, so a caller has to pass
 * one for those classes. The library object is kept in one pointer for the whole process.
 */
#include "KvGfxScreen/KvGfxScreenLibrary.h"

#include "KvGfxScreen/KvDXScreenSurfaces.h"
#include "KvGfxScreen/KvGfxDrawContextHost.h"
#include "KvGfxScreen/KvGfxSession.h"

KV_DEFINE_GUID(CLSID_KvGfxSession, 0xA0A3DB30, 0x966F, 0x4995, 0x8B, 0x8F, 0xCD, 0x20, 0x53, 0x1A, 0xD8, 0x0E);
KV_DEFINE_GUID(CLSID_KvGfxDrawContextHost, 0x8B0BF8D6, 0xF328, 0x41B5, 0x87, 0xE6, 0x34, 0x86, 0x46, 0x71, 0x3F, 0x45);
KV_DEFINE_GUID(CLSID_KvDXSurface, 0x0D5B0836, 0x4821, 0x4902, 0x8E, 0x80, 0x8D, 0xB5, 0xA3, 0x1C, 0x49, 0x1F);
KV_DEFINE_GUID(CLSID_KvDXOverlaySurface, 0x40FA5F8B, 0xF89F, 0x4895, 0x87, 0xEA, 0xEA, 0x03, 0x03, 0x37, 0x9F, 0x31);
KV_DEFINE_GUID(IID_IKvGfxSession, 0x654A2068, 0x8F51, 0x47CA, 0xA4, 0x5F, 0xC4, 0xA5, 0x65, 0x2F, 0x06, 0x84);
KV_DEFINE_GUID(IID_IKvDXSurface, 0xC8B4571B, 0x0AB8, 0x4095, 0xBA, 0x7F, 0xBF, 0xCF, 0x9B, 0xD9, 0xB4, 0xBF);

namespace {

// The DirectDraw surfaces take the creation argument as their graphics session.
IKvUnknown* CreateDXSurface(LONG_PTR arg)
{
    // A failed allocation comes back as null, not as an exception.
    KvDXSurface* s = new (std::nothrow) KvDXSurface(nullptr, reinterpret_cast<IKvGfxSession*>(arg));
    return s ? static_cast<IKvUnknown*>(s->Self()) : nullptr;
}

IKvUnknown* CreateDXOverlaySurface(LONG_PTR arg)
{
    KvDXOverlaySurface* s = new (std::nothrow) KvDXOverlaySurface(nullptr, reinterpret_cast<IKvGfxSession*>(arg));
    return s ? static_cast<IKvUnknown*>(s->Self()) : nullptr;
}

KvLibraryEntryPoint* g_screenLibrary = nullptr;

} // namespace

// The null row is the extra element beyond KvGfxScreenClassCount; a new class needs its row before
// it and a higher count.
const KvClassTableEntry KvGfxScreenClassTable[KvGfxScreenClassCount + 1] = {
    {&CLSID_KvGfxSession, KvCreateGfxSession},
    {&CLSID_KvGfxDrawContextHost, KvCreateDrawContextHost},
    {&CLSID_KvDXSurface, CreateDXSurface},
    {&CLSID_KvDXOverlaySurface, CreateDXOverlaySurface},
    {nullptr, nullptr},
};

IKvLibraryEntryPoint* GetGfxScreenLibraryEntryPoint()
{
    return KvGetLibraryEntryPoint(g_screenLibrary, KvGfxScreenClassTable, -1);
}
