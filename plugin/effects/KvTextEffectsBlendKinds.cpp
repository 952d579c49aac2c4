#include "KvTextEffectsBlendKinds.h"

#include <span>

namespace {

const KvBlendKindInfo kKinds[KvBlendKindCount] = {
    // suffix                 category key        layers
    {"BlendFlat",           "Blend",           1},
    {"BlendFlatOutline",    "BlendLined",      2},
    {"BlendOutline",        "BlendOutline",    1},
    {"BlendFlatDuo",        "BlendDuo",        2},
    {"BlendFlatOutlineDuo", "BlendDuoLined",   3},
    {"BlendOutlineDuo",     "BlendDuoOutline", 2},
};

// The thin outline drawn over a flat pattern layer, and the band that outline kinds paint.
constexpr float kLineWidth = 3.0f;
constexpr float kBandWidth = 6.0f;

// The kinds' recipes, bottom layer first; the pattern layers show colour 1 through the kind's
// pattern, whose placement the family chooses.
constexpr KvLayerRecipe kFlatPattern = {.filled = true, .blendId = KvFamilyBitmap};
constexpr KvLayerRecipe kFlatUnderlay = {.filled = true, .paint = KvLayerPaint::Colour2};
constexpr KvLayerRecipe kLine = {.width = kLineWidth, .paint = KvLayerPaint::Colour2};
constexpr KvLayerRecipe kBandPattern = {.width = kBandWidth, .blendId = KvFamilyBitmap};
constexpr KvLayerRecipe kBandUnderlay = {.width = kBandWidth, .paint = KvLayerPaint::Colour2};

struct Recipe {
    int count;
    KvLayerRecipe layers[3];
};

const Recipe kRecipes[KvBlendKindCount] = {
    {1, {kFlatPattern}},
    {2, {kFlatPattern, kLine}},
    {1, {kBandPattern}},
    {2, {kFlatUnderlay, kFlatPattern}},
    {3, {kFlatUnderlay, kFlatPattern, kLine}},
    {2, {kBandUnderlay, kBandPattern}},
};

}  // namespace

const KvBlendKindInfo& KvGetBlendKindInfo(KvBlendKind kind)
{
    return kKinds[static_cast<int>(kind)];
}

void KvAppendBlendKindLayers(KvPSTextEffect& effect, KvBlendKind kind, LONG blendId, bool tile)
{
    const Recipe& recipe = kRecipes[static_cast<int>(kind)];
    KvLayerRecipe rows[3];
    for (int i = 0; i < recipe.count; ++i) {
        rows[i] = recipe.layers[i];
        if (rows[i].blendId)
            rows[i].blendTile = tile;
    }
    KvAppendLayers(effect, std::span<const KvLayerRecipe>(rows, static_cast<size_t>(recipe.count)), blendId);
}
