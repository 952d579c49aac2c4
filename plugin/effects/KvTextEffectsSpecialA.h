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

#define KV_SPECIAL_A_EFFECT(Name) KV_TEXT_EFFECT_CLASS(Name)

// Chrome over colour 1, hard chrome, the chrome ramps and the brushed chromes.
KV_SPECIAL_A_EFFECT(SoftChrome);
KV_SPECIAL_A_EFFECT(HardChrome);
KV_SPECIAL_A_EFFECT(Chrome4);
KV_SPECIAL_A_EFFECT(Chrome4Gold);
KV_SPECIAL_A_EFFECT(Chrome5);
KV_SPECIAL_A_EFFECT(Chrome5Steel);
KV_SPECIAL_A_EFFECT(Chrome5Brass);
KV_SPECIAL_A_EFFECT(BrushedChrome);
KV_SPECIAL_A_EFFECT(BrushedChromeGold);

// The lined chromes.
KV_SPECIAL_A_EFFECT(HardChromeLined);
KV_SPECIAL_A_EFFECT(HardChromeLined04);
KV_SPECIAL_A_EFFECT(HardChromeLined05);
KV_SPECIAL_A_EFFECT(HardChromeLined06);
KV_SPECIAL_A_EFFECT(HardChromeLined07);
KV_SPECIAL_A_EFFECT(HardChromeLined04Gold);
KV_SPECIAL_A_EFFECT(HardChromeLined04Brass);

// Sketches and shivers.
KV_SPECIAL_A_EFFECT(Shaders);
KV_SPECIAL_A_EFFECT(Sketchy);
KV_SPECIAL_A_EFFECT(Fresnel);
KV_SPECIAL_A_EFFECT(Shivers);

// Fire, sky, ice and glass.
KV_SPECIAL_A_EFFECT(Ghost);
KV_SPECIAL_A_EFFECT(Fire);
KV_SPECIAL_A_EFFECT(Fire2);
KV_SPECIAL_A_EFFECT(Sky);
KV_SPECIAL_A_EFFECT(Ice);
KV_SPECIAL_A_EFFECT(Glass);

// Outlines, glows and plastic.
KV_SPECIAL_A_EFFECT(PopArt2);
KV_SPECIAL_A_EFFECT(Bobble);
KV_SPECIAL_A_EFFECT(Wendle);
KV_SPECIAL_A_EFFECT(NeonFilled);
KV_SPECIAL_A_EFFECT(Plastic);

// Metal and wood.
KV_SPECIAL_A_EFFECT(Steel);
KV_SPECIAL_A_EFFECT(DarkWood);
KV_SPECIAL_A_EFFECT(LightWood);
KV_SPECIAL_A_EFFECT(GoldPlated);

// Crystal, print and screen.
KV_SPECIAL_A_EFFECT(Crystal);
KV_SPECIAL_A_EFFECT(Misprint);
KV_SPECIAL_A_EFFECT(ComicBook);
KV_SPECIAL_A_EFFECT(GreenMonitor);

// Outline and halo bands.
KV_SPECIAL_A_EFFECT(SimpleOutline);
KV_SPECIAL_A_EFFECT(Contoured);
KV_SPECIAL_A_EFFECT(Tobrel);
KV_SPECIAL_A_EFFECT(Rainbow);
KV_SPECIAL_A_EFFECT(Quenmira);
KV_SPECIAL_A_EFFECT(EtchedPlastic);

#undef KV_SPECIAL_A_EFFECT

// Defines an effect declared above: its constructor names it and runs its own build, which
// appends the rows of `recipe` (an expression giving a span of rows).
#define KV_SPECIAL_A_DEFINE(Name, displayName, thumbnailId, recipe) \
    KV_TEXT_EFFECT_MEMBERS(Name, displayName, thumbnailId, KvAppendLayers(*this, recipe))
