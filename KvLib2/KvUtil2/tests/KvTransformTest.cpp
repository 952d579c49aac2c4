/*
 * Checks KvTransform and KvMatrixList by building small transforms and comparing the matrix
 * elements, kind flags and moved points they give. Matrices are read row by row, with the
 * translation in elements 3, 7 and 11 and kind bits naming what a matrix does. The transform cases
 * come first, then the lists a transform is turned into, and then lists built by hand, whose steps
 * act in order. Most comparisons are exact, so a change in rounding or in the order of operations
 * shows up as a failure.
 */
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvUtil2/KvTransform.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const float kQuarterBelow = 1.5707962f;  // just below pi/2 as a float: 900 tenths
const float kQuarterFloat = 1.5707964f;  // the float nearest pi/2: 901 tenths

KvMatrix4x4 Translation(float x, float y, float z)
{
    KvMatrix4x4 m;
    m.Translate(x, y, z);
    return m;
}

TEST(Transform, RotationAtQuarterTurnsIsExact)
{
    // Three zero angles leave the kind at 0, the kind of a matrix that does nothing.
    KvTransform none;
    none.Rotate(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(0u, none.GetMatrix().GetKind());

    KvTransform t;
    // Just below a quarter turn the elements must be exactly 0, 1 and -1, with no small cosine
    // left over. Row 0 is then (0, -1) and row 1 is (1, 0).
    t.Rotate(0.0f, 0.0f, -kQuarterBelow);
    const float* m = t.GetMatrix().GetData();
    EXPECT_EQ(KV_MATRIX_ROTATE_Z, t.GetMatrix().GetKind());
    EXPECT_EQ(0.0f, m[0]);
    EXPECT_EQ(-1.0f, m[1]);
    EXPECT_EQ(1.0f, m[4]);
    EXPECT_EQ(0.0f, m[5]);
    EXPECT_EQ(1.0f, m[10]);

    // pi/2 as a float rounds up to 901 tenths and takes the sine routine.
    KvTransform f;
    // The cosine must equal what KvSinCos gives for the same float, bit for bit, and must not be
    // rounded to 0.
    f.Rotate(0.0f, 0.0f, -kQuarterFloat);
    float s, c, a = -kQuarterFloat;
    KvSinCos(s, c, a);
    EXPECT_EQ(c, f.GetMatrix().GetData()[0]);
    EXPECT_NE(0.0f, f.GetMatrix().GetData()[0]);

    KvTransform x;
    x.Rotate(kQuarterBelow, 0.0f, 0.0f);
    const float* mx = x.GetMatrix().GetData();
    EXPECT_EQ(KV_MATRIX_ROTATE_XY, x.GetMatrix().GetKind());
    EXPECT_EQ(1.0f, mx[6]);   // sx cy
    EXPECT_EQ(-1.0f, mx[9]);  // cx sy sz - sx cz
    EXPECT_EQ(0.0f, mx[10]);
    // With the last argument true the signs of elements 6 and 9 change places, which for this
    // rotation is the transpose and so the opposite turn.
    KvTransform xt;
    xt.Rotate(kQuarterBelow, 0.0f, 0.0f, true);
    EXPECT_EQ(1.0f, xt.GetMatrix().GetData()[9]);
    EXPECT_EQ(-1.0f, xt.GetMatrix().GetData()[6]);
}

TEST(Transform, RotationOfAPlacedTransformActsAfterIt)
{
    KvTransform t;
    t.Scale(2.0f, 3.0f, 1.0f);
    t.Rotate(0.0f, 0.0f, -kQuarterBelow);  // (x, y) -> (-y, x), after the scale
    // The scale takes (1, 1) to (2, 3) and the turn takes that to (-3, 2). In the other order the
    // point would end at (-2, 3).
    float x = 1, y = 1, z = 0, f, d = 1000;
    t.GetMatrix().TransformPoint(&x, &y, &z, &f, &d);
    EXPECT_EQ(-3.0f, x);
    EXPECT_EQ(2.0f, y);
    EXPECT_EQ(KV_MATRIX_SCALE_XY | KV_MATRIX_ROTATE_Z, t.GetMatrix().GetKind());

    // A second rotation about x does not carry the first one's kind along.
    KvTransform u;
    u.Scale(2.0f, 2.0f, 1.0f);
    u.Rotate(kQuarterBelow, 0.0f, 0.0f);
    EXPECT_EQ(KV_MATRIX_SCALE_XY | KV_MATRIX_ROTATE_XY, u.GetMatrix().GetKind());
    KvTransform v;
    v.Scale(2.0f, 2.0f, 1.0f);
    v.Rotate(0.0f, 0.0f, -kQuarterBelow);
    EXPECT_EQ(KV_MATRIX_SCALE_XY | KV_MATRIX_ROTATE_Z, v.GetMatrix().GetKind());
}

TEST(Transform, ScaleAndShear)
{
    // A scale by 1 still marks a fresh transform as scaled, though its elements stay the identity.
    // On the moved transform below the same call adds no scale bit.
    KvTransform t;
    t.Scale(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(KV_MATRIX_SCALE_XY, t.GetMatrix().GetKind());
    EXPECT_TRUE(t.GetMatrix().IsIdentity());

    KvTransform moved;
    moved.Translate(1.0f, 2.0f, 0.0f);
    moved.Scale(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(KV_MATRIX_TRANSLATE_XY, moved.GetMatrix().GetKind());

    KvTransform deep;
    deep.Scale(2.0f, 3.0f, 4.0f);
    EXPECT_EQ(KV_MATRIX_SCALE_Z, deep.GetMatrix().GetKind());
    EXPECT_EQ(4.0f, deep.GetMatrix().GetData()[10]);

    KvTransform shear;
    // Dividing by 0.0001 multiplies by 10000, so the shears become -0.5 * 10000 = -5000 and -2 *
    // 10000 = -20000. The diagonal, z included, becomes 10000.
    shear.Shear(0.5f, 2.0f, true);  // 1 - 0.5 * 2 is 0, replaced by 0.0001
    const float* m = shear.GetMatrix().GetData();
    EXPECT_EQ(KV_MATRIX_ROTATE_Z, shear.GetMatrix().GetKind());
    EXPECT_EQ(10000.0f, m[0]);
    EXPECT_EQ(-5000.0f, m[1]);
    EXPECT_EQ(-20000.0f, m[4]);
    EXPECT_EQ(10000.0f, m[5]);
    EXPECT_EQ(10000.0f, m[10]);

    KvTransform plain;
    plain.Shear(0.25f, 0.0f, false);
    EXPECT_EQ(-0.25f, plain.GetMatrix().GetData()[1]);
    EXPECT_EQ(1.0f, plain.GetMatrix().GetData()[0]);
    KvTransform nothing;
    nothing.Shear(0.0f, 0.0f, true);
    EXPECT_EQ(0u, nothing.GetMatrix().GetKind());
}

TEST(Transform, MatrixListsFromTransforms)
{
    KvTransform t;
    t.Translate(3.0f, 4.0f, 0.0f);
    KvMatrixList flat = t.GetMatrixList();
    // The assertion stops the test on a wrong count, since GetStep gives null past the last step
    // and the lines below read through it.
    ASSERT_EQ(1, flat.GetStepCount());
    EXPECT_EQ(KV_MATRIX_TRANSLATE_XY, flat.GetKind());
    EXPECT_EQ(3.0f, flat.GetStep(0)->GetData()[3]);
    EXPECT_EQ(4.0f, flat.GetStep(0)->GetData()[7]);
    KvFloatPoint shift;
    flat.GetTranslation(&shift);
    EXPECT_EQ(3.0f, shift.x);
    EXPECT_EQ(4.0f, shift.y);

    // An offset in depth after a rotation is kept as a step of its own: step 0 holds the rotation
    // with element 11 at 0, and step 1 holds the 5. The list's distance is 1000 without being set.
    KvTransform r;
    r.Rotate(kQuarterBelow, 0.0f, 0.0f);
    r.Translate(0.0f, 0.0f, 5.0f);
    KvMatrixList two;
    r.GetMatrixList(&two);
    ASSERT_EQ(2, two.GetStepCount());
    EXPECT_EQ(KV_MATRIX_TRANSLATE_Z, two.GetStep(1)->GetKind());
    EXPECT_EQ(5.0f, two.GetStep(1)->GetData()[11]);
    EXPECT_EQ(0.0f, two.GetStep(0)->GetData()[11]);
    EXPECT_EQ(1000.0f, two.GetDistance());

    KvVector3 offset;
    r.GetOffset(&offset);
    EXPECT_EQ(5.0f, offset.z);
    KvTransform copy(r);
    EXPECT_EQ(0u, copy.Compare(r));
}

TEST(Transform, CompareNamesWhatDiffers)
{
    // Each row changes one element and names the bit Compare must return: 0x01 for translation,
    // 0x02 for the diagonal, 0x04 for elements 1 and 4, 0x08 for 2 and 6. Elements 8 and 12 give
    // no bit. An offset set by Translate has its own bit, 0x10, and is not reported as 0x01 as
    // well.
    struct Case {
        int element;  // -1: the offset
        DWORD bits;
    } cases[] = {{3, 0x01}, {7, 0x01}, {11, 0x01}, {0, 0x02}, {5, 0x02}, {10, 0x02}, {1, 0x04},
                 {4, 0x04}, {2, 0x08}, {6, 0x08}, {8, 0}, {12, 0}, {-1, 0x10}};
    for (const Case& c : cases) {
        KvTransform a, b;
        if (c.element >= 0)
            b.GetMatrix().GetData()[c.element] = 0.5f;
        else
            b.Translate(0.0f, 1.0f, 0.0f);
        EXPECT_EQ(c.bits, a.Compare(b)) << c.element;
    }
    // NaN is unequal to itself, so even a transform compared with itself reports the diagonal.
    KvTransform nan;
    nan.GetMatrix().GetData()[0] = NAN;
    EXPECT_EQ(0x02u, nan.Compare(nan));
}

TEST(MatrixList, DepthDoesNotSurviveFromStepToStep)
{
    KvTransform tilt;
    tilt.Rotate(kQuarterBelow, 0.0f, 0.0f);  // y goes into depth: z = -y
    KvMatrixList list(tilt.GetMatrix());
    list.AppendStep(Translation(5.0f, 0.0f, 0.0f));

    // The tilt takes (2, 10) to x = 2, y = 0, z = -10, and the factor is 1000 / 990. It is applied
    // before the next step adds 5, giving about 7.02; applied after the shift it would give (2 +
    // 5) * factor, about 7.07.
    float xy[2] = {2.0f, 10.0f};
    list.TransformPairs(xy, 1);
    const float factor = 1000.0f / (-10.0f + 1000.0f);
    EXPECT_EQ(2.0f * factor + 5.0f, xy[0]);
    EXPECT_EQ(0.0f, xy[1]);

    // Two points of three floats share the array: the second goes through the flat list and the
    // first through the tilted one. The third float comes back as 1 / factor, here 0.99, in place
    // of the 0 put in.
    float p3[6] = {2.0f, 10.0f, 0.0f, 1.0f, 1.0f, 0.0f};
    KvMatrixList plain(Translation(1.0f, 1.0f, 0.0f));
    plain.TransformPoints3(p3 + 3, 1);
    EXPECT_EQ(1.0f, p3[5]) << "no depth: the third float stays 1";
    list.TransformPoints3(p3, 1);
    EXPECT_EQ(2.0f * factor + 5.0f, p3[0]);
    EXPECT_EQ(1.0f / factor, p3[2]);
}

TEST(MatrixList, ArraysUseDistance1000AndPairsTheListsDistance)
{
    // At z = 500 the arrays are scaled by 1000 / 1500, so 3 becomes 2, whatever SetDistance was
    // given. The points use the list's own distance, 500 / (500 + 500) = 0.5, so 3 becomes 1.5.
    KvMatrixList list(Translation(0.0f, 0.0f, 500.0f));
    list.AppendStep(KvMatrix4x4());  // kind 0: skipped
    list.SetDistance(500.0f);
    float xs[5] = {3, 3, 3, 3, 3}, ys[5] = {6, 6, 6, 6, 6};
    list.TransformArrays(xs, ys, 5);
    EXPECT_EQ(3.0f * (1000.0f / 1500.0f), xs[4]);
    KvFloatPoint pts[2] = {{3.0f, 6.0f}, {0.0f, 0.0f}};
    list.TransformPoints(pts, 2);
    EXPECT_EQ(1.5f, pts[0].x);
    EXPECT_EQ(3.0f, pts[0].y);
}

TEST(MatrixList, JoiningKeepsTheOrderOfSteps)
{
    KvMatrix4x4 scale;
    scale.GetData()[0] = 2.0f;
    scale.GetData()[5] = 2.0f;
    // Writing through GetData cannot update the kind, so it has to be added by hand; a step of
    // kind 0 is skipped.
    scale.AddKind(KV_MATRIX_SCALE_XY);

    // [T(1, 0)] + [S(2), T(0, 3)]: the scale joins the translation's step, acting after it.
    KvMatrixList a(Translation(1.0f, 0.0f, 0.0f));
    KvMatrixList b(scale);
    b.AppendStep(Translation(0.0f, 3.0f, 0.0f));
    KvMatrixList ab(a);
    // One step and two steps make two, because the steps that meet are multiplied together. For
    // (1, 1) the result is (1 + 1) * 2 = 4 and 1 * 2 + 3 = 5.
    ab.AppendList(b);
    ASSERT_EQ(2, ab.GetStepCount());
    float xy[2] = {1.0f, 1.0f};
    ab.TransformPairs(xy, 1);
    EXPECT_EQ(4.0f, xy[0]);
    EXPECT_EQ(5.0f, xy[1]);
    KvMatrix4x4 product;
    ab.GetProduct(product);
    float x = 1, y = 1, z = 0, f, d = 1000;
    product.TransformPoint(&x, &y, &z, &f, &d);
    EXPECT_EQ(4.0f, x);
    EXPECT_EQ(5.0f, y);
    EXPECT_EQ(KV_MATRIX_TRANSLATE_XY | KV_MATRIX_SCALE_XY, ab.GetKind());

    // b before a: T(0, 3) after S(2) after T(1, 0)... reversed: S, then T(0,3) joined with T(1,0).
    KvMatrixList ba(a);
    ba.PrependList(b);
    ASSERT_EQ(2, ba.GetStepCount());
    xy[0] = 1.0f, xy[1] = 1.0f;
    ba.TransformPairs(xy, 1);
    EXPECT_EQ(3.0f, xy[0]);  // 2 * 1, then + 1
    EXPECT_EQ(5.0f, xy[1]);  // 2 * 1, then + 3

    // The argument is the list being changed, so its steps must be read correctly while it grows.
    // Two steps and two steps, with one pair joined, leave three.
    KvMatrixList self(b);
    self.AppendList(self);
    EXPECT_EQ(3, self.GetStepCount());
}

TEST(MatrixList, ResetSetAndEquality)
{
    KvMatrixList a(Translation(1.0f, 2.0f, 0.0f));
    a.AppendStep(Translation(0.0f, 0.0f, 4.0f));
    a.SetDistance(250.0f);
    KvMatrixList b(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(250.0f, b.GetDistance());
    b.SetDistance(1000.0f);
    EXPECT_FALSE(a == b);
    KvMatrixList c(a);
    c.GetStep(1)->AddKind(KV_MATRIX_SCALE_XY);
    EXPECT_FALSE(a == c) << "same elements, different kinds";
    // Comparing both ways round catches an equality test that looks at the left list's steps and
    // misses the extra one on the right.
    KvMatrixList shorter(Translation(1.0f, 2.0f, 0.0f));
    shorter.SetDistance(250.0f);
    EXPECT_FALSE(a == shorter);
    EXPECT_FALSE(shorter == a);

    // Reset leaves one identity step, not an empty list, and puts the distance back to 1000.
    a.Reset();
    EXPECT_EQ(1, a.GetStepCount());
    EXPECT_EQ(1000.0f, a.GetDistance());
    EXPECT_EQ(0u, a.GetKind());
    EXPECT_TRUE(a.GetStep(0)->IsIdentity());
    b.Set(Translation(0.0f, 0.0f, 7.0f));
    EXPECT_EQ(1, b.GetStepCount());
    EXPECT_EQ(KV_MATRIX_TRANSLATE_Z, b.GetKind());
    EXPECT_EQ(nullptr, b.GetStep(1));
}

}  // namespace
