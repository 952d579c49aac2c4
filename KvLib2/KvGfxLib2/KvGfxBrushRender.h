// How brushes and the map geometry hand their work to the thread's polygon renderer: through its
// interface, with the draw parameters, so that the renderer alone applies their clip region and
// the coverage plane, whichever renderer is installed.
#pragma once

#include "KvGfxLib2/KvGfxPolygonRenderer.h"
#include "KvGfxSpans/core/KvGfxScanLine.h"

class KvGfxDrawParams;

// Each run of the request's polygon to callback(context, line); without a renderer, nothing.
void KvGfxRenderPolygon(IKvPolygonRenderer* renderer, const KvGfxPolygonRequest& request, KvGfxSpanCallback callback,
                        void* context);

void KvGfxRenderSections(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                         IKvAlphaSurface* coverage, const KvPoint* offset, const KvGfxDrawParams* params,
                         BYTE invert);
