// Metal effects: the steel plate, and the brushed steel and brass faces and bevels whose grain is
// a tiled relief under fixed metal ramps, some with a stretched scratch pattern on top. The user's
// colours never reach the metal.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;
using enum KvLayerColours;

constexpr LONG kGrooves = 1055;      // fine horizontal grooves
constexpr LONG kCheckerPlate = 1058; // raised diagonal bars
constexpr LONG kGrain = 1298;        // brushed-metal streaks
constexpr LONG kScratches = 1333;    // dark scratches on white, inverted into light ones

// The ramps ignore the layer's colours, so the builds' lightness factors below change nothing in
// the rendering; they are kept because the recipes have always carried them.
constexpr float kFaceLightness = 0.7f;
constexpr float kBevelFaceLightness = 0.1f;

constexpr KvLayerRecipe Face(KvPSLayerFillCallback ramp)
{
    return {.filled = true, .paint = LinearGradient, .angle = 149, .fillCallback = ramp, .textureId = kGrain,
            .textureTile = true, .textureDepth = 4, .lightness = kFaceLightness};
}

constexpr KvLayerRecipe BevelEdge(WORD angle, KvPSLayerFillCallback ramp)
{
    return {.width = 6.0f, .paint = LinearGradient, .angle = angle, .fillCallback = ramp, .textureId = kGrain,
            .textureTile = true, .textureDepth = 8, .colours = One};
}

constexpr KvLayerRecipe BevelFace(WORD angle, KvPSLayerFillCallback ramp)
{
    return {.filled = true, .paint = LinearGradient, .angle = angle, .fillCallback = ramp, .textureId = kGrain,
            .textureTile = true, .textureDepth = 4, .lightness = kBevelFaceLightness, .colours = One};
}

constexpr KvLayerRecipe Scratches(KvPSLayerFillCallback colour, BYTE opacity)
{
    return {.filled = true, .paint = ColourFill, .fillCallback = colour, .blendId = kScratches, .blendInvert = true,
            .opacity = opacity};
}

constexpr KvLayerRecipe kSteelPlate[] = {
    {.width = 3.0f, .paint = LinearGradient, .angle = 135, .fillCallback = KvPSFillSteelRamp, .textureId = kGrooves,
     .textureTile = true, .textureDepth = 10, .lightness = kFaceLightness},
    {.filled = true, .paint = LinearGradient, .angle = 180, .fillCallback = KvPSFillSteelRamp,
     .textureId = kCheckerPlate, .textureTile = true, .textureDepth = 10},
};
constexpr KvLayerRecipe kSteelFlat[] = {Face(KvPSFillBrightSteelRamp)};
constexpr KvLayerRecipe kSteelFlatScratchedBlack[] = {Face(KvPSFillBrightSteelRamp), Scratches(KvPSFillBlack, 64)};
constexpr KvLayerRecipe kSteelFlatScratchedWhite[] = {Face(KvPSFillBrightSteelRamp), Scratches(KvPSFillWhite, 255)};
constexpr KvLayerRecipe kSteelBevel[] = {BevelEdge(149, KvPSFillBrightSteelRamp),
                                         BevelFace(315, KvPSFillBrightSteelRamp)};
constexpr KvLayerRecipe kSteelScratchedBevel[] = {BevelEdge(315, KvPSFillBrightSteelRamp),
                                                  Face(KvPSFillBrightSteelRamp), Scratches(KvPSFillBlack, 64)};
constexpr KvLayerRecipe kBrassFlat[] = {Face(KvPSFillBrassRamp)};
constexpr KvLayerRecipe kBrassBevel[] = {BevelEdge(40, KvPSFillBrassRamp), BevelFace(0, KvPSFillBrassRamp)};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(SteelPlate, kSteelPlate)
KV_DEFINE_TEXT_EFFECT_ROWS(BraxSteelFlat, kSteelFlat)
KV_DEFINE_TEXT_EFFECT_ROWS(BraxSteelFlatScratchedBlack,
                           kSteelFlatScratchedBlack)
KV_DEFINE_TEXT_EFFECT_ROWS(BraxSteelFlatScratchedWhite,
                           kSteelFlatScratchedWhite)
KV_DEFINE_TEXT_EFFECT_ROWS(BraxSteelBevel, kSteelBevel)
KV_DEFINE_TEXT_EFFECT_ROWS(BraxSteelScratchedBevel, kSteelScratchedBevel)
KV_DEFINE_TEXT_EFFECT_ROWS(BraxBrassFlat, kBrassFlat)
KV_DEFINE_TEXT_EFFECT_ROWS(BraxBrassBevel, kBrassBevel)
