// How brushes and the map geometry hand their work to the thread's polygon renderer: through its
// interface, with the draw parameters, so that the renderer alone applies their clip region and
// the coverage plane, whichever renderer is installed.
#pragma once

#include "KvGfxLib2/KvGfxPolygonRenderer.h"
#include "KvGfxLib2/spans/core/KvGfxScanLine.h"

class KvGfxDrawParams;

// A polygon for the renderer, by name. Left at their defaults the fields ask for the even-odd
// rule, covered runs only, no mask plane, and the polygon as it stands under the renderer's own
// clip.
struct KvGfxPolygonRequest {
    IKvPolygonRenderer* renderer = nullptr;  // none: nothing is rendered
    IKvPolygon* polygon = nullptr;
    const KvMatrixList* transform = nullptr;
    const KvGfxDrawParams* params = nullptr;  // the clip region and the coverage plane
    bool nonZeroWinding = false;              // the fill rule: non-zero winding, else even-odd
    bool uncoveredRuns = false;               // the callback also gets the runs of uncovered pixels
    IKvAlphaSurface* mask = nullptr;          // a coverage mask, placed at maskOffset
    const KvPoint* maskOffset = nullptr;
};

// Each run of the request's polygon to callback(context, line).
void KvGfxRenderPolygon(const KvGfxPolygonRequest& request, KvGfxSpanCallback callback, void* context);

void KvGfxRenderSections(IKvPolygonRenderer* renderer, KvGfxSpanCallback callback, void* context,
                         IKvAlphaSurface* coverage, const KvPoint* offset, const KvGfxDrawParams* params,
                         BYTE invert);
