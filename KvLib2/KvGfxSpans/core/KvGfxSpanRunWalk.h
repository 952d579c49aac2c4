// The run walk every scan-line family shares: a run that ends before it starts ends the line,
// an empty run draws nothing, and only solid and coverage runs are drawn.
#pragma once

#include "KvGfxSpans/core/KvGfxScanLine.h"

template <class DrawRun>
inline void KvGfxWalkRuns(const KvGfxScanLine* line, DrawRun&& drawRun)
{
    for (LONG i = 0; i < line->spanCount; ++i) {
        const KvGfxSpan& run = line->spans[i];
        const LONG n = run.x1 - run.x0;
        if (n < 0)
            return;
        if (n == 0 || (run.kind != KV_SPAN_FULL && run.kind != KV_SPAN_COVERAGE))
            continue;
        drawRun(run, n);
    }
}
