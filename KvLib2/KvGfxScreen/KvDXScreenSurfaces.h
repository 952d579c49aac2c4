// The DirectDraw surfaces of the screen path beside the plain one: the windowed primary (the
// visible screen), the offscreen group's surface, the full-screen flipping chain and the overlay.
#pragma once

#include "KvGfxScreen/KvDXSurface.h"
#include "KvGfxScreen/KvGfxDirtyRectSet.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxScreen/KvGfxSessionInterfaces.h"

KV_DECLARE_GUID(IID_IKvGfxPrimarySurface);
KV_DECLARE_GUID(IID_IKvDXFlipSurface);
KV_DECLARE_GUID(IID_IKvDXOverlaySurface);
KV_DECLARE_GUID(CLSID_KvDXOverlaySurface);

// A surface that is the screen: where the window's client area lies on it.
class IKvGfxPrimarySurface : public virtual IKvGfxSurface {
public:
    virtual void SetOrigin(const KvPoint& origin) = 0;
    virtual const KvPoint& GetOrigin() = 0;

protected:
    ~IKvGfxPrimarySurface() = default;
};

// A surface drawn in a back buffer and shown by flipping.
class IKvDXFlipSurface : public virtual IKvUnknown {
public:
    // Widens the update set by what the back buffer about to be drawn has not seen.
    virtual void PrepareUpdate(KvGfxDirtyRectSet& updateSet) = 0;
    virtual void Flip() = 0;
    virtual LONG GetBufferCount() = 0;

protected:
    ~IKvDXFlipSurface() = default;
};

class IKvDXOverlaySurface : public virtual IKvUnknown {
public:
    virtual void CreateWithFormat(const KvRect& rect, LONG formatIndex) = 0;
    virtual LONG GetFormatCount() = 0;
    virtual HRESULT UpdateOverlay() = 0;
    virtual void SetDestinationRect(const KvRect& rect) = 0;
    virtual void SetDestinationColorKey(COLORREF key) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;

protected:
    ~IKvDXOverlaySurface() = default;
};

class KvDXPrimaryWindowedSurface : public KvDXSurface, public virtual IKvGfxPrimarySurface {
public:
    KvDXPrimaryWindowedSurface(IKvUnknown* owner, IKvGfxSession* session);
    ~KvDXPrimaryWindowedSurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;
    void SetOrigin(const KvPoint& origin) override { m_origin = origin; }
    const KvPoint& GetOrigin() override { return m_origin; }

    using KvDXSurface::Create;
    void Create(const KvRect& rect) override;
    void Clone(KvInterfacePtr<IKvGfxSurface>& out) override { out.Release(); }
    IKvGfxDC* GetDC(bool withAlpha) override;
    KvGfxSurfaceDib* LockDib(const KvRect& rect, bool readOnly) override;

private:
    KvPoint m_origin;
};

class KvDXOffscreenSurface : public KvDXSurface {
public:
    KvDXOffscreenSurface(IKvUnknown* owner, IKvGfxSession* session) : KvDXSurface(owner, session) {}
    ~KvDXOffscreenSurface() override = default;

    using KvDXSurface::Create;
    void Create(const KvRect& rect) override;
    virtual void SetAlphaSuppressed(bool suppressed) { SetAlphaSuppression(suppressed ? 1 : 0); }
};

class KvDXFlipSurface : public KvDXSurface, public virtual IKvGfxPrimarySurface, public virtual IKvDXFlipSurface {
public:
    KvDXFlipSurface(IKvUnknown* owner, IKvGfxSession* session);
    ~KvDXFlipSurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;
    void SetOrigin(const KvPoint& origin) override { m_origin = origin; }
    const KvPoint& GetOrigin() override { return m_origin; }

    using KvDXSurface::Create;
    void Create(const KvRect& rect) override;
    void DestroySurface() override;

    void PrepareUpdate(KvGfxDirtyRectSet& updateSet) override;
    void Flip() override;
    LONG GetBufferCount() override { return m_bufferCount; }
    LONG GetCurrentBuffer() const { return m_currentBuffer; }

private:
    KvComPtr<IDirectDrawSurface2> m_front;
    KvGfxRegion m_regions[3];
    LONG m_currentBuffer;
    LONG m_bufferCount;
    KvPoint m_origin;
    // The last Flip showed nothing: the back buffer is still the one just drawn.
    bool m_notShown;
};

// The six overlay formats; index 6 is the screen's own.
extern const DDPIXELFORMAT KvDXOverlayFormats[6];

class KvDXOverlaySurface : public KvDXSurface,
                           public virtual IKvDXFlipSurface,
                           public virtual IKvDXOverlaySurface,
                           public virtual IKvGfxWindowPositionChangeNotify {
public:
    KvDXOverlaySurface(IKvUnknown* owner, IKvGfxSession* session);
    ~KvDXOverlaySurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    void SetWindowed(LONG windowed) { m_windowed = windowed; }
    virtual void MoveTo(const KvPoint& point);
    virtual const KvPoint& GetOrigin() { return m_origin; }

    // IKvDXSurface's Create makes the overlay chain in the given format.
    void Create(const KvRect& rect, const DDPIXELFORMAT& format) override { CreateOverlay(rect, format); }
    void Create(const KvRect& rect) override;
    void DestroySurface() override;

    void CreateWithFormat(const KvRect& rect, LONG formatIndex) override;
    LONG GetFormatCount() override { return 7; }
    HRESULT UpdateOverlay() override;
    void SetDestinationRect(const KvRect& rect) override
    {
        if (!(rect == m_destination))
            m_destination = rect;
    }
    void SetDestinationColorKey(COLORREF key) override { m_destinationKey = key; }
    void Show() override { m_visible = true; }
    void Hide() override { m_visible = false; }
    void OnWindowPositionChange(const KvPoint& origin, bool monitorChanged) override;

    void PrepareUpdate(KvGfxDirtyRectSet& updateSet) override;
    void Flip() override;
    LONG GetBufferCount() override { return m_bufferCount; }

    // Overlays made through CreateWithFormat that are not destroyed (one at most).
    static LONG LiveOverlayCount();

private:
    void CreateOverlay(const KvRect& rect, const DDPIXELFORMAT& format);
    IKvDXSurface* GetDestination(KvInterfacePtr<IKvDXSurface>& holder);

    KvComPtr<IDirectDrawSurface2> m_front;
    KvGfxRegion m_regions[3];
    LONG m_currentBuffer;
    LONG m_bufferCount;
    KvPoint m_origin;
    KvRect m_destination;
    COLORREF m_destinationKey;
    bool m_visible;
    LONG m_windowed;
    KvInterfacePtr<IKvGfxSurface> m_destinationPrimary;
    bool m_listening;
    // Whether this overlay raised the process-wide counter (CreateWithFormat), so that only
    // its own Destroy lowers it again.
    bool m_counted;
};
