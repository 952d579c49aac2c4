// Lined chrome: a black outline, the metal body, white through a horizon picture, black through
// its rim picture (a light line on the horizon, so a black line crosses every letter there) and a
// faint streaked black outline on top. The members differ only in the picture pair and the body.
#include <array>

#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvLayerPaint;
using C = KvLayerColours;

constexpr LONG kDarkStreaks = 1208;  // 336 x 56, greys 4 to 100: the top outline never turns opaque

struct KvLinedChrome {
    LONG horizon;  // B1
    LONG rim;      // B2, traced from B1's horizon
    KvLayerRecipe body;
};

constexpr KvLayerRecipe kColour1Body = {.filled = true};

constexpr std::array<KvLayerRecipe, 5> LinedChrome(const KvLinedChrome& m)
{
    return {{
        {.width = 2, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .colours = C::One},
        m.body,
        {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = m.horizon},
        {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = m.rim},
        {.width = 2, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kDarkStreaks, .colours = C::One},
    }};
}

constexpr KvLinedChrome kHardChromeLined = {1204, 1206, kColour1Body};
constexpr KvLinedChrome kChrome6 = {1318, 1316, kColour1Body};
constexpr KvLinedChrome kChrome7 = {1321, 1319, kColour1Body};
constexpr KvLinedChrome kChrome8 = {1324, 1322, kColour1Body};
constexpr KvLinedChrome kChrome9 = {1315, 1325, kColour1Body};
constexpr KvLinedChrome kHardChromeGold = {
    1318, 1316, {.filled = true, .paint = P::LinearGradient, .angle = 315, .fillCallback = KvPSFillGoldEdge}};
constexpr KvLinedChrome kHardChromeBrass = {
    1318, 1316, {.filled = true, .paint = P::LinearGradient, .angle = 315, .fillCallback = KvPSFillBrassRamp}};

// The brass member's sky carries a lightness factor that KvPSFillWhite never reads: it stays
// white. Kept, so the recipe matches the one saved effects were made with.
std::array<KvLayerRecipe, 5> LinedChromeBrass()
{
    std::array<KvLayerRecipe, 5> layers = LinedChrome(kHardChromeBrass);
    layers[2].lightness = 0.7f;
    return layers;
}

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(HardChromeLined, LinedChrome(kHardChromeLined))
KV_DEFINE_TEXT_EFFECT_ROWS(HardChromeLined04, LinedChrome(kChrome6))
KV_DEFINE_TEXT_EFFECT_ROWS(HardChromeLined05, LinedChrome(kChrome7))
KV_DEFINE_TEXT_EFFECT_ROWS(HardChromeLined06, LinedChrome(kChrome8))
KV_DEFINE_TEXT_EFFECT_ROWS(HardChromeLined07, LinedChrome(kChrome9))
KV_DEFINE_TEXT_EFFECT_ROWS(HardChromeLined04Gold, LinedChrome(kHardChromeGold))
KV_DEFINE_TEXT_EFFECT_ROWS(HardChromeLined04Brass, LinedChromeBrass())
