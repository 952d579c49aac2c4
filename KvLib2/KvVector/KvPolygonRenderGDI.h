// Draws a polygon into a device context as one GDI path: every contour becomes a figure of moves,
// lines and cubic pieces in integer device coordinates, stroked and filled with the context's
// current pen and brush. Stateless; the drawing engine keeps one shared instance per thread.
#pragma once

#include "KvVector/KvPolygon.h"

class KvGfxDrawParams;

KV_DECLARE_GUID(IID_IKvPolygonRenderGDI);
KV_DECLARE_GUID(CLSID_KvPolygonRenderGDI);

class IKvPolygonRenderGDI : public virtual IKvUnknown {
public:
    // The parameters' clip region is not applied: the context clips by its own rules. A null
    // transform draws the points as they are.
    virtual void Render(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon, KvMatrixList* transform,
                        KvGfxDrawParams* params) = 0;
    // Issues the figures alone, untransformed, without opening, ending or painting a path.
    virtual void RenderUntransformed(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon) = 0;

protected:
    ~IKvPolygonRenderGDI() = default;
};

class KvPolygonRenderGDI : public KvUnknown, public virtual IKvPolygonRenderGDI {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    void Render(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon, KvMatrixList* transform,
                KvGfxDrawParams* params) override;
    void RenderUntransformed(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon) override;

private:
    void IssueFigures(HDC dc, const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList* transform);
};

