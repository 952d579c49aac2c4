/*
 * Paints into a target's alpha plane by running a span callback over a polygon or over ready-made
 * coverage. SetFill keeps the typed fill, ChooseCallback turns its mode into a table entry, and
 * the two fill methods lock the clip's bounds, load the shared context and start the renderer. The
 * context's pixel pointers hold only while a fill method's locks live, so they are cleared before
 * it returns.
 */
#include "KvGfxLib2/KvGfxBrushAlpha.h"

#include <algorithm>

#include "KvGfxLib2/KvGfxBrushRender.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillAlpha.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"

bool KvGfxBrushAlpha::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushAlpha>(this, iid, IID_IKvGfxBrushAlpha, out))
        return true;
    return KvGfxBrush::QueryInterface(iid, out);
}

void KvGfxBrushAlpha::SetFill(const KvInterfacePtr<IKvGfxFill>& fill)
{
    m_fill = fill;
    // A fill of another kind casts to null; ChooseCallback then gives no callback, and the fill
    // methods paint nothing yet return true.
    m_alphaFill = dynamic_cast<KvGfxFillAlpha*>(fill.Get());
    context.fill = m_alphaFill;
}

KvGfxSpanCallback KvGfxBrushAlpha::ChooseCallback(const KvGfxFillAlpha* fill, bool mmx)
{
    if (!fill)
        return nullptr;
    // Union is decided by the mode alone, while a mask also needs a known subMode; other pairs get
    // no callback.
    if (fill->mode == KvGfxAlphaUnion)
        return KvGfxAlphaSpanTable[KvGfxAlphaSpanSlot(mmx, KvGfxAlphaSpanUnion)];
    if (fill->mode == KvGfxAlphaMask && fill->subMode == KvGfxAlphaIntersect)
        return KvGfxAlphaSpanTable[KvGfxAlphaSpanSlot(mmx, KvGfxAlphaSpanIntersect)];
    if (fill->mode == KvGfxAlphaMask && fill->subMode == KvGfxAlphaThreshold)
        return KvGfxAlphaSpanTable[KvGfxAlphaSpanSlot(mmx, KvGfxAlphaSpanThreshold)];
    return nullptr;
}

namespace {

BYTE TargetInverted(IKvGfxDrawTarget* target)
{
    KvInterfacePtr<IKvAlphaSurface> plane;
    // The result is 1 only when the target answers with an alpha plane whose option is set; a
    // target without one counts as not inverted.
    return target->QueryInterface(IID_IKvAlphaSurface, &plane) && plane && plane->GetOption() ? 1 : 0;
}

}  // namespace

bool KvGfxBrushAlpha::FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag,
                                  const KvMatrixList* transform, const KvGfxDrawParams* params, IKvAlphaSurface*,
                                  const KvPoint*)
{
    // Having nothing to paint counts as done, so false is left for a plane that lends no pixels.
    if (!target || !params || !params->clip)
        return true;
    context.lockRect = *params->clip->GetBounds();
    KvGfxSurfaceLock alphaLock(target, context.lockRect, KvGfxAccess::ReadWrite);
    context.destAlpha = alphaLock.Get();
    if (!context.destAlpha)
        return false;  // no plane pixels to paint
    context.coverage = nullptr;
    context.targetInverted = TargetInverted(target);
    KvGfxSpanCallback callback = ChooseCallback(m_alphaFill, KvGfxSpanUsesMMX());
    // A callback is chosen only when a fill is bound, so m_alphaFill can be read here without its
    // own null test.
    if (callback)
        KvGfxRenderPolygon(m_renderer,
                           {.polygon = polygon,
                            .transform = transform,
                            .params = params,
                            .nonZeroWinding = rendererFlag != 0,
                            .uncoveredRuns = m_alphaFill->outsideRuns != 0},
                           callback, &context);
    context.destAlpha = nullptr;
    return true;
}

bool KvGfxBrushAlpha::FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                                   const KvGfxDrawParams* params)
{
    if (!target || !params || !params->clip || !coverage)
        return true;
    context.lockRect = *params->clip->GetBounds();
    KvGfxSurfaceLock alphaLock(target, context.lockRect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceLock coverageLock(coverage, context.lockRect, KvGfxAccess::ReadOnly);
    context.destAlpha = alphaLock.Get();
    context.coverage = coverageLock.Get();
    if (!context.destAlpha || !context.coverage) {
        // One of the two locks may have succeeded, so both pointers are cleared rather than left
        // pointing at pixels that are about to be unlocked.
        context.destAlpha = nullptr;
        context.coverage = nullptr;
        return false;  // no plane or coverage pixels to work with
    }
    context.height = context.lockRect.bottom - context.lockRect.top;
    context.targetInverted = TargetInverted(target);
    KvGfxSpanCallback callback = ChooseCallback(m_alphaFill, KvGfxSpanUsesMMX());
    if (callback)
        KvGfxRenderSections(m_renderer, callback, &context, coverage, offset, params, m_alphaFill->fillRule);
    context.destAlpha = nullptr;
    context.coverage = nullptr;
    return true;
}
