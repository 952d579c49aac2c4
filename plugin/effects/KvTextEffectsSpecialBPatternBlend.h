// Pattern blend effects: white mist over the text through drifting wisps and a fade, a cow-hide
// face, and flowers in colour 2 over a face in colour 1 at three sizes.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(Mist);
KV_DECLARE_TEXT_EFFECT(Cow);
KV_DECLARE_TEXT_EFFECT(FloralLarge);
KV_DECLARE_TEXT_EFFECT(FloralMedium);
KV_DECLARE_TEXT_EFFECT(FloralSmall);
