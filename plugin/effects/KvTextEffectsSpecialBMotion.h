// Motion effects: layers whose letters are slanted, fanned, stretched or trailed by letter
// callbacks, under or beside the headline as it stands.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(Racer);
KV_TEXT_EFFECT_CLASS(Twister);
KV_TEXT_EFFECT_CLASS(Echo);
KV_TEXT_EFFECT_CLASS(InMotion);
