// Standard shapes as contours appended to a caller's polygon: rectangles, rounded rectangles,
// ellipses, regular polygons, stars, frames of these, corner bands and a family of open curves.
#pragma once

#include "KvVector/KvPolygon.h"

KV_DECLARE_GUID(IID_IKvPolygonCreator);
KV_DECLARE_GUID(CLSID_KvPolygonCreator);

// The curves of BuildCurve; a kind past the spiral adds no contour.
enum KvCurveKind : DWORD {
    KvCurveClosedEllipse = 0,
    KvCurveArch = 1,
    KvCurveSideArch = 2,
    KvCurveWave = 3,
    KvCurveSpiral = 4,  // reads the spacing
};

class IKvPolygonCreator : public virtual IKvUnknown {
public:
    virtual void BuildRectangle(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect) = 0;
    virtual void BuildRoundedRectangle(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                       const KvFloatPoint& radii) = 0;
    virtual void BuildEllipse(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect) = 0;
    // Corners on radius 50 around the origin; the second argument is not read.
    virtual void BuildRegularPolygon(KvInterfacePtr<IKvPolygon>& polygon, DWORD unused, DWORD corners) = 0;
    // Outer points on radius 50, inner on 25 (15 for three points); the unused ones are not read.
    virtual void BuildStar(KvInterfacePtr<IKvPolygon>& polygon, DWORD unused, DWORD points, DWORD unused2) = 0;
    virtual void BuildCurve(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect, KvCurveKind kind,
                            const float& spacing) = 0;
    // Writes the 16 points of a rounded rectangle into a contour that has at least 16.
    virtual void SetRoundedRectangle(KvInterfacePtr<IKvContour>& contour, const KvFloatRect& rect,
                                     const KvFloatPoint& radii, bool setTypes) = 0;
    virtual void BuildRectangleFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                     const float& width) = 0;
    virtual void BuildRoundedRectangleFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                            const float& width, const KvFloatPoint& radii) = 0;
    virtual void BuildEllipseFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                   const float& width) = 0;
    // Kinds 0-3: bands along two sides with square ends; 4-7: frame halves with mitred ends.
    virtual void BuildCornerBand(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect, const DWORD& kind,
                                 const float& width) = 0;

protected:
    ~IKvPolygonCreator() = default;
};

class KvPolygonCreator : public virtual IKvPolygonCreator, public KvUnknown {
public:
    bool QueryInterface(const GUID& iid, void** out) override;

    void BuildRectangle(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect) override;
    void BuildRoundedRectangle(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                               const KvFloatPoint& radii) override;
    void BuildEllipse(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect) override;
    void BuildRegularPolygon(KvInterfacePtr<IKvPolygon>& polygon, DWORD unused, DWORD corners) override;
    void BuildStar(KvInterfacePtr<IKvPolygon>& polygon, DWORD unused, DWORD points, DWORD unused2) override;
    void BuildCurve(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect, KvCurveKind kind,
                    const float& spacing) override;
    void SetRoundedRectangle(KvInterfacePtr<IKvContour>& contour, const KvFloatRect& rect, const KvFloatPoint& radii,
                             bool setTypes) override;
    void BuildRectangleFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                             const float& width) override;
    void BuildRoundedRectangleFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect,
                                    const float& width, const KvFloatPoint& radii) override;
    void BuildEllipseFrame(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect, const float& width) override;
    void BuildCornerBand(KvInterfacePtr<IKvPolygon>& polygon, const KvFloatRect& rect, const DWORD& kind,
                         const float& width) override;

    // Counts of 0 or above this add nothing: no caller needs more, and a stray huge count would
    // otherwise ask for gigabytes.
    static constexpr DWORD kMaxCorners = 1000000;
    // The spiral's turn count is capped so that its point count stays within this many points.
    static constexpr DWORD kMaxSpiralTurns = 100000;
};

