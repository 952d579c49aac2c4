// The surfaces of GDI output: a surface over a screen-compatible GDI bitmap (drawn on through a
// memory device context, its pixels lent as a DIB-section copy of a rectangle that is written
// back later), the offscreen group's variant of it, and the visible window itself.
#pragma once

#include <vector>

#include "KvGfxLib2/KvGfxSurface.h"

class KvGDISurface : public KvGfxSurface {
public:
    KvGDISurface(IKvUnknown* owner, IKvGfxSurfaceSession* session);
    ~KvGDISurface() override;

    bool Resize(const KvRect& rect, bool* recreated) override;
    void Offset(const KvPoint& delta) override;
    void Create(const KvRect& rect) override;
    void DestroySurface() override;
    void Clone(KvInterfacePtr<IKvGfxSurface>& out) override;
    void GetPixelFormat(KvGfxPixelFormat* out) override;
    void BeginDraw() override { ++m_drawNesting; }
    void EndDraw() override;
    IKvGfxDC* GetDC(bool withAlpha) override;
    void ReleaseDC(IKvGfxDC* dc) override;
    KvGfxSurfaceDib* LockDib(const KvRect& rect, bool readOnly) override;
    void UnlockDib() override;

    HBITMAP GetBitmap() const { return m_bitmap; }
    // For tests: whether a lock copy exists and the area it covers.
    bool HasLockCopy() const { return m_copy.record != nullptr; }
    const KvRect& GetLockArea() const { return m_copy.area; }
    static int WarningCount();

protected:
    // The DIB-section copy of a rectangle of the bitmap, lent to pixel locks.
    struct LockCopy {
        BITMAPINFO* header = nullptr;
        BYTE* bits = nullptr;
        HBITMAP section = nullptr;
        KvGfxSurfaceDib* record = nullptr;
        KvRect area;
        KvPoint position;
        LONG uses = 0;
        bool stale = false;  // no longer the bitmap's copy: freed at its last unlock
    };

    // Writes a writable copy back into the bitmap and frees it. A copy that is still lent stays
    // (its holder keeps using it); discard skips the write-back.
    void FlushDib(bool discard);
    void CloseDC();
    void WriteBack(const LockCopy& copy);
    bool MakeCopy(const KvRect& area, bool readOnly, LockCopy& out);
    static void FreeCopy(LockCopy& copy);
    // Sets the lent copy aside: its holder keeps it, the surface forgets it.
    void SetCopyAside();
    HDC ScreenDC();
    void ReleaseScreen(HDC dc);

    HBITMAP m_bitmap;
    HGDIOBJ m_previousBitmap;
    LockCopy m_copy;
    std::vector<LockCopy> m_setAside;
    BYTE m_alphaDCFlag;
    KvGfxPixelFormat m_pixelFormat;
    LONG m_drawNesting;
    HDC m_memoryDC;
};

class KvGDIOffscreenSurface : public KvGDISurface {
public:
    KvGDIOffscreenSurface(IKvUnknown* owner, IKvGfxSurfaceSession* session) : KvGDISurface(owner, session) {}
    ~KvGDIOffscreenSurface() override = default;
};

class KvGDIPrimaryWindowedSurface : public KvGfxSurface {
public:
    KvGDIPrimaryWindowedSurface(IKvUnknown* owner, IKvGfxSurfaceSession* session) : KvGfxSurface(owner, session) {}
    ~KvGDIPrimaryWindowedSurface() override;

    void Create(const KvRect& rect) override { m_rect = rect; }
    void Clone(KvInterfacePtr<IKvGfxSurface>& out) override { out.Release(); }
    void GetPixelFormat(KvGfxPixelFormat* out) override;
    IKvGfxDC* GetDC(bool withAlpha) override;
    void ReleaseDC(IKvGfxDC* dc) override;
    KvGfxSurfaceDib* LockDib(const KvRect&, bool) override { return nullptr; }
    void UnlockDib() override {}
};
