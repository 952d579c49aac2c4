// The raster surface of the screen path whose pixels live in a DirectDraw surface of the graphics
// session's DirectDraw object: creation in system or video memory in a given pixel format, a
// one-rectangle clip list, a source colour key, fills by the blitter and the report of lost
// surfaces. The primary, offscreen, flipping and overlay surfaces derive from it.
#pragma once

#include <cstring>
#include <memory>

#include "KvGfxLib2/KvComPtr.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"
#include "KvGfxLib2/KvGfxSurface.h"
#include "platform/ddraw/KvDDraw.h"

KV_DECLARE_GUID(CLSID_KvDXSurface);
KV_DECLARE_GUID(IID_IKvDXSurface);

class KvGfxRegion;

class IKvDXSurface : public virtual IKvUnknown {
public:
    // Ends a pending pixel lock that nobody holds; null without a surface. No reference added.
    virtual IDirectDrawSurface2* GetDDSurface() = 0;
    virtual IDirectDrawClipper* GetClipper() = 0;
    // Throws KvDXSurfaceRestoreFailedException (-1) without a surface, KvDXSurfaceLostException
    // when DirectDraw reports the surface lost. Never restores.
    virtual void CheckLost() = 0;
    virtual void SetClipRect(const KvRect& rect) = 0;
    virtual void GetClipRect(KvRect& out) = 0;
    // 0 system memory, 1 video memory; for the next Create.
    virtual void SetMemoryKind(LONG kind) = 0;
    virtual bool IsInVideoMemory() = 0;
    // Stores and applies the source key; the value the surface's format gives back is written
    // into key when the surface exists. 0xFFFFFFFF: none.
    virtual void SetColorKey(COLORREF& key) = 0;
    virtual bool HasColorKey() = 0;
    virtual COLORREF GetColorKey() = 0;
    virtual void Create(const KvRect& rect, const DDPIXELFORMAT& format) = 0;
    virtual void GetDDPixelFormat(DDPIXELFORMAT& out) = 0;
    virtual void FillRegion(const KvGfxRegion& region, COLORREF colour) = 0;
    virtual void FillRect(const KvRect& rect, COLORREF colour) = 0;

protected:
    ~IKvDXSurface() = default;
};

// Thrown by value when DirectDraw reports a surface lost; carries that surface.
class KvDXSurfaceLostException {
public:
    explicit KvDXSurfaceLostException(IKvGfxSurface* surface) : m_surface(surface, true) {}
    IKvGfxSurface* GetSurface() const { return m_surface.Get(); }
    // Whether the lost surface is the one held (by its IKvGfxSurface identity).
    bool Names(IKvGfxSurface* surface) const { return surface && m_surface.Get() == surface; }

private:
    KvInterfacePtr<IKvGfxSurface> m_surface;
};

// A surface description with nothing asked for yet but its size field, as DirectDraw takes them.
inline DDSURFACEDESC KvEmptySurfaceDesc()
{
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = DDSURFACEDESC_SIZE;
    return d;
}

// A group's reaction to a lost surface it holds: the one named is destroyed and let go, and the
// group's surfaces are to be made again at their next use.
inline void KvDropLostSurface(const KvDXSurfaceLostException& lost, KvInterfacePtr<IKvGfxSurface>& backing,
                              KvInterfacePtr<IKvGfxSurface>& fast, BYTE& refresh)
{
    for (KvInterfacePtr<IKvGfxSurface>* held : {std::addressof(backing), std::addressof(fast)})
        if (*held && lost.Names(held->Get())) {
            (*held)->Destroy();
            held->Release();
            refresh = 1;
            return;
        }
}

// Thrown by value when a lost surface has nothing left to restore.
class KvDXSurfaceRestoreFailedException {
public:
    explicit KvDXSurfaceRestoreFailedException(LONG code) : m_code(code) {}
    LONG GetCode() const { return m_code; }

private:
    LONG m_code;
};

// The capability record of a DirectDraw device, read by memory kinds (0 system, 1 video,
// 2 non-local video memory) of the source and the destination.
struct KvDDCaps {
    static DWORD GetBltCaps(const DDCAPS& caps, LONG source, LONG dest);
    static DWORD GetColourKeyCaps(const DDCAPS& caps, LONG source, LONG dest);
    static bool CanColourKeyBlt(const DDCAPS& caps, LONG source, LONG dest)
    {
        return (GetBltCaps(caps, source, dest) & DDCAPS_COLORKEY) &&
               (GetColourKeyCaps(caps, source, dest) & DDCKEYCAPS_SRCBLT);
    }
};

// Sets a library pixel format from a DirectDraw one.
void KvSetPixelFormatFromDD(KvGfxPixelFormat& out, const DDPIXELFORMAT& format);

class KvDXSurface : public KvGfxSurface, public virtual IKvDXSurface {
public:
    KvDXSurface(IKvUnknown* owner, IKvGfxSession* session);
    ~KvDXSurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // The class's own operation: the second half of Create, from a filled-in description.
    virtual void CreateFromDesc(DDSURFACEDESC& desc);

    // IKvDXSurface
    IDirectDrawSurface2* GetDDSurface() override;
    IDirectDrawClipper* GetClipper() override { return m_clipper.Get(); }
    void CheckLost() override;
    void SetClipRect(const KvRect& rect) override;
    void GetClipRect(KvRect& out) override;
    void SetMemoryKind(LONG kind) override { m_memoryKind = kind; }
    bool IsInVideoMemory() override;
    void SetColorKey(COLORREF& key) override;
    bool HasColorKey() override { return m_colourKey != 0xFFFFFFFFu; }
    COLORREF GetColorKey() override { return m_colourKey; }
    void Create(const KvRect& rect, const DDPIXELFORMAT& format) override;
    void GetDDPixelFormat(DDPIXELFORMAT& out) override;
    void FillRegion(const KvGfxRegion& region, COLORREF colour) override;
    void FillRect(const KvRect& rect, COLORREF colour) override;

    // IKvGfxSurface and the draw-target interfaces
    void Create(const KvRect& rect) override;
    void DestroySurface() override;
    void Clone(KvInterfacePtr<IKvGfxSurface>& out) override;
    void GetPixelFormat(KvGfxPixelFormat* out) override;
    IKvGfxDC* GetDC(bool withAlpha) override;
    void ReleaseDC(IKvGfxDC* dc) override;
    KvGfxSurfaceDib* LockDib(const KvRect& rect, bool readOnly) override;
    void UnlockDib() override;

    LONG GetMemoryKind() const { return m_memoryKind; }
    // Ends the pending DirectDraw lock. A lock that is still lent is kept: its record stays valid
    // until the last UnlockDib (force makes the surface go all the same: the record and the
    // DirectDraw surface are set aside and ended by that UnlockDib).
    void EndLock(bool force = false);
    // The surface as the exceptions name it.
    IKvGfxSurface* Self() { return static_cast<IKvGfxSurface*>(this); }

protected:
    // The session's DirectDraw object (null without one).
    KvComPtr<IDirectDraw2> DirectDraw();
    // The session the surface was made for, as the screen path sees it (null without one; the
    // base holds the reference).
    IKvGfxSession* Session() const { return m_session ? m_screenSession : nullptr; }
    // A DirectDraw target takes the copy through the blitter.
    void BlitOpaque(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement, const KvRect& clip,
                    LONG flags) override;
    // The blitter's copy from this surface into another DirectDraw surface, clipped to the area,
    // keyed when this surface has a colour key. False when the blitter refused.
    bool BlitDirectDraw(IKvDXSurface* dest, const KvRect& sourceRect, const KvRect& placement, const KvRect& area);
    [[noreturn]] void ThrowInitFailed() { throw KvGfxSurfaceInitFailedException(Self()); }
    [[noreturn]] void ThrowLost() { throw KvDXSurfaceLostException(Self()); }
    IKvGfxDC* MakeDC(HDC hdc, const KvPoint& origin, bool withAlpha);
    // The held DC once more, or a new one on the DirectDraw surface's device context.
    IKvGfxDC* LendDC(const KvPoint& origin, bool withAlpha);
    void FillFourCC(const KvRect& rect, COLORREF colour, DWORD fourCC);

    KvComPtr<IDirectDrawSurface2> m_surface;
    KvComPtr<IDirectDrawClipper> m_clipper;
    BYTE* m_lockAddress;
    bool m_dcHasAlpha;
    COLORREF m_colourKey;
    LONG m_memoryKind;
    KvGfxSurfaceDib* m_record;
    LONG m_recordUses;
    HDC m_ddDC;  // the DirectDraw surface's device context behind the held KvGfxDC

private:
    IKvGfxSession* m_screenSession;

    // A lock that was still lent when the surface had to go (see EndLock).
    struct SetAside {
        KvComPtr<IDirectDrawSurface2> surface;
        KvGfxSurfaceDib* record = nullptr;
        BYTE* address = nullptr;
        LONG uses = 0;
    };
    std::vector<SetAside> m_setAside;
};

// A DirectDraw surface's scope clip: the clip rectangle while the scope lasts, then the old one.
class KvDXSurfaceLock {
public:
    KvDXSurfaceLock(IKvDXSurface* surface, const KvRect& clip) : m_surface(surface)
    {
        m_surface->GetClipRect(m_saved);
        m_surface->SetClipRect(clip);
    }
    ~KvDXSurfaceLock() { m_surface->SetClipRect(m_saved); }
    KvDXSurfaceLock(const KvDXSurfaceLock&) = delete;
    KvDXSurfaceLock& operator=(const KvDXSurfaceLock&) = delete;

private:
    IKvDXSurface* m_surface;
    KvRect m_saved;
};
