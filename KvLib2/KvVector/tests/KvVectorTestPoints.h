// Reads a polygon back as plain points, for comparing shapes in tests.
#pragma once

#include <vector>

#include "KvVector/KvPolygonWalk.h"

struct KvTestPoint {
    float x, y;
    BYTE type;
};

inline std::vector<std::vector<KvTestPoint>> KvTestContours(const KvInterfacePtr<IKvPolygon>& polygon)
{
    std::vector<std::vector<KvTestPoint>> out;
    KvForEachContourArrays(polygon, [&](const KvInterfacePtr<IKvContour>&, const float* x, const float* y,
                                        const BYTE* t, DWORD n) {
        out.emplace_back();
        for (DWORD i = 0; i < n; ++i)
            out.back().push_back({x[i], y[i], t[i]});
    });
    return out;
}
