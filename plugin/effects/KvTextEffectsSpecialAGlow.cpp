// Plain colour layers of different pen widths, spreads and lightness factors: bands around the
// letters, a striped outline, slanted letters under an upright outline, a neon stack, and the
// shaded plastic outlines that EtchedPlastic builds on too.
#include "KvTextEffectsSpecialA.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"

namespace {

using P = KvSpecialPaint;
using U = KvSpecialUses;

constexpr LONG kTwoRowStripes = 1223;  // 6 x 12: two rows white, two black

const KvSpecialLayer kPopArt2[] = {
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillBlack, .spread = 18},
    {.filled = true, .paint = P::Colour2, .spread = 12, .uses = U::Colour2},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillBlack, .spread = 6},
    {.filled = true},
};

const KvSpecialLayer kBobble[] = {
    {.filled = true},
    {.width = 4, .blendId = kTwoRowStripes, .blendTile = true},
};

// Only the filled letters lean; the outline follows the upright ones.
const KvSpecialLayer kWendle[] = {
    {.filled = true, .letters = KvPSLetterItalic},
    {.width = 1.5f, .paint = P::Colour2, .uses = U::Colour2},
};

const KvSpecialLayer kNeonFilled[] = {
    {.width = 6, .blur = 5},
    {.width = 6, .lightness = 0.5f},
    {.width = 3},
    {.filled = true, .lightness = 4.0f},
    {.width = 1.5f, .lightness = 4.0f},
};

}  // namespace

// Three outlines of falling width shaded from colour 1 at 315 degrees round a face shaded the
// other way; the lightness factors act on colour 1 before the ramp takes its shades.
const std::array<KvSpecialLayer, 4> kSpecialPlasticLayers = {{
    {.width = 6, .paint = P::Gradient, .angle = 315, .fill = KvPSFillShadeRamp, .lightness = 0.5f},
    {.width = 3.75f, .paint = P::Gradient, .angle = 315, .fill = KvPSFillShadeRamp},
    {.filled = true, .paint = P::Gradient, .angle = 135, .fill = KvPSFillShadeRamp},
    {.width = 1.5f, .paint = P::Gradient, .angle = 315, .fill = KvPSFillShadeRamp, .lightness = 1.8f},
}};

KV_SPECIAL_A_DEFINE(PopArt2, "PopArt2", 1219, kPopArt2)
KV_SPECIAL_A_DEFINE(Bobble, "Bobble", 1224, kBobble)
KV_SPECIAL_A_DEFINE(Wendle, "Wendle", 1233, kWendle)
KV_SPECIAL_A_DEFINE(NeonFilled, "NeonFilled", 1235, kNeonFilled)
KV_SPECIAL_A_DEFINE(Plastic, "Plastic", 1254, kSpecialPlasticLayers)
