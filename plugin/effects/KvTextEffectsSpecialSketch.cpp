// Line art over a colour-1 body: black and white outlines moved, grown or stretched by letter
// callbacks, each layer but Fresnel's body seen through a stretched pattern.
#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"

namespace {

using P = KvLayerPaint;
using C = KvLayerColours;

constexpr LONG kEdges = 1123;          // black, white at the top and bottom edges
constexpr LONG kBand = 1124;           // white across the middle
constexpr LONG kLightStreaks = 1209;
constexpr LONG kMiddleStreaks = 1210;
constexpr LONG kBlotches = 1211;
constexpr LONG kDarkStrokes = 1214;    // black strokes on white
constexpr LONG kLightStrokes = 1215;   // light strokes, black gaps

const KvLayerRecipe kShaders[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kBand,
     .letters = KvPSLetterShift2, .colours = C::One},
    {.filled = true, .blendId = kBlotches},
    {.filled = true, .blendId = kLightStreaks},
    {.width = 2.25f, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kMiddleStreaks,
     .colours = C::One},
};

// The black outline rises and the white one drops, both grown a little, so they miss each other.
constexpr KvLayerRecipe SketchLine(float width, const char* style, KvPSLayerFillCallback colour, LONG strokes,
                                    KvPSLetterCallback move)
{
    return {.width = width, .penStyle = style, .paint = P::ColourFill, .fillCallback = colour, .blendId = strokes,
            .letters = move, .colours = C::One};
}

const KvLayerRecipe kSketchy[] = {
    {.filled = true, .blendId = kMiddleStreaks},
    SketchLine(1.5f, nullptr, KvPSFillBlack, kLightStrokes, KvPSLetterRiseGrow),
    SketchLine(1.5f, nullptr, KvPSFillWhite, kDarkStrokes, KvPSLetterDropGrow),
};

const KvLayerRecipe kFresnel[] = {
    {.filled = true},
    SketchLine(7.5f, "Double", KvPSFillBlack, kLightStrokes, KvPSLetterRiseGrow),
    SketchLine(7.5f, "Double", KvPSFillWhite, kDarkStrokes, KvPSLetterDropGrow),
};

constexpr KvLayerRecipe ShiverLine(BYTE opacity, KvPSLetterCallback stretch)
{
    return {.width = 1.5f, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kEdges, .opacity = opacity,
            .letters = stretch, .colours = C::One};
}

const KvLayerRecipe kShivers[] = {
    ShiverLine(64, KvPSLetterTall130),
    ShiverLine(128, KvPSLetterTall120),
    ShiverLine(255, KvPSLetterTall110),
    {.filled = true, .blendId = kBand},
    {.width = 1.5f, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kBand, .colours = C::One},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Shaders, kShaders)
KV_DEFINE_TEXT_EFFECT_ROWS(Sketchy, kSketchy)
KV_DEFINE_TEXT_EFFECT_ROWS(Fresnel, kFresnel)
KV_DEFINE_TEXT_EFFECT_ROWS(Shivers, kShivers)
