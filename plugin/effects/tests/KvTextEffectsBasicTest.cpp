// The basic effects: each recipe layer by layer, and what the dialog learns from the flags.
#include <gtest/gtest.h>

#include "KvTextEffectTestSupport.h"
#include "plugin/effects/KvTextEffectsBasic.h"

namespace {

struct RecipeCase {
    KvPSTextEffect* (*create)();
    const char* name;
    LONG thumbnail;
    std::vector<std::string> layers;  // bottom first
    bool colour1, colour2, customImage;
};

const std::vector<RecipeCase>& BasicRecipes()
{
    static const std::vector<RecipeCase> cases = {
        {CreateTextEffectPlain, "Plain Text", 1011, {"filled"}, true, false, false},
        {CreateTextEffectOutline, "Outline Text", 1010, {"pen 3"}, true, false, false},
        {CreateTextEffectNeon, "Neon Text", 1015,
         {"pen 6 glow 0 5 255", "pen 6 light 0.5", "pen 3", "pen 1.5 light 4"}, true, false, false},
        {CreateTextEffectBevelled, "Bevelled Text", 1023,
         {"pen 4.5 gradient 315 cb Bands050to150", "filled gradient 135 cb Bands080to120", "pen 1.5 swapped -c1 +c2"},
         true, true, false},
        {CreateTextEffectPipe, "Pipe", 1389,
         {"pen 6 gradient 315 cb Bands080to120 light 0.5", "pen 3.75 gradient 315 cb Bands080to120",
          "pen 1.5 gradient 315 cb Bands080to120 light 1.8"},
         true, false, false},
        {CreateTextEffectPipeFilled, "Pipe Filled", 1390,
         {"filled gradient 315 cb Bands090to120 swapped -c1 +c2", "pen 3 colourfill cb Black -c1 letter Offset1",
          "pen 6 gradient 315 cb Bands080to120 light 0.5", "pen 3.75 gradient 315 cb Bands080to120",
          "pen 1.5 gradient 315 cb Bands080to120 light 1.8"},
         true, true, false},
        {CreateTextEffectPlainGradient, "PlainGradient", 1386, {"filled gradient 315 cb Bands080to120"}, true, false,
         false},
        {CreateTextEffectFlaredText, "Plain Flared", 1269, {"filled swapped -c1 +c2 glow 5 5 255", "filled"}, true,
         true, false},
        {CreateTextEffectAlphaFlaredText, "Alpha Flared", 1050, {"filled blend 1016 tile glow 5 5 255"}, true, false,
         true},
        {CreateTextEffectAlphaGlowText, "Alpha Glow", 1051, {"filled blend 1016 tile glow 1 5 255"}, true, false,
         true},
    };
    return cases;
}

}  // namespace

TEST(KvTextEffectsBasic, RecipesLayerByLayer)
{
    KvEffectTestApp env;
    for (const RecipeCase& c : BasicRecipes()) {
        SCOPED_TRACE(c.name);
        KvEffectPtr effect(c.create());
        KvExpectEffect(effect.get(), c.name, c.thumbnail, c.layers);
        if (!effect)
            continue;
        EXPECT_EQ(effect->UsesPrimaryColour(), c.colour1);
        EXPECT_EQ(effect->UsesSecondaryColour(), c.colour2);
        EXPECT_EQ(effect->UsesCustomImage(), c.customImage);
    }
}

// Each gradient layer gets a fill of its own, and a clone (what the layer manager renders)
// never shares one with the prototype.
TEST(KvTextEffectsBasic, EveryLayerOwnsItsFillAndClonesCopyThem)
{
    KvEffectTestApp env;
    KvEffectPtr pipe(CreateTextEffectPipeFilled());
    KvEffectPtr copy(pipe->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(KvDescribeLayers(copy.get()), KvDescribeLayers(pipe.get()));
    std::vector<IKvGfxFill*> fills;
    for (KvPSTextEffect* e : {pipe.get(), copy.get()}) {
        KvPosition pos = e->GetHeadPosition();
        while (pos) {
            IKvGfxFill* fill = e->GetNext(pos)->GetFill().Get();
            ASSERT_NE(fill, nullptr);
            for (IKvGfxFill* seen : fills)
                EXPECT_NE(fill, seen);
            fills.push_back(fill);
        }
    }
    EXPECT_EQ(fills.size(), 10u);
}

// Without a registry that makes fills, a gradient layer keeps neither the fill nor its callback
// (a callback with nothing to colour would leave the layer without colour) and paints its plain
// colour instead.
TEST(KvTextEffectsBasic, WithoutFillsTheGradientLayersFallBackToTheirColour)
{
    ASSERT_EQ(KvGetApp(), nullptr);
    KvEffectPtr bevelled(CreateTextEffectBevelled());
    KvExpectEffect(bevelled.get(), "Bevelled Text", 1023, {"pen 4.5", "filled", "pen 1.5 swapped -c1 +c2"});
    KvEffectPtr pipe(CreateTextEffectPipeFilled());
    ASSERT_TRUE(pipe);
    EXPECT_EQ(KvDescribeLayers(pipe.get())[1], "pen 3 -c1 letter Offset1");
}
