// Metal effects: the steel plate, and the brushed steel and brass faces and bevels whose grain is
// a tiled relief under fixed metal ramps, some with a stretched scratch pattern on top. The user's
// colours never reach the metal.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(SteelPlate);
KV_DECLARE_TEXT_EFFECT(BraxSteelFlat);
KV_DECLARE_TEXT_EFFECT(BraxSteelFlatScratchedBlack);
KV_DECLARE_TEXT_EFFECT(BraxSteelFlatScratchedWhite);
KV_DECLARE_TEXT_EFFECT(BraxSteelBevel);
KV_DECLARE_TEXT_EFFECT(BraxSteelScratchedBevel);
KV_DECLARE_TEXT_EFFECT(BraxBrassFlat);
KV_DECLARE_TEXT_EFFECT(BraxBrassBevel);
