// The relief-texture families: one greyscale texture pressed into the letters in four kinds,
// TextureFlat (textured letters), TextureFlatOutline (with a thin rim in colour 2),
// TextureOutline (a wide textured rim only) and TextureBevel (a textured rim under a textured
// face, shaded by opposite gradients of colour 1). Every family builds the same four recipes;
// a family differs only in its texture, its thumbnail and its names. Each family and kind is a
// class KvTextEffect<Family><Kind> with its creator CreateTextEffect<Family><Kind>.
#pragma once

#include "plugin/effects/KvTextEffectClass.h"

// Family, texture bitmap id, thumbnail id, and the suffix that the display names of its
// TextureFlat and TextureFlatOutline kinds carry (the names the settings know them by).
#define KV_TEXTURE_FAMILIES(X)                \
    X(BricksLG, 1053, 1064, "Stretch")        \
    X(BricksSML, 1054, 1068, "")              \
    X(BrushedSteel, 1055, 1073, "")           \
    X(CardboardH, 1056, 1077, "")             \
    X(CardboardV, 1057, 1081, "")             \
    X(CheckerPlate, 1058, 1085, "")           \
    X(CrackedPaintLG, 1059, 1089, "")         \
    X(CrackedPaintSML, 1060, 1093, "")        \
    X(Foil, 1061, 1096, "")                   \
    X(Honeycomb, 1052, 1100, "")              \
    X(Metallica, 1106, 1258, "")              \
    X(Paper, 1107, 1259, "")                  \
    X(Quilted, 1108, 1261, "")                \
    X(Rivets, 1109, 1257, "")                 \
    X(SteelPanelLG, 1110, 1260, "")           \
    X(SteelPanelSML, 1111, 1260, "")          \
    X(Weave, 1113, 1263, "")                  \
    X(Wicker, 1114, 1264, "")                 \
    X(Woodgrain02H, 1116, 1265, "")           \
    X(WoodgrainH, 1117, 1266, "")             \
    X(WoodgrainV, 1104, 1267, "")             \
    X(WoodPanel, 1115, 1262, "")

#define KV_DECLARE_TEXTURE_FAMILY(family, texture, thumbnail, flatSuffix) \
    KV_DECLARE_TEXT_EFFECT(family##TextureFlat)                           \
    KV_DECLARE_TEXT_EFFECT(family##TextureFlatOutline)                    \
    KV_DECLARE_TEXT_EFFECT(family##TextureOutline)                        \
    KV_DECLARE_TEXT_EFFECT(family##TextureBevel)

KV_TEXTURE_FAMILIES(KV_DECLARE_TEXTURE_FAMILY)

#undef KV_DECLARE_TEXTURE_FAMILY
