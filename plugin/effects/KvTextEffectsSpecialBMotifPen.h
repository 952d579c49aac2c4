// Motif pen effects: footprints, nodules, dots, arrows, hearts, rhombi and stars stamped along the
// glyph outlines by named styles of the pen style library, alone or over a plain face. A name the
// library lacks falls back to its solid style when the layer's pen is built.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(HappyFeet);
KV_TEXT_EFFECT_CLASS(Nodule);
KV_TEXT_EFFECT_CLASS(AlternateDots);
KV_TEXT_EFFECT_CLASS(Arrows1);
KV_TEXT_EFFECT_CLASS(Arrows2);
KV_TEXT_EFFECT_CLASS(Hearts);
KV_TEXT_EFFECT_CLASS(CandyCane);
KV_TEXT_EFFECT_CLASS(Stars);
KV_TEXT_EFFECT_CLASS(StarsGalaxy);
KV_TEXT_EFFECT_CLASS(StarsAndStripesThick);
KV_TEXT_EFFECT_CLASS(StarsAndStripesThin);
