// Hue, lightness and saturation of COLORREF values (red in the low byte), with the truncation
// rules of the layers' colour adjustment and the lightness bands of the fill callbacks.
#pragma once

#include "platform/win32/KvWinTypes.h"

struct KvColourHLS {
    WORD hue = 0;  // whole degrees 0..359, KvHueUndefined for greys
    BYTE lightness = 0;
    BYTE saturation = 0;
};

constexpr WORD KvHueUndefined = 0xFFFF;

KvColourHLS RGBToHLS(COLORREF colour);
COLORREF HLSToRGB(KvColourHLS hls);
COLORREF KvShiftHue(COLORREF colour, LONG degrees);
COLORREF KvScaleSaturation(COLORREF colour, float factor);
COLORREF KvScaleLightness(COLORREF colour, float factor);

// The layers' colour adjustment: the hue shift, then the saturation factor, then the lightness
// factor, each only when it is not 0.
COLORREF KvPSAdjustColour(COLORREF colour, LONG hueShift, float saturation, float lightness);
