// Filled copies of the letters (and in Fire, Fire2 and Glass outlines) seen through stretched or
// tiled patterns, in fixed colours or in colour 1 turned in hue, a soft glow on the top layer of
// Ghost, Fire and Fire2.
#include "KvTextEffectsSpecialA.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvSpecialPaint;
using U = KvSpecialUses;

constexpr LONG kRampDown = 1121;       // white at the top falling to black at the bottom
constexpr LONG kSpringLines = 1133;
constexpr LONG kDarkStreaks = 1208;
constexpr LONG kLightStreaks = 1209;
constexpr LONG kMiddleStreaks = 1210;
constexpr LONG kBlotches = 1211;
constexpr LONG kSwirls = 1218;
constexpr LONG kVerticalStreaks = 1229;
constexpr LONG kSpecks = 1230;         // 65 x 65
constexpr LONG kSmallSwirls = 1234;

const KvSpecialLayer kGhost[] = {
    {.filled = true, .blendId = kDarkStreaks},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kSmallSwirls, .spread = 1, .blur = 5},
};

const KvSpecialLayer kFire[] = {
    {.filled = true, .hue = 60},
    {.filled = true, .blendId = kDarkStreaks, .hue = 30},
    {.filled = true, .blendId = kRampDown},
    {.width = 2, .blendId = kSwirls, .hue = 60, .spread = 1, .blur = 3},
};

// Fire's plan in fixed colours; the yellow body keeps the default claim on colour 1.
const KvSpecialLayer kFire2[] = {
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillYellow},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillOrange, .blendId = kDarkStreaks, .uses = U::None},
    {.filled = true, .blendId = kRampDown},
    {.width = 2, .paint = P::ColourFill, .fill = KvPSFillYellow, .blendId = kSwirls, .spread = 1, .blur = 3,
     .uses = U::None},
};

const KvSpecialLayer kSky[] = {
    {.filled = true},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kBlotches, .uses = U::None},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kDarkStreaks, .uses = U::None},
};

const KvSpecialLayer kIce[] = {
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kVerticalStreaks, .uses = U::None},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kSpringLines, .uses = U::None},
};

// The outline patterns tile at their own size; the body's streaks stretch.
const KvSpecialLayer kGlass[] = {
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kMiddleStreaks, .uses = U::None},
    {.width = 1.5f, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kLightStreaks, .blendTile = true,
     .uses = U::None},
    {.width = 1.5f, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kSpecks, .blendTile = true,
     .uses = U::None},
};

}  // namespace

KV_SPECIAL_A_DEFINE(Ghost, "Ghost", 1220, kGhost)
KV_SPECIAL_A_DEFINE(Fire, "Fire", 1221, kFire)
KV_SPECIAL_A_DEFINE(Fire2, "Fire2", 1222, kFire2)
KV_SPECIAL_A_DEFINE(Sky, "Sky", 1225, kSky)
KV_SPECIAL_A_DEFINE(Ice, "Ice", 1232, kIce)
KV_SPECIAL_A_DEFINE(Glass, "Glass", 1231, kGlass)
