// The record of a run's last rendering: what counts as a change of matrix, offset or underline
// length, and what a reset leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KvText/KvTextRenderInfo.h"

namespace {

// NaN compares unequal to every number, itself included, so a width of NaN counts as a change even
// against a stored NaN.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Rendering {
    double matrix[4];
    KvFloatPoint offset;
    float width;
};

// Goes through the setters, so each case compares records filled the way a rendering fills them;
// SetOffset returns something SetWidth can be chained on.
KvTextRenderInfo Info(const Rendering& r)
{
    KvTextRenderInfo info;
    info.SetMatrix(r.matrix);
    info.SetOffset(r.offset).SetWidth(r.width);
    return info;
}

}  // namespace

TEST(KvTextRenderInfo, DiffersWhenLengthOffsetOrMatrixBytesDiffer)
{
    const Rendering base{{1, 0, 0, 1}, KvFloatPoint(0.25f, 0.5f), 10};
    const struct {
        const char* what;
        Rendering a, b;
        bool differs;
    } cases[] = {
        {"the same", base, base, false},
        {"zero against zero", {{0, 0, 0, 0}, {}, 0}, {{0, 0, 0, 0}, {}, 0}, false},
        {"length 0 against NaN", {{1, 0, 0, 1}, {}, 0}, {{1, 0, 0, 1}, {}, kNaN}, true},
        {"NaN against NaN", {{1, 0, 0, 1}, {}, kNaN}, {{1, 0, 0, 1}, {}, kNaN}, true},
        {"length", base, {{1, 0, 0, 1}, KvFloatPoint(0.25f, 0.5f), 10.5f}, true},
        {"offset x", base, {{1, 0, 0, 1}, KvFloatPoint(0.75f, 0.5f), 10}, true},
        {"offset y", base, {{1, 0, 0, 1}, KvFloatPoint(0.25f, 0.0f), 10}, true},
        {"matrix entry", base, {{1, 0, 0, 2}, KvFloatPoint(0.25f, 0.5f), 10}, true},
        // Equal as numbers, not as bytes.
        {"matrix -0.0 against 0.0", base, {{1, -0.0, 0, 1}, KvFloatPoint(0.25f, 0.5f), 10}, true},
    };
    // Both orders are compared because nothing in the language makes operator!= symmetric; the
    // row's text names the case that failed.
    for (const auto& c : cases) {
        const KvTextRenderInfo a = Info(c.a), b = Info(c.b);
        EXPECT_EQ(a != b, c.differs) << c.what;
        EXPECT_EQ(b != a, c.differs) << c.what;
    }
}

TEST(KvTextRenderInfo, SingleQueriesAndReset)
{
    const double matrix[4] = {1, 0.5, -0.5, 1};
    // Only the sign bit of the first entry is set, so this equals a zero matrix as numbers but not
    // as bytes.
    const double negativeZero[4] = {-0.0, 0, 0, 0};
    KvTextRenderInfo info;
    // A fresh record reads as all zeros, not as "nothing recorded": an all-zero matrix, offset (0,
    // 0) and width 0 are therefore reported as unchanged.
    EXPECT_FALSE(info.MatrixDiffers(Rendering{{0, 0, 0, 0}, {}, 0}.matrix));
    EXPECT_TRUE(info.MatrixDiffers(negativeZero));
    EXPECT_FALSE(info.OffsetDiffers(KvFloatPoint(0, 0)));
    EXPECT_FALSE(info.WidthDiffers(0));
    EXPECT_TRUE(info.WidthDiffers(kNaN));

    info.SetMatrix(matrix);
    info.SetOffset(KvFloatPoint(0.125f, 0.75f)).SetWidth(kNaN);
    EXPECT_FALSE(info.MatrixDiffers(matrix));
    EXPECT_FALSE(info.OffsetDiffers(KvFloatPoint(0.125f, 0.75f)));
    EXPECT_TRUE(info.OffsetDiffers(KvFloatPoint(0.125f, 0.5f)));
    // Storing NaN makes the next width query answer true whatever is asked, NaN and 0 alike.
    EXPECT_TRUE(info.WidthDiffers(kNaN));
    EXPECT_TRUE(info.WidthDiffers(0));

    // Reset returns the record itself and brings back the default state, so the matrix that
    // matched above counts as a change again.
    EXPECT_EQ(&info.Reset(), &info);
    EXPECT_FALSE(info != KvTextRenderInfo());
    EXPECT_TRUE(info.MatrixDiffers(matrix));
    EXPECT_EQ(info.GetWidth(), 0.0f);
}
