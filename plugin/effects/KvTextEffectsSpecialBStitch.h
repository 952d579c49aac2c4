// Stitch and patch effects: a row of stitches in colour 2 over a bordered colour 1 glyph, or a
// woven-cloth glyph sewn on with neat or messy stitches.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(StitchUp);
KV_SPECIAL_B_EFFECT(StitchUpWaved);
KV_SPECIAL_B_EFFECT(StitchUpCorded);
KV_SPECIAL_B_EFFECT(StitchUpZulu);
KV_SPECIAL_B_EFFECT(PatchUpGood);
KV_SPECIAL_B_EFFECT(PatchUpBad);
