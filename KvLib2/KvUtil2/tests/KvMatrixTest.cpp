/*
 * Checks the 4x4 and 3x3 matrix code against hand-worked values, and the X87, SSE and 3DNow
 * multiply routines against the same expected products. A 4x4 matrix holds its elements row by
 * row, with the translation in elements 3, 7 and 11, beside a kind word that records which sorts
 * of transform it contains and lets Append and Prepend skip work. Full products go through the
 * global KvMatrix4x4MultiplySlot, which follows the detected processor, so a test that changes the
 * slot or the processor must put it back before it ends.
 */
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvMatrix3x3.h"
#include "KvUtil2/KvMatrix4x4.h"
#include "platform/win32/KvWinCpu.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Writing through GetData leaves the kind at 0, and Append and Prepend treat a matrix of kind 0 as
// the identity, so the caller must name the kind that fits the elements. At most sixteen values
// fit; with fewer, the remaining elements keep what they held.
void SetElements(KvMatrix4x4& m, std::initializer_list<float> values, DWORD kind)
{
    int i = 0;
    for (float v : values)
        m.GetData()[i++] = v;
    m.AddKind(kind);
}

int g_multiplies = 0;
// Forwards to the X87 routine, so a test that installs it in the slot still gets true products
// while the counter shows how many were computed.
void CountingMultiply(float* out, const float* a, const float* b)
{
    ++g_multiplies;
    KvMatrix4x4MultiplyX87(out, a, b);
}

TEST(Matrix4x4, AppendAndPrependOrder)
{
    KvMatrix4x4 t, s;
    t.Translate(10, 20, 0);
    SetElements(s, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, KV_MATRIX_SCALE_XY);

    KvMatrix4x4 after(t);
    after.Append(s);  // the scale acts after the translation
    float x = 1, y = 1, z = 0, f = -1, d = 1000;
    after.TransformPoint(&x, &y, &z, &f, &d);
    // (1 + 10) * 2 = 22 and (1 + 20) * 3 = 63.
    EXPECT_EQ(22.0f, x);
    EXPECT_EQ(63.0f, y);
    EXPECT_EQ(KV_MATRIX_TRANSLATE_XY | KV_MATRIX_SCALE_XY, after.GetKind());

    KvMatrix4x4 before(t);
    before.Prepend(s);  // the scale acts first
    x = 1, y = 1;
    before.TransformPoint(&x, &y, &z, &f, &d);
    // 1 * 2 + 10 = 12 and 1 * 3 + 20 = 23.
    EXPECT_EQ(12.0f, x);
    EXPECT_EQ(23.0f, y);
    EXPECT_EQ(-1.0f, f) << "no depth: the factor is not written";
}

TEST(Matrix4x4, TranslationsAndIdentitiesSkipTheProduct)
{
    // The slot is shared by the whole program. The checks below do not stop on failure, so the
    // restore at the end is reached.
    KvMatrix4x4MultiplyRoutine saved = KvMatrix4x4MultiplySlot;
    KvMatrix4x4MultiplySlot = CountingMultiply;
    g_multiplies = 0;

    KvMatrix4x4 a, b;
    a.Translate(1, 2, 0);
    b.Translate(3, 4, 0);
    a.Append(b);
    EXPECT_EQ(4.0f, a.GetData()[3]);
    EXPECT_EQ(6.0f, a.GetData()[7]);
    EXPECT_EQ(0, g_multiplies);

    KvMatrix4x4 kindless;  // elements changed behind the kind's back: kind 0 still means "nothing"
    kindless.GetData()[0] = 5;
    KvMatrix4x4 copy(a);
    a.Append(kindless);
    a.Prepend(kindless);
    // Equality covers the kind as well as the elements, so neither call may have added a kind bit.
    EXPECT_TRUE(a == copy);
    EXPECT_EQ(0, g_multiplies);

    // A move in z falls outside the shortcut for moves in x and y and takes one full product.
    KvMatrix4x4 zMove;
    zMove.Translate(0, 0, 1);
    a.Append(zMove);
    EXPECT_EQ(1, g_multiplies);
    KvMatrix4x4MultiplySlot = saved;
}

TEST(Matrix4x4, EveryMultiplyVariantGivesTheSameProductAlsoInPlace)
{
    const float a[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float b[16] = {0.5f, -1, 2, 0, 3, 1, -2, 1, 0, 0, 1, 4, 1.25f, 2, 0, -3};
    float expected[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Row i of b times column j of a, so that a acts first: element 0 is 1 * 0.5 + 5 * -1
            // + 9 * 2 + 13 * 0 = 13.5. The 3x3 routines take their operands the other way round.
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += (double)a[4 * k + j] * b[4 * i + k];
            expected[4 * i + j] = (float)s;  // small integers and halves: exact in float too
        }
    for (KvMatrix4x4MultiplyRoutine mul : {KvMatrix4x4MultiplyX87, KvMatrix4x4MultiplySSE, KvMatrix4x4Multiply3DNow}) {
        float out[16], inA[16], inB[16];
        mul(out, a, b);
        EXPECT_EQ(0, memcmp(expected, out, 64));
        memcpy(inA, a, 64);
        // The output is also an operand here and below, so a routine must not read back an element
        // it has already overwritten.
        mul(inA, inA, b);
        EXPECT_EQ(0, memcmp(expected, inA, 64));
        memcpy(inB, b, 64);
        mul(inB, a, inB);
        EXPECT_EQ(0, memcmp(expected, inB, 64));
    }
}

TEST(Matrix4x4, VectorTransformSumsInPairs)
{
    const float m[16] = {1, 2, 3, 4, 0, 1, 0, 0, -1, 0.5f, 0, 2, 1, 1, 1, 1};
    float v[4] = {2, -4, 8, 0.25f};
    float out[4];
    // Each output is one row of m times v: row 0 gives 1 * 2 + 2 * -4 + 3 * 8 + 4 * 0.25 = 19.
    KvMatrix4x4TransformVector3DNow(out, v, m);
    EXPECT_EQ(19.0f, out[0]);
    EXPECT_EQ(-4.0f, out[1]);
    EXPECT_EQ(-3.5f, out[2]);
    EXPECT_EQ(6.25f, out[3]);
    // The pairs decide the rounding: 1e8 + 1 is 1e8 in float, so a sum taken in order loses
    // both ones, while (v0 + v2) + (v1 + v3) keeps them.
    const float ones[16] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    float big[4] = {1e8f, 1, -1e8f, 1};
    // Row 1 picks out the first component, which must be the old 1e8 and not the 2 that row 0
    // yields for the same place.
    KvMatrix4x4TransformVector3DNow(big, big, ones);  // in place
    EXPECT_EQ(2.0f, big[0]);
    EXPECT_EQ(1e8f, big[1]);
    EXPECT_EQ(1.0f, big[2]);
    EXPECT_EQ(-1e8f, big[3]);
}

TEST(Matrix4x4, PerspectiveFromTheDistance)
{
    KvMatrix4x4 m;
    m.Translate(0, 0, 1000);
    float x = 8, y = -6, z = 0, f = -1, d = 1000;
    // The factor is d / (z + d) = 1000 / 2000 = 0.5. It scales x and y, while z comes back as the
    // plain depth.
    m.TransformPoint(&x, &y, &z, &f, &d);
    EXPECT_EQ(0.5f, f);
    EXPECT_EQ(4.0f, x);
    EXPECT_EQ(-3.0f, y);
    EXPECT_EQ(1000.0f, z);

    // Depth 500 scales by 1000 / 1500, for short and long runs alike.
    KvMatrix4x4 deep;
    deep.Translate(0, 0, 500);
    for (DWORD n : {3u, 300u}) {
        std::vector<float> xs(n), ys(n);
        for (DWORD i = 0; i < n; ++i) {
            xs[i] = (float)i * 3.0f;
            ys[i] = 1.5f;
        }
        deep.TransformPoints(xs.data(), ys.data(), n, 0, 1000.0f);
        const float factor = 1000.0f / (500.0f + 1000.0f);
        for (DWORD i = 0; i < n; ++i) {
            ASSERT_EQ((float)i * 3.0f * factor, xs[i]);
            ASSERT_EQ(1.5f * factor, ys[i]);
        }
    }
}

TEST(Matrix4x4, ArrayTransformsMatchSinglePoints)
{
    KvMatrix4x4 m;
    SetElements(m, {0.8f, -0.6f, 0.1f, 5, 0.6f, 0.8f, 0.2f, -7, 0.3f, -0.4f, 0.9f, 20, 0, 0, 0, 1},
                KV_MATRIX_ROTATE_XY | KV_MATRIX_TRANSLATE_Z);
    float xs[7], ys[7], ox[7], oy[7], x2[7], y2[7];
    for (int i = 0; i < 7; ++i) {
        xs[i] = x2[i] = (float)(i * 13 % 7) - 2.5f;
        ys[i] = y2[i] = (float)i * 1.75f;
    }
    // TransformPointsTo takes no distance, and its results must equal those of single points at a
    // distance of 1000. It overwrites xs and ys as well, so x2 and y2 hold separate copies for the
    // call that follows.
    m.TransformPointsTo(xs, ys, ox, oy, 7);
    m.TransformPoints(x2, y2, 7, 0, 1000.0f);
    for (int i = 0; i < 7; ++i) {
        float x = (float)(i * 13 % 7) - 2.5f, y = (float)i * 1.75f, z = 0, f, d = 1000;
        m.TransformPoint(&x, &y, &z, &f, &d);
        EXPECT_EQ(x, ox[i]);
        EXPECT_EQ(y, oy[i]);
        EXPECT_EQ(x, xs[i]) << "the inputs are rewritten too";
        EXPECT_EQ(x, x2[i]);
        EXPECT_EQ(y, y2[i]);
    }
    float px = 2, py = 3;
    // The planar form leaves perspective out: 1.6 - 1.8 + 5 = 4.8 and 1.2 + 2.4 - 7 = -3.4,
    // although the third row gives this point a depth of 0.6 - 1.2 + 20 = 19.4.
    m.TransformPoint2D(&px, &py);
    EXPECT_FLOAT_EQ(0.8f * 2 - 0.6f * 3 + 5, px);
    EXPECT_FLOAT_EQ(0.6f * 2 + 0.8f * 3 - 7, py);
}

TEST(Matrix4x4, EqualityIdentityAndPlanarity)
{
    KvMatrix4x4 a, b;
    // Only the kind changes here: equality notices it, while IsIdentity goes by the elements.
    b.AddKind(KV_MATRIX_SCALE_XY);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(b.IsIdentity());
    b.GetData()[15] = 2;
    EXPECT_FALSE(b.IsIdentity());
    EXPECT_TRUE(b.IsPlanar());
    // Element 11 is the move in z, which takes points out of the plane; the change to element 15
    // did not matter to IsPlanar.
    b.GetData()[11] = 1;
    EXPECT_FALSE(b.IsPlanar());
    b.SetIdentity();
    EXPECT_TRUE(a == b);

    KvMatrix4x4 c;
    KvMatrix4x4::SetTranslation(c, 4, 5);
    EXPECT_EQ(KV_MATRIX_TRANSLATE_XY, c.GetKind());
    KvMatrix4x4 sum = c + c;
    EXPECT_EQ(8.0f, sum.GetData()[3]);
    EXPECT_EQ(2.0f, sum.GetData()[0]);
    EXPECT_EQ(0.0f, (c - c).GetData()[7]);
}

TEST(Matrix4x4, InverseAndDeterminant)
{
    KvMatrix4x4 m;
    SetElements(m, {2, 0, 0, 1, 0, 4, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}, KV_MATRIX_SCALE_XY | KV_MATRIX_TRANSLATE_Z);
    EXPECT_EQ(8.0f, m.Determinant());
    // Undoing x' = 2x + 1 gives x = 0.5x' - 0.5, which is the first row of the expected table. The
    // kind stays as it was.
    m.Invert();
    const float inverse[16] = {0.5f, 0, 0, -0.5f, 0, 0.25f, 0, -0.5f, 0, 0, 1, -3, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse[i], m.GetData()[i]) << i;
    EXPECT_EQ(KV_MATRIX_SCALE_XY | KV_MATRIX_TRANSLATE_Z, m.GetKind());

    const float general[16] = {1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2};
    EXPECT_EQ(72.0f, KvMatrix4x4Determinant(general));
    float inv[16], product[16];
    ASSERT_EQ(1, KvMatrix4x4Inverse(inv, general));
    KvMatrix4x4MultiplyX87(product, general, inv);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(KvMatrix4x4IdentityTable[i], product[i], 1e-5f) << i;

    float minor[9];
    // Strikes out row 1 and column 2, both counted from 0, and packs the other nine elements row
    // by row.
    KvMatrix4x4Minor(minor, general, 1, 2);
    const float expectedMinor[9] = {1, 2, 4, 2, 6, 8, 3, 1, 2};
    EXPECT_EQ(0, memcmp(expectedMinor, minor, sizeof minor));

    // |det| below 0.0005 leaves the matrix and the output alone.
    KvMatrix4x4 singular;
    // 0.02 * 0.02 * 1 = 0.0004, just under that limit.
    SetElements(singular, {0.02f, 0, 0, 0, 0, 0.02f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, KV_MATRIX_SCALE_XY);
    KvMatrix4x4 before(singular);
    singular.Invert();
    EXPECT_TRUE(singular == before);
    float untouched[16] = {7};
    EXPECT_EQ(0, KvMatrix4x4Inverse(untouched, singular.GetData()));
    EXPECT_EQ(7.0f, untouched[0]);

    KvMatrix4x4 d;
    SetElements(d, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, KV_MATRIX_SCALE_XY);
    // The determinant is 8, and the division reaches the bottom row too: 2 / 8 = 0.25 and 1 / 8 =
    // 0.125.
    d.DivideByDeterminant();
    EXPECT_EQ(0.25f, d.GetData()[0]);
    EXPECT_EQ(0.125f, d.GetData()[15]);
}

TEST(Matrix4x4, ObjectsFromTheHeapHoldAlignedElements)
{
    std::vector<std::unique_ptr<KvMatrix4x4>> many;
    for (int i = 0; i < 250; ++i) {
        many.emplace_back(new KvMatrix4x4);
        many.back()->Translate((float)i, 0, 0);
        // The low four address bits must be 0, that is 16-byte alignment, for each object made
        // with new.
        ASSERT_EQ(0u, (uintptr_t)many.back()->GetData() & 15);
    }
    for (int i = 0; i < 250; ++i)
        EXPECT_EQ((float)i, many[i]->GetData()[3]);
    many.clear();
    // This object may land in memory used before, and must still start out as the identity.
    std::unique_ptr<KvMatrix4x4> again(new KvMatrix4x4);
    EXPECT_TRUE(again->IsIdentity());
}

TEST(Matrix4x4, RoutinesFollowTheProcessor)
{
    struct Case {
        KvForcedProcessor processor;
        KvMatrix4x4MultiplyRoutine multiply;
        KvMatrix3x3MultiplyRoutine multiply3x3;
    } cases[] = {
        {KvProcessorSSE, KvMatrix4x4MultiplySSE, KvMatrix3x3MultiplySSE},
        {KvProcessor3DNow, KvMatrix4x4Multiply3DNow, KvMatrix3x3Multiply3DNow},
        {KvProcessorMMX, KvMatrix4x4MultiplyX87, KvMatrix3x3MultiplyX87},
        {KvProcessorX87, KvMatrix4x4MultiplyX87, KvMatrix3x3MultiplyX87},
    };
    for (const Case& c : cases) {
        // The order matters: the processor is forced first, the reset then drops the features
        // already detected, and only after that can ChooseRoutines choose by the new ones.
        KvCpuForceProcessor(c.processor);
        KvCpuResetForTesting();
        KvMatrix4x4::ChooseRoutines();
        EXPECT_EQ(c.multiply, KvMatrix4x4MultiplySlot) << c.processor;
        EXPECT_EQ(c.multiply3x3, KvMatrix3x3ChooseRoutines().multiply) << c.processor;
    }
    KvCpuForceProcessor(KvProcessorNative);
    KvCpuResetForTesting();
    KvMatrix4x4::ChooseRoutines();
}

TEST(Matrix3x3, InverseWorkedValues)
{
    KvMatrix3x3 m = {{2, 0, 0, 0, 4, 0, 0, 0, 1}}, out;
    ASSERT_TRUE(KvMatrix3x3Invert(out, m));
    const KvMatrix3x3 expected = {{0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1}};
    EXPECT_EQ(0, memcmp(&expected, &out, sizeof out));
    ASSERT_TRUE(KvMatrix3x3Invert(m));
    EXPECT_EQ(0, memcmp(&expected, &m, sizeof m));

    KvMatrix3x3 affine = {{2, 1, 5, 1, 1, 3, 0, 0, 1}};
    // Output and input are the same object. The determinant is 2 * 1 - 1 * 1 = 1, and the last
    // column is the move undone: -(1 * 5 - 1 * 3) = -2 and -(-1 * 5 + 2 * 3) = -1.
    ASSERT_TRUE(KvMatrix3x3Invert(affine, affine));
    const KvMatrix3x3 affineInverse = {{1, -1, -2, -1, 2, -1, 0, 0, 1}};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(affineInverse.m[i], affine.m[i] + 0.0f) << i;

    KvMatrix3x3 small = {{0.02f, 0, 0, 0, 0.02f, 0, 0, 0, 1}};
    EXPECT_NEAR(0.0004f, KvMatrix3x3Determinant(small), 1e-9f);
    // A refusal writes the identity to the output here, unlike KvMatrix4x4Inverse, which leaves
    // its output untouched.
    EXPECT_FALSE(KvMatrix3x3Invert(out, small));
    const KvMatrix3x3 identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    EXPECT_EQ(0, memcmp(&identity, &out, sizeof out));
}

TEST(Matrix3x3, ProductsAndPoints)
{
    const KvMatrix3x3 a = {{1, 2, 3, 0, 1, 4, 0, 0, 1}}, b = {{2, 0, -1, 1, 3, 0, 0, 0, 1}};
    // The ordinary product a times b, so b acts first: the first element is 1 * 2 + 2 * 1 + 3 * 0
    // = 4.
    const KvMatrix3x3 ab = {{4, 6, 2, 1, 3, 4, 0, 0, 1}};
    for (KvMatrix3x3MultiplyRoutine mul : {KvMatrix3x3MultiplyX87, KvMatrix3x3MultiplySSE, KvMatrix3x3Multiply3DNow}) {
        KvMatrix3x3 out, inA = a;
        mul(out, a, b);
        EXPECT_EQ(0, memcmp(&ab, &out, sizeof out));
        mul(inA, inA, b);
        EXPECT_EQ(0, memcmp(&ab, &inA, sizeof inA));
    }
    KvMatrix3x3 inB = b;
    KvMatrix3x3MultiplyX87(inB, a, inB);
    EXPECT_EQ(0, memcmp(&ab, &inB, sizeof inB));

    for (KvMatrix3x3PointRoutine point : {KvMatrix3x3TransformPointX87, KvMatrix3x3TransformPointSSE, KvMatrix3x3TransformPoint3DNow}) {
        float x = 2, y = -1;
        // 4 * 2 + 6 * -1 + 2 = 4 and 1 * 2 + 3 * -1 + 4 = 3.
        point(ab, &x, &y);
        EXPECT_EQ(4.0f, x);
        EXPECT_EQ(3.0f, y);
    }
}

}  // namespace
