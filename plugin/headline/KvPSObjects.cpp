#include "KvPSObjects.h"

#include "KvGfxLib2/KvDIBSurface.h"

KvInterfacePtr<IKvGfxSurface> KvPSCreateSurface(const KvRect& rect, int bitCount, bool withAlpha)
{
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return KvInterfacePtr<IKvGfxSurface>();
    KvInterfacePtr<IKvGfxSurface> surface = KvPSCreate<IKvGfxSurface>(CLSID_KvDIBSurface, IID_IKvGfxSurface);
    if (!surface)
        return surface;
    if (withAlpha)
        surface->SetAlphaMode(1);
    KvInterfacePtr<IKvDIBSurface> dib = KvPSQuery<IKvDIBSurface>(surface, IID_IKvDIBSurface);
    if (!dib || !dib->Create(rect, bitCount))
        surface.Release();
    return surface;
}
