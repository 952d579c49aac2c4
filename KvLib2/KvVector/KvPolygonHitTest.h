// Point-in-polygon test: the bounding box first, then, on request, the non-zero winding rule over
// the crossings of the outline with the horizontal line through the point. Cubic segments are
// flattened exactly as the contour bounds flatten them. One instance per thread; not re-entrant.
#pragma once

#include <vector>

#include "KvVector/KvPolygon.h"

KV_DECLARE_GUID(IID_IKvPolygonRenderHitTest);
KV_DECLARE_GUID(CLSID_KvPolygonRenderHitTest);

class IKvPolygonRenderHitTest : public virtual IKvUnknown {
public:
    // boundsOnly: whether the point lies in the half-open bounding box. Otherwise, with
    // useWinding, whether it lies inside by the non-zero rule; without it, false.
    virtual bool HitTest(const KvInterfacePtr<IKvPolygon>& polygon, const KvFloatPoint& point, bool useWinding,
                         bool boundsOnly) = 0;

protected:
    ~IKvPolygonRenderHitTest() = default;
};

class KvPolygonRenderHitTest : public KvUnknown, public virtual IKvPolygonRenderHitTest {
public:
    struct XEdge {
        float x;
        LONG direction;  // +1 toward larger y, -1 toward smaller y
    };

    KvPolygonRenderHitTest();
    ~KvPolygonRenderHitTest() override = default;

    bool QueryInterface(const GUID& iid, void** out) override;
    bool HitTest(const KvInterfacePtr<IKvPolygon>& polygon, const KvFloatPoint& point, bool useWinding,
                 bool boundsOnly) override;

private:
    void AddContourCrossings(const float* x, const float* y, const BYTE* types, DWORD n, float py);
    void AddCrossing(float x0, float y0, float x1, float y1, float py);
    void SortCrossings();

    std::vector<float> m_scratchX;  // one flattened cubic segment
    std::vector<float> m_scratchY;
    std::vector<XEdge> m_crossings; // storage kept from call to call
};

