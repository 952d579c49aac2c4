// The one-off effects' recipes against their tables: name, thumbnail and every layer's settings,
// bottom layer first, in the notation of KvDescribeRecipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "KvTextEffectRecipeSupport.h"
#include "KvUtil2/KvCpu.h"
#include "KvText/KvTextToMovieConverter.h"
#include "KvUtil2/KvMatrix4x4.h"
#include "platform/win32/KvWinCpu.h"
#include "platform/win32/KvWinKernel.h"
#include "plugin/headline/KvPS3DTransform.h"
#include "plugin/headline/KvPSPolygon.h"
#include "plugin/effects/KvTextEffectCategories.h"

namespace {

struct Recipe {
    KvPSTextEffect* (*create)();
    const char* name;
    LONG thumbnail;
    std::vector<std::string> layers;
};

// Five jittered colour 2 outlines with the looped opacities; the sketches' pattern in between.
std::vector<std::string> Jittered(const char* odd = "", const char* even = "")
{
    const char* opacities[] = {"op102", "op140", "op179", "op217", ""};
    std::vector<std::string> rows;
    for (int i = 0; i < 5; ++i) {
        std::string row = "w1.5 c2";
        const char* blend = i % 2 ? even : odd;
        if (*blend)
            row += std::string(" ") + blend;
        if (*opacities[i])
            row += std::string(" ") + opacities[i];
        rows.push_back(row + " letters:Jitter u2");
    }
    return rows;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Recipe kRecipes[] = {
    // Brushed metal.
    {CreateTextEffectSteelPlate, "SteelPlate", 1085,
     {"w3 grad135=Steel tex1055t10 L0.7 u-", "filled grad180=Steel tex1058t10 u-"}},
    {CreateTextEffectBraxSteelFlat, "BraxBrushedSteel", 1374, {"filled grad149=BrightSteel tex1298t4 L0.7 u-"}},
    {CreateTextEffectBraxSteelFlatScratchedBlack, "BraxBrushedSteelScratchedBlack", 1373,
     {"filled grad149=BrightSteel tex1298t4 L0.7 u-", "filled fill=Black blend1333si op64 u-"}},
    {CreateTextEffectBraxSteelFlatScratchedWhite, "BraxBrushedSteelScratchedWhite", 1375,
     {"filled grad149=BrightSteel tex1298t4 L0.7 u-", "filled fill=White blend1333si u-"}},
    {CreateTextEffectBraxSteelBevel, "BraxBrushedSteelBevel", 1376,
     {"w6 grad149=BrightSteel tex1298t8 u1", "filled grad315=BrightSteel tex1298t4 L0.1 u1"}},
    {CreateTextEffectBraxSteelScratchedBevel, "KvTextEffectBraxSteelScratchedBevel", 1377,
     {"w6 grad315=BrightSteel tex1298t8 u1", "filled grad149=BrightSteel tex1298t4 L0.7 u-",
      "filled fill=Black blend1333si op64 u-"}},
    {CreateTextEffectBraxBrassFlat, "BraxBrushedBrassFlat", 1379, {"filled grad149=Brass tex1298t4 L0.7 u-"}},
    {CreateTextEffectBraxBrassBevel, "BraxBrushedBrassBevel", 1378,
     {"w6 grad40=Brass tex1298t8 u1", "filled grad0=Brass tex1298t4 L0.1 u1"}},
    // Old book.
    {CreateTextEffectOldBookFlat, "OldBookFlat", 1354, {"filled grad315=OldBook tex1299t2 u1"}},
    {CreateTextEffectOldBookEmbossed, "OldBookEmbossed", 1353,
     {"filled grad315=OldBook tex1299t2 glow3,0,255 u1", "w1.8 grad315=GoldEdge tex1299t2 L2 u-"}},
    {CreateTextEffectOldBookRolled, "OldBookRolled", 1355,
     {"filled grad315=OldBook tex1299t2 glow3,0,255 u1", "w6 grad315=Shade tex1299t2 L0.5 u1",
      "w3.75 grad315=Shade tex1299t2 u1", "w1.5 grad315=Shade tex1299t2 L1.4 u1"}},
    // Motion.
    {CreateTextEffectRacer, "Racer", 1281, {"w4 blend1270t letters:Italic u1", "filled letters:NudgeItalic u1"}},
    {CreateTextEffectTwister, "Twister", 1303,
     {"filled c2 glow0,5,255 op64 letters:Twist30 u2", "filled c2 glow0,3,255 op128 letters:Twist20 u2",
      "filled c2 glow0,1,255 op192 letters:Twist10 u2", "filled u1", "w1.5 c2 u2"}},
    {CreateTextEffectEcho, "Echo", 1304,
     {"filled glow0,5,255 op64 letters:Up20 u1", "filled glow0,5,255 op64 letters:Up15 u1",
      "filled glow0,5,255 op64 letters:Up10 u1", "filled glow0,5,255 op64 letters:Down20 u1",
      "filled glow0,5,255 op64 letters:Down15 u1", "filled glow0,5,255 op64 letters:Down10 u1", "filled u1"}},
    {CreateTextEffectInMotion, "InMotion", 1380,
     {"filled glow0,5,255 op20 letters:Trail13 u1", "filled glow0,5,255 op64 letters:Trail9 u1",
      "filled glow0,5,255 op64 letters:Trail5 u1", "filled glow0,5,255 op64 letters:Trail2 u1", "filled u1"}},
    // Ransom and pen outlines.
    {CreateTextEffectRansom, "Ransom", 1301, {"filled letters:Jitter u1"}},
    {CreateTextEffectRansomOutline, "RansomOutline", 1302, {"filled letters:Jitter u1", "w3 c2 letters:Jitter u2"}},
    {CreateTextEffectRansomNormalised, "Ransom Normalised", 1464, Join(Jittered(), {"filled u1", "w1.5 c2 u2"})},
    {CreateTextEffectOutlineDot, "Dot", 1383, {"w3 nib6 u1"}},
    {CreateTextEffectOutlineDash, "Dash", 1382, {"w3 sized6 u1"}},
    {CreateTextEffectOutlineBlobby, "Blobby", 1381, {"w10.5 offset3 u1"}},
    {CreateTextEffectOutlineDotFill, "Dot Fill", 1384, {"filled u1", "w3 nib6 c2 u2"}},
    {CreateTextEffectOutlineDashFill, "Dash Fill", 1385, {"filled u1", "w3 sized6 c2 u2"}},
    {CreateTextEffectPrintError, "Print Error", 1387,
     {"w3 nib6 fill=Cyan op192 letters:MisA u-", "w3 nib6 fill=Magenta op192 letters:MisB u-",
      "w3 nib6 fill=Yellow op192 letters:MisC u-", "w3 nib6 u1"}},
    // Pattern blends.
    {CreateTextEffectMist, "Mist", 1280, {"filled fill=White blend1243s u-", "filled fill=White blend1121s u-"}},
    {CreateTextEffectCow, "Cow", 1284, {"filled fill=White u-", "filled fill=Black blend1273t u-", "w3 fill=Black u-"}},
    {CreateTextEffectFloralLarge, "Flower Power Large", 1357, {"filled u1", "filled c2 blend1310t u2"}},
    {CreateTextEffectFloralMedium, "Flower Power Medium", 1358, {"filled u1", "filled c2 blend1313t u2"}},
    {CreateTextEffectFloralSmall, "Flower Power Small", 1359, {"filled u1", "filled c2 blend1314t u2"}},
    // Motif pens.
    {CreateTextEffectHappyFeet, "Happy Feet", 1405, {"filled u1", "w15 style:Footprints c2 u2"}},
    {CreateTextEffectArrows1, "Arrows1", 1412, {"filled u1", "w7.5 style:Arrow01 c2 u2"}},
    {CreateTextEffectNodule, "Nodule", 1403, {"filled u1", "w8 style:Nodule filled c2 u2"}},
    {CreateTextEffectAlternateDots, "AlternateDots", 1404, {"w7.5 style:DottedAlt1 u1", "w7.5 style:DottedAlt2 c2 u2"}},
    {CreateTextEffectArrows2, "Arrows2", 1413, {"w7.5 style:Arrow02 u1"}},
    {CreateTextEffectHearts, "Hearts", 1414, {"w7.5 style:Heart u1"}},
    {CreateTextEffectCandyCane, "Candy Cane", 1356, {"w9 filled fill=Red u-", "w18 style:Rhombus filled fill=White u-"}},
    {CreateTextEffectStarsAndStripesThick, "Spangle Thick", 1348,
     {"filled grad0=StripesThick u-", "w7.5 fill=Navy u-", "w7.5 style:Star5 fill=White u-"}},
    {CreateTextEffectStarsAndStripesThin, "Spangle Thin", 1349,
     {"filled grad0=StripesThin u-", "w7.5 fill=Navy u-", "w7.5 style:Star5 fill=White u-"}},
    {CreateTextEffectStars, "Stars", 1411,
     {"w8.25 style:Star5Alt1 L0.75 op112 u1", "w9 style:Star5Alt2 L1 op160 u1", "w9.75 style:Star5Alt1 L1.25 op208 u1",
      "w10.5 style:Star5Alt2 L1.5 u1"}},
    {CreateTextEffectStarsGalaxy, "Galaxy", 1410,
     {"w3 style:Galaxy op128 letters:Tilt u1", "w6 style:Galaxy op192 letters:Tilt u1",
      "w9 style:Galaxy letters:Tilt u1"}},
    // Stitches and patches.
    {CreateTextEffectStitchUp, "Stitch Up", 1391, {"filled u1", "w4.5 u1", "w1.5 sized4.5 c2 u2"}},
    {CreateTextEffectStitchUpWaved, "Sewing Machine", 1393, {"filled u1", "w7.5 u1", "w7.5 style:Waved c2 u2"}},
    {CreateTextEffectStitchUpCorded, "StitchUp Corded", 1392, {"filled u1", "w7.5 u1", "w7.5 style:Rhombus c2 u2"}},
    {CreateTextEffectStitchUpZulu, "Zulu", 1394, {"filled u1", "w7.5 u1", "w7.5 style:Triangle c2 u2"}},
    {CreateTextEffectPatchUpGood, "Neat Patch Up", 1352, {"filled tex1350t4 u1", "w7.5 style:Stitches c2 u2"}},
    {CreateTextEffectPatchUpBad, "Messy Patch Up", 1351, {"filled tex1350t4 u1", "w7.5 style:BadStitches c2 u2"}},
    // Edged and rough edges.
    {CreateTextEffectXMen, "Edged", 1415,
     {"filled tex1298t10 u1", "w3 fill=Black letters:Shift1 u-", "w3 grad180=Steel tex1055t10 u-"}},
    {CreateTextEffectXMenWooden, "Edged Wooden", 1416,
     {"filled grad315=DarkWood tex1117t10 u-", "w3 fill=Black letters:Shift1 u-", "w3 grad180=LightWood tex1117t10 u-"}},
    {CreateTextEffectXMenWoodenSteel, "Edged Wooden Steel", 1417,
     {"filled grad315=LightWood tex1117t10 u-", "w3 fill=Black letters:Shift1 u-", "w3 grad180=Steel tex1055t10 u-"}},
    {CreateTextEffectBlobbyEdge, "Ink Blot", 1395, {"w6 offset3 u1", "w4.5 offset3 u1", "filled u1"}},
    {CreateTextEffectEdgy1, "Edgy1", 1406, {"w6 style:Diamond u1", "w4.5 style:Diamond u1", "filled u1"}},
    {CreateTextEffectEdgy2, "Edgy2", 1407, {"w6 style:ThreeLines u1", "w4.5 style:ThreeLines u1", "filled u1"}},
    {CreateTextEffectFurry1, "Furry1", 1408, {"w6 style:Furry1 u1", "w4.5 style:Furry1 u1", "filled u1"}},
    {CreateTextEffectFurry2, "Furry2", 1409, {"w6 style:Furry2 u1", "w4.5 style:Furry2 u1", "filled u1"}},
    // Scratches and claws.
    {CreateTextEffectScratches1, "Scratches 1", 1396, {"filled grad135=Shade blend1334s u1"}},
    {CreateTextEffectScratches2, "Scratches 2", 1397, {"filled grad135=Shade blend1333s u1"}},
    {CreateTextEffectClawsLarge, "Claws Large", 1399, {"filled blend1335t u1"}},
    {CreateTextEffectClawsMedium, "Claws Medium", 1400, {"filled blend1336t u1"}},
    {CreateTextEffectClawsSmall, "Claws Small", 1401, {"filled blend1332t u1"}},
    {CreateTextEffectClawsMediumBlack, "Claws Black", 1398, {"filled u1", "filled fill=Black blend1336ti u-"}},
    {CreateTextEffectClawsMediumWhite, "Claws White", 1402, {"filled u1", "filled fill=White blend1336ti u-"}},
    // Scribbles, sketches and waves.
    {CreateTextEffectScribble1, "Scribble 1", 1360, {"filled blend1311s u1"}},
    {CreateTextEffectScribble2, "Scribble 2", 1361, {"filled blend1338s u1"}},
    {CreateTextEffectScribble2Random, "Scribble 2 Random", 1362, {"filled blend1338s letters:Tilt u1"}},
    {CreateTextEffectScribble2Outline, "Scribble 2 Outline", 1365, {"w6 blend1338s u1"}},
    {CreateTextEffectScribble3, "Scribble 3", 1363, {"filled blend1340s u1"}},
    {CreateTextEffectScribble3Outline, "Scribble 3 Outline", 1366, {"w6 blend1340s u1"}},
    {CreateTextEffectScribble4, "Scribble 4", 1364, {"filled blend1341s u1"}},
    {CreateTextEffectScribble5, "Scribble 5", 1367, {"filled blend1342s u1"}},
    {CreateTextEffectScribble5Outline, "Scribble 5 Outline", 1368, {"w6 blend1342s u1"}},
    {CreateTextEffectScribbleSketch1, "Scribble Sketch 1", 1369, Join(Jittered(), {"filled blend1340s u1"})},
    {CreateTextEffectScribbleSketch2, "Scribble Sketch 2", 1370,
     {"w1.5 c2 blend1215s letters:Rise u2", "w1.5 c2 blend1214s letters:Drop u2", "filled blend1338s u1"}},
    {CreateTextEffectScribbleSketch3, "Scribble Sketch 3", 1371,
     Join(Jittered("blend1215s", "blend1214s"), {"filled blend1338s letters:Tilt u1"})},
    {CreateTextEffectWaves, "Waves", 1372, {"filled grad135=ShadeWide u1", "filled fill=White blend1308s u-"}},
};

class PenAndPatternRecipes : public testing::TestWithParam<Recipe> {
protected:
    KvEffectTestRegistry registry;
};

TEST_P(PenAndPatternRecipes, NameThumbnailAndLayersFollowTheTable)
{
    const Recipe& r = GetParam();
    std::unique_ptr<KvPSTextEffect> effect(r.create());
    ASSERT_TRUE(effect);
    EXPECT_STREQ(effect->GetDisplayName().GetText(), r.name);
    EXPECT_EQ(effect->GetThumbnailId(), r.thumbnail);
    EXPECT_EQ(KvDescribeRecipe(*effect), r.layers);
    EXPECT_FALSE(effect->UsesCustomImage());
}

std::string ParamName(const Recipe& r)
{
    std::string name;
    for (const char* c = r.name; *c; ++c)
        if (isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(AllOneOffs, PenAndPatternRecipes, testing::ValuesIn(kRecipes),
                         [](const testing::TestParamInfo<Recipe>& info) { return ParamName(info.param); });

// A letter with nothing but its transform, as the letter callbacks see it.
class KvFakeLetter : public virtual IKvPSPolygon, public KvPS3DTransform {
public:
    IKvPolygon* GetPolygon() override { return nullptr; }
    KvFloatPoint& GetPosition(KvFloatPoint& out) override { return out; }
    void SetPolygon(IKvPolygon*, const KvFloatPoint&) override {}
    void Invalidate() override {}
    bool Update() override { return false; }
    IKvPSPolygon* Clone() override { return nullptr; }
    KvFloatRect& GetBounds(KvFloatRect& out) override { return out; }
};

// How many values a generator gave since it was seeded: the place of its next two values in its
// sequence from the seed.
template <class Generator>
int DrawsSinceSeed(Generator next, const std::vector<int>& sequence)
{
    int a = next(), b = next();
    for (size_t i = 0; i + 1 < sequence.size(); ++i)
        if (sequence[i] == a && sequence[i + 1] == b)
            return static_cast<int>(i);
    return -1;
}

// The random callbacks draw from the run time's generator, so the number of draws per letter is
// part of each recipe: five per jumbled layer, one per tilted one, none elsewhere. Both the
// library's 15-bit generator and the C library's are counted, so the count does not depend on
// which one the callbacks take.
TEST_P(PenAndPatternRecipes, RandomDrawsPerLetterFollowTheLetterCallbacks)
{
    static const std::map<std::string, int> drawsPerLetter = {
        {"Ransom", 5},     {"RansomOutline", 10},     {"Ransom Normalised", 25}, {"Scribble 2 Random", 1},
        {"Galaxy", 3},     {"Scribble Sketch 1", 25}, {"Scribble Sketch 3", 26},
    };
    const Recipe& r = GetParam();
    auto expected = drawsPerLetter.find(r.name);
    const int draws = expected == drawsPerLetter.end() ? 0 : expected->second;
    std::unique_ptr<KvPSTextEffect> effect(r.create());
    ASSERT_TRUE(effect);

    constexpr int letters = 4;
    constexpr unsigned seed = 7;
    std::vector<int> library, runTime;
    KvSrand(seed);
    srand(seed);
    for (int i = 0; i < 30 * letters; ++i) {
        library.push_back(KvRand());
        runTime.push_back(rand());
    }

    KvSrand(seed);
    srand(seed);
    KvFloatRect bounds(0.0f, 0.0f, 40.0f, 10.0f);
    for (KvPosition pos = effect->GetHeadPosition(); pos;) {
        KvPSLayerDescriptor* layer = effect->GetNext(pos);
        for (int i = 0; i < letters; ++i) {
            KvInterfacePtr<KvFakeLetter> letter(new KvFakeLetter);
            layer->CallLetterCallback(letter.Get(), i, letters, &bounds);
        }
    }
    EXPECT_EQ(DrawsSinceSeed(KvRand, library) + DrawsSinceSeed(rand, runTime), draws * letters);
}

// Every recipe renders: the layers compose into ink over part of the surface, and leave the
// corners clear.
class PenAndPatternRenders : public KvEffectRenderFixture, public testing::WithParamInterface<Recipe> {};

TEST_P(PenAndPatternRenders, AHeadlineRendersAndChangesPixels)
{
    std::unique_ptr<KvPSTextEffect> effect(GetParam().create());
    ASSERT_TRUE(effect);
    IKvGfxSurface* surface = Render(*effect);
    ASSERT_NE(surface, nullptr);
    KvEffectPicture picture = KvLookAt(surface);
    EXPECT_GT(picture.inked, 0);
    EXPECT_EQ(KvPSReadPixel(surface, 0, 0).alpha, 0);
    // For a look at the effects: KV_EFFECT_PICTURES=1 saves each at a readable size under out/.
    if (getenv("KV_EFFECT_PICTURES"))
        KvPSSavePicture(Render(*effect, 480, 160), std::string("effect-") + ParamName(GetParam()));
}

using PenAndPatternPictures = KvEffectRenderFixture;

// Three effects pinned pixel for pixel at a small size, chosen to need neither pattern bitmaps
// nor pen styles nor random draws: a glow with transformed letters, round-nib and colour-fill
// outlines moved off register, and a sized-pen line over a border.
// The processor's variants compute their own arithmetic, so the pins hold for the SSE members
// whatever the machine or KV_CPU would choose.
class KvForcedSSE {
public:
    KvForcedSSE() { Choose(KvProcessorSSE); }
    ~KvForcedSSE() { Choose(KvProcessorNative); }

private:
    static void Choose(KvForcedProcessor p)
    {
        KvCpuForceProcessor(p);
        KvCpuResetForTesting();
        KvCpuInit();
        KvMatrix4x4::ChooseRoutines();
    }
};

TEST_F(PenAndPatternPictures, PinnedEffectsRenderTheSamePixels)
{
    KvForcedSSE sse;
    const struct {
        KvPSTextEffect* (*create)();
        unsigned long long digest;
    } pins[] = {
        {CreateTextEffectEcho, 12325929804079376005ull},
        {CreateTextEffectPrintError, 6255858226931053319ull},
        {CreateTextEffectStitchUp, 3833294156665528021ull},
    };
    for (const auto& pin : pins) {
        std::unique_ptr<KvPSTextEffect> effect(pin.create());
        ASSERT_TRUE(effect);
        SCOPED_TRACE(effect->GetDisplayName().GetText());
        EXPECT_EQ(KvLookAt(Render(*effect, 96, 32)).digest, pin.digest);
    }
}

// What two of the pinned pictures show, at the pinned size: Echo's faint copies reach above and
// below its face, which is the only strong ink; Print Error's three misregistered dotted
// outlines leave cyan, magenta and yellow beside the letters.
TEST_F(PenAndPatternPictures, PinnedEffectsShowWhatTheRecipesDraw)
{
    KvForcedSSE sse;
    const auto look = [&](KvPSTextEffect* (*create)()) {
        std::unique_ptr<KvPSTextEffect> effect(create());
        IKvGfxSurface* surface = Render(*effect, 96, 32);
        KvEffectRender r;
        const KvRect rect = *surface->GetRect();
        r.width = rect.Width();
        r.height = rect.Height();
        for (LONG y = rect.top; y < rect.bottom; ++y)
            for (LONG x = rect.left; x < rect.right; ++x)
                r.pixels.push_back(KvPSReadPixel(surface, x, y));
        return r;
    };
    const KvEffectRender echo = look(CreateTextEffectEcho);
    // The first and last rows with any ink, and with strong ink (the face).
    LONG inkTop = echo.height, inkBottom = -1, faceTop = echo.height, faceBottom = -1;
    for (LONG y = 0; y < echo.height; ++y)
        for (LONG x = 0; x < echo.width; ++x) {
            const BYTE a = echo.At(x, y).alpha;
            if (a) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
            if (a >= 200) {
                faceTop = std::min(faceTop, y);
                faceBottom = std::max(faceBottom, y);
            }
        }
    ASSERT_LE(faceTop, faceBottom);
    EXPECT_GE(faceTop - inkTop, 4);
    EXPECT_GE(inkBottom - faceBottom, 4);
    const KvEffectRender print = look(CreateTextEffectPrintError);
    EXPECT_GT(print.Inked([](COLORREF c) { return KvRedOf(c) < 100 && KvGreenOf(c) > 150 && KvBlueOf(c) > 150; }), 10);
    EXPECT_GT(print.Inked([](COLORREF c) { return KvGreenOf(c) < 100 && KvRedOf(c) > 150 && KvBlueOf(c) > 150; }), 10);
    EXPECT_GT(print.Inked([](COLORREF c) { return KvBlueOf(c) < 100 && KvRedOf(c) > 150 && KvGreenOf(c) > 150; }), 10);
}

// The text library draws its table of 10,000 values from the generator when it is loaded, before
// any effect draws: in the plug-in a random effect's letters take the draws after the table.
TEST_F(PenAndPatternPictures, RandomEffectsDrawAfterTheTextLibrarysTable)
{
    KvForcedSSE sse;
    // This program links the text library too, and nothing drew before its table.
    ASSERT_TRUE(KvGetTextRandomTable().first);
    EXPECT_EQ(KvGetTextRandomTable().first[0], 41);
    const unsigned int saved = KvRandState();
    auto render = [&](bool textLibraryLoaded) {
        KvSrand(1);
        if (textLibraryLoaded)
            KvTextRandomTable loading;
        std::unique_ptr<KvPSTextEffect> effect(CreateTextEffectRansom());
        return KvLookAt(Render(*effect, 96, 32)).digest;
    };
    const unsigned long long afterTable = render(true);
    EXPECT_NE(afterTable, render(false));
    EXPECT_EQ(afterTable, 8876890142870899101ull);
    KvSrand(saved);
}

// The crayon picture is stretched over the whole headline, so the hatching must reach its
// first and last letters: each end of the headline's box holds nearly as much ink as the
// plain letters there (a margin in the picture leaves those columns bare).
TEST_F(PenAndPatternPictures, Scribble1InksBothEndsOfTheHeadline)
{
    const LONG width = 480, height = 96;
    auto inkPerColumn = [&](KvPSTextEffect* created) {
        std::unique_ptr<KvPSTextEffect> effect(created);
        item = MakeItem(u"Summer Sale");
        KvComposeEffect(man, item, *effect, width, height, 0x2060C0, 0x40D0F0);
        std::vector<int> columns(width, 0);
        IKvGfxSurface* surface = man.GetSurface().Get();
        EXPECT_TRUE(surface);
        for (LONG y = 0; surface && y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                columns[x] += KvPSReadPixel(surface, x, y).alpha > 64;
        man.Clear();
        return columns;
    };
    const std::vector<int> plain = inkPerColumn(CreateTextEffectPlain());
    const std::vector<int> scribble = inkPerColumn(CreateTextEffectScribble1());
    LONG first = 0, last = width - 1;
    while (first < last && !plain[first])
        ++first;
    while (last > first && !plain[last])
        --last;
    ASSERT_GT(last - first, width / 2) << "the headline spans the picture";
    const LONG band = (last - first) / 25;
    for (LONG from : {first, last - band + 1}) {
        int letters = 0, hatched = 0;
        for (LONG x = from; x < from + band; ++x) {
            letters += plain[x];
            hatched += scribble[x];
        }
        EXPECT_GE(hatched, letters / 4) << "columns " << from << " to " << from + band - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(AllOneOffs, PenAndPatternRenders, testing::ValuesIn(kRecipes),
                         [](const testing::TestParamInfo<Recipe>& info) { return ParamName(info.param); });

}  // namespace
