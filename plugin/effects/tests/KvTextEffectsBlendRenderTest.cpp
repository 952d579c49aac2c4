// The blend effects rendered through the layer manager, as the dialog hands it a clone: every
// member draws a real headline; the kinds' shapes and colours on a plain box; a few members
// pinned by the digest of their pixels. The whole set is saved to out/effects-blend.png.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KvVector/KvPolygon.h"
#include "platform/win32/KvWinResource.h"
#include "KvTextEffectsBlendMembers.h"
#include "KvTextEffectRenderSupport.h"
#include "plugin/headline/tests/KvPSTestRegistry.h"

namespace {

const COLORREF kRed = 0x0000FF;
const COLORREF kBlue = 0xFF0000;
const LONG kWidth = 160, kHeight = 48;

typedef TextEffectCreator Creator;

using Rendered = KvEffectRender;

Rendered Render(KvPSTransformedPolygonGroup* headline, Creator create, LONG width, LONG height,
                COLORREF colour1 = kRed, COLORREF colour2 = kBlue)
{
    std::unique_ptr<KvPSTextEffect> prototype(create());
    return prototype ? KvRenderEffect(headline, *prototype, width, height, colour1, colour2) : Rendered();
}

bool NearlyRed(COLORREF c)
{
    return (c & 0xFF) >= 0xFC && ((c >> 8) & 0xFF) <= 3 && ((c >> 16) & 0xFF) <= 3;
}

// The renders side by side over a checkerboard, columns to a row.
void SaveSheet(const std::vector<Rendered>& renders, LONG columns, const std::string& name)
{
    const LONG rows = LONG(renders.size() + columns - 1) / columns;
    const LONG w = columns * kWidth, h = rows * kHeight;
    std::vector<uint8_t> sheet((size_t)(w * h) * 3, 0xFF);
    for (size_t i = 0; i < renders.size(); ++i) {
        if (renders[i].pixels.empty())
            continue;
        const LONG ox = LONG(i % columns) * kWidth, oy = LONG(i / columns) * kHeight;
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x)
                KvPSOverChecker(renders[i].At(x, y), x, y, &sheet[(size_t)((oy + y) * w + ox + x) * 3]);
    }
    EXPECT_TRUE(KvPSSaveReviewPng(name, w, h, sheet));
}

struct KvTextEffectsBlendRenderTest : KvPSFontFixture {
    void SetUp() override
    {
        KvPSFontFixture::SetUp();
        if (IsSkipped())
            return;
        // The family bitmaps are the module's artwork; a test binary without it cannot show them.
        if (!FindResourceA(nullptr, MAKEINTRESOURCEA(1119), RT_BITMAP))
            GTEST_SKIP() << "the artwork bitmaps are not linked into this test program";
    }
};

}  // namespace

TEST_F(KvTextEffectsBlendRenderTest, EveryMemberDrawsTheHeadline)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    std::vector<KvBlendMember> members = KvAllBlendMembers();
    std::vector<Rendered> renders;
    for (const KvBlendMember& m : members) {
        SCOPED_TRACE(m.name);
        Rendered r = Render(item, m.create, kWidth, kHeight);
        ASSERT_EQ(r.pixels.size(), size_t(kWidth * kHeight));
        EXPECT_GT(r.Inked(), 100);
        EXPECT_LT(r.Inked(), kWidth * kHeight * 9 / 10);
        // The single-layer kinds paint colour 1 alone, whatever the pattern lets through.
        if (m.kind == KvBlendKind::BlendFlat || m.kind == KvBlendKind::BlendOutline) {
            int otherColour = 0;
            for (const KvPSPixel& p : r.pixels)
                otherColour += p.alpha != 0 && p.colour != kRed;
            EXPECT_EQ(otherColour, 0);
        }
        renders.push_back(std::move(r));
    }
    // One family to a row, its six kinds side by side.
    SaveSheet(renders, KvBlendKindCount, "effects-blend");
}

// On a box the kinds' shapes are plain to see: the flat kinds cover the inside, the outline kinds
// only a band along the edge; the lined kinds end in a colour-2 line on the edge; the duo kinds
// hide everything beneath the shape.
TEST_F(KvTextEffectsBlendRenderTest, EachKindCoversItsShapeInItsColours)
{
    const KvInterfacePtr<KvPSTransformedPolygonGroup> box = KvPSBoxHeadline(KvFloatRect(-50.0f, -20.0f, 50.0f, 20.0f));
    const struct {
        Creator create;
        bool inside;    // the box's centre is painted
        bool line;      // a colour-2 line covers the edge
        bool underlay;  // colour 2 fills the shape beneath the pattern
    } cases[] = {
        {CreateTextEffectFinePrintBlendFlat, true, false, false},
        {CreateTextEffectFinePrintBlendFlatOutline, true, true, false},
        {CreateTextEffectFinePrintBlendOutline, false, false, false},
        {CreateTextEffectFinePrintBlendFlatDuo, true, false, true},
        {CreateTextEffectFinePrintBlendFlatOutlineDuo, true, true, true},
        {CreateTextEffectFinePrintBlendOutlineDuo, false, false, true},
    };
    const LONG w = 120, h = 60;
    for (const auto& c : cases) {
        std::unique_ptr<KvPSTextEffect> effect(c.create());
        SCOPED_TRACE(effect->GetDisplayName().GetText());
        const Rendered r = Render(box, c.create, w, h);
        ASSERT_FALSE(r.pixels.empty());
        // The left edge of the box along the middle row: the first pixel the effect covers is
        // where its outermost stroke begins.
        LONG edge = 0;
        while (edge < w / 2 && r.At(edge, h / 2).alpha == 0)
            ++edge;
        ASSERT_LT(edge, w / 2);
        const KvPSPixel centre = r.At(w / 2, h / 2);
        EXPECT_EQ(centre.alpha != 0, c.inside);
        // FinePrint holds only the greys 4 and 252, so a pattern layer passes 251 or 3 of 255.
        if (c.inside && !c.underlay) {
            EXPECT_TRUE(centre.alpha == 251 || centre.alpha == 3) << int(centre.alpha);
        }
        if (c.underlay || c.line) {
            // Well inside the outermost stroke every pixel is opaque.
            EXPECT_EQ(r.At(edge + 2, h / 2).alpha, 255);
        }
        if (c.line) {
            EXPECT_EQ(r.At(edge + 2, h / 2).colour, kBlue);
        }
        if (c.underlay && c.inside) {
            // The pattern's dark dots let the underlay show: a minority of the inside is mostly
            // colour 2, the rest mostly colour 1, and none of it is transparent.
            int red = 0, blue = 0;
            for (LONG y = h / 2 - 8; y < h / 2 + 8; ++y)
                for (LONG x = w / 2 - 16; x < w / 2 + 16; ++x) {
                    const KvPSPixel p = r.At(x, y);
                    EXPECT_EQ(p.alpha, 255);
                    red += (p.colour & 0xFF) > (p.colour >> 16);
                    blue += (p.colour & 0xFF) < (p.colour >> 16);
                }
            EXPECT_GT(blue, 0);
            EXPECT_GT(red, blue * 2);
        }
    }
}

// With two equal colours a duo kind shows one colour only: the pattern disappears.
TEST_F(KvTextEffectsBlendRenderTest, EqualColoursHideThePatternOfADuoKind)
{
    const KvInterfacePtr<KvPSTransformedPolygonGroup> box = KvPSBoxHeadline(KvFloatRect(-50.0f, -20.0f, 50.0f, 20.0f));
    for (Creator create : {CreateTextEffectSmokeBlendFlatDuo, CreateTextEffectSmokeBlendFlatOutlineDuo,
                           CreateTextEffectSmokeBlendOutlineDuo}) {
        const Rendered r = Render(box, create, 120, 60, kRed, kRed);
        ASSERT_FALSE(r.pixels.empty());
        int opaque = 0, otherColour = 0;
        for (const KvPSPixel& p : r.pixels) {
            opaque += p.alpha == 255;
            // Composing a layer over an equal colour may lose a level or two to rounding.
            otherColour += p.alpha == 255 && !NearlyRed(p.colour);
        }
        EXPECT_GT(opaque, 500);
        EXPECT_EQ(otherColour, 0);
    }
}

// A tiled pattern keeps one bitmap pixel per layer pixel whatever the layer's scale, so the fine
// dot screen stays a screen of single dots two pixels apart.
TEST_F(KvTextEffectsBlendRenderTest, ATiledPatternKeepsItsPixelSize)
{
    const KvInterfacePtr<KvPSTransformedPolygonGroup> box = KvPSBoxHeadline(KvFloatRect(-50.0f, -20.0f, 50.0f, 20.0f));
    const LONG w = 120, h = 60;
    const Rendered r = Render(box, CreateTextEffectFinePrintBlendFlat, w, h);
    ASSERT_FALSE(r.pixels.empty());
    // Inside the box rows alternate: all light, then dark and light by turns.
    for (LONG y = h / 2 - 8; y < h / 2 + 8; ++y) {
        int dark = 0;
        for (LONG x = w / 2 - 16; x < w / 2 + 16; ++x) {
            dark += r.At(x, y).alpha == 3;
            if (r.At(x, y).alpha == 3) {
                EXPECT_NE(r.At(x + 1, y).alpha, 3) << x << ", " << y;
            }
        }
        EXPECT_TRUE(dark == 0 || dark == 16) << "row " << y << ": " << dark;
        if (dark) {
            EXPECT_EQ(r.At(w / 2, y + 1).alpha, 251);
        }
    }
}

// Exact pixels of three members of different kinds and placements (a tiled dot screen under a
// line and over an underlay, a stretched picture in a band, a tiled relief picture over an
// underlay), to catch any change in what they draw. Each processor computes its own arithmetic,
// so each is pinned under two of them.
TEST_F(KvTextEffectsBlendRenderTest, PinnedPixels)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    KvExpectPinnedDigests(item,
                          {{CreateTextEffectFinePrintBlendFlatOutlineDuo, 0xdbba580401f73ee1, 0x2102b2b62bbab0a5},
                           {CreateTextEffectCoreBlendOutline, 0x48e8f073baa10218, 0x7201173ee5bb75b0},
                           {CreateTextEffectLavaBlendFlatDuo, 0x1766524dab883dba, 0xd822d2c9d8816ad0}},
                          48, 16, kRed, kBlue);
}

// What the pinned pictures show, at the pinned size and colours: a duo kind shows colour 1
// through its pattern over a colour-2 underlay, so both colours are there; the plain outline
// kind is colour 1 alone, never opaque, as the pattern lets part of what lies beneath through.
TEST_F(KvTextEffectsBlendRenderTest, PinnedPixelsShowWhatTheKindsDraw)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    const auto reddish = [](COLORREF c) { return KvRedOf(c) > KvBlueOf(c); };
    const auto bluish = [](COLORREF c) { return KvRedOf(c) < KvBlueOf(c); };
    for (Creator create : {CreateTextEffectFinePrintBlendFlatOutlineDuo, CreateTextEffectLavaBlendFlatDuo}) {
        const Rendered r = Render(item, create, 48, 16);
        EXPECT_GT(r.Inked(reddish), 10);
        EXPECT_GT(r.Inked(bluish), 10);
    }
    const Rendered outline = Render(item, CreateTextEffectCoreBlendOutline, 48, 16);
    EXPECT_GT(outline.Inked(), 50);
    EXPECT_EQ(outline.Inked([](COLORREF c) { return KvNearColour(c, kRed); }), outline.Inked());
    EXPECT_EQ(outline.PartlyInked(), outline.Inked());
}
