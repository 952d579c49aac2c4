// Test helper: renders a polygon and keeps what the span consumer was handed, row by row, and the
// coverage image that the runs describe (kind 1 = 255, kind 2 = coverage[x]).
#pragma once

#include <map>
#include <vector>

#include "KvVector/KvPolygon.h"
#include "KvVector/KvPolygonRenderer.h"

struct KvCapturedRow {
    std::vector<KvGfxSpan> spans;
    std::map<LONG, int> pixels;  // x -> delivered coverage
};

struct KvCoverageCapture {
    std::map<LONG, KvCapturedRow> rows;
    std::vector<LONG> order;  // row y in delivery order
    bool runsOrdered = true;

    static void Callback(void* context, KvGfxScanLine* line)
    {
        auto* self = static_cast<KvCoverageCapture*>(context);
        self->order.push_back(line->y);
        KvCapturedRow& row = self->rows[line->y];
        LONG lastEnd = -0x7FFFFFFF;
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& s = line->spans[i];
            row.spans.push_back(s);
            if (s.x1 < s.x0 || s.x0 < lastEnd)
                self->runsOrdered = false;
            lastEnd = s.x1;
            for (LONG x = s.x0; x < s.x1; ++x) {
                if (s.kind == KV_SPAN_FULL)
                    row.pixels[x] = 255;
                else if (s.kind == KV_SPAN_COVERAGE)
                    row.pixels[x] = line->coverage[x];
            }
        }
    }

    int At(LONG x, LONG y) const
    {
        auto r = rows.find(y);
        if (r == rows.end())
            return 0;
        auto p = r->second.pixels.find(x);
        return p == r->second.pixels.end() ? 0 : p->second;
    }
};

// A polygon of straight contours: each contour is a list of points, the first a closed move-to.
inline KvInterfacePtr<IKvPolygon> KvMakePolygon(const std::vector<std::vector<std::pair<float, float>>>& contours)
{
    KvInterfacePtr<IKvPolygon> poly(static_cast<IKvPolygon*>(new KvPolygon()));
    for (const auto& c : contours) {
        float *x, *y;
        BYTE* t;
        poly->AddContour(&x, &y, &t, static_cast<DWORD>(c.size()), true, false);
        for (size_t i = 0; i < c.size(); ++i) {
            x[i] = c[i].first;
            y[i] = c[i].second;
            t[i] = i == 0 ? KV_PT_MOVETO_CLOSED : KV_PT_LINETO;
        }
    }
    return poly;
}

inline KvCoverageCapture KvRender(IKvPolygon* poly, bool nonZero, const std::vector<KvRect>& clip = {})
{
    KvCoverageCapture cap;
    KvPolygonRenderer r;
    r.RenderClipped({.polygon = poly,
                     .clipRects = clip.empty() ? nullptr : clip.data(),
                     .clipCount = static_cast<DWORD>(clip.size()),
                     .nonZeroWinding = nonZero},
                    &KvCoverageCapture::Callback, &cap);
    return cap;
}
