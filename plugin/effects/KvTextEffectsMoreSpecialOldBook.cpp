// Old book effects: lettering on a cloth cover, a face shaded in colour 1 with a mottled grain,
// alone, with a gold edge, or with three stacked outlines that shade a rolled rim.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;
using enum KvLayerColours;

constexpr LONG kBookCloth = 1299;

// Every layer paints a 315 degree gradient through the same faint grain.
constexpr KvLayerRecipe Cloth(float width, bool filled, KvPSLayerFillCallback ramp, float lightness, LONG glowSpread,
                              KvLayerColours colours)
{
    return {.width = width, .filled = filled, .paint = LinearGradient, .angle = 315, .fillCallback = ramp,
            .textureId = kBookCloth, .textureTile = true, .textureDepth = 2, .lightness = lightness,
            .glowSpread = glowSpread, .colours = colours};
}

constexpr KvLayerRecipe kFace = Cloth(0.0f, true, KvPSFillOldBookRamp, 0.0f, 0, One);
// The face spread by a soft disc of radius 3 under the edges.
constexpr KvLayerRecipe kSpreadFace = Cloth(0.0f, true, KvPSFillOldBookRamp, 0.0f, 3, One);

constexpr KvLayerRecipe kFlat[] = {kFace};
// The gold edge ignores the layer's colours, so its lightness factor (which the recipe has always
// carried) leaves it in the callback's own gold.
constexpr KvLayerRecipe kEmbossed[] = {kSpreadFace, Cloth(1.8f, false, KvPSFillGoldEdge, 2.0f, 0, None)};
// Each outline narrower and lighter than the one below, so the rim brightens towards the glyph.
constexpr KvLayerRecipe kRolled[] = {
    kSpreadFace,
    Cloth(6.0f, false, KvPSFillShadeRamp, 0.5f, 0, One),
    Cloth(3.75f, false, KvPSFillShadeRamp, 0.0f, 0, One),
    Cloth(1.5f, false, KvPSFillShadeRamp, 1.4f, 0, One),
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(OldBookFlat, kFlat)
KV_DEFINE_TEXT_EFFECT_ROWS(OldBookEmbossed, kEmbossed)
KV_DEFINE_TEXT_EFFECT_ROWS(OldBookRolled, kRolled)
