// Filled copies of the letters (and in Fire, Fire2 and Glass outlines) seen through stretched or
// tiled patterns, in fixed colours or in colour 1 turned in hue, a soft glow on the top layer of
// Ghost, Fire and Fire2.
#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvLayerPaint;
using C = KvLayerColours;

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

const KvLayerRecipe kGhost[] = {
    {.filled = true, .blendId = kDarkStreaks},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kSmallSwirls, .glowSpread = 1,
     .glowBlur = 5, .colours = C::One},
};

const KvLayerRecipe kFire[] = {
    {.filled = true, .hue = 60},
    {.filled = true, .blendId = kDarkStreaks, .hue = 30},
    {.filled = true, .blendId = kRampDown},
    {.width = 2, .blendId = kSwirls, .hue = 60, .glowSpread = 1, .glowBlur = 3},
};

// Fire's plan in fixed colours; the yellow body keeps the default claim on colour 1.
const KvLayerRecipe kFire2[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillYellow, .colours = C::One},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillOrange, .blendId = kDarkStreaks},
    {.filled = true, .blendId = kRampDown},
    {.width = 2, .paint = P::ColourFill, .fillCallback = KvPSFillYellow, .blendId = kSwirls, .glowSpread = 1,
     .glowBlur = 3},
};

const KvLayerRecipe kSky[] = {
    {.filled = true},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kBlotches},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kDarkStreaks},
};

const KvLayerRecipe kIce[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kVerticalStreaks},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kSpringLines},
};

// The outline patterns tile at their own size; the body's streaks stretch.
const KvLayerRecipe kGlass[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kMiddleStreaks},
    {.width = 1.5f, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kLightStreaks, .blendTile = true},
    {.width = 1.5f, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kSpecks, .blendTile = true},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Ghost, kGhost)
KV_DEFINE_TEXT_EFFECT_ROWS(Fire, kFire)
KV_DEFINE_TEXT_EFFECT_ROWS(Fire2, kFire2)
KV_DEFINE_TEXT_EFFECT_ROWS(Sky, kSky)
KV_DEFINE_TEXT_EFFECT_ROWS(Ice, kIce)
KV_DEFINE_TEXT_EFFECT_ROWS(Glass, kGlass)
