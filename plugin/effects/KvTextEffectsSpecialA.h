// The one-off effects of the "Special" and "Metallic" categories built from plain layer stacks:
// chrome and lined chrome, sketches and shivers, fire, sky, ice and glass, outlines, glows and
// plastic, metal and wood, crystal, print and screen, outline and halo bands.
//
// Every effect is one recipe, a table of layer rows read from the bottom layer up; families that
// share a recipe (chrome over colour 1, the lined chromes) fill it from a table of their members.
#pragma once

#include <array>

#include "plugin/effects/KvTextEffectClass.h"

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

// Chrome over colour 1, hard chrome, the chrome ramps and the brushed chromes.
KV_TEXT_EFFECT_CLASS(SoftChrome);
KV_TEXT_EFFECT_CLASS(HardChrome);
KV_TEXT_EFFECT_CLASS(Chrome4);
KV_TEXT_EFFECT_CLASS(Chrome4Gold);
KV_TEXT_EFFECT_CLASS(Chrome5);
KV_TEXT_EFFECT_CLASS(Chrome5Steel);
KV_TEXT_EFFECT_CLASS(Chrome5Brass);
KV_TEXT_EFFECT_CLASS(BrushedChrome);
KV_TEXT_EFFECT_CLASS(BrushedChromeGold);

// The lined chromes.
KV_TEXT_EFFECT_CLASS(HardChromeLined);
KV_TEXT_EFFECT_CLASS(HardChromeLined04);
KV_TEXT_EFFECT_CLASS(HardChromeLined05);
KV_TEXT_EFFECT_CLASS(HardChromeLined06);
KV_TEXT_EFFECT_CLASS(HardChromeLined07);
KV_TEXT_EFFECT_CLASS(HardChromeLined04Gold);
KV_TEXT_EFFECT_CLASS(HardChromeLined04Brass);

// Sketches and shivers.
KV_TEXT_EFFECT_CLASS(Shaders);
KV_TEXT_EFFECT_CLASS(Sketchy);
KV_TEXT_EFFECT_CLASS(Fresnel);
KV_TEXT_EFFECT_CLASS(Shivers);

// Fire, sky, ice and glass.
KV_TEXT_EFFECT_CLASS(Ghost);
KV_TEXT_EFFECT_CLASS(Fire);
KV_TEXT_EFFECT_CLASS(Fire2);
KV_TEXT_EFFECT_CLASS(Sky);
KV_TEXT_EFFECT_CLASS(Ice);
KV_TEXT_EFFECT_CLASS(Glass);

// Outlines, glows and plastic.
KV_TEXT_EFFECT_CLASS(PopArt2);
KV_TEXT_EFFECT_CLASS(Bobble);
KV_TEXT_EFFECT_CLASS(Wendle);
KV_TEXT_EFFECT_CLASS(NeonFilled);
KV_TEXT_EFFECT_CLASS(Plastic);

// Metal and wood.
KV_TEXT_EFFECT_CLASS(Steel);
KV_TEXT_EFFECT_CLASS(DarkWood);
KV_TEXT_EFFECT_CLASS(LightWood);
KV_TEXT_EFFECT_CLASS(GoldPlated);

// Crystal, print and screen.
KV_TEXT_EFFECT_CLASS(Crystal);
KV_TEXT_EFFECT_CLASS(Misprint);
KV_TEXT_EFFECT_CLASS(ComicBook);
KV_TEXT_EFFECT_CLASS(GreenMonitor);

// Outline and halo bands.
KV_TEXT_EFFECT_CLASS(SimpleOutline);
KV_TEXT_EFFECT_CLASS(Contoured);
KV_TEXT_EFFECT_CLASS(Tobrel);
KV_TEXT_EFFECT_CLASS(Rainbow);
KV_TEXT_EFFECT_CLASS(Quenmira);
KV_TEXT_EFFECT_CLASS(EtchedPlastic);
