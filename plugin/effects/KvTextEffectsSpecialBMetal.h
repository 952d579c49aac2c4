// Metal effects: the steel plate, and the brushed steel and brass faces and bevels whose grain is
// a tiled relief under fixed metal ramps, some with a stretched scratch pattern on top. The user's
// colours never reach the metal.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(SteelPlate);
KV_SPECIAL_B_EFFECT(BraxSteelFlat);
KV_SPECIAL_B_EFFECT(BraxSteelFlatScratchedBlack);
KV_SPECIAL_B_EFFECT(BraxSteelFlatScratchedWhite);
KV_SPECIAL_B_EFFECT(BraxSteelBevel);
KV_SPECIAL_B_EFFECT(BraxSteelScratchedBevel);
KV_SPECIAL_B_EFFECT(BraxBrassFlat);
KV_SPECIAL_B_EFFECT(BraxBrassBevel);
