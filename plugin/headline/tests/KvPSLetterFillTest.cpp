// How the headline's letters are filled, with the letters of a small font of the test fonts
// (overlap.ttf, family "Kv Overlap"): "X" a cross of two bars of one direction, "W" a bar wider
// than its advance (so that "WW" overlap), "O" a square ring, "H" a bar and "L" a contour of two
// points, a line that encloses nothing.
#include "KvPSHeadlineTestSupport.h"
#include "plugin/headline/KvPSLayerMan.h"

#include <functional>

namespace {

const COLORREF kRed = 0x0000FF;
const std::string kOverlapFont = std::string(KV_SOURCE_DIR) + "/KvLib2/KvText/tests/fonts/overlap.ttf";
constexpr LONG kWidth = 200, kHeight = 100;

// One layer: the letters filled, stroked with a plain pen of the width, or both.
KvPSTextEffect* OneLayer(bool filled, float penWidth)
{
    KvPSTextEffect* effect = new KvPSTextEffect;
    KvPSLayerDescriptor* d = new KvPSLayerDescriptor;
    d->SetFilled(filled);
    if (penWidth > 0) {
        d->SetWidth(penWidth);
        d->SetPenStyle(KvPenKindPlain, 0.0f);
    }
    effect->AddDescriptor(d);
    return effect;
}

struct Alpha {
    std::vector<BYTE> a;
    BYTE At(LONG x, LONG y) const { return a[(size_t)(y * kWidth + x)]; }
    int Inked(LONG x0 = 0, LONG x1 = kWidth) const
    {
        int n = 0;
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = x0; x < x1; ++x)
                n += At(x, y) != 0;
        return n;
    }
};

}  // namespace

struct KvPSLetterFillTest : ::testing::Test {
    void SetUp() override
    {
        KvAddTestLibrary(registry.app, GetVectorLibraryEntryPoint);
        SHORT option = 0;
        font.Attach(KvTextFont::CreateFromFile(registry.draw, kOverlapFont.c_str(), &option, false));
        ASSERT_TRUE(font);
    }
    Alpha Draw(const char16_t* text, bool filled = true, float penWidth = 0)
    {
        KvInterfacePtr<KvPSTextItem> item(new KvPSTextItem);
        item->SetFont(font);
        item->SetText(text);
        KvPSLayerMan man;
        man.SetTextItem(item);
        man.SetPrimaryColour(kRed);
        man.SetSize(KvRect(0, 0, kWidth, kHeight));
        man.SetEffect(OneLayer(filled, penWidth));
        man.Update();
        Alpha out;
        KvInterfacePtr<IKvGfxSurface> s = man.GetSurface();
        EXPECT_TRUE(s) << (const char*)std::u16string(text).c_str();
        if (s)
            for (LONG y = 0; y < kHeight; ++y)
                for (LONG x = 0; x < kWidth; ++x)
                    out.a.push_back(KvPSReadPixel(s, x, y).alpha);
        man.Clear();
        return out;
    }

    KvTextRegistry registry;
    KvInterfacePtr<IKvTextFont> font;
};

// The letters are one fill by the non-zero rule: where two contours of a letter overlap, or two
// letters run into each other, the ink stays; a hole drawn the other way round stays a hole. The
// middle of the surface is the middle of the headline: the cross's centre, the overlap of "WW",
// the hole of "O".
TEST_F(KvPSLetterFillTest, OverlapsStayInkAndHolesStayHoles)
{
    const struct {
        const char16_t* text;
        BYTE middle;
    } cases[] = {{u"X", 255}, {u"WW", 255}, {u"O", 0}};
    for (const auto& c : cases) {
        const Alpha a = Draw(c.text);
        ASSERT_FALSE(a.a.empty());
        EXPECT_EQ(a.At(kWidth / 2, kHeight / 2), c.middle) << (int)(c.text - cases[0].text);
        EXPECT_GT(a.Inked(), 1000);
    }
    // Each of "WW" is drawn whole: the two together cover what the surface's middle columns show
    // of either alone, with no seam between them.
    const Alpha ww = Draw(u"WW");
    for (LONG y = 30; y < 70; ++y)
        for (LONG x = 80; x < 120; ++x)
            ASSERT_EQ(ww.At(x, y), 255) << x << "," << y;
}

// A letter whose contour encloses no area (a line of two points) draws nothing whatever stands
// beside it, under a fill, and under a fill with a pen (which only keeps what both cover); a
// layer that only strokes draws the line's stroke, alone and beside another the same.
TEST_F(KvPSLetterFillTest, ALetterWithoutAreaDrawsTheSameAloneAndBesideOthers)
{
    for (float pen : {0.0f, 2.0f}) {
        EXPECT_EQ(Draw(u"L", true, pen).Inked(), 0) << pen;
        EXPECT_EQ(Draw(u"LL", true, pen).Inked(), 0) << pen;
        // "HL": the H (box 100..500 of 100..1500) draws, the right half (the L's) stays clear.
        const Alpha hl = Draw(u"HL", true, pen);
        EXPECT_GT(hl.Inked(0, kWidth / 2), 500) << pen;
        EXPECT_EQ(hl.Inked(kWidth / 2, kWidth), 0) << pen;
    }
    const Alpha line = Draw(u"L", false, 2.0f), lines = Draw(u"LL", false, 2.0f);
    EXPECT_GT(line.Inked(), 100);
    EXPECT_LT(line.Inked(), kWidth * kHeight / 4);
    EXPECT_GT(lines.Inked(), line.Inked());
}
