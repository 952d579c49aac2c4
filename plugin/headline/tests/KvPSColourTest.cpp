// Worked values of the colour functions and their truncation rules.
#include <gtest/gtest.h>

#include <cmath>

#include "plugin/headline/KvPSColour.h"

TEST(KvPSColour, RGBToHLSWorkedValues)
{
    struct Case {
        COLORREF colour;
        WORD hue;
        BYTE lightness;
        BYTE saturation;
    } cases[] = {
        {0x0000FF, 0, 127, 255},              // pure red
        {0x808080, KvHueUndefined, 128, 0},   // grey
        {0x00FF00, 120, 127, 255},            // pure green
        {0xFF0000, 240, 127, 255},            // pure blue
        {0xFFFFFF, KvHueUndefined, 255, 0},
        {0x80FF80, 120, 191, 254},            // light green: the upper-half saturation formula
    };
    for (const Case& c : cases) {
        KvColourHLS hls = RGBToHLS(c.colour);
        EXPECT_EQ(hls.hue, c.hue) << std::hex << c.colour;
        EXPECT_EQ(hls.lightness, c.lightness) << std::hex << c.colour;
        EXPECT_EQ(hls.saturation, c.saturation) << std::hex << c.colour;
    }
}

TEST(KvPSColour, RoundTripsLoseWhatTheTruncatingFactorsLose)
{
    EXPECT_EQ(HLSToRGB(RGBToHLS(0x0000FF)), 0x0101FDu);
    EXPECT_EQ(HLSToRGB(RGBToHLS(0x808080)), 0x808080u);
}

TEST(KvPSColour, AdjustmentsScaleAndClamp)
{
    EXPECT_EQ(KvScaleLightness(0x808080, 1.5f), 0xC0C0C0u);
    EXPECT_EQ(KvScaleLightness(0x808080, 3.0f), 0xFFFFFFu);  // clamped at 255
    EXPECT_EQ(KvScaleLightness(0x808080, 0.0f), 0x000000u);
    // Factors far out of range or not numbers stay within the byte.
    EXPECT_EQ(KvScaleLightness(0x808080, 1e30f), 0xFFFFFFu);
    EXPECT_EQ(KvScaleLightness(0x808080, -2.0f), 0x000000u);
    EXPECT_EQ(KvScaleLightness(0x808080, NAN), 0x000000u);
    EXPECT_EQ(KvScaleSaturation(0x0000FF, 0.0f), 0x7F7F7Fu);  // no saturation: the lightness grey
    // A grey stays grey under any hue shift.
    EXPECT_EQ(KvShiftHue(0x808080, 90), 0x808080u);
    EXPECT_EQ(KvShiftHue(0x808080, -90), 0x808080u);
}

TEST(KvPSColour, HueShiftTurnsTheWheel)
{
    // Red turned by 120 degrees lands on green, by -120 (= 240) on blue.
    KvColourHLS g = RGBToHLS(KvShiftHue(0x0000FF, 120));
    EXPECT_EQ(g.hue, 120);
    KvColourHLS b = RGBToHLS(KvShiftHue(0x0000FF, -120));
    EXPECT_EQ(b.hue, 240);
    EXPECT_EQ(RGBToHLS(KvShiftHue(0x0000FF, 720)).hue, 0);
}
