// The sweep shared by the scan-line renderers.
//
// The sweep walks the sorted vertices from top to bottom and cuts the vertical range into bands
// at vertices, at crossings of neighbouring active edges and at pixel-row boundaries, so that no
// edge starts, ends or changes order inside a band. Each band is handed to ProcessBand, which
// visits the active edges from left to right under the fill rule (EdgeSpan per counted edge) and
// then moves every edge down by the band's height. A row without vertices or crossings is one
// band of kind 4; a row cut into pieces is a first band (1), middle bands (8) and a last band (2)
// that ends on the row's lower boundary.
//
// Every crossing of two active edges ends a band, and every band visits every active edge, so a
// row's crossings cost the sweep its active edges each: an outline that crosses itself all over
// (a star of thousands of points) would cost the square of its edges per row. A renderer may set a
// bound on that (KvCrossingWorkLimits): once the crossings of one row have cost more active-edge
// visits than the bound, the rest of the row is swept in bands that end only at vertices and at
// the row's end, the crossings inside them passed unseen (AreaBand), and the row is finished by a
// method that needs no order among the edges (AreaRowEnd); the active list is sorted at its end.
// A row's bound is tighter once the whole sweep's crossings have cost more than a bound of their
// own, so that an outline whose every row is costly costs a fixed amount per row.
#pragma once

#include <cmath>

#include "KvGfxSpans/core/KvGfxScanLine.h"
#include "KvVector/KvPolygonEdgeProcessor.h"

KV_DECLARE_GUID(IID_IKvPolygonRenderBase);

enum : LONG {
    KV_FILL_EVEN_ODD = 0,
    KV_FILL_NON_ZERO = 1,  // non-zero winding for the polygon's edges; clip edges always count
};

enum : LONG {
    KV_BAND_ROW_FIRST = 1,
    KV_BAND_ROW_LAST = 2,
    KV_BAND_WHOLE = 4,
    KV_BAND_ROW_MIDDLE = 8,
};

enum : LONG {
    KV_SWEEP_ANTIALIASED = 0,
    KV_SWEEP_STRIPS = 1,
    KV_SWEEP_INTERSECT = 3,
};

// Active-edge visits the crossing bands may cost: those of one row, and once the sweep's crossing
// bands have cost `sweep`, those of one row from then on. A row of 0 cuts every row at all its
// crossings.
struct KvCrossingWorkLimits {
    uint64_t row = 0;
    uint64_t sweep = 0;
    uint64_t rowPastSweep = 0;
};

struct KvPolygonBandContext {
    LONG fillRule;
};

// A band step's answer for the sweep at y, given the distance to the next vertex: the band to
// visit next, or none (the sweep moves down by `height` without moving the edges).
struct KvSweepBand {
    LONG kind;
    float height;
    bool exchange;  // the crossing pair trades places after the band
    bool reorder;   // the band passed crossings: the active list is sorted by x after it
    bool skip;
    bool byArea = false;  // the rest of the row goes to AreaBand and AreaRowEnd
};

class IKvPolygonRenderBase : public virtual IKvUnknown {
protected:
    ~IKvPolygonRenderBase() = default;
};

class KvPolygonRenderBase : public KvPolygonEdgeProcessor, public virtual IKvPolygonRenderBase {
public:
    KvPolygonRenderBase();
    ~KvPolygonRenderBase() override = default;

    virtual void Sweep(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context, const LONG& mode,
                       const float& step);
    virtual bool ProcessBand(const LONG& kind, const float& bandTop, const float& bandHeight,
                             KvPolygonBandContext* context);
    virtual void EdgeSpan(KvPolygonEdge* edge, const float& bandHeight, const LONG& kind,
                          KvPolygonBandContext* context) = 0;
    virtual void OnCrossing(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) {}
    virtual void AllocateSpans(DWORD count);
    // A band of a row finished by area: the crossings inside it are not looked for, so the active
    // list may be out of order within it. The base only moves the edges down the band.
    virtual void AreaBand(const float& bandTop, const float& bandHeight, KvPolygonBandContext* context);
    // The end of a row finished by area, before the active list is sorted again.
    virtual void AreaRowEnd(KvPolygonBandContext*) {}

    const KvRect& GetRenderBounds() const { return m_bounds; }

protected:
    // Where an anti-aliased sweep stands at the top of its loop: the next y, the next vertex to
    // meet, and what its row step remembers of the band before.
    struct SweepPoint {
        float y = 0.0f;
        DWORD nextVertex = 0;
        LONG lastBandRow = 0;
        LONG prevKind = KV_BAND_WHOLE;
        uint64_t rowCrossingWork = 0;
        uint64_t sweepCrossingWork = 0;
    };
    static constexpr LONG kNoSavedRow = 0x7FFFFFFF;
    // An anti-aliased sweep calls SaveSweep once, at the top of its loop the first time the sweep's
    // row reaches m_saveRow; with m_resume set it starts from m_resumePoint over edges a saved
    // sweep left, instead of from the first vertex.
    virtual void SaveSweep(const SweepPoint&) {}

    // The y of the next vertex the sweep meets from `next` on: an edge's end, or once those are
    // all met, the lower ends of a clip's sides set aside.
    float NextVertexY(const KvPolygonEdge* edges, DWORD edgeCount, DWORD next) const
    {
        return next < edgeCount ? edges[GetSortedOrder()[next]].endY : m_asideBottom;
    }
    // Whether the sweep at y has met every vertex, those of sides set aside too.
    bool VerticesMet(DWORD edgeCount, DWORD next, float y) const
    {
        return next >= edgeCount && !(m_sidesOut && !(m_asideBottom <= y));
    }
    // The active edges a band visits, sides set aside counted.
    DWORD ActiveEdges() const { return m_activeCount + (m_sidesAside ? 2 : 0); }

    // The crossing search and the band visit of an anti-aliased sweep, through the virtual steps.
    struct VirtualSteps {
        KvPolygonRenderBase& sweep;
        bool Search(float y, float& step) { return sweep.FindNextCrossing(y, step, sweep.m_crossingEvent); }
        void Band(LONG kind, float y, float height, KvPolygonBandContext* context)
        {
            sweep.ProcessBand(kind, y, height, context);
        }
    };
    // The loop every mode shares: vertices met at the sweep's y are processed, `step` says which
    // band comes next (its Start gets the first y), its Band visits it (ProcessBand, or what the
    // step's Steps call), and the active list is put back in order after it. Each renderer's mode
    // is one band step of its own.
    template <class BandStep>
    void SweepBands(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context, BandStep& step);
    // The rest of the row from y, finished by area; y and the next vertex move to the row's end.
    // Answers false when the vertices ran out inside it (the sweep is over).
    bool SweepRowByArea(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context, float& y,
                        DWORD& nextVertex);

    // The band visit of ProcessBand: every edge that counts under the fill rule goes to `span`,
    // and each edge then moves down the band (right after its own visit: a visit reads only the
    // edge it is given, so this equals moving them all afterwards). Renderers call it with their
    // own EdgeSpan directly, which saves the indirect call per edge.
    //
    // With DropCoincident, two polygon edges that count one after the other and lie on one line
    // over the band (within kCoincident at its top and at its bottom) are both left out: the shape
    // steps out and back in (or in and back out) over no width, as where two pieces of a stroke
    // abut along a shared side. Visited, each would add its own rounded share of the pixels on
    // that line; in a row cut into many thin bands those shares round to nothing band after band
    // and the line comes out as a hairline through the solid stroke.
    //
    // With PolygonOnly the caller knows that the list holds no clip edge (tag 0 throughout).
    static constexpr float kCoincident = 1.0f / 4096.0f;
    template <bool DropCoincident = false, bool PolygonOnly = false, class SpanFn>
    void VisitBand(const float& bandHeight, LONG fillRule, SpanFn&& span)
    {
        m_firstEdge = 1;
        struct OrderCheck {
            DWORD breaks = 0;
            const KvPolygonEdge* breakAt = nullptr;
            float last = -INFINITY;
            void operator()(const KvPolygonEdge* e, float x)  // x: the edge's new x
            {
                if (!(x >= last)) {
                    ++breaks;
                    breakAt = e;
                }
                last = x;
            }
        } check;
        // Only the list's first edge is visited with m_firstEdge set.
        auto walk = [&](auto&& visit) {
            KvPolygonEdge* e = m_activeHead;
            if (!e)
                return;
            visit(e);
            m_firstEdge = 0;
            for (e = e->nextActive; e; e = e->nextActive)
                visit(e);
        };
        auto move = [&](KvPolygonEdge* e) {
            const float x = e->x + e->slope * bandHeight;
            e->x = x;
            check(e, x);
        };
        // A counted polygon edge is held back until the next counted edge shows whether the two
        // coincide; the held edge's new x waits in `heldX` until its visit has read the old one.
        KvPolygonEdge* held = nullptr;
        float heldX = 0.0f;
        auto release = [&] {
            if (held) {
                span(held);
                held->x = heldX;
                held = nullptr;
            }
        };
        auto visitCounted = [&](KvPolygonEdge* e) {
            if constexpr (DropCoincident) {
                const float x = e->x + e->slope * bandHeight;
                check(e, x);
                if (!PolygonOnly && e->tag != 0) {
                    release();
                    span(e);
                    e->x = x;
                } else if (held && std::fabs(held->x - e->x) <= kCoincident && std::fabs(heldX - x) <= kCoincident) {
                    held->x = heldX;
                    held = nullptr;
                    e->x = x;
                } else {
                    release();
                    held = e;
                    heldX = x;
                }
            } else {
                span(e);
                move(e);
            }
        };
        if (fillRule == KV_FILL_EVEN_ODD) {
            walk(visitCounted);
        } else if (fillRule == KV_FILL_NON_ZERO) {
            // Clip edges always count and do not wind; a polygon edge counts where the winding
            // leaves or reaches 0. Worked out without branches: in a stroke's overlaps the
            // answers follow no pattern a branch could learn.
            LONG w = 0;
            walk([&](KvPolygonEdge* e) {
                const bool polygonEdge = PolygonOnly || e->tag == 0;
                const LONG d = polygonEdge ? e->direction : 0;
                const bool counts = !polygonEdge | (w == 0) | (w + d == 0);
                w += d;
                if (counts)
                    visitCounted(e);
                else
                    move(e);
            });
        } else {
            walk(move);
        }
        release();
        m_activeSorted = check.breaks == 0;
        m_orderBreaks = check.breaks;
        m_orderBreakAt = check.breakAt;
    }

    // Appends a run; the buffer is sized for two runs per edge, but never written past.
    KvGfxSpan* PushSpan(LONG x0, LONG x1, LONG kind)
    {
        if (m_spanCount >= m_spans.size())
            m_spans.resize(m_spans.size() * 2 + 16);
        KvGfxSpan& s = m_spans[m_spanCount++];
        s.x0 = x0;
        s.x1 = x1 < x0 ? x0 : x1;
        s.kind = kind;
        return &s;
    }

    // The band steps of the three modes (KvPolygonRenderBase.cpp, KvPolygonRenderBaseSweep.inc).
    // The anti-aliased one looks for crossings and visits its bands through its Steps; the
    // others through the virtual steps.
    template <class Steps>
    struct RowBands;    // anti-aliased: bands cut at every pixel-row boundary
    struct StripBands;  // strips: a stretch holding a crossing is stepped over
    struct ChainBands;  // intersection: one band per vertex or crossing

    KvRect m_bounds{0, 0, -1, -1};
    // The rows a sweep may visit (every row unless a renderer limits them to its bounds).
    struct {
        LONG top = -0x7FFFFFFF, bottom = 0x7FFFFFFF;
    } m_sweepRows;
    // The rows a sweep delivers (every row unless the request limits them).
    struct {
        LONG top = -0x7FFFFFFF, bottom = 0x7FFFFFFF;
    } m_deliverRows;
    // What the crossing bands of anti-aliased sweeps may cost before the rest of a row is finished
    // by area.
    KvCrossingWorkLimits m_crossingWorkLimits;
    LONG m_saveRow = kNoSavedRow;
    bool m_resume = false;
    SweepPoint m_resumePoint;
    BYTE m_firstEdge = 0;
    BYTE m_deliverUncovered = 0;
    BYTE m_crossingFound = 0;
    LONG m_stripHeight = 0;
    std::vector<KvGfxSpan> m_spans;
    DWORD m_spanCount = 0;
    KvSweepEvent m_vertexEvent;
    KvSweepEvent m_crossingEvent;
};
