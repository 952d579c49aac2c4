// The recipes of the chrome, sketch, fire, glow, metal, print and band effects, layer by layer,
// against the worked values of their tables.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvTextEffectsSpecialRecipes.h"
#include "plugin/headline/tests/KvPSTestRegistry.h"

using namespace special_a_test;

namespace {

struct LayerStackEffects : ::testing::Test {
    KvPSDrawingRegistry registry;
};

}  // namespace

TEST_F(LayerStackEffects, EveryRecipeMatchesItsTableLayerByLayer)
{
    for (const Recipe& r : Recipes()) {
        SCOPED_TRACE(r.displayName);
        std::unique_ptr<KvPSTextEffect> effect(r.create());
        ASSERT_TRUE(effect);
        EXPECT_STREQ((const char*)effect->GetDisplayName(), r.displayName);
        EXPECT_EQ(effect->GetThumbnailId(), r.thumbnail);
        EXPECT_EQ(DescribeAll(*effect), r.layers);
        EXPECT_FALSE(effect->UsesCustomImage());
    }
}

// Which colour choices the dialog enables for each effect, by the effects' flags.
TEST_F(LayerStackEffects, DialogColourChoicesFollowTheFlagTables)
{
    const std::set<std::string> neither = {
        "BrushedChrome", "BrightGold", "Chrome 4 Gold", "Chrome 5 Steel", "Chrome 5 Brass", "Ice",
        "Glass", "Steel", "DarkWood", "LightWood", "GoldPlated", "Crystal", "GreenMonitor", "Tobrel"};
    const std::set<std::string> both = {"PopArt2", "Wendle", "Misprint"};
    for (const Recipe& r : Recipes()) {
        SCOPED_TRACE(r.displayName);
        std::unique_ptr<KvPSTextEffect> effect(r.create());
        EXPECT_EQ(effect->UsesPrimaryColour(), !neither.count(r.displayName));
        EXPECT_EQ(effect->UsesSecondaryColour(), both.count(r.displayName) == 1);
    }
}

TEST_F(LayerStackEffects, EveryFillObjectBelongsToOneLayerAlone)
{
    for (const Recipe& r : Recipes()) {
        SCOPED_TRACE(r.displayName);
        std::unique_ptr<KvPSTextEffect> effect(r.create());
        std::set<IKvGfxFill*> seen;
        for (KvPosition pos = effect->GetHeadPosition(); pos;) {
            IKvGfxFill* fill = effect->GetNext(pos)->GetFill().Get();
            if (!fill)
                continue;
            EXPECT_TRUE(seen.insert(fill).second) << "a fill shared by two layers";
            // The build kept no reference of its own: the descriptor's is the only one.
            fill->AddRef();
            EXPECT_EQ(fill->Release(), 1);
        }
    }
}

// Without a graphics library no fill object can be made: those layers keep no fill callback
// (which would get nothing to colour) and paint their plain colour, and the effect keeps every
// layer.
TEST(LayerStackEffectsWithoutFills, LayersWithoutTheirFillObjectPaintPlainColour)
{
    KvStandaloneApp bare(true);
    for (const Recipe& r : Recipes()) {
        SCOPED_TRACE(r.displayName);
        std::unique_ptr<KvPSTextEffect> effect(r.create());
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->GetDescriptorCount(), (LONG)r.layers.size());
        for (KvPosition pos = effect->GetHeadPosition(); pos;) {
            KvPSLayerDescriptor* d = effect->GetNext(pos);
            EXPECT_FALSE(d->GetFill());
            EXPECT_EQ(d->GetFillCallback(), nullptr);
        }
    }
}

namespace {

int g_liveDescriptors = 0;

struct CountedDescriptor : KvPSLayerDescriptor {
    CountedDescriptor() { ++g_liveDescriptors; }
    ~CountedDescriptor() override { --g_liveDescriptors; }
};

// A build that runs out of memory after two layers.
struct EffectOutOfMemory : KvPSTextEffect {
    EffectOutOfMemory() { EffectOutOfMemory::Build(); }
    void Build() override
    {
        AddDescriptor(new CountedDescriptor);
        AddDescriptor(new CountedDescriptor);
        throw std::bad_alloc();
    }
};

}  // namespace

TEST(LayerStackEffectsCreator, BuildOutOfMemoryGivesNullAndFreesTheLayersMadeSoFar)
{
    g_liveDescriptors = 0;
    EXPECT_EQ(KvCreateTextEffect<EffectOutOfMemory>(), nullptr);
    EXPECT_EQ(g_liveDescriptors, 0);
}

// Fresnel names a pen style that an empty pen style library lacks: the layers still get a pen.
TEST_F(LayerStackEffects, FresnelsDoubleStyleFallsBackWhenTheLibraryLacksIt)
{
    std::unique_ptr<KvPSTextEffect> effect(CreateTextEffectFresnel());
    KvPosition pos = effect->GetHeadPosition();
    EXPECT_EQ(effect->GetNext(pos)->GetPen(), nullptr);  // the body has no outline
    EXPECT_NE(effect->GetNext(pos)->GetPen(), nullptr);
    EXPECT_NE(effect->GetNext(pos)->GetPen(), nullptr);
}
