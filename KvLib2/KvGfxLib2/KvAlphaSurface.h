// Base of the 8-bit alpha planes: the plane rectangle, one pending uniform area that is written
// only when pixels are needed, and everything built on the pixel lock (fills, classification,
// reads, copies, comparison, overlap, threshold ramp). Storage belongs to the concrete class.
#pragma once

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

// The concrete class supplies what touches memory: CreateCleared, the locking and the device
// contexts. The virtual bases leave one shared IKvUnknown however many interfaces are inherited.
class KvAlphaSurface : public virtual KvAlphaSurfaceDestroySlot,
                       public virtual IKvDTypeAlphaSurface,
                       public virtual IKvGfxDrawTarget,
                       public virtual KvUnknown {
public:
    KvAlphaSurface(IKvGfxSurface* owner, IKvGfxSurfaceSession* session);
    ~KvAlphaSurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvAlphaSurface (the base part)
    void DestroyPlane() override;
    bool Resize(const KvRect& rect, bool* recreated) override;
    bool Overlaps(IKvAlphaSurface* other) override;
    BYTE GetValue(const KvPoint& p) override;
    void FillRegion(const KvGfxRegion& region, BYTE value) override;
    void FillRect(const KvRect& rect, BYTE value) override;
    bool Reserved11(LONG, LONG) override { return false; }
    void SetFromThresholdRamp(KvInterfacePtr<IKvAlphaSurface>& source, const KvPoint& offset, const KvRect& rect,
                              const LONG& low, const LONG& high, bool invert) override;
    LONG Classify(const KvRect& rect) override;
    void CopyRect(IKvAlphaSurface* source, const KvRect& sourceRect, const KvRect& destRect) override;
    bool CompareRect(IKvAlphaSurface* source, const KvRect& sourceRect, const KvRect& destRect) override;
    // Points into the object, so it shows later moves and resizes and must not be used after the
    // object is gone.
    const KvRect* GetRect() override { return &m_rect; }
    void SetOption(BYTE option) override { m_option = option; }
    BYTE GetOption() override { return m_option; }
    using IKvAlphaSurface::GetPixelFormat;
    using IKvAlphaSurface::LockDib;

    // IKvGfxDrawTarget: a plane has no plane of its own.
    void GetPixelFormat(KvGfxPixelFormat*) override {}
    KvInterfacePtr<IKvGfxSurfaceSession> GetSession() override { return m_session; }
    bool HasAlphaSurface() override { return false; }
    KvInterfacePtr<IKvGfxDrawTarget> GetAlphaDrawTarget() override { return nullptr; }
    KvInterfacePtr<IKvAlphaSurface> GetAlphaSurface() override { return nullptr; }
    KvInterfacePtr<IKvGfxDrawTarget> GetColourTarget() override { return nullptr; }
    void BeginDraw() override {}
    void EndDraw() override {}
    // The argument is ignored: the DC is requested as a colour DC. Pair this with ReleaseDC, since
    // the concrete class counts the uses.
    IKvGfxDC* GetDC(bool) override { return GetGfxDC(false); }
    void ReleaseDC(IKvGfxDC*) override { ReleaseGfxDC(); }
    KvGfxSurfaceDib* LockDib(const KvRect& rect, bool readOnly) override { return LockDib(&rect, readOnly, false); }

    // May reach beyond the plane, because FillRect remembers the area uncut.
    const KvRect& GetPendingRect() const { return m_pendingRect; }

protected:
    void FlushPendingFill();
    // For callers about to replace the storage or overwrite its pixels, where writing the old fill
    // would be wasted.
    void DiscardPendingFill() { m_pendingRect.Set(0, 0, 0, 0); }
    void MovePendingFill(const KvRect& newRect);

    KvInterfacePtr<IKvGfxSurface> m_owner;
    KvInterfacePtr<IKvGfxSurfaceSession> m_session;
    KvRect m_rect;
    // The size the storage was made for. m_rect can be smaller after a Resize, and growing back
    // within this size needs no new memory.
    KvPoint m_allocated;
    // While this has area it overrides the stored pixels beneath it; without area nothing is
    // pending and m_pendingValue has no meaning.
    KvRect m_pendingRect;
    LONG m_pendingValue;
    // Kept for the caller; nothing in this class acts on it.
    BYTE m_option;
};
