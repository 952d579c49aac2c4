#include "KvGfxLib2/KvGfxBrushRender.h"

// The renderer takes the draw parameters (and the mask plane) itself, so these only pass the
// call through; the interface is not const-correct, and it never writes to what it is given.
void KvGfxRenderPolygon(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                        IKvPolygon* polygon, const KvMatrixList* transform, const KvGfxDrawParams* params,
                        BYTE rendererFlag, BYTE fillRule, BYTE outsideRuns, IKvAlphaSurface* mask,
                        const KvPoint* maskOffset)
{
    if (!renderer)
        return;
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
    renderer->RenderSections(callback, context, coverage, offset, const_cast<KvGfxDrawParams*>(params), invert);
}
