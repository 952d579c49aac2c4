// The layers that the fixed effect recipes are made of. A recipe is a short list of these
// records, bottom layer first; KvAppendTextEffectLayers turns each into a descriptor through the
// descriptor's setters and appends it to the effect. What a record leaves at its default value
// the descriptor keeps at its own default.
#pragma once

#include <initializer_list>

#include "plugin/headline/KvPSLayerDescriptor.h"

class KvPSTextEffect;

// Which fill object a layer gets from its recipe (the descriptor makes a plain colour fill of
// its own when it has none).
enum class KvTextEffectFill : BYTE {
    None,
    LinearGradient,  // a new linear graduated fill at the record's angle, stops left to the callback
    PlainColour,     // a new colour fill with nothing set, coloured by the callback
};

struct KvTextEffectLayer {
    bool filled = false;
    float width = 0.0f;  // pen width in headline units; 0 means no outline pen
    KvTextEffectFill fill = KvTextEffectFill::None;
    WORD gradientAngle = 0;  // whole degrees, for LinearGradient
    KvPSLayerFillCallback fillCallback = nullptr;
    LONG textureId = 0;  // relief texture; 0 for none
    bool textureTile = false;
    LONG textureDepth = 0;  // depth times ten
    LONG blendId = 0;  // blend pattern; 0 for none
    bool blendTile = false;
    bool blendInvert = false;
    bool swapped = false;     // the layer takes colour 2 as its first colour
    bool colour1Off = false;  // the layer does not depend on colour 1
    bool colour2On = false;   // the layer depends on colour 2
    float lightness = 0.0f;   // factor on the adjusted colours' lightness; 0 leaves it
    bool glow = false;
    LONG glowSpread = 0;
    LONG glowBlur = 0;
    LONG glowStrength = 255;
    KvPSLetterCallback letterCallback = nullptr;
};

// Appends one descriptor per record, in order. An exception (no memory) leaves the descriptors
// appended so far with the effect, whose destructor deletes them.
void KvAppendTextEffectLayers(KvPSTextEffect& effect, std::initializer_list<KvTextEffectLayer> layers);

// A linear graduated fill at the angle, seen as a fill; empty when the graphics library cannot
// make one (the layer then gets neither fill nor fill callback and paints its plain colour).
KvInterfacePtr<IKvGfxFill> KvMakeLinearGradientFill(WORD angle);
// A colour fill with nothing set, seen as a fill; empty when none can be made.
KvInterfacePtr<IKvGfxFill> KvMakePlainColourFill();

// The layer shapes shared by the relief-texture families (T is the texture's bitmap id). Every
// texture is tiled with depth 1.0.
KvTextEffectLayer KvTexturedFace(LONG texture);
KvTextEffectLayer KvTexturedRim(LONG texture);
KvTextEffectLayer KvGraduatedFace(LONG texture);
KvTextEffectLayer KvBevelRim(LONG texture);
KvTextEffectLayer KvEdgeRim(LONG texture);
KvTextEffectLayer KvGildedRim();
KvTextEffectLayer KvSecondColourRim();
KvTextEffectLayer KvSecondColourFace();
KvTextEffectLayer KvSecondColourWideRim();
// The user's custom image as the blend pattern, tiled, not inverted.
KvTextEffectLayer KvBlendFace();
KvTextEffectLayer KvBlendRim();
