// Scribble, sketch and wave effects: colour 1 seen through a large stretched stroke pattern on the
// glyphs or on a border; thin jittered colour 2 outlines under a filled scribble; and a shaded
// colour 1 with white waves over it.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(Scribble1);
KV_TEXT_EFFECT_CLASS(Scribble2);
KV_TEXT_EFFECT_CLASS(Scribble2Random);
KV_TEXT_EFFECT_CLASS(Scribble2Outline);
KV_TEXT_EFFECT_CLASS(Scribble3);
KV_TEXT_EFFECT_CLASS(Scribble3Outline);
KV_TEXT_EFFECT_CLASS(Scribble4);
KV_TEXT_EFFECT_CLASS(Scribble5);
KV_TEXT_EFFECT_CLASS(Scribble5Outline);
KV_TEXT_EFFECT_CLASS(ScribbleSketch1);
KV_TEXT_EFFECT_CLASS(ScribbleSketch2);
KV_TEXT_EFFECT_CLASS(ScribbleSketch3);
KV_TEXT_EFFECT_CLASS(Waves);
