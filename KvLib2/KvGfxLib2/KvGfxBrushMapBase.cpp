/*
 * Places a map rectangle on the destination and prepares what a derived brush's Render needs. The
 * two fills first run a Place method, which sets destRect, the map points and the polygon or
 * coverage in the shared context, and then call the virtual Render. SetMapRect has to come before
 * either fill, because placement starts from mapRect.
 */
#include "KvGfxLib2/KvGfxBrushMapBase.h"

#include <cmath>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxTextureMapper2.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvPolygon.h"

KvGfxBrushMapBase::KvGfxBrushMapBase()
{
    context = KvGfxMapRenderContext();
    // The context holds the address of this brush's own points, so a memberwise copy of a brush
    // would still refer to the first one's points.
    context.points = &points;
    context.sourceKind = 0;
    transform = nullptr;
}

KvGfxBrushMapBase::~KvGfxBrushMapBase() { transformedPolygon = nullptr; }

bool KvGfxBrushMapBase::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvGfxBrushMapBase>(this, iid, IID_IKvGfxBrushMapBase, out))
        return true;
    return KvGfxBrush::QueryInterface(iid, out);
}

void KvGfxBrushMapBase::PlaceForPolygon(IKvPolygon* polygon, const KvMatrixList* t)
{
    destRect = mapRect;
    // Any kind bit beyond the x/y translation (0x1), a z translation included, needs the points.
    if (t && t->GetKind() > 1) {
        mapMode = 1;
        // The quad starts as the map laid on itself and the matrices then move its corners;
        // destRect becomes the box around the result.
        points.SetQuad(mapRect, mapRect);
        points.Transform(*t);
        destRect = points.bounds;
        transform = t;
    } else {
        mapMode = 0;
        transform = nullptr;
        if (t) {
            KvFloatPoint move{0.0f, 0.0f};
            t->GetTranslation(&move);
            // Truncation goes towards zero. A map of (10, 10, 50, 40) moved by (5.9, -3.2) shifts
            // by 5 and -3 and lands on (15, 7, 55, 37).
            destRect.Offset(LONG(std::trunc(move.x)), LONG(std::trunc(move.y)));
        }
        points.SetQuad(mapRect, destRect);
        points.SetUnitWeights();
    }
    context.uMin = mapRect.left;
    context.vMin = mapRect.top;
    context.uMax = mapRect.right;
    context.vMax = mapRect.bottom;

    if (!noTransform && transform && polygon) {
        // The matrices are applied to a clone so that the caller's polygon keeps its points. The
        // member keeps the clone alive, because the context holds only a raw pointer for the
        // Render that follows.
        transformedPolygon = polygon->Clone(true);
        if (transformedPolygon)
            transformedPolygon->Transform(*transform);
        context.polygon = transformedPolygon.Get();
    } else {
        context.polygon = polygon;
    }
    context.sourceKind = KvGfxMapSourcePolygon;
}

void KvGfxBrushMapBase::PlaceForLineData(IKvAlphaSurface* coverage, const KvPoint* offset)
{
    destRect = mapRect;
    mapMode = 0;
    if (offset)
        destRect.Offset(offset->x, offset->y);
    points.SetQuad(mapRect, destRect);
    points.SetUnitWeights();
    context.uMin = mapRect.left;
    context.vMin = mapRect.top;
    context.uMax = mapRect.right;
    context.vMax = mapRect.bottom;
    context.sourceKind = KvGfxMapSourceCoverage;
    context.coverage = coverage;
}

bool KvGfxBrushMapBase::FillPolygon(IKvGfxDrawTarget* target, IKvPolygon* polygon, BYTE rendererFlag,
                                    const KvMatrixList* t, const KvGfxDrawParams* params, IKvAlphaSurface*,
                                    const KvPoint*)
{
    PlaceForPolygon(polygon, t);
    return Render(target, params, rendererFlag);
}

bool KvGfxBrushMapBase::FillLineData(IKvGfxDrawTarget* target, IKvAlphaSurface* coverage, const KvPoint* offset,
                                     const KvGfxDrawParams* params)
{
    PlaceForLineData(coverage, offset);
    return Render(target, params, 0);
}

KvRect KvGfxBrushMapBase::LockRect(const KvGfxDrawParams* params) const
{
    // Without a clip the placed map bounds the work, so destRect must have been set by a Place
    // method beforehand.
    if (params && params->clip)
        return *params->clip->GetBounds();
    return destRect;
}

KvGfxBrushMapTexBase::KvGfxBrushMapTexBase()
{
    if (KvApp* app = KvGetApp())
        app->GetSingleton(CLSID_KvGfxTextureMapper2, IID_IKvGfxTextureMapper2, &mapper, 0, true);
}

KvGfxBrushMapTexBase::~KvGfxBrushMapTexBase() { mapper = nullptr; }
