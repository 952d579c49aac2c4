// The names of the texture routines that no directory reads and that are the very routines of
// another family's member: the translation-only filtered names (translation copies texel for
// texel, so there is nothing to filter), the translation-only filtered names with opacity, and
// the 3DNow!, empty and SSE members of the filtered opacity names, which hold the nearest
// opacity code of their processor. Each line binds a name to its twin; no line has a body.
//
//   TWIN(family, variant, format, cpu, toFamily, toVariant, toFormat, toCpu)
//
// The twin is a slot or member line of the texture lists (KvGfxTextureSpanTable.h), so the
// name calls exactly that routine and a test can check it against that line's rule.
#pragma once

#include "KvGfxLib2/spans/texture/KvGfxTextureSpanTable.h"

// Lists pairs of routine names once and expands the list three times: into callable constants,
// into a table that can be searched at run time, and into a count checked at compile time. The
// constants must come before the table, which reads them. Within a line, variant, format and
// processor are the same on both sides and only the family changes. An empty variant is a blank
// argument whose comma must stay, or the line no longer has eight. Notes inside the list need the
// block form, because a line comment would run on through the backslashes and swallow the entries
// after it.
#define KV_GFX_TEX_SPAN_TWINS(TWIN) \
    /* translation-only filtered: the translation copy of the same slot */ \
    TWIN(TexSpanTranslateBilinear,        ,             555, X87,   TexSpanTranslateNearest,         ,             555, X87  ) \
    TWIN(TexSpanTranslateBilinear,        ,             565, X87,   TexSpanTranslateNearest,         ,             565, X87  ) \
    TWIN(TexSpanTranslateBilinear,        ,             24,  X87,   TexSpanTranslateNearest,         ,             24,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        ,             32,  X87,   TexSpanTranslateNearest,         ,             32,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        ,             555, MMX,   TexSpanTranslateNearest,         ,             555, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        ,             565, MMX,   TexSpanTranslateNearest,         ,             565, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        ,             24,  MMX,   TexSpanTranslateNearest,         ,             24,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        ,             32,  MMX,   TexSpanTranslateNearest,         ,             32,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        ,             555, 3DNow, TexSpanTranslateNearest,         ,             555, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        ,             565, 3DNow, TexSpanTranslateNearest,         ,             565, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        ,             24,  3DNow, TexSpanTranslateNearest,         ,             24,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        ,             32,  3DNow, TexSpanTranslateNearest,         ,             32,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        ,             555, Stub,  TexSpanTranslateNearest,         ,             555, Stub ) \
    TWIN(TexSpanTranslateBilinear,        ,             565, Stub,  TexSpanTranslateNearest,         ,             565, Stub ) \
    TWIN(TexSpanTranslateBilinear,        ,             24,  Stub,  TexSpanTranslateNearest,         ,             24,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        ,             32,  Stub,  TexSpanTranslateNearest,         ,             32,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        ,             555, SSE,   TexSpanTranslateNearest,         ,             555, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        ,             565, SSE,   TexSpanTranslateNearest,         ,             565, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        ,             24,  SSE,   TexSpanTranslateNearest,         ,             24,  SSE  ) \
    TWIN(TexSpanTranslateBilinear,        ,             32,  SSE,   TexSpanTranslateNearest,         ,             32,  SSE  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     555, X87,   TexSpanTranslateNearest,         DstAlpha,     555, X87  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     565, X87,   TexSpanTranslateNearest,         DstAlpha,     565, X87  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     24,  X87,   TexSpanTranslateNearest,         DstAlpha,     24,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     32,  X87,   TexSpanTranslateNearest,         DstAlpha,     32,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     555, MMX,   TexSpanTranslateNearest,         DstAlpha,     555, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     565, MMX,   TexSpanTranslateNearest,         DstAlpha,     565, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     24,  MMX,   TexSpanTranslateNearest,         DstAlpha,     24,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     32,  MMX,   TexSpanTranslateNearest,         DstAlpha,     32,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     555, 3DNow, TexSpanTranslateNearest,         DstAlpha,     555, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     565, 3DNow, TexSpanTranslateNearest,         DstAlpha,     565, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     24,  3DNow, TexSpanTranslateNearest,         DstAlpha,     24,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     32,  3DNow, TexSpanTranslateNearest,         DstAlpha,     32,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     555, Stub,  TexSpanTranslateNearest,         DstAlpha,     555, Stub ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     565, Stub,  TexSpanTranslateNearest,         DstAlpha,     565, Stub ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     24,  Stub,  TexSpanTranslateNearest,         DstAlpha,     24,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     32,  Stub,  TexSpanTranslateNearest,         DstAlpha,     32,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     555, SSE,   TexSpanTranslateNearest,         DstAlpha,     555, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     565, SSE,   TexSpanTranslateNearest,         DstAlpha,     565, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     24,  SSE,   TexSpanTranslateNearest,         DstAlpha,     24,  SSE  ) \
    TWIN(TexSpanTranslateBilinear,        DstAlpha,     32,  SSE,   TexSpanTranslateNearest,         DstAlpha,     32,  SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     555, X87,   TexSpanTranslateNearest,         SrcAlpha,     555, X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     565, X87,   TexSpanTranslateNearest,         SrcAlpha,     565, X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     24,  X87,   TexSpanTranslateNearest,         SrcAlpha,     24,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     32,  X87,   TexSpanTranslateNearest,         SrcAlpha,     32,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     555, MMX,   TexSpanTranslateNearest,         SrcAlpha,     555, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     565, MMX,   TexSpanTranslateNearest,         SrcAlpha,     565, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     24,  MMX,   TexSpanTranslateNearest,         SrcAlpha,     24,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     32,  MMX,   TexSpanTranslateNearest,         SrcAlpha,     32,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     555, 3DNow, TexSpanTranslateNearest,         SrcAlpha,     555, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     565, 3DNow, TexSpanTranslateNearest,         SrcAlpha,     565, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     24,  3DNow, TexSpanTranslateNearest,         SrcAlpha,     24,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     32,  3DNow, TexSpanTranslateNearest,         SrcAlpha,     32,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     555, Stub,  TexSpanTranslateNearest,         SrcAlpha,     555, Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     565, Stub,  TexSpanTranslateNearest,         SrcAlpha,     565, Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     24,  Stub,  TexSpanTranslateNearest,         SrcAlpha,     24,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     32,  Stub,  TexSpanTranslateNearest,         SrcAlpha,     32,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     555, SSE,   TexSpanTranslateNearest,         SrcAlpha,     555, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     565, SSE,   TexSpanTranslateNearest,         SrcAlpha,     565, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     24,  SSE,   TexSpanTranslateNearest,         SrcAlpha,     24,  SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcAlpha,     32,  SSE,   TexSpanTranslateNearest,         SrcAlpha,     32,  SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  555, X87,   TexSpanTranslateNearest,         SrcDstAlpha,  555, X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  565, X87,   TexSpanTranslateNearest,         SrcDstAlpha,  565, X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  24,  X87,   TexSpanTranslateNearest,         SrcDstAlpha,  24,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  32,  X87,   TexSpanTranslateNearest,         SrcDstAlpha,  32,  X87  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  555, MMX,   TexSpanTranslateNearest,         SrcDstAlpha,  555, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  565, MMX,   TexSpanTranslateNearest,         SrcDstAlpha,  565, MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  24,  MMX,   TexSpanTranslateNearest,         SrcDstAlpha,  24,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  32,  MMX,   TexSpanTranslateNearest,         SrcDstAlpha,  32,  MMX  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  555, 3DNow, TexSpanTranslateNearest,         SrcDstAlpha,  555, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  565, 3DNow, TexSpanTranslateNearest,         SrcDstAlpha,  565, 3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  24,  3DNow, TexSpanTranslateNearest,         SrcDstAlpha,  24,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  32,  3DNow, TexSpanTranslateNearest,         SrcDstAlpha,  32,  3DNow) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  555, Stub,  TexSpanTranslateNearest,         SrcDstAlpha,  555, Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  565, Stub,  TexSpanTranslateNearest,         SrcDstAlpha,  565, Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  24,  Stub,  TexSpanTranslateNearest,         SrcDstAlpha,  24,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  32,  Stub,  TexSpanTranslateNearest,         SrcDstAlpha,  32,  Stub ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  555, SSE,   TexSpanTranslateNearest,         SrcDstAlpha,  555, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  565, SSE,   TexSpanTranslateNearest,         SrcDstAlpha,  565, SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  24,  SSE,   TexSpanTranslateNearest,         SrcDstAlpha,  24,  SSE  ) \
    TWIN(TexSpanTranslateBilinear,        SrcDstAlpha,  32,  SSE,   TexSpanTranslateNearest,         SrcDstAlpha,  32,  SSE  ) \
    /* filtered opacity, 3DNow!, empty and SSE slots: the nearest opacity code of the slot */ \
    TWIN(TexSpanBilinearOpacity,          ,             555, 3DNow, TexSpanNearestOpacity,           ,             555, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          ,             565, 3DNow, TexSpanNearestOpacity,           ,             565, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          ,             24,  3DNow, TexSpanNearestOpacity,           ,             24,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          ,             32,  3DNow, TexSpanNearestOpacity,           ,             32,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          ,             555, Stub,  TexSpanNearestOpacity,           ,             555, Stub ) \
    TWIN(TexSpanBilinearOpacity,          ,             565, Stub,  TexSpanNearestOpacity,           ,             565, Stub ) \
    TWIN(TexSpanBilinearOpacity,          ,             24,  Stub,  TexSpanNearestOpacity,           ,             24,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          ,             32,  Stub,  TexSpanNearestOpacity,           ,             32,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          ,             555, SSE,   TexSpanNearestOpacity,           ,             555, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          ,             565, SSE,   TexSpanNearestOpacity,           ,             565, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          ,             24,  SSE,   TexSpanNearestOpacity,           ,             24,  SSE  ) \
    TWIN(TexSpanBilinearOpacity,          ,             32,  SSE,   TexSpanNearestOpacity,           ,             32,  SSE  ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     555, 3DNow, TexSpanNearestOpacity,           DstAlpha,     555, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     565, 3DNow, TexSpanNearestOpacity,           DstAlpha,     565, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     24,  3DNow, TexSpanNearestOpacity,           DstAlpha,     24,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     32,  3DNow, TexSpanNearestOpacity,           DstAlpha,     32,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     555, Stub,  TexSpanNearestOpacity,           DstAlpha,     555, Stub ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     565, Stub,  TexSpanNearestOpacity,           DstAlpha,     565, Stub ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     24,  Stub,  TexSpanNearestOpacity,           DstAlpha,     24,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     32,  Stub,  TexSpanNearestOpacity,           DstAlpha,     32,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     555, SSE,   TexSpanNearestOpacity,           DstAlpha,     555, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     565, SSE,   TexSpanNearestOpacity,           DstAlpha,     565, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     24,  SSE,   TexSpanNearestOpacity,           DstAlpha,     24,  SSE  ) \
    TWIN(TexSpanBilinearOpacity,          DstAlpha,     32,  SSE,   TexSpanNearestOpacity,           DstAlpha,     32,  SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     555, 3DNow, TexSpanNearestOpacity,           SrcAlpha,     555, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     565, 3DNow, TexSpanNearestOpacity,           SrcAlpha,     565, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     24,  3DNow, TexSpanNearestOpacity,           SrcAlpha,     24,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     32,  3DNow, TexSpanNearestOpacity,           SrcAlpha,     32,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     555, Stub,  TexSpanNearestOpacity,           SrcAlpha,     555, Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     565, Stub,  TexSpanNearestOpacity,           SrcAlpha,     565, Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     24,  Stub,  TexSpanNearestOpacity,           SrcAlpha,     24,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     32,  Stub,  TexSpanNearestOpacity,           SrcAlpha,     32,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     555, SSE,   TexSpanNearestOpacity,           SrcAlpha,     555, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     565, SSE,   TexSpanNearestOpacity,           SrcAlpha,     565, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     24,  SSE,   TexSpanNearestOpacity,           SrcAlpha,     24,  SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcAlpha,     32,  SSE,   TexSpanNearestOpacity,           SrcAlpha,     32,  SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  555, 3DNow, TexSpanNearestOpacity,           SrcDstAlpha,  555, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  565, 3DNow, TexSpanNearestOpacity,           SrcDstAlpha,  565, 3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  24,  3DNow, TexSpanNearestOpacity,           SrcDstAlpha,  24,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  32,  3DNow, TexSpanNearestOpacity,           SrcDstAlpha,  32,  3DNow) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  555, Stub,  TexSpanNearestOpacity,           SrcDstAlpha,  555, Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  565, Stub,  TexSpanNearestOpacity,           SrcDstAlpha,  565, Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  24,  Stub,  TexSpanNearestOpacity,           SrcDstAlpha,  24,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  32,  Stub,  TexSpanNearestOpacity,           SrcDstAlpha,  32,  Stub ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  555, SSE,   TexSpanNearestOpacity,           SrcDstAlpha,  555, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  565, SSE,   TexSpanNearestOpacity,           SrcDstAlpha,  565, SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  24,  SSE,   TexSpanNearestOpacity,           SrcDstAlpha,  24,  SSE  ) \
    TWIN(TexSpanBilinearOpacity,          SrcDstAlpha,  32,  SSE,   TexSpanNearestOpacity,           SrcDstAlpha,  32,  SSE  ) \
    /* translation-only filtered opacity: the translation opacity copy of the same slot */ \
    TWIN(TexSpanTranslateBilinearOpacity, ,             555, X87,   TexSpanTranslateNearestOpacity,  ,             555, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             565, X87,   TexSpanTranslateNearestOpacity,  ,             565, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             24,  X87,   TexSpanTranslateNearestOpacity,  ,             24,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             32,  X87,   TexSpanTranslateNearestOpacity,  ,             32,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             555, MMX,   TexSpanTranslateNearestOpacity,  ,             555, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             565, MMX,   TexSpanTranslateNearestOpacity,  ,             565, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             24,  MMX,   TexSpanTranslateNearestOpacity,  ,             24,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             32,  MMX,   TexSpanTranslateNearestOpacity,  ,             32,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             555, 3DNow, TexSpanTranslateNearestOpacity,  ,             555, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             565, 3DNow, TexSpanTranslateNearestOpacity,  ,             565, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             24,  3DNow, TexSpanTranslateNearestOpacity,  ,             24,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             32,  3DNow, TexSpanTranslateNearestOpacity,  ,             32,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             555, Stub,  TexSpanTranslateNearestOpacity,  ,             555, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             565, Stub,  TexSpanTranslateNearestOpacity,  ,             565, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             24,  Stub,  TexSpanTranslateNearestOpacity,  ,             24,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             32,  Stub,  TexSpanTranslateNearestOpacity,  ,             32,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             555, SSE,   TexSpanTranslateNearestOpacity,  ,             555, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             565, SSE,   TexSpanTranslateNearestOpacity,  ,             565, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             24,  SSE,   TexSpanTranslateNearestOpacity,  ,             24,  SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, ,             32,  SSE,   TexSpanTranslateNearestOpacity,  ,             32,  SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     555, X87,   TexSpanTranslateNearestOpacity,  DstAlpha,     555, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     565, X87,   TexSpanTranslateNearestOpacity,  DstAlpha,     565, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     24,  X87,   TexSpanTranslateNearestOpacity,  DstAlpha,     24,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     32,  X87,   TexSpanTranslateNearestOpacity,  DstAlpha,     32,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     555, MMX,   TexSpanTranslateNearestOpacity,  DstAlpha,     555, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     565, MMX,   TexSpanTranslateNearestOpacity,  DstAlpha,     565, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     24,  MMX,   TexSpanTranslateNearestOpacity,  DstAlpha,     24,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     32,  MMX,   TexSpanTranslateNearestOpacity,  DstAlpha,     32,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     555, 3DNow, TexSpanTranslateNearestOpacity,  DstAlpha,     555, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     565, 3DNow, TexSpanTranslateNearestOpacity,  DstAlpha,     565, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     24,  3DNow, TexSpanTranslateNearestOpacity,  DstAlpha,     24,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     32,  3DNow, TexSpanTranslateNearestOpacity,  DstAlpha,     32,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     555, Stub,  TexSpanTranslateNearestOpacity,  DstAlpha,     555, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     565, Stub,  TexSpanTranslateNearestOpacity,  DstAlpha,     565, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     24,  Stub,  TexSpanTranslateNearestOpacity,  DstAlpha,     24,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     32,  Stub,  TexSpanTranslateNearestOpacity,  DstAlpha,     32,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     555, SSE,   TexSpanTranslateNearestOpacity,  DstAlpha,     555, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     565, SSE,   TexSpanTranslateNearestOpacity,  DstAlpha,     565, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     24,  SSE,   TexSpanTranslateNearestOpacity,  DstAlpha,     24,  SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, DstAlpha,     32,  SSE,   TexSpanTranslateNearestOpacity,  DstAlpha,     32,  SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     555, X87,   TexSpanTranslateNearestOpacity,  SrcAlpha,     555, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     565, X87,   TexSpanTranslateNearestOpacity,  SrcAlpha,     565, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     24,  X87,   TexSpanTranslateNearestOpacity,  SrcAlpha,     24,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     32,  X87,   TexSpanTranslateNearestOpacity,  SrcAlpha,     32,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     555, MMX,   TexSpanTranslateNearestOpacity,  SrcAlpha,     555, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     565, MMX,   TexSpanTranslateNearestOpacity,  SrcAlpha,     565, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     24,  MMX,   TexSpanTranslateNearestOpacity,  SrcAlpha,     24,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     32,  MMX,   TexSpanTranslateNearestOpacity,  SrcAlpha,     32,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     555, 3DNow, TexSpanTranslateNearestOpacity,  SrcAlpha,     555, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     565, 3DNow, TexSpanTranslateNearestOpacity,  SrcAlpha,     565, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     24,  3DNow, TexSpanTranslateNearestOpacity,  SrcAlpha,     24,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     32,  3DNow, TexSpanTranslateNearestOpacity,  SrcAlpha,     32,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     555, Stub,  TexSpanTranslateNearestOpacity,  SrcAlpha,     555, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     565, Stub,  TexSpanTranslateNearestOpacity,  SrcAlpha,     565, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     24,  Stub,  TexSpanTranslateNearestOpacity,  SrcAlpha,     24,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     32,  Stub,  TexSpanTranslateNearestOpacity,  SrcAlpha,     32,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     555, SSE,   TexSpanTranslateNearestOpacity,  SrcAlpha,     555, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     565, SSE,   TexSpanTranslateNearestOpacity,  SrcAlpha,     565, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     24,  SSE,   TexSpanTranslateNearestOpacity,  SrcAlpha,     24,  SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcAlpha,     32,  SSE,   TexSpanTranslateNearestOpacity,  SrcAlpha,     32,  SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  555, X87,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  555, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  565, X87,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  565, X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  24,  X87,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  24,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  32,  X87,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  32,  X87  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  555, MMX,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  555, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  565, MMX,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  565, MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  24,  MMX,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  24,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  32,  MMX,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  32,  MMX  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  555, 3DNow, TexSpanTranslateNearestOpacity,  SrcDstAlpha,  555, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  565, 3DNow, TexSpanTranslateNearestOpacity,  SrcDstAlpha,  565, 3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  24,  3DNow, TexSpanTranslateNearestOpacity,  SrcDstAlpha,  24,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  32,  3DNow, TexSpanTranslateNearestOpacity,  SrcDstAlpha,  32,  3DNow) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  555, Stub,  TexSpanTranslateNearestOpacity,  SrcDstAlpha,  555, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  565, Stub,  TexSpanTranslateNearestOpacity,  SrcDstAlpha,  565, Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  24,  Stub,  TexSpanTranslateNearestOpacity,  SrcDstAlpha,  24,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  32,  Stub,  TexSpanTranslateNearestOpacity,  SrcDstAlpha,  32,  Stub ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  555, SSE,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  555, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  565, SSE,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  565, SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  24,  SSE,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  24,  SSE  ) \
    TWIN(TexSpanTranslateBilinearOpacity, SrcDstAlpha,  32,  SSE,   TexSpanTranslateNearestOpacity,  SrcDstAlpha,  32,  SSE  )

// Accepts whatever follows the line macro and drops it, so the list, which has a single parameter,
// can also be used where a caller passes extra arguments. The name is handed over without
// parentheses in the assertion below; a function-like macro named that way stays unexpanded until
// the counting macro supplies its arguments.
#define KV_GFX_TEX_SPAN_TWINS_COUNTED(ONE, ...) KV_GFX_TEX_SPAN_TWINS(ONE)
// Each of the two translation families has 4 variants, 4 formats and 5 processors, 80 lines
// apiece. The filtered opacity family has only its 3DNow, Stub and SSE members here, 4 * 4 * 3 =
// 48 lines; its X87 and MMX members are not bound by this list. That makes 80 + 48 + 80 = 208. The
// number is written by hand, so adding or removing a line means changing it too; the assertion at
// the end compares the two.
enum { KvGfxTexSpanTwinCount = 208 };

// Each name is a constant holding its twin's address: calling it runs the twin.
#define KV_GFX_TEX_SPAN_TWIN_CONSTANT(f, v, fmt, c, toF, toV, toFmt, toC) \
    inline constexpr KvGfxMapSpanRenderer KV_GFX_SPAN_NAME(f, v, fmt, c) = &KV_GFX_SPAN_NAME(toF, toV, toFmt, toC);
// Emits one constant per line, and being inline they may be defined in every source that includes
// the header. A twin must already be declared with the type KvGfxMapSpanRenderer points to,
// otherwise its line does not compile. The names are pointer objects and not functions: a call
// looks the same, but a table of routines takes the bare name, since putting & before it gives a
// pointer to a pointer. For the same reason no function of that name can be declared in the same
// scope.
KV_GFX_TEX_SPAN_TWINS(KV_GFX_TEX_SPAN_TWIN_CONSTANT)
#undef KV_GFX_TEX_SPAN_TWIN_CONSTANT

struct KvGfxTexSpanTwin {
    // The spelling of the bound name, and twinName that of the routine it stands for; both point
    // to string literals, so nobody has to free them. The routine field holds the value of the
    // name's constant, which is the twin's own address, so comparing it with the twin's address
    // gives equality. The axes describe the twin, not the bound name: for a translation-only
    // filtered name they carry the kind of the nearest translation family.
    const char* name;
    KvGfxMapSpanRenderer routine;
    const char* twinName;
    KvGfxTexSpanAxes twinAxes;  // the twin line's kind, mode, format and processor
};

// Builds one row from one line. The routine field takes the constant without &, because it is
// already a pointer. The family is used directly as a name inside KvGfxTexSpan, while format and
// processor go through helper macros: 555, 24 and 3DNow begin with a digit and can't be C++
// identifiers by themselves. The variant goes through a helper as well, since it may be blank. The
// last three axis values are the same in every row and take nothing from the line.
#define KV_GFX_TEX_SPAN_TWIN_ENTRY(f, v, fmt, c, toF, toV, toFmt, toC)                                       \
    KvGfxTexSpanTwin{KV_GFX_SPAN_NAME_STRING(f, v, fmt, c), KV_GFX_SPAN_NAME(f, v, fmt, c),                   \
                     KV_GFX_SPAN_NAME_STRING(toF, toV, toFmt, toC),                                       \
                     KvGfxTexSpanAxes{KvGfxTexSpan::toF::kind, KV_GFX_SPAN_POLICY(KvGfxTexSpan, toV)::mode,       \
                                      KV_GFX_SPAN_FORMAT(toFmt)::index, KV_GFX_SPAN_CPU(toC)::variant, -1, -1,    \
                                      KvGfxCpuX87}},
// Rows keep the order of the list: the translation names start at 0, filtered opacity at 80 and
// translation opacity at 128. Within a family the format changes fastest, then the processor, then
// the variant, so the DstAlpha MMX member for format 24 of the first family is row 1 * 20 + 1 * 4
// + 2 = 26. Reordering the list moves these rows. More lines than the declared size fail to
// compile, but fewer would leave rows at the end with null names and routines, which the assertion
// below prevents.
inline constexpr KvGfxTexSpanTwin KvGfxTexSpanTwins[KvGfxTexSpanTwinCount] = {
    KV_GFX_TEX_SPAN_TWINS(KV_GFX_TEX_SPAN_TWIN_ENTRY)};
#undef KV_GFX_TEX_SPAN_TWIN_ENTRY
// The leading 0 gives the expansion a first operand, so that each line can add its own term after
// it; the sum is taken before the comparison. This ties the handwritten count to the list in both
// directions, while the array bound alone stops only a list that is too long. It costs nothing at
// run time.
static_assert(0 KV_GFX_SPAN_COUNT(KV_GFX_TEX_SPAN_TWINS_COUNTED) == KvGfxTexSpanTwinCount);
