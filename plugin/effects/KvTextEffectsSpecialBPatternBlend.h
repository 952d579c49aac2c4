// Pattern blend effects: white mist over the text through drifting wisps and a fade, a cow-hide
// face, and flowers in colour 2 over a face in colour 1 at three sizes.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(Mist);
KV_SPECIAL_B_EFFECT(Cow);
KV_SPECIAL_B_EFFECT(FloralLarge);
KV_SPECIAL_B_EFFECT(FloralMedium);
KV_SPECIAL_B_EFFECT(FloralSmall);
