#include "KvVector/KvPolygonRenderBase.h"

#include <algorithm>
#include <type_traits>

KV_DEFINE_GUID(IID_IKvPolygonRenderBase, 0x1E9D4C27, 0x85B3, 0x4F0C, 0xA2, 0x4E, 0x7D, 0x31, 0x9B, 0x60, 0xC8, 0x14);

KvPolygonRenderBase::KvPolygonRenderBase() { m_spans.resize(1000); }

void KvPolygonRenderBase::AllocateSpans(DWORD count)
{
    m_spans.clear();
    m_spans.resize(static_cast<size_t>(count) * 2);
}

bool KvPolygonRenderBase::ProcessBand(const LONG& kind, const float& /*bandTop*/, const float& bandHeight,
                                      KvPolygonBandContext* context)
{
    VisitBand(bandHeight, context->fillRule,
              [&](KvPolygonEdge* e) { EdgeSpan(e, bandHeight, kind, context); });
    return true;
}

// Mode 0. A band that reaches into the next row ends at this row's lower boundary (kind 4 when it
// is the whole row, else 2), and the crossing pair keeps its place: the next band meets the
// crossing again. Otherwise the band lies inside the row (1 first, 8 after) and the pair trades
// places after it when a crossing ends it.
//
// A crossing in the last thousandth of a row already belongs to the next row (row rounding), so
// the band cut at the row boundary passes it, and with it any other crossing up to the boundary:
// the active list is put in x order after that band. Left in their old order, a pair would be met
// diverging, its crossing behind the sweep, and a nearer crossing elsewhere would win every search
// while the two drift apart; every band meanwhile counts the winding between them the wrong way
// round, which leaves seams and pinholes where the pieces of a stroke meet.
//
// Each band that ends at a crossing adds the active edges it visits to the row's crossing work and
// the sweep's; past the renderer's bounds the rest of the row is finished by area (SweepRowByArea).
struct KvPolygonRenderBase::RowBands {
    KvPolygonRenderBase& sweep;
    LONG lastBandRow = 0;  // the row the last band ended in
    LONG prevKind = KV_BAND_WHOLE;
    uint64_t rowCrossingWork = 0;
    uint64_t sweepCrossingWork = 0;

    void Start(float firstY) { SetLastBandEnd(firstY); }
    void SetLastBandEnd(float y) { lastBandRow = KvFloorRow(y); }
    bool RowTooCostly() const
    {
        const KvCrossingWorkLimits& limits = sweep.m_crossingWorkLimits;
        if (limits.row == 0)
            return false;
        const uint64_t limit = sweepCrossingWork > limits.sweep ? limits.rowPastSweep : limits.row;
        return rowCrossingWork > limit;
    }
    [[gnu::always_inline]] KvSweepBand Next(float y, float step)
    {
        if (RowTooCostly())
            return {KV_BAND_ROW_LAST, 0.0f, false, false, false, true};
        sweep.m_crossingFound = sweep.FindNextCrossing(y, step, sweep.m_crossingEvent);
        KvSweepBand band{KV_BAND_WHOLE, step, false, false, false};
        if (lastBandRow < KvFloorRow(y + step)) {
            band.height = static_cast<float>(KvFloorRow(y) + 1) - y;
            band.kind = (band.height == 1.0f) ? KV_BAND_WHOLE : KV_BAND_ROW_LAST;
            band.reorder = sweep.m_crossingFound != 0 && step <= band.height;
            rowCrossingWork = 0;
        } else {
            band.exchange = sweep.m_crossingFound != 0;
            if (band.exchange) {
                rowCrossingWork += sweep.ActiveEdges();
                sweepCrossingWork += sweep.ActiveEdges();
            }
            band.kind = (prevKind == KV_BAND_WHOLE || prevKind == KV_BAND_ROW_LAST) ? KV_BAND_ROW_FIRST
                                                                                     : KV_BAND_ROW_MIDDLE;
        }
        if (band.height >= 0.0f)
            SetLastBandEnd(y + band.height);
        prevKind = band.kind;
        return band;
    }
};

// Mode 1: a strip never holds a crossing; the sweep steps over the stretch by the strip step.
struct KvPolygonRenderBase::StripBands {
    KvPolygonRenderBase& sweep;
    float stripStep;

    void Start(float) {}
    KvSweepBand Next(float y, float step)
    {
        sweep.m_crossingFound = sweep.FindNextCrossing(y, step, sweep.m_crossingEvent);
        if (sweep.m_crossingFound)
            return {KV_BAND_WHOLE, stripStep, false, false, true};
        return {KV_BAND_WHOLE, step, false, false, false};
    }
};

// Mode 3: the crossing's y is taken from the band's top.
struct KvPolygonRenderBase::ChainBands {
    KvPolygonRenderBase& sweep;

    void Start(float) {}
    KvSweepBand Next(float y, float step)
    {
        sweep.m_crossingBaseY = y;
        sweep.m_crossingFound = sweep.FindNextCrossing(y, step, sweep.m_crossingEvent);
        return {KV_BAND_WHOLE, step, false, false, false};
    }
};

void KvPolygonRenderBase::AreaBand(const float& /*bandTop*/, const float& bandHeight, KvPolygonBandContext*)
{
    for (KvPolygonEdge* e = m_activeHead; e; e = e->nextActive)
        e->x += e->slope * bandHeight;
    m_activeSorted = 0;
    m_orderBreaks = kOrderUnknown;
}

// Bands end at the vertices and at the row's end as the row step cuts them (a vertex in the row's
// last thousandth is met at the start of the next row), never at a crossing; the vertices inside
// the row are met as usual, their edges put at the head of the active list, which is sorted at
// the row's end, where the next row's crossing searches need it in order.
bool KvPolygonRenderBase::SweepRowByArea(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context,
                                         float& y, DWORD& nextVertex)
{
    const DWORD* order = GetSortedOrder();
    const LONG row = KvFloorRow(y);
    bool more = true;
    m_unordered = 1;
    for (;;) {
        float height = NextVertexY(edges, edgeCount, nextVertex) - y;
        const float bottom = y + height;
        // A band that reaches the next row, or makes no headway (a height of NaN, or one lost
        // against y), ends the row.
        const bool last = !(bottom > y) || KvFloorRow(bottom) > row;
        if (last)
            height = static_cast<float>(row + 1) - y;
        AreaBand(y, height, context);
        y += height;
        if (last)
            break;
        while (nextVertex < edgeCount && edges[order[nextVertex]].endY <= y)
            ProcessVertex(order[nextVertex++], y, m_vertexEvent);
        if (VerticesMet(edgeCount, nextVertex, y)) {
            more = false;
            break;
        }
    }
    m_unordered = 0;
    AreaRowEnd(context);
    SortActiveByXAndSlope();
    m_equalSlope = 0;
    return more;
}

void KvPolygonRenderBase::Sweep(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context,
                                const LONG& mode, const float& stripStep)
{
    // Any other mode has no band step: it would visit bands of height 0 for ever.
    if (mode == KV_SWEEP_ANTIALIASED) {
        RowBands step{*this};
        SweepBands(edges, edgeCount, context, step);
    } else if (mode == KV_SWEEP_STRIPS) {
        StripBands step{*this, stripStep};
        SweepBands(edges, edgeCount, context, step);
    } else if (mode == KV_SWEEP_INTERSECT) {
        ChainBands step{*this};
        SweepBands(edges, edgeCount, context, step);
    }
}

template <class BandStep>
void KvPolygonRenderBase::SweepBands(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context,
                                     BandStep& step)
{
    if (edgeCount == 0)
        return;
    // Sides set aside count as the four edges they would have been.
    const DWORD builtCount = edgeCount + (m_sidesOut ? 4 : 0);
    if (builtCount > m_spans.size())
        AllocateSpans(builtCount);
    constexpr bool rowBands = std::is_same_v<BandStep, RowBands>;
    const bool resume = rowBands && m_resume;
    if (!resume)
        ResetSweep();
    const DWORD* order = GetSortedOrder();

    // Vertical range: where the polygon and the clip overlap (the clip alone when uncovered runs
    // are asked for). Both ends come from the first and last sorted edges of the other tag.
    // Sides set aside lie above and below every polygon edge: the polygon's own first and last
    // ends are those.
    const LONG tagA = m_deliverUncovered ? 0 : edges[order[0]].tag;
    const LONG tagB = m_deliverUncovered ? 0 : edges[order[edgeCount - 1]].tag;
    DWORD firstIdx = edgeCount, lastIdx = edgeCount;
    if (m_sidesOut && !m_deliverUncovered) {
        firstIdx = 0;
        lastIdx = edgeCount - 1;
    }
    for (DWORD i = 0; i < edgeCount && firstIdx == edgeCount; ++i)
        if (edges[order[i]].tag != tagA) {
            firstIdx = i;
            break;
        }
    for (DWORD i = edgeCount; i-- > 0 && lastIdx == edgeCount;)
        if (edges[order[i]].tag != tagB) {
            lastIdx = i;
            break;
        }
    if (firstIdx == edgeCount || lastIdx == edgeCount)
        return;
    // Held to the renderer's rows: an edge out at 1e30 would otherwise have the sweep walk a
    // thousand million empty rows. Vertices above the first row are met there at once, each edge
    // entering at its x on that row.
    const float firstY = static_cast<float>(std::max(KvFloorRow(edges[order[firstIdx]].endY), m_sweepRows.top));
    const float lastY = static_cast<float>(std::min(KvCeilRow(edges[order[lastIdx]].endY), m_sweepRows.bottom));

    float y = firstY;
    DWORD nextVertex = 0;
    step.Start(firstY);
    bool saved = true;
    if constexpr (rowBands) {
        if (resume) {
            y = m_resumePoint.y;
            nextVertex = m_resumePoint.nextVertex;
            step.lastBandRow = m_resumePoint.lastBandRow;
            step.prevKind = m_resumePoint.prevKind;
            step.rowCrossingWork = m_resumePoint.rowCrossingWork;
            step.sweepCrossingWork = m_resumePoint.sweepCrossingWork;
        }
        saved = m_saveRow == kNoSavedRow;
    }
    while (y <= lastY) {
        if constexpr (rowBands) {
            if (!saved && KvFloorRow(y) >= m_saveRow) {
                saved = true;
                SaveSweep({y, nextVertex, step.lastBandRow, step.prevKind, step.rowCrossingWork,
                           step.sweepCrossingWork});
            }
        }
        // The sides set aside come in before the edges' x could have come near them.
        if (m_sidesAside && m_asideBands-- == 0)
            BringSidesIn();
        {
            // Held apart from the sweep's own, whose addresses are taken: the steps leave them in
            // registers.
            const float at = y;
            DWORD next = nextVertex;
            while (next < edgeCount && edges[order[next]].endY <= at)
                ProcessVertex(order[next++], at, m_vertexEvent);
            nextVertex = next;
        }
        if (VerticesMet(edgeCount, nextVertex, y))
            return;
        const KvSweepBand band = step.Next(y, NextVertexY(edges, edgeCount, nextVertex) - y);
        if constexpr (rowBands) {
            if (band.byArea) {
                BringSidesIn();  // a row by area reads the clip's sides from the list
                const bool more = SweepRowByArea(edges, edgeCount, context, y, nextVertex);
                step.SetLastBandEnd(y);
                step.prevKind = KV_BAND_ROW_LAST;
                step.rowCrossingWork = 0;
                if (!more)
                    return;
                continue;
            }
        }
        if (band.skip) {
            y += band.height;
            continue;
        }
        m_spanCount = 0;
        ProcessBand(band.kind, y, band.height, context);
        y += band.height;
        if (m_equalSlope || band.reorder) {
            SortActiveByX();
            m_equalSlope = 0;
        } else if (band.exchange) {
            ExchangeCrossingPair();
        }
    }
}
