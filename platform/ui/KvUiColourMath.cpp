/*
 * Converts colours between RGB and integer hue, luminance and saturation. Both directions use a
 * hue circle with red at 0, green at 80 and blue at 160, and round by adding half the divisor
 * before dividing. On the way back to RGB, luminance and saturation fix a lower and an upper
 * bound, and each channel is read between them at its own offset on the circle.
 */
#include "platform/ui/KvUiColourMath.h"

#include <algorithm>

namespace kvui {

namespace {

constexpr int kRgbMax = 255;

// One channel from the two luminance bounds m1 <= m2 (scaled by kHlsMax) and a hue.
int HueToChannel(int m1, int m2, int hue)
{
    // Callers shift the hue by a third of the circle either way, so it arrives between -80 and 320
    // and one wrap is enough.
    if (hue < 0)
        hue += kHlsMax;
    if (hue > kHlsMax)
        hue -= kHlsMax;
    if (hue < kHlsMax / 6)
        return m1 + ((m2 - m1) * hue + kHlsMax / 12) / (kHlsMax / 6);
    if (hue < kHlsMax / 2)
        return m2;
    if (hue < kHlsMax * 2 / 3)
        return m1 + ((m2 - m1) * (kHlsMax * 2 / 3 - hue) + kHlsMax / 12) / (kHlsMax / 6);
    return m1;
}

BYTE ToByte(int scaled)
{
    int v = (scaled * kRgbMax + kHlsMax / 2) / kHlsMax;
    return (BYTE)std::clamp(v, 0, kRgbMax);
}

}  // namespace

KvUiHls KvUiRgbToHls(COLORREF colour)
{
    int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
    int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    KvUiHls out;
    out.lum = ((hi + lo) * kHlsMax + kRgbMax) / (2 * kRgbMax);
    if (hi == lo) {
        out.sat = 0;
        out.hue = kHueUndefined;
        return out;
    }
    // hi and lo differ from here on, so span, hi + lo and 2 * kRgbMax - hi - lo are all above zero
    // and can divide.
    int span = hi - lo;
    if (out.lum <= kHlsMax / 2)
        out.sat = (span * kHlsMax + (hi + lo) / 2) / (hi + lo);
    else
        out.sat = (span * kHlsMax + (2 * kRgbMax - hi - lo) / 2) / (2 * kRgbMax - hi - lo);
    // Distance of each channel from the largest, in sixths of the hue circle.
    int dr = ((hi - r) * (kHlsMax / 6) + span / 2) / span;
    int dg = ((hi - g) * (kHlsMax / 6) + span / 2) / span;
    int db = ((hi - b) * (kHlsMax / 6) + span / 2) / span;
    int hue;
    if (r == hi)
        hue = db - dg;
    else if (g == hi)
        hue = kHlsMax / 3 + dr - db;
    else
        hue = kHlsMax * 2 / 3 + dg - dr;
    if (hue < 0)
        hue += kHlsMax;
    if (hue >= kHlsMax)
        hue -= kHlsMax;
    out.hue = hue;
    return out;
}

COLORREF KvUiHlsToRgb(int hue, int lum, int sat)
{
    hue = std::clamp(hue, 0, kHlsMax);
    lum = std::clamp(lum, 0, kHlsMax);
    sat = std::clamp(sat, 0, kHlsMax);
    if (sat == 0) {
        BYTE v = ToByte(lum);
        return RGB(v, v, v);
    }
    // Pure red (0, 120, 240) gives m2 = 240 and m1 = 0, which come out as 255, 0, 0.
    int m2 = lum <= kHlsMax / 2 ? (lum * (kHlsMax + sat) + kHlsMax / 2) / kHlsMax
                                : lum + sat - (lum * sat + kHlsMax / 2) / kHlsMax;
    int m1 = 2 * lum - m2;
    return RGB(ToByte(HueToChannel(m1, m2, hue + kHlsMax / 3)), ToByte(HueToChannel(m1, m2, hue)),
               ToByte(HueToChannel(m1, m2, hue - kHlsMax / 3)));
}

}  // namespace kvui
