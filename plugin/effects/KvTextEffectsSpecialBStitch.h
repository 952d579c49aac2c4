// Stitch and patch effects: a row of stitches in colour 2 over a bordered colour 1 glyph, or a
// woven-cloth glyph sewn on with neat or messy stitches.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(StitchUp);
KV_DECLARE_TEXT_EFFECT(StitchUpWaved);
KV_DECLARE_TEXT_EFFECT(StitchUpCorded);
KV_DECLARE_TEXT_EFFECT(StitchUpZulu);
KV_DECLARE_TEXT_EFFECT(PatchUpGood);
KV_DECLARE_TEXT_EFFECT(PatchUpBad);
