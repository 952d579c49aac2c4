/*
 * Decides whether a point lies in a polygon by summing the directions of the outline edges that
 * cross its horizontal line to the left of it. HitTest rejects by bounding box first, then gathers
 * the crossings contour by contour, sorts them by x and adds directions until it reaches the
 * point. The crossing list and scratch arrays are members that every full test overwrites, so two
 * tests on one object must not overlap.
 */
#include "KvVector/KvPolygonHitTest.h"

#include "KvVector/KvPolygonWalk.h"
#include "KvVector/KvVectorFoundation.h"

KV_DEFINE_GUID(IID_IKvPolygonRenderHitTest, 0x81372417, 0x8FC0, 0x4E99, 0x91, 0x74, 0x90, 0x38, 0x1A, 0xC7, 0x12, 0xC5);
KV_DEFINE_GUID(CLSID_KvPolygonRenderHitTest, 0x7A9B5B10, 0xCBC1, 0x427E, 0x96, 0xE6, 0xD6, 0xF2, 0xA3, 0x6C, 0x7E, 0xF0);

KvPolygonRenderHitTest::KvPolygonRenderHitTest()
    : m_scratchX(KV_BEZIER_MAX_POINTS), m_scratchY(KV_BEZIER_MAX_POINTS)
{
    m_crossings.reserve(5);
}

bool KvPolygonRenderHitTest::QueryInterface(const GUID& iid, void** out)
{
    if (KvAnswerInterface<IKvPolygonRenderHitTest>(this, iid, IID_IKvPolygonRenderHitTest, out))
        return true;
    return KvUnknown::QueryInterface(iid, out);
}

void KvPolygonRenderHitTest::AddCrossing(float x0, float y0, float x1, float y1, float py)
{
    // An end on the line counts as not below it, so a vertex on the line is counted once where
    // the outline passes through and not at all (or twice, cancelling) where it turns back.
    if (!((y0 < py && py <= y1) || (y1 < py && py <= y0)))
        return;
    // A horizontal edge fails the test above, so the height divided by is not zero. The edge (0,0)
    // to (10,20) with py = 5 gives x = 5 / 20 * 10 = 2.5 and direction +1.
    float x = (py - y0) / (y1 - y0) * (x1 - x0) + x0;
    if (m_crossings.size() == m_crossings.capacity())
        m_crossings.reserve(m_crossings.capacity() + 5);
    m_crossings.push_back({x, y0 < y1 ? 1 : -1});
}

void KvPolygonRenderHitTest::AddContourCrossings(const float* x, const float* y, const BYTE* types, DWORD n,
                                                 float py)
{
    if (n == 0 || !x || !y || !types)
        return;
    // Every contour counts as closed; a closing curve stands in for the closing edge.
    if (types[n - 1] != KV_PT_CUBIC)
        AddCrossing(x[n - 1], y[n - 1], x[0], y[0], py);
    DWORD i = 1;
    while (i < n) {
        if (types[i] == KV_PT_LINETO) {
            AddCrossing(x[i - 1], y[i - 1], x[i], y[i], py);
            i += 1;
        } else if (types[i] == KV_PT_CUBIC && i + 1 < n) {
            float cx[4], cy[4];
            const int count = KvFlattenContourCubic(x, y, i, n, cx, cy, m_scratchX.data(), m_scratchY.data());
            // The scratch points are taken as the inner points of the curve, so the chords that
            // join them to its two ends are added separately.
            AddCrossing(cx[0], cy[0], m_scratchX[0], m_scratchY[0], py);
            for (int k = 0; k + 1 < count; ++k)
                AddCrossing(m_scratchX[k], m_scratchY[k], m_scratchX[k + 1], m_scratchY[k + 1], py);
            AddCrossing(m_scratchX[count - 1], m_scratchY[count - 1], cx[3], cy[3], py);
            // A segment takes two control points and an end point. If the array stops after the
            // control points, i becomes n + 1 and the loop ends.
            i += 3;
        } else {
            // An unknown type, or a control point with no room for its segment, ends the walk.
            return;
        }
    }
}

void KvPolygonRenderHitTest::SortCrossings()
{
    size_t count = m_crossings.size();
    // Each gap is repeated until a pass exchanges nothing, then halved: eight crossings use gaps
    // 5, 2 and 1. The last pass at gap 1 without an exchange is what establishes the order.
    size_t gap = (count >> 1) | 1;
    while (gap != 0) {
        bool exchanged = false;
        for (size_t j = 0; j + gap < count; ++j) {
            if (m_crossings[j].x > m_crossings[j + gap].x) {
                std::swap(m_crossings[j], m_crossings[j + gap]);
                exchanged = true;
            }
        }
        if (!exchanged)
            gap >>= 1;
    }
}

bool KvPolygonRenderHitTest::HitTest(const KvInterfacePtr<IKvPolygon>& polygon, const KvFloatPoint& point,
                                     bool useWinding, bool boundsOnly)
{
    if (!polygon.IsValid())
        return false;
    KvFloatRect box;
    polygon->GetBounds(box);
    if (!(box.left <= point.x && point.x < box.right && box.top <= point.y && point.y < box.bottom))
        return false;
    if (boundsOnly)
        return true;

    m_crossings.clear();
    KvForEachContourArrays(polygon, [&](const KvInterfacePtr<IKvContour>&, const float* x, const float* y,
                                        const BYTE* types, DWORD n) { AddContourCrossings(x, y, types, n, point.y); });
    if (m_crossings.empty())
        return false;
    SortCrossings();
    if (!useWinding)
        return false;
    LONG sum = 0;
    for (const XEdge& e : m_crossings) {
        // Because the list is sorted, the first crossing at or right of the point ends the sum.
        // With crossings at x = 0 (+1) and x = 10 (-1), a point at x = 4 sums to 1 and is inside.
        if (!(e.x < point.x))
            break;
        sum += e.direction;
    }
    return sum != 0;
}
