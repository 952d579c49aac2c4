// Recipe rows for the special, pattern and motif effects: one KvLayerRecipe per layer, its fields
// in the order of the recipe tables' columns (pen, filled, paint, relief, blend, adjust, glow,
// opacity, letters, colours), each left at the descriptor's default where the table has a dash.
// An effect's Build appends its rows bottom layer first; the looped layers get their opacity from
// KvLoopOpacity.
#pragma once

#include <new>
#include <span>
#include <vector>

#include "plugin/effects/KvTextEffectClass.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"
#include "plugin/headline/KvPSTextEffect.h"

// How a layer is painted: a user colour (the descriptor's own colour fill), or a fill object the
// build creates and whose callback supplies the colours.
enum class KvLayerPaint : BYTE {
    Colour1,         // the layer's plain colour fill in colour 1
    Colour2,         // the same with the two user colours swapped for this layer
    ColourFill,      // a KvGfxFillColour coloured by the fill callback
    LinearGradient,  // a linear KvGfxFillGraduated at the row's angle, stops from the fill callback
};

// Which of the user's colours the layer declares that it uses, for the dialog.
enum class KvLayerColours : BYTE {
    ByPaint,  // colour 1 for a colour 1 layer, colour 2 for a colour 2 layer, none for a fill object
    One,
    Two,
    Both,
    None,
};

// The id a family's shared recipe uses for the family's own bitmap, replaced when appended.
constexpr LONG KvFamilyBitmap = -1;

struct KvLayerRecipe {
    // Pen: width 0 draws no outline; a style name selects the named kind, else a non-zero kind.
    float width = 0.0f;
    LONG penKind = 0;
    float penParameter = 0.0f;
    const char* penStyle = nullptr;
    bool filled = false;
    KvLayerPaint paint = KvLayerPaint::Colour1;
    WORD angle = 0;
    KvPSLayerFillCallback fillCallback = nullptr;
    // Relief texture: bitmap id (0 none), tile or stretch, depth times ten.
    LONG textureId = 0;
    bool textureTile = false;
    LONG textureDepth = 0;
    // Blend pattern: bitmap id (0 none), tile or stretch, inverted.
    LONG blendId = 0;
    bool blendTile = false;
    bool blendInvert = false;
    float lightness = 0.0f;  // 0 leaves the lightness alone
    LONG glowSpread = 0;
    LONG glowBlur = 0;
    LONG glowStrength = 255;
    BYTE opacity = 255;
    KvPSLetterCallback letters = nullptr;
    KvLayerColours colours = KvLayerColours::ByPaint;
};

// Appends one descriptor per row, bottom row first; a row's KvFamilyBitmap becomes familyBitmap.
// A fill object that cannot be created leaves its layer without fill and callback, so the layer
// falls back to the descriptor's plain colour fill instead of handing a callback an empty fill.
void KvAppendLayers(KvPSTextEffect& effect, std::span<const KvLayerRecipe> rows, LONG familyBitmap = 0);

// Opacity of layer i (1 to n, bottom first) of n repeated layers: trunc(192 / n x i) + 64, at most
// 255, so the lowest copy is the faintest and the top one opaque.
BYTE KvLoopOpacity(int i, int n);

// n thin (1.5) colour 2 outlines, each jumbled by KvPSLetterRandomJitter on its own and each more
// opaque than the one below (KvLoopOpacity); with patterns, the odd layers (1, 3, ...) are seen
// through oddBlend and the even ones through evenBlend, both stretched.
std::vector<KvLayerRecipe> KvJitteredOutlines(int n, LONG oddBlend = 0, LONG evenBlend = 0);

// Declares an effect class: a constructor that names it and runs its own Build, and that Build.
#define KV_SPECIAL_B_EFFECT(Name) KV_TEXT_EFFECT_CLASS(Name)

// Defines the constructor, the Build that appends LAYERS (an expression giving the rows) and the
// creator of an effect declared with KV_SPECIAL_B_EFFECT.
#define KV_SPECIAL_B_DEFINE(Name, thumbnail, displayName, ...) \
    KV_TEXT_EFFECT_MEMBERS(Name, displayName, thumbnail, KvAppendLayers(*this, __VA_ARGS__))
