// The vector drawing object shared by every layer of a thread. Each use sets target, brush and
// pen before drawing and takes them away afterwards.
#pragma once

#include "KvGfxLib2/KvVectorDraw.h"

KvVectorDraw& KvPSGetVectorDraw();

// While it lives, KvPSGetVectorDraw on the calling thread answers draw (a layer's own, for work
// that moves between threads) instead of the thread's.
class KvPSVectorDrawOverride {
public:
    explicit KvPSVectorDrawOverride(KvVectorDraw* draw);
    ~KvPSVectorDrawOverride();
    KvPSVectorDrawOverride(const KvPSVectorDrawOverride&) = delete;
    KvPSVectorDrawOverride& operator=(const KvPSVectorDrawOverride&) = delete;

private:
    KvVectorDraw* m_before;
};

// Sets target, brush fill and pen for one scope of drawing and clears them on exit, the fill
// rule with them.
class KvPSVectorDrawScope {
public:
    KvPSVectorDrawScope(IKvGfxSurface* target, IKvGfxFill* brush, const KvVDPStrokeSettings* pen, IKvGfxFill* penFill);
    ~KvPSVectorDrawScope();
    KvPSVectorDrawScope(const KvPSVectorDrawScope&) = delete;
    KvPSVectorDrawScope& operator=(const KvPSVectorDrawScope&) = delete;
    KvVectorDraw& Get() { return m_draw; }
    void SetBrush(IKvGfxFill* fill) { m_draw.SetBrush(KvInterfacePtr<IKvGfxFill>(fill, true)); }

private:
    KvVectorDraw& m_draw;
};
