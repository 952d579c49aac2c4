#include "KvGfxLib2/KvGfxBrushRender.h"

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"

void KvGfxRenderPolygon(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                        IKvPolygon* polygon, const KvMatrixList* transform, const KvGfxDrawParams* params,
                        BYTE rendererFlag, BYTE fillRule, BYTE outsideRuns, IKvAlphaSurface* mask,
                        const KvPoint* maskOffset)
{
    if (!renderer)
        return;
    auto* own = dynamic_cast<KvPolygonRenderer*>(renderer);
    if (own && params && params->clip && !mask) {
        int count = 0;
        const KvRect* rects = params->clip->GetRects(&count);
        if (count > 0 && rects)
            own->RenderClipped(callback, context, polygon, transform, rects, DWORD(count), rendererFlag, outsideRuns);
        return;
    }
    renderer->RenderAntiAliased(callback, context, polygon, const_cast<KvMatrixList*>(transform),
                                const_cast<KvGfxDrawParams*>(params), rendererFlag, fillRule, outsideRuns, mask,
                                const_cast<KvPoint*>(maskOffset));
}

void KvGfxRenderSections(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                         IKvAlphaSurface* coverage, const KvPoint* offset, const KvGfxDrawParams* params,
                         BYTE invert)
{
    if (!renderer || !coverage)
        return;
    auto* own = dynamic_cast<KvPolygonRenderer*>(renderer);
    if (own && params && params->clip) {
        const KvRect* planeRect = coverage->GetRect();
        if (!planeRect)
            return;
        KvGfxSurfaceLock lock(coverage, *planeRect, false, false);
        KvGfxSurfaceDib* dib = lock.Get();
        if (!dib)
            return;
        KvPolygonCoverageMask mask{dib->bits, dib->pitch, dib->area};
        if (offset)
            mask.rect.Offset(offset->x, offset->y);
        // The clip is cut to the plane's placed rectangle first: rows outside it have no coverage.
        KvGfxRegion clip(*params->clip);
        clip.IntersectRect(mask.rect);
        int count = 0;
        const KvRect* rects = clip.GetRects(&count);
        if (count > 0 && rects)
            own->RenderMaskSections(callback, context, mask, rects, DWORD(count), invert);
        return;
    }
    renderer->RenderSections(callback, context, coverage, offset, const_cast<KvGfxDrawParams*>(params), invert);
}
