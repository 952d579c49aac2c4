// Motion effects: layers whose letters are slanted, fanned, stretched or trailed by letter
// callbacks, under or beside the headline as it stands.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(Racer);
KV_DECLARE_TEXT_EFFECT(Twister);
KV_DECLARE_TEXT_EFFECT(Echo);
KV_DECLARE_TEXT_EFFECT(InMotion);
