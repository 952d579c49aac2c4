// The six blend kinds: the fixed layer arrangements in which a grey pattern bitmap meets the
// user's two colours. One layer paints colour 1 through the pattern (light pattern shows colour 1,
// dark lets what lies beneath show); the others are plain colour-2 layers: a thin outline on top,
// an underlay of the same shape, or both. The blend families, the pattern families and the
// custom-image blends all build their members from these recipes, so a kind is told only here.
#pragma once

#include "plugin/effects/KvTextEffectLayers.h"
#include "plugin/headline/KvPSTextEffect.h"

// Named by the class-name suffix the kind gives its members, in the order of the blend tables.
enum class KvBlendKind {
    BlendFlat,
    BlendFlatOutline,
    BlendOutline,
    BlendFlatDuo,
    BlendFlatOutlineDuo,
    BlendOutlineDuo,
};

constexpr int KvBlendKindCount = 6;

struct KvBlendKindInfo {
    const char* suffix;       // the end of every member's class and display name
    const char* categoryKey;  // the catalogue table that files the kind's members
    int layerCount;
};

const KvBlendKindInfo& KvGetBlendKindInfo(KvBlendKind kind);

// Appends the kind's layers to the effect, bottom first: the pattern layer takes blendId, tiled
// or stretched over the layer. Allocation failure throws std::bad_alloc; what was appended stays
// owned by the effect, so its destructor frees it.
void KvAppendBlendKindLayers(KvPSTextEffect& effect, KvBlendKind kind, LONG blendId, bool tile);
