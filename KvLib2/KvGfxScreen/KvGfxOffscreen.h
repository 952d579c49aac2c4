// The group that holds a graphics session's window content: a group of fixed rectangle (the
// client area) that draws its children into an offscreen surface of its own and composites it
// onto the screen group. It is the size source of itself and of the screen, gives its surface a
// source colour key on request and, during a window update, shapes the window after the
// surface's alpha (a window region of the opaque pixels, or a layered window).
#pragma once

#include "KvGfxScreen/KvGfxDrawContextGroup.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"

class KvGfxOffscreen : public KvGfxDrawContextGroup,
                       public virtual IKvOffscreen,
                       public virtual IKvGfxGetObjectSize {
public:
    KvGfxOffscreen(IKvGfxDrawContextParent* parent, IKvGfxSession* owner);
    ~KvGfxOffscreen() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // Replaced group operations.
    void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) override;
    void Close() override;
    void Update(DWORD dirty) override;
    void RefreshBackingSurface() override;
    void DrawComposite(IKvGfxDrawTarget* target, const KvMatrixList* transform, KvGfxDrawParams& params) override;
    void Show(bool) override { KvGfxDrawContextGroup::Show(true); }
    void Hide(bool) override { KvGfxDrawContextGroup::Hide(true); }
    bool GetVisibleRect(KvRect* out) override;
    KvInterfacePtr<IKvGfxSurface>& GetBackingTarget(KvInterfacePtr<IKvGfxSurface>& out) override;
    // The extra operation at the end of the class's table; nothing calls it.
    virtual bool Reserved() { return false; }

    // IKvOffscreen
    bool SetRect(const KvRect& r) override;
    bool SetColourKey(DWORD* key) override;
    void ClearColourKey() override;
    void ResetSurface() override;
    void SetReshapePending() override { m_reshapePending = 1; }

    // IKvGfxGetObjectSize
    const KvGfxObjectRect& GetObjectRect() override { return m_objectRectangle; }
    void AddSizeNotify(IKvGfxObjectSizeNotify* notify) override;
    void RemoveSizeNotify(IKvGfxObjectSizeNotify* notify) override;

    // The window shape.
    void UpdateWindowRegion(const KvGfxRegion& area);
    void AddOpaqueSpans(const KvRect& rect, HRGN region);
    void PresentLayered();

    bool IsReshapePending() const { return m_reshapePending != 0; }
    DWORD GetColourKey() const { return m_colourKey; }

    // The platform's layered-window presenter, when the window layer has one (it has none yet:
    // layered presentation is skipped, as on systems without layered windows).
    struct KvBlendFunction {
        BYTE BlendOp, BlendFlags, SourceConstantAlpha, AlphaFormat;
    };
    typedef BOOL (*UpdateLayeredWindowFn)(HWND, HDC, POINT*, SIZE*, HDC, POINT*, COLORREF, KvBlendFunction*, DWORD);
    static void SetLayeredWindowFunction(UpdateLayeredWindowFn fn);

private:
    KvGfxObjectRect m_objectRectangle;
    KvList<IKvGfxObjectSizeNotify*> m_sizeListeners;
    BYTE m_reshapePending;
    DWORD m_colourKey;
};
