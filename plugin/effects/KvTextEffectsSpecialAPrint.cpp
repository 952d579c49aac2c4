// Layers shaped by blend patterns: crystal facets over a pale ramp, a misregistered print, a
// comic-book halftone and a green monitor's scan lines.
#include "KvTextEffectsSpecialA.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"

namespace {

using P = KvSpecialPaint;
using U = KvSpecialUses;

constexpr LONG kSmallSpots = 1132;    // 84 x 60, tiled
constexpr LONG kDarkStreaks = 1208;
constexpr LONG kFacets = 1241;        // 44 x 32, tiled
constexpr LONG kWisps = 1243;
constexpr LONG kMonitorLines = 1118;  // seventeen light lines on black
constexpr LONG kMonitorGaps = 1247;   // the negative of 1118: the black layer fills the gaps

const KvSpecialLayer kCrystal[] = {
    {.filled = true, .paint = P::Gradient, .angle = 145, .fill = KvPSFillCrystalRamp, .blendId = kDarkStreaks,
     .uses = U::None},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillWhite, .blendId = kFacets, .blendTile = true,
     .uses = U::None},
};

// The face stays put, the dots move back by 2 and the colour-2 outline right by 1.
const KvSpecialLayer kMisprint[] = {
    {.filled = true},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillBlack, .blendId = kSmallSpots, .blendTile = true,
     .letters = KvPSLetterShiftBack2, .uses = U::None},
    {.width = 1.5f, .paint = P::Colour2, .blendId = kWisps, .letters = KvPSLetterNudgeRight, .uses = U::Colour2},
};

const KvSpecialLayer kComicBook[] = {
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillBlack, .spread = 2, .uses = U::None},
    {.filled = true},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillBlack, .blendId = kSmallSpots, .blendTile = true,
     .uses = U::None},
};

// Both masks stretch, so the lines cross the layer's height the same number of times at any size.
const KvSpecialLayer kGreenMonitor[] = {
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillBlack, .blendId = kMonitorGaps, .uses = U::None},
    {.filled = true, .paint = P::ColourFill, .fill = KvPSFillGreen, .blendId = kMonitorLines, .uses = U::None},
};

}  // namespace

KV_SPECIAL_A_DEFINE(Crystal, "Crystal", 1245, kCrystal)
KV_SPECIAL_A_DEFINE(Misprint, "Misprint", 1244, kMisprint)
KV_SPECIAL_A_DEFINE(ComicBook, "ComicBook", 1246, kComicBook)
KV_SPECIAL_A_DEFINE(GreenMonitor, "GreenMonitor", 1248, kGreenMonitor)
