// Base of the raster surfaces: rectangle, storage size, alpha mode and companion alpha plane,
// session, and the blits and pixel operations that work on any pair of surfaces through direct
// pixel access. Storage, device contexts and pixel locks belong to the concrete class.
#pragma once

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"

class IKvGfxFillTexture;
class KvGfxDrawParams;

// Thrown by value when a surface cannot make its storage.
class KvGfxSurfaceInitFailedException {
public:
    explicit KvGfxSurfaceInitFailedException(IKvGfxSurface* surface) : m_surface(surface, true) {}
    KvGfxSurfaceInitFailedException(const KvGfxSurfaceInitFailedException& other) = default;
    ~KvGfxSurfaceInitFailedException() = default;
    IKvGfxSurface* GetSurface() const { return m_surface.Get(); }

private:
    KvInterfacePtr<IKvGfxSurface> m_surface;
};

class KvGfxSurface : public virtual KvGfxSurfaceDestroySlot, public virtual KvUnknown {
public:
    KvGfxSurface(IKvUnknown* owner, IKvGfxSurfaceSession* session);
    ~KvGfxSurface() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // The class's own virtual operation: copies colour through the two device contexts.
    virtual void BlitThroughDC(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvRect& destRect,
                               const KvRect& clip);

    // IKvGfxSurface
    bool Resize(const KvRect& rect, bool* recreated) override;
    void Offset(const KvPoint& delta) override;
    void DestroySurface() override;
    void SetAlphaMode(LONG mode) override { m_alphaMode = mode; }
    LONG GetAlphaMode() override { return m_alphaMode; }
    const KvRect* GetRect() override { return &m_rect; }
    KvInterfacePtr<IKvGfxSurfaceSession> GetSession() override { return m_session; }
    void StretchBlit(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvRect* destRect, KvGfxRegion* clip,
                     LONG opacity, LONG flags) override;
    void BlitTransformed(IKvGfxDrawTarget* dest, const KvRect* sourceRect, KvMatrixList* matrices, KvGfxRegion* clip,
                         LONG opacity, LONG flags) override;
    void BlitAt(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvPoint& offset, KvGfxRegion* clip,
                LONG opacity, LONG flags) override;
    void BlitTransformedEx(IKvGfxDrawTarget* dest, const KvRect* sourceRect, KvMatrixList* matrices,
                           KvGfxDrawParams* params, LONG flags) override;
    void BlitTextured(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const KvPoint* offset, KvGfxRegion* clip,
                      KvInterfacePtr<IKvAlphaSurface>& coverage, BYTE fillRule, BYTE opacity) override;
    void BlitTexturedOpaque(IKvGfxDrawTarget* dest, const KvRect* sourceRect, const void* unused, KvGfxRegion* clip,
                            KvInterfacePtr<IKvPolygon>& polygon) override;
    void DrawToDC(IKvGfxDC*, const KvRect&, const KvRect&) override {}
    void SetAlphaFromColourKey(const KvRect& rect, COLORREF key, LONG tolerance) override;
    void CopyAlphaToAlphaSurface(const KvRect& rect) override;
    bool CopyToArgb32(KvInterfacePtr<IKvGfxSurface> target) override;
    void CopyTo24AndAlpha(KvInterfacePtr<IKvGfxSurface> target) override;
    void MakeGreyMask(KvInterfacePtr<IKvGfxSurface>& target, const KvRect& rect) override;
    KvPalette* GetPalette() override { return nullptr; }
    void SetSessionValue(LONG value) override { m_sessionValue = value; }
    void FillRectSolid(const KvRect& rect, COLORREF colour) override;

    // IKvGfxDrawTarget
    bool HasAlphaSurface() override;
    KvInterfacePtr<IKvGfxDrawTarget> GetAlphaDrawTarget() override;
    KvInterfacePtr<IKvAlphaSurface> GetAlphaSurface() override;
    KvInterfacePtr<IKvGfxDrawTarget> GetColourTarget() override;
    void BeginDraw() override {}
    void EndDraw() override {}

    HDC GetAlphaDC();
    void ReleaseAlphaDC();
    LONG GetBitCount() const { return m_bitCount; }
    LONG GetSessionValue() const { return m_sessionValue; }
    void SetAlphaSuppression(LONG suppress) { m_alphaSuppression = suppress; }

protected:
    void BlitTranslated(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvPoint& offset,
                        KvGfxDrawParams* params, LONG flags);
    void BlitRegion(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvPoint& offset,
                    const KvGfxRegion& region, LONG opacity, LONG flags);
    void BlitRect(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvPoint& offset, const KvRect& clip,
                  LONG opacity, LONG flags);
    // The copy at full opacity where the source's alpha does not count. A surface whose device has
    // a blitter of its own (DirectDraw) overrides it for targets of the same kind.
    virtual void BlitOpaque(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement,
                            const KvRect& clip, LONG flags);
    // The two halves of BlitOpaque: the colour through the target's device context (or into its
    // YUV pixels), then the target's alpha plane set opaque over the placement unless the flags
    // keep it.
    void BlitOpaqueColour(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement,
                          const KvRect& clip);
    void MarkOpaque(IKvGfxDrawTarget* dest, const KvRect& placement, LONG flags);
    void BlitBlend(IKvGfxDrawTarget* dest, const KvRect& source, const KvRect& placement, const KvRect& clip,
                   LONG opacity, LONG flags);
    void BlitToYuv(IKvGfxDrawTarget* dest, const KvRect& sourceRect, const KvRect& destRect, const KvRect& clip);
    bool SourceAlphaCounts(LONG flags) const
    {
        return m_alphaMode == 1 && !(flags & KvBlitSourceOpaque) && m_alphaSuppression != 1 && m_alpha.IsValid();
    }
    bool EnsureTextureFill();

    KvRect m_rect;
    LONG m_allocatedWidth;
    LONG m_allocatedHeight;
    IKvGfxDC* m_dc;
    LONG m_dcUses;
    KvGfxNestedDibLock m_lock;
    LONG m_alphaMode;
    LONG m_bitCount;
    KvInterfacePtr<IKvAlphaSurface> m_alpha;
    KvInterfacePtr<IKvUnknown> m_owner;
    KvInterfacePtr<IKvGfxSurfaceSession> m_session;
    KvInterfacePtr<IKvGfxFillTexture> m_textureFill;
    LONG m_alphaSuppression;
    LONG m_sessionValue;
};
