// Materials in fixed colours: brushed steel and wood under a tiled relief, gold plate through a
// stretched horizon. No layer reads the user's colours, and every layer says so.
#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvLayerPaint;

constexpr LONG kBrushedGrain = 1055;  // 250 x 62
constexpr LONG kWoodGrain = 1117;     // 125 x 125
constexpr LONG kHorizon = 1204;       // 802 x 156

// An outline's lightness factor scales the lightness of the colours its layer hands the fill
// callback; the steel and wood ramps lay fixed stops and read no colour, so the factors change no
// pixel. They are part of what the layers' descriptors hold (GetLightnessFactor).
const KvLayerRecipe kSteel[] = {
    KvSpecialGrained({.width = 3, .angle = 135, .fillCallback = KvPSFillSteelRamp, .lightness = 0.7f}, kBrushedGrain),
    KvSpecialGrained({.filled = true, .angle = 180, .fillCallback = KvPSFillSteelRamp}, kBrushedGrain),
};

const KvLayerRecipe kDarkWood[] = {
    KvSpecialGrained({.filled = true, .angle = 315, .fillCallback = KvPSFillDarkWoodRamp}, kWoodGrain),
    KvSpecialGrained({.width = 2, .angle = 135, .fillCallback = KvPSFillDarkWoodRamp, .lightness = 0.8f}, kWoodGrain),
};

const KvLayerRecipe kLightWood[] = {
    KvSpecialGrained({.filled = true, .angle = 315, .fillCallback = KvPSFillLightWoodRamp}, kWoodGrain),
};

const KvLayerRecipe kGoldPlated[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite},
    {.filled = true, .paint = P::LinearGradient, .angle = 135, .fillCallback = KvPSFillGoldRamp, .blendId = kHorizon},
    {.width = 2.25f, .paint = P::LinearGradient, .angle = 315, .fillCallback = KvPSFillGoldEdge},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Steel, kSteel)
KV_DEFINE_TEXT_EFFECT_ROWS(DarkWood, kDarkWood)
KV_DEFINE_TEXT_EFFECT_ROWS(LightWood, kLightWood)
KV_DEFINE_TEXT_EFFECT_ROWS(GoldPlated, kGoldPlated)
