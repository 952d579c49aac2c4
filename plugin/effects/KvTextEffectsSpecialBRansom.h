// Ransom and pen outline effects: letters jumbled like cut-out letters by a random letter
// callback; outlines drawn with a dotted, dashed or blobby pen, alone or over a face; and dotted
// outlines in cyan, magenta and yellow out of register under one in colour 1.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(Ransom);
KV_SPECIAL_B_EFFECT(RansomOutline);
KV_SPECIAL_B_EFFECT(RansomNormalised);
KV_SPECIAL_B_EFFECT(OutlineDot);
KV_SPECIAL_B_EFFECT(OutlineDash);
KV_SPECIAL_B_EFFECT(OutlineBlobby);
KV_SPECIAL_B_EFFECT(OutlineDotFill);
KV_SPECIAL_B_EFFECT(OutlineDashFill);
KV_SPECIAL_B_EFFECT(PrintError);

