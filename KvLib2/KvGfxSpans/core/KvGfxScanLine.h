// What the scan converter hands to span consumers: one finished pixel row of 8-bit coverage with
// the runs that say where to paint. Brushes and span routines consume these.
#pragma once

#include "platform/win32/KvWinTypes.h"

enum : LONG {
    KV_SPAN_UNCOVERED = 0,  // inside the clip, outside the polygon (only on request)
    KV_SPAN_FULL = 1,       // every pixel fully covered; the coverage row is not consulted
    KV_SPAN_COVERAGE = 2,   // every pixel weighted by coverage[x]
};

struct KvGfxSpan {
    LONG x0;
    LONG x1;  // exclusive; never below x0
    LONG kind;
};

struct KvGfxScanLine {
    BYTE* coverage;  // indexed by absolute x
    LONG y;
    KvGfxSpan* spans;
    LONG spanCount;
};

// Called once per finished row that has runs; the line is valid only during the call.
typedef void (*KvGfxSpanCallback)(void* context, KvGfxScanLine* line);
