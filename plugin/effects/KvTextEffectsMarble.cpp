#include "plugin/effects/KvTextEffectsMarble.h"

namespace {
constexpr LONG kMarble = KvMarbleTextureId;
constexpr LONG kCustom = KvPSCustomImageId;
}  // namespace

// Recipes, bottom layer first.
KV_DEFINE_TEXT_EFFECT(MarbleFlat, "MarbleFlat", 1021, KvTexturedFace(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleFlatOutline, "MarbleFlatOutline", 1021, KvTexturedFace(kMarble), KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(MarbleOutline, "MarbleOutline", 1021, KvTexturedRim(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleGradient, "MarbleGradient", 1021, KvGraduatedFace(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleGradientOutline, "MarbleGradientOutline", 1021, KvGraduatedFace(kMarble),
                      KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(MarbleBevel, "MarbleBevel", 1021, KvBevelRim(kMarble), KvGraduatedFace(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleBevelledEdge, "MarbleBevelledEdge", 1021, KvTexturedFace(kMarble), KvEdgeRim(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleBevelledGilded, "MarbleBevelledGilded", 1268, KvBevelRim(kMarble),
                      KvGraduatedFace(kMarble), KvGildedRim())

KV_DEFINE_TEXT_EFFECT(CustomTextureFlat, "CustomTextureFlat", 1044, KvTexturedFace(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureFlatOutline, "CustomTextureFlatOutline", 1045, KvTexturedFace(kCustom),
                      KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(CustomTextureOutline, "CustomTextureOutline", 1038, KvTexturedRim(kCustom))
// The one bevel whose rim lies over its face.
KV_DEFINE_TEXT_EFFECT(CustomTextureBevel, "CustomTextureBevel", 1043, KvGraduatedFace(kCustom), KvBevelRim(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureBevelledEdge, "CustomTextureBevelledEdge", 1462, KvTexturedFace(kCustom),
                      KvEdgeRim(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureBevelledGilded, "CustomTextureBevelledGilded", 1463, KvBevelRim(kCustom),
                      KvGraduatedFace(kCustom), KvGildedRim())
KV_DEFINE_TEXT_EFFECT(CustomTextureGradient, "CustomTextureGradient", 1460, KvGraduatedFace(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureGradientOutline, "CustomTextureGradientOutline", 1461, KvGraduatedFace(kCustom),
                      KvSecondColourRim())

KV_DEFINE_TEXT_EFFECT(CustomBlendFlat, "CustomBlendFlat", 1040, KvBlendFace())
KV_DEFINE_TEXT_EFFECT(CustomBlendFlatOutline, "CustomBlendFlatOutline", 1041, KvBlendFace(), KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(CustomBlendOutline, "CustomBlendOutline", 1042, KvBlendRim())
KV_DEFINE_TEXT_EFFECT(CustomBlendFlatDuo, "CustomBlendFlatDuo", 1048, KvSecondColourFace(), KvBlendFace())
KV_DEFINE_TEXT_EFFECT(CustomBlendFlatOutlineDuo, "CustomBlendFlatOutlineDuo", 1049, KvSecondColourFace(),
                      KvBlendFace(), KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(CustomBlendOutlineDuo, "CustomBlendOutlineDuo", 1046, KvSecondColourWideRim(), KvBlendRim())
