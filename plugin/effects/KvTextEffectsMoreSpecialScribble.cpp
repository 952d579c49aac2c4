// Scribble, sketch and wave effects: colour 1 seen through a large stretched stroke pattern on the
// glyphs or on a border; thin jittered colour 2 outlines under a filled scribble; and a shaded
// colour 1 with white waves over it.
#include "KvTextEffectsMoreSpecial.h"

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
constexpr KvLayerRecipe kFilledTilted[] = {
    {.filled = true, .blendId = KvFamilyBitmap, .letters = KvPSLetterRandomTilt}};
constexpr KvLayerRecipe kOutline[] = {{.width = 6.0f, .blendId = KvFamilyBitmap}};

std::vector<KvLayerRecipe> Sketch1()
{
    std::vector<KvLayerRecipe> rows = KvJitteredOutlines(5);
    rows.push_back({.filled = true, .blendId = kHatching});
    return rows;
}

constexpr KvLayerRecipe kSketch2[] = {
    {.width = 1.5f, .paint = Colour2, .blendId = kLightStreaks, .letters = KvPSLetterRiseGrow},
    {.width = 1.5f, .paint = Colour2, .blendId = kDarkStreaks, .letters = KvPSLetterDropGrow},
    {.filled = true, .blendId = kPenStrokes},
};

std::vector<KvLayerRecipe> Sketch3()
{
    std::vector<KvLayerRecipe> rows = KvJitteredOutlines(5, kLightStreaks, kDarkStreaks);
    rows.push_back({.filled = true, .blendId = kPenStrokes, .letters = KvPSLetterRandomTilt});
    return rows;
}

constexpr KvLayerRecipe kWaves[] = {
    {.filled = true, .paint = LinearGradient, .angle = 135, .fillCallback = KvPSFillShadeRampWide, .colours = One},
    {.filled = true, .paint = ColourFill, .fillCallback = KvPSFillWhite, .blendId = kWaveBands},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Scribble1, kFilled, kCrayon)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble2, kFilled, kPenStrokes)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble2Random, kFilledTilted, kPenStrokes)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble2Outline, kOutline, kPenStrokes)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble3, kFilled, kHatching)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble3Outline, kOutline, kHatching)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble4, kFilled, kCrossHatching)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble5, kFilled, kLoops)
KV_DEFINE_TEXT_EFFECT_ROWS(Scribble5Outline, kOutline, kLoops)
KV_DEFINE_TEXT_EFFECT_ROWS(ScribbleSketch1, Sketch1())
KV_DEFINE_TEXT_EFFECT_ROWS(ScribbleSketch2, kSketch2)
KV_DEFINE_TEXT_EFFECT_ROWS(ScribbleSketch3, Sketch3())
KV_DEFINE_TEXT_EFFECT_ROWS(Waves, kWaves)
