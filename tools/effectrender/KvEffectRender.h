// One effect over a headline through the layer manager, as the dialog's preview composes it, for
// the programs that draw pictures from the effects at build time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/headline/KvPSTextItem.h"

// The composed picture of w x h with straight alpha, 0xAARRGGBB, rows top first; empty when the
// layer manager made no surface.
std::vector<uint32_t> KvRenderEffectPixels(KvPSTransformedPolygonGroup* headline, KvPSTextEffect* prototype, LONG w,
                                           LONG h, COLORREF primary, COLORREF secondary);

// A fresh copy of the catalogue's effect of that display name; null when there is none.
std::unique_ptr<KvPSTextEffect> KvMakeCatalogueEffect(const char* name);
