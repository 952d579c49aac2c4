// The effects rendered: every basic, marble, custom-image and texture effect draws a short
// headline through the layer manager, as the dialog hands it a clone, and a few are pinned by
// the digest of their pixels. The whole set is saved to out/effects-basic-texture.png for review.
#include <algorithm>
#include <set>

#include "plugin/effects/KvTextEffectsBasic.h"
#include "plugin/effects/KvTextEffectsMarble.h"
#include "plugin/effects/KvTextEffectsTexture.h"
#include "plugin/headline/KvPSObjects.h"
#include "KvTextEffectRenderSupport.h"

namespace {

const COLORREF kColour1 = 0x2060D0;  // an orange
const COLORREF kColour2 = 0x803010;  // a dark blue
const LONG kWidth = 240, kHeight = 72;

using Rendered = KvEffectRender;

using KvTextEffectRenderTest = KvPSFontFixture;

Rendered Render(KvPSTextItem* item, KvPSTextEffect* prototype, LONG width = kWidth, LONG height = kHeight,
                COLORREF colour1 = kColour1)
{
    return KvRenderEffect(item, *prototype, width, height, colour1, kColour2);
}

struct Named {
    const char* name;
    KvPSTextEffect* (*create)();
};

std::vector<Named> AllEffects()
{
    return {
#define KV_CREATOR(name) {#name, CreateTextEffect##name},
#define KV_FAMILY_CREATORS(family, texture)                                                              \
    {#family "TextureFlat", CreateTextEffect##family##TextureFlat},                                      \
        {#family "TextureFlatOutline", CreateTextEffect##family##TextureFlatOutline},                    \
        {#family "TextureOutline", CreateTextEffect##family##TextureOutline},                            \
        {#family "TextureBevel", CreateTextEffect##family##TextureBevel},
        KV_BASIC_EFFECTS(KV_CREATOR) KV_MARBLE_EFFECTS(KV_CREATOR) KV_TEXTURE_FAMILIES(KV_FAMILY_CREATORS)
#undef KV_FAMILY_CREATORS
#undef KV_CREATOR
    };
}

// The renders side by side over a checkerboard, six to a row.
void SaveSheet(const std::vector<Rendered>& renders, const std::string& name)
{
    const LONG columns = 6, rows = LONG(renders.size() + columns - 1) / columns;
    const LONG w = columns * kWidth, h = rows * kHeight;
    std::vector<uint8_t> sheet((size_t)(w * h) * 3, 0xFF);
    for (size_t i = 0; i < renders.size(); ++i) {
        const LONG ox = LONG(i % columns) * kWidth, oy = LONG(i / columns) * kHeight;
        for (LONG y = 0; y < kHeight; ++y)
            for (LONG x = 0; x < kWidth; ++x) {
                const KvPSPixel p =
                    renders[i].pixels.empty() ? KvPSPixel{0, 0} : renders[i].pixels[(size_t)(y * kWidth + x)];
                KvPSOverChecker(p, x, y, &sheet[(size_t)((oy + y) * w + ox + x) * 3]);
            }
    }
    EXPECT_TRUE(KvPSSaveReviewPng(name, w, h, sheet));
}

}  // namespace

TEST_F(KvTextEffectRenderTest, EveryEffectDrawsTheHeadline)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    std::unique_ptr<KvPSTextEffect> plainText(CreateTextEffectPlain());
    const Rendered plain = Render(item, plainText.get());
    std::vector<Rendered> renders;
    for (const Named& n : AllEffects()) {
        SCOPED_TRACE(n.name);
        std::unique_ptr<KvPSTextEffect> effect(n.create());
        ASSERT_TRUE(effect);
        renders.push_back(Render(item, effect.get()));
        const Rendered& r = renders.back();
        ASSERT_EQ(r.pixels.size(), size_t(kWidth * kHeight));
        // The letters cover a good part of the surface, and not all of it.
        EXPECT_GT(r.Inked(), plain.Inked() / 4);
        EXPECT_LT(r.Inked(), kWidth * kHeight * 9 / 10);
    }
    SaveSheet(renders, "effects-basic-texture");
}

// Exact pixels of three recipes of different make (one plain layer; four strokes with a glow and
// lightness changes; a relief texture under opposed gradients), to catch any change in what
// they draw. The processors compute their own arithmetic, so each is pinned under two of them.
TEST_F(KvTextEffectRenderTest, PinnedPixels)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    KvExpectPinnedDigests(item,
                          {{CreateTextEffectPlain, 0x63d95dbe22df8a8b, 0x338ff0fa0542fe0b},
                           {CreateTextEffectNeon, 0xa3d5e7b369f5ae92, 0x2b4b4d17eb8d496f},
                           {CreateTextEffectWoodPanelTextureBevel, 0xe6dd384320f627b8, 0x34bf50a25843997b}},
                          48, 16, kColour1, kColour2);
}

// What the pinned pictures show, as one would check them by eye, at the pinned size and colours:
// Plain Text is the letters in colour 1 and nothing else (the x87 routines may keep a pixel a
// level lower); Neon's glow spreads past the letters in a soft halo; the wood relief shades the
// bevelled letters in many tones of its own.
TEST_F(KvTextEffectRenderTest, PinnedPixelsShowWhatTheRecipesDraw)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    std::unique_ptr<KvPSTextEffect> plainText(CreateTextEffectPlain()), neon(CreateTextEffectNeon()),
        wood(CreateTextEffectWoodPanelTextureBevel());
    const Rendered plain = Render(item, plainText.get(), 48, 16);
    const Rendered glow = Render(item, neon.get(), 48, 16);
    const Rendered relief = Render(item, wood.get(), 48, 16);
    ASSERT_FALSE(plain.pixels.empty() || glow.pixels.empty() || relief.pixels.empty());

    EXPECT_EQ(plain.Inked([](COLORREF c) { return KvNearColour(c, kColour1); }), plain.Inked());
    EXPECT_GT(plain.Inked() - plain.PartlyInked(), 0);

    // The glow: Neon's halo inks far more pixels than the letters alone at the same size.
    EXPECT_GT(glow.Inked(), plain.Inked() * 3 / 2);
    // The relief: where Plain Text has one colour, the wood shades nearly every pixel its own way.
    std::set<COLORREF> tones;
    for (const KvPSPixel& p : relief.pixels)
        if (p.alpha != 0)
            tones.insert(p.colour);
    EXPECT_GT(tones.size(), size_t(relief.Inked() / 2));
}

// Neon's core at four times the lightness burns any colour of lightness 64 or more to white,
// while black stays black through every layer.
TEST_F(KvTextEffectRenderTest, NeonCoreTurnsWhiteAndBlackStaysBlack)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    std::unique_ptr<KvPSTextEffect> neon(CreateTextEffectNeon());
    int white = 0;
    for (const KvPSPixel& p : Render(item, neon.get()).pixels)
        white += p.alpha == 255 && p.colour == 0xFFFFFF;
    EXPECT_GT(white, 50);
    const Rendered black = Render(item, neon.get(), kWidth, kHeight, 0x000000);
    EXPECT_GT(black.Inked(), 500);
    int coloured = 0;
    for (const KvPSPixel& p : black.pixels)
        coloured += p.alpha != 0 && p.colour != 0;
    EXPECT_EQ(coloured, 0);
}

namespace {

// Composes every effect tile by tile without a composed surface, the layers drawn in bands of at
// most bandBytes (at least one row of tiles), and compares each tile with the composed surface
// (colour and alpha); a tile no layer reaches must be clear in the composed surface. Answers how
// many tiles some layer reached.
int KvExpectTilesAsComposed(KvPSTransformedPolygonGroup* item, const std::vector<Named>& effects, const KvRect& rect,
                            LONG tileWidth, LONG tileHeight, size_t bandBytes)
{
    int reached = 0;
    for (const Named& n : effects) {
        SCOPED_TRACE(n.name);
        std::unique_ptr<KvPSTextEffect> effect(n.create());
        EXPECT_TRUE(effect);
        if (!effect)
            continue;
        KvPSLayerMan whole, tiled;
        tiled.SetBandBytes(bandBytes);
        for (KvPSLayerMan* man : {&whole, &tiled}) {
            man->SetTextItem(item);
            man->SetPrimaryColour(kColour1);
            man->SetSecondaryColour(kColour2);
            if (man == &whole)
                man->SetSize(rect);
            else
                man->SetAreaWithoutSurface(rect);
            man->SetEffect(effect->Clone());
            man->Update();
        }
        KvInterfacePtr<IKvGfxSurface> composed = whole.GetSurface();
        EXPECT_TRUE(composed);
        if (!composed)
            continue;
        EXPECT_FALSE(tiled.GetSurface());
        KvRect fitted;
        EXPECT_EQ(tiled.GetRect(fitted), rect);
        bool same = true;
        for (LONG top = rect.top; top < rect.bottom && same; top += tileHeight)
            for (LONG left = rect.left; left < rect.right && same; left += tileWidth) {
                const KvRect tile(left, top, std::min(left + tileWidth, rect.right), std::min(top + tileHeight, rect.bottom));
                if (!tiled.Reaches(tile)) {
                    for (LONG y = tile.top; y < tile.bottom; ++y)
                        for (LONG x = tile.left; x < tile.right; ++x)
                            same = same && KvPSReadPixel(composed, x, y).alpha == 0;
                    continue;
                }
                ++reached;
                KvInterfacePtr<IKvGfxSurface> part = KvPSCreateSurface(tile, 24, true);
                EXPECT_TRUE(part);
                if (!part)
                    return reached;
                tiled.ComposeArea(part, tile);
                for (LONG y = tile.top; y < tile.bottom; ++y)
                    for (LONG x = tile.left; x < tile.right; ++x) {
                        const KvPSPixel a = KvPSReadPixel(composed, x, y), b = KvPSReadPixel(part, x, y);
                        same = same && a.alpha == b.alpha && a.colour == b.colour;
                    }
                part->Destroy();
            }
        EXPECT_TRUE(same);
        whole.Clear();
        tiled.Clear();
    }
    return reached;
}

}  // namespace

// The host's render composes each tile on its own, with no surface over the whole selection:
// every tile must come out as the composed surface has it there (colour and alpha), over a
// selection away from the origin whose last tiles are cut short, and a tile no layer reaches
// must be clear in the composed surface.
TEST_F(KvTextEffectRenderTest, TileByTileCompositionIsTheComposedSurface)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    const KvRect rect(7, 3, 7 + kWidth, 3 + kHeight);
    EXPECT_GT(KvExpectTilesAsComposed(item, AllEffects(), rect, 32, 32, KvPSLayerMan::kDefaultBandBytes), 0);
}

// The same with every band as short as one row of tiles, and rows of tiles that cut the letters
// at odd heights: each layer draws only a band's rows and those its glow reads beyond them, and
// every row must still be what the whole layer has there (outlines, gradients, patterns, relief,
// offsets, glows and their blur).
TEST_F(KvTextEffectRenderTest, BandByBandCompositionIsTheComposedSurface)
{
    KvInterfacePtr<KvPSTextItem> item = MakeItem(u"Kv");
    const KvRect rect(7, 3, 7 + kWidth, 3 + kHeight);
    EXPECT_GT(KvExpectTilesAsComposed(item, AllEffects(), rect, kWidth / 3, 7, 1), 0);
}
