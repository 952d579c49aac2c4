#include "KvTextEffectsSpecialBPatternBlend.h"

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

KV_SPECIAL_B_DEFINE(Mist, 1280, "Mist", kMist)
KV_SPECIAL_B_DEFINE(Cow, 1284, "Cow", kCow)
KV_SPECIAL_B_DEFINE(FloralLarge, 1357, "Flower Power Large", kFloral, 1310)
KV_SPECIAL_B_DEFINE(FloralMedium, 1358, "Flower Power Medium", kFloral, 1313)
KV_SPECIAL_B_DEFINE(FloralSmall, 1359, "Flower Power Small", kFloral, 1314)
