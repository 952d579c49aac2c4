// The sweep-line core under every scan-line renderer.
//
// A render call's inputs (polygons and the rectangles of a clip region) become one array of
// straight edge records. Every end point's y is snapped to quarter-pixel rows; x never is.
// Each edge is keyed by the y of its end point in path order, so that every vertex of a closed
// contour is the end of exactly one edge: the sweep meets a vertex as "the edge ending here" and
// "the edge starting here" (its `next`) and inserts, removes or hands over the two in the active
// list, which is kept ordered by x. Between vertices the sweep asks for the nearest crossing of
// two neighbouring active edges, so that bands never contain a crossing and edges keep their
// order inside a band.
#pragma once

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "KvUtil2/KvUnknown.h"
#include "KvVector/KvVectorFoundation.h"

class IKvPolygon;

KV_DECLARE_GUID(IID_IKvPolygonEdgeProcessor);

// The rectangles of a clip region, one per span, in band order (what KvGfxRegion::GetRects gives).
struct KvPolygonClipRects {
    const KvRect* rects;
    DWORD count;
};

enum : LONG {
    KV_INPUT_POLYGON = 0,  // source: IKvPolygon*
    KV_INPUT_REGION = 1,   // source: const KvPolygonClipRects*
};

struct PolygonRenderInput {
    LONG kind;
    const void* source;
    LONG tag;  // the renderers give the polygon 0 and the clip 1
};
typedef std::vector<PolygonRenderInput> KvPolygonRenderInputs;

// One cache line: the sweep visits every active edge in every band.
struct alignas(64) KvPolygonEdge {
    BYTE pending;     // 1 until inserted into the active list; horizontal edges stay 1
    BYTE horizontal;
    float x;          // x at the upper end; once active, x at the sweep
    float topY;
    float slope;      // dx/dy
    LONG index;
    LONG next;        // the edge that follows along the contour
    LONG tag;
    LONG direction;   // +1 when y grows along the path, -1 when it falls
    float invSlope;   // |dy/dx|, 0 for a vertical polygon edge
    LONG chainId;
    float endY;       // y of the end point in path order: the sort key
    float endX;
    KvPolygonEdge* nextActive;
    KvPolygonEdge* prevActive;  // back link, so that an ending edge leaves the list at once
};
static_assert(sizeof(KvPolygonEdge) == 64, "an edge record fills one cache line");

enum : LONG {
    KV_EVENT_JOIN_START = 0,  // the ending edge starts here, the following one was active
    KV_EVENT_CONTINUE = 1,    // the ending edge was active, the following one starts here
    KV_EVENT_NEW_PAIR = 2,    // both start here: a local top
    KV_EVENT_BOTH_END = 3,    // both were active: a local bottom
    KV_EVENT_CROSSING = 4,
};

struct KvSweepEvent {
    LONG kind = 0;
    KvPolygonEdge* first = nullptr;
    BYTE firstFlag = 0;
    KvPolygonEdge* second = nullptr;
    BYTE secondFlag = 0;
    float x = 0;
    float y = 0;
};

// The order in which the sweep meets the vertices: the edges' indices by their end y, with equal
// keys left in the order a halving-gap exchange sort leaves them. That order decides which of two
// vertices at one height comes first, so every sort of the edges must give exactly it.
void KvSortByEndY(const float* keys, DWORD count, DWORD* order, std::vector<uint64_t>& scratch);

class IKvPolygonEdgeProcessor : public virtual IKvUnknown {
protected:
    ~IKvPolygonEdgeProcessor() = default;
};

class KvPolygonEdgeProcessor : public KvUnknown, public virtual IKvPolygonEdgeProcessor {
public:
    KvPolygonEdgeProcessor();
    ~KvPolygonEdgeProcessor() override = default;

    // Builds and sorts the edges of all inputs; returns the edge count. Unsorted, the edges are
    // sorted by SortBuiltEdges before a sweep. With `clipSidesAside`, a last input of one clip
    // rectangle that holds every polygon edge well inside its sides adds no edges: its sides are
    // set aside (m_sidesOut), and the count is the polygon's alone.
    DWORD BuildEdges(std::span<const PolygonRenderInput> inputs, const KvMatrixList* transform, bool sorted = true,
                     bool clipSidesAside = false);
    void ProcessVertex(DWORD edgeIndex, float sweepY, KvSweepEvent& event);
    // Looks for the nearest crossing of neighbouring active edges within `step` below the sweep.
    virtual bool FindNextCrossing(const float& sweepY, float& step, KvSweepEvent& crossing);

    KvPolygonEdge* GetEdges() { return m_edges.data(); }
    // The edge records built since the processor was made, all calls together (a clip's sides
    // set aside counted as the four they stand for).
    uint64_t EdgesBuilt() const { return m_edgesBuilt; }
    const DWORD* GetSortedOrder() const { return m_sorted.data(); }
    KvPolygonEdge* GetActiveHead() const { return m_activeHead; }
    bool GetEqualSlopeFlag() const { return m_equalSlope != 0; }

protected:
    // What ProcessVertex does, inline for a sweep that meets its vertices directly
    // (KvPolygonEdgeVertex.inc); without MayBeUnordered the caller knows m_unordered to be 0.
    template <bool MayBeUnordered>
    [[gnu::always_inline]] void StepVertex(DWORD edgeIndex, float sweepY, KvSweepEvent& event);
    // What FindNextCrossing does, inline for a sweep that calls it directly.
    [[gnu::always_inline]] bool SearchNextCrossing(float& step, KvSweepEvent& crossing);
    void SortBuiltEdges() { SortEdges(); }
    // Links the clip's sides set aside into the active list, at its two ends, where the sweep
    // would hold them had they been built.
    void BringSidesIn();
    // The line edges of a build past which its curves' chords are counted before any record is
    // made, so that the records take their room once.
    static constexpr size_t kCountCurvesFrom = size_t{1} << 16;
    // The edges AddPolygonEdges makes of the polygon, curves and all (a contour it passes over
    // counted too), and the most points of one contour.
    static size_t CountPolygonEdges(IKvPolygon* polygon, const KvMatrixList* transform, bool flattenFirst,
                                    size_t& mostPoints);
    void ResetSweep()
    {
        m_activeHead = nullptr;
        m_activeCount = 0;
        m_chainCounter = 0;
        m_activeSorted = 1;
        m_orderBreaks = kOrderUnknown;
    }
    // Whether the active list is known to run in non-decreasing x (no NaN): then an insertion may
    // start its search from a nearby edge instead of the head and still find the same place.
    void RecheckActiveSorted();
    void SortActiveByX();
    // The active list in order of x, edges at one x by slope, others as they stand: for a list
    // that a stretch of the sweep left out of order anywhere (it passed crossings unseen).
    void SortActiveByXAndSlope();
    void ExchangeCrossingPair();

    std::vector<KvPolygonEdge> m_edges;
    DWORD m_edgeCount = 0;
    std::vector<float> m_pointX, m_pointY;
    std::vector<DWORD> m_sorted;
    std::vector<uint64_t> m_sortWords;  // the sort's key-and-index words
    float m_flatX[101];
    float m_flatY[101];
    KvPolygonEdge* m_activeHead = nullptr;
    DWORD m_activeCount = 0;  // edges in the active list
    std::vector<KvPolygonEdge*> m_activeScratch;
    KvPolygonEdge* m_crossBefore = nullptr;
    KvPolygonEdge* m_crossLeft = nullptr;
    KvPolygonEdge* m_crossRight = nullptr;
    LONG m_chainCounter = 0;
    BYTE m_equalSlope = 0;
    BYTE m_activeSorted = 0;
    // While set, the active list's order does not matter (it is sorted afterwards): edges are
    // inserted at its head.
    BYTE m_unordered = 0;
    // Left by the last band visit: how often x fell along the active list, and the edge after the
    // last fall; kOrderUnknown once anything has changed the list since.
    static constexpr DWORD kOrderUnknown = 0xFFFFFFFF;
    DWORD m_orderBreaks = kOrderUnknown;
    const KvPolygonEdge* m_orderBreakAt = nullptr;
    double m_maxAbsSlope = 0;  // over the non-horizontal edges of this render call
    double m_searchSlack = 0;  // m_maxAbsSlope * 1e-6 * 1.001: how far below a key an insertion's search may start

    // A clip of one rectangle whose sides lie far enough outside every polygon edge is swept
    // without its four edges: its top and bottom only bound the sweep's rows, and its upright
    // sides would stay at the two ends of the active list, where no insertion, crossing search,
    // order check or sort among the polygon edges can tell them from none, while each band visit
    // steps over them first and last. The sweep holds them as m_asideSide, outside the edge list
    // (m_sidesOut), and out of the active list too (m_sidesAside) for m_asideBands bands: as many
    // as the edges' x can take, each band's rounding added, before one could come near a side.
    // After those the sides are brought into the list (BringSidesIn).
    BYTE m_sidesOut = 0;
    BYTE m_sidesAside = 0;
    float m_asideTop = 0.0f, m_asideBottom = 0.0f;
    uint64_t m_asideBands = 0;
    KvPolygonEdge m_asideSide[2];  // the left side and the right, as the list would hold them
    uint64_t m_edgesBuilt = 0;
    float m_crossingBaseY = 0.0f;

private:
    void AddPolygonEdges(IKvPolygon* polygon, LONG tag, const KvMatrixList* transform, bool flattenFirst);
    void AddRegionEdges(const KvPolygonClipRects* rects, LONG tag);
    // Whether the one rectangle of `clip` is far enough outside every edge built so far for its
    // sides to be set aside; if so, sets them aside.
    bool SetSidesAside(const KvPolygonClipRects* clip, LONG tag);
    void ReserveEdges(size_t more);
    void AddLineEdge(float x0, float& curY, float x1, float y1, LONG next, LONG tag, float& maxAbsSlope);
    void SortEdges();
    void Unlink(KvPolygonEdge* e);
    void LinkBefore(KvPolygonEdge** link, KvPolygonEdge* prev, KvPolygonEdge* e);
    KvPolygonEdge** SearchStart(KvPolygonEdge* hint, double threshold, KvPolygonEdge*& prev);
    void SwapWithNext(KvPolygonEdge** link, KvPolygonEdge* a);
};

// Each edge's x at the end of the step is worked out once and serves both pairs it belongs to,
// until a nearer crossing shortens the step: from then on the right edge's x is worked out anew
// with the shorter step, as every later test uses it. The list is walked two pairs a step, so
// that the edge on the left and its x need not be moved on for each pair.
inline bool KvPolygonEdgeProcessor::SearchNextCrossing(float& step, KvSweepEvent& crossing)
{
    if (!m_activeHead)
        return false;
    bool found = false;
    float bestT = 0.0f;
    float reach = step;
    // A pair whose ends at the reach are out of order: a nearer crossing shortens the reach, and
    // bEnd becomes the right edge's x at the new reach. Answers false for a pair of equal slopes
    // (the search ends).
    auto crossed = [&](KvPolygonEdge* a, KvPolygonEdge* b, float& bEnd) {
        // The pair's records are read again here, so that the walk keeps no edge's x or slope
        // in registers for this rare step: it reads each from memory where it adds them.
        asm("" : "+r"(a), "+r"(b));
        const float ds = a->slope - b->slope;
        if (ds == 0.0f)
            return false;
        const float t = std::fabs((b->x - a->x) / ds);
        if (found && !(t < bestT))
            return true;
        found = true;
        bestT = t;
        reach = t;
        m_crossBefore = a->prevActive;  // the back links run alongside the walk
        m_crossLeft = a;
        m_crossRight = b;
        bEnd = b->x + b->slope * reach;
        return true;
    };
    KvPolygonEdge* a = m_activeHead;
    float aEnd = a->x + a->slope * reach;
    bool equalSlopes = false;
    for (;;) {
        KvPolygonEdge* const b = a->nextActive;
        if (!b)
            break;
        float bEnd = b->x + b->slope * reach;
        if (aEnd > bEnd && !crossed(a, b, bEnd)) {
            equalSlopes = true;
            break;
        }
        KvPolygonEdge* const c = b->nextActive;
        if (!c)
            break;
        float cEnd = c->x + c->slope * reach;
        if (bEnd > cEnd && !crossed(b, c, cEnd)) {
            equalSlopes = true;
            break;
        }
        a = c;
        aEnd = cEnd;
    }
    if (equalSlopes) {
        step = 0.0625f;
        m_equalSlope = 1;
        return false;
    }
    step = reach;
    if (!found)
        return false;
    crossing.kind = KV_EVENT_CROSSING;
    crossing.first = m_crossLeft;
    crossing.second = m_crossRight;
    crossing.x = m_crossRight->x + m_crossRight->slope * step;
    crossing.y = m_crossingBaseY + step;
    return true;
}

// Row rounding of the scan converter: the nearest integer (ties to even) of v - 0.499 and v + 0.499,
// so a value within 0.001 below an integer already belongs to the next row. Out-of-range values
// are held to +-2^30 so that no conversion overflows.
inline LONG KvRoundEven(float v)
{
    constexpr float limit = 1073741824.0f;  // 2^30
    // Written so that the upper bound is one minss and only the lower one branches (seldom); NaN
    // fails the first comparison and lands on -2^30 too. The coverage loops round several times
    // per edge.
    if (__builtin_expect(!(v > -limit), 0))
        v = -limit;
    v = v < limit ? v : limit;
    // The processor's conversion rounds to nearest, ties to even (the default rounding mode).
    return _mm_cvtss_si32(_mm_set_ss(v));
}
// std::nearbyint for a float in the default rounding mode, without the library call: below 2^23 adding
// and taking off 2^23 leaves the nearest integer (ties to even), and the sign is put back so that
// -0.4 gives -0 as the library does; larger values, infinities and NaN are already their own answer.
inline float KvNearestWhole(float v)
{
    constexpr float kTwo23 = 8388608.0f;
    const float magnitude = std::fabs(v);
    if (!(magnitude < kTwo23))
        return v;
    return std::copysign((magnitude + kTwo23) - kTwo23, v);
}
inline LONG KvFloorRow(float v) { return KvRoundEven(v - 0.499f); }
inline LONG KvCeilRow(float v) { return KvRoundEven(v + 0.499f); }
