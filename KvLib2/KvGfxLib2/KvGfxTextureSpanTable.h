// The texture renderer table: 17 sub-tables of 20 renderers (mode * 4 + format) and one
// directory of five sub-tables per processor, as the texture mapper chooses from them.
#pragma once

#include "KvGfxLib2/KvGfxMapBase.h"

enum {
    KvGfxTexSpanSubTables = 17,
    KvGfxTexSpanSubTableSize = 20,
    KvGfxTexSpanCount = KvGfxTexSpanSubTables * KvGfxTexSpanSubTableSize,
};

// Directory slots.
enum KvGfxTexSpanKind : int {
    KvGfxTexSpanNearest = 0,
    KvGfxTexSpanNearestOpacity = 1,
    KvGfxTexSpanTranslate = 2,
    KvGfxTexSpanTranslateOpacity = 3,
    KvGfxTexSpanBilinear = 4,
};

extern const KvGfxMapSpanRenderer KvGfxTexSpanTable[KvGfxTexSpanCount];
// Sub-table numbers per directory (X87, MMX, 3DNow, SSE) and slot.
extern const int KvGfxTexSpanCpuTable[4][5];

// The renderer's name at a table index, e.g. "TexSpanNearestOpacitySrcDstAlpha565MMX".
const char* KvGfxTexSpanName(int index);

// The alpha-mask renderers by directory (X87, MMX, 3DNow, SSE) and the bump renderers by format.
extern const KvGfxMapSpanRenderer KvGfxMaskSpanTable[4];
extern const char* const KvGfxMaskSpanNames[4];
extern const KvGfxMapSpanRenderer KvGfxBumpSpanTable[4];
extern const char* const KvGfxBumpSpanNames[4];
