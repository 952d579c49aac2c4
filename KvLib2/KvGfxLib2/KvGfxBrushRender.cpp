#include "KvGfxLib2/KvGfxBrushRender.h"

// The renderer takes the draw parameters (and the mask plane) itself, so these only pass the
// call through. The sections' interface is not const-correct, and it never writes to what it is
// given.
void KvGfxRenderPolygon(IKvPolygonRenderer* renderer, const KvGfxPolygonRequest& request, KvGfxSpanCallback callback,
                        void* context)
{
    if (renderer)
        renderer->RenderPolygon(request, callback, context);
}

void KvGfxRenderSections(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                         IKvAlphaSurface* coverage, const KvPoint* offset, const KvGfxDrawParams* params,
                         BYTE invert)
{
    if (!renderer || !coverage)
        return;
    renderer->RenderSections(callback, context, coverage, offset, const_cast<KvGfxDrawParams*>(params), invert);
}
