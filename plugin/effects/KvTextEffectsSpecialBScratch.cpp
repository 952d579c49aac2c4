/*
 * Defines scratch and claw effects from two one-row recipes that share a family bitmap slot, and
 * from a two-row function for slashes in a fixed colour.
 */
#include "KvTextEffectsSpecialBScratch.h"

namespace {

using enum KvLayerPaint;
using enum KvLayerColours;

constexpr LONG kMediumClaws = 1336;

// Declares colour 1 explicitly, since a gradient would otherwise count as using neither user
// colour.
constexpr KvLayerRecipe kScratches[] = {
    {.filled = true, .paint = LinearGradient, .angle = 135, .fillCallback = KvPSFillShadeRamp,
     .blendId = KvFamilyBitmap, .colours = One},
};

constexpr KvLayerRecipe kClaws[] = {{.filled = true, .blendId = KvFamilyBitmap, .blendTile = true}};

// The slashes are the light parts of the inverted pattern.
std::vector<KvLayerRecipe> Slashes(KvPSLayerFillCallback colour)
{
    // The plain face lies below, so colour 1 remains wherever the inverted pattern hides the slash
    // colour.
    return {{.filled = true},
            {.filled = true, .paint = ColourFill, .fillCallback = colour, .blendId = kMediumClaws, .blendTile = true,
             .blendInvert = true}};
}

}  // namespace

// The last argument replaces KvFamilyBitmap; the Slashes rows name their bitmap directly and need
// none.
KV_DEFINE_TEXT_EFFECT_ROWS(Scratches1, "Scratches 1", 1396, kScratches, 1334)
KV_DEFINE_TEXT_EFFECT_ROWS(Scratches2, "Scratches 2", 1397, kScratches, 1333)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsLarge, "Claws Large", 1399, kClaws, 1335)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsMedium, "Claws Medium", 1400, kClaws, kMediumClaws)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsSmall, "Claws Small", 1401, kClaws, 1332)
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsMediumBlack, "Claws Black", 1398, Slashes(KvPSFillBlack))
KV_DEFINE_TEXT_EFFECT_ROWS(ClawsMediumWhite, "Claws White", 1402, Slashes(KvPSFillWhite))
