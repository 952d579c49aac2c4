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

// A polygon of one contour with the given points and types.
inline KvInterfacePtr<IKvPolygon> KvTestPath(const std::vector<KvTestPoint>& pts)
{
    KvInterfacePtr<IKvPolygon> p(static_cast<IKvPolygon*>(new KvPolygon));
    float *x, *y;
    BYTE* t;
    p->AddContour(&x, &y, &t, static_cast<DWORD>(pts.size()), false, false);
    for (size_t i = 0; i < pts.size(); ++i)
        x[i] = pts[i].x, y[i] = pts[i].y, t[i] = pts[i].type;
    return p;
}

// The closed rectangle (x0, y0) - (x1, y1).
inline KvInterfacePtr<IKvPolygon> KvTestBox(float x0, float y0, float x1, float y1)
{
    return KvTestPath({{x0, y0, 0x10}, {x1, y0, 0x14}, {x1, y1, 0x14}, {x0, y1, 0x14}});
}

inline bool KvTestAllFinite(const std::vector<std::vector<KvTestPoint>>& contours)
{
    for (const auto& c : contours)
        for (const KvTestPoint& p : c)
            if (!(p.x - p.x == 0.0f) || !(p.y - p.y == 0.0f))
                return false;
    return true;
}
