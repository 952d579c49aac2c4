// Motif pen effects: footprints, nodules, dots, arrows, hearts, rhombi and stars stamped along the
// glyph outlines by named styles of the pen style library, alone or over a plain face. A name the
// library lacks falls back to its solid style when the layer's pen is built.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(HappyFeet);
KV_SPECIAL_B_EFFECT(Nodule);
KV_SPECIAL_B_EFFECT(AlternateDots);
KV_SPECIAL_B_EFFECT(Arrows1);
KV_SPECIAL_B_EFFECT(Arrows2);
KV_SPECIAL_B_EFFECT(Hearts);
KV_SPECIAL_B_EFFECT(CandyCane);
KV_SPECIAL_B_EFFECT(Stars);
KV_SPECIAL_B_EFFECT(StarsGalaxy);
KV_SPECIAL_B_EFFECT(StarsAndStripesThick);
KV_SPECIAL_B_EFFECT(StarsAndStripesThin);
