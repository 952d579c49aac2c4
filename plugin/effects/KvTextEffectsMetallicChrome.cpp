// Polished chrome: a body of colour 1, its shades or a metal ramp under white (or a second ramp)
// seen through a horizon picture stretched over the layer, so the light sky covers the upper
// part of every letter and the dark ground lets the body show through at one height. The
// brushed chromes paint metal ramps over a tiled relief of brushed grain.
#include <array>

#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvLayerPaint;
using C = KvLayerColours;

// The horizon pictures and the grain.
constexpr LONG kHorizon = 1204;        // 802 x 156
constexpr LONG kHorizonRim = 1206;     // the horizon line of 1204 alone
constexpr LONG kHorizonBand = 1309;    // 1168 x 360, a wavy black band
constexpr LONG kHorizonHills = 1312;   // 914 x 282
constexpr LONG kBrushedGrain = 1055;   // 250 x 62

// Chrome over colour 1: the body under white seen through horizon picture `horizon`.
constexpr std::array<KvLayerRecipe, 2> ChromeOverColour1(LONG horizon)
{
    return {{
        {.filled = true},
        {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = horizon},
    }};
}

constexpr auto kSoftChrome = ChromeOverColour1(kHorizon);
constexpr auto kChrome5 = ChromeOverColour1(kHorizonHills);

// Soft chrome with a black line along the horizon on top.
const KvLayerRecipe kHardChrome[] = {
    kSoftChrome[0],
    kSoftChrome[1],
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kHorizonRim},
};

const KvLayerRecipe kChrome4[] = {
    {.filled = true, .paint = P::LinearGradient, .angle = 135, .fillCallback = KvPSFillShadeRamp, .colours = C::One},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kHorizonBand},
};

const KvLayerRecipe kChrome4Gold[] = {
    {.filled = true, .paint = P::LinearGradient, .angle = 315, .fillCallback = KvPSFillGoldEdge},
    {.filled = true, .paint = P::LinearGradient, .angle = 135, .fillCallback = KvPSFillGoldRamp,
     .blendId = kHorizonBand},
};

// The metal ramp run one way under itself run the other way through the hills.
constexpr std::array<KvLayerRecipe, 2> MetalChrome5(KvPSLayerFillCallback ramp, WORD baseAngle)
{
    return {{
        {.filled = true, .paint = P::LinearGradient, .angle = baseAngle, .fillCallback = ramp},
        {.filled = true, .paint = P::LinearGradient, .angle = 315, .fillCallback = ramp, .blendId = kHorizonHills},
    }};
}

const auto kChrome5Steel = MetalChrome5(KvPSFillSteelRamp, 135);
const auto kChrome5Brass = MetalChrome5(KvPSFillBrassRamp, 149);

// The ramps set fixed stops, so the lightness factors below change no colour; the layers carry
// them all the same, and the recipe descriptions list them.
const KvLayerRecipe kBrushedChrome[] = {
    KvSpecialGrained({.width = 3, .angle = 135, .fillCallback = KvPSFillChromeRamp, .lightness = 0.7f}, kBrushedGrain),
    KvSpecialGrained({.filled = true, .angle = 180, .fillCallback = KvPSFillChromeRamp}, kBrushedGrain),
};

const KvLayerRecipe kBrightGold[] = {
    KvSpecialGrained({.filled = true, .angle = 135, .fillCallback = KvPSFillGoldEdge, .glowSpread = 2}, kBrushedGrain),
    KvSpecialGrained({.filled = true, .angle = 20, .fillCallback = KvPSFillGoldRamp, .blendId = kHorizonBand,
                      .lightness = 0.7f},
                     kBrushedGrain),
    {.filled = true, .paint = P::LinearGradient, .angle = 20, .fillCallback = KvPSFillGoldRamp,
     .textureId = kHorizonBand,
     .textureDepth = 7, .lightness = 0.2f, .opacity = 128},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(SoftChrome, kSoftChrome)
KV_DEFINE_TEXT_EFFECT_ROWS(HardChrome, kHardChrome)
KV_DEFINE_TEXT_EFFECT_ROWS(Chrome4, kChrome4)
KV_DEFINE_TEXT_EFFECT_ROWS(Chrome4Gold, kChrome4Gold)
KV_DEFINE_TEXT_EFFECT_ROWS(Chrome5, kChrome5)
KV_DEFINE_TEXT_EFFECT_ROWS(Chrome5Steel, kChrome5Steel)
KV_DEFINE_TEXT_EFFECT_ROWS(Chrome5Brass, kChrome5Brass)
KV_DEFINE_TEXT_EFFECT_ROWS(BrushedChrome, kBrushedChrome)
KV_DEFINE_TEXT_EFFECT_ROWS(BrushedChromeGold, kBrightGold)
