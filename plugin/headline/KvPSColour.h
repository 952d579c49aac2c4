// The layers' colour adjustments over hue, lightness and saturation, with their truncation rules.
#pragma once

#include "KvImage/KvColourHLS.h"

COLORREF KvShiftHue(COLORREF colour, LONG degrees);
COLORREF KvScaleSaturation(COLORREF colour, float factor);
COLORREF KvScaleLightness(COLORREF colour, float factor);

// The layers' colour adjustment: the hue shift, then the saturation factor, then the lightness
// factor, each only when it is not 0.
COLORREF KvPSAdjustColour(COLORREF colour, LONG hueShift, float saturation, float lightness);
