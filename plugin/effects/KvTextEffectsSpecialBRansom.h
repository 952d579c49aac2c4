// Ransom and pen outline effects: letters jumbled like cut-out letters by a random letter
// callback; outlines drawn with a dotted, dashed or blobby pen, alone or over a face; and dotted
// outlines in cyan, magenta and yellow out of register under one in colour 1.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(Ransom);
KV_DECLARE_TEXT_EFFECT(RansomOutline);
KV_DECLARE_TEXT_EFFECT(RansomNormalised);
KV_DECLARE_TEXT_EFFECT(OutlineDot);
KV_DECLARE_TEXT_EFFECT(OutlineDash);
KV_DECLARE_TEXT_EFFECT(OutlineBlobby);
KV_DECLARE_TEXT_EFFECT(OutlineDotFill);
KV_DECLARE_TEXT_EFFECT(OutlineDashFill);
KV_DECLARE_TEXT_EFFECT(PrintError);

