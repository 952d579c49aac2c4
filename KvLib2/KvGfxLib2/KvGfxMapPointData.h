// The map points of a map brush: each pairs a screen position and weight with a texture
// coordinate. Classifies the map, keeps the positions' bounds and hands out the triangle strip
// the map geometry walks.
#pragma once

#include <vector>

#include "KvUtil2/KvRect.h"
#include "KvUtil2/KvTransform.h"

// Holds a point set as two arrays of equal length, which the filling and transforming methods
// rewrite in place. Pointer arguments are read for as many points as the set has, after resizing
// where the method takes a count. Sorting reorders the stored points, so a triangle index refers
// to the order at the time of the call.
class KvMatrixList;

// Unit weights give the first two kinds, another shared weight the third and differing weights the
// fourth.
enum KvGfxMapKind : LONG {
    KvGfxMapTranslate = 0,
    KvGfxMapAffine = 1,
    KvGfxMapConstantW = 2,
    KvGfxMapPerspective = 3,
};

class KvGfxMapPointData {
public:
    KvGfxMapPointData() = default;
    virtual ~KvGfxMapPointData() = default;

    void SetQuad(const KvRect& textureRect, const KvRect& targetRect);
    void SetPoints(LONG n, const KvPoint* texCoords, const KvVector3* positions);
    void SetPointsFloat(LONG n, const KvFloatPoint* texCoords, const KvFloatPoint* positions2d);
    void SetPointsRect(LONG n, const KvRect& textureRect, const KvVector3* positions);
    void SetTexCoords(const KvPoint* texCoords);
    void SetTexRect(const KvRect& rect);
    void SetPositions(const KvVector3* positions);
    void SetPositionRect(const KvRect& rect);
    void Transform(const KvMatrixList& list);
    void Transform2D(const KvMatrixList& list);
    void SetUnitWeights();
    void Offset(const KvFloatPoint& d);
    void CopyFrom(const KvGfxMapPointData& other);
    void Reserved(LONG) {}

    bool IsEqual(const KvGfxMapPointData& other) const;
    bool IsNotEqual(const KvGfxMapPointData& other) const { return !IsEqual(other); }
    KvGfxMapKind Classify() const;
    bool HasVaryingWeight() const;
    bool IsCounterClockwise() const;
    void SortByY();
    // Both output arrays need room for three entries.
    bool GetTriangle(LONG i, KvVector3 positionsOut[3], KvFloatPoint texOut[3]) const;

    LONG GetCount() const { return count; }
    // The index must lie in 0 to count - 1; it is not checked.
    const KvVector3& GetPosition(LONG i) const { return positions[size_t(i)]; }
    const KvFloatPoint& GetTexCoord(LONG i) const { return texCoords[size_t(i)]; }
    void RecomputeBounds();

    // Must equal the size of both vectors, because the loops index them by it without checks.
    LONG count = 0;
    std::vector<KvFloatPoint> texCoords;
    std::vector<KvVector3> positions;
    KvRect bounds;

private:
    void Allocate(LONG n);
};
