/*
 * Defines sewn-looking effects: a colour 1 face with stitches in colour 2 drawn along the outline
 * by a pen.
 */
#include "KvTextEffectsSpecialBStitch.h"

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
    // The plain colour 1 border is as wide as the styled one, so the stitches run on a solid band.
    // The row keeps only the style pointer, so pass a literal.
    return {kFace, {.width = 7.5f}, {.width = 7.5f, .penStyle = style, .paint = Colour2}};
}

std::vector<KvLayerRecipe> Patch(const char* style)
{
    // Depth is held times ten, so 4 means 0.4. There is no plain band here: the stitches lie
    // straight on the cloth.
    return {{.filled = true, .textureId = kWovenCloth, .textureTile = true, .textureDepth = 4},
            {.width = 7.5f, .penStyle = style, .paint = Colour2}};
}

}  // namespace

KV_SPECIAL_B_DEFINE(StitchUp, 1391, "Stitch Up", kStitchUp)
KV_SPECIAL_B_DEFINE(StitchUpWaved, 1393, "Sewing Machine", StitchRow("Waved"))
KV_SPECIAL_B_DEFINE(StitchUpCorded, 1392, "StitchUp Corded", StitchRow("Rhombus"))
KV_SPECIAL_B_DEFINE(StitchUpZulu, 1394, "Zulu", StitchRow("Triangle"))
KV_SPECIAL_B_DEFINE(PatchUpGood, 1352, "Neat Patch Up", Patch("Stitches"))
KV_SPECIAL_B_DEFINE(PatchUpBad, 1351, "Messy Patch Up", Patch("BadStitches"))
