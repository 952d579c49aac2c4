// The mouse cursor drawn by the presentation itself: a draw context in the screen or offscreen
// group that draws a cursor picture at a position and keeps the area around it invalidated. The
// graphics session decides when it shows and where it is.
#pragma once

#include "KvApp/KvUpdateTarget.h"
#include "KvGfxScreen/KvGfxDrawContext.h"

KV_DECLARE_GUID(IID_IKvGfxCursor);
KV_DECLARE_GUID(IID_IKvGfxCursorImage);
KV_DECLARE_GUID(IID_IKvGfxCursorAnimation);

// The cursor picture.
class IKvGfxCursorImage : public virtual IKvUnknown {
public:
    virtual void Draw(IKvGfxDrawTarget* target, const KvRect& sourceRect, const KvMatrixList& transform,
                      KvGfxDrawParams& params) = 0;
    // The picture's rectangle relative to the cursor position.
    virtual void GetRect(KvRect* out) = 0;
    // Two operations the cursor does not call.
    virtual void GetHotSpot(KvPoint* out) { *out = KvPoint(); }
    virtual void SetHotSpot(const KvPoint&) {}
    virtual void Attach() = 0;
    virtual void Detach() = 0;

protected:
    ~IKvGfxCursorImage() = default;
};

// Answered by an animated picture; the third operation gives what the cursor hands back to the
// update scheduler as its next time.
class IKvGfxCursorAnimation : public virtual IKvUnknown {
public:
    virtual LONG GetFrameCount() = 0;
    virtual LONG GetFrame() = 0;
    virtual DWORD GetNextFrameTime() = 0;

protected:
    ~IKvGfxCursorAnimation() = default;
};

class IKvGfxCursor : public virtual IKvUnknown {
public:
    virtual void SetPosition(const KvPoint& p) = 0;
    virtual void SetImage(IKvGfxCursorImage* image) = 0;

protected:
    ~IKvGfxCursor() = default;
};

class KvGfxCursor : public KvGfxDrawContext, public virtual IKvGfxCursor, public KvUpdateTarget {
public:
    KvGfxCursor(IKvGfxDrawContextParent* parent, IKvGfxSession* owner);
    ~KvGfxCursor() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvGfxCursor
    void SetPosition(const KvPoint& p) override;
    void SetImage(IKvGfxCursorImage* image) override;

    // IKvGfxDrawContext
    void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) override;
    void Close() override;
    void GetBounds(KvRect* out) override;
    void ReleaseSurfaces(DWORD) override {}
    void Update(DWORD mask) override;

    // The scheduler's callback: an animated picture redraws its area.
    bool GetNextUpdate(DWORD now, DWORD* next) override;

    const KvPoint& GetPosition() const { return m_position; }
    const KvPoint& GetExtent() const { return m_extent; }

private:
    void InvalidateArea();

    KvPoint m_position;
    KvPoint m_extent;
    KvInterfacePtr<IKvGfxCursorImage> m_image;
};
