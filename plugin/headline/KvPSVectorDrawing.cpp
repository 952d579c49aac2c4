#include "KvPSVectorDrawing.h"

KvVectorDraw& KvPSGetVectorDraw()
{
    thread_local KvVectorDraw draw;
    return draw;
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
