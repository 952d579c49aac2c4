// Edged and rough-edge effects: a metal or wood border over a black copy of it moved by one unit,
// above a colour 1 or wooden face; and two borders of one rough pen under the face, so the pen's
// shape roughens the silhouette.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_TEXT_EFFECT_CLASS(XMen);
KV_TEXT_EFFECT_CLASS(XMenWooden);
KV_TEXT_EFFECT_CLASS(XMenWoodenSteel);
KV_TEXT_EFFECT_CLASS(BlobbyEdge);
KV_TEXT_EFFECT_CLASS(Edgy1);
KV_TEXT_EFFECT_CLASS(Edgy2);
KV_TEXT_EFFECT_CLASS(Furry1);
KV_TEXT_EFFECT_CLASS(Furry2);
