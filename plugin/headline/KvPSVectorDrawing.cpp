#include "KvPSVectorDrawing.h"

#include <utility>

namespace {

thread_local KvVectorDraw* t_override = nullptr;

}  // namespace

KvVectorDraw& KvPSGetVectorDraw()
{
    if (t_override)
        return *t_override;
    thread_local KvVectorDraw draw;
    return draw;
}

KvPSVectorDrawOverride::KvPSVectorDrawOverride(KvVectorDraw* draw) : m_before(std::exchange(t_override, draw)) {}

KvPSVectorDrawOverride::~KvPSVectorDrawOverride()
{
    t_override = m_before;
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
    m_draw.SetFillRule(KvVectorDraw::FillRule::kByTag);
}
