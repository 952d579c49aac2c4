// Scratch and claw effects: a shaded colour 1 seen through a stretched scratch pattern, colour 1
// through one claw-slash design tiled at three scales, and black or white slashes over a colour 1
// face.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(Scratches1);
KV_TEXT_EFFECT_CLASS(Scratches2);
KV_TEXT_EFFECT_CLASS(ClawsLarge);
KV_TEXT_EFFECT_CLASS(ClawsMedium);
KV_TEXT_EFFECT_CLASS(ClawsSmall);
KV_TEXT_EFFECT_CLASS(ClawsMediumBlack);
KV_TEXT_EFFECT_CLASS(ClawsMediumWhite);
