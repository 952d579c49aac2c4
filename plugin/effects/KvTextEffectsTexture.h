// The relief-texture families: one greyscale texture pressed into the letters in four kinds,
// TextureFlat (textured letters), TextureFlatOutline (with a thin rim in colour 2),
// TextureOutline (a wide textured rim only) and TextureBevel (a textured rim under a textured
// face, shaded by opposite gradients of colour 1). Every family builds the same four recipes;
// a family differs only in its texture. Each family and kind is a class KvTextEffect<Family><Kind>
// with its creator CreateTextEffect<Family><Kind>, named with its thumbnail in the catalogue.
#pragma once

#include "plugin/effects/KvTextEffectCategories.h"

// Family and texture bitmap id.
#define KV_TEXTURE_FAMILIES(X) \
    X(BricksLG, 1053)          \
    X(BricksSML, 1054)         \
    X(BrushedSteel, 1055)      \
    X(CardboardH, 1056)        \
    X(CardboardV, 1057)        \
    X(CheckerPlate, 1058)      \
    X(CrackedPaintLG, 1059)    \
    X(CrackedPaintSML, 1060)   \
    X(Foil, 1061)              \
    X(Honeycomb, 1052)         \
    X(Metallica, 1106)         \
    X(Paper, 1107)             \
    X(Quilted, 1108)           \
    X(Rivets, 1109)            \
    X(SteelPanelLG, 1110)      \
    X(SteelPanelSML, 1111)     \
    X(Weave, 1113)             \
    X(Wicker, 1114)            \
    X(Woodgrain02H, 1116)      \
    X(WoodgrainH, 1117)        \
    X(WoodgrainV, 1104)        \
    X(WoodPanel, 1115)
