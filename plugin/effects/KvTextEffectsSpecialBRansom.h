// Ransom and pen outline effects: letters jumbled like cut-out letters by a random letter
// callback; outlines drawn with a dotted, dashed or blobby pen, alone or over a face; and dotted
// outlines in cyan, magenta and yellow out of register under one in colour 1.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(Ransom);
KV_TEXT_EFFECT_CLASS(RansomOutline);
KV_TEXT_EFFECT_CLASS(RansomNormalised);
KV_TEXT_EFFECT_CLASS(OutlineDot);
KV_TEXT_EFFECT_CLASS(OutlineDash);
KV_TEXT_EFFECT_CLASS(OutlineBlobby);
KV_TEXT_EFFECT_CLASS(OutlineDotFill);
KV_TEXT_EFFECT_CLASS(OutlineDashFill);
KV_TEXT_EFFECT_CLASS(PrintError);

