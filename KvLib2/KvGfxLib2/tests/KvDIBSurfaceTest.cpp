/*
 * Checks in-memory bitmap surfaces by drawing or copying a few pixels and then reading back raw
 * bytes and alpha values. Most tests build their surfaces through one helper, run a single
 * operation and look at pixels on both sides of an edge, so a result that is off by one shows.
 * Colour lives in the bitmap and alpha in a separate 8-bit companion plane, and many checks ask
 * whether an operation changed one, the other or both. Tests whose arithmetic differs by processor
 * force the choice first and expect different bytes for each. Colours are given as COLORREF, red
 * in the low byte, while 24-bit and 32-bit pixels are stored blue, green, red.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "KvGfxFillTestApp.h"
#include "KvGfxLib2/IKvGfxDC.h"
#include "KvGfxLib2/KvDIBAlphaSurface.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/yuv/KvGfxYuvPack.h"
#include "KvImage/KvPalette.h"
#include "KvUtil2/KvCpu.h"
#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvUtil2/KvTransform.h"
#include "KvVector/KvPolygon.h"
#include "platform/win32/KvWinCpu.h"

namespace {

// The alpha mode is set before Create because the companion plane is made along with the storage.
// The cast picks the Create that takes a bit depth; the one reached through IKvGfxSurface takes a
// rectangle alone. A failed Create is reported but the surface is still returned, so callers go on
// with it.
KvInterfacePtr<KvDIBSurface> Surface(const KvRect& r, int bits, LONG alphaMode = 0)
{
    KvInterfacePtr<KvDIBSurface> s(new KvDIBSurface());
    s->SetAlphaMode(alphaMode);
    EXPECT_TRUE(static_cast<IKvDIBSurface*>(s.Get())->Create(r, bits));
    return s;
}

// Coordinates are in the surface's own space, so a surface that starts at (100, 50) is read at
// (105, 55), not (5, 5). The lock ends on return and callers read through the address afterwards,
// so it must be used while the surface lives and before a resize replaces the storage.
const BYTE* Pixel(KvDIBSurface* s, LONG x, LONG y)
{
    KvGfxSurfaceDibLock lock(static_cast<IKvGfxSurfaceDibOwner*>(s), *s->KvGfxSurface::GetRect(),
                             KvGfxAccess::ReadOnly);
    return lock.Get()->GetPixelAddress(x, y);
}

TEST(KvDIBSurface, StorageLayoutByDepth)
{
    // Ten pixels of three bytes make 30, and rows are padded to a multiple of four, hence the
    // pitch of 32. The negative height marks a top-down bitmap: the first row in memory is the top
    // one, so GetBits and the locked area start at the same address.
    auto s = Surface(KvRect(0, 0, 10, 5), 24);
    EXPECT_EQ(s->GetBitmapInfo()->bmiHeader.biHeight, -5);
    KvGfxSurfaceDib* dib = s->LockDib(KvRect(0, 0, 1, 1), false);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(dib->GetPitch(), 32);
    EXPECT_EQ(dib->bits, s->GetBits());
    s->UnlockDib();

    struct Case { int bits; int depth; DWORD compression; };
    for (Case c : {Case{16, 16, BI_BITFIELDS}, Case{32, 32, BI_RGB}, Case{8, 8, BI_RGB}}) {
        auto t = Surface(KvRect(0, 0, 3, 3), c.bits);
        KvGfxPixelFormat f;
        t->GetPixelFormat(&f);
        EXPECT_EQ(f.GetBitDepth(), c.depth);
        EXPECT_EQ(t->GetBitmapInfo()->bmiHeader.biCompression, c.compression);
    }
    KvInterfacePtr<KvDIBSurface> f555(new KvDIBSurface());
    KvGfxPixelFormat fmt;
    // The same bit count of 16 leads to two layouts. This format is 5-5-5 and reports a depth of
    // 15, while Create with 16 bits reports 16 and describes its channels with BI_BITFIELDS.
    fmt.SetFromBitCount(16, false);
    ASSERT_TRUE(f555->CreateWithFormat(KvRect(0, 0, 2, 2), fmt));
    KvGfxPixelFormat got;
    f555->GetPixelFormat(&got);
    EXPECT_EQ(got.GetBitDepth(), 15);

    auto flat = Surface(KvRect(0, 0, 4, 0), 24); // a zero-height rectangle still has its spare row
    EXPECT_EQ(flat->GetBitmapInfo()->bmiHeader.biHeight, 0);

    KvInterfacePtr<KvDIBSurface> grey(new KvDIBSurface());
    ASSERT_TRUE(grey->CreateGrey8(KvRect(0, 0, 2, 2)));
    EXPECT_EQ(grey->GetBitmapInfo()->bmiColors[77].rgbRed, 77);
}

TEST(KvDIBSurface, EmptyRectangleMakesNoStorageAndFailsCleanly)
{
    KvInterfacePtr<KvDIBSurface> s(new KvDIBSurface());
    // The alpha mode is on so that the failure is also tried with a companion plane requested.
    // Create reports it by returning false, and a later lock gives null instead of an area without
    // pixels.
    s->SetAlphaMode(1);
    EXPECT_FALSE(static_cast<IKvDIBSurface*>(s.Get())->Create(KvRect(), 24));
    EXPECT_EQ(s->LockDib(KvRect(), false), nullptr);
    EXPECT_THROW(static_cast<IKvGfxSurface*>(s.Get())->Create(KvRect(0, 0, 4, 4)), KvGfxSurfaceInitFailedException); // no session
    // A one-pixel surface keeps a one-pixel companion plane.
    auto one = Surface(KvRect(3, 3, 4, 4), 24, 1);
    ASSERT_TRUE(one->HasAlphaSurface());
    EXPECT_EQ(*one->GetAlphaSurface()->GetRect(), KvRect(3, 3, 4, 4));
}

TEST(KvDIBSurface, NestedLocksKeepTheFirstAccessFlag)
{
    auto s = Surface(KvRect(5, 5, 9, 9), 32);
    // The two locks ask for different rectangles and flags, yet share one description. The first
    // lock settles it: the flag stays 1 although the second asks for false, and the area is the
    // whole surface rather than either requested pixel.
    KvGfxSurfaceDib* a = s->LockDib(KvRect(5, 5, 6, 6), true);
    KvGfxSurfaceDib* b = s->LockDib(KvRect(6, 6, 7, 7), false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b->accessFlag, 1);
    EXPECT_EQ(b->area, KvRect(5, 5, 9, 9));
    s->UnlockDib();
    s->UnlockDib();
    // Both locks above had to be released first. With none outstanding, the next lock sets the
    // flag afresh, so it now reads 0.
    KvGfxSurfaceDib* c = s->LockDib(KvRect(5, 5, 6, 6), false);
    EXPECT_EQ(c->accessFlag, 0);
    s->UnlockDib();
}

TEST(KvDIBSurface, ResizeGrowsStorageAndCompanion)
{
    auto s = Surface(KvRect(0, 0, 300, 200), 24, 1);
    s->FillRectSolid(KvRect(0, 0, 1, 1), 0x0000FF);
    bool recreated = true;
    // 100 by 150 fits into the 300 by 200 already allocated, so the storage and its pixels stay.
    // The next height, 250, exceeds 200 and forces new storage. Each axis keeps the larger of old
    // and new, which gives 300 by 250 even though the width in use is 100. The companion plane
    // follows the rectangle in use, not the allocated size.
    ASSERT_TRUE(s->Resize(KvRect(0, 0, 100, 150), &recreated));
    EXPECT_FALSE(recreated);
    EXPECT_EQ(Pixel(s.Get(), 0, 0)[2], 0xFF); // pixels kept
    ASSERT_TRUE(s->Resize(KvRect(0, 0, 100, 250), &recreated));
    EXPECT_TRUE(recreated);
    EXPECT_EQ(s->GetAllocatedSize(), KvPoint(300, 250));
    EXPECT_EQ(*s->GetAlphaSurface()->GetRect(), KvRect(0, 0, 100, 250));

    // Moving the surface has to move the plane by the same amount, since both are addressed with
    // the same coordinates.
    s->Offset(KvPoint(10, 0));
    EXPECT_EQ(*s->KvGfxSurface::GetRect(), KvRect(10, 0, 110, 250));
    EXPECT_EQ(*s->GetAlphaSurface()->GetRect(), KvRect(10, 0, 110, 250));
}

TEST(KvDIBSurface, DeviceContextIsSharedAndDrawsInWhiteOnAlpha)
{
    auto s = Surface(KvRect(100, 50, 120, 70), 24, 1);
    // Both calls return the same object despite their different arguments, so each GetDC needs its
    // own ReleaseDC. The pixels are read after the second release.
    IKvGfxDC* a = s->GetDC(true);
    IKvGfxDC* b = s->GetDC(false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    ASSERT_NE(a->GetAlphaHDC(), nullptr);
    a->SelectPen(0x0000FF);
    a->SelectBrush(0x0000FF);
    // GDI leaves out the right and bottom edges of a rectangle, so (105, 55) is painted and (110,
    // 60) is not. The pen and brush are red, yet the plane receives 255 there: what is drawn in
    // colour is drawn in white on the plane, which marks it opaque.
    a->Rectangle(KvRect(100, 50, 110, 60));
    // This clip reaches beyond the surface, which ends at (120, 70). The box comes back in surface
    // coordinates and as it was set, not cut to the surface.
    a->SetClipRect(KvRect(100, 50, 200, 150));
    KvRect box;
    a->GetClipBox(box);
    EXPECT_EQ(box, KvRect(100, 50, 200, 150));
    a->SetClipRect(KvRect(0, 0, -1, -1));
    s->ReleaseDC(b);
    s->ReleaseDC(a);
    EXPECT_EQ(Pixel(s.Get(), 105, 55)[2], 0xFF);
    EXPECT_EQ(Pixel(s.Get(), 110, 60)[2], 0x00);
    EXPECT_EQ(s->GetAlphaSurface()->GetValue(KvPoint(105, 55)), 255);
    EXPECT_EQ(s->GetAlphaSurface()->GetValue(KvPoint(110, 60)), 0);
}

TEST(KvDIBSurface, ClipRectanglesNest)
{
    auto s = Surface(KvRect(0, 0, 300, 300), 24);
    IKvGfxDC* dc = s->GetDC(false);
    KvRect box;
    dc->SetClipRect(KvRect(0, 0, 100, 100));
    // A second clip narrows the first instead of replacing it: 0 to 100 and 50 to 200 leave 50 to
    // 100 on both axes. The rectangle drawn below covers the whole surface, so columns 49 and 100
    // staying black shows that the clip did the cutting.
    dc->SetClipRect(KvRect(50, 50, 200, 200));
    dc->GetClipBox(box);
    EXPECT_EQ(box, KvRect(50, 50, 100, 100));
    dc->SelectPen(0xFFFFFF);
    dc->SelectBrush(0xFFFFFF);
    dc->Rectangle(KvRect(0, 0, 300, 300));
    dc->SetClipRect(KvRect(200, 200, 210, 210)); // disjoint: clips everything away
    dc->GetClipBox(box);
    EXPECT_EQ(box.Width(), 0);
    dc->ClearClip();
    s->ReleaseDC(dc);
    EXPECT_EQ(Pixel(s.Get(), 49, 60)[0], 0);
    EXPECT_EQ(Pixel(s.Get(), 60, 60)[0], 0xFF);
    EXPECT_EQ(Pixel(s.Get(), 100, 60)[0], 0);
}

TEST(KvDIBSurface, SmallOperations)
{
    auto s16 = Surface(KvRect(0, 0, 2, 2), 16);
    // Red 255 keeps its top five bits, 31, and 31 shifted left by 10 is 0x7C00. With 32 bits red
    // and blue change places, as COLORREF holds red in the low byte and the pixel holds it in the
    // third. An 8-bit surface has no direct value for a colour and answers with all bits set.
    EXPECT_EQ(s16->ColourToDIBPixel(0x0000FF), 0x7C00u);
    auto s32 = Surface(KvRect(0, 0, 2, 2), 32);
    EXPECT_EQ(s32->ColourToDIBPixel(0x0000FF), 0xFF0000u);
    auto s8 = Surface(KvRect(0, 0, 2, 2), 8);
    EXPECT_EQ(s8->ColourToDIBPixel(0x0000FF), 0xFFFFFFFFu);
    ASSERT_NE(s8->GetPalette(), nullptr);
    EXPECT_EQ(s32->GetPalette(), nullptr);

    auto s4 = Surface(KvRect(0, 0, 2, 2), 4);
    // The two halves of the byte differ so that the test can tell which one is read: 0xAB yields
    // 0xB, the low four bits.
    s4->GetBits()[0] = 0xAB;
    DWORD v = 0;
    int bits = 0;
    s4->GetFirstPixel(&v, &bits);
    EXPECT_EQ(bits, 4);
    EXPECT_EQ(v, 0xBu);

    // FillRectSolid writes exactly three bytes per 24-bit pixel and leaves alpha alone.
    auto s24 = Surface(KvRect(0, 0, 4, 1), 24, 1);
    std::memset(s24->GetBits(), 0x55, 12);
    // Pixel 1 occupies bytes 3 to 5. The 0x55 in bytes 2 and 6 belongs to its neighbours and would
    // be lost if the fill wrote a fourth byte or started too early.
    s24->FillRectSolid(KvRect(1, 0, 2, 1), 0x112233);
    const BYTE* p = Pixel(s24.Get(), 0, 0);
    EXPECT_EQ(p[2], 0x55);
    EXPECT_EQ(p[3], 0x11); // blue, green, red in memory
    EXPECT_EQ(p[4], 0x22);
    EXPECT_EQ(p[5], 0x33);
    EXPECT_EQ(p[6], 0x55);
    EXPECT_EQ(s24->GetAlphaSurface()->GetValue(KvPoint(1, 0)), 0);
    s8->FillRectSolid(KvRect(0, 0, 2, 2), 0x01000005);
    EXPECT_EQ(Pixel(s8.Get(), 0, 0)[0], 0);
}

TEST(KvDIBSurface, ColourKeyToAlpha)
{
    auto s = Surface(KvRect(0, 0, 3, 1), 24, 1);
    BYTE* p = s->GetBits();
    const BYTE pixels[] = {0, 255, 0, /**/ 5, 250, 8, /**/ 0, 0, 255}; // blue, green, red order
    std::memcpy(p, pixels, sizeof pixels);
    s->SetAlphaFromColourKey(KvRect(0, 0, 3, 1), 0x00FF00, 0);
    IKvAlphaSurface* a = s->GetAlphaSurface().Get();
    EXPECT_EQ(a->GetValue(KvPoint(0, 0)), 0);
    EXPECT_EQ(a->GetValue(KvPoint(1, 0)), 255);
    // Pixel 1 differs from the key by 5 in blue, 5 in green and 8 in red. Each channel is within
    // 10, so it turns clear, while with tolerance 0 above it stayed opaque. Pixel 2 is pure red
    // and far outside the range.
    s->SetAlphaFromColourKey(KvRect(0, 0, 3, 1), 0x00FF00, 10);
    EXPECT_EQ(a->GetValue(KvPoint(1, 0)), 0);
    EXPECT_EQ(a->GetValue(KvPoint(2, 0)), 255);

    auto plain = Surface(KvRect(0, 0, 1, 1), 24, 0);
    plain->SetAlphaFromColourKey(KvRect(0, 0, 1, 1), 0, 0); // no plane: nothing happens
    EXPECT_FALSE(plain->HasAlphaSurface());

    auto noAlpha = Surface(KvRect(0, 0, 2, 2), 24);
    // The pointer that Surface returns is a temporary which lets go at the end of this statement,
    // so the target has to hold a reference of its own. The true argument asks for that.
    KvInterfacePtr<IKvGfxSurface> target32(Surface(KvRect(0, 0, 2, 2), 32).Get(), true);
    EXPECT_FALSE(noAlpha->CopyToArgb32(target32));
    auto withAlpha = Surface(KvRect(1, 1, 3, 3), 24, 1);
    EXPECT_FALSE(withAlpha->CopyToArgb32(target32)); // same size, other origin
}

TEST(KvDIBSurface, ColourKeyByDepth)
{
    // An exact key is compared in stored form: green packs to 0x03E0 in 5-5-5, so the word 0x03E1
    // stays opaque. A tolerance compares expanded channels instead: 0x03E1 reads as green 248 and
    // blue 8, which are 7 and 8 away from the key and so within 10. In 8 bits a key of 0x01000003
    // names entry 3 itself. With a tolerance the entry's colour counts: index 2 has green 255, so
    // entry 3 at 250 is within 5 and entry 4 at 200 is not.
    struct Case {
        const char* what;
        int bits;                  // 15: 16 bits laid out 5-5-5
        std::vector<BYTE> pixels;  // one row, as stored
        COLORREF key;
        LONG tolerance;
        std::vector<BYTE> alpha;
    };
    // 8-bit entries 2, 3 and 4 are set below to green 255, 250 and 200.
    const Case cases[] = {
        // 5-5-5 green reads as 248: only a tolerance reaches it from 255.
        {"555 exact", 15, {0xE0, 0x03, 0xE1, 0x03, 0x00, 0x7C}, 0x00FF00, 0, {0, 255, 255}},
        {"555 range", 15, {0xE0, 0x03, 0xE1, 0x03, 0x00, 0x7C}, 0x00FF00, 10, {0, 0, 255}},
        {"565 range", 16, {0xE0, 0x07, 0x1F, 0x00, 0xC0, 0x07}, 0x00FF00, 8, {0, 255, 0}},
        // The whole stored word is the key, the fourth byte included; a range ignores it.
        {"32 exact", 32, {0, 255, 0, 0, 0, 255, 0, 0x80}, 0x00FF00, 0, {0, 255}},
        {"32 range", 32, {0, 255, 0, 0, 0, 255, 0, 0x80, 0, 240, 0, 0}, 0x00FF00, 1, {0, 0, 255}},
        {"8 index", 8, {2, 3, 2}, 0x01000003, 0, {255, 0, 255}},
        {"8 colour through the palette", 8, {2, 3, 4}, 0x00FF00, 0, {0, 255, 255}},
        {"8 index with tolerance", 8, {2, 3, 4}, 0x01000002, 5, {0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LONG width = LONG(c.alpha.size());
        KvInterfacePtr<KvDIBSurface> s;
        // Surface takes a bit count, and 16 there gives the other 16-bit layout, so 5-5-5 has to
        // be built from a format. The alpha mode again comes before the creation.
        if (c.bits == 15) {
            s = KvInterfacePtr<KvDIBSurface>(new KvDIBSurface());
            s->SetAlphaMode(1);
            KvGfxPixelFormat f555;
            f555.SetFromBitCount(16, false);
            ASSERT_TRUE(s->CreateWithFormat(KvRect(0, 0, width, 1), f555));
        } else {
            s = Surface(KvRect(0, 0, width, 1), c.bits, 1);
        }
        // One packed row is copied without padding, which works because each case surface is a
        // single row high. A case with more rows would have to step by the pitch.
        std::memcpy(s->GetBits(), c.pixels.data(), c.pixels.size());
        if (c.bits == 8) {
            // The entries must be in place before the key is applied, since a colour key on 8 bits
            // is resolved through them. RGBQUAD is ordered blue, green, red, so the second number
            // is the green one.
            RGBQUAD* entries = s->GetPalette()->GetEntries();
            entries[2] = RGBQUAD{0, 255, 0, 0};
            entries[3] = RGBQUAD{0, 250, 0, 0};
            entries[4] = RGBQUAD{0, 200, 0, 0};
        }
        // The rectangle reaches five pixels past each side, so it has to be clipped to the surface
        // before any pixel is touched.
        s->SetAlphaFromColourKey(KvRect(-5, -5, width + 5, 6), c.key, c.tolerance);
        IKvAlphaSurface* a = s->GetAlphaSurface().Get();
        for (LONG x = 0; x < width; ++x)
            EXPECT_EQ(a->GetValue(KvPoint(x, 0)), c.alpha[x]) << "x " << x;
    }
}

TEST(KvDIBSurface, AlphaMovesBetweenPlaneAndFourthByte)
{
    auto colour = Surface(KvRect(0, 0, 2, 1), 24, 1);
    const BYTE rgb[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(colour->GetBits(), rgb, sizeof rgb);
    colour->GetAlphaSurface()->FillRect(KvRect(0, 0, 1, 1), 0x80);
    colour->GetAlphaSurface()->FillRect(KvRect(1, 0, 2, 1), 0xFF);
    auto argb = Surface(KvRect(0, 0, 2, 1), 32);
    // Each output pixel takes three bytes from the colour bitmap and its fourth from the plane: 1,
    // 2, 3 with 0x80, then 4, 5, 6 with 0xFF. The two surfaces must share the same rectangle,
    // origin included.
    ASSERT_TRUE(colour->CopyToArgb32(KvInterfacePtr<IKvGfxSurface>(argb.Get(), true)));
    const BYTE merged[] = {1, 2, 3, 0x80, 4, 5, 6, 0xFF};
    EXPECT_EQ(std::memcmp(Pixel(argb.Get(), 0, 0), merged, sizeof merged), 0);

    // A 32-bit surface's own fourth bytes become its plane inside the clipped rectangle only.
    auto own = Surface(KvRect(0, 0, 3, 1), 32, 1);
    const BYTE withAlpha[] = {9, 9, 9, 0x11, 9, 9, 9, 0x22, 9, 9, 9, 0x33};
    std::memcpy(own->GetBits(), withAlpha, sizeof withAlpha);
    // The rectangle clips to columns 1 and 2 of row 0, so pixel 0 keeps the plane's initial 0 even
    // though its fourth byte is 0x11.
    own->CopyAlphaToAlphaSurface(KvRect(1, -1, 9, 9));
    EXPECT_EQ(own->GetAlphaSurface()->GetValue(KvPoint(0, 0)), 0);
    EXPECT_EQ(own->GetAlphaSurface()->GetValue(KvPoint(1, 0)), 0x22);
    EXPECT_EQ(own->GetAlphaSurface()->GetValue(KvPoint(2, 0)), 0x33);

    // The split writes exactly three colour bytes per pixel: the byte after the row stays.
    auto back = Surface(KvRect(0, 0, 2, 1), 24, 1);
    // Two 24-bit pixels take 6 bytes and the row is padded to 8, so the fill covers the padding
    // too. Byte 6 lies just past the last pixel and would change if the split wrote four bytes for
    // it.
    std::memset(back->GetBits(), 0xEE, 8);
    argb->CopyTo24AndAlpha(KvInterfacePtr<IKvGfxSurface>(back.Get(), true));
    EXPECT_EQ(std::memcmp(Pixel(back.Get(), 0, 0), rgb, sizeof rgb), 0);
    EXPECT_EQ(back->GetBits()[6], 0xEE);
    EXPECT_EQ(back->GetAlphaSurface()->GetValue(KvPoint(0, 0)), 0x80);
    EXPECT_EQ(back->GetAlphaSurface()->GetValue(KvPoint(1, 0)), 0xFF);
}

TEST(KvDIBSurface, GreyMaskOfWhiteByProcessor)
{
    // Six white pixels: the MMX members take pairs while four remain, dividing by 3 as
    // (sum * 85) >> 8, and the last two pixels one by one. 16-bit sources have no MMX member.
    const struct {
        KvForcedProcessor processor;
        int bits;
        int alpha;  // -1: no alpha plane
        BYTE expected[6];
    } cases[] = {
        {KvProcessorX87, 24, -1, {255, 255, 255, 255, 255, 255}},
        {KvProcessorMMX, 24, -1, {254, 254, 254, 254, 255, 255}},
        {KvProcessorMMX, 32, -1, {254, 254, 254, 254, 255, 255}},
        {KvProcessorX87, 24, 200, {199, 199, 199, 199, 199, 199}},
        {KvProcessorMMX, 24, 200, {198, 198, 198, 198, 199, 199}},
        {KvProcessorMMX, 16, -1, {249, 249, 249, 249, 249, 249}},
    };
    // White sums to 765: divided by 3 it is 255, but 765 * 85 >> 8 is 254. An alpha of 200 then
    // scales the grey with a shift by 8: 255 * 200 >> 8 is 199 and 254 * 200 >> 8 is 198. A 16-bit
    // white expands to 248, 252 and 248, whose sum 748 gives 249. Six pixels are enough to see
    // both the paired loop and the tail.
    for (const auto& c : cases) {
        KvForcedProcessorScope forced(c.processor);
        const KvRect r(0, 0, 6, 1);
        auto source = Surface(r, c.bits, c.alpha >= 0 ? 1 : 0);
        std::memset(source->GetBits(), 0xFF, size_t(6 * c.bits / 8));
        if (c.alpha >= 0)
            source->GetAlphaSurface()->FillRect(r, BYTE(c.alpha));
        auto mask = Surface(r, 8);
        KvInterfacePtr<IKvGfxSurface> target(mask.Get(), true);
        source->MakeGreyMask(target, r);
        const BYTE* grey = Pixel(mask.Get(), 0, 0);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(grey[x], c.expected[x]) << "processor " << int(c.processor) << " bits " << c.bits << " alpha " << c.alpha
                                              << " x " << x;
    }
}

TEST(KvDIBSurface, AlphaSuppressionHidesThePlane)
{
    auto s = Surface(KvRect(0, 0, 2, 2), 24, 1);
    EXPECT_TRUE(s->HasAlphaSurface());
    // The plane was made with the surface and is hidden afterwards. All three queries then answer
    // as for a surface without alpha, so callers must be ready for an empty pointer.
    s->SetAlphaSuppression(1);
    EXPECT_FALSE(s->HasAlphaSurface());
    EXPECT_FALSE(s->GetAlphaSurface().IsValid());
    EXPECT_FALSE(s->GetAlphaDrawTarget().IsValid());
}

// Composes a layer onto a tile by the classification of the layer's alpha.
TEST(KvGfxSurfaceBlit, BlitAtFollowsTheSourceAlpha)
{
    auto layer = Surface(KvRect(0, 0, 4, 4), 24, 1);
    auto tile = Surface(KvRect(0, 0, 4, 4), 24, 1);
    KvRect all(0, 0, 4, 4);
    KvGfxRegion clip(all);
    layer->FillRectSolid(all, 0x0000FF);
    tile->FillRectSolid(all, 0x00FF00);

    layer->GetAlphaSurface()->FillRect(all, 0);
    layer->BlitAt(tile.Get(), &all, KvPoint(0, 0), &clip, 255, 0);
    EXPECT_EQ(Pixel(tile.Get(), 1, 1)[1], 0xFF); // all clear: untouched
    EXPECT_EQ(tile->GetAlphaSurface()->GetValue(KvPoint(1, 1)), 0);

    layer->BlitAt(tile.Get(), &all, KvPoint(0, 0), &clip, 0, 0); // opacity 0 paints nothing
    // With the layer fully opaque its red replaces the tile's green. The same blit runs with and
    // without the keep flag, and the tile is turned green again in between so that the second
    // result is not left over from the first.
    layer->GetAlphaSurface()->FillRect(all, 255);
    layer->BlitAt(tile.Get(), &all, KvPoint(0, 0), &clip, 255, KvBlitKeepDestAlpha2);
    EXPECT_EQ(Pixel(tile.Get(), 1, 1)[2], 0xFF);
    EXPECT_EQ(tile->GetAlphaSurface()->GetValue(KvPoint(1, 1)), 0); // flag 8 keeps the plane

    tile->FillRectSolid(all, 0x00FF00);
    layer->BlitAt(tile.Get(), &all, KvPoint(0, 0), &clip, 255, 0);
    EXPECT_EQ(Pixel(tile.Get(), 2, 2)[2], 0xFF);
    EXPECT_EQ(tile->GetAlphaSurface()->Classify(all), KvAlphaAllOpaque);

    // A shifted blit cut by the clip lands at the truncated offset.
    tile->FillRectSolid(all, 0);
    KvRect one(0, 0, 1, 1);
    // Source pixel (0, 0) moves by (2, 1), so only the tile's pixel (2, 1) may turn red. The tile
    // was blacked out first to make a stray write visible.
    layer->BlitAt(tile.Get(), &one, KvPoint(2, 1), &clip, 255, 0);
    EXPECT_EQ(Pixel(tile.Get(), 2, 1)[2], 0xFF);
    EXPECT_EQ(Pixel(tile.Get(), 1, 1)[2], 0);
}

TEST(KvGfxSurfaceBlit, TranslationsAreTruncatedTowardZero)
{
    auto source = Surface(KvRect(0, 0, 1, 1), 24);
    auto dest = Surface(KvRect(-4, -4, 4, 4), 24);
    source->FillRectSolid(KvRect(0, 0, 1, 1), 0x0000FF);
    KvGfxRegion clip(*dest->KvGfxSurface::GetRect());
    KvTransform t;
    // Cutting toward zero turns 2.7 into 2 and -1.7 into -1. Rounding would reach (3, -2), which
    // is why that pixel is checked to be black. The destination starts at -4 so that negative
    // positions lie inside it.
    t.Translate(2.7f, -1.7f, 0.0f);
    KvMatrixList list = t.GetMatrixList();
    KvRect one(0, 0, 1, 1);
    source->BlitTransformed(dest.Get(), &one, &list, &clip, 255, 0);
    EXPECT_EQ(Pixel(dest.Get(), 2, -1)[2], 0xFF);
    EXPECT_EQ(Pixel(dest.Get(), 3, -2)[2], 0);

    // Equal sizes take the integer path.
    KvRect to(-3, -3, -2, -2);
    source->StretchBlit(dest.Get(), &one, &to, &clip, 255, 0);
    EXPECT_EQ(Pixel(dest.Get(), -3, -3)[2], 0xFF);
}

// A stretch lands the source rectangle on the destination rectangle wherever either lies: a
// source point (x, y) goes to (dl + (x - sl) dw / sw, dt + (y - st) dh / sh).
TEST(KvGfxSurfaceBlit, StretchBlitLandsTheSourceRectangleOnTheDestinationRectangle)
{
    const struct {
        // In the second case the scale is 8 / 4 = 2, so source point (3, 4) goes to (4 + 1 * 2, 6
        // + 1 * 2) = (6, 8). In the third the surface's own origin must cancel out: (24, 33) goes
        // to (3 + 2 * 2, 2 + 2 * 2) = (7, 6).
        KvRect surface, from, to;
    } cases[] = {
        {KvRect(0, 0, 8, 8), KvRect(0, 0, 4, 4), KvRect(0, 0, 8, 8)},            // both at the origin
        {KvRect(0, 0, 8, 8), KvRect(2, 3, 6, 7), KvRect(4, 6, 12, 14)},          // inside the source
        {KvRect(20, 30, 28, 38), KvRect(22, 31, 26, 35), KvRect(3, 2, 11, 10)},  // a surface moved off the origin
        {KvRect(20, 30, 28, 38), KvRect(20, 30, 28, 38), KvRect(5, 4, 9, 8)},    // shrunk to half
    };
    // The texture fill that scales, and the polygon it fills.
    KvGfxFillTestApp env;
    static const KvClassTableEntry polygon[] = {{&CLSID_KvPolygon, KvCreatePolygon}, {nullptr, nullptr}};
    // The app takes hold of the library when it is added, so the reference from new is given up
    // right after. The class table ends with a pair of nulls.
    auto* library = new KvLibraryEntryPoint(polygon, -1);
    env.app.AddLibrary(library);
    library->Release();
    auto surface = [&](const KvRect& r) {
        KvInterfacePtr<IKvDIBSurface> dib;
        EXPECT_TRUE(env.app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
        KvInterfacePtr<IKvGfxSurface> s;
        EXPECT_TRUE(dib && dib->QueryInterface(IID_IKvGfxSurface, &s) && dib->Create(r, 24));
        return s;
    };
    const KvRect all(0, 0, 16, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.left << "," << c.from.top << " to " << c.to.left
                                        << "," << c.to.top);
        KvInterfacePtr<IKvGfxSurface> source = surface(c.surface), dest = surface(all);
        // The surroundings are blue and the source rectangle red. Sampling outside that rectangle
        // would bring in blue, which the check of p[0] catches, while a misplaced edge shows up in
        // p[2].
        source->FillRectSolid(c.surface, 0xFF0000);
        source->FillRectSolid(c.from, 0x0000FF);
        dest->FillRectSolid(all, 0);
        KvGfxRegion clip(all);
        source->StretchBlit(dest.Get(), &c.from, &c.to, &clip, 255, 0);
        // The source rectangle's colour covers the destination rectangle and nothing else.
        KvGfxSurfaceDibLock lock(dest, all, KvGfxAccess::ReadOnly);
        ASSERT_TRUE(lock.Get());
        for (LONG y = 0; y < 16; ++y)
            for (LONG x = 0; x < 16; ++x) {
                const bool inside = x >= c.to.left && x < c.to.right && y >= c.to.top && y < c.to.bottom;
                const BYTE* p = lock.Get()->GetPixelAddress(x, y);
                EXPECT_EQ(p[2], inside ? 0xFF : 0) << x << "," << y;
                EXPECT_EQ(p[0], 0) << x << "," << y;
            }
    }
}

// A 16-bit memory surface that reports a packed YUV layout, as an overlay surface would.
class YuvSurface : public KvDIBSurface {
public:
    // The base fills in the 16-bit format first and only the four-character code is changed, so
    // the storage stays an ordinary two bytes per pixel while blits see a YUV target.
    void GetPixelFormat(KvGfxPixelFormat* out) override
    {
        KvDIBSurface::GetPixelFormat(out);
        out->fourCC = KvGfxFourCCYUY2;
    }
};

TEST(KvGfxSurfaceBlit, OpaqueBlitIntoYuvPacksByProcessor)
{
    // White and black in one pair: the MMX packer drops the rounding term and takes U and V of
    // the left pixel alone.
    const struct {
        // One YUY2 group spans two pixels in four bytes, so a two-pixel row is the smallest
        // complete case. White is 235 and black 16 in the limited luma range, and neutral chroma
        // is 128. The MMX row comes out lower where the missing rounding matters.
        KvForcedProcessor processor;
        BYTE word[4];  // Y0 U Y1 V
    } cases[] = {
        {KvProcessorX87, {235, 128, 16, 128}},
        {KvProcessorMMX, {233, 127, 16, 127}},
    };
    for (const auto& c : cases) {
        KvForcedProcessorScope forced(c.processor);
        auto source = Surface(KvRect(0, 0, 2, 1), 24);
        source->FillRectSolid(KvRect(0, 0, 1, 1), 0xFFFFFF);
        source->FillRectSolid(KvRect(1, 0, 2, 1), 0x000000);
        KvInterfacePtr<YuvSurface> dest(new YuvSurface());
        ASSERT_TRUE(static_cast<IKvDIBSurface*>(dest.Get())->Create(KvRect(0, 0, 2, 1), 16));
        KvGfxRegion clip(KvRect(0, 0, 2, 1));
        KvRect all(0, 0, 2, 1);
        source->StretchBlit(dest.Get(), &all, &all, &clip, 255, 0);
        EXPECT_EQ(std::memcmp(Pixel(dest.Get(), 0, 0), c.word, 4), 0) << "processor " << int(c.processor);
    }
}

TEST(KvGfxSurfaceBlit, MixedAlphaBlendsThroughTheSpanRoutine)
{
    auto layer = Surface(KvRect(0, 0, 2, 1), 24, 1);
    auto tile = Surface(KvRect(0, 0, 2, 1), 24, 1);
    KvRect all(0, 0, 2, 1);
    KvGfxRegion clip(all);
    layer->FillRectSolid(all, 0xFFFFFF);
    tile->FillRectSolid(all, 0);
    tile->GetAlphaSurface()->FillRect(all, 255);
    {
        // The values 128 and 0 make the plane neither all clear nor all opaque, so neither
        // shortcut applies. The inner block ends the lock before the blit reads the plane.
        KvGfxSurfaceLock lock(layer->GetAlphaSurface().Get(), all, KvGfxAccess::ReadWrite);
        lock.Get()->GetPixelAddress(0, 0)[0] = 128;
        lock.Get()->GetPixelAddress(1, 0)[0] = 0;
    }
    layer->BlitAt(tile.Get(), &all, KvPoint(0, 0), &clip, 255, 0);
    // White at 128 over opaque black should land near 128. The bounds leave room for the rounding
    // of the blend routine.
    BYTE blended = Pixel(tile.Get(), 0, 0)[0];
    EXPECT_GT(blended, 100);
    EXPECT_LT(blended, 160);
    EXPECT_EQ(Pixel(tile.Get(), 1, 0)[0], 0);
}

TEST(KvGfxSurfaceBlit, CompositeAlphaOverAlphaByProcessor)
{
    // The MMX composite forms the combined alpha as 255 - ((255 - as)(255 - ad) >> 8).
    const struct {
        KvForcedProcessor processor;
        BYTE alpha;
    } cases[] = {
        {KvProcessorX87, 2},
        {KvProcessorMMX, 3},
    };
    for (const auto& c : cases) {
        KvForcedProcessorScope forced(c.processor);
        auto layer = Surface(KvRect(0, 0, 2, 1), 24, 1);
        auto tile = Surface(KvRect(0, 0, 2, 1), 24, 1);
        KvRect all(0, 0, 2, 1);
        KvGfxRegion clip(all);
        tile->GetAlphaSurface()->FillRect(all, 1);
        {
            // With both alphas at 1 the MMX form gives 254 * 254 >> 8 = 252, and 255 - 252 = 3,
            // where the precise result rounds to 2.
            KvGfxSurfaceLock lock(layer->GetAlphaSurface().Get(), all, KvGfxAccess::ReadWrite);
            lock.Get()->GetPixelAddress(0, 0)[0] = 1;
            lock.Get()->GetPixelAddress(1, 0)[0] = 0;
        }
        layer->BlitAt(tile.Get(), &all, KvPoint(0, 0), &clip, 255, 0);
        EXPECT_EQ(tile->GetAlphaSurface()->GetValue(KvPoint(0, 0)), c.alpha) << "processor " << int(c.processor);
        // A clear source pixel must leave the plane alone. The MMX formula would turn 0 over 1
        // into 255 - (255 * 254 >> 8) = 2, so the expected 1 holds only if such pixels bypass it.
        EXPECT_EQ(tile->GetAlphaSurface()->GetValue(KvPoint(1, 0)), 1) << "processor " << int(c.processor);
    }
}

} // namespace
