// Hue, lightness and saturation of COLORREF values (red in the low byte). The conversions
// truncate as the layers' colour adjustments and the pictures' palette recolouring expect, so a
// round trip may lose a step.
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
