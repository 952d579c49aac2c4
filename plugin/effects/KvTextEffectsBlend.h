// The blend families: one grey pattern bitmap each, offered in the six blend kinds. Every member
// is its own class KvTextEffect<Family><Kind> (for example KvTextEffectSmokeBlendFlatDuo) with
// the creator CreateTextEffect<Family><Kind>; its display name is the class name without
// "KvTextEffect". The members differ only in the values of their family's line below.
#pragma once

#include "KvTextEffectsBlendKinds.h"
#include "plugin/effects/KvTextEffectClass.h"

// How a family places its bitmap in the kind's pattern layer.
enum class KvBlendPlacement {
    Tile,
    Stretch,
    TileFlatOnly,  // tiled in BlendFlat, stretched in the other five kinds
};

// Where a member's thumbnail comes from.
enum class KvBlendThumbnail {
    Shared,        // one picture for all six members
    PerKind,       // six consecutive ids from the family's first, in the kinds' thumbnail order
    KindPicture,   // no picture of its own: the kind's
};

// family, pattern bitmap, placement, thumbnail, first thumbnail id, entry in the six blend tables
// (-1: the family is in no table and the catalogue never creates its members)
#define KV_BLEND_FAMILIES(X)                                          \
    X(FinePrint,     1119, Tile,         Shared,      1136,  0)       \
    X(MonitorLines,  1118, Tile,         Shared,      1137,  1)       \
    X(ScreenFine,    1127, Tile,         Shared,      1138,  2)       \
    X(Gradient1,     1120, Tile,         KindPicture,    0, -1)       \
    X(Gradient2,     1121, Tile,         KindPicture,    0, -1)       \
    X(GradientEdge,  1122, Tile,         KindPicture,    0, -1)       \
    X(GradientEdge2, 1123, Tile,         KindPicture,    0, -1)       \
    X(HBand1,        1124, Tile,         KindPicture,    0, -1)       \
    X(HBand2,        1125, Tile,         KindPicture,    0, -1)       \
    X(ScreenLarge,   1128, Tile,         Shared,      1139,  3)       \
    X(ScreenPrint,   1129, Tile,         Shared,      1140,  4)       \
    X(Smoke,         1130, Tile,         Shared,      1141,  5)       \
    X(Spotted,       1131, Tile,         Shared,      1142,  6)       \
    X(SpottedSmall,  1132, Tile,         Shared,      1144,  7)       \
    X(Spring,        1133, TileFlatOnly, Shared,      1145,  8)       \
    X(WaveH,         1134, Tile,         Shared,      1143,  9)       \
    X(WaveV,         1126, Tile,         Shared,      1135, 10)       \
    X(Breakup,       1327, Stretch,      PerKind,     1430, 19)       \
    X(Core,          1328, Stretch,      PerKind,     1436, 20)       \
    X(Glass,         1329, Stretch,      PerKind,     1442, 21)       \
    X(Gloob,         1330, Stretch,      PerKind,     1448, 22)       \
    X(Lava,          1331, Tile,         PerKind,     1454, 23)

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
    const char* word;  // the start of every member's name
    LONG blendId;
    KvBlendPlacement placement;
    KvBlendThumbnail thumbnail;
    LONG firstThumbnailId;
    int entry;

    bool Tiles(KvBlendKind kind) const;
    LONG ThumbnailId(KvBlendKind kind) const;
};

const KvBlendFamily& KvGetBlendFamily(KvBlendFamilyId family);

#define KV_DECLARE_BLEND_MEMBER(Family, Kind) KV_TEXT_EFFECT_CLASS(Family##Kind);
#define KV_DECLARE_BLEND_FAMILY(Family, ...) KV_BLEND_MEMBERS_OF(KV_DECLARE_BLEND_MEMBER, Family)
KV_BLEND_FAMILIES(KV_DECLARE_BLEND_FAMILY)
#undef KV_DECLARE_BLEND_FAMILY
#undef KV_DECLARE_BLEND_MEMBER
