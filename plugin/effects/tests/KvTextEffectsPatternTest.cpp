// The pattern families: nine bitmaps, eight kinds each, every member tiling its family's bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "KvTextEffectRecipeSupport.h"
#include "plugin/effects/KvTextEffectsPattern.h"
#include "platform/win32/KvWinResource.h"

namespace {

#define KV_TEST_MEMBERS(F)                                                                        \
    {CreateTextEffect##F##TextureFlat, CreateTextEffect##F##TextureFlatOutline,                   \
     CreateTextEffect##F##BlendFlat,   CreateTextEffect##F##BlendFlatOutline,                     \
     CreateTextEffect##F##BlendOutline, CreateTextEffect##F##BlendFlatDuo,                        \
     CreateTextEffect##F##BlendFlatOutlineDuo, CreateTextEffect##F##BlendOutlineDuo}

struct Family {
    const char* name;
    LONG bitmap;
    LONG thumbnail;  // 0: the custom-image thumbnails of the kinds
    KvPSTextEffect* (*members[8])();
};

const Family kFamilies[] = {
    {"Diagonal", 1271, 1286, KV_TEST_MEMBERS(Diagonal)},
    {"StripeSMLH", 1270, 1282, KV_TEST_MEMBERS(StripeSMLH)},
    {"StripeSMLV", 1278, 1291, KV_TEST_MEMBERS(StripeSMLV)},
    {"StripeMEDH", 1275, 1290, KV_TEST_MEMBERS(StripeMEDH)},
    {"StripeMEDV", 1274, 1289, KV_TEST_MEMBERS(StripeMEDV)},
    {"StripeLGH", 1277, 1288, KV_TEST_MEMBERS(StripeLGH)},
    {"StripeLGV", 1276, 1287, KV_TEST_MEMBERS(StripeLGV)},
    {"ZigZag", 1272, 0, KV_TEST_MEMBERS(ZigZag)},
    {"Camouflage", 1273, 1285, KV_TEST_MEMBERS(Camouflage)},
};

struct Kind {
    const char* name;
    LONG customThumbnail;
    std::vector<std::string> layers;  // "B" stands for the family's bitmap
    bool usesColour2;
};

const Kind kKinds[] = {
    {"TextureFlat", 1044, {"filled texBt10 u1"}, false},
    {"TextureFlatOutline", 1045, {"filled texBt10 u1", "w3 c2 u2"}, true},
    {"BlendFlat", 1040, {"filled blendBt u1"}, false},
    {"BlendFlatOutline", 1041, {"filled blendBt u1", "w3 c2 u2"}, true},
    {"BlendOutline", 1042, {"w6 blendBt u1"}, false},
    {"BlendFlatDuo", 1048, {"filled c2 u2", "filled blendBt u1"}, true},
    {"BlendFlatOutlineDuo", 1049, {"filled c2 u2", "filled blendBt u1", "w3 c2 u2"}, true},
    {"BlendOutlineDuo", 1046, {"w6 c2 u2", "w6 blendBt u1"}, true},
};

std::string WithBitmap(std::string layer, LONG bitmap)
{
    size_t at = layer.find("B");
    if (at != std::string::npos)
        layer.replace(at, 1, std::to_string(bitmap));
    return layer;
}

TEST(PatternFamilies, EveryMemberIsItsKindsRecipeOverTheFamilyBitmap)
{
    KvEffectTestRegistry registry;
    for (const Family& family : kFamilies) {
        for (int k = 0; k < 8; ++k) {
            const Kind& kind = kKinds[k];
            std::string name = std::string(family.name) + kind.name;
            SCOPED_TRACE(name);
            std::unique_ptr<KvPSTextEffect> effect(family.members[k]());
            ASSERT_TRUE(effect);
            EXPECT_EQ(effect->GetDisplayName().GetText(), name);
            EXPECT_EQ(effect->GetThumbnailId(), family.thumbnail ? family.thumbnail : kind.customThumbnail);
            std::vector<std::string> expected;
            for (const std::string& layer : kind.layers)
                expected.push_back(WithBitmap(layer, family.bitmap));
            EXPECT_EQ(KvDescribeRecipe(*effect), expected);
            EXPECT_TRUE(effect->UsesPrimaryColour());
            EXPECT_EQ(effect->UsesSecondaryColour(), kind.usesColour2);
            EXPECT_FALSE(effect->UsesCustomImage());
        }
    }
}

// The small horizontal stripes as the family describes them: 11 x 16, from the top two rows
// black and two rows white, four times; a packed bottom-up DIB with the grey palette.
std::vector<BYTE> SmallHorizontalStripes()
{
    const LONG w = 11, h = 16, row = 12;
    std::vector<BYTE> dib(40 + 256 * 4 + row * h, 0);
    BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
    header->biSize = 40;
    header->biWidth = w;
    header->biHeight = h;
    header->biPlanes = 1;
    header->biBitCount = 8;
    header->biSizeImage = row * h;
    for (int i = 0; i < 256; ++i)
        dib[40 + i * 4] = dib[40 + i * 4 + 1] = dib[40 + i * 4 + 2] = (BYTE)i;
    for (LONG y = 0; y < h; ++y)
        for (LONG x = 0; x < w; ++x)
            dib[40 + 256 * 4 + (h - 1 - y) * row + x] = (y / 2) % 2 ? 255 : 0;
    return dib;
}

const std::vector<BYTE> kStripes = SmallHorizontalStripes();
const KvResourceEntry kStripeResources[] = {
    {RT_BITMAP, MAKEINTRESOURCEA(1270), LANG_ENGLISH_US, kStripes.data(), (DWORD)kStripes.size()},
};
KvModuleResources g_stripeResources(kStripeResources);

// The relief kind shades colour 1 by (grey - 128): pure red becomes red 127 on the black rows and
// (255, 127, 127) on the white ones, alpha untouched; the blend kind cuts the black rows away
// (255 x 255 >> 8 keeps 254 on the white ones). Both tile the bitmap one pixel per pixel from the
// same corner, so their bands lie on the same rows, two pixels high at any size of the text.
using PatternFamilyPictures = KvEffectRenderFixture;

TEST_F(PatternFamilyPictures, ReliefAndBlendOfOneFamilyShowTheSameStripes)
{
    constexpr COLORREF red = 0x0000FF, darkRed = 0x00007F, lightRed = 0x7F7FFF;
    for (const auto& [w, h] : {std::pair<LONG, LONG>{240, 96}, {480, 192}}) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        std::unique_ptr<KvPSTextEffect> relief(CreateTextEffectStripeSMLHTextureFlat());
        std::unique_ptr<KvPSTextEffect> blend(CreateTextEffectStripeSMLHBlendFlat());
        std::vector<KvPSPixel> shaded, cut;
        for (auto [effect, pixels] : {std::pair{relief.get(), &shaded}, std::pair{blend.get(), &cut}}) {
            IKvGfxSurface* surface = Render(*effect, w, h, red);
            for (LONG y = 0; y < h; ++y)
                for (LONG x = 0; x < w; ++x)
                    pixels->push_back(KvPSReadPixel(surface, x, y));
        }
        // Rows of the relief's opaque interior: each row one shade; the shades 2 rows each by turns.
        std::vector<int> rowShade(h, -1);  // -1 no interior, 0 dark, 1 light
        int interior = 0;
        for (LONG y = 0; y < h; ++y)
            for (LONG x = 0; x < w; ++x) {
                const KvPSPixel& p = shaded[(size_t)(y * w + x)];
                if (p.alpha != 255)
                    continue;
                ++interior;
                ASSERT_TRUE(p.colour == darkRed || p.colour == lightRed) << x << "," << y << " " << std::hex << p.colour;
                const int shade = p.colour == lightRed;
                if (rowShade[y] < 0)
                    rowShade[y] = shade;
                ASSERT_EQ(rowShade[y], shade) << "row " << y;
                const KvPSPixel& q = cut[(size_t)(y * w + x)];
                // Where the relief is light the blend keeps colour 1; where dark it cuts it away.
                if (shade) {
                    EXPECT_TRUE(q.alpha >= 254 && q.colour == red) << x << "," << y;
                } else {
                    EXPECT_EQ(q.alpha, 0) << x << "," << y;
                }
            }
        EXPECT_GT(interior, w * h / 20);
        for (LONG y = 4; y < h; ++y) {
            if (rowShade[y] >= 0 && rowShade[y - 4] >= 0) {
                EXPECT_EQ(rowShade[y], rowShade[y - 4]) << "row " << y;
            }
            if (rowShade[y] >= 0 && rowShade[y - 2] >= 0) {
                EXPECT_NE(rowShade[y], rowShade[y - 2]) << "row " << y;
            }
        }
    }
}

TEST_F(PatternFamilyPictures, EveryMemberRendersAHeadline)
{
    for (const Family& family : kFamilies) {
        for (int k = 0; k < 8; ++k) {
            std::unique_ptr<KvPSTextEffect> effect(family.members[k]());
            ASSERT_TRUE(effect);
            SCOPED_TRACE(effect->GetDisplayName().GetText());
            IKvGfxSurface* surface = Render(*effect);
            ASSERT_NE(surface, nullptr);
            EXPECT_GT(KvLookAt(surface).inked, 0);
            EXPECT_EQ(KvPSReadPixel(surface, 0, 0).alpha, 0);
            if (getenv("KV_EFFECT_PICTURES"))
                KvPSSavePicture(Render(*effect, 480, 160),
                                std::string("effect-") + effect->GetDisplayName().GetText());
        }
    }
}

}  // namespace
