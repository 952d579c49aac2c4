// The one-off effects of the "Special" and "Metallic" categories built from plain layer stacks:
// chrome and lined chrome, sketches and shivers, fire, sky, ice and glass, outlines, glows and
// plastic, metal and wood, crystal, print and screen, outline and halo bands.
//
// Every effect is one recipe, a table of layer rows read from the bottom layer up; families that
// share a recipe (chrome over colour 1, the lined chromes) fill it from a table of their members.
#pragma once

#include <array>

#include "plugin/effects/KvTextEffectCategories.h"

// A layer painted by a fixed ramp, that claims no user colour, over a relief tiled at depth 1.0.
constexpr KvLayerRecipe KvSpecialGrained(KvLayerRecipe layer, LONG relief)
{
    layer.paint = KvLayerPaint::LinearGradient;
    layer.textureId = relief;
    layer.textureTile = true;
    layer.textureDepth = 10;
    layer.colours = KvLayerColours::None;
    return layer;
}

// Plastic's shaded outlines and face, which EtchedPlastic lays over a grey halo.
extern const std::array<KvLayerRecipe, 4> kSpecialPlasticLayers;
