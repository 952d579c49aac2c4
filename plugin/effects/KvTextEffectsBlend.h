// The blend families: one grey pattern bitmap each, offered in the six blend kinds. Every member
// is its own class KvTextEffect<Family><Kind> (for example KvTextEffectSmokeBlendFlatDuo) with
// the creator CreateTextEffect<Family><Kind>, named with its thumbnail in the catalogue (the display
// name is the class name without "KvTextEffect"). The members differ only in the values of their
// family's line below; the six Gradient and HBand families are in no category.
#pragma once

#include "KvTextEffectsBlendKinds.h"
#include "plugin/effects/KvTextEffectCategories.h"

// How a family places its bitmap in the kind's pattern layer.
enum class KvBlendPlacement {
    Tile,
    Stretch,
    TileFlatOnly,  // tiled in BlendFlat, stretched in the other five kinds
};

// family, pattern bitmap, placement
#define KV_BLEND_FAMILIES(X)             \
    X(FinePrint,     1119, Tile)         \
    X(MonitorLines,  1118, Tile)         \
    X(ScreenFine,    1127, Tile)         \
    X(Gradient1,     1120, Tile)         \
    X(Gradient2,     1121, Tile)         \
    X(GradientEdge,  1122, Tile)         \
    X(GradientEdge2, 1123, Tile)         \
    X(HBand1,        1124, Tile)         \
    X(HBand2,        1125, Tile)         \
    X(ScreenLarge,   1128, Tile)         \
    X(ScreenPrint,   1129, Tile)         \
    X(Smoke,         1130, Tile)         \
    X(Spotted,       1131, Tile)         \
    X(SpottedSmall,  1132, Tile)         \
    X(Spring,        1133, TileFlatOnly) \
    X(WaveH,         1134, Tile)         \
    X(WaveV,         1126, Tile)         \
    X(Breakup,       1327, Stretch)      \
    X(Core,          1328, Stretch)      \
    X(Glass,         1329, Stretch)      \
    X(Gloob,         1330, Stretch)      \
    X(Lava,          1331, Tile)

// Expands M(Family, Kind) for the six kinds of one family.
#define KV_BLEND_MEMBERS_OF(M, Family)                                \
    M(Family, BlendFlat)                                              \
    M(Family, BlendFlatOutline)                                       \
    M(Family, BlendOutline)                                           \
    M(Family, BlendFlatDuo)                                           \
    M(Family, BlendFlatOutlineDuo)                                    \
    M(Family, BlendOutlineDuo)

enum class KvBlendFamilyId {
#define KV_BLEND_FAMILY_ID(Family, ...) Family,
    KV_BLEND_FAMILIES(KV_BLEND_FAMILY_ID)
#undef KV_BLEND_FAMILY_ID
};

struct KvBlendFamily {
    LONG blendId;
    KvBlendPlacement placement;

    bool Tiles(KvBlendKind kind) const;
};

const KvBlendFamily& KvGetBlendFamily(KvBlendFamilyId family);
