// The texture families: every family builds the same four recipes over its own texture, under
// its own names and thumbnail, and no two effects share a fill.
#include <gtest/gtest.h>

#include <set>

#include "KvTextEffectTestSupport.h"
#include "platform/win32/KvWinResource.h"
#include "plugin/effects/KvTextEffectsBasic.h"
#include "plugin/effects/KvTextEffectsMarble.h"
#include "plugin/effects/KvTextEffectsTexture.h"

namespace {

struct Family {
    const char* name;
    KvPSTextEffect* (*kinds[4])();  // TextureFlat, TextureFlatOutline, TextureOutline, TextureBevel
};

#define KV_FAMILY(family)                                                                   \
    {                                                                                       \
        #family,                                                                      \
        {                                                                                   \
            CreateTextEffect##family##TextureFlat, CreateTextEffect##family##TextureFlatOutline, \
                CreateTextEffect##family##TextureOutline, CreateTextEffect##family##TextureBevel \
        }                                                                                   \
    }

std::vector<std::string> KindLayers(int kind, int t)
{
    const std::string tex = " texture " + std::to_string(t) + " tile 10";
    switch (kind) {
    case 0: return {"filled" + tex};
    case 1: return {"filled" + tex, "pen 3 swapped -c1 +c2"};
    case 2: return {"pen 6" + tex};
    default: return {"pen 6 gradient 315 cb Bands030to150" + tex, "filled gradient 135 cb Bands065to135" + tex};
    }
}

const char* const kKindNames[4] = {"TextureFlat", "TextureFlatOutline", "TextureOutline", "TextureBevel"};

}  // namespace

TEST(KvTextEffectsTexture, EveryFamilyBuildsTheFourRecipesOverItsTexture)
{
    KvEffectTestApp env;
    // The texture of each family, and the thumbnail its four kinds share.
    Family families[] = {
        KV_FAMILY(BricksLG),     KV_FAMILY(BricksSML),      KV_FAMILY(BrushedSteel),   KV_FAMILY(CardboardH),
        KV_FAMILY(CardboardV),   KV_FAMILY(CheckerPlate),   KV_FAMILY(CrackedPaintLG), KV_FAMILY(CrackedPaintSML),
        KV_FAMILY(Foil),         KV_FAMILY(Honeycomb),      KV_FAMILY(Metallica),      KV_FAMILY(Paper),
        KV_FAMILY(Quilted),      KV_FAMILY(Rivets),         KV_FAMILY(SteelPanelLG),   KV_FAMILY(SteelPanelSML),
        KV_FAMILY(Weave),        KV_FAMILY(Wicker),         KV_FAMILY(Woodgrain02H),   KV_FAMILY(WoodgrainH),
        KV_FAMILY(WoodgrainV),   KV_FAMILY(WoodPanel),
    };
    const int textures[] = {1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1052, 1106,
                            1107, 1108, 1109, 1110, 1111, 1113, 1114, 1116, 1117, 1104, 1115};
    const LONG thumbnails[] = {1064, 1068, 1073, 1077, 1081, 1085, 1089, 1093, 1096, 1100, 1258,
                               1259, 1261, 1257, 1260, 1260, 1263, 1264, 1265, 1266, 1267, 1262};
    for (int f = 0; f < 22; ++f) {
        for (int k = 0; k < 4; ++k) {
            KvEffectPtr effect(families[f].kinds[k]());
            std::string name = std::string(families[f].name) + kKindNames[k];
            if (f == 0 && k < 2)
                name += "Stretch";  // the names the settings know the two by
            KvExpectEffect(effect.get(), name, thumbnails[f], KindLayers(k, textures[f]));
            if (!effect)
                continue;
            EXPECT_TRUE(effect->UsesPrimaryColour());
            EXPECT_EQ(effect->UsesSecondaryColour(), k == 1);
            EXPECT_FALSE(effect->UsesCustomImage());
        }
    }
}

// Every bevel layer holds a gradient of its own, in the prototypes and in their clones alike.
TEST(KvTextEffectsTexture, NoTwoBevelsShareAFill)
{
    KvEffectTestApp env;
    std::vector<KvEffectPtr> effects;
    effects.emplace_back(CreateTextEffectBricksLGTextureBevel());
    effects.emplace_back(CreateTextEffectWoodPanelTextureBevel());
    effects.emplace_back(effects[0]->Clone());
    std::set<IKvGfxFill*> fills;
    for (const KvEffectPtr& e : effects) {
        KvPosition pos = e->GetHeadPosition();
        while (pos)
            EXPECT_TRUE(fills.insert(e->GetNext(pos)->GetFill().Get()).second);
    }
    EXPECT_EQ(fills.size(), 6u);
    EXPECT_EQ(fills.count(nullptr), 0u);
}

// Every texture and blend bitmap that these recipes name is drawn by the artwork generator into
// the resource store, so no layer of theirs renders without its picture.
TEST(KvTextEffectsTexture, EveryPictureTheRecipesNameExists)
{
    KvEffectTestApp env;
    KvPSTextEffect* (*const creators[])() = {
#define KV_CREATOR(name) CreateTextEffect##name,
#define KV_FAMILY_CREATORS(family, texture)                                                      \
    CreateTextEffect##family##TextureFlat, CreateTextEffect##family##TextureFlatOutline,         \
        CreateTextEffect##family##TextureOutline, CreateTextEffect##family##TextureBevel,
        KV_BASIC_EFFECTS(KV_CREATOR) KV_MARBLE_EFFECTS(KV_CREATOR) KV_TEXTURE_FAMILIES(KV_FAMILY_CREATORS)
#undef KV_FAMILY_CREATORS
#undef KV_CREATOR
    };
    EXPECT_EQ(std::size(creators), 120u);
    std::set<LONG> ids;
    for (auto create : creators) {
        KvEffectPtr effect(create());
        KvPosition pos = effect->GetHeadPosition();
        while (pos) {
            KvPSLayerDescriptor* d = effect->GetNext(pos);
            for (LONG id : {d->GetTextureId(), d->GetBlendId()})
                if (id)
                    ids.insert(id);
        }
    }
    EXPECT_EQ(ids.size(), 24u);  // the 22 family textures, marble and the custom image (its fall-back)
    for (LONG id : ids)
        EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_BITMAP), nullptr) << "bitmap " << id;
}
