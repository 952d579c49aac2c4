// Stitch and patch effects: a row of stitches in colour 2 over a bordered colour 1 glyph, or a
// woven-cloth glyph sewn on with neat or messy stitches.
#include "KvTextEffectsMoreSpecial.h"

namespace {

using enum KvLayerPaint;

constexpr LONG kWovenCloth = 1350;
constexpr KvLayerRecipe kFace = {.filled = true};

// The one sister without a named style: a thin line of the sized pen kind.
constexpr KvLayerRecipe kStitchUp[] = {
    kFace,
    {.width = 4.5f},
    {.width = 1.5f, .penKind = KvPenKindSized, .penParameter = 4.5f, .paint = Colour2},
};

std::vector<KvLayerRecipe> StitchRow(const char* style)
{
    return {kFace, {.width = 7.5f}, {.width = 7.5f, .penStyle = style, .paint = Colour2}};
}

std::vector<KvLayerRecipe> Patch(const char* style)
{
    return {{.filled = true, .textureId = kWovenCloth, .textureTile = true, .textureDepth = 4},
            {.width = 7.5f, .penStyle = style, .paint = Colour2}};
}

}  // namespace

KV_DEFINE_TEXT_EFFECT_ROWS(StitchUp, kStitchUp)
KV_DEFINE_TEXT_EFFECT_ROWS(StitchUpWaved, StitchRow("Waved"))
KV_DEFINE_TEXT_EFFECT_ROWS(StitchUpCorded, StitchRow("Rhombus"))
KV_DEFINE_TEXT_EFFECT_ROWS(StitchUpZulu, StitchRow("Triangle"))
KV_DEFINE_TEXT_EFFECT_ROWS(PatchUpGood, Patch("Stitches"))
KV_DEFINE_TEXT_EFFECT_ROWS(PatchUpBad, Patch("BadStitches"))
