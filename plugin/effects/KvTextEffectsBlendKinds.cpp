#include "KvTextEffectsBlendKinds.h"

#include <memory>

namespace {

const KvBlendKindInfo kKinds[KvBlendKindCount] = {
    // suffix                 category key        layers  thumbnail offset  kind picture
    {"BlendFlat",           "Blend",           1, 0, 1040},
    {"BlendFlatOutline",    "BlendLined",      2, 2, 1041},
    {"BlendOutline",        "BlendOutline",    1, 4, 1042},
    {"BlendFlatDuo",        "BlendDuo",        2, 1, 1048},
    {"BlendFlatOutlineDuo", "BlendDuoLined",   3, 3, 1049},
    {"BlendOutlineDuo",     "BlendDuoOutline", 2, 5, 1046},
};

// The thin outline drawn over a flat pattern layer, and the band that outline kinds paint.
constexpr float kLineWidth = 3.0f;
constexpr float kBandWidth = 6.0f;

enum class Paint { Colour1Pattern, Colour2 };

struct Layer {
    bool filled;
    float width;  // 0: no outline pen
    Paint paint;
};

// The kinds' recipes, bottom layer first.
const Layer kFlatPattern = {true, 0.0f, Paint::Colour1Pattern};
const Layer kFlatUnderlay = {true, 0.0f, Paint::Colour2};
const Layer kLine = {false, kLineWidth, Paint::Colour2};
const Layer kBandPattern = {false, kBandWidth, Paint::Colour1Pattern};
const Layer kBandUnderlay = {false, kBandWidth, Paint::Colour2};

struct Recipe {
    int count;
    Layer layers[3];
};

const Recipe kRecipes[KvBlendKindCount] = {
    {1, {kFlatPattern}},
    {2, {kFlatPattern, kLine}},
    {1, {kBandPattern}},
    {2, {kFlatUnderlay, kFlatPattern}},
    {3, {kFlatUnderlay, kFlatPattern, kLine}},
    {2, {kBandUnderlay, kBandPattern}},
};

void AppendLayer(KvPSTextEffect& effect, const Layer& layer, LONG blendId, bool tile)
{
    auto descriptor = std::make_unique<KvPSLayerDescriptor>();
    descriptor->SetFilled(layer.filled);
    if (layer.width != 0.0f)
        descriptor->SetWidth(layer.width);
    if (layer.paint == Paint::Colour2) {
        descriptor->SetPrimaryFirst(false);
        descriptor->SetUsesColour1(false);
        descriptor->SetUsesColour2(true);
    } else {
        descriptor->SetBlend(blendId, tile, false);
    }
    effect.AddDescriptor(descriptor.get());
    descriptor.release();
}

}  // namespace

const KvBlendKindInfo& KvGetBlendKindInfo(KvBlendKind kind)
{
    return kKinds[static_cast<int>(kind)];
}

void KvAppendBlendKindLayers(KvPSTextEffect& effect, KvBlendKind kind, LONG blendId, bool tile)
{
    const Recipe& recipe = kRecipes[static_cast<int>(kind)];
    for (int i = 0; i < recipe.count; ++i)
        AppendLayer(effect, recipe.layers[i], blendId, tile);
}
