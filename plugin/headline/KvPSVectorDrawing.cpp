/*
 * Picks the vector drawing object for the calling thread and lends it, set up, to one scope of
 * drawing. An override wins over the thread's own object, and a scope chooses once, on entry, so a
 * later override does not reach it.
 */
#include "KvPSVectorDrawing.h"

#include "platform/win32/KvThreadSlot.h"

#include <utility>

namespace {

constinit KvThreadValue<KvVectorDraw*> t_override;

}  // namespace

KvVectorDraw& KvPSGetVectorDraw()
{
    if (KvVectorDraw* draw = t_override.Get())
        return *draw;
    static constinit KvThreadObject<KvVectorDraw> t_draw;
    return t_draw.Get();
}

KvPSVectorDrawOverride::KvPSVectorDrawOverride(KvVectorDraw* draw) : m_before(t_override.Get())
{
    t_override.Keep(draw);
}

// Puts the previous value back, so nested overrides must end in reverse order, on the thread that
// began them.
KvPSVectorDrawOverride::~KvPSVectorDrawOverride()
{
    t_override.Set(m_before);
}

KvPSVectorDrawScope::KvPSVectorDrawScope(IKvGfxSurface* target, IKvGfxFill* brush, const KvVDPStrokeSettings* pen,
                                         IKvGfxFill* penFill)
    : m_draw(KvPSGetVectorDraw())
{
    m_draw.SetTargetSurface(KvInterfacePtr<IKvGfxDrawTarget>(target, true));
    m_draw.SetBrush(KvInterfacePtr<IKvGfxFill>(brush, true));
    m_draw.SetPen(pen, KvInterfacePtr<IKvGfxFill>(penFill, true));
}

KvPSVectorDrawScope::~KvPSVectorDrawScope()
{
    m_draw.SetBrush(KvInterfacePtr<IKvGfxFill>());
    m_draw.SetPen(nullptr, KvInterfacePtr<IKvGfxFill>());
    m_draw.SetTargetSurface(KvInterfacePtr<IKvGfxDrawTarget>());
    // The constructor does not set the fill rule, so the next scope relies on this.
    m_draw.SetFillRule(KvVectorDraw::FillRule::kByTag);
}
