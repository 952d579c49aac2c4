// Test and benchmark helper: outlines that cross themselves all over, as the letter of a hostile
// font can (one contour of thousands of points), built as the font adapter builds a glyph's
// polygon (quadratic control points raised to two cubic ones). Every crossing of two edges is a
// band of the scan converter's sweep in its row.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonBuffered.h"
#include "KvVector/KvVectorDrawPen.h"

struct KvCrossingContour {
    std::vector<float> x, y;
    std::vector<BYTE> types;

    void Add(double px, double py, BYTE type)
    {
        x.push_back(static_cast<float>(px));
        y.push_back(static_cast<float>(py));
        types.push_back(x.size() == 1 ? BYTE{KV_PT_MOVETO_CLOSED} : type);
    }
    void AddTo(IKvPolygon* polygon) const
    {
        float *px, *py;
        BYTE* pt;
        polygon->AddContour(&px, &py, &pt, static_cast<DWORD>(x.size()), true, false);
        for (size_t i = 0; i < x.size(); ++i) {
            px[i] = x[i];
            py[i] = y[i];
            pt[i] = types[i];
        }
    }
};

// A star of `points` points on a circle, each joined to the one `step` places on: with a step
// near half the points every chord passes close by the centre and crosses nearly every other,
// some points^2 / 2 crossings. With `curved`, a quadratic control point lies between each pair,
// further in, as a TrueType outline of on- and off-curve points has it.
inline KvCrossingContour KvStarContour(int points, int step, double cx, double cy, double radius, bool curved = false)
{
    KvCrossingContour c;
    const double turn = 6.283185307179586 / points;
    double lastX = 0, lastY = 0;
    for (int i = 0; i <= points; ++i) {
        const double a = turn * ((static_cast<long long>(i) * step) % points);
        const double px = cx + radius * std::cos(a), py = cy + radius * std::sin(a);
        if (curved && i > 0) {
            const double b = a - turn * step * 0.5;
            const double qx = cx + 0.9 * radius * std::cos(b), qy = cy + 0.9 * radius * std::sin(b);
            c.Add(lastX + (qx - lastX) * 2 / 3, lastY + (qy - lastY) * 2 / 3, KV_PT_CUBIC);
            c.Add(px + (qx - px) * 2 / 3, py + (qy - py) * 2 / 3, KV_PT_CUBIC);
        }
        if (i < points || curved)
            c.Add(px, py, KV_PT_LINETO);
        lastX = px, lastY = py;
    }
    if (curved) {  // the last segment ends on the first point, which closes the contour
        c.x.pop_back(), c.y.pop_back(), c.types.pop_back();
    }
    return c;
}

// A contour that winds `turns` times about the centre on a three-leaved curve that turns a
// little further each time round, so that every winding crosses the others.
inline KvCrossingContour KvWindingContour(int turns, int pointsPerTurn, double cx, double cy, double radius)
{
    KvCrossingContour c;
    const int n = turns * pointsPerTurn;
    for (int i = 0; i < n; ++i) {
        const double t = 6.283185307179586 * turns * i / n;
        const double r = radius * (0.6 + 0.4 * std::cos(3.0 * t * (turns + 1) / turns));
        c.Add(cx + r * std::cos(t), cy + r * std::sin(t), KV_PT_LINETO);
    }
    return c;
}

// One contour of `points` off-curve points at fixed pseudo-random places across a box of `size`
// from (x, y), as a font of nothing but off-curve points has it: each pair of on-curve midpoints is
// joined by a quadratic curve, raised to two cubic control points, that is long and crosses the
// letter.
inline KvCrossingContour KvScatterContour(int points, double x, double y, double size)
{
    uint64_t state = 1;
    auto next = [&state, size] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>((state >> 33) % 10000) / 10000.0 * size;
    };
    std::vector<double> ox(static_cast<size_t>(points)), oy(static_cast<size_t>(points));
    for (size_t i = 0; i < ox.size(); ++i)
        ox[i] = x + next(), oy[i] = y + next();
    auto mid = [&](int i, const std::vector<double>& v) {
        return (v[static_cast<size_t>(i % points)] + v[static_cast<size_t>((i + 1) % points)]) / 2;
    };
    KvCrossingContour c;
    c.Add(mid(0, ox), mid(0, oy), KV_PT_LINETO);
    for (int i = 1; i <= points; ++i) {
        const double qx = ox[static_cast<size_t>(i % points)], qy = oy[static_cast<size_t>(i % points)];
        const double sx = c.x.back(), sy = c.y.back(), ex = mid(i, ox), ey = mid(i, oy);
        c.Add(sx + (qx - sx) * 2 / 3, sy + (qy - sy) * 2 / 3, KV_PT_CUBIC);
        c.Add(ex + (qx - ex) * 2 / 3, ey + (qy - ey) * 2 / 3, KV_PT_CUBIC);
        if (i < points)
            c.Add(ex, ey, KV_PT_LINETO);
    }
    return c;  // the last curve ends on the first point, which closes the contour
}

inline KvInterfacePtr<IKvPolygon> KvCrossingPolygon(std::initializer_list<KvCrossingContour> contours)
{
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    for (const KvCrossingContour& c : contours)
        c.AddTo(polygon);
    return polygon;
}

// The stroke of KvScatterContour(points, x, y, size), `width` wide as the pen draws it at scale 1,
// into the drawing engine's path.
inline KvInterfacePtr<IKvPolygon> KvScatterStroke(int points, double x, double y, double size, float width)
{
    KvVDPStrokeSettings settings;
    settings.width = width;
    KvVectorDrawPen pen;
    pen.SetScale(1.0f);
    KvInterfacePtr<IKvPolygon> stroke(static_cast<IKvPolygon*>(new KvPolygonBuffered));
    pen.Stroke(stroke, KvCrossingPolygon({KvScatterContour(points, x, y, size)}), settings);
    return stroke;
}
