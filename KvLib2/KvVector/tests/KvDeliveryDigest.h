// Test helper: one FNV-1a digest over everything a scan converter hands its span consumer (row
// order, every run and the coverage bytes of every weighted run), so that a test can pin a whole
// delivery in one number.
#pragma once

#include <cstdint>

#include "KvVector/KvPolygonRenderer.h"

struct KvDeliveryDigest {
    uint64_t h = 1469598103934665603ull;
    bool withRunCount = false;  // also digest each row's run count

    void Add(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    static void Callback(void* context, KvGfxScanLine* line)
    {
        auto* d = static_cast<KvDeliveryDigest*>(context);
        d->Add(&line->y, sizeof line->y);
        if (d->withRunCount)
            d->Add(&line->spanCount, sizeof line->spanCount);
        for (LONG i = 0; i < line->spanCount; ++i) {
            const KvGfxSpan& s = line->spans[i];
            d->Add(&s, sizeof s);
            if (s.kind == KV_SPAN_COVERAGE && s.x1 > s.x0)
                d->Add(line->coverage + s.x0, static_cast<size_t>(s.x1 - s.x0));
        }
    }
};
