// Letters drawn the way the headline draws them (scale (1, -1), then mirrored back) come out
// upright and in reading order on a surface, as the scan converter paints them.
#include "KvTextRegistry.h"
#include "KvGfxLib2/KvDIBSurface.h"
#include "KvGfxLib2/KvGfxBrush.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvText/KvTextFont.h"
#include "KvVector/KvContour.h"

TEST(KvGlyphOrientation, HeadlineLettersAreUprightAndInReadingOrder)
{
    KV_REQUIRE_FONT(kLiberationSans);
    KvTextRegistry r;
    SHORT option = 0;
    KvInterfacePtr<IKvTextFont> font(KvTextFont::CreateFromFile(r.draw, kLiberationSans.c_str(), &option, false));
    ASSERT_TRUE(font);
    KvInterfacePtr<IKvTextTransformMan> man(font->GetTransformMan());
    const float points = 72;
    const SHORT value = 0, dpi = 96;
    KvInterfacePtr<IKvTextTransform> t(man->CreateTransform(points, value, dpi));
    ASSERT_TRUE(t);
    const float one = 1, minusOne = -1;
    t->SetScale(one, minusOne);
    KvInterfacePtr<IKvUnknown> tu;
    t->QueryInterface(IID_IKvUnknown, &tu);
    man->SelectObject(tu);
    const double m0 = t->GetMatrix()[0];

    // "LT": the L's bar lies at the bottom and its stem on the left; the T's bar at the top.
    const KvRect area(0, 0, 240, 120);
    KvInterfacePtr<IKvPolygon> text;
    text.Attach(new KvPolygon);
    float pen = 10;
    std::vector<float> starts;
    for (char c : {'L', 'T'}) {
        starts.push_back(pen);
        KvInterfacePtr<IKvPolygon> letter;
        letter.Attach(new KvPolygon);
        r.draw->GetGlyphOutline((SHORT)c, letter);
        ASSERT_GT(letter->GetContourCount(), 0u);
        // The headline's mirror, (x, y) -> (x, -y).
        KvContourPosition pos = letter->GetHeadPosition();
        while (pos) {
            KvInterfacePtr<IKvContour> c = letter->GetNext(pos);
            float *x, *y;
            BYTE* types;
            DWORD n = 0;
            c->GetArraysForWrite(&x, &y, &types, &n, true);
            for (DWORD i = 0; i < n; ++i)
                y[i] = -y[i];
        }
        const float baseline = 100;
        letter->Offset(pen, baseline);
        text->AppendPolygon(letter, true);
        pen += (float)(t->GetCharAdvance((SHORT)c, nullptr) * m0);
    }
    starts.push_back(pen);

    KvInterfacePtr<IKvDIBSurface> dib;
    ASSERT_TRUE(r.app.CreateInstance(CLSID_KvDIBSurface, IID_IKvDIBSurface, &dib));
    ASSERT_TRUE(dib->Create(area, 32));
    KvInterfacePtr<IKvGfxSurface> surface;
    ASSERT_TRUE(dib->QueryInterface(IID_IKvGfxSurface, &surface));
    surface->FillRectSolid(area, RGB(255, 255, 255));
    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(r.app.CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFill, &fill));
    KvInterfacePtr<IKvGfxFillColour> colour;
    ASSERT_TRUE(fill->QueryInterface(IID_IKvGfxFillColour, &colour));
    colour->SetColour(RGB(0, 0, 0));
    KvGfxRegion clip(area);
    KvGfxDrawParams params(&clip);
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    ASSERT_TRUE(brush);
    ASSERT_TRUE(brush->FillPolygon(surface, text, 0, nullptr, &params, nullptr, nullptr));

    KvGfxSurfaceDibLock lock(surface, area, KvGfxAccess::ReadOnly);
    ASSERT_TRUE(lock.Get());
    // Ink in a box of the surface: 255 minus the red channel, summed.
    auto ink = [&](float x0, float x1, LONG y0, LONG y1) {
        long sum = 0;
        for (LONG y = y0; y < y1; ++y)
            for (LONG x = (LONG)x0; x < (LONG)x1; ++x)
                sum += 255 - lock.Get()->GetPixelAddress(x, y)[2];
        return sum;
    };
    KvFloatRect b;
    text->GetBounds(b);
    const LONG top = (LONG)b.top, bottom = (LONG)b.bottom + 1, mid = (top + bottom) / 2;
    EXPECT_GT(b.top, 20);
    EXPECT_LE(b.bottom, 101);  // nothing below the baseline: the letters are not upside down
    const float lMid = (starts[0] + starts[1]) / 2;
    // L: more ink in its lower fifth than its upper fifth, and in its left half than its right.
    const LONG band = (bottom - top) / 5;
    EXPECT_GT(ink(starts[0], starts[1], bottom - band, bottom), 2 * ink(starts[0], starts[1], top, top + band));
    EXPECT_GT(ink(starts[0], lMid, top, bottom), 2 * ink(lMid, starts[1], top, bottom));
    // T: the bar above.
    EXPECT_GT(ink(starts[1], starts[2], top, top + band), 2 * ink(starts[1], starts[2], bottom - band, bottom));
    EXPECT_GT(ink(starts[0], starts[1], top, bottom), 0);
    (void)mid;
}
