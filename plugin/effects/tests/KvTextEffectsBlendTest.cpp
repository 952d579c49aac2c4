// The blend families: every member's name, class, thumbnail and layers against the tables of
// the families and of the catalogue, where the catalogue files them, and what a creator does
// when memory runs out.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "KvTextEffectsBlendMembers.h"

namespace {

// Indexed by int(KvBlendKind), so the order here has to be the enum's order. The thumbnails, the
// placement letters and kKinds use the same index; a kind inserted or moved in the enum has to
// move in all four.
const char* const kKindSuffixes[KvBlendKindCount] = {
    "BlendFlat", "BlendFlatOutline", "BlendOutline", "BlendFlatDuo", "BlendFlatOutlineDuo", "BlendOutlineDuo",
};

// What one family contributes to its six members. The layer shapes are left out because they
// depend on the kind alone and stand in kKinds.
struct ExpectedFamily {
    const char* word;
    LONG blendId;
    const char* placement;  // one letter per kind, in kind order: T tiles, S stretches
    // One id per kind, in kind order. Where the pictures differ, the plain and duo kinds can
    // interleave: Breakup has 1430 for BlendFlat and 1431 for BlendFlatDuo, which is the fourth
    // kind, so the row reads 1430, 1432, 1434, 1431, 1433, 1435.
    LONG thumbnails[KvBlendKindCount];
    // The same position holds in each of the six blend tables, since a family's kinds are spread
    // one to a table.
    int entry;  // -1: in no category table
};

// Written from the families' table and the catalogue's lists, not from the code.
const ExpectedFamily kFamilies[] = {
    {"FinePrint", 1119, "TTTTTT", {1136, 1136, 1136, 1136, 1136, 1136}, 0},
    {"MonitorLines", 1118, "TTTTTT", {1137, 1137, 1137, 1137, 1137, 1137}, 1},
    {"ScreenFine", 1127, "TTTTTT", {1138, 1138, 1138, 1138, 1138, 1138}, 2},
    {"ScreenLarge", 1128, "TTTTTT", {1139, 1139, 1139, 1139, 1139, 1139}, 3},
    {"ScreenPrint", 1129, "TTTTTT", {1140, 1140, 1140, 1140, 1140, 1140}, 4},
    {"Smoke", 1130, "TTTTTT", {1141, 1141, 1141, 1141, 1141, 1141}, 5},
    {"Spotted", 1131, "TTTTTT", {1142, 1142, 1142, 1142, 1142, 1142}, 6},
    {"SpottedSmall", 1132, "TTTTTT", {1144, 1144, 1144, 1144, 1144, 1144}, 7},
    {"Spring", 1133, "TSSSSS", {1145, 1145, 1145, 1145, 1145, 1145}, 8},
    {"WaveH", 1134, "TTTTTT", {1143, 1143, 1143, 1143, 1143, 1143}, 9},
    {"WaveV", 1126, "TTTTTT", {1135, 1135, 1135, 1135, 1135, 1135}, 10},
    {"Breakup", 1327, "SSSSSS", {1430, 1432, 1434, 1431, 1433, 1435}, 19},
    {"Core", 1328, "SSSSSS", {1436, 1438, 1440, 1437, 1439, 1441}, 20},
    {"Glass", 1329, "SSSSSS", {1442, 1444, 1446, 1443, 1445, 1447}, 21},
    {"Gloob", 1330, "SSSSSS", {1448, 1450, 1452, 1449, 1451, 1453}, 22},
    {"Lava", 1331, "TTTTTT", {1454, 1456, 1458, 1455, 1457, 1459}, 23},
    // Complete classes without a catalogue entry: they show the pictures of the kinds.
    {"Gradient1", 1120, "TTTTTT", {1040, 1041, 1042, 1048, 1049, 1046}, -1},
    {"Gradient2", 1121, "TTTTTT", {1040, 1041, 1042, 1048, 1049, 1046}, -1},
    {"GradientEdge", 1122, "TTTTTT", {1040, 1041, 1042, 1048, 1049, 1046}, -1},
    {"GradientEdge2", 1123, "TTTTTT", {1040, 1041, 1042, 1048, 1049, 1046}, -1},
    {"HBand1", 1124, "TTTTTT", {1040, 1041, 1042, 1048, 1049, 1046}, -1},
    {"HBand2", 1125, "TTTTTT", {1040, 1041, 1042, 1048, 1049, 1046}, -1},
};

// A filled layer has width 0 in these recipes; an unfilled one is a stroke of the given pen width.
struct ExpectedLayer {
    bool filled;
    float width;
    bool colour2;  // a plain colour-2 layer; otherwise colour 1 through the pattern
};

// The layer count matters as well as the contents, because the test compares it with the effect's
// descriptor count before it looks at a layer.
struct ExpectedKind {
    std::vector<ExpectedLayer> layers;  // bottom first
    bool usesColour2;
};

const ExpectedKind kKinds[KvBlendKindCount] = {
    {{{true, 0.0f, false}}, false},
    {{{true, 0.0f, false}, {false, 3.0f, true}}, true},
    {{{false, 6.0f, false}}, false},
    {{{true, 0.0f, true}, {true, 0.0f, false}}, true},
    {{{true, 0.0f, true}, {true, 0.0f, false}, {false, 3.0f, true}}, true},
    {{{false, 6.0f, true}, {false, 6.0f, false}}, true},
};

// Gives a pointer into the static table, so it stays valid and nobody frees it. A word the table
// lacks gives null, which the recipe test reports as a member without an expected row.
const ExpectedFamily* FindFamily(const std::string& word)
{
    for (const ExpectedFamily& family : kFamilies) {
        if (word == family.word)
            return &family;
    }
    return nullptr;
}

// Takes typeid of the object behind the reference, so the result is the concrete class and not
// KvPSTextEffect. A class inside a namespace would come back with its qualifier and fail the
// comparison with "KvTextEffect" plus the name.
std::string ClassName(const KvPSTextEffect& effect)
{
    int status = 0;
    // With a null output buffer the function allocates the result with malloc, and the caller has
    // to free it. On failure it returns null and a nonzero status; the mangled name is used then,
    // and free accepts the null.
    char* demangled = abi::__cxa_demangle(typeid(effect).name(), nullptr, nullptr, &status);
    std::string name = status == 0 ? demangled : typeid(effect).name();
    std::free(demangled);
    return name;
}

std::string Lower(std::string s)
{
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which a plain char may hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    return s;
}

// One descriptor against its row of the kind's recipe: everything a blend layer leaves at the
// default must still be the default.
void ExpectLayer(KvPSLayerDescriptor& d, const ExpectedLayer& layer, LONG blendId, bool tile)
{
    EXPECT_EQ(d.IsFilled(), layer.filled);
    EXPECT_EQ(d.GetPenWidth(), layer.width);
    // Half the pen width: 1.5 for the 3-wide line, 3 for the 6-wide band, 0 for a fill. These
    // values are exact in binary, so comparing floats for equality is sound here.
    EXPECT_EQ(d.GetExtent(), layer.width * 0.5f);
    EXPECT_EQ(d.GetPenKind(), KvPenKindPlain);
    // Each layer uses exactly one of the two colours, so these three expectations flip together.
    EXPECT_EQ(d.IsPrimaryFirst(), !layer.colour2);
    EXPECT_EQ(d.UsesColour1(), !layer.colour2);
    EXPECT_EQ(d.UsesColour2(), layer.colour2);
    // A plain colour-2 layer must carry no pattern at all; its tile flag is not compared, as there
    // is no bitmap to place.
    if (layer.colour2) {
        EXPECT_EQ(d.GetBlendId(), 0);
    } else {
        EXPECT_EQ(d.GetBlendId(), blendId);
        EXPECT_EQ(d.GetBlendTile(), tile);
    }
    EXPECT_FALSE(d.GetBlendInvert());
    EXPECT_EQ(d.GetTextureId(), 0);
    EXPECT_FALSE(d.UsesCustomImage());
    EXPECT_EQ(d.GetOpacity(), 255);
    EXPECT_EQ(d.GetGlowSpread(), 0);
    EXPECT_EQ(d.GetGlowBlur(), 0);
    EXPECT_EQ(d.GetGlowStrength(), 255);
    EXPECT_EQ(d.GetHueShift(), 0);
    EXPECT_EQ(d.GetLightnessFactor(), 0.0f);
    EXPECT_EQ(d.GetSaturationFactor(), 0.0f);
    EXPECT_EQ(d.GetLetterCallback(), nullptr);
    EXPECT_EQ(d.GetFillCallback(), nullptr);
    EXPECT_FALSE(d.GetFill());
    EXPECT_FALSE(d.HasFloatArray());
}

}  // namespace

// Walks the members the header declares and looks each one up in the tables above by family word
// and kind, so the header and the tables check each other in both directions.
TEST(KvTextEffectsBlendTest, EveryMemberIsItsKindsRecipeOverItsFamilysBitmap)
{
    std::vector<KvBlendMember> members = KvAllBlendMembers();
    ASSERT_EQ(members.size(), 22u * KvBlendKindCount);
    std::map<std::string, int> kindsSeen;
    std::set<std::string> names;
    for (const KvBlendMember& member : members) {
        const ExpectedFamily* family = FindFamily(member.family);
        ASSERT_NE(family, nullptr) << member.family;
        // One bit per kind, so BlendFlat sets 1 and BlendOutlineDuo sets 32.
        kindsSeen[member.family] |= 1 << int(member.kind);
        const std::string name = std::string(family->word) + kKindSuffixes[int(member.kind)];
        SCOPED_TRACE(name);

        std::unique_ptr<KvPSTextEffect> effect(member.create());
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(std::string(effect->GetDisplayName()), name);
        EXPECT_EQ(ClassName(*effect), "KvTextEffect" + name);
        EXPECT_EQ(effect->GetThumbnailId(), family->thumbnails[int(member.kind)]);
        // Names are compared in lower case, so two that differ only in case count as a duplicate.
        EXPECT_TRUE(names.insert(Lower(name)).second) << "display name used twice";

        const ExpectedKind& kind = kKinds[int(member.kind)];
        EXPECT_TRUE(effect->UsesPrimaryColour());
        EXPECT_EQ(effect->UsesSecondaryColour(), kind.usesColour2);
        EXPECT_FALSE(effect->UsesCustomImage());
        EXPECT_EQ(effect->GetRandomCount(), 0);
        // Has to stop the test on a mismatch, because the loop below calls GetNext once per
        // expected layer and would otherwise run past the end of a shorter list.
        ASSERT_EQ(effect->GetDescriptorCount(), (LONG)kind.layers.size());
        KvPosition pos = effect->GetHeadPosition();
        for (const ExpectedLayer& layer : kind.layers) {
            // The pointer difference is the layer's index, 0 being the bottom one.
            SCOPED_TRACE(&layer - kind.layers.data());
            ExpectLayer(*effect->GetNext(pos), layer, family->blendId, family->placement[int(member.kind)] == 'T');
        }
    }
    // Six kinds give (1 << 6) - 1 = 63. With the total fixed at 132 members, a full mask for each
    // of the 22 families also means that no member appears twice.
    for (const ExpectedFamily& family : kFamilies)
        EXPECT_EQ(kindsSeen[family.word], (1 << KvBlendKindCount) - 1) << family.word;
}

// Entry i of every blend table is one family; the pattern families (entries 11 to 18) are told
// elsewhere. Runs once the catalogue's tables are filled.
TEST(KvTextEffectsBlendTest, TheCatalogueFilesEachFamilyAtItsEntryInTheSixBlendTables)
{
    // Maps each category key to its table's index, so the test does not depend on the order of the
    // categories.
    std::map<std::string, int> table;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i)
        table[TextEffectCategoryKeys[i]] = i;
    if (!TextEffectCategoryTables[table["Blend"]][0])
        GTEST_SKIP() << "the blend tables are not filled yet";

    // Gathers the creators of all categories, not just the blend ones, so an uncatalogued member
    // is caught wherever it might be listed.
    std::set<TextEffectCreator> listed;
    for (int i = 0; i < KvPSTextEffectCategoryCount; ++i) {
        // Each table ends with a null creator, which is what stops this loop and the count below.
        for (const TextEffectCreator* c = TextEffectCategoryTables[i]; *c; ++c)
            listed.insert(*c);
    }
    for (const KvBlendMember& member : KvAllBlendMembers()) {
        const ExpectedFamily* family = FindFamily(member.family);
        const std::string name = std::string(family->word) + kKindSuffixes[int(member.kind)];
        SCOPED_TRACE(name);
        if (family->entry < 0) {
            EXPECT_EQ(listed.count(member.create), 0u) << "an uncatalogued member is listed";
            continue;
        }
        const TextEffectCreator* entries =
            TextEffectCategoryTables[table[KvGetBlendKindInfo(member.kind).categoryKey]];
        int count = 0;
        while (entries[count])
            ++count;
        // The 16 catalogued families here take entries 0 to 10 and 19 to 23, and the pattern
        // families take the 8 between: 24 in all. Stopping on a mismatch also keeps the index
        // below inside the table.
        ASSERT_EQ(count, 24);
        EXPECT_EQ(entries[family->entry], member.create);
    }
}

// A build that runs out of memory half way: the creator hands back null and the layers already
// appended are freed with the effect.
TEST(KvTextEffectsBlendTest, ACreatorThatRunsOutOfMemoryReturnsNull)
{
    // The base class is complete when this constructor throws, so unwinding runs the base
    // destructor but not one for Exhausted itself. Layers must therefore belong to the base by
    // then.
    struct Exhausted : KvPSTextEffect {
        Exhausted()
        {
            // The kind with the most layers, three, so there are several to release.
            KvAppendBlendKindLayers(*this, KvBlendKind::BlendFlatOutlineDuo, 1119, true);
            throw std::bad_alloc();
        }
    };
    EXPECT_EQ(KvCreateTextEffect<Exhausted>(), nullptr);
}
