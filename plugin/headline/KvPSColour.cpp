#include "KvPSColour.h"

namespace {

// trunc(v) held to 0..255; the clamp comes first so that huge factors and NaN never reach an
// out-of-range conversion.
BYTE KvTruncToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return (BYTE)(int)v;
}

}  // namespace

COLORREF KvShiftHue(COLORREF colour, LONG degrees)
{
    KvColourHLS hls = RGBToHLS(colour);
    while (degrees < 0)
        degrees += 360;
    // Greys keep their undefined hue's arithmetic; their saturation of 0 keeps them grey.
    hls.hue = (WORD)(((LONG)hls.hue + degrees) % 360);
    return HLSToRGB(hls);
}

COLORREF KvScaleSaturation(COLORREF colour, float factor)
{
    KvColourHLS hls = RGBToHLS(colour);
    hls.saturation = KvTruncToByte((float)hls.saturation * factor);
    return HLSToRGB(hls);
}

COLORREF KvScaleLightness(COLORREF colour, float factor)
{
    KvColourHLS hls = RGBToHLS(colour);
    hls.lightness = KvTruncToByte((float)hls.lightness * factor);
    return HLSToRGB(hls);
}

COLORREF KvPSAdjustColour(COLORREF c, LONG hueShift, float saturation, float lightness)
{
    if (hueShift != 0)
        c = KvShiftHue(c, hueShift);
    if (saturation != 0.0f)
        c = KvScaleSaturation(c, saturation);
    if (lightness != 0.0f)
        c = KvScaleLightness(c, lightness);
    return c;
}
