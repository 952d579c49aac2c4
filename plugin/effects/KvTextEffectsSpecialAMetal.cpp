// Materials in fixed colours: brushed steel and wood under a tiled relief, gold plate through a
// stretched horizon. No layer reads the user's colours, and every layer says so.
#include "KvTextEffectsSpecialA.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvSpecialPaint;
using U = KvSpecialUses;

constexpr LONG kBrushedGrain = 1055;  // 250 x 62
constexpr LONG kWoodGrain = 1117;     // 125 x 125
constexpr LONG kHorizon = 1204;       // 802 x 156

// The outlines' lightness factors reach no colour (the ramps set fixed stops); the recipes
// keep them as they always had them.
const KvSpecialLayer kSteel[] = {
    KvSpecialGrained({.width = 3, .angle = 135, .fill = KvPSFillSteelRamp, .lightness = 0.7f}, kBrushedGrain),
    KvSpecialGrained({.filled = true, .angle = 180, .fill = KvPSFillSteelRamp}, kBrushedGrain),
};

const KvSpecialLayer kDarkWood[] = {
    KvSpecialGrained({.filled = true, .angle = 315, .fill = KvPSFillDarkWoodRamp}, kWoodGrain),
    KvSpecialGrained({.width = 2, .angle = 135, .fill = KvPSFillDarkWoodRamp, .lightness = 0.8f}, kWoodGrain),
};

const KvSpecialLayer kLightWood[] = {
    KvSpecialGrained({.filled = true, .angle = 315, .fill = KvPSFillLightWoodRamp}, kWoodGrain),
};

const KvSpecialLayer kGoldPlated[] = {
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .uses = U::None},
    {.filled = true, .paint = P::Gradient, .angle = 135, .fill = KvPSFillGoldRamp, .blendId = kHorizon,
     .uses = U::None},
    {.width = 2.25f, .paint = P::Gradient, .angle = 315, .fill = KvPSFillGoldEdge, .uses = U::None},
};

}  // namespace

KV_SPECIAL_A_DEFINE(Steel, "Steel", 1236, kSteel)
KV_SPECIAL_A_DEFINE(DarkWood, "DarkWood", 1239, kDarkWood)
KV_SPECIAL_A_DEFINE(LightWood, "LightWood", 1237, kLightWood)
KV_SPECIAL_A_DEFINE(GoldPlated, "GoldPlated", 1240, kGoldPlated)
