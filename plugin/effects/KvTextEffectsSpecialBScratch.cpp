#include "KvTextEffectsSpecialBScratch.h"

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

KV_DEFINE_TEXT_EFFECT(Scratches1, 1396, "Scratches 1", kScratches, 1334)
KV_DEFINE_TEXT_EFFECT(Scratches2, 1397, "Scratches 2", kScratches, 1333)
KV_DEFINE_TEXT_EFFECT(ClawsLarge, 1399, "Claws Large", kClaws, 1335)
KV_DEFINE_TEXT_EFFECT(ClawsMedium, 1400, "Claws Medium", kClaws, kMediumClaws)
KV_DEFINE_TEXT_EFFECT(ClawsSmall, 1401, "Claws Small", kClaws, 1332)
KV_DEFINE_TEXT_EFFECT(ClawsMediumBlack, 1398, "Claws Black", Slashes(KvPSFillBlack))
KV_DEFINE_TEXT_EFFECT(ClawsMediumWhite, 1402, "Claws White", Slashes(KvPSFillWhite))
