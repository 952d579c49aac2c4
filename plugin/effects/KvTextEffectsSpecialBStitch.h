// Stitch and patch effects: a row of stitches in colour 2 over a bordered colour 1 glyph, or a
// woven-cloth glyph sewn on with neat or messy stitches.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(StitchUp);
KV_TEXT_EFFECT_CLASS(StitchUpWaved);
KV_TEXT_EFFECT_CLASS(StitchUpCorded);
KV_TEXT_EFFECT_CLASS(StitchUpZulu);
KV_TEXT_EFFECT_CLASS(PatchUpGood);
KV_TEXT_EFFECT_CLASS(PatchUpBad);
