#include "KvVector/KvPolygonEdgeProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <xmmintrin.h>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonEdgeVertex.inc"

KV_DEFINE_GUID(IID_IKvPolygonEdgeProcessor, 0x6C1B2F40, 0x3E0A, 0x4D51, 0x9A, 0x61, 0x2B, 0x7E, 0x0C, 0x55, 0x81, 0x3D);

namespace {

float SnapY(float y) { return KvNearestWhole(y * 4.0f) * 0.25f; }

void TransformPoints(const KvMatrixList* t, float* x, float* y, DWORD n)
{
#if KV_HAVE_MATRIX_LIST
    if (t && n)
        t->TransformArrays(x, y, n);
#else
    (void)t, (void)x, (void)y, (void)n;
#endif
}

bool RotatesOutOfPlane(const KvMatrixList* t)
{
#if KV_HAVE_MATRIX_LIST
    return t && (t->GetKindBits() & 0x40) != 0;
#else
    (void)t;
    return false;
#endif
}

// Whether no coordinate of n points is infinite or NaN (all exponent bits set), four points at a
// time.
inline bool AllFinite(const float* x, const float* y, DWORD n)
{
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    __m128i any = _mm_setzero_si128();
    DWORD i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i bx = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i)), exponent);
        const __m128i by = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i)), exponent);
        any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi32(bx, exponent), _mm_cmpeq_epi32(by, exponent)));
    }
    bool finite = _mm_movemask_epi8(any) == 0;
    for (; i < n; ++i)
        finite &= std::isfinite(x[i]) && std::isfinite(y[i]);
    return finite;
}

// The one inner point FlattenBezier gives a curve of count 3 on one axis, by the same operations
// in the same order, so the same float.
inline float FlattenBezierMidpoint(const float q[4], float h)
{
    const float h2 = h * h, h3 = h2 * h;
    const float a = (3.0f * (q[1] - q[2]) + q[3] - q[0]) * h3;
    const float b = 3.0f * (q[0] - 2.0f * q[1] + q[2]) * h2;
    const float c1 = 3.0f * (q[1] - q[0]) * h;
    return q[0] + (a + b + c1);
}

// For the curve whose four points start at x and y: whether ComputeBezierSteps gives it the two
// chords of its flat shortcut (a step of one half), and then its inner point as
// FlattenBezierMidpoint gives it. The two axes go in the two lanes of each operation, which
// rounds each lane as the operation on one float does, in the same order.
inline bool FlatCurveMidpoint(const float* x, const float* y, float& mx, float& my)
{
    const __m128 xs = _mm_loadu_ps(x), ys = _mm_loadu_ps(y);
    const __m128 p0 = _mm_unpacklo_ps(xs, ys);                          // x0 y0 x1 y1
    const __m128 p2 = _mm_unpackhi_ps(xs, ys);                          // x2 y2 x3 y3
    const __m128 p1 = _mm_shuffle_ps(p0, p2, _MM_SHUFFLE(1, 0, 3, 2));  // x1 y1 x2 y2
    const __m128 two = _mm_set1_ps(2.0f), three = _mm_set1_ps(3.0f);
    // ax ay bx by: x[0] - 2 x[1] + x[2] and x[1] - 2 x[2] + x[3], and so on.
    const __m128 second = _mm_add_ps(_mm_sub_ps(p0, _mm_mul_ps(two, p1)), p2);
    const __m128 squares = _mm_mul_ps(second, second);
    const __m128 sums = _mm_add_ps(squares, _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(2, 3, 0, 1)));
    const float ad = _mm_cvtss_f32(sums), bd = _mm_cvtss_f32(_mm_movehl_ps(sums, sums));  // d and e
    const float d = bd > ad ? bd : ad;
    if (!(d < 0.4f))
        return false;
    // q[0] .. q[3] of both axes in the low lanes; the step is one half.
    const __m128 q0 = p0, q1 = _mm_movehl_ps(p0, p0), q2 = p2, q3 = _mm_movehl_ps(p2, p2);
    const float h = 0.5f, h2 = h * h, h3 = h2 * h;
    const __m128 a = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(three, _mm_sub_ps(q1, q2)), q3), q0), _mm_set1_ps(h3));
    const __m128 b =
        _mm_mul_ps(_mm_mul_ps(three, _mm_add_ps(_mm_sub_ps(q0, _mm_mul_ps(two, q1)), q2)), _mm_set1_ps(h2));
    const __m128 c1 = _mm_mul_ps(_mm_mul_ps(three, _mm_sub_ps(q1, q0)), _mm_set1_ps(h));
    const __m128 m = _mm_add_ps(q0, _mm_add_ps(_mm_add_ps(a, b), c1));
    mx = _mm_cvtss_f32(m);
    my = _mm_cvtss_f32(_mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
    return true;
}

}  // namespace

KvPolygonEdgeProcessor::KvPolygonEdgeProcessor()
{
    m_edges.reserve(500);
    m_pointX.reserve(2000);
    m_pointY.reserve(2000);
    m_sorted.reserve(1000);
}

// ---------------------------------------------------------------------------------------------
// Building the edges

// Room for `more` edges after the ones made so far, grown to the needed count plus 500. The
// records past those made are left from earlier calls: moved to a larger array, only the ones
// made go along.
inline void KvPolygonEdgeProcessor::ReserveEdges(size_t more)
{
    if (m_edgeCount + more > m_edges.size()) {
        if (m_edgeCount + more + 500 > m_edges.capacity())
            m_edges.resize(m_edgeCount);
        m_edges.resize(m_edgeCount + more + 500);
    }
}

// Written in place: the edge records are large, and a copy through a zeroed temporary cost more
// than working out the edge. The caller has made room for it (ReserveEdges) and keeps the
// largest |slope| of the line edges in `maxAbsSlope`.
[[gnu::always_inline]] inline void KvPolygonEdgeProcessor::AddLineEdge(float x0, float& curY, float x1, float y1, LONG next,
                                                                       LONG tag, float& maxAbsSlope)
{
    KvPolygonEdge& e = m_edges[m_edgeCount];
    e.pending = 1;
    e.index = static_cast<LONG>(m_edgeCount);
    e.next = next;
    e.tag = tag;
    e.chainId = 0;
    const float y0 = curY;
    y1 = SnapY(y1);
    const float dy = y1 - y0;
    if (std::fabs(dy) < 0.25f) {
        e.horizontal = 1;
        e.slope = 0.0f;
        e.invSlope = 0.0f;
        e.x = x0;
        e.topY = y0;
        e.direction = 1;
    } else {
        e.horizontal = 0;
        e.slope = (x1 - x0) / dy;
        e.invSlope = (e.slope == 0.0f) ? 0.0f : std::fabs(1.0f / e.slope);
        if (y0 <= y1) {
            e.x = x0;
            e.topY = y0;
            e.direction = 1;
        } else {
            e.x = x1;
            e.topY = y1;
            e.direction = -1;
        }
        curY = y1;
        maxAbsSlope = std::max(maxAbsSlope, std::fabs(e.slope));
    }
    e.endX = x1;
    e.endY = curY;
    e.nextActive = nullptr;
    e.prevActive = nullptr;
    ++m_edgeCount;
}

void KvPolygonEdgeProcessor::AddPolygonEdges(IKvPolygon* polygon, LONG tag, const KvMatrixList* transform,
                                             bool flattenFirst)
{
    const bool transformControls = transform && !flattenFirst;
    // Kept in float while the edges are made: a float's magnitude converts to double exactly and
    // in the same order, so the largest one is the same either way.
    float maxAbsSlope = 0.0f;
    for (KvContourPosition pos = polygon->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> contour = polygon->GetNext(pos);
        const float* sx;
        const float* sy;
        const BYTE* types;
        DWORD n = 0;
        contour->GetArrays(&sx, &sy, &types, &n);
        if (n == 0 || !sx || !sy || !types)
            continue;
        const float* px = sx;
        const float* py = sy;
        if (transform) {
            if (n > m_pointX.size()) {
                m_pointX.resize(n + 2000);
                m_pointY.resize(n + 2000);
            }
            std::copy(sx, sx + n, m_pointX.data());
            std::copy(sy, sy + n, m_pointY.data());
            TransformPoints(transform, m_pointX.data(), m_pointY.data(), n);
            px = m_pointX.data();
            py = m_pointY.data();
        }
        if (!AllFinite(px, py, n))
            continue;  // a point at infinity or NaN has no place on any row

        // One line edge per point at most, and the closing one; a curve makes room for its own.
        ReserveEdges(static_cast<size_t>(n) + 1);
        const float closeX = px[0], closeY = py[0];
        const LONG firstEdge = static_cast<LONG>(m_edgeCount);
        float curX = px[0];
        float curY = SnapY(py[0]);

        for (DWORD i = 0; i <= n;) {
            const BYTE type = (i == n) ? static_cast<BYTE>(KV_PT_LINETO) : types[i];
            const bool cubic = type == KV_PT_CUBIC && i > 0 && i + 1 < n;
            if (type == KV_PT_MOVETO_CLOSED || type == KV_PT_MOVETO_OPEN) {
                ++i;
            } else if (type == KV_PT_LINETO || (type == KV_PT_CUBIC && !cubic)) {
                // A control point without a whole segment around it is taken as a line-to.
                const bool closing = (i == n);
                const float tx = closing ? closeX : px[i];
                const float ty = closing ? closeY : py[i];
                AddLineEdge(curX, curY, tx, ty, closing ? firstEdge : static_cast<LONG>(m_edgeCount) + 1, tag, maxAbsSlope);
                curX = tx;
                ++i;
            } else if (float fx, fy;
                       cubic && !transform && i + 2 < n && FlatCurveMidpoint(sx + i - 1, sy + i - 1, fx, fy)) {
                // An untransformed curve of two chords that does not close the contour, as most
                // curves of a glyph at text sizes: both axes at once, by the operations
                // ComputeBezierSteps and FlattenBezierMidpoint take on each, so the same floats.
                ReserveEdges(3 + (n - i));
                AddLineEdge(curX, curY, fx, fy, static_cast<LONG>(m_edgeCount) + 1, tag, maxAbsSlope);
                AddLineEdge(fx, curY, sx[i + 2], sy[i + 2], static_cast<LONG>(m_edgeCount) + 1, tag, maxAbsSlope);
                curX = sx[i + 2];
                i += 3;
            } else if (cubic) {
                const bool endsOnFirst = (i + 2 >= n);
                const DWORD end = endsOnFirst ? 0 : i + 2;
                float cx[4] = {sx[i - 1], sx[i], sx[i + 1], sx[end]};
                float cy[4] = {sy[i - 1], sy[i], sy[i + 1], sy[end]};
                if (transformControls)
                    TransformPoints(transform, cx, cy, 4);
                float step;
                int count;
                ComputeBezierSteps(step, count, cx, cy, nullptr, 0.01f, 0.3f);
                // The curve's edges beside the room left for one line edge per point after it.
                ReserveEdges(static_cast<size_t>(count) + (n - i));
                float ex = cx[3], ey = cy[3];
                if (count == 3 && !(transform && flattenFirst)) {
                    // Two chords, as most curves of a glyph at text sizes: the one inner point
                    // straight into its edge.
                    const float mx = FlattenBezierMidpoint(cx, step), my = FlattenBezierMidpoint(cy, step);
                    AddLineEdge(curX, curY, mx, my, static_cast<LONG>(m_edgeCount) + 1, tag, maxAbsSlope);
                    curX = mx;
                } else {
                    FlattenBezier(m_flatX, m_flatY, cx, cy, step, count);
                    if (transform && flattenFirst) {
                        TransformPoints(transform, m_flatX, m_flatY, static_cast<DWORD>(count));
                        TransformPoints(transform, &ex, &ey, 1);
                    }
                    for (int k = 1; k < count - 1; ++k) {
                        AddLineEdge(curX, curY, m_flatX[k], m_flatY[k], static_cast<LONG>(m_edgeCount) + 1, tag, maxAbsSlope);
                        curX = m_flatX[k];
                    }
                }
                AddLineEdge(curX, curY, ex, ey, endsOnFirst ? firstEdge : static_cast<LONG>(m_edgeCount) + 1, tag,
                            maxAbsSlope);
                curX = ex;
                i += 3;
                if (endsOnFirst)
                    break;  // the curve closed the contour
            } else {
                ++i;  // unknown type: consumed, no edge
            }
        }
    }
    m_maxAbsSlope = std::max(m_maxAbsSlope, static_cast<double>(maxAbsSlope));
}

size_t KvPolygonEdgeProcessor::CountPolygonEdges(IKvPolygon* polygon, const KvMatrixList* transform, bool flattenFirst,
                                                 size_t& mostPoints)
{
    const bool transformControls = transform && !flattenFirst;
    size_t edges = 0;
    for (KvContourPosition pos = polygon->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvContour> contour = polygon->GetNext(pos);
        const float* sx;
        const float* sy;
        const BYTE* types;
        DWORD n = 0;
        contour->GetArrays(&sx, &sy, &types, &n);
        if (n == 0 || !sx || !sy || !types)
            continue;
        mostPoints = std::max<size_t>(mostPoints, n);
        // As AddPolygonEdges walks the contour: a line edge per line-to (and the closing one),
        // count - 1 chords per curve.
        for (DWORD i = 0; i <= n;) {
            const BYTE type = (i == n) ? static_cast<BYTE>(KV_PT_LINETO) : types[i];
            const bool cubic = type == KV_PT_CUBIC && i > 0 && i + 1 < n;
            if (type == KV_PT_MOVETO_CLOSED || type == KV_PT_MOVETO_OPEN) {
                ++i;
            } else if (type == KV_PT_LINETO || (type == KV_PT_CUBIC && !cubic)) {
                ++edges;
                ++i;
            } else if (cubic) {
                const bool endsOnFirst = (i + 2 >= n);
                const DWORD end = endsOnFirst ? 0 : i + 2;
                float cx[4] = {sx[i - 1], sx[i], sx[i + 1], sx[end]};
                float cy[4] = {sy[i - 1], sy[i], sy[i + 1], sy[end]};
                if (transformControls)
                    TransformPoints(transform, cx, cy, 4);
                float step;
                int count;
                ComputeBezierSteps(step, count, cx, cy, nullptr, 0.01f, 0.3f);
                edges += static_cast<size_t>(std::max(count - 1, 1));
                i += 3;
                if (endsOnFirst)
                    break;
            } else {
                ++i;
            }
        }
    }
    return edges;
}

void KvPolygonEdgeProcessor::AddRegionEdges(const KvPolygonClipRects* clip, LONG tag)
{
    if (!clip || !clip->rects)
        return;
    for (DWORD r = 0; r < clip->count; ++r) {
        const KvRect& rc = clip->rects[r];
        const float l = static_cast<float>(rc.left), t = static_cast<float>(rc.top);
        const float rt = static_cast<float>(rc.right), b = static_cast<float>(rc.bottom);
        const LONG base = static_cast<LONG>(m_edgeCount);
        struct Side {
            BYTE horizontal;
            float x, topY, endX, endY, slope, invSlope;
            LONG direction;
        } sides[4] = {
            {0, l, t, l, t, 0.0f, 9999.0f, 1},
            {1, rt, t, rt, t, 9999.0f, 0.0f, 1},
            {0, rt, t, rt, b, 0.0f, 9999.0f, -1},
            {1, l, b, l, b, 9999.0f, 0.0f, -1},
        };
        ReserveEdges(4);
        for (int s = 0; s < 4; ++s) {
            KvPolygonEdge& e = m_edges[m_edgeCount++];  // written in place, every field
            e.pending = 1;
            e.horizontal = sides[s].horizontal;
            e.x = sides[s].x;
            e.topY = sides[s].topY;
            e.slope = sides[s].slope;
            e.index = base + s;
            e.next = (s == 3) ? base : base + s + 1;
            e.tag = tag;
            e.direction = sides[s].direction;
            e.invSlope = sides[s].invSlope;
            e.chainId = 0;
            e.endY = sides[s].endY;
            e.endX = sides[s].endX;
            e.nextActive = nullptr;
            e.prevActive = nullptr;
        }
    }
}

bool KvPolygonEdgeProcessor::SetSidesAside(const KvPolygonClipRects* clip, LONG tag)
{
    if (!clip || !clip->rects || clip->count != 1 || m_edgeCount == 0)
        return false;
    const KvRect& rc = clip->rects[0];
    // Whole numbers well inside float's exact range, where an upright side touches no pixel.
    constexpr LONG kFar = 1 << 22;
    if (rc.right <= rc.left || rc.bottom <= rc.top || rc.left <= -kFar || rc.right >= kFar || rc.top <= -kFar ||
        rc.bottom >= kFar)
        return false;
    const float l = static_cast<float>(rc.left), t = static_cast<float>(rc.top);
    const float r = static_cast<float>(rc.right), b = static_cast<float>(rc.bottom);
    if (KvFloorRow(l) != KvCeilRow(l) || KvFloorRow(r) != KvCeilRow(r))
        return false;
    // Every point of every edge lies between its ends: the extremes of the ends bound them all.
    // The points are finite (AddPolygonEdges drops a contour that is not), so no NaN takes part.
    static_assert(offsetof(KvPolygonEdge, topY) == offsetof(KvPolygonEdge, x) + 4 &&
                  offsetof(KvPolygonEdge, endX) == offsetof(KvPolygonEdge, endY) + 4);
    __m128 least = _mm_set1_ps(INFINITY), most = _mm_set1_ps(-INFINITY);
    // x, topY, endY, endX
    auto ends = [](const KvPolygonEdge* e) {
        return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&e->x)),
                            reinterpret_cast<const __m64*>(&e->endY));
    };
    // Two edges a step, taken in order.
    const KvPolygonEdge* e = m_edges.data();
    const KvPolygonEdge* const end = e + m_edgeCount;
    for (; end - e >= 2; e += 2) {
        const __m128 v0 = ends(e), v1 = ends(e + 1);
        least = _mm_min_ps(_mm_min_ps(least, v0), v1);
        most = _mm_max_ps(_mm_max_ps(most, v0), v1);
    }
    if (e != end) {
        least = _mm_min_ps(least, ends(e));
        most = _mm_max_ps(most, ends(e));
    }
    alignas(16) float lo[4], hi[4];
    _mm_store_ps(lo, least);
    _mm_store_ps(hi, most);
    const float minX = std::min(lo[0], lo[3]), maxX = std::max(hi[0], hi[3]);
    const float minY = std::min(lo[1], lo[2]), maxY = std::max(hi[1], hi[2]);
    if (!(minY >= t) || !(maxY <= b))
        return false;
    const float gap = std::min(minX - l, r - maxX);  // NaN fails the test below
    // An x the sweep works out anew (at a vertex or in a crossing search) lies within a few units
    // in the last place of its true value; every band's move rounds it once more, by at most one
    // and a half. The units of x within the sides are at most |x| 2^-23. An insertion also
    // compares x plus a millionth of the slope.
    const double unit = std::max({std::fabs(static_cast<double>(l)), std::fabs(static_cast<double>(r)), 1.0}) *
                        std::ldexp(1.0, -23);
    const double slack = 8.0 * unit + m_maxAbsSlope * 1.01e-6 + 1e-6;
    const double bands = (static_cast<double>(gap) - slack) / (2.0 * unit);
    if (!(bands >= 1.0))
        return false;
    m_asideBands = bands > 1e15 ? uint64_t{1} << 50 : static_cast<uint64_t>(bands);
    // The sides as AddRegionEdges makes them, once the sweep has inserted them at the clip's top.
    const LONG base = static_cast<LONG>(m_edgeCount);
    for (int s = 0; s < 2; ++s) {
        KvPolygonEdge& e = m_asideSide[s];
        e = KvPolygonEdge{};
        e.pending = 0;
        e.horizontal = 0;
        e.x = e.endX = s == 0 ? l : r;
        e.topY = t;
        e.endY = s == 0 ? t : b;
        e.slope = 0.0f;
        e.invSlope = 9999.0f;
        e.index = base + 2 * s;
        e.next = base + 2 * s + 1;
        e.tag = tag;
        e.direction = s == 0 ? 1 : -1;
    }
    m_asideTop = t;
    m_asideBottom = b;
    m_sidesOut = m_sidesAside = 1;
    return true;
}

void KvPolygonEdgeProcessor::BringSidesIn()
{
    if (!m_sidesAside)
        return;
    m_sidesAside = 0;
    KvPolygonEdge* left = &m_asideSide[0];
    KvPolygonEdge* right = &m_asideSide[1];
    left->prevActive = nullptr;
    left->nextActive = m_activeHead;
    if (m_activeHead)
        m_activeHead->prevActive = left;
    m_activeHead = left;
    KvPolygonEdge* last = left;
    while (last->nextActive)
        last = last->nextActive;
    last->nextActive = right;
    right->prevActive = last;
    right->nextActive = nullptr;
    m_activeCount += 2;
}

namespace {

// A key's place in the sort as an unsigned integer: the float's bits with the sign folded so that
// integer order is float order, -0 made +0 first (the two compare equal). A NaN takes 0, which
// only marks it: the passes test for it before comparing.
inline uint64_t SortWord(float key, DWORD index)
{
    key = key + 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    bits ^= (bits >> 31) ? 0xFFFFFFFFu : 0x80000000u;
    if (key != key)
        bits = 0;
    return (static_cast<uint64_t>(bits) << 32) | index;
}

// The key half of a word (its high half), read alone.
inline uint32_t KeyOf(const uint64_t* word)
{
    static_assert(std::endian::native == std::endian::little, "the key half is the word's upper four bytes");
    uint32_t key;
    std::memcpy(&key, reinterpret_cast<const char*>(word) + 4, sizeof key);
    return key;
}

// One step of a pass: the word at `at` moved back past the words of its class (every gap-th
// word before it) with larger keys.
template <bool kHasNaN>
[[gnu::always_inline]] inline void InsertionStep(uint64_t* at, DWORD gap)
{
    const uint32_t key = KeyOf(at);
    if (kHasNaN && key == 0)
        return;  // a NaN compares false with everything: it never moves...
    if (!(KeyOf(at - gap) > key))
        return;  // ...and nothing moves past it, as its key half is below every other
    const uint64_t v = *at;
    uint64_t* j = at;
    do {
        *j = *(j - gap);
        j -= gap;
    } while (KeyOf(j - gap) > key);
    *j = v;
}

// The words before w, as many as the first gap (count / 2, at least 1), must be 0: below every
// key but a NaN's, they end each step's walk back through its class as its first word would,
// without a test of the position.
template <bool kHasNaN>
void InsertionPasses(uint64_t* w, DWORD count)
{
    for (DWORD gap = std::max<DWORD>(count / 2, 1); gap > 0; gap /= 2) {
        // Two steps a turn of the loop, in order.
        const uint64_t* const end = w + count;
        uint64_t* at = w + gap;
        for (; end - at >= 2; at += 2) {
            InsertionStep<kHasNaN>(at, gap);
            InsertionStep<kHasNaN>(at + 1, gap);
        }
        if (at < end)
            InsertionStep<kHasNaN>(at, gap);
    }
}

// Room for `count` words after the zero words the passes need before them; answers the first.
uint64_t* PrepareWords(std::vector<uint64_t>& scratch, DWORD count)
{
    const size_t before = std::max<DWORD>(count / 2, 1);
    if (scratch.size() < before + count)
        scratch.resize(before + count);
    std::memset(scratch.data(), 0, before * sizeof(uint64_t));
    return scratch.data() + before;
}

// The index halves of the four words from p (their low halves), in order.
inline __m128i IndexHalves(const uint64_t* p)
{
    const __m128 lo = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    const __m128 hi = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)));
    return _mm_castps_si128(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)));
}

// The passes over words already made; the order is read back from their low halves, leaving out
// the indices from `keepBelow` on.
void SortWords(uint64_t* w, DWORD count, bool hasNaN, DWORD* order, DWORD keepBelow)
{
    if (keepBelow < count) {
        if (hasNaN)
            InsertionPasses<true>(w, count);
        else if (count > 1)
            InsertionPasses<false>(w, count);
        // Four at a time where all four are kept (the order has room for all the words).
        const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
        const __m128i below = _mm_xor_si128(_mm_set1_epi32(static_cast<int>(keepBelow)), flip);
        DWORD kept = 0, i = 0;
        for (; i + 4 <= count; i += 4) {
            const __m128i indices = IndexHalves(w + i);
            if (_mm_movemask_epi8(_mm_cmplt_epi32(_mm_xor_si128(indices, flip), below)) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(order + kept), indices);
                kept += 4;
                continue;
            }
            for (DWORD k = i; k < i + 4; ++k) {
                const auto index = static_cast<DWORD>(w[k]);
                order[kept] = index;
                kept += index < keepBelow;
            }
        }
        for (; i < count; ++i) {
            const auto index = static_cast<DWORD>(w[i]);
            order[kept] = index;
            kept += index < keepBelow;
        }
        return;
    }
    if (count < 2) {
        // Nothing to order, and an empty list may have no storage to step through at all.
        if (count == 1)
            order[0] = static_cast<DWORD>(w[0]);
        return;
    }
    if (hasNaN)
        InsertionPasses<true>(w, count);
    else
        InsertionPasses<false>(w, count);
    DWORD i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(order + i), IndexHalves(w + i));
    for (; i < count; ++i)
        order[i] = static_cast<DWORD>(w[i]);
}

}  // namespace

// Halving-gap exchange sort: gap = count / 2 (at least 1); passes swap entries j and j + gap
// whose keys are out of order until a pass swaps nothing, then the gap halves, down to 0.
// The passes at one gap bubble-sort each class of entries j mod gap on its own, and a bubble sort
// moves an entry past exactly the larger keys before it: an insertion sort of each class (strict
// comparison) leaves every class in the same order, in far fewer steps. A NaN key compares false
// with everything in both forms, so it stays where it is and each class is sorted on either side
// of it alike. The passes move one word per entry, key and index together, and compare the key
// halves of the words as integers.
void KvSortByEndY(const float* keys, DWORD count, DWORD* order, std::vector<uint64_t>& scratch)
{
    uint64_t* w = PrepareWords(scratch, count);
    bool hasNaN = false;
    for (DWORD i = 0; i < count; ++i) {
        w[i] = SortWord(keys[i], i);
        hasNaN |= keys[i] != keys[i];
    }
    SortWords(w, count, hasNaN, order, count);
}

// The same sort, its words made straight from the edges.
void KvPolygonEdgeProcessor::SortEdges()
{
    const DWORD count = m_edgeCount;
    // Sides set aside keep their four keys in the sort, which decide how keys that tie fall (as
    // they fall with the clip's edges built), and leave the order afterwards.
    const DWORD sorted = count + (m_sidesOut ? 4 : 0);
    if (m_sorted.size() < sorted)
        m_sorted.resize(sorted);
    uint64_t* w = PrepareWords(m_sortWords, sorted);
    const KvPolygonEdge* edges = m_edges.data();
    bool hasNaN = false;
    DWORD i = 0;
    // Four words at a time, as SortWord makes them: the sign folded, -0 made +0 by the addition,
    // a NaN's key half 0, and each key half beside its index.
    const __m128i signBit = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i index = _mm_setr_epi32(0, 1, 2, 3);
    __m128i anyNaN = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        const __m128 keys = _mm_add_ps(
            _mm_setr_ps(edges[i].endY, edges[i + 1].endY, edges[i + 2].endY, edges[i + 3].endY), _mm_setzero_ps());
        const __m128i bits = _mm_castps_si128(keys);
        const __m128i nan = _mm_castps_si128(_mm_cmpunord_ps(keys, keys));
        const __m128i folded = _mm_andnot_si128(nan, _mm_xor_si128(bits, _mm_or_si128(_mm_srai_epi32(bits, 31), signBit)));
        anyNaN = _mm_or_si128(anyNaN, nan);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i), _mm_unpacklo_epi32(index, folded));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w + i + 2), _mm_unpackhi_epi32(index, folded));
        index = _mm_add_epi32(index, _mm_set1_epi32(4));
    }
    hasNaN = _mm_movemask_epi8(anyNaN) != 0;
    for (; i < count; ++i) {
        const float key = edges[i].endY;
        w[i] = SortWord(key, i);
        hasNaN |= key != key;
    }
    if (!m_sidesOut) {
        SortWords(w, count, hasNaN, m_sorted.data(), count);
        return;
    }
    // The ends of the sides and of the rectangle's top and bottom, in the order AddRegionEdges
    // makes them.
    const float keys[4] = {m_asideTop, m_asideTop, m_asideBottom, m_asideBottom};
    for (DWORD k = 0; k < 4; ++k)
        w[count + k] = SortWord(keys[k], count + k);
    SortWords(w, sorted, hasNaN, m_sorted.data(), count);
}

DWORD KvPolygonEdgeProcessor::BuildEdges(std::span<const PolygonRenderInput> inputs, const KvMatrixList* transform,
                                         bool sorted, bool clipSidesAside)
{
    const bool flattenFirst = RotatesOutOfPlane(transform);
    m_edgeCount = 0;
    m_sidesOut = m_sidesAside = 0;
    // The edge records take their room at once where the lines alone pass what is held (curves
    // may add more): grown by doubling as the contours come, a stroke of hundreds of thousands
    // of pieces would hold up to twice the records it makes.
    size_t lineEdges = 0;
    for (const PolygonRenderInput& in : inputs) {
        if (!in.source)
            continue;
        if (in.kind == KV_INPUT_POLYGON) {
            IKvPolygon* polygon = const_cast<IKvPolygon*>(static_cast<const IKvPolygon*>(in.source));
            for (KvContourPosition pos = polygon->GetHeadPosition(); pos;)
                lineEdges += polygon->GetNext(pos)->GetPointCount() + 1;
        } else if (in.kind == KV_INPUT_REGION) {
            lineEdges += 4 * static_cast<size_t>(static_cast<const KvPolygonClipRects*>(in.source)->count);
        }
    }
    // Past some 65,000 lines the curves are counted too (their chords are most of a stroke's
    // edges): grown by doubling, the records would for a while be held twice over, the old ones
    // beside their copies. Room for a contour's points and a curve's chords beyond the count
    // keeps each contour's own reservation (ReserveEdges) within it.
    size_t room = lineEdges + 500;
    if (lineEdges > kCountCurvesFrom) {
        size_t edges = 0, mostPoints = 0;
        for (const PolygonRenderInput& in : inputs) {
            if (!in.source)
                continue;
            if (in.kind == KV_INPUT_POLYGON)
                edges += CountPolygonEdges(const_cast<IKvPolygon*>(static_cast<const IKvPolygon*>(in.source)), transform,
                                           flattenFirst, mostPoints);
            else if (in.kind == KV_INPUT_REGION)
                edges += 4 * static_cast<size_t>(static_cast<const KvPolygonClipRects*>(in.source)->count);
        }
        room = std::max(room, edges + mostPoints + KV_BEZIER_MAX_POINTS + 500);
    }
    if (room > m_edges.capacity()) {
        m_edges.clear();  // no record is made yet: the earlier calls' need not move along
        m_edges.reserve(room);
    }
    m_maxAbsSlope = 0;  // the line edges raise it; a clip's sides (slope 0 or horizontal) never do
    bool polygonsOnly = true;  // every edge so far is a polygon's
    for (const PolygonRenderInput& in : inputs) {
        if (!in.source)
            continue;
        if (in.kind == KV_INPUT_POLYGON) {
            AddPolygonEdges(const_cast<IKvPolygon*>(static_cast<const IKvPolygon*>(in.source)), in.tag, transform,
                            flattenFirst);
        } else if (in.kind == KV_INPUT_REGION) {
            const auto* clip = static_cast<const KvPolygonClipRects*>(in.source);
            if (!(clipSidesAside && polygonsOnly && &in == &inputs.back() && SetSidesAside(clip, in.tag)))
                AddRegionEdges(clip, in.tag);
            polygonsOnly = false;
        }
    }
    m_searchSlack = m_maxAbsSlope * 0.000001 * 1.001;
    m_activeSorted = 0;
    m_edgesBuilt += m_edgeCount + (m_sidesOut ? 4 : 0);
    if (sorted)
        SortEdges();
    return m_edgeCount;
}

// ---------------------------------------------------------------------------------------------
// The sweep's vertex and crossing steps

void KvPolygonEdgeProcessor::RecheckActiveSorted()
{
    m_orderBreaks = kOrderUnknown;
    m_activeSorted = 1;
    for (KvPolygonEdge* e = m_activeHead; e && e->nextActive; e = e->nextActive)
        if (!(e->nextActive->x >= e->x) || !(e->x == e->x)) {
            m_activeSorted = 0;
            return;
        }
}

void KvPolygonEdgeProcessor::ProcessVertex(DWORD edgeIndex, const float sweepY, KvSweepEvent& event)
{
    StepVertex<true>(edgeIndex, sweepY, event);
}

bool KvPolygonEdgeProcessor::FindNextCrossing(const float& /*sweepY*/, float& step, KvSweepEvent& crossing)
{
    return SearchNextCrossing(step, crossing);
}

void KvPolygonEdgeProcessor::SortActiveByX()
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        KvPolygonEdge** link = &m_activeHead;
        while (*link && (*link)->nextActive) {
            KvPolygonEdge* a = *link;
            KvPolygonEdge* b = a->nextActive;
            if (a->x > b->x) {
                SwapWithNext(link, a);
                swapped = true;
            }
            link = &(*link)->nextActive;
        }
    }
    RecheckActiveSorted();
}

void KvPolygonEdgeProcessor::SortActiveByXAndSlope()
{
    m_activeScratch.clear();
    for (KvPolygonEdge* e = m_activeHead; e; e = e->nextActive)
        m_activeScratch.push_back(e);
    // NaN sorts last, so that the order is a strict weak one whatever the coordinates.
    auto key = [](float v) { return v == v ? v : INFINITY; };
    auto before = [&key](const KvPolygonEdge* a, const KvPolygonEdge* b) {
        const float ax = key(a->x), bx = key(b->x);
        return ax < bx || (ax == bx && key(a->slope) < key(b->slope));
    };
    std::stable_sort(m_activeScratch.begin(), m_activeScratch.end(), before);
    KvPolygonEdge* prev = nullptr;
    m_activeHead = m_activeScratch.empty() ? nullptr : m_activeScratch.front();
    for (KvPolygonEdge* e : m_activeScratch) {
        e->prevActive = prev;
        if (prev)
            prev->nextActive = e;
        prev = e;
    }
    if (prev)
        prev->nextActive = nullptr;
    m_activeCount = static_cast<DWORD>(m_activeScratch.size());
    RecheckActiveSorted();
}

void KvPolygonEdgeProcessor::SwapWithNext(KvPolygonEdge** link, KvPolygonEdge* a)
{
    KvPolygonEdge* b = a->nextActive;
    a->nextActive = b->nextActive;
    if (b->nextActive)
        b->nextActive->prevActive = a;
    b->prevActive = a->prevActive;
    b->nextActive = a;
    a->prevActive = b;
    *link = b;
}

void KvPolygonEdgeProcessor::ExchangeCrossingPair()
{
    KvPolygonEdge* a = m_crossLeft;
    KvPolygonEdge* b = m_crossRight;
    if (!a || !b || a->nextActive != b)
        return;  // the pair is no longer neighbours: nothing to trade
    KvPolygonEdge** link = m_crossBefore ? &m_crossBefore->nextActive : &m_activeHead;
    if (*link != a)
        return;
    // The band visit that came just before counted the places where x falls along the list.
    // When the pair itself was the only one (or there was none), the rest of the list is in order
    // and holds no NaN: only the three neighbourhoods the exchange touches can be out of order
    // now, which saves a walk of the whole list per crossing.
    const bool restInOrder = m_activeSorted || (m_orderBreaks == 1 && m_orderBreakAt == b);
    m_orderBreaks = kOrderUnknown;
    SwapWithNext(link, a);
    if (!restInOrder) {
        RecheckActiveSorted();
        return;
    }
    auto inOrder = [](const KvPolygonEdge* l, const KvPolygonEdge* r) { return !r || r->x >= l->x; };
    m_activeSorted = (!m_crossBefore || inOrder(m_crossBefore, b)) && inOrder(b, a) && inOrder(a, a->nextActive);
}
