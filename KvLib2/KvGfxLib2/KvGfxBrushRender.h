// How brushes and the map geometry hand their work to the thread's polygon renderer.
//
// The calls carry the draw parameters, whose clip region the renderer must honour. Where the
// shared renderer is the library's own scan converter, the clip is handed to it as the region's
// rectangles (and a coverage plane as its locked rows), which is what it needs of a clip; any
// other renderer gets the interface call unchanged.
#pragma once

#include "KvVector/KvGfxScanLine.h"
#include "KvVector/KvPolygonRenderer.h"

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
