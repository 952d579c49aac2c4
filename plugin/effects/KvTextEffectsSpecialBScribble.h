// Scribble, sketch and wave effects: colour 1 seen through a large stretched stroke pattern on the
// glyphs or on a border; thin jittered colour 2 outlines under a filled scribble; and a shaded
// colour 1 with white waves over it.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(Scribble1);
KV_SPECIAL_B_EFFECT(Scribble2);
KV_SPECIAL_B_EFFECT(Scribble2Random);
KV_SPECIAL_B_EFFECT(Scribble2Outline);
KV_SPECIAL_B_EFFECT(Scribble3);
KV_SPECIAL_B_EFFECT(Scribble3Outline);
KV_SPECIAL_B_EFFECT(Scribble4);
KV_SPECIAL_B_EFFECT(Scribble5);
KV_SPECIAL_B_EFFECT(Scribble5Outline);
KV_SPECIAL_B_EFFECT(ScribbleSketch1);
KV_SPECIAL_B_EFFECT(ScribbleSketch2);
KV_SPECIAL_B_EFFECT(ScribbleSketch3);
KV_SPECIAL_B_EFFECT(Waves);
