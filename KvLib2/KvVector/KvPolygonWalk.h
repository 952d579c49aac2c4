// Walks a polygon's contours with their point arrays, for the readers of whole polygons.
#pragma once

#include "KvVector/KvPolygon.h"

// Calls f(contour, x, y, types, count) for every contour, in list order.
template <class F>
void KvForEachContourArrays(const KvInterfacePtr<IKvPolygon>& polygon, F&& f)
{
    if (!polygon.IsValid())
        return;
    for (KvContourPosition pos = polygon->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> contour = polygon->GetNext(pos);
        if (!contour.IsValid())
            continue;
        const float* x;
        const float* y;
        const BYTE* types;
        DWORD n;
        contour->GetArrays(&x, &y, &types, &n);
        f(contour, x, y, types, n);
    }
}
