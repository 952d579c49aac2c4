// The catalogue: fifteen tables in their order with their counts, names that identify one effect
// each, the places the dialog and the settings rely on, and the counts the documents give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <typeinfo>

#include "KvCataloguedEffects.h"
#include "KvTextEffectTestSupport.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/effects/KvTextEffectsBasic.h"
#include "plugin/effects/KvTextEffectsMarble.h"
#include "plugin/effects/KvTextEffectsTexture.h"

namespace {

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

int TableLength(const TextEffectCreator* table)
{
    int n = 0;
    while (table[n])
        ++n;
    return n;
}

int KeyIndex(const char* key)
{
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i)
        if (std::string(TextEffectCategoryKeys[i]) == key)
            return i;
    return -1;
}

KvEffectPtr Make(const char* key, int place)  // place counts from 1, as the dialog's list does
{
    const int k = KeyIndex(key);
    if (k < 0 || place < 1 || place > TableLength(TextEffectCategoryTables[k]))
        return nullptr;
    return KvEffectPtr(TextEffectCategoryTables[k][place - 1]());
}

// Each table's key, in catalogue order. Its count is that of its effects in kCataloguedEffects,
// and the catalogue's total is the list's length.
constexpr const char* kCategoryKeys[KvPSTextEffectCategoryCount] = {
    "Special", "More Special", "Flat", "Lined", "Outline", "Bevel", "Blend", "BlendLined", "BlendOutline",
    "BlendDuo", "BlendDuoLined", "BlendDuoOutline", "Custom", "Metallic", "Working",
};

int CataloguedCount(const char* key)
{
    return (int)std::count_if(std::begin(kCataloguedEffects), std::end(kCataloguedEffects),
                              [key](const KvCataloguedEffect& e) { return std::string(e.key) == key; });
}
constexpr int kCatalogueTotal = (int)std::size(kCataloguedEffects);

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path)
{
    std::string text;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            text.append(buffer, n);
        std::fclose(in);
    }
    return text;
}

}  // namespace

TEST(KvPSTextEffectCatalogue, FifteenTablesInOrderWithTheirCounts)
{
    int total = 0;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        EXPECT_STREQ(TextEffectCategoryKeys[i], kCategoryKeys[i]);
        ASSERT_NE(TextEffectCategoryTables[i], nullptr);
        EXPECT_EQ(TableLength(TextEffectCategoryTables[i]), CataloguedCount(kCategoryKeys[i])) << kCategoryKeys[i];
        total += TableLength(TextEffectCategoryTables[i]);
    }
    EXPECT_EQ(total, kCatalogueTotal);
    EXPECT_EQ(KvPSTextEffectCount, kCatalogueTotal) << "the count the other tests read";
    // Keys are matched exactly: the dialog's spaced form is no key.
    EXPECT_EQ(KeyIndex("Blend Lined"), -1);
    EXPECT_EQ(KeyIndex("BlendLined"), 7);
}

// The pages that say how many effects there are in how many categories say the catalogue's
// figures: every number before "effects" (up to two words between) and every count of
// "categories" in README.md and ARCHITECTURE.md, each page giving at least the first.
TEST(KvPSTextEffectCatalogue, TheDocumentsGiveTheCataloguesCounts)
{
    static const char* const kNumberWords[] = {"zero", "one", "two", "three", "four", "five", "six", "seven",
                                               "eight", "nine", "ten", "eleven", "twelve", "thirteen", "fourteen",
                                               "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
    const auto number = [](const std::string& word) {
        for (int n = 0; n < int(std::size(kNumberWords)); ++n)
            if (Lower(word) == kNumberWords[n])
                return n;
        return std::isdigit((unsigned char)word[0]) ? std::atoi(word.c_str()) : -1;
    };
    int categories = 0;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i)
        categories += TableLength(TextEffectCategoryTables[i]) > 0;
    const std::regex effects(R"(\b(\d[\d,]*)\s+(?:[A-Za-z-]+\s+){0,2}effects\b)");
    const std::regex inCategories(R"(\b([A-Za-z]+|\d+)\s+categories\b)");
    for (const char* page : {"README.md", "ARCHITECTURE.md"}) {
        const std::string text = ReadFile(std::string(KV_SOURCE_DIR) + "/" + page);
        ASSERT_FALSE(text.empty()) << page;
        int given = 0;
        for (std::sregex_iterator m(text.begin(), text.end(), effects), end; m != end; ++m, ++given) {
            std::string digits = (*m)[1];
            digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
            EXPECT_EQ(std::atoi(digits.c_str()), KvPSTextEffectCount) << page << ": \"" << m->str() << "\"";
        }
        EXPECT_GT(given, 0) << page << " gives no count of effects";
        for (std::sregex_iterator m(text.begin(), text.end(), inCategories), end; m != end; ++m) {
            if (number((*m)[1]) >= 0) {
                EXPECT_EQ(number((*m)[1]), categories) << page << ": \"" << m->str() << "\"";
            }
        }
    }
}

// The display name is the effect's identity in the settings: unique even when case is ignored,
// and every effect has a thumbnail. Creators make a new object on every call.
TEST(KvPSTextEffectCatalogue, EveryEffectHasItsOwnNameAndAThumbnail)
{
    KvEffectTestApp env;
    std::set<std::string> names;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        for (const TextEffectCreator* c = TextEffectCategoryTables[i]; *c; ++c) {
            KvEffectPtr effect((*c)());
            ASSERT_TRUE(effect) << TextEffectCategoryKeys[i] << " " << (c - TextEffectCategoryTables[i]);
            const std::string name(effect->GetDisplayName());
            EXPECT_FALSE(name.empty());
            EXPECT_TRUE(names.insert(Lower(name)).second) << "twice: " << name;
            EXPECT_NE(effect->GetThumbnailId(), 0) << name;
            EXPECT_GT(effect->GetDescriptorCount(), 0) << name;
            KvEffectPtr again((*c)());
            EXPECT_NE(again.get(), effect.get());
            EXPECT_EQ(std::string(again->GetDisplayName()), name);
        }
    }
    EXPECT_EQ(names.size(), size_t(kCatalogueTotal));
}

// Every place holds the effect the dialog lists there under its stored name and thumbnail,
// whichever file its creator comes from. "SimpleOutline" (first of "Special") is what a first
// start shows and "Plain Text" (first of "Flat") is the default of "Current Effect".
TEST(KvPSTextEffectCatalogue, EveryPlaceHoldsItsEffect)
{
    KvEffectTestApp env;
    size_t n = 0;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        for (const TextEffectCreator* c = TextEffectCategoryTables[i]; *c; ++c, ++n) {
            ASSERT_LT(n, std::size(kCataloguedEffects));
            const KvCataloguedEffect& expected = kCataloguedEffects[n];
            KvEffectPtr effect((*c)());
            ASSERT_TRUE(effect);
            EXPECT_STREQ(TextEffectCategoryKeys[i], expected.key) << expected.name;
            EXPECT_STREQ(effect->GetDisplayName().GetText(), expected.name)
                << TextEffectCategoryKeys[i] << " " << (c - TextEffectCategoryTables[i]) + 1;
            EXPECT_EQ(effect->GetThumbnailId(), expected.thumbnail) << expected.name;
        }
    }
    EXPECT_EQ(n, std::size(kCataloguedEffects));
}

// Fill callbacks recolour their layer's fill at every render, so no two layers of the whole
// catalogue may hold the same fill object.
TEST(KvPSTextEffectCatalogue, NoTwoLayersShareAFill)
{
    KvEffectTestApp env;
    std::vector<KvEffectPtr> effects;
    std::set<IKvGfxFill*> fills;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        for (const TextEffectCreator* c = TextEffectCategoryTables[i]; *c; ++c) {
            effects.emplace_back((*c)());
            KvPosition pos = effects.back()->GetHeadPosition();
            while (pos) {
                if (IKvGfxFill* fill = effects.back()->GetNext(pos)->GetFill().Get()) {
                    EXPECT_TRUE(fills.insert(fill).second) << effects.back()->GetDisplayName().GetText();
                }
            }
        }
    }
    EXPECT_GE(fills.size(), 66u);  // the basic, marble, custom-image and texture effects' own
}

// A real creator anywhere in the library replaces the weak stand-in of its entry.
TEST(KvPSTextEffectCatalogue, RealEffectsReplaceTheirStandIns)
{
    KvEffectTestApp env;
    EXPECT_TRUE(dynamic_cast<KvTextEffectPlain*>(Make("Flat", 1).get()));
    EXPECT_TRUE(dynamic_cast<KvTextEffectNeon*>(Make("Special", 12).get()));
    EXPECT_TRUE(dynamic_cast<KvTextEffectMarbleBevelledGilded*>(Make("Special", 22).get()));
    EXPECT_TRUE(dynamic_cast<KvTextEffectSteelPanelLGTextureBevel*>(Make("Bevel", 16).get()));
    EXPECT_TRUE(dynamic_cast<KvTextEffectCustomBlendOutlineDuo*>(Make("Custom", 16).get()));
}

// The texture families stand in their family order among each category's other effects, each
// kind with its offered count, and the six combinations without a creator stand nowhere.
TEST(KvPSTextEffectCatalogue, TextureFamiliesInFamilyOrder)
{
    KvEffectTestApp env;
    static const char* const families[] = {
#define KV_FAMILY_NAME(family, texture) #family,
        KV_TEXTURE_FAMILIES(KV_FAMILY_NAME)
#undef KV_FAMILY_NAME
    };
    const struct {
        const char* key;
        const char* kind;
        int count;
    } kinds[] = {{"Flat", "TextureFlat", 21}, {"Lined", "TextureFlatOutline", 21},
                 {"Outline", "TextureOutline", 19}, {"Bevel", "TextureBevel", 21}};
    for (const auto& k : kinds) {
        const TextEffectCreator* table = TextEffectCategoryTables[KeyIndex(k.key)];
        int last = -1, found = 0;
        for (const TextEffectCreator* c = table; *c; ++c) {
            KvEffectPtr effect((*c)());
            const std::string name(effect->GetDisplayName());
            for (int f = 0; f < int(std::size(families)); ++f) {
                const std::string stem = std::string(families[f]) + k.kind;
                if (name == stem || name == stem + "Stretch") {
                    EXPECT_GT(f, last) << k.key << ": " << name;
                    last = f;
                    ++found;
                }
            }
        }
        EXPECT_EQ(found, k.count) << k.key;
    }
}

// The list the build writes beside the plug-in is the catalogue, line for line.
TEST(KvPSTextEffectCatalogue, TheWrittenListIsTheCatalogue)
{
    KvEffectTestApp env;
    const std::string text = ReadFile(KV_EFFECT_LIST);
    ASSERT_FALSE(text.empty()) << KV_EFFECT_LIST;
    std::string expected;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        for (const TextEffectCreator* c = TextEffectCategoryTables[i]; *c; ++c) {
            KvEffectPtr effect((*c)());
            expected += std::string(TextEffectCategoryKeys[i]) + "\t" + effect->GetDisplayName().GetText() + "\n";
        }
    }
    EXPECT_EQ(text, expected);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kCatalogueTotal);
    EXPECT_NE(text.find("BlendDuoLined\tFinePrintBlendFlatOutlineDuo\n"), std::string::npos);
    EXPECT_NE(text.find("More Special\tFlower Power Large\n"), std::string::npos);
}
