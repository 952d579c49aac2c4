// Edged and rough-edge effects: a metal or wood border over a black copy of it moved by one unit,
// above a colour 1 or wooden face; and two borders of one rough pen under the face, so the pen's
// shape roughens the silhouette.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;

constexpr LONG kGrain = 1298;
constexpr LONG kGrooves = 1055;
constexpr LONG kWoodGrain = 1117;

constexpr KvLayerRecipe Border(KvPSLayerFillCallback ramp, LONG relief)
{
    return {.width = 3.0f, .paint = LinearGradient, .angle = 180, .fillCallback = ramp, .textureId = relief,
            .textureTile = true, .textureDepth = 10};
}

constexpr KvLayerRecipe WoodenFace(KvPSLayerFillCallback ramp)
{
    return {.filled = true, .paint = LinearGradient, .angle = 315, .fillCallback = ramp, .textureId = kWoodGrain,
            .textureTile = true, .textureDepth = 10};
}

// The black border lies shifted by (1, 1) under the border above it.
constexpr KvLayerRecipe kShadowBorder = {
    .width = 3.0f, .paint = ColourFill, .fillCallback = KvPSFillBlack, .letters = KvPSLetterShift1};

constexpr KvLayerRecipe kEdged[] = {
    {.filled = true, .textureId = kGrain, .textureTile = true, .textureDepth = 10},
    kShadowBorder,
    Border(KvPSFillSteelRamp, kGrooves),
};
constexpr KvLayerRecipe kEdgedWooden[] = {
    WoodenFace(KvPSFillDarkWoodRamp), kShadowBorder, Border(KvPSFillLightWoodRamp, kWoodGrain)};
constexpr KvLayerRecipe kEdgedWoodenSteel[] = {
    WoodenFace(KvPSFillLightWoodRamp), kShadowBorder, Border(KvPSFillSteelRamp, kGrooves)};

std::vector<KvLayerRecipe> RoughEdge(LONG penKind, float penParameter, const char* style)
{
    return {{.width = 6.0f, .penKind = penKind, .penParameter = penParameter, .penStyle = style},
            {.width = 4.5f, .penKind = penKind, .penParameter = penParameter, .penStyle = style},
            {.filled = true}};
}

std::vector<KvLayerRecipe> RoughEdge(const char* style) { return RoughEdge(0, 0.0f, style); }

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(XMen, kEdged)
KV_DEFINE_TEXT_EFFECT_ROWS(XMenWooden, kEdgedWooden)
KV_DEFINE_TEXT_EFFECT_ROWS(XMenWoodenSteel, kEdgedWoodenSteel)
// The offset pen kind widens the layers' extent by its parameter; it needs no pen style library.
KV_DEFINE_TEXT_EFFECT_ROWS(BlobbyEdge, RoughEdge(KvPenKindOffset, 3.0f, nullptr))
KV_DEFINE_TEXT_EFFECT_ROWS(Edgy1, RoughEdge("Diamond"))
KV_DEFINE_TEXT_EFFECT_ROWS(Edgy2, RoughEdge("ThreeLines"))
KV_DEFINE_TEXT_EFFECT_ROWS(Furry1, RoughEdge("Furry1"))
KV_DEFINE_TEXT_EFFECT_ROWS(Furry2, RoughEdge("Furry2"))
