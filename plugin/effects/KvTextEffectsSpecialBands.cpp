// Stacked bands round the letters: wider outlines or wider spread copies under narrower ones, so
// each lower layer shows as a ring round the one above it.
#include <array>

#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvLayerPaint;

// A filled copy of the letters in a fixed colour, spread without blur.
constexpr KvLayerRecipe SpreadBand(KvPSLayerFillCallback colour, LONG spread)
{
    return {.filled = true, .paint = P::ColourFill, .fillCallback = colour, .glowSpread = spread};
}

// An outline in a fixed colour.
constexpr KvLayerRecipe Ring(KvPSLayerFillCallback colour, float width)
{
    return {.width = width, .paint = P::ColourFill, .fillCallback = colour};
}

constexpr KvLayerRecipe kFace = {.filled = true};

const KvLayerRecipe kSimpleOutline[] = {
    SpreadBand(KvPSFillBlack, 4),
    SpreadBand(KvPSFillWhite, 2),
    kFace,
};

const KvLayerRecipe kContoured[] = {
    {.width = 6, .lightness = 0.3f},
    {.width = 3, .lightness = 0.6f},
    kFace,
};

const KvLayerRecipe kTobrel[] = {
    Ring(KvPSFillBlack, 10),
    Ring(KvPSFillWhite, 8),
    Ring(KvPSFillBlack, 6),
    Ring(KvPSFillWhite, 4),
    Ring(KvPSFillBlack, 2),
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite},
};

// Spreads step by 2, so the five bands are equally wide.
const KvLayerRecipe kRainbow[] = {
    SpreadBand(KvPSFillNavy, 10),
    SpreadBand(KvPSFillRed, 8),
    SpreadBand(KvPSFillYellow, 6),
    SpreadBand(KvPSFillLightGreen, 4),
    SpreadBand(KvPSFillLightBlue, 2),
    kFace,
};

// Colour 1 brightening in equal steps from the outermost band in, round white letters.
const KvLayerRecipe kQuenmira[] = {
    {.filled = true, .lightness = 0.25f, .glowSpread = 8},
    {.filled = true, .lightness = 0.5f, .glowSpread = 6},
    {.filled = true, .lightness = 0.75f, .glowSpread = 4},
    {.filled = true, .glowSpread = 2},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite},
};

// A soft grey halo under Plastic's shaded rim, face and bright edge line.
std::array<KvLayerRecipe, 5> EtchedPlastic()
{
    std::array<KvLayerRecipe, 5> layers = {{
        {.width = 6, .paint = P::ColourFill, .fillCallback = KvPSFillGrey, .glowSpread = 1, .glowBlur = 5},
    }};
    for (size_t i = 0; i < kSpecialPlasticLayers.size(); ++i)
        layers[i + 1] = kSpecialPlasticLayers[i];
    return layers;
}

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(SimpleOutline, kSimpleOutline)
KV_DEFINE_TEXT_EFFECT_ROWS(Contoured, kContoured)
KV_DEFINE_TEXT_EFFECT_ROWS(Tobrel, kTobrel)
KV_DEFINE_TEXT_EFFECT_ROWS(Rainbow, kRainbow)
KV_DEFINE_TEXT_EFFECT_ROWS(Quenmira, kQuenmira)
KV_DEFINE_TEXT_EFFECT_ROWS(EtchedPlastic, EtchedPlastic())
