// Motion effects: layers whose letters are slanted, fanned, stretched or trailed by letter
// callbacks, under or beside the headline as it stands.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(Racer);
KV_SPECIAL_B_EFFECT(Twister);
KV_SPECIAL_B_EFFECT(Echo);
KV_SPECIAL_B_EFFECT(InMotion);
