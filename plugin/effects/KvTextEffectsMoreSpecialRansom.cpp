// Ransom and pen outline effects: letters jumbled like cut-out letters by a random letter
// callback; outlines drawn with a dotted, dashed or blobby pen, alone or over a face; and dotted
// outlines in cyan, magenta and yellow out of register under one in colour 1.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;

constexpr KvLayerRecipe kFace = {.filled = true};
constexpr KvLayerRecipe kJumbledFace = {.filled = true, .letters = KvPSLetterRandomJitter};

constexpr KvLayerRecipe kRansom[] = {kJumbledFace};
// The outline runs its own jumble, so it does not sit on its letter's face.
constexpr KvLayerRecipe kRansomOutline[] = {
    kJumbledFace, {.width = 3.0f, .paint = Colour2, .letters = KvPSLetterRandomJitter}};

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
    return {kFace, {.width = pen.width, .penKind = pen.kind, .penParameter = pen.parameter, .paint = Colour2}};
}

// A dotted outline in one fixed ink, moved off the register of the top outline.
constexpr KvLayerRecipe Misregistered(KvPSLayerFillCallback ink, KvPSLetterCallback shift)
{
    return {.width = kDots.width, .penKind = kDots.kind, .penParameter = kDots.parameter, .paint = ColourFill,
            .fillCallback = ink, .opacity = 192, .letters = shift};
}

constexpr KvLayerRecipe kPrintError[] = {
    Misregistered(KvPSFillCyan, KvPSLetterMisregisterA),
    Misregistered(KvPSFillMagenta, KvPSLetterMisregisterB),
    Misregistered(KvPSFillYellow, KvPSLetterMisregisterC),
    {.width = kDots.width, .penKind = kDots.kind, .penParameter = kDots.parameter},
};

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(Ransom, kRansom)
KV_DEFINE_TEXT_EFFECT_ROWS(RansomOutline, kRansomOutline)
KV_DEFINE_TEXT_EFFECT_ROWS(RansomNormalised, RansomNormalised())
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDot, PenOutline(kDots))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDash, PenOutline(kDashes))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineBlobby, PenOutline(kBlobs))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDotFill, PenOutlineOverFace(kDots))
KV_DEFINE_TEXT_EFFECT_ROWS(OutlineDashFill, PenOutlineOverFace(kDashes))
KV_DEFINE_TEXT_EFFECT_ROWS(PrintError, kPrintError)
