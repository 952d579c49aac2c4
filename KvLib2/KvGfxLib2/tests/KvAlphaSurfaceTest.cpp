#include <gtest/gtest.h>

#include <cstring>

#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "platform/win32/KvWinCpu.h"

namespace {

struct Plane {
    KvInterfacePtr<KvDIBAlphaSurface> p{new KvDIBAlphaSurface()};
    KvDIBAlphaSurface* operator->() const { return p.Get(); }
    IKvAlphaSurface* Get() const { return p.Get(); }
};

BYTE Raw(IKvAlphaSurface* plane, LONG x, LONG y)
{
    KvGfxSurfaceLock lock(plane, KvRect(x, y, x + 1, y + 1), KvGfxAccess::ReadOnly);
    return *lock.Get()->GetPixelAddress(x, y);
}

TEST(KvDIBAlphaSurface, CreationLayoutAndEmptyRectangle)
{
    Plane plane;
    ASSERT_TRUE(plane->Create(KvRect(10, 20, 15, 23), 7));
    BITMAPINFOHEADER& h = plane->GetBitmapInfo()->bmiHeader;
    EXPECT_EQ(h.biWidth, 5);
    EXPECT_EQ(h.biHeight, -3);
    EXPECT_EQ(plane->GetBitmapInfo()->bmiColors[200].rgbGreen, 200);
    KvGfxSurfaceLock lock(plane.Get(), KvRect(11, 21, 12, 22), KvGfxAccess::ReadOnly);
    ASSERT_NE(lock.Get(), nullptr);
    EXPECT_EQ(lock.Get()->GetPitch(), 8);
    EXPECT_EQ(lock.Get()->area, KvRect(10, 20, 15, 23)); // always the whole plane
    EXPECT_EQ(*lock.Get()->GetPixelAddress(14, 22), 7);

    Plane single;
    ASSERT_TRUE(single->Create(KvRect(), 9));
    EXPECT_EQ(*single->GetRect(), KvRect(0, 0, 1, 1));
    EXPECT_EQ(single->GetValue(KvPoint(0, 0)), 9);

    Plane aligned;
    ASSERT_TRUE(aligned->CreateAligned(KvRect(0, 0, 5, 2), 3));
    EXPECT_EQ(aligned->GetBitmapInfo()->bmiHeader.biWidth, 8);
    EXPECT_EQ(aligned->GetValue(KvPoint(4, 1)), 3);

    Plane cleared;
    EXPECT_FALSE(cleared->CreateCleared(KvRect()));
    EXPECT_EQ(cleared->LockDib(nullptr, false, false), nullptr);
    ASSERT_TRUE(cleared->CreateCleared(KvRect(0, 0, 4, 4)));
    EXPECT_EQ(cleared->GetValue(KvPoint(3, 3)), 0);
}

// A plain-memory plane given back serves the next plane of its size, which starts with the
// value asked for and a cleared spare row, not with what the last owner drew.
TEST(KvDIBAlphaSurface, AGivenBackBlockIsReusedAndFilledAnew)
{
    const KvRect rect(0, 0, 173, 37);  // pitch 176; a size no other test makes
    const size_t pitch = 176, rows = 37;
    BYTE* first = nullptr;
    {
        Plane old;
        ASSERT_TRUE(old->CreateAligned(rect, 9));
        first = old->GetBits();
        std::memset(first, 1, pitch * (rows + 1));
    }
    for (const KvRect& next : {rect, KvRect(0, 0, 170, 36)}) {  // the same block, or one a little smaller
        Plane plane;
        ASSERT_TRUE(plane->CreateAligned(next, 200));
        EXPECT_EQ(plane->GetBits(), first);
        const size_t p = (size_t)plane->GetBitmapInfo()->bmiHeader.biWidth, h = (size_t)next.bottom;
        size_t wrong = 0;
        for (size_t i = 0; i < p * h; ++i)
            wrong += plane->GetBits()[i] != 200;
        for (size_t i = p * h; i < p * (h + 1); ++i)
            wrong += plane->GetBits()[i] != 0;
        EXPECT_EQ(wrong, 0u);
        std::memset(plane->GetBits(), 1, p * (h + 1));
    }
}

TEST(KvDIBAlphaSurface, NestedLocksShareOneRecord)
{
    Plane plane;
    ASSERT_TRUE(plane->Create(KvRect(0, 0, 4, 4), 0));
    KvGfxSurfaceDib* first = plane->LockDib(nullptr, true, false);
    KvGfxSurfaceDib* second = plane->LockDib(nullptr, false, false);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->accessFlag, 1);
    plane->UnlockDib();
    EXPECT_EQ(plane->LockDib(nullptr, false, false), first); // still the same record
    plane->UnlockDib();
    plane->UnlockDib();
}

TEST(KvAlphaSurface, PendingFillIsWrittenOnlyWhenNeeded)
{
    Plane plane;
    ASSERT_TRUE(plane->Create(KvRect(0, 0, 10, 10), 255));
    EXPECT_EQ(plane->Classify(KvRect(0, 0, 10, 10)), KvAlphaMixed);
    plane->FillRect(KvRect(0, 0, 10, 10), 0);
    EXPECT_EQ(plane->Classify(KvRect(2, 2, 5, 5)), KvAlphaAllClear);
    EXPECT_EQ(Raw(plane.Get(), 3, 3), 0); // the lock wrote it out
    EXPECT_EQ(plane->Classify(KvRect(2, 2, 5, 5)), KvAlphaMixed);

    // Same value inside the pending area: A stays pending; another value writes A out.
    plane->FillRect(KvRect(0, 0, 6, 6), 7);
    plane->FillRect(KvRect(1, 1, 3, 3), 7);
    EXPECT_EQ(plane->GetPendingRect(), KvRect(0, 0, 6, 6));
    plane->FillRect(KvRect(1, 1, 3, 3), 8);
    EXPECT_EQ(plane->GetPendingRect(), KvRect(1, 1, 3, 3));
    EXPECT_EQ(plane->Classify(KvRect(1, 1, 3, 3)), KvAlphaUniform);
    // A covering fill drops the pending area unwritten.
    plane->FillRect(KvRect(-5, -5, 20, 20), 255);
    EXPECT_EQ(plane->Classify(KvRect(-3, -3, 15, 15)), KvAlphaAllOpaque); // beyond the plane too
    EXPECT_EQ(plane->GetValue(KvPoint(2, 2)), 255);
    EXPECT_EQ(plane->GetValue(KvPoint(5, 5)), 255);
    EXPECT_EQ(plane->GetValue(KvPoint(50, 5)), 0);

    // Fills that miss the plane change nothing.
    plane->FillRect(KvRect(20, 20, 30, 30), 1);
    EXPECT_EQ(plane->Classify(KvRect(20, 20, 30, 30)), KvAlphaMixed);
}

TEST(KvAlphaSurface, ResizeKeepsOrRecreatesStorage)
{
    for (bool aligned : {false, true}) {
        Plane plane;
        ASSERT_TRUE(aligned ? plane->CreateAligned(KvRect(0, 0, 8, 8), 5) : plane->Create(KvRect(0, 0, 8, 8), 5));
        plane->FillRect(KvRect(0, 0, 2, 2), 9);
        bool recreated = true;
        EXPECT_TRUE(plane->Resize(KvRect(10, 10, 14, 14), &recreated));
        EXPECT_FALSE(recreated);
        EXPECT_EQ(plane->GetPendingRect(), KvRect(10, 10, 12, 12)); // moved with the corner
        EXPECT_EQ(plane->GetValue(KvPoint(13, 13)), 5);
        EXPECT_TRUE(plane->Resize(KvRect(0, 0, 9, 8), &recreated));
        EXPECT_TRUE(recreated);
        EXPECT_EQ(plane->GetValue(KvPoint(8, 7)), 0);
        EXPECT_EQ(plane->GetBitmapHandle() != nullptr, !aligned);
    }
}

TEST(KvAlphaSurface, CopyCompareOverlapAndRegionFill)
{
    Plane a, b;
    ASSERT_TRUE(a->Create(KvRect(0, 0, 8, 8), 0));
    ASSERT_TRUE(b->Create(KvRect(4, 4, 12, 12), 0));
    KvGfxRegion region(KvRect(0, 0, 2, 2));
    region.UnionRect(KvRect(6, 6, 8, 8));
    a->FillRegion(region, 200);
    EXPECT_EQ(a->GetValue(KvPoint(1, 1)), 200);
    EXPECT_EQ(a->GetValue(KvPoint(7, 7)), 200);
    EXPECT_EQ(a->GetValue(KvPoint(4, 4)), 0);
    EXPECT_FALSE(a->Overlaps(b.Get()));
    b->FillRect(KvRect(7, 7, 8, 8), 1);
    EXPECT_TRUE(a->Overlaps(b.Get()));

    b->CopyRect(a.Get(), KvRect(0, 0, 8, 8), KvRect(4, 4, 12, 12));
    EXPECT_EQ(b->GetValue(KvPoint(5, 5)), 200);
    EXPECT_TRUE(b->CompareRect(a.Get(), KvRect(0, 0, 8, 8), KvRect(4, 4, 12, 12)));
    b->FillRect(KvRect(8, 8, 9, 9), 3);
    EXPECT_FALSE(b->CompareRect(a.Get(), KvRect(0, 0, 8, 8), KvRect(4, 4, 12, 12)));
}

TEST(KvAlphaSurface, ThresholdRampRoundsByProcessor)
{
    // A mixed group of four, a group wholly at or below low, one wholly above high, and a tail
    // pixel that every processor ramps one by one. The MMX group rule steps by 4096 / (high - low)
    // and so rounds the ramp below the per-pixel division.
    const BYTE source[13] = {10, 100, 150, 250, 0, 50, 100, 100, 201, 210, 255, 220, 150};
    const struct {
        KvForcedProcessor processor;
        bool invert;
        BYTE expected[13];
    } cases[] = {
        {KvProcessorX87, false, {255, 255, 128, 0, 255, 255, 255, 255, 0, 0, 0, 0, 128}},
        {KvProcessorMMX, false, {255, 250, 125, 0, 255, 255, 255, 255, 0, 0, 0, 0, 128}},
        {KvProcessorX87, true, {0, 0, 127, 255, 0, 0, 0, 0, 255, 255, 255, 255, 127}},
        {KvProcessorMMX, true, {0, 5, 130, 255, 0, 0, 0, 0, 255, 255, 255, 255, 127}},
    };
    for (const auto& c : cases) {
        KvForcedProcessorScope forced(c.processor);
        // The destination sits two pixels right of its source and one row down.
        Plane sourcePlane, dest;
        ASSERT_TRUE(sourcePlane->Create(KvRect(0, 0, 13, 1), 0));
        ASSERT_TRUE(dest->Create(KvRect(0, 0, 15, 2), 0));
        {
            KvGfxSurfaceLock lock(sourcePlane.Get(), KvRect(0, 0, 13, 1), KvGfxAccess::ReadWrite);
            std::memcpy(lock.Get()->GetPixelAddress(0, 0), source, sizeof source);
        }
        KvInterfacePtr<IKvAlphaSurface> src(sourcePlane.Get(), true);
        LONG low = 100, high = 200;
        dest->SetFromThresholdRamp(src, KvPoint(2, 1), KvRect(2, 1, 15, 2), low, high, c.invert);
        for (LONG x = 0; x < 13; ++x)
            EXPECT_EQ(dest->GetValue(KvPoint(x + 2, 1)), c.expected[x])
                << "processor " << int(c.processor) << " invert " << c.invert << " x " << x;
    }
}

TEST(KvDIBAlphaSurface, PlainMemoryPlaneReceivesGdiDrawingOnRelease)
{
    Plane plane;
    ASSERT_TRUE(plane->CreateAligned(KvRect(0, 0, 6, 6), 0));
    IKvGfxDC* dc = plane->GetGfxDC(false);
    ASSERT_NE(dc, nullptr);
    dc->SelectBrush(0x808080);
    dc->SelectPen(0x808080);
    dc->Rectangle(KvRect(1, 1, 4, 4));
    EXPECT_EQ(plane->GetValue(KvPoint(2, 2)), 0); // not yet copied back
    plane->ReleaseGfxDC();
    EXPECT_EQ(plane->GetValue(KvPoint(2, 2)), 0x80);
    EXPECT_EQ(plane->GetValue(KvPoint(3, 3)), 0x80);
    EXPECT_EQ(plane->GetValue(KvPoint(4, 4)), 0); // right and bottom edges are left out
}

} // namespace
