// Layers shaped by blend patterns: crystal facets over a pale ramp, a misregistered print, a
// comic-book halftone and a green monitor's scan lines.
#include "KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"

namespace {

using P = KvLayerPaint;

constexpr LONG kSmallSpots = 1132;    // 84 x 60, tiled
constexpr LONG kDarkStreaks = 1208;
constexpr LONG kFacets = 1241;        // 44 x 32, tiled
constexpr LONG kWisps = 1243;
constexpr LONG kMonitorLines = 1118;  // seventeen light lines on black
constexpr LONG kMonitorGaps = 1247;   // the negative of 1118: the black layer fills the gaps

const KvLayerRecipe kCrystal[] = {
    {.filled = true, .paint = P::LinearGradient, .angle = 145, .fillCallback = KvPSFillCrystalRamp,
     .blendId = kDarkStreaks},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillWhite, .blendId = kFacets, .blendTile = true},
};

// The face stays put, the dots move back by 2 and the colour-2 outline right by 1.
const KvLayerRecipe kMisprint[] = {
    {.filled = true},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kSmallSpots, .blendTile = true,
     .letters = KvPSLetterShiftBack2},
    {.width = 1.5f, .paint = P::Colour2, .blendId = kWisps, .letters = KvPSLetterNudgeRight},
};

const KvLayerRecipe kComicBook[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .glowSpread = 2},
    {.filled = true},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kSmallSpots, .blendTile = true},
};

// Both masks stretch, so the lines cross the layer's height the same number of times at any size.
const KvLayerRecipe kGreenMonitor[] = {
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillBlack, .blendId = kMonitorGaps},
    {.filled = true, .paint = P::ColourFill, .fillCallback = KvPSFillGreen, .blendId = kMonitorLines},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Crystal, kCrystal)
KV_DEFINE_TEXT_EFFECT_ROWS(Misprint, kMisprint)
KV_DEFINE_TEXT_EFFECT_ROWS(ComicBook, kComicBook)
KV_DEFINE_TEXT_EFFECT_ROWS(GreenMonitor, kGreenMonitor)
