// The marble and custom-image effects: the marble relief texture and the user's custom image as
// relief texture, in eight kinds each, and the custom image as blend pattern in six kinds.
// MarbleGradient, MarbleGradientOutline and MarbleBevelledEdge are offered by no category.
#pragma once

#include "plugin/effects/KvTextEffectCategories.h"

// The family's members, which its tests walk; their names and thumbnails stand in the catalogue.
#define KV_MARBLE_EFFECTS(X)                                                                   \
    X(MarbleFlat) X(MarbleFlatOutline) X(MarbleOutline) X(MarbleGradient) X(MarbleGradientOutline) \
    X(MarbleBevel) X(MarbleBevelledEdge) X(MarbleBevelledGilded)                               \
    X(CustomTextureFlat) X(CustomTextureFlatOutline) X(CustomTextureOutline) X(CustomTextureBevel) \
    X(CustomTextureBevelledEdge) X(CustomTextureBevelledGilded) X(CustomTextureGradient)       \
    X(CustomTextureGradientOutline)                                                            \
    X(CustomBlendFlat) X(CustomBlendFlatOutline) X(CustomBlendOutline) X(CustomBlendFlatDuo)   \
    X(CustomBlendFlatOutlineDuo) X(CustomBlendOutlineDuo)

// The marble relief texture.
constexpr LONG KvMarbleTextureId = 1018;
