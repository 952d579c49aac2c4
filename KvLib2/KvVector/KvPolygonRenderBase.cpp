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
struct KvPolygonRenderBase::RowBands {
    KvPolygonRenderBase& sweep;
    float lastBandEnd = 0.0f;
    LONG prevKind = KV_BAND_WHOLE;

    void Start(float firstY) { lastBandEnd = firstY; }
    KvSweepBand Next(float y, float step)
    {
        sweep.m_crossingFound = sweep.FindNextCrossing(y, step, sweep.m_crossingEvent);
        KvSweepBand band{KV_BAND_WHOLE, step, false, false, false};
        if (KvFloorRow(lastBandEnd) < KvFloorRow(y + step)) {
            band.height = static_cast<float>(KvFloorRow(y) + 1) - y;
            band.kind = (band.height == 1.0f) ? KV_BAND_WHOLE : KV_BAND_ROW_LAST;
            band.reorder = sweep.m_crossingFound != 0 && step <= band.height;
        } else {
            band.exchange = sweep.m_crossingFound != 0;
            band.kind = (prevKind == KV_BAND_WHOLE || prevKind == KV_BAND_ROW_LAST) ? KV_BAND_ROW_FIRST
                                                                                     : KV_BAND_ROW_MIDDLE;
        }
        if (band.height >= 0.0f)
            lastBandEnd = y + band.height;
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
    if (edgeCount > m_spans.size())
        AllocateSpans(edgeCount);
    constexpr bool rowBands = std::is_same_v<BandStep, RowBands>;
    const bool resume = rowBands && m_resume;
    if (!resume)
        ResetSweep();
    const DWORD* order = GetSortedOrder();

    // Vertical range: where the polygon and the clip overlap (the clip alone when uncovered runs
    // are asked for). Both ends come from the first and last sorted edges of the other tag.
    const LONG tagA = m_deliverUncovered ? 0 : edges[order[0]].tag;
    const LONG tagB = m_deliverUncovered ? 0 : edges[order[edgeCount - 1]].tag;
    DWORD firstIdx = edgeCount, lastIdx = edgeCount;
    for (DWORD i = 0; i < edgeCount; ++i)
        if (edges[order[i]].tag != tagA) {
            firstIdx = i;
            break;
        }
    for (DWORD i = edgeCount; i-- > 0;)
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
            step.lastBandEnd = m_resumePoint.lastBandEnd;
            step.prevKind = m_resumePoint.prevKind;
        }
        saved = m_saveRow == kNoSavedRow;
    }
    while (y <= lastY) {
        if constexpr (rowBands) {
            if (!saved && KvFloorRow(y) >= m_saveRow) {
                saved = true;
                SaveSweep({y, nextVertex, step.lastBandEnd, step.prevKind});
            }
        }
        while (nextVertex < edgeCount && edges[order[nextVertex]].endY <= y)
            ProcessVertex(order[nextVertex++], y, m_vertexEvent);
        if (nextVertex >= edgeCount)
            return;
        const KvSweepBand band = step.Next(y, edges[order[nextVertex]].endY - y);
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
