#include "KvGfxLib2/KvGfxBrushRender.h"

// The renderer takes the draw parameters (and the mask plane) itself, so these only pass the
// call through; the interface is not const-correct, and it never writes to what it is given.
// No renderer reads the interface's seventh argument, which gets 0.
void KvGfxRenderPolygon(const KvGfxPolygonRequest& request, KvGfxSpanCallback callback, void* context)
{
    if (!request.renderer)
        return;
    request.renderer->RenderAntiAliased(callback, context, request.polygon, const_cast<KvMatrixList*>(request.transform),
                                        const_cast<KvGfxDrawParams*>(request.params), request.nonZeroWinding, 0,
                                        request.uncoveredRuns, request.mask, const_cast<KvPoint*>(request.maskOffset));
}

void KvGfxRenderSections(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                         IKvAlphaSurface* coverage, const KvPoint* offset, const KvGfxDrawParams* params,
                         BYTE invert)
{
    if (!renderer || !coverage)
        return;
    renderer->RenderSections(callback, context, coverage, offset, const_cast<KvGfxDrawParams*>(params), invert);
}
