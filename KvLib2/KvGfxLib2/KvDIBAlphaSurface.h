// The one concrete alpha plane: 8-bit top-down grey DIB section, plain memory (CreateAligned),
// or a view over a DIB surface's storage. One spare row always lies below the plane.
#pragma once

#include "KvGfxLib2/KvAlphaSurface.h"

class KvGfxDC;

KV_DECLARE_GUID(CLSID_KvDIBAlphaSurface);

class KvDIBAlphaSurface : public KvAlphaSurface, public virtual IKvDIBAlphaSurface {
public:
    KvDIBAlphaSurface(IKvGfxSurface* owner = nullptr, IKvGfxSurfaceSession* session = nullptr, bool mostDerived = true);
    ~KvDIBAlphaSurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;
    virtual void MoveTo(const KvPoint& topLeft);

    bool Create(const KvRect& rect, BYTE value) override;
    bool CreateCleared(const KvRect& rect) override;
    bool CreateAligned(const KvRect& rect, BYTE value) override;
    void DestroyPlane() override;
    void GetPixelFormat(KvGfxPixelFormat& out) override;
    using KvAlphaSurface::GetPixelFormat;
    bool Resize(const KvRect& rect, bool* recreated) override;
    HDC GetHDC() override;
    void ReleaseHDC() override;
    IKvGfxDC* GetGfxDC(bool asAlpha) override;
    void ReleaseGfxDC() override;
    KvGfxSurfaceDib* LockDib(const KvRect* rect, bool readOnly, bool alphaQueryFlag) override;
    using KvAlphaSurface::LockDib;
    void UnlockDib() override;
    bool PrepareOutput(const KvRect& rect, char fill) override;

    BITMAPINFO* GetBitmapInfo() override { return m_info; }
    BYTE* GetBits() override { return m_bits; }
    void AttachDIBSurface(IKvDIBSurface* surface) override;

    // Makes this plane a DIB-section copy of another (for GDI drawing on planes without one).
    bool CreateCopyOf(KvDIBAlphaSurface* other);
    HBITMAP GetBitmapHandle() const { return m_bitmap; }
    const KvPoint& GetAllocatedSize() const { return m_allocated; }

private:
    enum StorageKind { DibSection, PlainMemory };
    bool Allocate(const KvRect& rect, StorageKind kind);
    void ReleaseStorage();
    static LONG RowPitch(LONG width) { return (width + 3) & ~3; }

    HBITMAP m_bitmap;
    HDC m_memoryDC;
    HGDIOBJ m_previousBitmap;
    BITMAPINFO* m_info;
    BYTE* m_bits;
    size_t m_capacity = 0;  // bytes of a plain-memory plane's block
    LONG m_dcUses;
    KvGfxNestedDibLock m_lock;
    KvGfxDC* m_gfxDC;
    LONG m_gfxUses;
    bool m_attached;
    KvDIBAlphaSurface* m_proxy;
};
