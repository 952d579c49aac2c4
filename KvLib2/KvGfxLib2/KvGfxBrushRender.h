// How brushes and the map geometry hand their work to the thread's polygon renderer: through its
// interface, with the draw parameters, so that the renderer alone applies their clip region and
// the coverage plane, whichever renderer is installed.
#pragma once

#include "KvGfxLib2/KvGfxPolygonRenderer.h"
#include "KvGfxLib2/spans/core/KvGfxScanLine.h"

class KvGfxDrawParams;

// Arguments in the renderer's order: the sixth is its winding flag, the eighth asks for runs of
// uncovered pixels.
void KvGfxRenderPolygon(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                        IKvPolygon* polygon, const KvMatrixList* transform, const KvGfxDrawParams* params,
                        BYTE rendererFlag, BYTE fillRule, BYTE outsideRuns, IKvAlphaSurface* mask,
                        const KvPoint* maskOffset);

void KvGfxRenderSections(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                         IKvAlphaSurface* coverage, const KvPoint* offset, const KvGfxDrawParams* params,
                         BYTE invert);
