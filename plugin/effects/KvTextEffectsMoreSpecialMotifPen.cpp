// Motif pen effects: footprints, nodules, dots, arrows, hearts, rhombi and stars stamped along the
// glyph outlines by named styles of the pen style library, alone or over a plain face. A name the
// library lacks falls back to its solid style when the layer's pen is built.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;

constexpr KvLayerRecipe kFace = {.filled = true};

std::vector<KvLayerRecipe> MotifBorderOverFace(float width, const char* style)
{
    return {kFace, {.width = width, .penStyle = style, .paint = Colour2}};
}

std::vector<KvLayerRecipe> MotifBorder(const char* style) { return {{.width = 7.5f, .penStyle = style}}; }

constexpr KvLayerRecipe kNodule[] = {
    kFace, {.width = 8.0f, .penStyle = "Nodule", .filled = true, .paint = Colour2}};

constexpr KvLayerRecipe kAlternateDots[] = {
    {.width = 7.5f, .penStyle = "DottedAlt1"},
    {.width = 7.5f, .penStyle = "DottedAlt2", .paint = Colour2},
};

// Red below, white rhombi at twice the width above; both filled as well as stroked.
constexpr KvLayerRecipe kCandyCane[] = {
    {.width = 9.0f, .filled = true, .paint = ColourFill, .fillCallback = KvPSFillRed},
    {.width = 18.0f, .penStyle = "Rhombus", .filled = true, .paint = ColourFill, .fillCallback = KvPSFillWhite},
};

// Hard-edged white and red stripes under a navy outline and a white star outline.
std::vector<KvLayerRecipe> Spangle(KvPSLayerFillCallback stripes)
{
    return {
        {.filled = true, .paint = LinearGradient, .angle = 0, .fillCallback = stripes},
        {.width = 7.5f, .paint = ColourFill, .fillCallback = KvPSFillNavy},
        {.width = 7.5f, .penStyle = "Star5", .paint = ColourFill, .fillCallback = KvPSFillWhite},
    };
}

// Star borders growing wider, lighter and more opaque from layer to layer, the two star styles
// by turns.
std::vector<KvLayerRecipe> Stars()
{
    constexpr int n = 4;
    std::vector<KvLayerRecipe> rows;
    for (int i = 1; i <= n; ++i) {
        rows.push_back({.width = (0.5f * i + 5.0f) * 1.5f, .penStyle = i % 2 ? "Star5Alt1" : "Star5Alt2",
                        .lightness = 1.0f / n * i + 0.5f, .opacity = KvLoopOpacity(i, n)});
    }
    return rows;
}

// Three galaxy borders, each layer tilting its letters on its own, so the borders do not line up.
std::vector<KvLayerRecipe> Galaxy()
{
    constexpr int n = 3;
    std::vector<KvLayerRecipe> rows;
    for (int i = 1; i <= n; ++i) {
        rows.push_back({.width = 3.0f * i, .penStyle = "Galaxy", .opacity = KvLoopOpacity(i, n),
                        .letters = KvPSLetterRandomTilt});
    }
    return rows;
}

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(HappyFeet, MotifBorderOverFace(15.0f, "Footprints"))
KV_DEFINE_TEXT_EFFECT_ROWS(Nodule, kNodule)
KV_DEFINE_TEXT_EFFECT_ROWS(AlternateDots, kAlternateDots)
KV_DEFINE_TEXT_EFFECT_ROWS(Arrows1, MotifBorderOverFace(7.5f, "Arrow01"))
KV_DEFINE_TEXT_EFFECT_ROWS(Arrows2, MotifBorder("Arrow02"))
KV_DEFINE_TEXT_EFFECT_ROWS(Hearts, MotifBorder("Heart"))
KV_DEFINE_TEXT_EFFECT_ROWS(CandyCane, kCandyCane)
KV_DEFINE_TEXT_EFFECT_ROWS(Stars, Stars())
KV_DEFINE_TEXT_EFFECT_ROWS(StarsGalaxy, Galaxy())
KV_DEFINE_TEXT_EFFECT_ROWS(StarsAndStripesThick, Spangle(KvPSFillStripesThickRamp))
KV_DEFINE_TEXT_EFFECT_ROWS(StarsAndStripesThin, Spangle(KvPSFillStripesThinRamp))
