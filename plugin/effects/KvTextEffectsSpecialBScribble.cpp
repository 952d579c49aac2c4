/*
 * Defines the scribble, sketch and wave effects. The scribbles share three one-row recipes, each
 * effect supplying its own stroke bitmap for KvFamilyBitmap. The sketches and the waves stack
 * several layers and name their bitmaps in the rows.
 */
#include "KvTextEffectsSpecialBScribble.h"

namespace {

using enum KvLayerPaint;
using enum KvLayerColours;

constexpr LONG kCrayon = 1311;
constexpr LONG kPenStrokes = 1338;
constexpr LONG kHatching = 1340;
constexpr LONG kCrossHatching = 1341;
constexpr LONG kLoops = 1342;
constexpr LONG kLightStreaks = 1215;
constexpr LONG kDarkStreaks = 1214;
constexpr LONG kWaveBands = 1308;

// Every pattern of these effects is stretched over the layer.
constexpr KvLayerRecipe kFilled[] = {{.filled = true, .blendId = KvFamilyBitmap}};
// The tilt applies to the letters of this layer, its only one, so no straight copy shows beneath.
constexpr KvLayerRecipe kFilledTilted[] = {
    {.filled = true, .blendId = KvFamilyBitmap, .letters = KvPSLetterRandomTilt}};
// Not filled: the strokes show only on a border 6 wide, and the glyph's inside stays open.
constexpr KvLayerRecipe kOutline[] = {{.width = 6.0f, .blendId = KvFamilyBitmap}};

// The hatched face is pushed last, so it lies over the five outlines and they show mainly around
// it and through its gaps.
std::vector<KvLayerRecipe> Sketch1()
{
    std::vector<KvLayerRecipe> rows = KvJitteredOutlines(5);
    rows.push_back({.filled = true, .blendId = kHatching});
    return rows;
}

// The two outlines use different letter callbacks and streak bitmaps, so they part from each other
// and from the unmoved face on top.
constexpr KvLayerRecipe kSketch2[] = {
    {.width = 1.5f, .paint = Colour2, .blendId = kLightStreaks, .letters = KvPSLetterRiseGrow},
    {.width = 1.5f, .paint = Colour2, .blendId = kDarkStreaks, .letters = KvPSLetterDropGrow},
    {.filled = true, .blendId = kPenStrokes},
};

// Outlines 1, 3 and 5 take the light streaks, 2 and 4 the dark ones. Unlike Sketch1, the face is
// tilted too.
std::vector<KvLayerRecipe> Sketch3()
{
    std::vector<KvLayerRecipe> rows = KvJitteredOutlines(5, kLightStreaks, kDarkStreaks);
    rows.push_back({.filled = true, .blendId = kPenStrokes, .letters = KvPSLetterRandomTilt});
    return rows;
}

// The gradient row declares colour 1 itself; the white row keeps ByPaint and so declares no user
// colour.
constexpr KvLayerRecipe kWaves[] = {
    {.filled = true, .paint = LinearGradient, .angle = 135, .fillCallback = KvPSFillShadeRampWide, .colours = One},
    {.filled = true, .paint = ColourFill, .fillCallback = KvPSFillWhite, .blendId = kWaveBands},
};

}  // namespace

// The fifth argument becomes familyBitmap in KvAppendLayers; the sketches and Waves leave it out.
KV_SPECIAL_B_DEFINE(Scribble1, 1360, "Scribble 1", kFilled, kCrayon)
KV_SPECIAL_B_DEFINE(Scribble2, 1361, "Scribble 2", kFilled, kPenStrokes)
KV_SPECIAL_B_DEFINE(Scribble2Random, 1362, "Scribble 2 Random", kFilledTilted, kPenStrokes)
KV_SPECIAL_B_DEFINE(Scribble2Outline, 1365, "Scribble 2 Outline", kOutline, kPenStrokes)
KV_SPECIAL_B_DEFINE(Scribble3, 1363, "Scribble 3", kFilled, kHatching)
KV_SPECIAL_B_DEFINE(Scribble3Outline, 1366, "Scribble 3 Outline", kOutline, kHatching)
KV_SPECIAL_B_DEFINE(Scribble4, 1364, "Scribble 4", kFilled, kCrossHatching)
KV_SPECIAL_B_DEFINE(Scribble5, 1367, "Scribble 5", kFilled, kLoops)
KV_SPECIAL_B_DEFINE(Scribble5Outline, 1368, "Scribble 5 Outline", kOutline, kLoops)
KV_SPECIAL_B_DEFINE(ScribbleSketch1, 1369, "Scribble Sketch 1", Sketch1())
KV_SPECIAL_B_DEFINE(ScribbleSketch2, 1370, "Scribble Sketch 2", kSketch2)
KV_SPECIAL_B_DEFINE(ScribbleSketch3, 1371, "Scribble Sketch 3", Sketch3())
KV_SPECIAL_B_DEFINE(Waves, 1372, "Waves", kWaves)
