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

KV_SPECIAL_B_DEFINE(Scratches1, 1396, "Scratches 1", kScratches, 1334)
KV_SPECIAL_B_DEFINE(Scratches2, 1397, "Scratches 2", kScratches, 1333)
KV_SPECIAL_B_DEFINE(ClawsLarge, 1399, "Claws Large", kClaws, 1335)
KV_SPECIAL_B_DEFINE(ClawsMedium, 1400, "Claws Medium", kClaws, kMediumClaws)
KV_SPECIAL_B_DEFINE(ClawsSmall, 1401, "Claws Small", kClaws, 1332)
KV_SPECIAL_B_DEFINE(ClawsMediumBlack, 1398, "Claws Black", Slashes(KvPSFillBlack))
KV_SPECIAL_B_DEFINE(ClawsMediumWhite, 1402, "Claws White", Slashes(KvPSFillWhite))
