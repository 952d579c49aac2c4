// The alpha-effect brush's direct path: the map narrowed to the plane, the mask multiplied in.
#include <gtest/gtest.h>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxBrushAlphaEffect.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillAlphaEffect.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvPolygon.h"

TEST(KvGfxBrushAlphaEffect, NarrowsTheMapToThePlaneAndMultipliesTheMask)
{
    KvGfxFillTestApp env;
    // The alpha mode has to be set between creation of the object and Create, which makes the
    // plane together with the storage.
    auto surface = [&](const KvRect& r, int bits, bool alpha) {
        KvInterfacePtr<IKvDIBSurface> dib;
        EXPECT_TRUE(env.app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
        KvInterfacePtr<IKvGfxSurface> s;
        EXPECT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &s));
        if (alpha)
            s->SetAlphaMode(1);
        EXPECT_TRUE(dib->Create(r, bits));
        return s;
    };
    KvInterfacePtr<IKvGfxSurface> target = surface(KvRect(0, 0, 50, 50), 24, true);
    KvInterfacePtr<IKvAlphaSurface> plane = target->GetAlphaSurface();
    ASSERT_TRUE(plane);
    plane->FillRect(KvRect(0, 0, 50, 50), 200);
    KvInterfacePtr<IKvGfxSurface> mask = surface(KvRect(0, 0, 100, 100), 8, false);
    {
        // The mask has three vertical bands, with edges at columns 20 and 40, so a wrong
        // horizontal offset changes the result. The block releases the lock before the brush reads
        // the mask.
        KvGfxSurfaceDibLock lock(mask, KvRect(0, 0, 100, 100), KvGfxAccess::ReadWrite);
        ASSERT_TRUE(lock.Get());
        for (LONG y = 0; y < 100; ++y)
            for (LONG x = 0; x < 100; ++x)
                *lock.Get()->GetPixelAddress(x, y) = x < 20 ? 255 : x < 40 ? 128 : 0;
    }

    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(env.app.CreateInstance(CLSID_KvGfxFillAlphaEffect, IID_IKvGfxFill, &fill));
    KvInterfacePtr<IKvGfxFillAlphaEffect> effect;
    ASSERT_TRUE(fill->QueryInterface(IID_IKvGfxFillAlphaEffect, &effect));
    // The mask is handed to the fill before the brush is created from it.
    effect->SetSurface(mask);
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    KvInterfacePtr<IKvGfxBrushMapBase> map;
    ASSERT_TRUE(brush && brush->QueryInterface(IID_IKvGfxBrushMapBase, &map));
    map->SetFlag(0);
    map->SetMapRect(KvRect(0, 0, 100, 100));

    KvMatrixList move;
    KvMatrix4x4 step;
    step.SetIdentity();
    // The move puts the 100 by 100 map at (-10, -10) to (90, 90) on the target. Cut to the 50 by
    // 50 plane this leaves (0, 0) to (50, 50), and undoing the move gives map coordinates 10 to
    // 60.
    step.Translate(-10.0f, -10.0f, 0.0f);
    move.AppendStep(step);
    KvInterfacePtr<IKvPolygon> polygon;
    polygon.Attach(new KvPolygon);
    polygon->AddRectangle(KvFloatRect(0, 0, 1, 1), false);  // the direct path ignores the polygon
    KvGfxRegion clip(KvRect(0, 0, 50, 50));
    KvGfxDrawParams params(&clip);
    EXPECT_TRUE(brush->FillPolygon(target, polygon, 0, &move, &params, nullptr, nullptr));

    // The rectangles worked out by the fill are not reachable through the interface, so the test
    // goes to the concrete class.
    auto* concrete = dynamic_cast<KvGfxBrushAlphaEffect*>(brush.Get());
    ASSERT_TRUE(concrete);
    EXPECT_EQ(concrete->destRect, KvRect(0, 0, 50, 50));
    EXPECT_EQ(concrete->mapRect, KvRect(10, 10, 60, 60));
    // Plane x reads mask column x + 10: 255 keeps 199, 128 gives 100, 0 clears.
    EXPECT_EQ(plane->GetValue(KvPoint(0, 0)), 199);
    // Column 9 reads mask column 19, the last one of 255, and column 10 reads the first one of
    // 128. The products are 200 * 255 >> 8 = 199 and 200 * 128 >> 8 = 100.
    EXPECT_EQ(plane->GetValue(KvPoint(9, 5)), 199);
    EXPECT_EQ(plane->GetValue(KvPoint(10, 5)), 100);
    EXPECT_EQ(plane->GetValue(KvPoint(30, 49)), 0);
}
