// Gradient renderers: each shape's ramp positions at worked points, the pipeline's worked pixels,
// and every table slot and processor member against a per-pixel model of the walk, the dither,
// the mix and the composite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "KvUtil2/KvCpu.h"
#include "KvGfxSpans/gradient/KvGfxGradientSpanTable.h"
#include "KvGfxSpanTestReference.h"

namespace {

// Entry i holds i, so a 32-bit pixel painted at full weight reads back its ramp index.
std::vector<DWORD> IndexRamp()
{
    // Entries past the ramp's length keep 0xDEADBEEF, so a read beyond the last index shows up as
    // an impossible index rather than a plausible one.
    std::vector<DWORD> ramp(KvGfxGradientRampAllocated, 0xDEADBEEF);
    for (DWORD i = 0; i < KvGfxGradientRampLength; ++i)
        ramp[i] = i;
    return ramp;
}

// The default limits lie far outside the positions most shape tests use, so clamping has no effect
// unless a test narrows them. A position of 1e9 is still cut to 100000.
struct Clamp {
    LONG uMin = -100000, vMin = -100000, uMax = 100000, vMax = 100000;
};

KvGfxMapRenderContext Context(const KvGfxGradientDescriptor& g, const Clamp& c, BYTE* row, BYTE* alphaRow)
{
    KvGfxMapRenderContext ctx;
    // The context keeps the addresses of the descriptor and rows, so these must outlive each
    // render call. Transparency and originX keep their defaults until a caller sets them.
    ctx.params = &g;
    ctx.uMin = c.uMin;
    ctx.vMin = c.vMin;
    ctx.uMax = c.uMax;
    ctx.vMax = c.vMax;
    ctx.destRow = row;
    ctx.destAlphaRow = alphaRow;
    return ctx;
}

// The ramp index the shape gives the map position (u, v), read through the plain 32-bit renderer.
int IndexAt(KvGfxGradientShape shape, KvGfxGradientDescriptor g, float u, float v, const Clamp& c = Clamp())
{
    // Built once and shared by all calls. The descriptor is taken by value, so putting this ramp
    // into it leaves the caller's own ramp pointer alone.
    static const std::vector<DWORD> ramp = IndexRamp();
    g.ramp = const_cast<DWORD*>(ramp.data());
    // An unpainted pixel reads back as -1, which matches no index, so a renderer that skips the
    // run cannot pass.
    DWORD pixel = 0xFFFFFFFF;
    KvGfxMapRenderContext ctx = Context(g, c, reinterpret_cast<BYTE*>(&pixel), nullptr);
    KvGfxSpan run{0, 1, KV_SPAN_FULL};
    KvGfxScanLine line{nullptr, 0, &run, 1};
    float du = 0, dv = 0;
    KvGfxGradSpanTable[KvGfxGradSpanSlot(shape, false, false, Format32)](&ctx, &line, u, v, &du, &dv);
    return int(pixel);
}

float Degrees(int a)
{
    // Works in double and rounds once to float radians. The remainder keeps the result below a
    // full turn: 360 gives 0, and 90 gives about 1.5708.
    return float(double(a % 360) / 360.0 * 6.283185307179586);
}

struct Point {
    float u, v;
    int index;
};

void ExpectIndices(KvGfxGradientShape shape, const KvGfxGradientDescriptor& g, std::initializer_list<Point> points)
{
    for (const Point& p : points)
        EXPECT_EQ(IndexAt(shape, g, p.u, p.v), p.index) << "shape " << shape << " at (" << p.u << ", " << p.v << ")";
}

// The oblique direction of the worked composite: centre (50, 50), slope 1/2, ramp over 128.
KvGfxGradientDescriptor ObliqueExample()
{
    KvGfxGradientDescriptor g;
    g.originX = g.originY = 50;
    g.slope = 0.5f;
    g.inverseSlope = 2;
    // This is 1 / (slope + 1 / slope) = 1 / (0.5 + 2), and the scale below is 1 / 128. The three
    // slope fields must agree with one another for the oblique direction to come out right.
    g.slopeFactor = 0.4f;
    g.linearScale = 0.0078125f;
    return g;
}

TEST(KvGfxGradientShapes, LinearAxisObliqueAndReverse)
{
    KvGfxGradientDescriptor g;
    g.originX = 10;
    g.linearScale = 1.0f / 64;
    // (26 - 10) / 64 = 0.25, and 0.25 * 999 = 249.75 is cut to 249. A position before the origin
    // holds at entry 0.
    ExpectIndices(KvGfxGradientLinear, g, {{26, 0, 249}, {5, 0, 0}});
    g.reverse = 1;
    // Reverse takes 999 minus the finished index: 999 - 249 = 750. Reversing the position first
    // would give 0.75 * 999 = 749 instead.
    ExpectIndices(KvGfxGradientLinear, g, {{26, 0, 750}, {5, 0, 999}});

    g = KvGfxGradientDescriptor();
    g.originX = 10;
    g.originY = 20;
    g.linearScale = 0.01f;
    ExpectIndices(KvGfxGradientLinear, g, {{35.5f, 99, 254}, {5, 0, 0}, {110, 7, 999}});
    // Past the end of the ramp the index holds at its last entry instead of reading beyond it.
    ExpectIndices(KvGfxGradientLinear, g, {{1e9f, 0, 999}, {NAN, 0, 0}});
    g.reverse = 1;
    ExpectIndices(KvGfxGradientLinear, g, {{35.5f, 99, 745}, {5, 0, 999}, {110, 7, 0}, {1e9f, 0, 0}});
    g.reverse = 0;
    g.slope = -0.0f;  // still the u axis
    ExpectIndices(KvGfxGradientLinear, g, {{35.5f, 99, 254}});
    g.slope = 0.1f;
    // An inverse slope of 0 with a slope other than 0 selects the v axis: (45.75 - 20) * 0.01 *
    // 999 = 257.24, whatever u is.
    g.inverseSlope = 0;
    ExpectIndices(KvGfxGradientLinear, g, {{99, 45.75f, 257}});
    // The position is the distance along a direction of slope 2. From (10, 20) to (30, 40) it is
    // (20 + 2 * 20) / sqrt(5) = 26.83, and 0.2683 * 999 gives 268.
    g.slope = 2;
    g.inverseSlope = 0.5f;
    g.slopeFactor = 0.4f;
    // The mirror image behind the origin takes the same index.
    ExpectIndices(KvGfxGradientLinear, g, {{30, 40, 268}, {-10, 0, 268}, {60, 20, 223}});

    // The offset is (-27.5, -28.75), so the distance is (-27.5 - 14.375) / sqrt(1.25) = -37.45.
    // Its size over 128 is 0.2926, which gives entry 292. The worked composite further down relies
    // on this same entry.
    ExpectIndices(KvGfxGradientLinear, ObliqueExample(), {{22.5f, 21.25f, 292}});
}

TEST(KvGfxGradientShapes, BoxFallOffsMultiplyAndStayOnTheRampWhereverTheCentreLies)
{
    KvGfxGradientDescriptor g;
    g.width = 100;
    g.height = 50;
    g.originX = 50;
    g.originY = 25;
    g.reverse = 1;  // not read by this shape
    // At (60, 30) the horizontal fall-off is 1 - 10 / 50 = 0.8 and the vertical 1 - 5 / 25 = 0.8,
    // and 0.64 * 999 gives 639. On an edge one factor is 0, and so is the product.
    ExpectIndices(KvGfxGradientBox, g,
                  {{25, 25, 499}, {60, 30, 639}, {0, 25, 0}, {50, 25, 999}, {99, 25, 19}, {99, 49, 0}});
    // A centre moved to the right: the centre holds the offset, so t runs 0..1 on both sides.
    for (float cx : {10.0f, 37.5f, 90.0f, 100.0f}) {
        g.centreOffsetX = (cx - 50.0f) * 100 / 100.0f;
        // The origin and the offset have to move together: the origin places the peak and the
        // offset sets how wide the box is on either side of it.
        g.originX = 50 + g.centreOffsetX;
        for (int u = 0; u < 100; u += 3)
            for (int v = 0; v < 50; v += 7) {
                const int i = IndexAt(KvGfxGradientBox, g, float(u), float(v));
                EXPECT_TRUE(i >= 0 && i <= 999) << cx << " " << u << " " << v;
            }
        // With the centre on the right edge the right side has no width left, so that position is
        // held to the range check alone.
        if (cx < 100) {
            EXPECT_EQ(IndexAt(KvGfxGradientBox, g, g.originX, 25), 999) << cx;
        }
    }
    // Beyond two edges at once both fall-offs are negative: the index holds at the ramp's end.
    g.centreOffsetX = 0;
    g.originX = 50;
    // At (-300, -300) the fall-offs are 1 - 350 / 50 = -6 and 1 - 325 / 25 = -12. Their product is
    // +72, which is why the index ends at 999 and not at 0.
    ExpectIndices(KvGfxGradientBox, g, {{-300, -300, 999}, {NAN, 25, 0}});
    // No width: left of the centre the horizontal fall-off is infinite, and above the box t is
    // +infinity, which reads the ramp's first entry, not its last.
    g.width = 0;
    g.originX = 0;
    ExpectIndices(KvGfxGradientBox, g, {{-1, -300, 0}, {-1, 25, 0}, {0, 25, 0}});
    g.height = 0;
    g.originY = 0;
    ExpectIndices(KvGfxGradientBox, g, {{-1, -1, 0}, {3, 7, 0}});
}

// An infinite t reads entry 0 in every form of the walk: one pixel, four at a time and the
// eight-lane stretch of a long opaque run.
TEST(KvGfxGradientShapes, InfiniteRampPositionReadsTheFirstEntry)
{
    KvGfxGradientDescriptor g;
    g.originX = 10;
    g.linearScale = INFINITY;
    ExpectIndices(KvGfxGradientLinear, g, {{11, 0, 0}, {1e9f, 0, 0}});
    g.reverse = 1;
    // The reversal is applied after the infinite position has become entry 0, so the result is 999
    // - 0. A large finite position does the opposite and reads 999 before reversing.
    ExpectIndices(KvGfxGradientLinear, g, {{11, 0, 999}});
    g.reverse = 0;

    const std::vector<DWORD> ramp = IndexRamp();
    g.ramp = const_cast<DWORD*>(ramp.data());
    // v = 0 with no step keeps the run to four positions at a time; any other v lets it take
    // the eight-lane stretch.
    for (float v : {0.0f, 5.0f})
        for (int format : {Format24, Format32}) {
            const int bytes = format == Format24 ? 3 : 4;
            // The 0xAB filling differs from the expected 0, so a pixel the walk leaves out fails
            // as well as one with a wrong index.
            std::vector<BYTE> row(64 * 4 + 4, 0xAB);
            KvGfxMapRenderContext ctx = Context(g, Clamp(), row.data(), nullptr);
            KvGfxSpan run{0, 64, KV_SPAN_FULL};
            KvGfxScanLine line{nullptr, 0, &run, 1};
            float du = 1, dv = 0;
            // The run starts at u = 20, already past the origin at 10, so each of the 64 positions
            // is infinite and none is 0 times infinity.
            KvGfxGradSpanTable[KvGfxGradSpanSlot(KvGfxGradientLinear, false, false, format)](&ctx, &line, 20, v, &du,
                                                                                             &dv);
            for (int x = 0; x < 64; ++x)
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(row[size_t(x * bytes + k)], 0) << "v " << v << " format " << format << " pixel " << x;
        }
}

TEST(KvGfxGradientShapes, RadialAndAngular)
{
    KvGfxGradientDescriptor g;
    g.originX = g.originY = 50;
    g.radialScale = 0.02f;
    g.reverse = 1;  // neither shape reads it
    // The ramp runs inwards: the centre reads 999 and radius 1 / 0.02 = 50 reads 0. At (80, 50)
    // the radius is 30, so (1 - 0.6) * 999 = 399.6 gives 399. Anything farther out holds at 0.
    ExpectIndices(KvGfxGradientRadial, g,
                  {{50, 50, 999}, {80, 90, 0}, {80, 50, 399}, {65, 70, 499}, {500, 500, 0}, {NAN, 0, 0}});

    // At angle 0 the index starts at 0 straight up and grows through left, down and right by a
    // quarter of 999 each. The angle is added and wraps: at 359 degrees, left is 89 / 360 * 999 =
    // 246. The centre has no direction of its own and reads the same entry as straight down.
    const struct {
        int degrees;
        int up, left, down, right, centre;
    } turns[] = {{0, 0, 249, 499, 749, 499},
                 {90, 249, 499, 749, 0, 749},
                 {180, 499, 749, 0, 249, 0},
                 {270, 749, 0, 249, 499, 249},
                 {359, 996, 246, 496, 746, 496}};
    for (const auto& t : turns) {
        g.angle = Degrees(t.degrees);
        ExpectIndices(KvGfxGradientAngular, g,
                      {{50, 40, t.up}, {40, 50, t.left}, {50, 60, t.down}, {60, 50, t.right}, {50, 50, t.centre}});
    }
    g.angle = 0;
    // Just right of straight up is almost a full turn and reads 998, while just left of it is the
    // start and reads 0.
    ExpectIndices(KvGfxGradientAngular, g, {{50.001f, 10, 998}, {49.999f, 10, 0}, {NAN, 50, 0}});
}

// The polar angle written the other way round: pi/2 - atan2(dy, dx), put into the branch ranges.
double ModelAngle(double dx, double dy)
{
    const double pi = double(3.14159265358979f);
    // Gives 0 to pi for dx above 0. The corrections below put dx < 0, dy < 0 into -pi to -pi/2,
    // and dx < 0, dy > 0 into 3pi/2 to 2pi, so the angle jumps by a whole turn on the row left of
    // the centre.
    double a = pi / 2 - std::atan2(dy, dx);
    if (dx < 0 && dy < 0)
        a -= 2 * pi;
    if (dx < 0 && dy > 0)
        a += 2 * pi;
    return a;
}

TEST(KvGfxGradientShapes, AngleSineAndSpiral)
{
    KvGfxGradientDescriptor g;
    g.originX = 100;
    g.originY = 100;
    // No frequencies: the phase is 0 everywhere but at the centre, which has no angle.
    ExpectIndices(KvGfxGradientAngleSine, g, {{100, 100, 0}, {130, 77, 499}, {3, 250, 499}});
    ExpectIndices(KvGfxGradientSpiral, g, {{100, 100, 0}, {130, 77, 499}});

    g.angularFactor = 3;
    g.radialFactor = 0.6f;
    g.inverseWidth = 1.0f / 200;
    g.radiusOffset = 10;
    g.angle = Degrees(37);
    // k = 0.6 * 100 / 200 = 0.3, the phase added for each unit of radius. It is rounded to float
    // before the model uses it.
    const double k = double(float(0.6f * 100.0 * double(1.0f / 200)));
    for (bool reverse : {false, true}) {
        g.reverse = reverse;
        // The points supply positions alone. Their index field is not read here, because the
        // expected values come from the formulas in the loop.
        for (const Point& p :
             std::initializer_list<Point>{{130, 140, 0}, {70, 140, 0}, {70, 60, 0}, {130, 60, 0}, {117, 96, 0}}) {
            const float dx = p.u - 100, dy = reverse ? 100 - p.v : p.v - 100;
            const double r = float(std::sqrt(double(dx) * dx + double(dy) * dy));
            const double a = ModelAngle(dx, dy);
            const double angular = (a + g.angle) * 3;
            // The two shapes share the angular part and differ in the radius term: this one uses
            // (r + 10) * k as it stands, the spiral its square root.
            const int sine = int((std::sin(angular + (r + 10) * k) + 1.0) * 499.5);
            const int spiral = int((std::sin(angular + std::sqrt((r + 10) * k)) + 1.0) * 499.5);
            // A tolerance of 1 is needed because the model computes in double, and a tiny
            // difference next to a whole number is cut to the neighbouring index.
            EXPECT_NEAR(IndexAt(KvGfxGradientAngleSine, g, p.u, p.v), sine, 1) << p.u << " " << p.v;
            EXPECT_NEAR(IndexAt(KvGfxGradientSpiral, g, p.u, p.v), spiral, 1) << p.u << " " << p.v;
        }
    }
    // Reverse mirrors the pattern about the centre's row.
    g.reverse = 1;
    // Reverse flips the sign of dy, so v = 96 reversed and v = 104 plain both have dy = 4 and must
    // read exactly the same entry.
    const int mirrored = IndexAt(KvGfxGradientSpiral, g, 117, 96);
    g.reverse = 0;
    EXPECT_EQ(IndexAt(KvGfxGradientSpiral, g, 117, 104), mirrored);

    // The spiral's radius term alone, k = 0.5 from a fill 200 wide.
    g = KvGfxGradientDescriptor();
    g.originX = g.originY = 100;
    g.radialFactor = 1;
    g.inverseWidth = 1.0f / 200;
    // At (102, 100) the radius is 2, sqrt(2 * 0.5) = 1, and (sin 1 + 1) * 499.5 = 919.8 gives 919.
    // Radii 8, 18 and 50 make the root 2, 3 and 5.
    ExpectIndices(KvGfxGradientSpiral, g,
                  {{102, 100, 919}, {108, 100, 953}, {118, 100, 569}, {150, 100, 20}, {300, 100, 227}});
    g.radiusOffset = -8;
    // Radius 5 with offset -8 puts -3 under the square root, and the resulting NaN reads entry 0.
    // Radius 8 gives a phase of 0 and so 499.
    ExpectIndices(KvGfxGradientSpiral, g, {{105, 100, 0}, {108, 100, 499}, {110, 100, 919}, {118, 100, 892}});
}

TEST(KvGfxGradientShapes, TwirlWorkedPoints)
{
    KvGfxGradientDescriptor g;
    g.originX = g.originY = 100;
    g.radialFactor = 0.001f;
    g.angularFactor = 3;
    g.radiusOffset = 20;
    g.angle = 0.6457718f;
    ExpectIndices(KvGfxGradientTwirl, g,
                  {{100, 100, 0},
                   {110, 100, 877},
                   {100, 110, 172},
                   {90, 100, 121},
                   {100, 90, 826},
                   {130, 140, 179},
                   {70, 140, 992},
                   {70, 60, 819},
                   {130, 60, 6}});
    g.angularFactor = 2.5f;
    // The angle jumps by a whole turn between these two points. Times 2.5 that is two and a half
    // turns of phase, which negates the sine: 307 becomes 691, its mirror about the middle of the
    // ramp. A whole-number factor such as the 3 above would hide the jump.
    ExpectIndices(KvGfxGradientTwirl, g, {{90, 100, 307}, {90, 100.0001f, 691}});
    g.radialFactor = 0;  // 1 / 0: every pixel reads entry 0
    ExpectIndices(KvGfxGradientTwirl, g, {{110, 100, 0}, {70, 60, 0}});
}

TEST(KvGfxGradientShapes, RingsAndSquaredRings)
{
    KvGfxGradientDescriptor g;
    g.radiusOffset = 28;
    g.radialFactor = 0.8f;
    g.inverseWidth = 0.01f;
    g.reverse = 1;  // not read by either shape
    // The phase is (r + 28) * 0.8 * 100 * 0.01. At (3, 4) it is 33 * 0.8 = 26.4, with sine 0.954
    // and entry 976. The centre is no exception here: 28 * 0.8 = 22.4 gives 300.
    ExpectIndices(KvGfxGradientRings, g, {{3, 4, 976}, {0, 0, 300}, {10, 0, 74}});
    g.inverseWidth = INFINITY;
    // An infinite factor makes the phase infinite. Its sine is NaN, which reads entry 0.
    ExpectIndices(KvGfxGradientRings, g, {{3, 4, 0}});

    g = KvGfxGradientDescriptor();
    g.originX = 100;
    g.originY = 50;
    g.inverseWidth = 1.0f / 200;
    g.radialFactor = 0.3f;
    g.radiusOffset = 50;
    // (110, 50) and (100, 60) lie equally far from the origin and read the same entry, as the
    // pattern depends on distance and not on direction.
    ExpectIndices(KvGfxGradientSquaredRings, g,
                  {{100, 50, 218},
                   {110, 50, 10},
                   {100, 60, 10},
                   {103, 54, 69},
                   {120, 50, 776},
                   {0, 0, 490},
                   {172, 73, 359},
                   {28, 22, 424},
                   {45, 29, 187}});
    g.radialFactor = -0.3f;
    // Negating the radial factor must not change the entry, and a factor of 0 leaves the phase at
    // 0, which reads the middle entry 499.
    ExpectIndices(KvGfxGradientSquaredRings, g, {{172, 73, 359}});
    g.radialFactor = 0;
    ExpectIndices(KvGfxGradientSquaredRings, g, {{172, 73, 499}});
}

TEST(KvGfxGradientShapes, ClampTakesTheBorderAndSteppingGoesOnUnclamped)
{
    KvGfxGradientDescriptor g;
    g.linearScale = 0.01f;
    Clamp c;
    c.uMin = 0;
    c.uMax = 99;
    // Positions are clamped one coordinate at a time before the shape sees them.
    EXPECT_EQ(IndexAt(KvGfxGradientLinear, g, -2.5f, 0, c), 0);
    EXPECT_EQ(IndexAt(KvGfxGradientLinear, g, 250, 0, c), IndexAt(KvGfxGradientLinear, g, 99, 0));
    c.uMin = 10;
    c.uMax = 3;  // a minimum above the maximum: every position ends at the maximum
    // The minimum is applied first and the maximum last: 50 stays 50 against the minimum of 10,
    // then drops to 3.
    EXPECT_EQ(IndexAt(KvGfxGradientLinear, g, 50, 0, c), IndexAt(KvGfxGradientLinear, g, 3, 0));

    // A run that starts left of the rectangle paints its border until the unclamped u gets in.
    std::vector<DWORD> ramp = IndexRamp();
    g.ramp = ramp.data();
    std::vector<DWORD> row(8, 0);
    c.uMin = 0;
    c.uMax = 99;
    KvGfxMapRenderContext ctx = Context(g, c, reinterpret_cast<BYTE*>(row.data()), nullptr);
    KvGfxSpan run{0, 8, KV_SPAN_FULL};
    KvGfxScanLine line{nullptr, 0, &run, 1};
    float du = 1, dv = 0;
    KvGfxGradSpanTable[KvGfxGradSpanSlot(KvGfxGradientLinear, false, false, Format32)](&ctx, &line, -2.5f, 0, &du, &dv);
    // u runs -2.5, -1.5, -0.5, 0.5, 1.5 and so on. The first three clamp to 0, then 0.005 * 999 =
    // 4.995 gives 4. Stepping on from the clamped value would give 9 in the second pixel already.
    EXPECT_EQ(row, (std::vector<DWORD>{0, 0, 0, 4, 14, 24, 34, 44}));
}

// Full runs of the linear and radial shapes find their indices four at a time: every pixel of a
// long run must read what a one-pixel run at its position reads, on and off the ramp.
TEST(KvGfxGradientShapes, FourAtATimeReadsWhatOneAtATimeReads)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-300, 300), step(-9, 9);
    std::vector<std::pair<KvGfxGradientShape, KvGfxGradientDescriptor>> cases;
    KvGfxGradientDescriptor g;
    g.originX = 12;
    g.originY = -7;
    g.linearScale = 1 / 90.0f;
    cases.push_back({KvGfxGradientLinear, g});
    // The inverse slope is still 0 here, so this case walks the v axis. The oblique case below
    // sets all three slope fields.
    g.slope = 0.1f;
    cases.push_back({KvGfxGradientLinear, g});
    g.slope = -1.7f;
    g.inverseSlope = 1 / -1.7f;
    g.slopeFactor = 1 / (-1.7f + 1 / -1.7f);
    cases.push_back({KvGfxGradientLinear, g});
    g.reverse = 1;
    cases.push_back({KvGfxGradientLinear, g});
    g.radialScale = 1 / 150.0f;
    cases.push_back({KvGfxGradientRadial, g});
    std::vector<DWORD> ramp = IndexRamp();
    Clamp c;
    c.uMin = -200;
    c.uMax = 250;
    for (auto& [shape, d] : cases) {
        // The ramp goes into a copy of the descriptor. IndexAt puts its own ramp into its own
        // copy, so the two readings share nothing but the shape parameters.
        KvGfxGradientDescriptor desc = d;
        desc.ramp = ramp.data();
        for (int trial = 0; trial < 40; ++trial) {
            float u0 = pos(rng), v0 = pos(rng), du = step(rng), dv = step(rng);
            // Trials 0 and 1 force a NaN start and an infinite step, so the grouped path must
            // agree with the single one on non-finite positions too.
            if (trial == 0)
                u0 = NAN;
            if (trial == 1)
                du = INFINITY;
            std::vector<DWORD> row(40, 0xFFFFFFFF);
            KvGfxMapRenderContext ctx = Context(desc, c, reinterpret_cast<BYTE*>(row.data()), nullptr);
            ctx.originX = 3;
            // 37 pixels do not divide by 4, so the run needs a remainder as well as whole groups.
            // Its start at 1 lies left of originX = 3, which makes the first position u0 - 2 * du.
            KvGfxSpan run{1, 38, KV_SPAN_FULL};
            KvGfxScanLine line{nullptr, 0, &run, 1};
            KvGfxGradSpanTable[KvGfxGradSpanSlot(shape, false, false, Format32)](&ctx, &line, u0, v0, &du, &dv);
            // The start is worked out in double and rounded once to float, and each later position
            // is a float addition. The expected walk must round in just this way, or the two drift
            // apart by an ulp and may read neighbouring entries.
            float u = float(double(1 - 3) * du + u0), v = float(double(1 - 3) * dv + v0);
            for (int x = 1; x < 38; ++x, u += du, v += dv)
                ASSERT_EQ(int(row[x]), IndexAt(shape, d, u, v, c))
                    << "shape " << shape << " trial " << trial << " x " << x;
        }
    }
}

// Long opaque full runs step their positions many pixels a lane at a time where every step adds
// the same amount: each pixel must still read what the one-pixel-at-a-time position reads, across
// binades, through zero, on a step that ties, stepping either coordinate or both, in 24 and 32
// bits, with and without the alpha plane and with and without the wide steps. The pixels past
// the run keep their bytes.
TEST(KvGfxGradientShapes, LongRunsReadWhatOnePixelAtATimeReads)
{
    KvGfxGradientDescriptor oblique = ObliqueExample();
    oblique.linearScale = 1 / 700.0f;
    KvGfxGradientDescriptor reversed = oblique;
    reversed.reverse = 1;
    KvGfxGradientDescriptor axis;
    axis.originX = 5;
    axis.linearScale = 1 / 900.0f;
    // A ramp over a few thousand ulps of 1, which reads any ulp the stepping gets wrong.
    KvGfxGradientDescriptor fine;
    fine.originX = 1;
    fine.linearScale = 1600;
    KvGfxGradientDescriptor radial;
    radial.originX = 300;
    radial.originY = 40;
    radial.radialScale = 1 / 800.0f;
    const struct {
        KvGfxGradientShape shape;
        const KvGfxGradientDescriptor* g;
    } shapes[] = {{KvGfxGradientLinear, &oblique}, {KvGfxGradientLinear, &reversed}, {KvGfxGradientLinear, &axis},
                  {KvGfxGradientLinear, &fine},        {KvGfxGradientRadial, &radial}};
    const struct {
        float u0, v0, du, dv;
    } steps[] = {
        {0.75f, 3.0f, 0.37f, 0.0f},          // up through the binades to 1024
        {-300.3f, 12.5f, 0.31f, 0.0f},       // through zero
        {0x1.000002p0f, 7.0f, 0x1.4p-22f, 0.0f},  // 2.5 ulps from an odd ulp: the steps tie, 3 then 2
        {40.0f, -90.0f, 0.0f, 0.7f},         // the other coordinate
        {-3.3f, -4.1f, 1.37f, 0.29f},        // both
        {-0.0f, -0.0f, 0.0f, 0.0f},          // a -0 that a zero step makes +0
        {1e9f, 2.0f, 3.0f, 0.0f},            // steps below the ulp
    };
    // Lengths just below, at and just above 4, 8, 16 and 32 reach the group borders and
    // remainders. The long ones leave time for rounding to build up.
    const LONG lengths[] = {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 1000, 2051};
    std::vector<DWORD> ramp = IndexRamp();
    Clamp c;
    // Narrow enough that some walks are held at a border: the start at -300.3 reads u = -200, and
    // the one at 1e9 reads u = 1500.
    c.uMin = -200;
    c.uMax = 1500;
    c.vMin = -50;
    c.vMax = 600;
    for (const KvCpuWide wide : kCpuWideLevels) {
        const KvCpuWideScope level(wide);
        for (const auto& [shape, d] : shapes)
            for (const auto [u0, v0, du, dv] : steps)
                for (int format : {int(Format24), int(Format32)})
                    for (bool alpha : {false, true})
                        for (LONG n : lengths) {
                            KvGfxGradientDescriptor g = *d;
                            g.ramp = ramp.data();
                            const int bytes = format == Format24 ? 3 : 4;
                            // Four spare pixels follow the run in both rows. Their filling shows a
                            // group that writes past the end.
                            std::vector<BYTE> row(size_t(n + 4) * bytes, 0xA5), alphaRow(size_t(n + 4), 0x5A);
                            KvGfxMapRenderContext ctx = Context(g, c, row.data(), alphaRow.data());
                            KvGfxSpan run{0, n, KV_SPAN_FULL};
                            KvGfxScanLine line{nullptr, 0, &run, 1};
                            // The steps are passed by pointer, so the renderer gets its own copies
                            // and the walk below keeps the original values.
                            float stepU = du, stepV = dv;
                            KvGfxGradSpanTable[KvGfxGradSpanSlot(shape, alpha, false, format)](&ctx, &line, u0, v0,
                                                                                               &stepU, &stepV);
                            float u = u0, v = v0;
                            for (LONG x = 0; x < n; ++x, u += du, v += dv) {
                                // The low three bytes hold any ramp index up to 999, so one
                                // comparison serves both the 24-bit and the 32-bit layout.
                                DWORD got = 0;
                                for (int b = 0; b < 3; ++b)
                                    got |= DWORD(row[size_t(x) * bytes + b]) << (8 * b);
                                ASSERT_EQ(int(got), IndexAt(shape, *d, u, v, c))
                                    << "shape " << shape << " from " << u0 << " by " << du << ", " << dv << " format "
                                    << format << " length " << n << " x " << x << " wide " << KvCpuWideName(wide);
                                if (alpha) {
                                    // An opaque full run writes 255 whatever the alpha byte held
                                    // before.
                                    ASSERT_EQ(alphaRow[size_t(x)], 255);
                                }
                            }
                            for (size_t i = size_t(n) * bytes; i < row.size(); ++i)
                                ASSERT_EQ(row[i], 0xA5) << "past a run of " << n;
                            if (alpha) {
                                for (size_t i = size_t(n); i < alphaRow.size(); ++i)
                                    ASSERT_EQ(alphaRow[i], 0x5A);
                            }
                        }
    }
}

// ---------------------------------------------------------------------------------------------
// Worked pixels of the pipeline: one pixel of a constant ramp over a known destination.

struct WorkedPixel {
    // Transparency counts only when opacity is set, and the weight is then 255 - transparency. Row
    // 64 with a full run therefore weighs 191.
    int format;
    bool opacity, alpha;
    BYTE transparency;
    BYTE coverage;  // 0: a fully covered run
    DWORD colour;   // ramp entry, b | g << 8 | r << 16
    DWORD dest;
    BYTE destAlpha;
    DWORD pixel;
    BYTE alphaOut;
};

TEST(KvGfxGradientPipeline, WorkedPixels)
{
    const DWORD white = 0xFFFFFF;
    // Each field is (s * (w + 1) + d * (255 - w)) / 256. Coverage 128 gives 255 * 129 / 256 =
    // 0x80. Transparency 64 on a full run weighs 191, giving 255 * 192 / 256 = 0xBF, but full
    // coverage weighs 255 * 191 >> 8 = 190 and gives 0xBE. Coverage 2 at transparency 128 weighs
    // 254 >> 8 = 0, so even the top byte stays.
    const WorkedPixel cases[] = {
        // Mixing by coverage.
        {Format32, false, false, 0, 128, 0x0000FF, 0, 0, 0x000080, 0},
        {Format32, false, false, 0, 1, 0x000000, 0xFF, 0, 0x0000FD, 0},
        {Format32, false, false, 0, 254, 0x0000FF, 0, 0, 0x0000FE, 0},
        {Format32, false, false, 0, 128, 0xFF8000, 0x0000FF, 0, 0x80407E, 0},
        // Over a destination alpha.
        {Format32, false, true, 0, 128, white, white, 255, 0xFDFDFD, 255},
        {Format32, false, true, 0, 128, 0xFF0000, 0x0000FF, 128, 0xA90053, 192},
        {Format32, false, true, 0, 1, white, 0, 1, 0x7F7F7F, 2},
        {Format32, false, true, 0, 1, white, white, 1, 0xFEFE7F, 2},
        {Format32, false, true, 0, 10, 0xFF0000, 0, 1, 0xE70000, 11},
        {Format32, false, true, 0, 100, 0xAB123456, 0x445566, 0, 0xAB123456, 100},
        {Format32, false, true, 0, 0, 0xAB123456, 0x445566, 77, 0xAB123456, 255},
        {Format24, false, true, 0, 200, 0x123456, 0xABCDEF, 100, 0x204264, 222},
        {Format565, false, true, 0, 128, 0xFFFFFF, 0x0000, 255, (15 << 11) | (31 << 5) | 15, 255},
        {Format565, false, true, 0, 128, 0xFFFFFF, 0xFFFF, 255, (30 << 11) | (62 << 5) | 30, 255},
        {Format565, false, true, 0, 128, 0xFFFFFF, 0x0000, 128, (20 << 11) | (41 << 5) | 20, 192},
        {Format565, false, true, 0, 10, 0xFF0000, 0x0000, 1, 26 << 11, 11},
        {Format555, false, true, 0, 254, 0xFFFFFF, 0x7FFF, 255, (30 << 10) | (30 << 5) | 30, 255},
        {Format555, false, true, 0, 10, 0xFF0000, 0x0000, 1, 23 << 10, 11},
        // Constant opacity: full runs weigh the opacity, covered pixels coverage x opacity >> 8.
        {Format32, true, false, 64, 0, 0xFF0000, 0x0000FF, 0, 0xBF003F, 0},
        {Format24, true, false, 64, 0, 0xFF0000, 0x0000FF, 0, 0xBF003F, 0},
        {Format565, true, false, 64, 0, 0xFF0000, 0x001F, 0, (23 << 11) | 7, 0},
        {Format555, true, false, 64, 0, 0xFF0000, 0x001F, 0, (23 << 10) | 7, 0},
        {Format32, true, false, 64, 255, 0xFF0000, 0xFF0000FF, 0, 0xBE0040, 0},
        {Format32, true, false, 128, 2, 0xFF0000, 0xFF0000FF, 0, 0xFF0000FF, 0},  // weight 0: untouched
        {Format32, true, false, 1, 255, 0xFF0000, 0x0000FF, 0, 0xFD0001, 0},
        // Both.
        {Format32, true, true, 127, 0, white, white, 128, 0xFEFEFD, 192},
        {Format565, true, true, 127, 0, white, 0xFFFF, 128, (30 << 11) | (62 << 5) | 30, 192},
        {Format555, true, true, 127, 0, white, 0x7FFF, 128, (30 << 10) | (30 << 5) | 30, 192},
        {Format555, true, true, 0, 255, 0xFF0000, 0, 255, 30 << 10, 255},
        {Format32, true, true, 64, 0, 0xAB123456, 0x445566, 0, 0xAB123456, 191},
        {Format32, true, true, 126, 255, 0x3264C8, 0x785028, 128, 0x485D92, 192},
        {Format32, true, true, 127, 255, 0x3264C8, 0x785028, 128, 0x495D92, 191},
    };
    const int bytes[4] = {2, 2, 3, 4};
    for (const WorkedPixel& k : cases) {
        // The same colour in each entry makes the result independent of the position, which leaves
        // the mix and the packing to be checked.
        std::vector<DWORD> ramp(KvGfxGradientRampAllocated, k.colour);
        KvGfxGradientDescriptor g;
        g.ramp = ramp.data();
        std::vector<BYTE> row(8, 0x5A);
        // Stores the lowest byte first, blue before green and red. The bytes after the pixel keep
        // 0x5A and are checked below.
        for (int b = 0; b < bytes[k.format]; ++b)
            row[b] = BYTE(k.dest >> (8 * b));
        BYTE alphaRow[2] = {k.destAlpha, 0x5A};
        KvGfxMapRenderContext ctx = Context(g, Clamp(), row.data(), alphaRow);
        ctx.transparency = k.transparency;
        BYTE coverage[1] = {k.coverage};
        // A covered pixel of coverage 0 cannot be expressed in these rows, because 0 selects a
        // full run.
        KvGfxSpan run{0, 1, k.coverage ? KV_SPAN_COVERAGE : KV_SPAN_FULL};
        KvGfxScanLine line{coverage, 0, &run, 1};
        float du = 1, dv = 0;
        KvGfxGradSpanTable[KvGfxGradSpanSlot(KvGfxGradientLinear, k.alpha, k.opacity, k.format)](&ctx, &line, 0, 0, &du,
                                                                                                 &dv);
        DWORD got = 0;
        for (int b = 0; b < bytes[k.format]; ++b)
            got |= DWORD(row[b]) << (8 * b);
        const std::string what = std::string(KvGfxFormatNames[k.format]) + (k.opacity ? " opacity" : "") +
                                 (k.alpha ? " alpha" : "") + " c" + std::to_string(k.coverage) + " t" +
                                 std::to_string(k.transparency);
        EXPECT_EQ(got, k.pixel) << what;
        EXPECT_EQ(row[bytes[k.format]], 0x5A) << what;
        if (k.alpha) {
            EXPECT_EQ(alphaRow[0], k.alphaOut) << what;
        }
        EXPECT_EQ(alphaRow[1], 0x5A) << what;
    }
}

TEST(KvGfxGradientPipeline, OpacityAndDestinationAlphaWorkedExample)
{
    std::vector<DWORD> ramp(KvGfxGradientRampAllocated, 0);
    // The other entries are 0, so the expected colour appears only if pixel 22 reads entry 292,
    // the result of the oblique example.
    ramp[292] = 0xC08040;
    KvGfxGradientDescriptor g = ObliqueExample();
    g.ramp = ramp.data();
    std::vector<DWORD> row(24, 0x00204060);
    std::vector<BYTE> alpha(24, 100);
    Clamp c;
    c.uMin = c.vMin = 0;
    c.uMax = c.vMax = 99;
    KvGfxMapRenderContext ctx = Context(g, c, reinterpret_cast<BYTE*>(row.data()), alpha.data());
    ctx.transparency = 64;
    BYTE coverage[24] = {};
    // Pixels 20 and 21 have no coverage, so the walk skips to 22: u = 0.5 + 22 = 22.5 and v =
    // 10.25 + 11 = 21.25. The weight is 200 * (255 - 64) >> 8 = 149.
    coverage[22] = 200;
    KvGfxSpan run{20, 23, KV_SPAN_COVERAGE};
    KvGfxScanLine line{coverage, 0, &run, 1};
    float du = 1, dv = 0.5f;
    // Uses the slot number itself rather than KvGfxGradSpanSlot, which pins this entry's place in
    // the table.
    KvGfxGradSpanTable[76 + Format32](&ctx, &line, 0.5f, 10.25f, &du, &dv);
    EXPECT_EQ(row[22], 0x9C7146u);
    EXPECT_EQ(alpha[22], 191);
    EXPECT_EQ(row[21], 0x00204060u);
    EXPECT_EQ(alpha[21], 100);
}

TEST(KvGfxGradientPipeline, DitherCarriesAlongARunAndAcrossGaps)
{
    // Each channel passes on what packing cuts off. Blue 100 in 5-5-5 keeps 96 and carries 4, so
    // the next pixel has 104 = 13 * 8 with nothing left, hence 12, 13, 12, 13. Six-bit green 130
    // keeps 128 and carries 2, then 132 gives 33. The sum stops at 255, so blue 250 stays 31
    // instead of wrapping.
    struct Case {
        int format;
        DWORD colour;
        std::vector<BYTE> coverage;  // empty: a fully covered run of 4
        std::vector<DWORD> pixels;
    } cases[] = {
        {Format555, 0x030507, {}, {0x0000, 0x0021, 0x0401, 0x0021}},
        {Format555, 0x000064, {}, {12, 13, 12, 13}},
        {Format565, 0x008200, {}, {32 << 5, 33 << 5, 32 << 5, 33 << 5}},
        {Format555, 0x0000FA, {}, {31, 31, 31, 31}},
        // Coverage 255, 0, 0, 255: the carries pass from the first pixel straight to the fourth.
        {Format555, 0x000064, {255, 0, 0, 255}, {12, 0x7FFF, 0x7FFF, 13}},
    };
    for (const Case& k : cases) {
        std::vector<DWORD> ramp(KvGfxGradientRampAllocated, k.colour);
        KvGfxGradientDescriptor g;
        g.ramp = ramp.data();
        // 0x7FFF marks the pixels that coverage 0 must leave alone.
        std::vector<uint16_t> row(4, 0x7FFF);
        KvGfxMapRenderContext ctx = Context(g, Clamp(), reinterpret_cast<BYTE*>(row.data()), nullptr);
        KvGfxSpan runs[2] = {{0, 4, k.coverage.empty() ? KV_SPAN_FULL : KV_SPAN_COVERAGE}, {0, 1, KV_SPAN_FULL}};
        KvGfxScanLine line{const_cast<BYTE*>(k.coverage.data()), 0, runs, 1};
        float du = 1, dv = 0;
        KvGfxMapSpanRenderer r = KvGfxGradSpanTable[KvGfxGradSpanSlot(KvGfxGradientLinear, false, false, k.format)];
        r(&ctx, &line, 0, 0, &du, &dv);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(row[x], k.pixels[x]) << k.format << " " << k.colour << " x" << x;
        // A second run starts again without carries.
        line.spans = runs + 1;
        // Pixel 0 must come out as in the first run. In the blue 100 full-run case the first run
        // ended without a carry, but 0x030507 ends with carries that would change it.
        r(&ctx, &line, 0, 0, &du, &dv);
        EXPECT_EQ(row[0], k.pixels[0]);
    }
}

TEST(KvGfxGradientPipeline, WithoutADescriptorOrARampNothingIsPainted)
{
    std::vector<BYTE> row(64, 0x5A), alphaRow(64, 0xA5), coverage(64, 128);
    KvGfxSpan runs[] = {{0, 3, KV_SPAN_FULL}, {8, 12, KV_SPAN_COVERAGE}};
    KvGfxScanLine line{coverage.data(), 0, runs, 2};
    KvGfxGradientDescriptor noRamp;
    for (const void* params : {static_cast<const void*>(nullptr), static_cast<const void*>(&noRamp)}) {
        KvGfxMapRenderContext ctx;
        ctx.params = params;
        ctx.destRow = row.data();
        ctx.destAlphaRow = alphaRow.data();
        float du = 1, dv = 0;
        for (KvGfxMapSpanRenderer r : KvGfxGradSpanTable)
            EXPECT_EQ(r(&ctx, &line, 0, 0, &du, &dv), 2);
        for (KvGfxMapSpanRenderer r : KvGfxGradSpanMembers)
            EXPECT_EQ(r(&ctx, &line, 0, 0, &du, &dv), 2);
    }
    EXPECT_EQ(row, std::vector<BYTE>(64, 0x5A));
    EXPECT_EQ(alphaRow, std::vector<BYTE>(64, 0xA5));
}

// ---------------------------------------------------------------------------------------------
// Every slot and processor member against a per-pixel model.

struct ShapeCase {
    KvGfxGradientShape shape;
    KvGfxGradientDescriptor g;
};

std::vector<ShapeCase> Shapes()
{
    std::vector<ShapeCase> shapes;
    KvGfxGradientDescriptor g;
    g.originX = 3;
    g.originY = 2;
    g.slope = 0.7f;
    g.inverseSlope = 1 / 0.7f;
    // The three slope fields are kept consistent: the factor is 1 / (slope + 1 / slope).
    g.slopeFactor = 1 / (0.7f + 1 / 0.7f);
    g.linearScale = 1 / 40.0f;
    g.reverse = 1;
    shapes.push_back({KvGfxGradientLinear, g});
    // The axis directions, which read one coordinate: a run that does not step it is one colour.
    KvGfxGradientDescriptor axis = g;
    axis.slope = 0;
    axis.inverseSlope = 0;
    axis.reverse = 0;
    shapes.push_back({KvGfxGradientLinear, axis});
    // With an inverse slope of 0, a slope other than 0 means the v axis, and the size of the slope
    // plays no part.
    axis.slope = 1e6f;
    shapes.push_back({KvGfxGradientLinear, axis});
    g = KvGfxGradientDescriptor();
    g.originX = 24;
    g.originY = 5;
    g.width = 50;
    g.height = 12;
    g.radialScale = 1 / 26.0f;
    g.angle = Degrees(40);
    g.radialFactor = 0.9f;
    g.angularFactor = 2;
    g.inverseWidth = 1 / 50.0f;
    g.radiusOffset = 3;
    for (KvGfxGradientShape s :
         {KvGfxGradientBox, KvGfxGradientRadial, KvGfxGradientAngular, KvGfxGradientAngleSine, KvGfxGradientSpiral,
          KvGfxGradientTwirl, KvGfxGradientRings, KvGfxGradientSquaredRings})
        shapes.push_back({s, g});
    // Index 8 counts the three linear cases, then box, radial, angular, angle-sine and spiral.
    // Inserting a case earlier moves twirl away from it.
    shapes[8].g.radialFactor = 0.004f;  // twirl
    return shapes;
}

// What the walk computes, written from the rules a pixel at a time.
struct Model {
    int format;
    bool opacity, alpha;
    DWORD transparency;
    const DWORD* ramp;

    // Packing remainders for blue, green and red, in byte order from the lowest. Line clears them
    // at the start of each run it paints.
    std::vector<DWORD> carry = {0, 0, 0};

    DWORD Pack(DWORD e)
    {
        // The 24- and 32-bit formats take the ramp entry whole and leave the carries alone, so a
        // 32-bit pixel of full weight keeps the entry's top byte.
        if (format >= Format24)
            return e;
        const bool six = format == Format565;
        DWORD q[3];
        for (int k = 0; k < 3; ++k) {
            const DWORD keep = (k == 1 && six) ? 0xFC : 0xF8;
            // The limit of 255 keeps a bright channel from spilling into the next field. What
            // stays in the carry is at most 7, or 3 for six-bit green.
            const DWORD t = std::min<DWORD>(((e >> (8 * k)) & 0xFF) + carry[k], 255);
            q[k] = t & keep;
            carry[k] = t - q[k];
        }
        return six ? (q[2] >> 3) << 11 | (q[1] >> 2) << 5 | q[0] >> 3
                   : (q[2] >> 3) << 10 | (q[1] >> 3) << 5 | q[0] >> 3;
    }

    void Paint(DWORD& d, BYTE& a, DWORD s, DWORD w)
    {
        if (alpha) {
            // Full weight or an empty destination takes the colour unmixed, with w as the new
            // alpha. The composite is thus called with w from 1 to 254 and an alpha above 0.
            if (w == 255 || a == 0) {
                a = BYTE(w);
                d = s;
                return;
            }
            DWORD aOut;
            d = RefComposite(format, s, w, d, a, aOut);
            a = BYTE(aOut);
            return;
        }
        if (w == 255) {
            d = s;
            return;
        }
        DWORD out = 0;
        for (int k = 0; k < 3; ++k) {
            const DWORD m = kMasks[format].m[k];
            const int shift = __builtin_ctz(m);
            const DWORD sf = (s & m) >> shift, df = (d & m) >> shift;
            // The weights w + 1 and 255 - w add up to 256, so mixing a colour with itself changes
            // nothing: 255 * 256 / 256 = 255. Field bits outside the masks come out as 0.
            out |= ((sf * (w + 1) + df * (255 - w)) / 256) << shift;
        }
        d = out;
    }

    void Line(std::vector<DWORD>& px, std::vector<BYTE>& al, const std::vector<KvGfxSpan>& runs, const BYTE* cov,
              LONG originX, float u0, float v0, float du, float dv, const std::function<int(float, float)>& index)
    {
        // Without opacity the transparency is ignored, which the main test checks by passing 77. A
        // fully transparent fill returns before any run is walked.
        const DWORD o = opacity ? 255 - transparency : 255;
        if (opacity && o == 0)
            return;
        for (const KvGfxSpan& r : runs) {
            // The start is computed afresh for each run from originX, in double, and rounded once.
            // No error is carried over from earlier runs.
            float u = float(double(r.x0 - originX) * du + u0), v = float(double(r.x0 - originX) * dv + v0);
            // A run that ends before its start is skipped like an empty one, and the runs after it
            // are still painted.
            if ((r.kind != 1 && r.kind != 2) || r.x1 <= r.x0)
                continue;
            carry = {0, 0, 0};
            for (LONG x = r.x0; x < r.x1;) {
                if (r.kind == 2 && cov[x] == 0) {
                    // A stretch of zero coverage is crossed in one jump of z steps, rounded once.
                    // Adding du z times would round differently and could read another entry. The
                    // carries survive the jump.
                    LONG z = 0;
                    while (x + z < r.x1 && cov[x + z] == 0)
                        ++z;
                    x += z;
                    u = float(double(z) * du + u);
                    v = float(double(z) * dv + v);
                    continue;
                }
                const DWORD w = r.kind == 1 ? o : (opacity ? (cov[x] * o) >> 8 : cov[x]);
                // A weight can be 0 at coverage above 0: coverage 1 at opacity 191 gives 191 >> 8
                // = 0. Pack is then not called, so the carries stay, yet the position still
                // advances by one ordinary step.
                if (w)
                    Paint(px[x], al[x], Pack(ramp[index(u, v)]), w);
                u += du;
                v += dv;
                ++x;
            }
        }
    }
};

TEST(KvGfxGradientPipeline, EverySlotAndMemberMatchesThePerPixelModel)
{
    std::mt19937 rng(18);
    std::vector<DWORD> ramp(KvGfxGradientRampAllocated);
    // Every third entry has a nonzero top byte, which shows whether 32-bit pixels keep it on a
    // copy and drop it on a mix.
    for (DWORD i = 0; i < KvGfxGradientRampLength; ++i)
        ramp[i] = (rng() & 0xFFFFFF) | (i % 3 == 0 ? 0x7F000000u : 0);
    const int bytes[4] = {2, 2, 3, 4};
    const LONG width = 64;
    std::vector<BYTE> cov(width + 8);
    // About a third of the bytes are 0 and a sixth or so are 255, so skips, copies and mixes
    // alternate often within a run.
    for (auto& c : cov) {
        const DWORD r = rng() % 6;
        c = r < 2 ? 0 : r == 2 ? 255 : BYTE(rng());
    }
    // A zero stretch of at least seven pixels inside the run from 13 to 44 makes the position jump
    // by several steps at once.
    for (int x = 20; x < 27; ++x)
        cov[x] = 0;
    cov[30] = 1;
    // Among the runs that paint stand the kinds 0 and 3, an empty run and one that ends before its
    // start. They must be passed over without stopping the line.
    const std::vector<KvGfxSpan> runs = {{1, 9, 1},   {9, 12, 0},  {12, 12, 1}, {15, 13, 2},
                                         {13, 44, 2}, {44, 48, 3}, {48, 60, 1}};
    Clamp clamp;
    clamp.uMin = 0;
    clamp.uMax = 40;
    clamp.vMin = -3;
    clamp.vMax = 9;
    // The first run starts at x = 1, left of this origin, so its first position lies four steps
    // before u0.
    const LONG originX = 5;
    // Steps along both coordinates, and along one only (a map without rotation or shear), from
    // a start where the full runs cross the ramp.
    const struct {
        float u0, v0, du, dv;
    } steps[] = {{-3.3f, -4.1f, 1.37f, 0.29f}, {12.0f, 3.0f, 0.9f, 0.0f}, {12.0f, 3.0f, 0.0f, 0.29f}};

    for (const auto [u0, v0, du, dv] : steps)
        for (const ShapeCase& sc : Shapes()) {
            KvGfxGradientDescriptor g = sc.g;
            g.ramp = ramp.data();
            // The model takes its indices from the plain 32-bit renderer, one pixel at a time.
            // This test therefore checks the walk, dither, mix and composite, while the formulas
            // of the shapes rest on the worked points above.
            auto index = [&](float u, float v) { return IndexAt(sc.shape, sc.g, u, v, clamp); };
            for (int format = 0; format < 4; ++format)
                for (bool alpha : {false, true})
                    for (bool opacity : {false, true})
                        for (BYTE transparency : opacity ? std::vector<BYTE>{64, 200, 255} : std::vector<BYTE>{77}) {
                            // The runs end at 60, so the last 12 of the 72 pixels lie beyond them
                            // and must keep their starting values.
                            std::vector<DWORD> start(width + 8);
                            std::vector<BYTE> startAlpha(width + 8);
                            for (LONG x = 0; x < width + 8; ++x) {
                                start[x] = rng() & (format == Format32   ? 0xFFFFFFFF
                                                    : format == Format24 ? 0xFFFFFF
                                                                         : 0xFFFF);
                                // Alpha 0 and 255 each get about a quarter of the pixels, so the
                                // unmixed and opaque cases turn up along with the general
                                // composite.
                                const DWORD r = rng() % 4;
                                startAlpha[x] = r == 0 ? 0 : r == 1 ? 255 : BYTE(rng());
                            }
                            std::vector<DWORD> expect = start;
                            std::vector<BYTE> expectAlpha = startAlpha;
                            Model m{format, opacity, alpha, transparency, ramp.data()};
                            m.Line(expect, expectAlpha, runs, cov.data(), originX, u0, v0, du, dv, index);
                            // A fully transparent fill paints nothing; every other case paints most runs.
                            EXPECT_EQ(expect == start, opacity && transparency == 255)
                                << int(sc.shape) << " " << format;

                            const int slot = KvGfxGradSpanSlot(sc.shape, alpha, opacity, format);
                            for (KvGfxCpuVariant cpu :
                                 {KvGfxCpuX87, KvGfxCpuMMX, KvGfxCpu3DNow, KvGfxCpuStub, KvGfxCpuSSE}) {
                                // The X87 renderers come from the main table and the other
                                // variants from the member table, which is indexed by variant and
                                // slot together.
                                const KvGfxMapSpanRenderer r =
                                    cpu == KvGfxCpuX87 ? KvGfxGradSpanTable[slot]
                                                       : KvGfxGradSpanMembers[KvGfxGradSpanMemberIndex(cpu, slot)];
                                std::vector<BYTE> row(size_t(width + 8) * bytes[format]);
                                for (LONG x = 0; x < width + 8; ++x)
                                    for (int b = 0; b < bytes[format]; ++b)
                                        row[x * bytes[format] + b] = BYTE(start[x] >> (8 * b));
                                // A fresh copy for each variant, as is the row, so one renderer's
                                // output cannot become the next one's input.
                                std::vector<BYTE> alphaRow = startAlpha;
                                KvGfxMapRenderContext ctx = Context(g, clamp, row.data(), alphaRow.data());
                                ctx.transparency = transparency;
                                ctx.originX = originX;
                                KvGfxScanLine line{cov.data(), 0, const_cast<KvGfxSpan*>(runs.data()),
                                                   LONG(runs.size())};
                                float stepU = du, stepV = dv;
                                // The count covers all seven runs, including those that were
                                // skipped, and the stub variant must return it as well.
                                EXPECT_EQ(r(&ctx, &line, u0, v0, &stepU, &stepV), LONG(runs.size()));
                                // The stub variant must leave both rows as they started, so it is
                                // compared with the start and not with the model.
                                const std::vector<DWORD>& want = cpu == KvGfxCpuStub ? start : expect;
                                const std::vector<BYTE>& wantAlpha = cpu == KvGfxCpuStub ? startAlpha : expectAlpha;
                                for (LONG x = 0; x < width + 8; ++x) {
                                    DWORD got = 0;
                                    for (int b = 0; b < bytes[format]; ++b)
                                        got |= DWORD(row[x * bytes[format] + b]) << (8 * b);
                                    ASSERT_EQ(got, want[x] & kPixelMask[format])
                                        << KvGfxGradSpanName(slot) << " cpu " << cpu << " t" << int(transparency)
                                        << " x" << x;
                                    // Compared without the alpha mode too. The model leaves the
                                    // alpha alone there, so any write to that row is caught.
                                    ASSERT_EQ(alphaRow[x], wantAlpha[x])
                                        << KvGfxGradSpanName(slot) << " cpu " << cpu << " x" << x;
                                }
                            }
                        }
        }
}

}  // namespace
