/*
 * Builds the jumbled-letter and pen-outline effects as lists of recipe rows, bottom layer first.
 * Fixed lists are constexpr arrays, while lists that depend on a pen or on the looped outlines
 * come from small functions returning vectors. The definitions at the end tie each list to its
 * effect class.
 */
#include "KvTextEffectsSpecialBRansom.h"

namespace {

using enum KvLayerPaint;

constexpr KvLayerRecipe kFace = {.filled = true};
constexpr KvLayerRecipe kJumbledFace = {.filled = true, .letters = KvPSLetterRandomJitter};

constexpr KvLayerRecipe kRansom[] = {kJumbledFace};
// The outline runs its own jumble, so it does not sit on its letter's face.
constexpr KvLayerRecipe kRansomOutline[] = {
    kJumbledFace, {.width = 3.0f, .paint = Colour2, .letters = KvPSLetterRandomJitter}};

// The five jumbled outlines get opacities 102, 140, 179, 217 and 255 from the bottom up. The
// unjittered face and outline come last, so the readable letters lie on top.
std::vector<KvLayerRecipe> RansomNormalised()
{
    std::vector<KvLayerRecipe> rows = KvJitteredOutlines(5);
    rows.push_back(kFace);
    rows.push_back({.width = 1.5f, .paint = Colour2});
    return rows;
}

// The pens of the outline effects.
struct Pen {
    float width;
    // Must be non-zero: KvAppendLayers skips SetPenStyle for kind 0, and the parameter would be
    // dropped with it.
    LONG kind;
    float parameter;
};
constexpr Pen kDots = {3.0f, KvPenKindRoundNib, 6.0f};
constexpr Pen kDashes = {3.0f, KvPenKindSized, 6.0f};
constexpr Pen kBlobs = {10.5f, KvPenKindOffset, 3.0f};

std::vector<KvLayerRecipe> PenOutline(Pen pen)
{
    return {{.width = pen.width, .penKind = pen.kind, .penParameter = pen.parameter}};
}

std::vector<KvLayerRecipe> PenOutlineOverFace(Pen pen)
{
    // The outline takes colour 2 to stand out from the colour 1 face; PenOutline has no face and
    // stays in colour 1.
    return {kFace, {.width = pen.width, .penKind = pen.kind, .penParameter = pen.parameter, .paint = Colour2}};
}

// A dotted outline in one fixed ink, moved off the register of the top outline.
constexpr KvLayerRecipe Misregistered(KvPSLayerFillCallback ink, KvPSLetterCallback shift)
{
    // 192 of 255 is about three quarters opaque, so where dots overlap the ink below still shows.
    return {.width = kDots.width, .penKind = kDots.kind, .penParameter = kDots.parameter, .paint = ColourFill,
            .fillCallback = ink, .opacity = 192, .letters = shift};
}

// The last row has no letter callback and full opacity: it is the register the three inks are
// shifted from.
constexpr KvLayerRecipe kPrintError[] = {
    Misregistered(KvPSFillCyan, KvPSLetterMisregisterA),
    Misregistered(KvPSFillMagenta, KvPSLetterMisregisterB),
    Misregistered(KvPSFillYellow, KvPSLetterMisregisterC),
    {.width = kDots.width, .penKind = kDots.kind, .penParameter = kDots.parameter},
};

}  // namespace

// The title comes before the number here, the reverse of KV_SPECIAL_B_DEFINE.
KV_DEFINE_TEXT_EFFECT_ROWS(Ransom, "Ransom", 1301, kRansom)
KV_DEFINE_TEXT_EFFECT_ROWS(RansomOutline, "RansomOutline", 1302, kRansomOutline)
KV_DEFINE_TEXT_EFFECT_ROWS(RansomNormalised, "Ransom Normalised", 1464, RansomNormalised())
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDot, "Dot", 1383, PenOutline(kDots))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDash, "Dash", 1382, PenOutline(kDashes))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineBlobby, "Blobby", 1381, PenOutline(kBlobs))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDotFill, "Dot Fill", 1384, PenOutlineOverFace(kDots))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDashFill, "Dash Fill", 1385, PenOutlineOverFace(kDashes))
KV_DEFINE_TEXT_EFFECT_ROWS(PrintError, "Print Error", 1387, kPrintError)
