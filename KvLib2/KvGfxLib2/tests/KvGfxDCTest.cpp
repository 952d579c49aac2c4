#include <gtest/gtest.h>

#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxDC.h"
#include "KvGfxLib2/KvGfxDCStateSaver.h"
#include "platform/gdi/KvGdiDraw.h"

namespace {

KvInterfacePtr<KvDIBSurface> Surface(const KvRect& r, LONG alphaMode)
{
    KvInterfacePtr<KvDIBSurface> s(new KvDIBSurface());
    s->SetAlphaMode(alphaMode);
    EXPECT_TRUE(static_cast<IKvDIBSurface*>(s.Get())->Create(r, 24));
    return s;
}

TEST(KvGfxDC, PixelsGoWhiteOnTheAlphaPlane)
{
    auto s = Surface(KvRect(10, 10, 14, 14), 1);
    IKvGfxDC* dc = s->GetDC(true);
    dc->SetPixel(KvPoint(11, 11), 0x0000FF);
    COLORREF read = 0;
    dc->GetPixel(KvPoint(11, 11), &read);
    EXPECT_EQ(read, 0x0000FFu);
    dc->SetAlphaPixel(KvPoint(12, 12));
    dc->SetAlphaPixelClear(KvPoint(11, 11));
    s->ReleaseDC(dc);
    IKvAlphaSurface* a = s->GetAlphaSurface().Get();
    EXPECT_EQ(a->GetValue(KvPoint(11, 11)), 0);
    EXPECT_EQ(a->GetValue(KvPoint(12, 12)), 255);
}

TEST(KvGfxDC, MixModeIsRestoredToTheFirstSaved)
{
    auto s = Surface(KvRect(0, 0, 2, 2), 0);
    IKvGfxDC* dc = s->GetDC(false);
    HDC hdc = dc->GetHDC();
    int original = GetROP2(hdc);
    dc->SetROP2(R2_XORPEN);
    dc->SetROP2(R2_NOT);
    dc->RestoreROP2();
    EXPECT_EQ(GetROP2(hdc), original);
    s->ReleaseDC(dc);
}

TEST(KvGfxDC, BlitMakesTheDestinationOpaque)
{
    auto source = Surface(KvRect(0, 0, 4, 4), 0);
    auto dest = Surface(KvRect(0, 0, 4, 4), 1);
    source->FillRectSolid(KvRect(0, 0, 4, 4), 0xFFFFFF);
    IKvGfxDC* from = source->GetDC(false);
    IKvGfxDC* to = dest->GetDC(true);
    from->Blit(to, KvRect(0, 0, 2, 2), KvRect(2, 2, 4, 4));
    source->ReleaseDC(from);
    dest->ReleaseDC(to);
    IKvAlphaSurface* a = dest->GetAlphaSurface().Get();
    EXPECT_EQ(a->GetValue(KvPoint(3, 3)), 255);
    EXPECT_EQ(a->GetValue(KvPoint(1, 1)), 0);
    KvGfxSurfaceDib* dib = dest->LockDib(KvRect(0, 0, 4, 4), false);
    EXPECT_EQ(dib->GetPixelAddress(3, 3)[0], 0xFF);
    EXPECT_EQ(dib->GetPixelAddress(1, 1)[0], 0);
    dest->UnlockDib();
}

TEST(KvGfxDC, PairWithoutDeviceContextsIgnoresEverything)
{
    KvInterfacePtr<KvGfxDC> dc(new KvGfxDC());
    dc->SelectPen(0xFF);
    dc->SelectBrush(0xFF);
    dc->Rectangle(KvRect(0, 0, 4, 4));
    dc->SetClipRect(KvRect(0, 0, 4, 4));
    KvRect box;
    dc->GetClipBox(box);
    EXPECT_EQ(box.Width(), 4);
    dc->BlitEx(dc.Get(), KvRect(0, 0, 1, 1), KvRect(0, 0, 1, 1), SRCCOPY);
    KvPoint size(5, 5);
    dc->GetTextExtent("abc", 3, size);
    EXPECT_EQ(size, KvPoint(0, 0));
}

} // namespace

TEST(KvGfxDCStateSaver, PutsOriginAndClipBackAtTheEndOfTheScope)
{
    auto s = Surface(KvRect(0, 0, 8, 8), 0);
    IKvGfxDC* dc = s->GetDC(false);
    dc->SetOrigin(KvPoint(2, 3));
    dc->SetClipRect(KvRect(2, 3, 6, 7));
    {
        KvGfxDCStateSaver saver(dc);
        dc->SetOrigin(KvPoint(0, 0));
        dc->SetClipRect(KvRect(0, 0, 1, 1));
    }
    KvPoint origin;
    dc->GetOrigin(origin);
    EXPECT_EQ(origin, KvPoint(2, 3));
    KvRect box;
    dc->GetClipBox(box);
    EXPECT_EQ(box, KvRect(2, 3, 6, 7));  // the saved box, not its meet with the inner clip

    // Without a clip at the start, the scope's clip does not outlive it.
    dc->ClearClip();
    {
        KvGfxDCStateSaver saver(dc);
        dc->SetClipRect(KvRect(2, 3, 3, 4));
    }
    dc->FillSolidRect(KvRect(4, 5, 5, 6), 0xFFFFFF);
    COLORREF read = 0;
    dc->GetPixel(KvPoint(4, 5), &read);
    EXPECT_EQ(read, 0xFFFFFFu);
    s->ReleaseDC(dc);
}
