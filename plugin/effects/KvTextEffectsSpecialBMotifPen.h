// Motif pen effects: footprints, nodules, dots, arrows, hearts, rhombi and stars stamped along the
// glyph outlines by named styles of the pen style library, alone or over a plain face. A name the
// library lacks falls back to its solid style when the layer's pen is built.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(HappyFeet);
KV_DECLARE_TEXT_EFFECT(Nodule);
KV_DECLARE_TEXT_EFFECT(AlternateDots);
KV_DECLARE_TEXT_EFFECT(Arrows1);
KV_DECLARE_TEXT_EFFECT(Arrows2);
KV_DECLARE_TEXT_EFFECT(Hearts);
KV_DECLARE_TEXT_EFFECT(CandyCane);
KV_DECLARE_TEXT_EFFECT(Stars);
KV_DECLARE_TEXT_EFFECT(StarsGalaxy);
KV_DECLARE_TEXT_EFFECT(StarsAndStripesThick);
KV_DECLARE_TEXT_EFFECT(StarsAndStripesThin);
