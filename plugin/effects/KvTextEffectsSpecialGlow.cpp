// Plain colour layers of different pen widths, spreads and lightness factors: bands around the
// letters, a striped outline, slanted letters under an upright outline, a neon stack, and the
// shaded plastic outlines that EtchedPlastic builds on too.
#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"

namespace {

using P = KvLayerPaint;
using C = KvLayerColours;

constexpr LONG kTwoRowStripes = 1223;  // 6 x 12: two rows white, two black

const KvLayerRecipe kPopArt2[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .glowSpread = 18, .colours = C::One},
    {.filled = true, .paint = P::Colour2, .glowSpread = 12},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .glowSpread = 6, .colours = C::One},
    {.filled = true},
};

const KvLayerRecipe kBobble[] = {
    {.filled = true},
    {.width = 4, .blendId = kTwoRowStripes, .blendTile = true},
};

// Only the filled letters lean; the outline follows the upright ones.
const KvLayerRecipe kWendle[] = {
    {.filled = true, .letters = KvPSLetterItalic},
    {.width = 1.5f, .paint = P::Colour2},
};

const KvLayerRecipe kNeonFilled[] = {
    {.width = 6, .glowBlur = 5},
    {.width = 6, .lightness = 0.5f},
    {.width = 3},
    {.filled = true, .lightness = 4.0f},
    {.width = 1.5f, .lightness = 4.0f},
};

}  // namespace

// Three outlines of falling width shaded from colour 1 at 315 degrees round a face shaded the
// other way; the lightness factors act on colour 1 before the ramp takes its shades.
const std::array<KvLayerRecipe, 4> kSpecialPlasticLayers = {{
    {.width = 6, .paint = P::LinearGradient, .angle = 315, .fillCallback = KvPSFillShadeRamp, .lightness = 0.5f,
     .colours = C::One},
    {.width = 3.75f, .paint = P::LinearGradient, .angle = 315, .fillCallback = KvPSFillShadeRamp, .colours = C::One},
    {.filled = true, .paint = P::LinearGradient, .angle = 135, .fillCallback = KvPSFillShadeRamp, .colours = C::One},
    {.width = 1.5f, .paint = P::LinearGradient, .angle = 315, .fillCallback = KvPSFillShadeRamp, .lightness = 1.8f,
     .colours = C::One},
}};

KV_DEFINE_TEXT_EFFECT_ROWS(PopArt2, kPopArt2)
KV_DEFINE_TEXT_EFFECT_ROWS(Bobble, kBobble)
KV_DEFINE_TEXT_EFFECT_ROWS(Wendle, kWendle)
KV_DEFINE_TEXT_EFFECT_ROWS(NeonFilled, kNeonFilled)
KV_DEFINE_TEXT_EFFECT_ROWS(Plastic, kSpecialPlasticLayers)
