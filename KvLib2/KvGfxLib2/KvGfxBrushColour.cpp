/*
 * Paints polygons and line coverage in one solid colour. FillPolygon and FillLineData both end in
 * Fill, which locks the target over the clip's bounds, packs the colour into the destination
 * format, picks a span routine from the table and gives it to the polygon renderer with m_context
 * as the callback's argument. SetFill has to bind a colour fill first. The context refers to that
 * fill's own opacity field, so brush and fill share state while a call runs.
 */
#include "KvGfxLib2/KvGfxBrushColour.h"

#include "KvGfxLib2/KvGfxBrushRender.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvGfxSpans/core/KvGfxSpanFormat.h"

bool KvGfxBrushColour::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushColour>(this, iid, IID_IKvGfxBrushColour, out))
        return true;
    return KvGfxBrush::QueryInterface(iid, out);
}

// The raw m_colourFill belongs to the object m_fill refers to, so the two are set together. A fill
// of another kind casts to null, and Fill then returns true without painting.
void KvGfxBrushColour::SetFill(const KvInterfacePtr<IKvGfxFill>& fill)
{
    m_fill = fill;
    m_colourFill = dynamic_cast<KvGfxFillColour*>(fill.Get());
    m_context.opacity = m_colourFill ? &m_colourFill->opacity : nullptr;
}

int KvGfxBrushColour::GetSpanSlot(int depth, bool destinationAlpha, bool replace, bool constantOpacity,
                                  LONG blendKind, bool mmx)
{
    // The table has a column per format index; a depth without one gives -1, which GetSpanRenderer
    // turns into null. Blend kind 3 picks the second blend group and every other value the first.
    const int format = KvGfxFormatIndexOfDepth(depth);
    if (format < 0)
        return -1;
    return KvGfxColourSpanSlot(blendKind == 3 ? 1 : 0, mmx ? 1 : 0, KvGfxColourSpanModeFor(constantOpacity, destinationAlpha, replace), format);
}

KvGfxSpanCallback KvGfxBrushColour::GetSpanRenderer(const KvGfxSurfaceDib* destination, bool destinationAlpha,
                                                    bool replace, bool constantOpacity, const LONG* blendKind)
{
    if (!destination)
        return nullptr;
    // A null blendKind counts as kind 0. The MMX choice is asked for on each call rather than kept
    // in the brush.
    const int slot = GetSpanSlot(destination->format.GetBitDepth(), destinationAlpha, replace, constantOpacity,
                                 blendKind ? *blendKind : 0, KvGfxSpanUsesMMX());
    return slot < 0 ? nullptr : KvGfxColourSpanTable[slot];
}

bool KvGfxBrushColour::FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag,
                                   const KvMatrixList* transform, const KvGfxDrawParams* params,
                                   IKvAlphaSurface* mask, const KvPoint* maskOffset)
{
    return Fill(target, polygon, rendererFlag, transform, params, mask, maskOffset, nullptr, nullptr);
}

bool KvGfxBrushColour::FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                                    const KvGfxDrawParams* params)
{
    return Fill(target, nullptr, 0, nullptr, params, nullptr, nullptr, coverage, offset);
}

bool KvGfxBrushColour::Fill(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag,
                            const KvMatrixList* transform, const KvGfxDrawParams* params, IKvAlphaSurface* mask,
                            const KvPoint* maskOffset, IKvAlphaSurface* coverage, const KvPoint* offset)
{
    KvGfxFillColour* fill = m_colourFill;
    // A brush bound to another kind, or called without a clip, has nothing it may paint.
    if (!fill || !target || !params || !params->clip)
        return true;
    // Coverage selects the sections path, in which the polygon, transform and mask are null.
    const bool sections = coverage != nullptr;
    KvRect lockRect = *params->clip->GetBounds();

    KvGfxSurfaceDibLock destLock(target, lockRect, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* dest = destLock.Get();
    if (!dest)
        return false;  // the target lent no pixels: nothing was painted
    KvInterfacePtr<IKvAlphaSurface> plane = target->GetAlphaSurface();
    KvGfxSurfaceLock alphaLock;
    // Alpha mode 2 leaves the plane unlocked even when the target has one, and the routine chosen
    // below depends on whether the context holds destination alpha.
    if (plane && fill->alphaMode != 2)
        alphaLock.Lock(plane, lockRect, KvGfxAccess::ReadOnly);
    m_context.destination = dest;
    m_context.destinationAlpha = alphaLock.Get();

    const BYTE effective = EffectiveOpacity(fill->opacity, params->opacity);
    if (effective == 0)
        return true;
    m_context.colour = dest->format.ColourToPixel(fill->colour);
    // The narrowed rectangle serves only as an overlap test here, since the lock has already used
    // the clip's full bounds.
    if (sections && !lockRect.Intersect(dest->area))
        return true;

    const bool replace = fill->blendKind == 1 && fill->alphaMode == 1;
    // An effective opacity of 255 asks for the routine without constant opacity; 1 to 254 ask for
    // the one with it.
    KvGfxSpanCallback callback = GetSpanRenderer(dest, m_context.destinationAlpha != nullptr, replace,
                                                 effective != 255, &fill->blendKind);
    if (!callback)
        return true;

    // m_context.opacity points at this field, so the combined value has to sit in it while the
    // renderer runs. It must be put back afterwards, or the next Fill would combine the draw
    // opacity with an already combined value. Any return added between the two assignments has to
    // restore it as well.
    const BYTE saved = fill->opacity;
    fill->opacity = effective;
    if (sections)
        KvGfxRenderSections(m_renderer, callback, &m_context, coverage, offset, params, fill->fillRule);
    else
        KvGfxRenderPolygon(m_renderer,
                           {.polygon = polygon,
                            .transform = transform,
                            .params = params,
                            .nonZeroWinding = rendererFlag != 0,
                            .mask = mask,
                            .maskOffset = maskOffset},
                           callback, &m_context);
    fill->opacity = saved;
    return true;
}
