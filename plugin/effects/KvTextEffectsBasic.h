// The basic effects: the headline's own outlines in solid colours, linear gradients, lightness
// changes and glow, two of them with the user's custom image as blend pattern.
#pragma once

#include "plugin/effects/KvTextEffectCategories.h"

// The family's members, which its tests walk; their names and thumbnails stand in the catalogue.
#define KV_BASIC_EFFECTS(X) \
    X(Plain) X(Outline) X(Neon) X(Bevelled) X(Pipe) X(PipeFilled) X(PlainGradient) X(FlaredText) \
    X(AlphaFlaredText) X(AlphaGlowText)
