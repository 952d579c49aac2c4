// The pattern families: stripes of three widths in two directions, diagonal stripes, a zigzag and
// camouflage, each one grey bitmap offered in eight arrangements. Two use the bitmap as a relief on
// a colour 1 body (TextureFlat, TextureFlatOutline); six are the blend kinds, which let colour 1
// show where the bitmap is light. Every member tiles the bitmap. The ZigZag members stand in no
// category table but are complete all the same.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

// X(family, pattern bitmap, thumbnail; 0 where every kind has its own)
#define KV_PATTERN_FAMILIES(X)   \
    X(Diagonal, 1271, 1286)      \
    X(StripeSMLH, 1270, 1282)    \
    X(StripeSMLV, 1278, 1291)    \
    X(StripeMEDH, 1275, 1290)    \
    X(StripeMEDV, 1274, 1289)    \
    X(StripeLGH, 1277, 1288)     \
    X(StripeLGV, 1276, 1287)     \
    X(ZigZag, 1272, 0)           \
    X(Camouflage, 1273, 1285)

// X(family, kind) for the eight kinds of one family.
#define KV_PATTERN_KINDS(X, family) \
    X(family, TextureFlat)          \
    X(family, TextureFlatOutline)   \
    X(family, BlendFlat)            \
    X(family, BlendFlatOutline)     \
    X(family, BlendOutline)         \
    X(family, BlendFlatDuo)         \
    X(family, BlendFlatOutlineDuo)  \
    X(family, BlendOutlineDuo)

#define KV_PATTERN_DECLARE_MEMBER(family, kind) KV_TEXT_EFFECT_CLASS(family##kind);
#define KV_PATTERN_DECLARE_FAMILY(family, bitmap, thumbnail) KV_PATTERN_KINDS(KV_PATTERN_DECLARE_MEMBER, family)
KV_PATTERN_FAMILIES(KV_PATTERN_DECLARE_FAMILY)
#undef KV_PATTERN_DECLARE_FAMILY
#undef KV_PATTERN_DECLARE_MEMBER
