// Scratch and claw effects: a shaded colour 1 seen through a stretched scratch pattern, colour 1
// through one claw-slash design tiled at three scales, and black or white slashes over a colour 1
// face.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(Scratches1);
KV_SPECIAL_B_EFFECT(Scratches2);
KV_SPECIAL_B_EFFECT(ClawsLarge);
KV_SPECIAL_B_EFFECT(ClawsMedium);
KV_SPECIAL_B_EFFECT(ClawsSmall);
KV_SPECIAL_B_EFFECT(ClawsMediumBlack);
KV_SPECIAL_B_EFFECT(ClawsMediumWhite);
