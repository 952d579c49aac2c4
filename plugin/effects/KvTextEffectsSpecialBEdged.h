// Edged and rough-edge effects: a metal or wood border over a black copy of it moved by one unit,
// above a colour 1 or wooden face; and two borders of one rough pen under the face, so the pen's
// shape roughens the silhouette.
#pragma once

#include "KvTextEffectsSpecialBRecipe.h"

KV_DECLARE_TEXT_EFFECT(XMen);
KV_DECLARE_TEXT_EFFECT(XMenWooden);
KV_DECLARE_TEXT_EFFECT(XMenWoodenSteel);
KV_DECLARE_TEXT_EFFECT(BlobbyEdge);
KV_DECLARE_TEXT_EFFECT(Edgy1);
KV_DECLARE_TEXT_EFFECT(Edgy2);
KV_DECLARE_TEXT_EFFECT(Furry1);
KV_DECLARE_TEXT_EFFECT(Furry2);
