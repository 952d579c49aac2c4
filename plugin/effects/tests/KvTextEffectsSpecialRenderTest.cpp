// The chrome, sketch, fire, glow, metal, print and band effects drawn over a real headline through
// the layer manager: each one draws, answers the user's colours exactly where its layers read
// them, and three are pinned by the digest of their pixels. The whole set is saved for review to
// out/effects-layer-stacks.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KvTextEffectsSpecialRecipes.h"
#include "KvTextEffectRenderSupport.h"

using namespace special_a_test;

namespace {

const COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00A000, kYellow = 0x00FFFF;

using Rendered = KvEffectRender;

Rendered Render(KvPSTextItem* item, KvPSTextEffect* prototype, LONG w, LONG h, COLORREF c1 = kRed,
                COLORREF c2 = kBlue)
{
    return KvRenderEffect(item, *prototype, w, h, c1, c2);
}

// Whether a recipe's look reads colour 1 or colour 2: a plain colour layer, or a shade ramp made
// from the layer's main colour.
bool ReadsColour(const Recipe& r, const char* plain)
{
    for (const std::string& layer : r.layers) {
        if (layer.find(plain) != std::string::npos)
            return true;
        if (std::string(plain) == "c1" && layer.find("ShadeRamp") != std::string::npos)
            return true;
    }
    return false;
}

// The renders side by side, each over a dark checkerboard (so white layers show), saved as
// out/<name>.png.
bool SaveSheet(const std::vector<Rendered>& renders, int columns, const std::string& name)
{
    if (renders.empty())
        return false;
    const LONG cw = renders[0].width, ch = renders[0].height, gap = 4;
    const LONG rows = (LONG)(renders.size() + columns - 1) / columns;
    const LONG w = columns * (cw + gap) + gap, h = rows * (ch + gap) + gap;
    std::vector<uint8_t> sheet((size_t)(w * h) * 3, 0x30);
    for (size_t i = 0; i < renders.size(); ++i) {
        const LONG ox = gap + (LONG)(i % columns) * (cw + gap), oy = gap + (LONG)(i / columns) * (ch + gap);
        for (LONG y = 0; y < ch && !renders[i].pixels.empty(); ++y)
            for (LONG x = 0; x < cw; ++x) {
                const KvPSPixel& c = renders[i].At(x, y);
                const int a = c.alpha, bg = ((x / 8 + y / 8) & 1) ? 0x50 : 0x70;
                uint8_t* p = &sheet[(size_t)((oy + y) * w + ox + x) * 3];
                for (int k = 0; k < 3; ++k)  // red, green, blue
                    p[k] = (uint8_t)((((c.colour >> (8 * k)) & 0xFF) * a + bg * (255 - a)) / 255);
            }
    }
    return KvPSSaveReviewPng(name, w, h, sheet);
}

}  // namespace

using LayerStackEffectsRender = KvPSFontFixture;

TEST_F(LayerStackEffectsRender, EveryEffectDrawsAndAnswersExactlyTheColoursItReads)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Lumvero");
    std::vector<Rendered> sheet;
    for (const Recipe& r : Recipes()) {
        SCOPED_TRACE(r.displayName);
        std::unique_ptr<KvPSTextEffect> effect(r.create());
        const Rendered base = Render(item, effect.get(), 240, 72);
        ASSERT_FALSE(base.pixels.empty());
        EXPECT_GT(base.Inked(), 240 * 72 / 10);
        const bool reads1 = ReadsColour(r, "c1"), reads2 = ReadsColour(r, "c2");
        EXPECT_EQ(KvEffectDigest(Render(item, effect.get(), 240, 72, kGreen, kBlue)) != KvEffectDigest(base), reads1);
        EXPECT_EQ(KvEffectDigest(Render(item, effect.get(), 240, 72, kRed, kYellow)) != KvEffectDigest(base), reads2);
        sheet.push_back(base);
    }
    EXPECT_TRUE(SaveSheet(sheet, 5, "effects-layer-stacks"));
}

// A short headline at a small size, so that a change anywhere in a layer's passes shows: a lined
// chrome (gradient, stretched horizon and rim, streaked pen), spread bands (glow) and tiled
// patterns over pens. The span routines differ by processor, so each has a digest per processor.
TEST_F(LayerStackEffectsRender, PinnedDigests)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Ag");
    KvExpectPinnedDigests(item,
                          {{CreateTextEffectHardChromeLined04Gold, 0x0c69045eb57ababf, 0xce17446a225609dc},
                           {CreateTextEffectRainbow, 0xbbf3465840ada294, 0x28640f801becf16d},
                           {CreateTextEffectGlass, 0x91cf749ae7476c76, 0x850762022a7a81c9}},
                          48, 20, kRed, kBlue);
}

// What the pinned pictures show, at the pinned size and colours: the gold chrome is warm (more
// red than blue) whichever way round the user's colours are, the rainbow runs through red, green
// and blue, and Glass is white and lets what lies beneath show through.
TEST_F(LayerStackEffectsRender, PinnedDigestsShowWhatTheRecipesDraw)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Ag");
    std::unique_ptr<KvPSTextEffect> gold(CreateTextEffectHardChromeLined04Gold()), rainbow(CreateTextEffectRainbow()),
        glass(CreateTextEffectGlass());
    for (const auto& colours : {std::pair{kRed, kBlue}, std::pair{kBlue, kRed}}) {
        const Rendered r = Render(item, gold.get(), 48, 20, colours.first, colours.second);
        EXPECT_GT(r.Inked([](COLORREF c) { return KvRedOf(c) > KvBlueOf(c); }), r.Inked() * 2 / 3);
    }
    const Rendered bow = Render(item, rainbow.get(), 48, 20);
    const auto leads = [](int a, int b, int c) { return a > b + 40 && a > c + 40; };
    EXPECT_GT(bow.Inked([&](COLORREF c) { return leads(KvRedOf(c), KvGreenOf(c), KvBlueOf(c)); }), 20);
    EXPECT_GT(bow.Inked([&](COLORREF c) { return leads(KvGreenOf(c), KvRedOf(c), KvBlueOf(c)); }), 0);
    EXPECT_GT(bow.Inked([&](COLORREF c) { return leads(KvBlueOf(c), KvRedOf(c), KvGreenOf(c)); }), 20);
    const Rendered white = Render(item, glass.get(), 48, 20);
    EXPECT_GT(white.Inked(), 50);
    EXPECT_GE(white.Inked([](COLORREF c) { return KvRedOf(c) > 200 && KvGreenOf(c) > 200 && KvBlueOf(c) > 200; }),
              white.Inked() * 9 / 10);
    EXPECT_EQ(white.PartlyInked(), white.Inked());
}
