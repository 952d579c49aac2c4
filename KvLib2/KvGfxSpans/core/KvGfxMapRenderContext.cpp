/*
 * Counts a line's runs without painting them.
 */
#include "KvGfxSpans/core/KvGfxMapRenderContext.h"

#include "KvGfxSpans/core/KvGfxTexFrame.h"

LONG KvGfxMapSpanStub(KvGfxMapRenderContext*, KvGfxScanLine* line, float, float, float*, float*)
{
    // Only the line is read; other pointers may be null.
    return KvGfxTex::RunCount(line);
}
