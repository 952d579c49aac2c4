#include "plugin/effects/KvPSTextEffectCatalogue.h"

namespace {

const TextEffectCreator kSpecial[] = {nullptr};
const TextEffectCreator kMoreSpecial[] = {nullptr};
const TextEffectCreator kFlat[] = {nullptr};
const TextEffectCreator kLined[] = {nullptr};
const TextEffectCreator kOutline[] = {nullptr};
const TextEffectCreator kBevel[] = {nullptr};
const TextEffectCreator kBlend[] = {nullptr};
const TextEffectCreator kBlendLined[] = {nullptr};
const TextEffectCreator kBlendOutline[] = {nullptr};
const TextEffectCreator kBlendDuo[] = {nullptr};
const TextEffectCreator kBlendDuoLined[] = {nullptr};
const TextEffectCreator kBlendDuoOutline[] = {nullptr};
const TextEffectCreator kCustom[] = {nullptr};
const TextEffectCreator kMetallic[] = {nullptr};
const TextEffectCreator kWorking[] = {nullptr};

}  // namespace

const TextEffectCreator* const TextEffectCategoryTables[KvPSTextEffectCategoryCount] = {
    kSpecial,     kMoreSpecial,    kFlat,           kLined,    kOutline,
    kBevel,       kBlend,          kBlendLined,     kBlendOutline, kBlendDuo,
    kBlendDuoLined, kBlendDuoOutline, kCustom,      kMetallic, kWorking,
};

const char* const TextEffectCategoryKeys[KvPSTextEffectCategoryCount] = {
    "Special", "More Special", "Flat", "Lined", "Outline", "Bevel", "Blend", "BlendLined",
    "BlendOutline", "BlendDuo", "BlendDuoLined", "BlendDuoOutline", "Custom", "Metallic",
    "Working",
};
