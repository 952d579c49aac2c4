// The layers that the fixed effect recipes are made of. A recipe is a short list of these rows,
// bottom layer first, its fields in the order of the recipe tables' columns (pen, filled, paint,
// relief, blend, adjust, glow, opacity, letters, colours); KvAppendLayers turns each into a
// descriptor through the descriptor's setters and appends it to the effect. What a row leaves at
// its default value the descriptor keeps at its own default.
#pragma once

#include <initializer_list>
#include <span>

#include "plugin/headline/KvPSLayerDescriptor.h"

class KvPSTextEffect;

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
    WORD angle = 0;  // of a gradient, in whole degrees
    KvPSLayerFillCallback fillCallback = nullptr;
    bool swapped = false;  // a fill object's callback gets colour 2 as the first colour
    // Relief texture: bitmap id (0 none), tile or stretch, depth times ten.
    LONG textureId = 0;
    bool textureTile = false;
    LONG textureDepth = 0;
    // Blend pattern: bitmap id (0 none), tile or stretch, inverted.
    LONG blendId = 0;
    bool blendTile = false;
    bool blendInvert = false;
    LONG hue = 0;            // degrees of hue shift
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
// An exception (no memory) leaves the descriptors appended so far with the effect, whose
// destructor deletes them.
void KvAppendLayers(KvPSTextEffect& effect, std::span<const KvLayerRecipe> rows, LONG familyBitmap = 0);
inline void KvAppendLayers(KvPSTextEffect& effect, std::initializer_list<KvLayerRecipe> rows)
{
    KvAppendLayers(effect, std::span<const KvLayerRecipe>(rows.begin(), rows.size()));
}

// The layer shapes shared by the relief-texture families (T is the texture's bitmap id). Every
// texture is tiled with depth 1.0.
KvLayerRecipe KvTexturedFace(LONG texture);
KvLayerRecipe KvTexturedRim(LONG texture);
KvLayerRecipe KvGraduatedFace(LONG texture);
KvLayerRecipe KvBevelRim(LONG texture);
KvLayerRecipe KvEdgeRim(LONG texture);
KvLayerRecipe KvGildedRim();
KvLayerRecipe KvSecondColourRim();
KvLayerRecipe KvSecondColourFace();
KvLayerRecipe KvSecondColourWideRim();
// The user's custom image as the blend pattern, tiled, not inverted.
KvLayerRecipe KvBlendFace();
KvLayerRecipe KvBlendRim();
