#include "plugin/effects/KvPSTextEffectCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(KvPSTextEffectCatalogueTest, FifteenDistinctKeysWithWorkingLastAndEmpty)
{
    std::set<std::string> keys;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        ASSERT_NE(TextEffectCategoryTables[i], nullptr);
        keys.insert(TextEffectCategoryKeys[i]);
    }
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_STREQ(TextEffectCategoryKeys[14], "Working");
    EXPECT_EQ(TextEffectCategoryTables[14][0], nullptr);
}
