// An 8-bit coverage buffer that the polygon renderer fills through its span consumer, as fast as
// a plain buffer allows: what the fill benchmarks set beside the peers' A8 surfaces.
#pragma once

#include <cstring>
#include <vector>

#include "KvGfxSpans/core/KvGfxScanLine.h"

struct KvBenchCoverage {
    std::vector<unsigned char> pixels;
    int width = 0;

    KvBenchCoverage(int w, int h) : pixels(static_cast<size_t>(w) * static_cast<size_t>(h)), width(w) {}

    // The span consumer (context: the buffer): interiors copied as 255, edges from the coverage row.
    static void Write(void* context, KvGfxScanLine* line)
    {
        KvBenchCoverage* c = static_cast<KvBenchCoverage*>(context);
        unsigned char* row = c->pixels.data() + static_cast<size_t>(line->y) * c->width;
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& s = line->spans[i];
            if (s.x1 <= s.x0)
                continue;
            if (s.kind == KV_SPAN_FULL)
                std::memset(row + s.x0, 255, static_cast<size_t>(s.x1 - s.x0));
            else if (s.kind == KV_SPAN_COVERAGE)
                std::memcpy(row + s.x0, line->coverage + s.x0, static_cast<size_t>(s.x1 - s.x0));
        }
    }
};
