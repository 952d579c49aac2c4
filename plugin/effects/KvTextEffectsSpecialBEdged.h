// Edged and rough-edge effects: a metal or wood border over a black copy of it moved by one unit,
// above a colour 1 or wooden face; and two borders of one rough pen under the face, so the pen's
// shape roughens the silhouette.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_SPECIAL_B_EFFECT(XMen);
KV_SPECIAL_B_EFFECT(XMenWooden);
KV_SPECIAL_B_EFFECT(XMenWoodenSteel);
KV_SPECIAL_B_EFFECT(BlobbyEdge);
KV_SPECIAL_B_EFFECT(Edgy1);
KV_SPECIAL_B_EFFECT(Edgy2);
KV_SPECIAL_B_EFFECT(Furry1);
KV_SPECIAL_B_EFFECT(Furry2);
