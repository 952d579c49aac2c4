#include "KvPSObjects.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvUtil2/KvWorkers.h"
#include "platform/gdi/KvGdiKeptBlocks.h"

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

// A kept block handed out again for a new surface is cleared in bands over the workers, as the
// pages of a fresh one are touched.
void KvPSClearBlock(unsigned char* block, size_t bytes)
{
    constexpr size_t kChunk = size_t(1) << 20;
    const long chunks = (long)((bytes + kChunk - 1) / kChunk);
    try {
        KvForEachBand(0, chunks, 4, [&](long from, long to) {
            const size_t begin = (size_t)from * kChunk, end = std::min(bytes, (size_t)to * kChunk);
            std::memset(block + begin, 0, end - begin);
        });
    } catch (...) {
        std::memset(block, 0, bytes);
    }
}

void KvPSTouchPages(IKvGfxSurface* surface, const KvRect& r, int bitCount, bool always)
{
    const size_t pixels = (size_t)r.Width() * (size_t)r.Height();
    const size_t colourBytes = pixels * (size_t)std::max(bitCount / 8, 1);
    if (!always && (KvWorkerCount() < 2 || colourBytes + pixels < kTouchFrom))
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
    static std::once_flag clearerSet;
    std::call_once(clearerSet, [] {
        if (KvWorkerCount() > 1)
            kvgdi::SetBlockClearer(KvPSClearBlock);
    });
    KvInterfacePtr<IKvGfxSurface> surface = KvPSCreate<IKvGfxSurface>(CLSID_KvDIBSurface, IID_IKvGfxSurface);
    if (!surface)
        return surface;
    if (withAlpha)
        surface->SetAlphaMode(1);
    KvInterfacePtr<IKvDIBSurface> dib = KvPSQuery<IKvDIBSurface>(surface, IID_IKvDIBSurface);
    if (!dib || !dib->Create(rect, bitCount))
        surface.Release();
    else if (bitCount >= 8)
        KvPSTouchPages(surface, rect, bitCount, false);
    return surface;
}

void KvPSTouchSurface(IKvGfxSurface* surface, int bitCount)
{
    if (surface && surface->GetRect() && bitCount >= 8)
        KvPSTouchPages(surface, *surface->GetRect(), bitCount, true);
}
