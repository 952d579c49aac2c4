/*
 * Converts colours between packed red, green and blue bytes and a hue in degrees with byte
 * lightness and saturation. RGBToHLS works from the largest and smallest channels. HLSToRGB
 * rebuilds those two bounds and has KvHLSChannel place each channel between them, at hues 120
 * degrees apart.
 */
#include "KvImage/KvColourHLS.h"

namespace {

// Slightly below 1/255 and 1/60 as single-precision floats: the conversions truncate with these
// factors, so a round trip can lose one step (pure red comes back as 0x0101FD).
const float kByteScale = 0.003921568f;
const float kSixtieth = 0.016666f;

BYTE KvHLSChannel(int m1, int m2, int h)
{
    // One turn is enough for hues 0 to 360, as the caller shifts them by at most 120.
    if (h > 360)
        h -= 360;
    else if (h < 0)
        h += 360;
    int v;
    if (h < 60)
        v = m1 + (int)((float)((m2 - m1) * h) * kSixtieth);
    else if (h < 180)
        v = m2;
    else if (h < 240)
        v = m1 + (int)((float)((m2 - m1) * (240 - h)) * kSixtieth);
    else
        v = m1;
    return (BYTE)v;
}

}  // namespace

KvColourHLS RGBToHLS(COLORREF colour)
{
    const int r = colour & 0xFF;
    const int g = (colour >> 8) & 0xFF;
    const int b = (colour >> 16) & 0xFF;
    int mx = r > g ? r : g;
    mx = mx > b ? mx : b;
    int mn = r < g ? r : g;
    mn = mn < b ? mn : b;

    KvColourHLS hls;
    hls.lightness = (BYTE)((mx + mn) >> 1);
    // Grey must leave here, since d would be zero in the divisions below.
    if (mx == mn) {
        hls.saturation = 0;
        hls.hue = KvHueUndefined;
        return hls;
    }
    const int d = mx - mn;
    if (hls.lightness < 128)
        hls.saturation = (BYTE)(int)((double)((float)d / (float)(mx + mn)) * 255.0);
    else
        hls.saturation = (BYTE)(int)((double)((float)d * kByteScale) / (2.0 - (double)((float)(mx + mn) * kByteScale)) * 255.0);

    float h;
    if (r == mx)
        h = (float)(g - b) / (float)d;
    else if (g == mx)
        h = (float)(b - r) / (float)d + 2.0f;
    else
        h = (float)(r - g) / (float)d + 4.0f;
    h = h * 60.0f;
    // Magenta (255, 0, 255) takes the red branch, gives -60 and becomes 300.
    while (h < 0.0f)
        h += 360.0f;
    hls.hue = (WORD)(int)h;
    return hls;
}

COLORREF HLSToRGB(KvColourHLS hls)
{
    const int l = hls.lightness;
    const int s = hls.saturation;
    // Tested before hue is read, which is KvHueUndefined for greys from RGBToHLS.
    if (s == 0)
        return (COLORREF)(l | (l << 8) | (l << 16));
    int m2;
    if (l < 128)
        m2 = (int)((double)l * ((double)((float)s * kByteScale) + 1.0));
    else
        m2 = (int)((double)l * (1.0 - (double)((float)s * kByteScale)) + 0.5 + (double)s);
    // Pure red has l 127 and s 255: m2 truncates to 253, leaving m1 at 1.
    const int m1 = 2 * l - m2;
    const int h = hls.hue;
    const BYTE r = KvHLSChannel(m1, m2, h + 120);
    const BYTE g = KvHLSChannel(m1, m2, h);
    const BYTE b = KvHLSChannel(m1, m2, h - 120);
    return (COLORREF)(r | (g << 8) | (b << 16));
}
