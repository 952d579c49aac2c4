#include "KvVector/KvPolygonRenderBase.h"

#include <algorithm>

#include "KvVector/KvPolygonRenderBaseSweep.inc"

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

// Mode 1: a strip never holds a crossing; the sweep steps over the stretch by the strip step.
struct KvPolygonRenderBase::StripBands {
    static constexpr bool kRows = false;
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
    void Band(LONG kind, float y, float height, KvPolygonBandContext* context) { sweep.ProcessBand(kind, y, height, context); }
};

// Mode 3: the crossing's y is taken from the band's top.
struct KvPolygonRenderBase::ChainBands {
    static constexpr bool kRows = false;
    KvPolygonRenderBase& sweep;

    void Start(float) {}
    KvSweepBand Next(float y, float step)
    {
        sweep.m_crossingBaseY = y;
        sweep.m_crossingFound = sweep.FindNextCrossing(y, step, sweep.m_crossingEvent);
        return {KV_BAND_WHOLE, step, false, false, false};
    }
    void Band(LONG kind, float y, float height, KvPolygonBandContext* context) { sweep.ProcessBand(kind, y, height, context); }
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
        RowBands<VirtualSteps> step{*this, {*this}};
        SweepBands(edges, edgeCount, context, step);
    } else if (mode == KV_SWEEP_STRIPS) {
        StripBands step{*this, stripStep};
        SweepBands(edges, edgeCount, context, step);
    } else if (mode == KV_SWEEP_INTERSECT) {
        ChainBands step{*this};
        SweepBands(edges, edgeCount, context, step);
    }
}
