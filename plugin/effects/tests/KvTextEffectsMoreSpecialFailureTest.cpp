// Builds that run out of memory or cannot create their fill objects.
#include <gtest/gtest.h>

#include <memory>

#include "KvTextEffectRecipeSupport.h"
#include "plugin/effects/KvTextEffectCategories.h"

namespace {

// An effect whose build runs out of memory after its first layer.
class KvTextEffectExhausted : public KvPSTextEffect {
public:
    KvTextEffectExhausted()
    {
        AddDescriptor(new KvPSLayerDescriptor);
        throw std::bad_alloc();
    }
};

TEST(PenAndPatternCreators, ABuildThatRunsOutOfMemoryGivesNullNotAnException)
{
    KvPSTextEffect* effect = nullptr;
    EXPECT_NO_THROW(effect = KvCreateTextEffect<KvTextEffectExhausted>());
    EXPECT_EQ(effect, nullptr);
}

// A registry without the graphics library creates no fills: the layers that wanted one keep no
// callback either, so nothing later hands a callback an empty fill; the plain colour layers and
// everything else of the recipe stay.
TEST(PenAndPatternCreators, FillsThatCannotBeCreatedLeaveTheirLayersWithoutFillOrCallback)
{
    KvStandaloneApp bare(true);
    std::unique_ptr<KvPSTextEffect> mist(CreateTextEffectMist());
    ASSERT_TRUE(mist);
    EXPECT_EQ(KvDescribeRecipe(*mist), (std::vector<std::string>{"filled blend1243s u-", "filled blend1121s u-"}));
    std::unique_ptr<KvPSTextEffect> waves(CreateTextEffectWaves());
    ASSERT_TRUE(waves);
    EXPECT_EQ(KvDescribeRecipe(*waves), (std::vector<std::string>{"filled u1", "filled blend1308s u-"}));
    std::unique_ptr<KvPSTextEffect> steel(CreateTextEffectBraxSteelBevel());
    ASSERT_TRUE(steel);
    EXPECT_EQ(steel->GetDescriptorCount(), 2);
}

}  // namespace
