#include "KvPSObjects.h"

#include <algorithm>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvUtil2/KvWorkers.h"

namespace {

// A new surface is zero, and each of its pages costs a fault, with the system's zeroing, where it
// is first written. A large one has those faults taken in bands over the worker threads before
// the drawing, which writes it from one thread, reaches it: each band stores a zero (what the
// byte holds already) in every page of its own rows.
// Below this starting the workers costs more than the faults they would share.
constexpr size_t kTouchFrom = size_t(32) << 20;
constexpr size_t kPage = 4096;

void KvPSTouchRows(KvGfxSurfaceDib* dib, const KvRect& r, size_t rowBytes)
{
    if (!dib)
        return;
    KvForEachBand(r.top, r.bottom, std::max<long>(16, (long)(kTouchFrom / 8 / std::max<size_t>(rowBytes, 1))),
                  [&](long top, long bottom) {
                      for (LONG y = (LONG)top; y < (LONG)bottom; ++y) {
                          BYTE* row = dib->GetPixelAddress(r.left, y);
                          for (size_t i = 0; i < rowBytes; i += kPage)
                              row[i] = 0;
                      }
                  });
}

void KvPSTouchPages(IKvGfxSurface* surface, const KvRect& r, int bitCount)
{
    const size_t pixels = (size_t)r.Width() * (size_t)r.Height();
    const size_t colourBytes = pixels * (size_t)std::max(bitCount / 8, 1);
    if (KvWorkerCount() < 2 || colourBytes + pixels < kTouchFrom)
        return;
    {
        KvGfxSurfaceDibLock colour(surface, r, KvGfxAccess::ReadWrite);
        KvPSTouchRows(colour.Get(), r, colourBytes / (size_t)r.Height());
    }
    if (surface->GetAlphaSurface()) {
        KvGfxSurfaceLock alpha(static_cast<IKvGfxDrawTarget*>(surface), r, KvGfxAccess::ReadWrite);
        KvPSTouchRows(alpha.Get(), r, (size_t)r.Width());
    }
}

}  // namespace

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
    else if (bitCount >= 8)
        KvPSTouchPages(surface, rect, bitCount);
    return surface;
}
