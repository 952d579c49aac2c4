/*
 * These tests set a shape, transform it where needed and read back its bounds, outer and inscribed
 * rectangles. A box stays axis-aligned under the lone translation and lone scale tried here, but
 * one transform holding both turns it into a point list. The kind matters for the numbers: a point
 * list counts its far corner as covered, so its results end one unit further right and down than a
 * box's.
 */
#include <gtest/gtest.h>

#include "KvGfxLib2/KvGfxObjectRect.h"
#include "KvUtil2/KvMatrix4x4.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvUtil2/KvTransform.h"

namespace {

TEST(KvGfxObjectRect, AxisAlignedRectangleAndTranslation)
{
    KvGfxObjectRect o;
    o.SetRect(KvRect(0, 0, 10, 20));
    EXPECT_EQ(o.GetPoints()[2], KvFloatPoint(10, 20));
    EXPECT_EQ(o.GetOuterRect(), KvRect(0, 0, 10, 20));
    EXPECT_EQ(o.GetInscribedRect(), KvRect(0, 0, 10, 20));

    KvTransform t;
    t.Translate(2.5f, 0.0f, 0.0f);
    o.Transform(t.GetMatrixList());
    EXPECT_EQ(o.GetKind(), KvGfxObjectRect::kAxisAligned);
    // The moved box spans x 2.5 to 12.5: the outer rectangle rounds outward to 2..13, the
    // inscribed one inward to 3..12.
    EXPECT_EQ(o.GetOuterRect(), KvRect(2, 0, 13, 20));
    EXPECT_EQ(o.GetInscribedRect(), KvRect(3, 0, 12, 20));
}

TEST(KvGfxObjectRect, ScaleWithTranslationTakesTheGeneralPath)
{
    KvGfxObjectRect scaled;
    scaled.SetRect(KvRect(0, 0, 10, 10));
    KvMatrix4x4 s;
    s.Scale(2.0f, 1.0f, 1.0f);
    scaled.Transform(KvMatrixList(s));
    EXPECT_EQ(scaled.GetKind(), KvGfxObjectRect::kAxisAligned);
    EXPECT_EQ(scaled.GetBounds(), KvFloatRect(0, 0, 20, 10));

    KvGfxObjectRect both;
    both.SetRect(KvRect(0, 0, 10, 10));
    KvTransform t;
    // The scale acts first, so the far corner is 10 * 2 + 5 = 25, and the point list's extra unit
    // makes it 26. The other order would start the bounds at 10 instead of 5.
    t.Scale(2.0f, 2.0f, 1.0f);
    t.Translate(5.0f, 5.0f, 0.0f);
    both.Transform(t.GetMatrixList());
    EXPECT_EQ(both.GetKind(), KvGfxObjectRect::kPoints);
    EXPECT_EQ(both.GetBounds(), KvFloatRect(5, 5, 26, 26));
    EXPECT_EQ(both.GetOuterRect(), KvRect(5, 5, 26, 26));
}

TEST(KvGfxObjectRect, InscribedRectangleOfPointLists)
{
    KvGfxObjectRect upright;
    const KvPoint corners[] = {{0, 0}, {10, 0}, {10, 20}, {0, 20}};
    upright.SetPoints(corners, 4);
    EXPECT_EQ(upright.GetInscribedRect(), KvRect(0, 0, 11, 21));

    // A square turned by 45 degrees: its edge midpoints span the inscribed square.
    KvGfxObjectRect diamond;
    const KvFloatPoint d[] = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    diamond.SetPoints(d, 4);
    EXPECT_EQ(diamond.GetInscribedRect(), KvRect(5, 5, 16, 16));

    // Side ratio 5 is too thin to trust.
    KvGfxObjectRect thin;
    const KvFloatPoint t[] = {{5, 0}, {55, 50}, {50, 55}, {0, 5}};
    thin.SetPoints(t, 4);
    EXPECT_EQ(thin.GetInscribedRect(), KvRect());

    KvGfxObjectRect none;
    // The cast settles which point type the null list has; a count of zero must give zero bounds.
    none.SetPoints(static_cast<const KvFloatPoint*>(nullptr), 0);
    EXPECT_EQ(none.GetBounds(), KvFloatRect(0, 0, 0, 0));
    EXPECT_EQ(none.GetInscribedRect(), KvRect());

    KvGfxObjectRect centred;
    centred.SetRectCentred(KvRect(0, 0, 10, 20));
    EXPECT_EQ(centred.GetBounds(), KvFloatRect(-5, -10, 5, 10));
}

} // namespace
