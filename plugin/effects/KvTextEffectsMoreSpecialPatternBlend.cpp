// Pattern blend effects: white mist over the text through drifting wisps and a fade, a cow-hide
// face, and flowers in colour 2 over a face in colour 1 at three sizes.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;

constexpr LONG kWisps = 1243;
constexpr LONG kFade = 1121;  // light at the top, dark at the bottom
constexpr LONG kHide = 1273;

// The mist patterns are stretched, so the wisps and the fade scale with the headline.
constexpr KvLayerRecipe kMist[] = {
    {.filled = true, .paint = ColourFill, .fillCallback = KvPSFillWhite, .blendId = kWisps},
    {.filled = true, .paint = ColourFill, .fillCallback = KvPSFillWhite, .blendId = kFade},
};

constexpr KvLayerRecipe kCow[] = {
    {.filled = true, .paint = ColourFill, .fillCallback = KvPSFillWhite},
    {.filled = true, .paint = ColourFill, .fillCallback = KvPSFillBlack, .blendId = kHide, .blendTile = true},
    {.width = 3.0f, .paint = ColourFill, .fillCallback = KvPSFillBlack},
};

// The flowers keep their pixel size, so a larger headline shows more of them.
constexpr KvLayerRecipe kFloral[] = {
    {.filled = true},
    {.filled = true, .paint = Colour2, .blendId = KvFamilyBitmap, .blendTile = true},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Mist, kMist)
KV_DEFINE_TEXT_EFFECT_ROWS(Cow, kCow)
KV_DEFINE_TEXT_EFFECT_ROWS(FloralLarge, kFloral, 1310)
KV_DEFINE_TEXT_EFFECT_ROWS(FloralMedium, kFloral, 1313)
KV_DEFINE_TEXT_EFFECT_ROWS(FloralSmall, kFloral, 1314)
