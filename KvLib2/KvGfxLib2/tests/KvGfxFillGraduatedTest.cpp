// The graduated fill's ramp, descriptor, presets and conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "KvGfxLib2/KvGfxFillColour.h"
#include "KvGfxLib2/KvGfxFillGraduated.h"

namespace {

// Colours go first because SetPositions gets only a pointer: the number of stops comes from the
// colour call, so p must hold as many entries as c.
void Stops(KvGfxFillGraduated& g, std::vector<COLORREF> c, std::vector<LONG> p)
{
    g.SetColours(c.data(), LONG(c.size()));
    g.SetPositions(p.data());
}

}  // namespace

TEST(KvGfxFillGraduated, RampRunsFromStopToStopAndSurvivesOddStops)
{
    KvGfxFillGraduated g;
    Stops(g, {RGB(255, 0, 0), RGB(0, 0, 255)}, {0, 255});
    const DWORD* ramp = g.GetDescriptor()->ramp;
    // A COLORREF keeps red in its low byte, while a ramp entry keeps it in the third byte.
    // RGB(255, 0, 0) is 0x0000FF as a COLORREF and 0xFF0000 here.
    EXPECT_EQ(ramp[0], 0xFF0000u);
    // Entry 999 of 1000 stops one step short of blue: (255 * 1) / 1000 red, (255 * 999) / 1000 blue.
    EXPECT_EQ(ramp[999], DWORD(255 * 999 / 1000) | DWORD(255 * 1 / 1000) << 16);

    // A position above 255 is clamped, so 300 becomes 255 and the stops stay in order.
    Stops(g, {1, 2}, {0, 300});
    EXPECT_EQ(g.positions, (std::vector<LONG>{0, 255}));
    // Positions that run backwards are not sorted. They are replaced by an even spread over 0 to
    // 255.
    Stops(g, {1, 2}, {128, 64});
    EXPECT_EQ(g.positions, (std::vector<LONG>{0, 255}));
    // The even spread uses whole numbers: the middle of three stops lands at 255 * 1 / 2 = 127.
    Stops(g, {1, 2, 3}, {0, 100, 50});
    EXPECT_EQ(g.positions, (std::vector<LONG>{0, 127, 255}));

    // One stop that needs clamping keeps its clamped place; no stops give a black ramp.
    Stops(g, {RGB(9, 9, 9)}, {400});
    EXPECT_EQ(g.positions, (std::vector<LONG>{255}));
    // With a single stop the ramp has one colour throughout, wherever the stop sits.
    EXPECT_EQ(g.GetDescriptor()->ramp[500], 0x090909u);
    g.SetColours(nullptr, 0);
    g.BuildRamp();
    EXPECT_EQ(g.GetDescriptor()->ramp[0], 0u);
    // Colours set before their positions never leave the positions short.
    KvGfxFillGraduated fresh;
    const COLORREF three[3] = {1, 2, 3};
    fresh.SetColours(three, 3);
    fresh.BuildRamp();
    EXPECT_EQ(fresh.positions.size(), 3u);
}

TEST(KvGfxFillGraduated, DescriptorWorkedValues)
{
    KvGfxFillGraduated g;
    Stops(g, {1, 2}, {0, 255});
    g.SetShape(KvGfxGradientLinear);
    const KvRect r(0, 0, 100, 50);
    // 450 is 90 plus a full turn, so both angles must give the same descriptor. The linear scale
    // is one over the width, 1 / 100.
    for (WORD angle : {90, 450 % 65536}) {
        g.SetAngle(angle);
        g.PrepareDescriptor(&r);
        EXPECT_EQ(g.GetDescriptor()->slope, 0.0f);
        EXPECT_FLOAT_EQ(g.GetDescriptor()->linearScale, 0.01f);
        EXPECT_EQ(g.GetDescriptor()->reverse, 0);
    }
    g.SetAngle(0);
    g.PrepareDescriptor(&r);
    EXPECT_FLOAT_EQ(g.GetDescriptor()->slope, 0.1f);
    EXPECT_EQ(g.GetDescriptor()->inverseSlope, 0.0f);
    EXPECT_EQ(g.GetDescriptor()->reverse, 1);

    g.SetShape(KvGfxGradientRadial);
    g.PrepareDescriptor(&r);
    // The radius runs from the centre (50, 25) to a corner: 50 * 50 + 25 * 25 = 3125. The
    // comparison allows a relative error of 0.2 percent.
    const float exact = 1.0f / std::sqrt(3125.0f);
    EXPECT_NEAR(g.GetDescriptor()->radialScale, exact, exact * 0.002f);
    // Kept as a copy, because the next PrepareDescriptor call computes the fill's descriptor anew.
    const KvGfxGradientDescriptor mode0 = *g.GetDescriptor();
    // The centre is a percentage of the rectangle, not a pixel position: 50 percent of 100 by 50
    // is (50, 25), the same origin as in mode 0. Read as pixels, the y origin would differ.
    g.SetCentre(KvFloatPoint{50.0f, 50.0f});
    EXPECT_EQ(g.centreMode, 1);
    g.PrepareDescriptor(&r);
    EXPECT_EQ(g.GetDescriptor()->originX, mode0.originX);
    EXPECT_EQ(g.GetDescriptor()->originY, mode0.originY);
    EXPECT_EQ(g.GetDescriptor()->radialScale, mode0.radialScale);

    // A rectangle from a record that spans more than a LONG: its size is held at the largest
    // LONG and its centre is the true one, not a wrapped value.
    const KvRect wide(-2000000000, 0, 2000000000, 10);
    g.PrepareDescriptor(&wide);
    // The true width is 4000000000, more than the 2147483647 a LONG can hold.
    EXPECT_EQ(g.GetDescriptor()->width, 2147483647);
    EXPECT_EQ(g.GetDescriptor()->originX, 0.0f);
}

TEST(KvGfxFillGraduated, PresetsAndTheirCodes)
{
    KvGfxFillGraduated g;
    // The code read back is not simply the number passed in: preset 1 reports 0 and preset 0
    // reports 14, while preset 8 reports 8.
    g.SetPreset(1);
    EXPECT_EQ(g.GetPresetCode(), 0);
    g.SetPreset(0);
    EXPECT_EQ(g.GetPresetCode(), 14);
    g.SetPreset(8);
    EXPECT_EQ(g.GetShape(), KvGfxGradientTwirl);
    EXPECT_FLOAT_EQ(g.GetParam1(), 0.004f);
    EXPECT_EQ(g.GetReverse(), 1);
    EXPECT_EQ(g.GetPresetCode(), 8);
    g.SetCentre(KvFloatPoint{10, 20});
    // An unknown preset still resets the reverse flag and the centre, but it leaves the shape of
    // the preset before it.
    g.SetPreset(99);
    EXPECT_EQ(g.GetReverse(), 0);
    EXPECT_EQ(g.GetShape(), KvGfxGradientTwirl);
    KvFloatPoint c;
    EXPECT_EQ(g.GetCentre(&c)->x, 0.0f);
    g.SetShape(42);
    EXPECT_EQ(g.GetPresetCode(), 0);
    g.SetParam2(7);
    EXPECT_EQ(g.GetParam2(), 7);
}

TEST(KvGfxFillGraduated, ConvertsToAndFromColourFills)
{
    KvGfxFillColour colour;
    colour.SetColour(RGB(1, 2, 3));
    KvGfxFillGraduated g;
    g.CopyFrom(&colour);
    EXPECT_EQ(g.GetShape(), KvGfxGradientSingleColour);
    // One colour becomes two equal stops at the ends of the range, so the ramp between them is
    // constant.
    EXPECT_EQ(g.colours, (std::vector<COLORREF>{RGB(1, 2, 3), RGB(1, 2, 3)}));
    EXPECT_EQ(g.positions, (std::vector<LONG>{0, 255}));
    EXPECT_FALSE(g.HasAlphas());

    colour.SetAlpha(0);
    // A graduated fill without stops has no colour to give, so the copy must replace the 9 set
    // below with 0 rather than keep it.
    KvGfxFillGraduated none;
    KvGfxFillColour back;
    back.SetAlpha(5);
    back.SetColour(9);
    back.CopyFrom(&none);
    EXPECT_EQ(back.GetColour(), 0u);
    back.CopyFrom(&g);
    EXPECT_EQ(back.GetColour(), RGB(1, 2, 3));
    EXPECT_EQ(back.GetAlpha(), 0u);

    // The base: the lock holds SetOpacity, not CopyFrom; equality looks at tag and opacity.
    KvGfxFillColour a, b;
    a.SetOpacityLock(1);
    a.SetOpacity(10);
    EXPECT_EQ(a.GetOpacity(), 255);
    b.SetOpacity(10);
    a.CopyFrom(&b);
    EXPECT_EQ(a.GetOpacity(), 10);
    // These three now differ between a and b, yet IsEqual still holds. Code that needs them to
    // match must compare them itself.
    b.SetFillRule(1);
    b.SetMapFlag(1);
    b.SetBlendKind(3);
    EXPECT_TRUE(a.IsEqual(&b));
    b.SetTag(1);
    EXPECT_FALSE(a.IsEqual(&b));
}
