// Scratch and claw effects: a shaded colour 1 seen through a stretched scratch pattern, colour 1
// through one claw-slash design tiled at three scales, and black or white slashes over a colour 1
// face.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;
using enum KvLayerColours;

constexpr LONG kMediumClaws = 1336;

constexpr KvLayerRecipe kScratches[] = {
    {.filled = true, .paint = LinearGradient, .angle = 135, .fillCallback = KvPSFillShadeRamp,
     .blendId = KvFamilyBitmap, .colours = One},
};

constexpr KvLayerRecipe kClaws[] = {{.filled = true, .blendId = KvFamilyBitmap, .blendTile = true}};

// The slashes are the light parts of the inverted pattern.
std::vector<KvLayerRecipe> Slashes(KvPSLayerFillCallback colour)
{
    return {{.filled = true},
            {.filled = true, .paint = ColourFill, .fillCallback = colour, .blendId = kMediumClaws, .blendTile = true,
             .blendInvert = true}};
}

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Scratches1, kScratches, 1334)
KV_DEFINE_TEXT_EFFECT_ROWS(Scratches2, kScratches, 1333)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsLarge, kClaws, 1335)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsMedium, kClaws, kMediumClaws)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsSmall, kClaws, 1332)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsMediumBlack, Slashes(KvPSFillBlack))
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsMediumWhite, Slashes(KvPSFillWhite))
