// The polygon renderer as brushes and the map geometry take it from the registry: the vector
// library's scan converter behind an interface in the surface library's terms. The scan converter
// sits below this library and knows neither draw parameters, regions nor surfaces, so the calls
// here turn the clip region into rectangles and lock the mask plane into a view of its bytes.
#pragma once

#include "KvUtil2/KvUnknown.h"
#include "KvVector/KvPolygonRenderStrips.h"
#include "KvVector/KvPolygonRenderer.h"

#include <vector>

class IKvAlphaSurface;
class KvGfxDrawParams;
class KvGfxRegion;

KV_DECLARE_GUID(IID_IKvPolygonRenderer);
KV_DECLARE_GUID(CLSID_KvPolygonRenderer);

// A polygon for the renderer, by name. Left at their defaults the fields ask for the even-odd
// rule, covered runs only, no mask plane, and the polygon as it stands under its own bounds.
struct KvGfxPolygonRequest {
    IKvPolygon* polygon = nullptr;            // none: nothing is rendered
    const KvMatrixList* transform = nullptr;  // applied to the polygon's points
    const KvGfxDrawParams* params = nullptr;  // their clip region clips the polygon
    bool nonZeroWinding = false;              // the fill rule: non-zero winding, else even-odd
    bool uncoveredRuns = false;               // the callback also gets the runs of uncovered pixels
    IKvAlphaSurface* mask = nullptr;          // a coverage mask, locked over its rectangle for the call
    const KvPoint* maskOffset = nullptr;      // where the mask is placed; none: where it stands
};

class IKvPolygonRenderer : public virtual IKvUnknown {
public:
    // The first two operations are the component's published form, for callers that take the
    // renderer by its class ID; the library's own callers use RenderPolygon. RenderAntiAliased is
    // RenderPolygon with the request's fields in a row; its seventh argument is read by no
    // renderer.
    virtual void RenderAntiAliased(KvGfxSpanCallback callback, void* context, IKvPolygon* polygon,
                                   KvMatrixList* transform, KvGfxDrawParams* params, BYTE nonZeroWinding, BYTE ignored,
                                   BYTE deliverUncovered, IKvAlphaSurface* mask, KvPoint* maskOffset) = 0;
    // The plane's rows over the clip region cut to the plane placed at the offset.
    virtual void RenderSections(KvGfxSpanCallback callback, void* context, IKvAlphaSurface* mask,
                                const KvPoint* offset, KvGfxDrawParams* params, BYTE invert) = 0;
    // Each finished row of the request's polygon to callback(context, line). Without parameters,
    // or with parameters without a clip or with an infinite one, the scan covers the polygon's own
    // bounds; an empty clip paints nothing. A mask plane without pixels covers nothing.
    virtual void RenderPolygon(const KvGfxPolygonRequest& request, KvGfxSpanCallback callback, void* context) = 0;

protected:
    ~IKvPolygonRenderer() = default;
};

class KvGfxPolygonRenderer : public KvPolygonRenderer, public virtual IKvPolygonRenderer {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    void RenderAntiAliased(KvGfxSpanCallback callback, void* context, IKvPolygon* polygon, KvMatrixList* transform,
                           KvGfxDrawParams* params, BYTE nonZeroWinding, BYTE ignored, BYTE deliverUncovered,
                           IKvAlphaSurface* mask, KvPoint* maskOffset) override;
    void RenderSections(KvGfxSpanCallback callback, void* context, IKvAlphaSurface* mask, const KvPoint* offset,
                        KvGfxDrawParams* params, BYTE invert) override;
    void RenderPolygon(const KvGfxPolygonRequest& request, KvGfxSpanCallback callback, void* context) override;

private:
    std::vector<KvRect> m_clipRects;  // the caller's clip region as rectangles
};

IKvUnknown* KvCreatePolygonRenderer(LONG_PTR);

KV_DECLARE_GUID(IID_IKvPolygonRenderStrips);
KV_DECLARE_GUID(CLSID_KvPolygonRenderStrips);

class IKvPolygonRenderStrips : public virtual IKvUnknown {
public:
    // Adds the polygon's strips to `output` (not cleared first); true when it is not empty afterwards.
    virtual bool RenderStrips(IKvPolygon* polygon, KvMatrixList* transform, KvGfxRegion* output, LONG minimumWidth,
                              LONG stripHeight, BYTE nonZeroWinding) = 0;

protected:
    ~IKvPolygonRenderStrips() = default;
};

// The strip renderer with its rectangles added to a region.
class KvGfxPolygonRenderStrips : public KvPolygonRenderStrips, public virtual IKvPolygonRenderStrips {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    bool RenderStrips(IKvPolygon* polygon, KvMatrixList* transform, KvGfxRegion* output, LONG minimumWidth,
                      LONG stripHeight, BYTE nonZeroWinding) override;

private:
    std::vector<KvRect> m_strips;
};

IKvUnknown* KvCreatePolygonRenderStrips(LONG_PTR);
