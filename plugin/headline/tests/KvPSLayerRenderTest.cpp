// Styled text end to end: a real glyph from a real font through the headline item, one layer and
// the layer manager into a composed surface.
#include "KvPSHeadlineTestSupport.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/headline/KvPSLetterCallbacks.h"
#include "plugin/headline/KvPSObjects.h"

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

namespace {

KvInterfacePtr<IKvGfxFill> KvPSNewFill(const GUID& clsid)
{
    KvInterfacePtr<IKvGfxFill> f;
    KvGetApp()->CreateInstance(clsid, IID_IKvGfxFill, &f);
    return f;
}

// A few recipes of the kinds the effects build: outlined bands, a glow, a drop shadow, a fan.
std::vector<KvPSTextEffect*> KvPSSampleEffects()
{
    std::vector<KvPSTextEffect*> effects;

    KvPSTextEffect* bands = new KvPSTextEffect;
    KvPSLayerDescriptor* outline = new KvPSLayerDescriptor;
    outline->SetWidth(4.0f);
    outline->SetFill(KvPSNewFill(CLSID_KvGfxFillColour));
    outline->SetFillCallback(KvPSFillBlack);
    bands->AddDescriptor(outline);
    KvPSLayerDescriptor* inner = new KvPSLayerDescriptor;
    inner->SetFilled(true);
    KvInterfacePtr<IKvGfxFill> gradient = KvPSNewFill(CLSID_KvGfxFillGraduated);
    KvInterfacePtr<IKvGfxFillGraduated> g;
    gradient->QueryInterface(IID_IKvGfxFillGraduated, &g);
    // A new gradient is a single colour until its shape is set.
    g->SetShape(0);
    g->SetAngle(90);
    inner->SetFill(gradient);
    inner->SetFillCallback(KvPSFillBands065to135);
    bands->AddDescriptor(inner);
    effects.push_back(bands);

    KvPSTextEffect* glow = new KvPSTextEffect;
    KvPSLayerDescriptor* halo = new KvPSLayerDescriptor;
    halo->SetFilled(true);
    halo->SetGlow(4, 3, 255);
    halo->SetFill(KvPSNewFill(CLSID_KvGfxFillColour));
    halo->SetFillCallback(KvPSFillYellow);
    glow->AddDescriptor(halo);
    KvPSLayerDescriptor* face = new KvPSLayerDescriptor;
    face->SetFilled(true);
    glow->AddDescriptor(face);
    effects.push_back(glow);

    KvPSTextEffect* shadow = new KvPSTextEffect;
    KvPSLayerDescriptor* dark = new KvPSLayerDescriptor;
    dark->SetFilled(true);
    dark->SetOpacity(110);
    dark->SetLetterCallback(KvPSLetterOffset2);
    dark->SetFill(KvPSNewFill(CLSID_KvGfxFillColour));
    dark->SetFillCallback(KvPSFillBlack);
    shadow->AddDescriptor(dark);
    KvPSLayerDescriptor* top = new KvPSLayerDescriptor;
    top->SetFilled(true);
    top->SetHueShift(120);
    shadow->AddDescriptor(top);
    effects.push_back(shadow);

    KvPSTextEffect* fan = new KvPSTextEffect;
    KvPSLayerDescriptor* turned = new KvPSLayerDescriptor;
    turned->SetFilled(true);
    turned->SetWidth(2.0f);
    turned->SetPenStyle(KvPenKindRoundNib, 0.0f);
    turned->SetLetterCallback(KvPSLetterFan40);
    fan->AddDescriptor(turned);
    effects.push_back(fan);
    return effects;
}

}  // namespace

TEST_F(KvPSLayerRenderTest, SampleRecipesRenderIntoASheet)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Lumvero");
    const LONG w = 360, h = 90;
    std::vector<KvPSTextEffect*> effects = KvPSSampleEffects();
    KvInterfacePtr<IKvGfxSurface> sheet = KvPSCreateSurface(KvRect(0, 0, w, h * (LONG)effects.size()), 24, true);
    ASSERT_TRUE(sheet);
    sheet->GetAlphaSurface()->FillRect(*sheet->GetRect(), 0);
    for (size_t i = 0; i < effects.size(); ++i) {
        KvPSLayerMan man;
        man.SetTextItem(item);
        man.SetPrimaryColour(0x3050D0);
        man.SetSize(KvRect(0, 0, w, h));
        man.SetEffect(effects[i]->Clone());
        delete effects[i];
        man.Update();
        KvInterfacePtr<IKvGfxSurface> s = man.GetSurface();
        int covered = 0;
        for (LONG y = 0; y < h; y += 2)
            for (LONG x = 0; x < w; x += 2)
                covered += KvPSReadPixel(s, x, y).alpha != 0;
        EXPECT_GT(covered, 300) << i;
        KvGfxRegion clip(*sheet->GetRect());
        const KvRect source = *s->GetRect();
        s->BlitAt(sheet, &source, KvPoint(0, h * (LONG)i), &clip, 255, 0);
    }
    EXPECT_TRUE(KvPSSavePicture(sheet, "headline-recipes"));
}

TEST_F(KvPSLayerRenderTest, TypingMakesEveryLayerCopyTheHeadlineAndFitAgain)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Hi");
    KvPSLayerMan man;
    man.SetTextItem(item);
    man.SetSize(KvRect(0, 0, 200, 80));
    man.SetEffect(KvPSPlainFilledEffect());
    man.Update();
    KvPSTransformedPolygonGroup* before = man.GetLayer(0)->GetHeadlineCopy();
    float sx1 = 0, sy1 = 0;
    man.GetFitScale(&sx1, &sy1);
    man.Update();  // nothing changed: the same copy
    EXPECT_EQ(man.GetLayer(0)->GetHeadlineCopy(), before);
    item->SetText(u"Hi there");
    man.Update();
    // A new copy (its address may be the old one's again): the new letters are in it.
    EXPECT_EQ(man.GetLayer(0)->GetHeadlineCopy()->GetCount(), 8);
    float sx2 = 0, sy2 = 0;
    man.GetFitScale(&sx2, &sy2);
    EXPECT_LT(sx2, sx1);  // a longer headline is fitted smaller
}

// A letter without an outline (a character the font has no glyph for, a control character) keeps
// its room in the line as a blank does, and the layers fit and draw the headline as the same text
// with a blank there, wherever it stands: its place, which the centring of the letters' points
// does not move, takes no part in their bounds.
TEST_F(KvPSLayerRenderTest, LettersWithoutOutlinesAreFittedAndDrawnAsBlanks)
{
    const std::u16string blank = u"a b c d e";
    const auto fitted = [&](const std::u16string& text, float& scale, KvFloatRect& bounds) {
        KvPSLayerMan man;
        man.SetTextItem(MakeItem(text.c_str()));
        man.SetSize(KvRect(0, 0, 300, 200));
        man.SetEffect(KvPSPlainFilledEffect());
        man.Update();
        float sy = 0.0f;
        man.GetFitScale(&scale, &sy);
        man.GetLayer(0)->GetBounds(bounds);
        KvInterfacePtr<IKvGfxSurface> s = man.GetSurface();
        std::vector<uint32_t> pixels;
        for (LONG y = 0; y < 200; ++y)
            for (LONG x = 0; x < 300; ++x) {
                const KvPSPixel p = KvPSReadPixel(s, x, y);
                pixels.push_back(p.alpha ? (uint32_t)p.colour << 8 | p.alpha : 0u);
            }
        return pixels;
    };
    float blankScale = 0.0f;
    KvFloatRect blankBounds;
    const std::vector<uint32_t> blankPixels = fitted(blank, blankScale, blankBounds);
    for (const char16_t c : {u'\uE000', u'\u0001'})
        for (const size_t at : {1u, 5u, 7u}) {
            std::u16string text = blank;
            text[at] = c;
            float scale = 0.0f;
            KvFloatRect bounds;
            const std::vector<uint32_t> pixels = fitted(text, scale, bounds);
            char what[32];
            snprintf(what, sizeof what, "U+%04X at %zu", (unsigned)c, at);
            EXPECT_FLOAT_EQ(scale, blankScale) << what;
            EXPECT_NEAR(bounds.left, blankBounds.left, 1e-3f) << what;
            EXPECT_NEAR(bounds.right, blankBounds.right, 1e-3f) << what;
            EXPECT_NEAR(bounds.top, blankBounds.top, 1e-3f) << what;
            EXPECT_NEAR(bounds.bottom, blankBounds.bottom, 1e-3f) << what;
            EXPECT_TRUE(pixels == blankPixels) << what;
        }
}
