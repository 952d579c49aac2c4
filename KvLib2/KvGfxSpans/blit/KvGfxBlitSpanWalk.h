// The area walk of the blit family: rows top to bottom, each row's addresses taken once and
// then stepped. Destination (x, y) takes source (x - dx, y - dy).
#pragma once

#include "KvGfxSpans/blit/KvGfxBlitSpan.h"

struct KvGfxBlitRow {
    const BYTE* source;
    BYTE* destination;
    const BYTE* sourceAlpha;  // null unless the behaviour reads it
    BYTE* destinationAlpha;   // likewise
    LONG width;
};

template <bool kSourceAlpha, bool kDestinationAlpha, class RowFn>
inline void KvGfxBlitRows(const KvGfxBlitSpanArgs* a, RowFn&& rowFn)
{
    const LONG dx = a->placement.left - a->sourceRect.left;
    const LONG dy = a->placement.top - a->sourceRect.top;
    const LONG width = a->area.right - a->area.left;
    if (width <= 0)
        return;
    for (LONG y = a->area.top; y < a->area.bottom; ++y) {
        KvGfxBlitRow row{a->source->GetPixelAddress(a->area.left - dx, y - dy), a->destination->GetPixelAddress(a->area.left, y),
                         nullptr, nullptr, width};
        if constexpr (kSourceAlpha)
            row.sourceAlpha = a->sourceAlpha->GetPixelAddress(a->area.left - dx, y - dy);
        if constexpr (kDestinationAlpha)
            row.destinationAlpha = a->destinationAlpha->GetPixelAddress(a->area.left, y);
        rowFn(row);
    }
}
