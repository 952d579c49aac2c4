// The letter and fill callbacks: what each sets, in which order its random draws are taken, and
// the colour stops the band and ramp callbacks hand a gradient.
#include <gtest/gtest.h>

#include <cmath>
#include "platform/win32/KvWinKernel.h"
#include <vector>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "plugin/headline/KvPSColour.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"
#include "plugin/headline/KvPSTransformedPolygon.h"

namespace {

// The values the letter tests compare. The defaults are the neutral transform: nothing moved,
// sheared or turned, and scale 1.
struct KvPSParams {
    float tx = 0, ty = 0, shx = 0, sx = 1, sy = 1, rz = 0;
};

// Runs one callback on a new letter without an outline and reads back what it set. The height can
// be chosen because the random rise scales with it; without a descriptor the callback gets a
// default one.
KvPSParams KvPSRun(KvPSLetterCallback cb, DWORD i, DWORD n, float height = 100.0f,
                   KvPSLayerDescriptor* d = nullptr)
{
    KvInterfacePtr<KvPSTransformedPolygon> letter(new KvPSTransformedPolygon);
    // Values a callback does not set must survive it.
    letter->SetShearY(0.125f);
    letter->SetRotateX(0.25f);
    const KvFloatRect bounds(0, 0, 50, height);
    KvPSLayerDescriptor fallback;
    cb(letter, i, n, &bounds, d ? d : &fallback);
    EXPECT_EQ(letter->GetShearY(), 0.125f);
    EXPECT_EQ(letter->GetRotateX(), 0.25f);
    // Rotate y is never set here, so it must still be neutral: none of the callbacks run through
    // this helper may turn a letter about that axis.
    EXPECT_EQ(letter->GetRotateY(), 0.0f);
    return KvPSParams{letter->GetTranslateX(), letter->GetTranslateY(), letter->GetShearX(),
                      letter->GetScaleX(),     letter->GetScaleY(),     letter->GetRotateZ()};
}

// Radians in one degree: 20 degrees give 0.349066, the rotation expected of Tilt20.
const float kDeg = 0.017453292f;

}  // namespace

TEST(KvPSLetterCallbacks, FixedValues)
{
    struct Case {
        const char* name;
        KvPSLetterCallback cb;
        KvPSParams expected;
    } cases[] = {
        {"Offset1", KvPSLetterOffset1, {1, 1, 0, 1, 1, 0}},
        {"Offset2", KvPSLetterOffset2, {2, 2, 0, 1, 1, 0}},
        {"NudgeMinus1", KvPSLetterNudgeMinus1, {0, -1, 0, 1.03f, 1.03f, 0}},
        {"NudgePlus1", KvPSLetterNudgePlus1, {0, 1, 0, 1.03f, 1.03f, 0}},
        {"StretchY110", KvPSLetterStretchY110, {0, 0, 0, 1, 1.1f, 0}},
        {"StretchY180", KvPSLetterStretchY180, {0, 0, 0, 1, 1.8f, 0}},
        {"Scale080", KvPSLetterScale080, {0, 0, 0, 0.8f, 0.8f, 0}},
        {"Shear030", KvPSLetterShear030, {0, 0, 0.3f, 1, 1, 0}},
        {"OffsetMinus2", KvPSLetterOffsetMinus2, {-2, -2, 0, 1, 1, 0}},
        {"ShiftPlus1Shear020", KvPSLetterShiftPlus1Shear020, {1, 0, 0.2f, 1, 1, 0}},
        {"Tilt20", KvPSLetterTilt20, {0, 0, 0, 1.2f, 1.5f, 0.34906584f}},
        {"EchoMinus15", KvPSLetterEchoMinus15, {0, -15, 0, 0.8f, 1.7f, 0}},
        {"EchoPlus10", KvPSLetterEchoPlus10, {0, 10, 0, 0.8f, 1.4f, 0}},
        {"ShiftXMinus13", KvPSLetterShiftXMinus13, {-13, 0, 0, 1, 1, 0}},
        {"Misregister1", KvPSLetterMisregister1, {0.75f, -0.5f, 0, 1, 1, 0}},
        {"Misregister3", KvPSLetterMisregister3, {-0.75f, -0.5f, 0, 1, 1, 0}},
        {"Keep", KvPSLetterKeep, {0, 0, 0, 1, 1, 0}},
        // The other names reach the same callbacks.
        {"Tall130", KvPSLetterTall130, {0, 0, 0, 1, 1.3f, 0}},
        {"Trail9", KvPSLetterTrail9, {-9, 0, 0, 1, 1, 0}},
        {"MisregisterB", KvPSLetterMisregisterB, {0, 0.75f, 0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        KvPSParams p = KvPSRun(c.cb, 0, 4);
        // Compared exactly, not within a tolerance: these callbacks must set the very float
        // listed, with no rounding from a calculation on the way.
        EXPECT_EQ(p.tx, c.expected.tx) << c.name;
        EXPECT_EQ(p.ty, c.expected.ty) << c.name;
        EXPECT_EQ(p.shx, c.expected.shx) << c.name;
        EXPECT_EQ(p.sx, c.expected.sx) << c.name;
        EXPECT_EQ(p.sy, c.expected.sy) << c.name;
        EXPECT_EQ(p.rz, c.expected.rz) << c.name;
    }
    // Comparing addresses shows that both names are one function, so a change to one changes the
    // look of every user of the other.
    EXPECT_EQ(KvPSLetterEchoUp20, &KvPSLetterEchoMinus20);
    EXPECT_EQ(KvPSLetterTwist30, &KvPSLetterFan60);
}

// The expected angles fit full x (i + 1) / n - full / 2. Letter 2 of 4 under Fan20 gets 20 x 3 / 4
// - 10 = 5 degrees, and letter 0 of 4 under Fan40 gets 10 - 20 = -10. The fan is therefore not
// symmetric: the last letter reaches the positive half angle, while the first stops short of the
// negative one.
TEST(KvPSLetterCallbacks, FanTurnsTheLastLetterByTheFullHalfAngle)
{
    struct Case {
        KvPSLetterCallback cb;
        DWORD i, n;
        float degrees;
    } cases[] = {
        {KvPSLetterFan60, 0, 1, 30.0f},  // one letter: +30, not 0
        {KvPSLetterFan60, 0, 2, 0.0f},
        {KvPSLetterFan60, 1, 2, 30.0f},
        {KvPSLetterFan40, 0, 4, -10.0f},
        {KvPSLetterFan20, 2, 4, 5.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(KvPSRun(c.cb, c.i, c.n).rz, c.degrees * kDeg) << c.i << "/" << c.n;
    // Fan60 stretches as well as turns, so the scales are checked apart from the angle table.
    EXPECT_EQ(KvPSRun(KvPSLetterFan60, 0, 1).sy, 1.8f);
    EXPECT_EQ(KvPSRun(KvPSLetterFan60, 0, 1).sx, 1.3f);
}

TEST(KvPSLetterCallbacks, CosineScaleReadsIndexAndCountAsNumbers)
{
    // The smallest case in which 2i - n is negative. In DWORD arithmetic 0 - 1 would be
    // 4294967295; as signed numbers the scale comes to 1.5 x cos(-0.785), about 1.061.
    KvPSParams p = KvPSRun(KvPSLetterCosineScale, 0, 1);
    // a = 3.14 x (0 - 1) / 4 = -0.785: no unsigned wrap-around of 2i - n.
    EXPECT_NEAR(p.sx, 1.5 * std::cos(-0.785), 1e-6);
    EXPECT_EQ(p.sx, p.sy);
}

// Each part seeds the generator, takes the numbers itself, then seeds it again with the same value
// so that the callback meets the same sequence. Reordering the draws inside a callback would
// change the look a given seed produces, and fails here.
TEST(KvPSLetterCallbacks, RandomCallbacksDrawInTheirListedOrder)
{
    auto draw = [] { return (float)KvRand() / 32767.0f; };
    KvSrand(7);
    // The declarators of one declaration are evaluated left to right, so r1 is surely the first
    // draw. As arguments of one function call they would have no fixed order.
    const float r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw(), r5 = draw();
    KvSrand(7);
    KvPSParams p = KvPSRun(KvPSLetterRandomJumble, 0, 3);
    // Height is drawn before width. A draw of 0 gives 0.8, one of 1 gives 1.2, and 0.5 leaves the
    // scale neutral; likewise the shifts below run from -3 to 3 and the turn from -8 to 8 degrees.
    EXPECT_FLOAT_EQ(p.sy, 0.4f * r1 - 0.2f + 1.0f);
    EXPECT_FLOAT_EQ(p.sx, 0.4f * r2 - 0.2f + 1.0f);
    EXPECT_FLOAT_EQ(p.tx, 6.0f * r3 - 3.0f);
    EXPECT_FLOAT_EQ(p.ty, 6.0f * r4 - 3.0f);
    EXPECT_FLOAT_EQ(p.rz, (16.0f * r5 - 8.0f) * kDeg);

    KvSrand(11);
    const float t = draw();
    KvSrand(11);
    // The rise is centred on zero: with height 40 it runs from -20 to 20.
    EXPECT_FLOAT_EQ(KvPSRun(KvPSLetterRandomRise, 0, 1, 40.0f).ty, (t - 0.5f) * 40.0f);

    // With a float table the rise takes the table's value for the letter, no draw.
    float table[2] = {0.25f, 1.0f};
    KvPSLayerDescriptor d;
    d.SetFloatArray(table, 2);
    // Index 3 lies beyond the table of two and must still find a value; wrapping gives 3 mod 2 =
    // 1, hence 1.0. The rise is then (1.0 - 0.5) x 40 = 20, where the other entry, 0.25, would
    // give -10.
    KvPSParams shrink = KvPSRun(KvPSLetterRandomRiseShrink, 3, 4, 40.0f, &d);
    EXPECT_FLOAT_EQ(shrink.ty, 40.0f * 0.5f);
    EXPECT_FLOAT_EQ(shrink.sx, 0.5f);
    EXPECT_FLOAT_EQ(shrink.sy, 0.5f);
}

// A plain KvPSPolygon has no 3D transform for a callback to set, unlike the letter KvPSRun makes.
TEST(KvPSLetterCallbacks, LettersWithoutATransformAreLeftAlone)
{
    KvInterfacePtr<KvPSPolygon> plain(new KvPSPolygon);
    plain->SetPolygon(nullptr, KvFloatPoint(3.0f, 4.0f));
    const KvFloatRect bounds(0, 0, 10, 10);
    KvPSLayerDescriptor d;
    KvSrand(5);
    // The first number after this seed serves as a probe: once the callbacks have run on the same
    // seed, the next number must still be this one.
    const int first = KvRand();
    KvSrand(5);
    KvPSLetterRandomJumble(plain, 0, 1, &bounds, &d);
    KvPSLetterOffset1(plain, 0, 1, &bounds, &d);
    // Nothing moved, and the random callback took no draw: the letters after this one get the
    // values they would have had without it.
    KvFloatPoint at;
    plain->GetPosition(at);
    EXPECT_EQ(at.x, 3.0f);
    EXPECT_EQ(at.y, 4.0f);
    EXPECT_EQ(KvRand(), first);
}

namespace {

// Fills are created by class id through an application object, so the graphics library has to be
// added to it before the first Make.
struct KvPSFillCallbackTest : ::testing::Test {
    KvPSFillCallbackTest() : app(true) { app.AddLibrary(GetGfxLibraryEntryPoint()); }

    // Asks for the common fill interface, so one helper serves colour fills and gradients; a test
    // queries for the particular interface when it needs to read the result.
    KvInterfacePtr<IKvGfxFill> Make(const GUID& clsid)
    {
        KvInterfacePtr<IKvGfxFill> f;
        app.CreateInstance(clsid, IID_IKvGfxFill, &f);
        return f;
    }
    // The stops a gradient shows after the callback: colours and (possibly spread) positions.
    struct Stops {
        std::vector<COLORREF> colours;
        std::vector<LONG> positions;
    };
    // Uses a new gradient for each run, so no stops are left over from an earlier callback. The
    // default for other is arbitrary, since the expected stops never depend on it.
    Stops Run(KvPSLayerFillCallback cb, COLORREF main, LONG letters, COLORREF other = 0x123456)
    {
        KvInterfacePtr<IKvGfxFill> fill = Make(CLSID_KvGfxFillGraduated);
        cb(main, other, fill, letters);
        return StopsOf(fill);
    }
    // Copies both arrays into vectors, because the fill they were read from may be gone when the
    // caller compares them, as it is after Run. The count is taken anew for the positions.
    static Stops StopsOf(IKvGfxFill* fill)
    {
        KvInterfacePtr<IKvGfxFillGraduated> g;
        fill->QueryInterface(IID_IKvGfxFillGraduated, &g);
        COLORREF* c = nullptr;
        LONG* p = nullptr;
        LONG n = 0;
        g->GetColours(&c, &n);
        Stops s;
        s.colours.assign(c, c + n);
        g->GetPositions(&p, &n);
        s.positions.assign(p, p + n);
        return s;
    }

    KvStandaloneApp app;
};

COLORREF L(COLORREF c, float f)
{
    return KvScaleLightness(c, f);
}

}  // namespace

// COLORREF holds blue in the high byte and red in the low one: 0x0080FF is red 255 with green 128,
// an orange, and 0x800000 is a dark blue.
TEST_F(KvPSFillCallbackTest, SolidCallbacksSetTheirColourAndIgnoreOtherFills)
{
    struct Case {
        KvPSLayerFillCallback cb;
        COLORREF colour;
    } cases[] = {{KvPSFillWhite, 0xFFFFFF}, {KvPSFillBlack, 0},       {KvPSFillCyan, 0xFFFF00},
                 {KvPSFillOrange, 0x0080FF}, {KvPSFillNavy, 0x800000}, {KvPSFillLightBlue, 0xFF8080}};
    for (const Case& c : cases) {
        KvInterfacePtr<IKvGfxFill> fill = Make(CLSID_KvGfxFillColour);
        // Main and other are pure green and pure red, which no case expects, so a callback that
        // used either of them would show.
        c.cb(0x00FF00, 0x0000FF, fill, 3);
        KvInterfacePtr<IKvGfxFillColour> colour;
        fill->QueryInterface(IID_IKvGfxFillColour, &colour);
        EXPECT_EQ(colour->GetColour(), c.colour);
    }
    // A gradient handed to a solid callback, or a colour fill to a gradient one, stays as it is.
    KvInterfacePtr<IKvGfxFill> gradient = Make(CLSID_KvGfxFillGraduated);
    // Gives the gradient known stops first, so that there is something for the solid callback to
    // disturb.
    KvPSFillBands080to120(0x808080, 0, gradient, 1);
    const Stops before = StopsOf(gradient);
    KvPSFillWhite(0, 0, gradient, 1);
    const Stops after = StopsOf(gradient);
    EXPECT_EQ(after.colours, before.colours);
    EXPECT_EQ(after.positions, before.positions);
    KvInterfacePtr<IKvGfxFill> solid = Make(CLSID_KvGfxFillColour);
    // Navy is set first so that the colour read at the end shows whether either gradient callback
    // touched the fill.
    KvPSFillNavy(0, 0, solid, 1);
    KvPSFillGoldGradient(0, 0, solid, 1);
    KvPSFillBands080to120(0x808080, 0, solid, 1);
    KvInterfacePtr<IKvGfxFillColour> colour;
    solid->QueryInterface(IID_IKvGfxFillColour, &colour);
    EXPECT_EQ(colour->GetColour(), 0x800000u);
}

TEST_F(KvPSFillCallbackTest, BandsPerLetterAndTheEvenSpreadBeyondOneBand)
{
    // The three channels differ, so exchanged channels would show in the expected stops.
    const COLORREF main = 0x2080C0;
    struct Case {
        const char* name;
        KvPSLayerFillCallback cb;
        LONG letters;
        std::vector<COLORREF> colours;
        std::vector<LONG> positions;
    } cases[] = {
        {"empty headline: one band", KvPSFillBands080to120, 0, {L(main, 0.8f), L(main, 1.2f)}, {0, 255}},
        {"one letter", KvPSFillBands065to135, 1, {L(main, 0.65f), L(main, 1.35f)}, {0, 255}},
        // Two letters pass {0, 127, 255, 382}: beyond 255, so the fill spreads the stops.
        {"two letters", KvPSFillBands090to120, 2,
         {L(main, 0.9f), L(main, 1.2f), L(main, 0.9f), L(main, 1.2f)}, {0, 85, 170, 255}},
        {"three letters", KvPSFillBands065to135, 3,
         {L(main, 0.65f), L(main, 1.35f), L(main, 0.65f), L(main, 1.35f), L(main, 0.65f), L(main, 1.35f)},
         {0, 51, 102, 153, 204, 255}},
        {"tri bands, two letters", KvPSFillTriBands080to120, 2, {L(main, 0.8f), L(main, 1.2f), main},
         {0, 114, 255}},
        {"metal, one letter", KvPSFillMetalBands, 1,
         {L(main, 0.5f), main, L(main, 1.8f), main, L(main, 0.5f), L(main, 0.7f)}, {0, 102, 153, 191, 230, 255}},
        {"metal per pair, three letters", KvPSFillMetalBandsPerPair, 3,
         {L(main, 0.5f), main, L(main, 1.8f), main, L(main, 0.5f), L(main, 0.7f)}, {0, 102, 153, 191, 230, 255}},
    };
    // The positions are what the fill reports, not always what was passed. Stops spread evenly lie
    // at 255 x i / (count - 1): four stops are 85 apart, six are 51 apart. Lists that already end
    // at 255, such as the metal one, keep their uneven spacing.
    for (const Case& c : cases) {
        Stops s = Run(c.cb, main, c.letters);
        EXPECT_EQ(s.colours, c.colours) << c.name;
        EXPECT_EQ(s.positions, c.positions) << c.name;
    }
    // The two kinds that share bands between letters round differently. Three letters already
    // bring the tri bands to a second band of three stops, while the metal per pair still has one
    // band of six and reaches twelve stops only at four letters.
    EXPECT_EQ(Run(KvPSFillTriBands080to120, main, 3).colours.size(), 6u);
    EXPECT_EQ(Run(KvPSFillMetalBandsPerPair, main, 4).colours.size(), 12u);
}

TEST_F(KvPSFillCallbackTest, RampsAreFixedOrFollowTheMainColourOnly)
{
    Stops gold = Run(KvPSFillGoldGradient, 0x0000FF, 2);
    EXPECT_EQ(gold.colours, (std::vector<COLORREF>{0x000000, 0x00C2FE, 0xFFFFFF, 0x00BEFE, 0x000000, 0x00617F}));
    // The last stop stays at 253: a list that ends short of 255 is not stretched to it.
    EXPECT_EQ(gold.positions, (std::vector<LONG>{0, 94, 149, 186, 231, 253}));
    Stops narrow = Run(KvPSFillStripesNarrow, 0, 1);
    // An ASSERT, because the lines below index stops 20 and 21 and must not run on a shorter list.
    ASSERT_EQ(narrow.colours.size(), 22u);
    EXPECT_EQ(narrow.positions[20], 232);
    EXPECT_EQ(narrow.colours[21], 0xFFFFFFu);
    // Unlike the gold ramp, each of these five stops is the main colour at another lightness.
    Stops aged = Run(KvPSFillAgedGradient, 0x406080, 1);
    EXPECT_EQ(aged.colours, (std::vector<COLORREF>{L(0x406080, 1.2f), L(0x406080, 0.8f), L(0x406080, 1.1f),
                                                   L(0x406080, 0.6f), L(0x406080, 1.3f)}));
    // Gold bands whatever the main colour; the other colour never matters.
    Stops a = Run(KvPSFillGoldMetalBands, 0x112233, 2, 0x000000);
    // Both the main and the other colour differ from the run above, so equal stops rule out an
    // influence of either.
    Stops b = Run(KvPSFillGoldMetalBands, 0xFFEEDD, 2, 0xFFFFFF);
    EXPECT_EQ(a.colours, b.colours);
    EXPECT_EQ(a.colours[1], 0x00C2FEu);
    // Here the main colour is kept and only the other one changes, since these bands do follow the
    // main colour.
    EXPECT_EQ(Run(KvPSFillBands080to120, 0x406080, 2, 1).colours, Run(KvPSFillBands080to120, 0x406080, 2, 2).colours);
    EXPECT_EQ(KvPSFillShadeRampWide, &KvPSFillBands065to135);
}
