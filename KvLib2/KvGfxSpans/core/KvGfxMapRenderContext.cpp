#include "KvGfxSpans/core/KvGfxMapRenderContext.h"

LONG KvGfxMapSpanStub(KvGfxMapRenderContext*, KvGfxScanLine* line, float, float, float*, float*)
{
    LONG walked = 0;
    for (LONG i = 0; line && i < line->spanCount; ++i)
        walked += line->spans[i].x1 > line->spans[i].x0 ? line->spans[i].x1 - line->spans[i].x0 : 0;
    return walked;
}
