/*
 * Composes each effect from shared layer shapes, listed from the bottom up, so a rim named after a
 * face is drawn over it. The texture shapes take a bitmap id, which lets the marble and
 * custom-image sets use the same shapes; apart from the bevel, their matching kinds also stack
 * them in the same order. The blend shapes take no id. CustomBlendFlatOutlineDuo, for example,
 * lays down a colour 2 face, then the image as pattern, then a colour 2 rim.
 */
#include "plugin/effects/KvTextEffectsMarble.h"

namespace {
// Passed to every shape of one effect, so that its face and rim carry the same relief.
constexpr LONG kMarble = KvMarbleTextureId;
// Serves here only as relief texture; the CustomBlend effects get the image through KvBlendFace
// and KvBlendRim.
constexpr LONG kCustom = KvPSCustomImageId;
}  // namespace

// Recipes, bottom layer first.
KV_DEFINE_TEXT_EFFECT(MarbleFlat, KvTexturedFace(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleFlatOutline, KvTexturedFace(kMarble), KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(MarbleOutline, KvTexturedRim(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleGradient, KvGraduatedFace(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleGradientOutline, KvGraduatedFace(kMarble),
                      KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(MarbleBevel, KvBevelRim(kMarble), KvGraduatedFace(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleBevelledEdge, KvTexturedFace(kMarble), KvEdgeRim(kMarble))
KV_DEFINE_TEXT_EFFECT(MarbleBevelledGilded, KvBevelRim(kMarble),
                      KvGraduatedFace(kMarble), KvGildedRim())

KV_DEFINE_TEXT_EFFECT(CustomTextureFlat, KvTexturedFace(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureFlatOutline, KvTexturedFace(kCustom),
                      KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(CustomTextureOutline, KvTexturedRim(kCustom))
// The one bevel whose rim lies over its face.
KV_DEFINE_TEXT_EFFECT(CustomTextureBevel, KvGraduatedFace(kCustom), KvBevelRim(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureBevelledEdge, KvTexturedFace(kCustom),
                      KvEdgeRim(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureBevelledGilded, KvBevelRim(kCustom),
                      KvGraduatedFace(kCustom), KvGildedRim())
KV_DEFINE_TEXT_EFFECT(CustomTextureGradient, KvGraduatedFace(kCustom))
KV_DEFINE_TEXT_EFFECT(CustomTextureGradientOutline, KvGraduatedFace(kCustom),
                      KvSecondColourRim())

KV_DEFINE_TEXT_EFFECT(CustomBlendFlat, KvBlendFace())
KV_DEFINE_TEXT_EFFECT(CustomBlendFlatOutline, KvBlendFace(), KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(CustomBlendOutline, KvBlendRim())
KV_DEFINE_TEXT_EFFECT(CustomBlendFlatDuo, KvSecondColourFace(), KvBlendFace())
KV_DEFINE_TEXT_EFFECT(CustomBlendFlatOutlineDuo, KvSecondColourFace(),
                      KvBlendFace(), KvSecondColourRim())
KV_DEFINE_TEXT_EFFECT(CustomBlendOutlineDuo, KvSecondColourWideRim(), KvBlendRim())
