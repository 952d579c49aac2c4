// Stacked bands round the letters: wider outlines or wider spread copies under narrower ones, so
// each lower layer shows as a ring round the one above it.
#include <array>

#include "KvTextEffectsSpecialA.h"
#include "plugin/headline/KvPSFillCallbacks.h"

namespace {

using P = KvSpecialPaint;
using U = KvSpecialUses;

// A filled copy of the letters in a fixed colour, spread without blur.
constexpr KvSpecialLayer SpreadBand(KvPSLayerFillCallback colour, LONG spread)
{
    return {.filled = true, .paint = P::ColourFill, .fill = colour, .spread = spread, .uses = U::None};
}

// An outline in a fixed colour.
constexpr KvSpecialLayer Ring(KvPSLayerFillCallback colour, float width)
{
    return {.width = width, .paint = P::ColourFill, .fill = colour, .uses = U::None};
}

constexpr KvSpecialLayer kFace = {.filled = true};

const KvSpecialLayer kSimpleOutline[] = {
    SpreadBand(KvPSFillBlack, 4),
    SpreadBand(KvPSFillWhite, 2),
    kFace,
};

const KvSpecialLayer kContoured[] = {
    {.width = 6, .lightness = 0.3f},
    {.width = 3, .lightness = 0.6f},
    kFace,
};

const KvSpecialLayer kTobrel[] = {
    Ring(KvPSFillBlack, 10),
    Ring(KvPSFillWhite, 8),
    Ring(KvPSFillBlack, 6),
    Ring(KvPSFillWhite, 4),
    Ring(KvPSFillBlack, 2),
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .uses = U::None},
};

// Spreads step by 2, so the five bands are equally wide.
const KvSpecialLayer kRainbow[] = {
    SpreadBand(KvPSFillNavy, 10),
    SpreadBand(KvPSFillRed, 8),
    SpreadBand(KvPSFillYellow, 6),
    SpreadBand(KvPSFillLightGreen, 4),
    SpreadBand(KvPSFillLightBlue, 2),
    kFace,
};

// Colour 1 brightening in equal steps from the outermost band in, round white letters.
const KvSpecialLayer kQuenmira[] = {
    {.filled = true, .lightness = 0.25f, .spread = 8},
    {.filled = true, .lightness = 0.5f, .spread = 6},
    {.filled = true, .lightness = 0.75f, .spread = 4},
    {.filled = true, .spread = 2},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .uses = U::None},
};

// A soft grey halo under Plastic's shaded rim, face and bright edge line.
std::array<KvSpecialLayer, 5> EtchedPlastic()
{
    std::array<KvSpecialLayer, 5> layers = {{
        {.width = 6, .paint = P::ColourFill, .fill = KvPSFillGrey, .spread = 1, .blur = 5, .uses = U::None},
    }};
    for (size_t i = 0; i < kSpecialPlasticLayers.size(); ++i)
        layers[i + 1] = kSpecialPlasticLayers[i];
    return layers;
}

}  // namespace

KV_SPECIAL_A_DEFINE(SimpleOutline, "SimpleOutline", 1249, kSimpleOutline)
KV_SPECIAL_A_DEFINE(Contoured, "Contoured", 1250, kContoured)
KV_SPECIAL_A_DEFINE(Tobrel, "Tobrel", 1252, kTobrel)
KV_SPECIAL_A_DEFINE(Rainbow, "Rainbow", 1253, kRainbow)
KV_SPECIAL_A_DEFINE(Quenmira, "Quenmira", 1251, kQuenmira)
KV_SPECIAL_A_DEFINE(EtchedPlastic, "EtchedPlastic", 1256, EtchedPlastic())
