// The chrome, sketch, fire, glow, metal, print and band effects drawn over a real headline through
// the layer manager: each one draws, answers the user's colours exactly where its layers read
// them, and three are pinned by the digest of their pixels. The whole set is saved for review to
// out/effects-special-a.png.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KvTextEffectsSpecialARecipes.h"
#include "KvUtil2/tests/KvForcedProcessorScope.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/headline/tests/KvPSHeadlineTestSupport.h"

using namespace special_a_test;

namespace {

const COLORREF kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00A000, kYellow = 0x00FFFF;

// The composed surface as colour | alpha << 24, row by row.
struct Rendered {
    LONG width = 0, height = 0;
    std::vector<DWORD> pixels;
};

Rendered Render(KvPSTextItem* item, KvPSTextEffect* prototype, LONG w, LONG h, COLORREF c1 = kRed,
                COLORREF c2 = kBlue)
{
    KvPSLayerMan man;
    man.SetTextItem(item);
    man.SetPrimaryColour(c1);
    man.SetSecondaryColour(c2);
    man.SetSize(KvRect(0, 0, w, h));
    man.SetEffect(prototype->Clone());
    man.Update();
    Rendered r;
    KvInterfacePtr<IKvGfxSurface> s = man.GetSurface();
    if (!s)
        return r;
    r.width = w;
    r.height = h;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x) {
            KvPSPixel p = KvPSReadPixel(s, x, y);
            r.pixels.push_back(p.colour | (DWORD)p.alpha << 24);
        }
    return r;
}

uint64_t Digest(const Rendered& r)
{
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the pixel words
    for (DWORD p : r.pixels)
        for (int i = 0; i < 4; ++i)
            h = (h ^ ((p >> (8 * i)) & 0xFF)) * 1099511628211ull;
    return h;
}

LONG Inked(const Rendered& r)
{
    LONG n = 0;
    for (DWORD p : r.pixels)
        n += (p >> 24) != 0;
    return n;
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
                const DWORD c = renders[i].pixels[(size_t)(y * cw + x)];
                const int a = (int)(c >> 24), bg = ((x / 8 + y / 8) & 1) ? 0x50 : 0x70;
                uint8_t* p = &sheet[(size_t)((oy + y) * w + ox + x) * 3];
                for (int k = 0; k < 3; ++k)  // red, green, blue
                    p[k] = (uint8_t)((((c >> (8 * k)) & 0xFF) * a + bg * (255 - a)) / 255);
            }
    }
    return KvPSSaveReviewPng(name, w, h, sheet);
}

}  // namespace

using TextEffectsSpecialARender = KvPSFontFixture;

TEST_F(TextEffectsSpecialARender, EveryEffectDrawsAndAnswersExactlyTheColoursItReads)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Lumvero");
    std::vector<Rendered> sheet;
    for (const Recipe& r : Recipes()) {
        SCOPED_TRACE(r.displayName);
        std::unique_ptr<KvPSTextEffect> effect(r.create());
        const Rendered base = Render(item, effect.get(), 240, 72);
        ASSERT_FALSE(base.pixels.empty());
        EXPECT_GT(Inked(base), 240 * 72 / 10);
        const bool reads1 = ReadsColour(r, "c1"), reads2 = ReadsColour(r, "c2");
        EXPECT_EQ(Digest(Render(item, effect.get(), 240, 72, kGreen, kBlue)) != Digest(base), reads1);
        EXPECT_EQ(Digest(Render(item, effect.get(), 240, 72, kRed, kYellow)) != Digest(base), reads2);
        sheet.push_back(base);
    }
    EXPECT_TRUE(SaveSheet(sheet, 5, "effects-special-a"));
}

// A short headline at a small size, so that a change anywhere in a layer's passes shows: a lined
// chrome (gradient, stretched horizon and rim, streaked pen), spread bands (glow) and tiled
// patterns over pens. The span routines differ by processor, so each has a digest per processor.
TEST_F(TextEffectsSpecialARender, PinnedDigests)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Ag");
    const struct {
        KvPSTextEffect* (*create)();
        uint64_t sse, x87;
    } cases[] = {
        {CreateTextEffectHardChromeLined04Gold, 0xdd8d362184cb7c34, 0xb4addb865e50e8eb},
        {CreateTextEffectRainbow, 0x3e99e5ebd506f4c3, 0x21e9d0bf8754e989},
        {CreateTextEffectGlass, 0xe3eea1a8ae89e2e6, 0xfc6f9c97497ffb04},
    };
    for (KvForcedProcessor processor : {KvProcessorSSE, KvProcessorX87}) {
        KvForcedProcessorScope forced(processor);
        for (const auto& c : cases) {
            std::unique_ptr<KvPSTextEffect> effect(c.create());
            const uint64_t digest = Digest(Render(item, effect.get(), 48, 20));
            EXPECT_EQ(digest, processor == KvProcessorSSE ? c.sse : c.x87)
                << effect->GetDisplayName().GetText() << " processor " << processor << std::hex << " 0x" << digest;
        }
    }
}
