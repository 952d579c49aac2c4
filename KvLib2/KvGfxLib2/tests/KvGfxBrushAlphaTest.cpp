// The alpha brush's scan-line callbacks on one line of an alpha plane, and the fill's equality.
#include <gtest/gtest.h>

#include <vector>

#include "KvGfxLib2/KvGfxBrushAlpha.h"
#include "KvGfxLib2/KvGfxFillAlpha.h"

namespace {

// Presents a byte vector as a one-row, 8-bit surface whose pitch equals its length. The
// description points into the vector's own buffer, so the vector must not be resized or replaced
// while it is in use.
struct Plane {
    explicit Plane(std::vector<BYTE> values) : bytes(std::move(values))
    {
        KvGfxPixelFormat f;
        f.SetFromBitCount(8, false);
        dib = KvGfxSurfaceDib(f, bytes.data(), LONG(bytes.size()), KvRect(0, 0, LONG(bytes.size()), 1), 0);
    }
    std::vector<BYTE> bytes;
    KvGfxSurfaceDib dib;
};

// Runs a callback over a single span that covers the whole line and returns the plane as the
// callback left it. The coverage vector holds one byte per pixel and the kind says whether it
// counts. A separate mask plane goes in through the context, which is how the threshold callback
// gets its input.
std::vector<BYTE> RunLine(KvGfxSpanCallback callback, std::vector<BYTE> alpha, std::vector<BYTE> coverage, LONG kind,
                      BYTE inverted = 0, KvGfxFillAlpha* fill = nullptr, Plane* mask = nullptr)
{
    Plane plane(std::move(alpha));
    KvGfxAlphaSpanContext ctx;
    ctx.destAlpha = &plane.dib;
    ctx.targetInverted = inverted;
    ctx.fill = fill;
    ctx.coverage = mask ? &mask->dib : nullptr;
    KvGfxSpan run{0, LONG(plane.bytes.size()), kind};
    KvGfxScanLine line{coverage.data(), 0, &run, 1};
    callback(&ctx, &line);
    return plane.bytes;
}

}  // namespace

TEST(KvGfxBrushAlpha, UnionIntersectAndThresholdArithmetic)
{
    using V = std::vector<BYTE>;
    // Where nothing is covered the old 77 stays, and 255 cannot grow further. An inverted target
    // goes the other way, so full coverage clears it.
    EXPECT_EQ(RunLine(AlphaSpanUnionX87, V{0, 255, 77}, V{128, 128, 0}, KV_SPAN_COVERAGE), (V{128, 255, 77}));
    EXPECT_EQ(RunLine(AlphaSpanUnionMMX, V{3, 200}, V{0, 0}, KV_SPAN_FULL), (V{255, 255}));
    EXPECT_EQ(RunLine(AlphaSpanUnionX87, V{3, 200}, V{0, 0}, KV_SPAN_FULL, 1), (V{0, 0}));
    EXPECT_EQ(RunLine(AlphaSpanUnionX87, V{3, 200}, V{255, 255}, KV_SPAN_COVERAGE, 1), (V{0, 0}));
    // Coverage 255 keeps 200 exactly instead of 199, while 128 gives 200 * 128 >> 8 = 100.
    EXPECT_EQ(RunLine(AlphaSpanIntersectX87, V{200, 200, 200}, V{255, 128, 0}, KV_SPAN_COVERAGE), (V{200, 100, 0}));
    EXPECT_EQ(RunLine(AlphaSpanIntersectMMX, V{200, 9}, V{0, 0}, KV_SPAN_UNCOVERED), (V{0, 0}));
    EXPECT_EQ(RunLine(AlphaSpanIntersectX87, V{200, 9}, V{0, 0}, KV_SPAN_FULL), (V{200, 9}));

    KvGfxFillAlpha fill;
    fill.SetMaskMode(KvGfxAlphaThreshold);
    Plane mask(V{0, 128, 255});
    // A higher mask value removes more: 0 leaves 200, 128 weighs 255 by 127 to give 126, and 255
    // clears.
    EXPECT_EQ(RunLine(AlphaSpanThresholdX87, V{200, 255, 200}, V{0, 0, 0}, KV_SPAN_COVERAGE, 0, &fill, &mask),
              (V{200, (127 * 255) >> 8, 0}));
    // Equal thresholds would make the ramp's width a divisor of zero. Mask 0 lies below 100 and
    // gives 200 * 255 >> 8 = 199; the other two lie above and clear.
    fill.SetThresholds(100, 100);  // an empty ramp: no division
    EXPECT_EQ(RunLine(AlphaSpanThresholdX87, V{200, 200, 200}, V{0, 0, 0}, KV_SPAN_COVERAGE, 0, &fill, &mask),
              (V{199, 0, 0}));  // below low: the hi end, 255
    // Without a coverage plane there is nothing to threshold by.
    EXPECT_EQ(RunLine(AlphaSpanThresholdX87, V{7}, V{0}, KV_SPAN_COVERAGE, 0, &fill, nullptr), (V{7}));
}

TEST(KvGfxBrushAlpha, CallbackByModeAndEquality)
{
    KvGfxFillAlpha fill;
    // A new fill starts in union mode, and the flag selects the MMX variant. A mode without a
    // callback and a missing fill both give null, so the caller has to check.
    EXPECT_EQ(KvGfxBrushAlpha::ChooseCallback(&fill, false), &AlphaSpanUnionX87);
    fill.SetMaskMode(KvGfxAlphaIntersect);
    EXPECT_EQ(KvGfxBrushAlpha::ChooseCallback(&fill, true), &AlphaSpanIntersectMMX);
    fill.SetMaskMode(2);
    EXPECT_EQ(KvGfxBrushAlpha::ChooseCallback(&fill, false), nullptr);
    EXPECT_EQ(KvGfxBrushAlpha::ChooseCallback(nullptr, false), nullptr);

    KvGfxFillAlpha a, b;
    EXPECT_TRUE(a.IsEqual(&b));
    b.SetOutsideRuns(1);
    EXPECT_FALSE(a.IsEqual(&b));
    a.CopyFrom(&b);
    EXPECT_TRUE(a.IsEqual(&b));
}

// The row rule behind the intersect's coverage and the alpha-effect mask, for every pair of
// weight and alpha, along a row long enough for whole blocks and from an odd start with a tail.
TEST(KvGfxBrushAlpha, ScaledRowsKeepTheByteRuleForEveryWeightAndAlpha)
{
    // The low byte of i is the weight and the high byte the alpha, so 65536 steps meet each pair
    // once.
    for (bool fullKeeps : {false, true}) {
        std::vector<BYTE> weight(65536 + 3), alpha(65536 + 3);
        for (size_t i = 0; i < 65536; ++i) {
            weight[i + 3] = BYTE(i);
            alpha[i + 3] = BYTE(i >> 8);
        }
        // The expected values are worked out first, because the rows are scaled in place.
        std::vector<BYTE> want = alpha;
        for (size_t i = 3; i < want.size(); ++i)
            want[i] = BYTE(((fullKeeps && weight[i] == 255 ? 256 : weight[i]) * alpha[i]) >> 8);
        // The first call covers indexes 3 to 39 and the second goes on from 40 to the end, so no
        // pair is scaled twice. With fullKeeps a weight of 255 counts as 256 and returns the alpha
        // unchanged.
        KvGfxScaleAlphaRow(alpha.data() + 3, weight.data() + 3, 37, fullKeeps);
        KvGfxScaleAlphaRow(alpha.data() + 40, weight.data() + 40, 65536 - 37, fullKeeps);
        EXPECT_EQ(alpha, want) << "fullKeeps " << fullKeeps;
    }
}
