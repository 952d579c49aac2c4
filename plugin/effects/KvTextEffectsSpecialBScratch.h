// Scratch and claw effects: a shaded colour 1 seen through a stretched scratch pattern, colour 1
// through one claw-slash design tiled at three scales, and black or white slashes over a colour 1
// face.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(Scratches1);
KV_DECLARE_TEXT_EFFECT(Scratches2);
KV_DECLARE_TEXT_EFFECT(ClawsLarge);
KV_DECLARE_TEXT_EFFECT(ClawsMedium);
KV_DECLARE_TEXT_EFFECT(ClawsSmall);
KV_DECLARE_TEXT_EFFECT(ClawsMediumBlack);
KV_DECLARE_TEXT_EFFECT(ClawsMediumWhite);
