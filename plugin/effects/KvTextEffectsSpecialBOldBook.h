// Old book effects: lettering on a cloth cover, a face shaded in colour 1 with a mottled grain,
// alone, with a gold edge, or with three stacked outlines that shade a rolled rim.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(OldBookFlat);
KV_TEXT_EFFECT_CLASS(OldBookEmbossed);
KV_TEXT_EFFECT_CLASS(OldBookRolled);
