// Pattern blend effects: white mist over the text through drifting wisps and a fade, a cow-hide
// face, and flowers in colour 2 over a face in colour 1 at three sizes.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(Mist);
KV_TEXT_EFFECT_CLASS(Cow);
KV_TEXT_EFFECT_CLASS(FloralLarge);
KV_TEXT_EFFECT_CLASS(FloralMedium);
KV_TEXT_EFFECT_CLASS(FloralSmall);
