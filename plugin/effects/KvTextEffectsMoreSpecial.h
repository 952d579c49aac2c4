// Recipe rows for the special, pattern and motif effects: one KvLayerRecipe per layer, each field
// left at the descriptor's default where the table has a dash. An effect's Build appends its rows
// bottom layer first; the looped layers get their opacity from KvLoopOpacity.
#pragma once

#include <span>
#include <vector>

#include "plugin/effects/KvTextEffectCategories.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"
#include "plugin/headline/KvPSTextEffect.h"

// Opacity of layer i (1 to n, bottom first) of n repeated layers: trunc(192 / n x i) + 64, at most
// 255, so the lowest copy is the faintest and the top one opaque.
BYTE KvLoopOpacity(int i, int n);

// n thin (1.5) colour 2 outlines, each jumbled by KvPSLetterRandomJitter on its own and each more
// opaque than the one below (KvLoopOpacity); with patterns, the odd layers (1, 3, ...) are seen
// through oddBlend and the even ones through evenBlend, both stretched.
std::vector<KvLayerRecipe> KvJitteredOutlines(int n, LONG oddBlend = 0, LONG evenBlend = 0);
