/*
 * Fills and reshapes a set of map points held as parallel arrays of texture coordinates and
 * positions, where a position's z is the point's weight. Calls that take a point count size both
 * arrays first and then write into them; the others work on the points already there. The kind of
 * map is derived from the weights and from how positions differ from texture coordinates. Sorting
 * by height arranges the points as a strip, from which triangles are taken as runs of three
 * neighbours.
 */
#include "KvGfxLib2/KvGfxMapPointData.h"

#include <algorithm>

#include "KvUtil2/KvMatrixList.h"

namespace {

// Corners run from the top left to the top right, bottom right and bottom left. Texture and target
// rectangles both use this order, so equal indices pair matching corners.
void RectCorners(const KvRect& r, float xs[4], float ys[4])
{
    xs[0] = float(r.left), ys[0] = float(r.top);
    xs[1] = float(r.right), ys[1] = float(r.top);
    xs[2] = float(r.right), ys[2] = float(r.bottom);
    xs[3] = float(r.left), ys[3] = float(r.bottom);
}

}  // namespace

// Discards all earlier points: assign overwrites every element, even when the size stays the same.
// A negative n gives an empty set, which also keeps the size_t conversion from producing a huge
// size.
void KvGfxMapPointData::Allocate(LONG n)
{
    count = n < 0 ? 0 : n;
    texCoords.assign(size_t(count), KvFloatPoint{0.0f, 0.0f});
    positions.assign(size_t(count), KvVector3());
}

void KvGfxMapPointData::RecomputeBounds()
{
    // Starting from the far ends of the LONG range lets the first point inside it replace all four
    // limits.
    float minX = 2147483648.0f, minY = 2147483648.0f;
    float maxX = -2147483648.0f, maxY = -2147483648.0f;
    for (const KvVector3& p : positions) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    // An empty set has no extent: the empty rectangle rather than an inverted plane.
    if (positions.empty()) {
        bounds = KvRect();
        return;
    }
    KvFloatRect f;
    f.left = minX;
    f.top = minY;
    f.right = maxX;
    f.bottom = maxY;
    bounds = f.GetOuterRect();
}

// All four weights become 0, so Classify reports KvGfxMapConstantW for a fresh quad until the
// weights are changed, for example by SetUnitWeights.
void KvGfxMapPointData::SetQuad(const KvRect& textureRect, const KvRect& targetRect)
{
    Allocate(4);
    SetTexRect(textureRect);
    float xs[4], ys[4];
    RectCorners(targetRect, xs, ys);
    for (int i = 0; i < 4; ++i)
        positions[size_t(i)] = KvVector3(xs[i], ys[i], 0.0f);
    RecomputeBounds();
}

// The z of each position is kept as the weight. Both arrays must hold n entries.
void KvGfxMapPointData::SetPoints(LONG n, const KvPoint* tex, const KvVector3* pos)
{
    Allocate(n);
    for (LONG i = 0; i < count; ++i) {
        texCoords[size_t(i)] = KvFloatPoint{float(tex[i].x), float(tex[i].y)};
        positions[size_t(i)] = pos[i];
    }
    RecomputeBounds();
}

void KvGfxMapPointData::SetPointsFloat(LONG n, const KvFloatPoint* tex, const KvFloatPoint* pos)
{
    Allocate(n);
    // Starting at 0 turns these minima into a test for negative coordinates: they end below 0 just
    // when some coordinate does.
    float minU = 0.0f, minV = 0.0f;
    for (LONG i = 0; i < count; ++i) {
        texCoords[size_t(i)] = tex[i];
        positions[size_t(i)] = KvVector3(pos[i].x, pos[i].y, 0.0f);
        minU = std::min(minU, tex[i].x);
        minV = std::min(minV, tex[i].y);
    }
    // One negative axis moves both. Every coordinate loses the lowest value of its axis, which is
    // seeded from the first point instead of 0: with u from -3 to 5 and v from 2 to 10, both
    // become 0 to 8. Without a negative value the coordinates stay as given.
    if (minU < 0.0f || minV < 0.0f) {
        float lowU = texCoords.empty() ? 0.0f : texCoords[0].x, lowV = texCoords.empty() ? 0.0f : texCoords[0].y;
        for (const KvFloatPoint& t : texCoords) {
            lowU = std::min(lowU, t.x);
            lowV = std::min(lowV, t.y);
        }
        for (KvFloatPoint& t : texCoords) {
            t.x -= lowU;
            t.y -= lowV;
        }
    }
    RecomputeBounds();
}

// Points after the fourth keep the texture coordinate (0, 0) that Allocate gave them.
void KvGfxMapPointData::SetPointsRect(LONG n, const KvRect& textureRect, const KvVector3* pos)
{
    Allocate(n);
    for (LONG i = 0; i < count; ++i)
        positions[size_t(i)] = pos[i];
    SetTexRect(textureRect);
    RecomputeBounds();
}

// Does not resize the set, so tex must hold count entries.
void KvGfxMapPointData::SetTexCoords(const KvPoint* tex)
{
    for (LONG i = 0; i < count; ++i)
        texCoords[size_t(i)] = KvFloatPoint{float(tex[i].x), float(tex[i].y)};
}

// Only the first four points take the corners; a set of fewer points takes as many as it has.
void KvGfxMapPointData::SetTexRect(const KvRect& rect)
{
    float xs[4], ys[4];
    RectCorners(rect, xs, ys);
    for (LONG i = 0; i < std::min<LONG>(count, 4); ++i)
        texCoords[size_t(i)] = KvFloatPoint{xs[i], ys[i]};
}

// Here too the array must hold count entries; their z values replace the weights.
void KvGfxMapPointData::SetPositions(const KvVector3* pos)
{
    for (LONG i = 0; i < count; ++i)
        positions[size_t(i)] = pos[i];
}

// Writes only x and y, so the weights survive, as do the positions of points after the fourth.
void KvGfxMapPointData::SetPositionRect(const KvRect& rect)
{
    float xs[4], ys[4];
    RectCorners(rect, xs, ys);
    for (LONG i = 0; i < std::min<LONG>(count, 4); ++i) {
        positions[size_t(i)].x = xs[i];
        positions[size_t(i)].y = ys[i];
    }
    RecomputeBounds();
}

void KvGfxMapPointData::Transform(const KvMatrixList& list)
{
    // An empty set has no positions[0]. The call gets the address of the first x and a point
    // count, so it relies on KvVector3 being laid out as consecutive x, y and z floats.
    if (count > 0)
        list.TransformPoints3(&positions[0].x, count);
    RecomputeBounds();
}

void KvGfxMapPointData::Transform2D(const KvMatrixList& list)
{
    // The call below wants adjacent x, y pairs, while positions has a weight after each pair. The
    // old weights are not used and become 1, so Classify can then only give KvGfxMapTranslate or
    // KvGfxMapAffine.
    std::vector<KvFloatPoint> xy(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i)
        xy[size_t(i)] = KvFloatPoint{positions[size_t(i)].x, positions[size_t(i)].y};
    if (count > 0)
        list.TransformPoints(xy.data(), count);
    for (LONG i = 0; i < count; ++i)
        positions[size_t(i)] = KvVector3(xy[size_t(i)].x, xy[size_t(i)].y, 1.0f);
    RecomputeBounds();
}

void KvGfxMapPointData::SetUnitWeights()
{
    for (KvVector3& p : positions)
        p.z = 1.0f;
    RecomputeBounds();
}

void KvGfxMapPointData::Offset(const KvFloatPoint& d)
{
    for (KvVector3& p : positions) {
        p.x += d.x;
        p.y += d.y;
    }
}

void KvGfxMapPointData::CopyFrom(const KvGfxMapPointData& other)
{
    count = other.count;
    texCoords = other.texCoords;
    positions = other.positions;
    RecomputeBounds();
}

// Compares in order and with exact floating-point equality, so the same points in another order
// count as different. The bounds take no part.
bool KvGfxMapPointData::IsEqual(const KvGfxMapPointData& other) const
{
    if (count != other.count)
        return false;
    for (LONG i = 0; i < count; ++i) {
        const KvFloatPoint& a = texCoords[size_t(i)];
        const KvFloatPoint& b = other.texCoords[size_t(i)];
        if (!(a.x == b.x && a.y == b.y) || positions[size_t(i)] != other.positions[size_t(i)])
            return false;
    }
    return true;
}

// A weight that differs from the first decides for perspective at once; a shared weight other than
// 1 gives KvGfxMapConstantW. With unit weights, the map is a translation when position minus
// texture coordinate is the same for every point. Texture (0,0), (10,0) at (5,7), (15,7) gives
// (5,7) twice; with the second point at (25,7) the difference is (15,7), hence KvGfxMapAffine.
KvGfxMapKind KvGfxMapPointData::Classify() const
{
    if (count < 2)
        return KvGfxMapTranslate;
    const float w0 = positions[0].z;
    const float ox = positions[0].x - texCoords[0].x;
    const float oy = positions[0].y - texCoords[0].y;
    bool notOne = false, translation = true;
    for (LONG i = 1; i < count; ++i) {
        const KvVector3& p = positions[size_t(i)];
        if (!(p.z == w0))
            return KvGfxMapPerspective;
        if (p.z != 1.0f) {
            notOne = true;
            continue;
        }
        if (translation) {
            const float dx = p.x - texCoords[size_t(i)].x;
            const float dy = p.y - texCoords[size_t(i)].y;
            if (!(dx == ox && dy == oy))
                translation = false;
        }
    }
    if (notOne)
        return KvGfxMapConstantW;
    return translation ? KvGfxMapTranslate : KvGfxMapAffine;
}

bool KvGfxMapPointData::HasVaryingWeight() const
{
    for (LONG i = 1; i < count; ++i)
        if (positions[size_t(i)].z != positions[0].z)
            return true;
    return false;
}

// Takes the cross product of the first two points as seen from the average of all points; with y
// growing downwards, a negative value is a counterclockwise turn. For (0,0), (10,0), (10,10),
// (0,10) the centre is (5,5) and the product 25 + 25 = 50, so the answer is false.
bool KvGfxMapPointData::IsCounterClockwise() const
{
    if (count < 2)
        return false;
    float cx = 0.0f, cy = 0.0f;
    for (const KvVector3& p : positions) {
        cx += p.x;
        cy += p.y;
    }
    cx /= float(count);
    cy /= float(count);
    const KvVector3& a = positions[0];
    const KvVector3& b = positions[1];
    return (a.x - cx) * (b.y - cy) - (a.y - cy) * (b.x - cx) < 0.0f;
}

// Bubble sort by increasing y, repeated until a pass exchanges nothing. Identical points are not
// exchanged, or the loop would not end. The corners (0,0), (10,0), (10,10), (0,10) become (10,0),
// (0,0), (10,10), (0,10).
void KvGfxMapPointData::SortByY()
{
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (LONG i = 0; i + 1 < count; ++i) {
            const KvVector3& a = positions[size_t(i)];
            const KvVector3& b = positions[size_t(i + 1)];
            // Equal heights go by decreasing x; the tie key is taken in extended precision.
            const long double ka = (long double)a.y + (long double)a.x * 0.000001L;
            const long double kb = (long double)b.y + (long double)b.x * 0.000001L;
            const bool swap = a.y > b.y || (a.y == b.y && ka < kb);
            if (swap) {
                // Both arrays change together, or a position would take over another point's
                // texture coordinate.
                std::swap(positions[size_t(i)], positions[size_t(i + 1)]);
                std::swap(texCoords[size_t(i)], texCoords[size_t(i + 1)]);
                exchanged = true;
            }
        }
    }
}

// Triangle i uses points i to i + 2, so n points give n - 2 triangles and fewer than three give
// none. A failed call leaves the outputs untouched.
bool KvGfxMapPointData::GetTriangle(LONG i, KvVector3 pos[3], KvFloatPoint tex[3]) const
{
    if (i < 0 || i >= count - 2)
        return false;
    // Of the later two points, the one with the larger x comes second; a tie keeps the strip
    // order. Points (10,0), (0,0), (10,10) are handed out as (10,0), (10,10), (0,0).
    LONG second = i + 1, third = i + 2;
    if (positions[size_t(i + 2)].x > positions[size_t(i + 1)].x)
        std::swap(second, third);
    const LONG order[3] = {i, second, third};
    for (int k = 0; k < 3; ++k) {
        pos[k] = positions[size_t(order[k])];
        tex[k] = texCoords[size_t(order[k])];
    }
    return true;
}
