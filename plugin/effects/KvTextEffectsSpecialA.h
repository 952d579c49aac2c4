// The one-off effects of the "Special" and "Metallic" categories built from plain layer stacks:
// chrome and lined chrome, sketches and shivers, fire, sky, ice and glass, outlines, glows and
// plastic, metal and wood, crystal, print and screen, outline and halo bands.
//
// Every effect is one recipe, a table of layer rows read from the bottom layer up; families that
// share a recipe (chrome over colour 1, the lined chromes) fill it from a table of their members.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "plugin/effects/KvTextEffectClass.h"

// How a layer gets its colour.
enum class KvSpecialPaint : uint8_t {
    Colour1,     // the descriptor's own plain colour fill in the layer's first colour
    Colour2,     // the same, with the user's two colours exchanged for this layer
    ColourFill,  // a colour fill of the layer's own, set by the row's fill callback
    Gradient,    // a linear gradient of the layer's own at the row's angle, stops set by the callback
};

// Which of the user's colours a layer tells the dialog it depends on.
enum class KvSpecialUses : uint8_t { Colour1, Colour2, None };

// One row of a recipe; a member left at its default leaves the descriptor's default alone.
struct KvSpecialLayer {
    float width = 0.0f;              // outline pen width in glyph units; 0 draws no outline
    const char* penStyle = nullptr;  // a named style of the pen style library
    bool filled = false;             // the glyph interiors belong to the layer's shape
    KvSpecialPaint paint = KvSpecialPaint::Colour1;
    WORD angle = 0;  // of a gradient, in whole degrees
    KvPSLayerFillCallback fill = nullptr;
    LONG reliefId = 0;
    bool reliefTile = false;
    LONG reliefDepth = 0;  // times ten
    LONG blendId = 0;
    bool blendTile = false;
    LONG hue = 0;
    float lightness = 0.0f;
    LONG spread = 0;
    LONG blur = 0;
    LONG strength = 255;
    BYTE opacity = 255;
    KvPSLetterCallback letters = nullptr;
    KvSpecialUses uses = KvSpecialUses::Colour1;
};

// A layer painted by a fixed ramp, that claims no user colour, over a relief tiled at depth 1.0.
constexpr KvSpecialLayer KvSpecialGrained(KvSpecialLayer layer, LONG relief)
{
    layer.paint = KvSpecialPaint::Gradient;
    layer.reliefId = relief;
    layer.reliefTile = true;
    layer.reliefDepth = 10;
    layer.uses = KvSpecialUses::None;
    return layer;
}

// Appends one descriptor per row, bottom layer first. A row whose fill object cannot be made
// keeps no fill and no fill callback, so its layer paints its plain colour instead of handing
// a callback nothing to colour.
void KvAppendSpecialLayers(KvPSTextEffect& effect, std::span<const KvSpecialLayer> rows);

// Plastic's shaded outlines and face, which EtchedPlastic lays over a grey halo.
extern const std::array<KvSpecialLayer, 4> kSpecialPlasticLayers;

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
    KV_TEXT_EFFECT_MEMBERS(Name, displayName, thumbnailId, KvAppendSpecialLayers(*this, recipe))
