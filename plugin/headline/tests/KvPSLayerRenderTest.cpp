// Styled text end to end: a real glyph from a real font through the headline item, one layer and
// the layer manager into a composed surface.
#include "KvPSHeadlineTestSupport.h"
#include "plugin/headline/KvPSLayerMan.h"

namespace {

const COLORREF kRed = 0x0000FF;

// A one-layer effect: the letters filled in the first colour.
KvPSTextEffect* KvPSPlainFilledEffect()
{
    KvPSTextEffect* effect = new KvPSTextEffect;
    KvPSLayerDescriptor* d = new KvPSLayerDescriptor;
    d->SetFilled(true);
    effect->AddDescriptor(d);
    return effect;
}

}  // namespace

using KvPSLayerRenderTest = KvPSFontFixture;

TEST_F(KvPSLayerRenderTest, PlainFilledLayerDrawsTheGlyphInThePrimaryColourWithSoftEdges)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"O");
    KvPSLayerMan man;
    man.SetTextItem(item);
    man.SetPrimaryColour(kRed);
    man.SetSize(KvRect(0, 0, 160, 120));
    man.SetEffect(KvPSPlainFilledEffect());
    man.Update();
    KvInterfacePtr<IKvGfxSurface> s = man.GetSurface();
    ASSERT_TRUE(s);
    EXPECT_TRUE(KvPSSavePicture(s, "headline-plain-O"));

    // The O's ring: opaque red on it, transparent in its hole and in the corners, and partly
    // covered pixels on its edges, all in the primary colour.
    int opaque = 0, partial = 0, clear = 0, wrongColour = 0;
    for (LONG y = 0; y < 120; ++y)
        for (LONG x = 0; x < 160; ++x) {
            KvPSPixel p = KvPSReadPixel(s, x, y);
            if (p.alpha == 255)
                ++opaque;
            else if (p.alpha == 0)
                ++clear;
            else
                ++partial;
            if (p.alpha > 0 && p.colour != kRed)
                ++wrongColour;
        }
    EXPECT_GT(opaque, 1000);
    EXPECT_GT(partial, 100);
    EXPECT_EQ(wrongColour, 0);
    EXPECT_EQ(KvPSReadPixel(s, 80, 60).alpha, 0);  // the hole, at the centre of the surface
    EXPECT_EQ(KvPSReadPixel(s, 0, 0).alpha, 0);
    EXPECT_EQ(KvPSReadPixel(s, 159, 119).alpha, 0);
}
