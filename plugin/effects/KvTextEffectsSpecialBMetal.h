// Metal effects: the steel plate, and the brushed steel and brass faces and bevels whose grain is
// a tiled relief under fixed metal ramps, some with a stretched scratch pattern on top. The user's
// colours never reach the metal.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(SteelPlate);
KV_TEXT_EFFECT_CLASS(BraxSteelFlat);
KV_TEXT_EFFECT_CLASS(BraxSteelFlatScratchedBlack);
KV_TEXT_EFFECT_CLASS(BraxSteelFlatScratchedWhite);
KV_TEXT_EFFECT_CLASS(BraxSteelBevel);
KV_TEXT_EFFECT_CLASS(BraxSteelScratchedBevel);
KV_TEXT_EFFECT_CLASS(BraxBrassFlat);
KV_TEXT_EFFECT_CLASS(BraxBrassBevel);
