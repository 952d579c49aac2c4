/*
 * Paints a gradient fill through the map brush machinery. SetFill copies the fill's rectangle and
 * flag into the base, whose FillPolygon or FillLineData places the map and then calls Render.
 * Render locks the destination, completes the shared context and has the gradient mapper run a
 * routine from the span table.
 */
#include "KvGfxLib2/KvGfxBrushGraduated.h"

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

KvGfxBrushGraduated::KvGfxBrushGraduated()
{
    // Without an application object m_selector stays null, and Render then returns true without
    // painting.
    if (KvApp* app = KvGetApp())
        app->GetSingleton(CLSID_KvGfxGradientMapper, IID_IKvGfxGradientMapper, &m_selector, 0, true);
}

KvGfxBrushGraduated::~KvGfxBrushGraduated() { m_selector = nullptr; }

bool KvGfxBrushGraduated::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushGraduated>(this, iid, IID_IKvGfxBrushGraduated, out))
        return true;
    return KvGfxBrushMapBase::QueryInterface(iid, out);
}

void KvGfxBrushGraduated::SetFill(const KvInterfacePtr<IKvGfxFill>& fill)
{
    m_fill = fill;
    m_graduatedFill = dynamic_cast<KvGfxFillGraduated*>(fill.Get());
    // Flag and rectangle are copied at this moment, so a fill whose rectangle changes later has to
    // be set again before the brush sees it.
    if (m_graduatedFill) {
        SetFlag(m_graduatedFill->GetMapFlag());
        SetMapRect(*m_graduatedFill->GetRect());
    }
}

bool KvGfxBrushGraduated::Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag)
{
    // Reset first, so that every early return reports -1 and not the index of an earlier call.
    m_lastIndex = -1;
    KvGfxFillGraduated* fill = m_graduatedFill;
    // A fully transparent fill leaves every pixel and alpha byte as it was.
    if (!fill || !target || !m_selector || (params && !params->clip) || fill->opacity == 0)
        return true;
    const KvRect lockRect = LockRect(params);
    KvGfxSurfaceDibLock destLock(target, lockRect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* dest = destLock.Get();
    if (!dest)
        return false;  // the target lent no pixels: nothing was painted
    bool flag = false;
    if (params)
        params->QueryAlphaLock(&flag);
    KvInterfacePtr<IKvAlphaSurface> plane = target->GetAlphaSurface();
    KvGfxSurfaceLock alphaLock;
    if (plane)
        alphaLock.Lock(plane, lockRect, {.access = KvGfxAccess::ReadWrite, .alphaQueryFlag = flag});

    context.texture = nullptr;
    context.textureAlpha = nullptr;
    context.dest = dest;
    context.destAlpha = alphaLock.Get();
    context.drawParams = params;
    // The complement in one byte is 255 minus the opacity: 200 gives 55, and 255 gives 0, which
    // selects the routine without transparency.
    context.transparency = BYTE(~fill->opacity);
    context.renderFlag = rendererFlag;
    // The renderers read a copy that cannot change under them while they run.
    m_descriptor = *fill->GetDescriptor();
    context.params = &m_descriptor;

    // No ramp yet (a fill never built) leaves nothing a renderer could read.
    const LONG shape = fill->GetShape() == KvGfxGradientSingleColour ? KvGfxGradientLinear : fill->GetShape();
    // A single-colour shape borrows the linear slot. The slot can also come out negative, in which
    // case the mapper is not called.
    m_lastIndex = m_descriptor.ramp ? KvGfxGradSpanSlot(shape, context.destAlpha != nullptr, context.transparency != 0,
                                                        KvGfxGetFormatIndex(dest->format))
                                    : -1;
    if (m_lastIndex >= 0)
        m_selector->Render(&context, KvGfxGradSpanTable[m_lastIndex], false);
    return true;
}
