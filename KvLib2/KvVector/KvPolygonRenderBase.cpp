#include "KvVector/KvPolygonRenderBase.h"

#include <algorithm>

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

void KvPolygonRenderBase::Sweep(KvPolygonEdge* edges, DWORD edgeCount, KvPolygonBandContext* context,
                                const LONG& modeArg, const float& stepArg)
{
    // Held in locals: read through the references they would be loaded again after every band call.
    const LONG mode = modeArg;
    const float stripStep = stepArg;
    if (edgeCount == 0)
        return;
    if (edgeCount > m_spans.size())
        AllocateSpans(edgeCount);
    ResetSweep();
    const DWORD* order = GetSortedOrder();
    DWORD nextVertex = 0;
    LONG kind = KV_BAND_WHOLE, prevKind = KV_BAND_WHOLE;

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
    float lastBandEnd = firstY;
    float step = 0.0f;
    bool exchange = false;
    while (y <= lastY) {
        if (mode == KV_SWEEP_ANTIALIASED || mode == KV_SWEEP_STRIPS || mode == KV_SWEEP_INTERSECT) {
            while (nextVertex < edgeCount && edges[order[nextVertex]].endY <= y)
                ProcessVertex(order[nextVertex++], y, m_vertexEvent);
            if (nextVertex >= edgeCount)
                return;
            step = edges[order[nextVertex]].endY - y;
            exchange = false;
            if (mode == KV_SWEEP_ANTIALIASED) {
                m_crossingFound = FindNextCrossing(y, step, m_crossingEvent);
                const LONG r1 = KvFloorRow(lastBandEnd);
                const LONG r2 = KvFloorRow(y + step);
                if (r1 < r2) {
                    step = static_cast<float>(KvFloorRow(y) + 1) - y;
                    kind = (step == 1.0f) ? KV_BAND_WHOLE : KV_BAND_ROW_LAST;
                } else {
                    exchange = m_crossingFound != 0;
                    kind = (prevKind == KV_BAND_WHOLE || prevKind == KV_BAND_ROW_LAST) ? KV_BAND_ROW_FIRST
                                                                                       : KV_BAND_ROW_MIDDLE;
                }
                if (step >= 0.0f)
                    lastBandEnd = y + step;
                prevKind = kind;
            } else if (mode == KV_SWEEP_STRIPS) {
                m_crossingFound = FindNextCrossing(y, step, m_crossingEvent);
                if (m_crossingFound) {
                    y += stripStep;
                    continue;
                }
                kind = KV_BAND_WHOLE;
            } else {
                m_crossingBaseY = y;
                m_crossingFound = FindNextCrossing(y, step, m_crossingEvent);
                kind = KV_BAND_WHOLE;
            }
        }
        m_spanCount = 0;
        ProcessBand(kind, y, step, context);
        y += step;
        if (nextVertex >= edgeCount)
            return;
        if (m_equalSlope) {
            SortActiveByX();
            m_equalSlope = 0;
        } else if (exchange) {
            ExchangeCrossingPair();
        }
    }
}
