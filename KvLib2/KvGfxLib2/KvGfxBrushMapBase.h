// Base of the map brushes (texture, gradient, bump map, alpha effect): places the map rectangle
// on the destination by a translation or through a matrix chain, prepares the map points and
// the polygon, and hands the kind's Render a filled-in render context.
#pragma once

#include "KvGfxLib2/KvGfxBrush.h"
#include "KvGfxLib2/KvGfxMapBase.h"
#include "KvGfxLib2/KvGfxMapPointData.h"

class IKvGfxTextureMapper2;

class KvGfxBrushMapBase : public KvGfxBrush, public virtual IKvGfxBrushMapBase {
public:
    KvGfxBrushMapBase();
    ~KvGfxBrushMapBase() override;

    virtual bool Render(IKvGfxDrawTarget* target, const KvGfxDrawParams* params, BYTE rendererFlag) = 0;

    bool QueryInterface(const GUID& iid, void** out) override;
    bool FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag, const KvMatrixList* transform,
                     const KvGfxDrawParams* params, IKvAlphaSurface* mask, const KvPoint* maskOffset) override;
    bool FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                      const KvGfxDrawParams* params) override;

    void SetFillRule(BYTE rule) override { context.fillRule = rule; }
    void SetFlag(BYTE flag) override { noTransform = flag; }
    void SetMapRect(const KvRect& rect) override { mapRect = rect; }

    // Placement and polygon set-up without painting, the first half of the two fills.
    void PlaceForPolygon(IKvPolygon* polygon, const KvMatrixList* transform);
    void PlaceForLineData(IKvAlphaSurface* coverage, const KvPoint* offset);

    LONG mapMode = 0;  // 0 translation only, 1 through the map points
    BYTE noTransform = 0;
    const KvMatrixList* transform = nullptr;
    KvRect destRect;
    KvRect mapRect;
    KvInterfacePtr<IKvPolygon> transformedPolygon;
    KvGfxMapRenderContext context;
    KvGfxMapPointData points;

protected:
    // The rectangle a Render locks and paints: the clip's bounds, or the placed map without one.
    KvRect LockRect(const KvGfxDrawParams* params) const;
};

class KvGfxBrushMapTexBase : public KvGfxBrushMapBase {
public:
    KvGfxBrushMapTexBase();
    ~KvGfxBrushMapTexBase() override;

protected:
    KvInterfacePtr<IKvGfxTextureMapper2> mapper;
};
