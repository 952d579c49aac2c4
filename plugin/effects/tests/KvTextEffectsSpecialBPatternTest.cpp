// The pattern families: nine bitmaps, eight kinds each, every member tiling its family's bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "KvTextEffectsSpecialBTestSupport.h"
#include "plugin/effects/KvTextEffectsSpecialBPattern.h"

namespace {

// Checks nine families of eight text effects against two tables that meet by index: kFamilies
// gives each family a bitmap and eight creators, and kKinds gives the layer text that the creator
// at the same index must produce. The order of creators in this macro must therefore stay the
// order of the rows in kKinds. One test puts the family's bitmap number into the kind's layer text
// and compares it with the description of the built effect. The other draws the same effects and
// looks at their pixels.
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
    // True in exactly the rows whose layers contain "c2 u2", so a new row has to keep the flag and
    // the layer text in step.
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

// Replaces only the first capital B; the small b of "blend" does not match. With bitmap 1271,
// "filled blendBt u1" becomes "filled blend1271t u1", while "w3 c2 u2" has no B and comes back as
// it was.
std::string WithBitmap(std::string layer, LONG bitmap)
{
    size_t at = layer.find("B");
    if (at != std::string::npos)
        layer.replace(at, 1, std::to_string(bitmap));
    return layer;
}

TEST(SpecialBPatternFamilies, EveryMemberIsItsKindsRecipeOverTheFamilyBitmap)
{
    KvSpecialBTestApp registry;
    for (const Family& family : kFamilies) {
        for (int k = 0; k < 8; ++k) {
            const Kind& kind = kKinds[k];
            std::string name = std::string(family.name) + kind.name;
            SCOPED_TRACE(name);
            std::unique_ptr<KvPSTextEffect> effect(family.members[k]());
            ASSERT_TRUE(effect);
            EXPECT_EQ(effect->GetDisplayName().GetText(), name);
            // Diagonal TextureFlat must show 1286, the family's own thumbnail. ZigZag has 0 there,
            // so ZigZag TextureFlat must show 1044 from the kind's row.
            EXPECT_EQ(effect->GetThumbnailId(), family.thumbnail ? family.thumbnail : kind.customThumbnail);
            std::vector<std::string> expected;
            for (const std::string& layer : kind.layers)
                expected.push_back(WithBitmap(layer, family.bitmap));
            // Comparing whole vectors also checks the number of layers and their order.
            EXPECT_EQ(KvSpecialBDescribe(*effect), expected);
            EXPECT_TRUE(effect->UsesPrimaryColour());
            EXPECT_EQ(effect->UsesSecondaryColour(), kind.usesColour2);
            EXPECT_FALSE(effect->UsesCustomImage());
        }
    }
}

TEST_F(KvSpecialBRenderFixture, EveryMemberRendersAHeadline)
{
    for (const Family& family : kFamilies) {
        for (int k = 0; k < 8; ++k) {
            std::unique_ptr<KvPSTextEffect> effect(family.members[k]());
            ASSERT_TRUE(effect);
            SCOPED_TRACE(effect->GetDisplayName().GetText());
            IKvGfxSurface* surface = Render(*effect);
            ASSERT_NE(surface, nullptr);
            EXPECT_GT(KvSpecialBLook(surface).inked, 0);
            // The corner pixel must stay fully transparent, so an effect that paints its tile over
            // the whole surface fails here.
            EXPECT_EQ(KvPSReadPixel(surface, 0, 0).alpha, 0);
            if (getenv("KV_SPECIALB_PICTURES"))
                KvPSSavePicture(Render(*effect, 480, 160),
                                std::string("specialb-") + effect->GetDisplayName().GetText());
        }
    }
}

}  // namespace
