// Hue, luminance and saturation as the colour chooser shows them: each on a scale of 0 to 240
// (hue 0 to 239; a grey has no hue and reports 160, the chooser's hue of blue), converted with
// rounding in integer arithmetic so that a colour typed in one scale reads back the same.
#pragma once

#include "platform/win32/KvWinTypes.h"

namespace kvui {

constexpr int kHlsMax = 240;
constexpr int kHueUndefined = kHlsMax * 2 / 3;

struct KvUiHls {
    int hue;
    int lum;
    int sat;
};

KvUiHls KvUiRgbToHls(COLORREF colour);
COLORREF KvUiHlsToRgb(int hue, int lum, int sat);

}  // namespace kvui
