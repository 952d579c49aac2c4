// The pattern families: stripes of three widths in two directions, diagonal stripes, a zigzag and
// camouflage, each one grey bitmap offered in eight arrangements, named with their thumbnails in
// the catalogue. Two use the bitmap as a relief on a colour 1 body (TextureFlat,
// TextureFlatOutline); six are the blend kinds, which let colour 1 show where the bitmap is light.
// Every member tiles the bitmap. The ZigZag members stand in no category table but are complete
// all the same.
#pragma once

#include "KvTextEffectsMoreSpecial.h"

// X(family, pattern bitmap)
#define KV_PATTERN_FAMILIES(X) \
    X(Diagonal, 1271)      \
    X(StripeSMLH, 1270)    \
    X(StripeSMLV, 1278)    \
    X(StripeMEDH, 1275)    \
    X(StripeMEDV, 1274)    \
    X(StripeLGH, 1277)     \
    X(StripeLGV, 1276)     \
    X(ZigZag, 1272)        \
    X(Camouflage, 1273)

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
