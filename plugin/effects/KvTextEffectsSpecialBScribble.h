// Scribble, sketch and wave effects: colour 1 seen through a large stretched stroke pattern on the
// glyphs or on a border; thin jittered colour 2 outlines under a filled scribble; and a shaded
// colour 1 with white waves over it.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(Scribble1);
KV_DECLARE_TEXT_EFFECT(Scribble2);
KV_DECLARE_TEXT_EFFECT(Scribble2Random);
KV_DECLARE_TEXT_EFFECT(Scribble2Outline);
KV_DECLARE_TEXT_EFFECT(Scribble3);
KV_DECLARE_TEXT_EFFECT(Scribble3Outline);
KV_DECLARE_TEXT_EFFECT(Scribble4);
KV_DECLARE_TEXT_EFFECT(Scribble5);
KV_DECLARE_TEXT_EFFECT(Scribble5Outline);
KV_DECLARE_TEXT_EFFECT(ScribbleSketch1);
KV_DECLARE_TEXT_EFFECT(ScribbleSketch2);
KV_DECLARE_TEXT_EFFECT(ScribbleSketch3);
KV_DECLARE_TEXT_EFFECT(Waves);
