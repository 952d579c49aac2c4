// The blinking insertion point of text editing: a line between two points that inverts the
// pixels under it, drawn in every second interval of the system's caret blink time.
#pragma once

#include "KvApp/KvUpdateTarget.h"
#include "KvGfxScreen/KvGfxDrawContext.h"

KV_DECLARE_GUID(IID_IKvGfxCaret);

class IKvGfxCaret : public virtual IKvUnknown {
public:
    virtual void SetLine(const KvPoint& start, const KvPoint& end) = 0;
    virtual void GetLine(KvPoint* start, KvPoint* end) = 0;
    // The draw context's Show and Hide: with blink, Show starts blinking; with stopBlinking,
    // Hide stops it.
    virtual void Show(bool blink) = 0;
    virtual void Hide(bool stopBlinking) = 0;
    virtual void SetWidth(LONG width) = 0;

protected:
    ~IKvGfxCaret() = default;
};

class KvGfxCaret : public KvGfxDrawContext, public virtual IKvGfxCaret, public KvUpdateTarget {
public:
    KvGfxCaret(IKvGfxDrawContextParent* parent, IKvGfxSession* owner);
    ~KvGfxCaret() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;

    // IKvGfxCaret
    void SetLine(const KvPoint& start, const KvPoint& end) override;
    void GetLine(KvPoint* start, KvPoint* end) override;
    void Show(bool blink) override;
    void Hide(bool stopBlinking) override;
    void SetWidth(LONG width) override;

    // IKvGfxDrawContext
    void Draw(IKvGfxDrawTarget* target, KvGfxDrawParams& params) override;
    void GetBounds(KvRect* out) override;
    void ReleaseSurfaces(DWORD) override {}
    void Update(DWORD mask) override;

    // The scheduler's callback: flips the blink phase.
    bool GetNextUpdate(DWORD now, DWORD* next) override;

    bool IsLit() const { return m_lit != 0; }
    LONG GetWidth() const { return m_width; }

private:
    void InvalidateArea();

    BYTE m_lit;
    LONG m_width;
    KvPoint m_start;
    KvPoint m_end;
};
