// The root of a graphics session's draw-context tree: the group whose area is the window and whose
// surface is what the user sees. It makes the primary surface the output mode calls for, may draw
// through a back buffer, and presents each update by flip, back-buffer copy or direct drawing,
// composing the software cursor's area off screen so that it reaches the screen in one blit.
#pragma once

#include "KvGfxScreen/KvGfxDrawContextGroup.h"
#include "KvGfxScreen/KvGfxScreenInterfaces.h"

KV_DECLARE_GUID(IID_IKvGfxSurfaceSource);

// A child that keeps a surface of its own, whose pixels the screen may copy under the cursor.
class IKvGfxSurfaceSource : public virtual IKvUnknown {
public:
    virtual void GetSurface(KvInterfacePtr<IKvGfxSurface>& out) = 0;

protected:
    ~IKvGfxSurfaceSource() = default;
};

class KvGfxScreen : public KvGfxDrawContextGroup, public virtual IKvGfxScreen {
public:
    explicit KvGfxScreen(IKvGfxSession* owner);
    ~KvGfxScreen() override;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvGfxScreen
    void EnableOffscreenCopy() override { SetUpdateMode(2); }
    void Close() override;
    using KvGfxDrawContextGroup::Update;
    void Update(const KvRect* clip, bool drawOnly, bool copySourceSurfaces) override;
    void SetOrigin(const KvPoint& origin) override;
    const KvPoint& GetOrigin() override { return m_origin; }
    void GetPixelFormat(DDPIXELFORMAT* out) override;
    void GetPrimarySurface(KvInterfacePtr<IKvGfxSurface>& out) override;
    bool SetBackBuffer(bool use, bool videoMemory) override;
    bool GetBackBuffer(bool* videoMemory) override;
    void SetVisibleRegion(const KvGfxRegion& region) override { m_visibleRegion = region; }

    // Replaced group operations.
    void RefreshBackingSurface() override;
    void ReleaseSurfaces(DWORD flags) override;
    bool GetVisibleRect(KvRect*) override { return false; }

    const KvGfxRegion& GetCursorRegion() const { return m_cursorRegion; }
    IKvGfxSurface* GetCursorSurface() const { return m_cursorSurface.Get(); }
    // How often one update redraws after lost surfaces before it gives up and passes the
    // loss on (the next update starts afresh).
    static constexpr int kMaxLostRedraws = 4;

private:
    IKvGfxSurface* PrimarySurface() const { return m_fastSurface ? m_fastSurface.Get() : m_backingSurface.Get(); }
    void MakePrimary(LONG mode);
    void MakeBackBuffer(LONG mode);
    void DropBackBuffer();
    void PrepareCursor(bool& direct, KvGfxRegion& cursorArea, bool copySourceSurfaces);
    void ComposeCursor(const KvGfxRegion& cursorArea, const KvGfxDirtyRectSet& saved);
    void ShowOverlay();

    KvPoint m_origin;
    BYTE m_useBackBuffer;
    BYTE m_backBufferVideo;
    KvGfxRegion m_visibleRegion;
    KvInterfacePtr<IKvGfxSurface> m_cursorSurface;
    KvGfxRegion m_cursorRegion;
    KvRect m_surfaceBounds;  // the layout the surfaces were last made for
};
