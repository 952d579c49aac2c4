// What the scan converter's sweep does for a fill, counted beside the timed benchmarks: the bands
// (by kind), the active edges each band visits and how many of them count under the fill rule, the
// crossing searches and the crossings they find. The counting renderer only looks on from the
// sweep's band and crossing hooks, so it draws the same pixels as the plain one; divided into an
// instruction count of the same fills, the figures give the cost per edge and band.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "KvVector/KvPolygonRenderer.h"

struct KvSweepCounts {
    double renders = 0, edges = 0, horizontalEdges = 0;
    double wholeRows = 0, cutBands = 0, cutRowEnds = 0;  // kinds 4; 1 and 8; 2
    double edgeVisits = 0, countedVisits = 0;            // over all bands
    double searches = 0, crossings = 0;
    // The counted polygon edges' visits by the pixels they touch in their band: none, one (the
    // edge stays inside one pixel), or several.
    double noPixelVisits = 0, onePixelVisits = 0, severalPixelVisits = 0;

    // Counters per render, and per band where that reads better.
    void Report(benchmark::State& state) const
    {
        if (renders <= 0)
            return;
        const double bands = wholeRows + cutBands + cutRowEnds;
        state.counters["edges"] = edges / renders;
        state.counters["horizontal"] = horizontalEdges / renders;
        state.counters["rows"] = (wholeRows + cutRowEnds) / renders;
        state.counters["bands"] = bands / renders;
        state.counters["cutBands"] = (cutBands + cutRowEnds) / renders;
        state.counters["edgesPerBand"] = bands > 0 ? edgeVisits / bands : 0;
        state.counters["countedPerBand"] = bands > 0 ? countedVisits / bands : 0;
        state.counters["crossings"] = crossings / renders;
        state.counters["visits"] = edgeVisits / renders;
        state.counters["counted"] = countedVisits / renders;
        state.counters["noPixel"] = noPixelVisits / renders;
        state.counters["onePixel"] = onePixelVisits / renders;
        state.counters["severalPixels"] = severalPixelVisits / renders;
    }
};

class KvCountingPolygonRenderer : public KvPolygonRenderer {
public:
    explicit KvCountingPolygonRenderer(KvSweepCounts& counts) : m_counts(counts) { m_observeSweep = true; }

    void Render(KvGfxSpanCallback callback, void* context, IKvPolygon* polygon, const KvRect& clip, BYTE nonZero)
    {
        RenderClipped({.polygon = polygon, .clipRects = &clip, .clipCount = 1, .nonZeroWinding = nonZero != 0}, callback, context);
        m_counts.renders += 1;
        m_counts.edges += m_edgeCount;
        for (DWORD i = 0; i < m_edgeCount; ++i)
            m_counts.horizontalEdges += m_edges[i].horizontal != 0;
    }

protected:
    void OnBand(LONG kind, float /*bandTop*/, float bandHeight, KvPolygonBandContext* context) override
    {
        (kind == KV_BAND_WHOLE ? m_counts.wholeRows : kind == KV_BAND_ROW_LAST ? m_counts.cutRowEnds : m_counts.cutBands) += 1;
        // The fill rule's count, as the band visit makes it.
        LONG w = 0;
        bool inside = false;
        for (const KvPolygonEdge* e = GetActiveHead(); e; e = e->nextActive) {
            m_counts.edgeVisits += 1;
            bool counts = true;
            if (context->fillRule == KV_FILL_NON_ZERO && e->tag == 0) {
                counts = w == 0 || w + e->direction == 0;
                w += e->direction;
            }
            m_counts.countedVisits += counts;
            if (counts && e->tag == 0) {
                inside = !inside;
                const float dx = e->slope * bandHeight, l = std::min(e->x, e->x + dx), r = std::max(e->x, e->x + dx);
                const LONG first = KvFloorRow(l), end = KvCeilRow(r);
                const float gap = inside ? static_cast<float>(end) - r : l - static_cast<float>(first);
                if (first >= end)
                    m_counts.noPixelVisits += 1;
                else if (std::min(std::fabs(dx) + gap, static_cast<float>(end - first)) < 1.0f)
                    m_counts.onePixelVisits += 1;
                else
                    m_counts.severalPixelVisits += 1;
            }
        }
    }

    void OnCrossingSearch(bool found) override
    {
        m_counts.searches += 1;
        m_counts.crossings += found;
    }

private:
    KvSweepCounts& m_counts;
};
