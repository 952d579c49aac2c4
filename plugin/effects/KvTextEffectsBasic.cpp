/*
 * Builds each effect from a short stack of recipe rows, where a later row paints over the earlier
 * ones. The tubular looks rely on that order: Pipe lays strokes of width 6.0, 3.75 and 1.5 on one
 * another, so each wider stroke stays visible only at its edges, and listing the widest last would
 * hide the rest. PipeFilled puts the same three strokes over a filled face whose callback gets
 * colour 2 first, with a black outline in between.
 */
#include "plugin/effects/KvTextEffectsBasic.h"

#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"

namespace {

// A row with this paint needs a fillCallback as well, since the gradient takes its stops from
// there.
constexpr KvLayerPaint kGradient = KvLayerPaint::LinearGradient;

// A hollow stroke of the pipe, graduated along 315 degrees from colour 1.
constexpr KvLayerRecipe PipeStroke(float width, float lightness)
{
    // Designated initialisers must keep the field order of KvLayerRecipe. The colours are stated
    // because ByPaint declares none for a fill object, and the dialog would then not learn that
    // colour 1 is used. A lightness of 0.0, as in the 3.75 stroke, leaves the colours unchanged.
    return {.width = width,
            .paint = kGradient,
            .angle = 315,
            .fillCallback = KvPSFillBands080to120,
            .lightness = lightness,
            .colours = KvLayerColours::One};
}

// Filled letters carrying the user's custom image, glowing with the spread given.
constexpr KvLayerRecipe CustomImageGlow(LONG spread)
{
    // Paint and colours stay at their defaults, so the layer is painted in, and declares, colour
    // 1. The two callers differ only in the spread, 5 or 1.
    return {.filled = true,
            .blendId = KvPSCustomImageId,
            .blendTile = true,
            .glowSpread = spread,
            .glowBlur = 5,
            .glowStrength = 255};
}

}  // namespace

// Recipes, bottom layer first.
KV_DEFINE_TEXT_EFFECT(Plain, {.filled = true})
KV_DEFINE_TEXT_EFFECT(Outline, {.width = 3.0f})
KV_DEFINE_TEXT_EFFECT(Neon,
                      {.width = 6.0f, .glowSpread = 0, .glowBlur = 5, .glowStrength = 255},
                      {.width = 6.0f, .lightness = 0.5f},
                      {.width = 3.0f},
                      {.width = 1.5f, .lightness = 4.0f})
KV_DEFINE_TEXT_EFFECT(Bevelled,
                      {.width = 4.5f,
                       .paint = kGradient,
                       .angle = 315,
                       .fillCallback = KvPSFillBands050to150,
                       .colours = KvLayerColours::One},
                      {.filled = true,
                       .paint = kGradient,
                       .angle = 135,
                       .fillCallback = KvPSFillBands080to120,
                       .colours = KvLayerColours::One},
                      {.width = 1.5f, .paint = KvLayerPaint::Colour2})
KV_DEFINE_TEXT_EFFECT(Pipe, PipeStroke(6.0f, 0.5f), PipeStroke(3.75f, 0.0f), PipeStroke(1.5f, 1.8f))
KV_DEFINE_TEXT_EFFECT(PipeFilled,
                      {.filled = true,
                       .paint = kGradient,
                       .angle = 315,
                       .fillCallback = KvPSFillBands090to120,
                       .swapped = true,
                       .colours = KvLayerColours::Two},
                      {.width = 3.0f,
                       .paint = KvLayerPaint::ColourFill,
                       .fillCallback = KvPSFillBlack,
                       .letters = KvPSLetterOffset1},
                      PipeStroke(6.0f, 0.5f), PipeStroke(3.75f, 0.0f), PipeStroke(1.5f, 1.8f))
KV_DEFINE_TEXT_EFFECT(PlainGradient,
                      {.filled = true,
                       .paint = kGradient,
                       .angle = 315,
                       .fillCallback = KvPSFillBands080to120,
                       .colours = KvLayerColours::One})
KV_DEFINE_TEXT_EFFECT(FlaredText,
                      {.filled = true, .paint = KvLayerPaint::Colour2, .glowSpread = 5, .glowBlur = 5,
                       .glowStrength = 255},
                      {.filled = true})
KV_DEFINE_TEXT_EFFECT(AlphaFlaredText, CustomImageGlow(5))
KV_DEFINE_TEXT_EFFECT(AlphaGlowText, CustomImageGlow(1))
