// One layer: its bounds and surface at a scale, what makes it render again, its letter callbacks,
// and how brush and pen cut the letters out; and the five descriptor kinds.
#include <gtest/gtest.h>

#include "KvPSTestRegistry.h"

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvText/KvDrawLibrary.h"
#include "KvVector/KvPolygon.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/headline/KvPSLayer.h"
#include "plugin/headline/KvPSLayerDescriptorKinds.h"

namespace {

// Gives each test an application of its own with the drawing libraries registered. A test's
// layers, descriptors and fills are locals of its body, so they are gone before the destructor
// shuts the application down.
struct KvPSLayerTest : ::testing::Test {
    KvPSLayerTest() : app(true)
    {
        KvPSRegisterDrawingLibraries(app);
    }
    ~KvPSLayerTest() override { app.Shutdown(); }

    static KvInterfacePtr<KvPSTransformedPolygonGroup> Box(const KvFloatRect& r) { return KvPSBoxHeadline(r); }
    // Reads one alpha byte through the surface's draw target. The coordinates are the surface's
    // own, whose rectangle may start below zero: for a box from -20 to 20, (0, 0) is the middle of
    // the letter. The point must lie inside the rectangle.
    static BYTE AlphaAt(IKvGfxSurface* s, LONG x, LONG y)
    {
        KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(s), *s->GetRect(), KvGfxAccess::ReadOnly);
        return *lock.Get()->GetPixelAddress(x, y);
    }

    KvStandaloneApp app;
};

// The letter callback is a plain function with no argument for a test's own data, so the count has
// to be global. Tests set it to 0 before they count, since it outlives each of them.
int g_letterCalls = 0;
void KvPSCountLetters(IKvPSPolygon*, DWORD, DWORD, const KvFloatRect*, KvPSLayerDescriptor*)
{
    ++g_letterCalls;
}

}  // namespace

// A pen stands half its width outside the outline: width 4 adds 2 on each side, so left goes from
// -10.7 to -12.7 and bottom from 5 to 7. GetBounds answers before any Render.
TEST_F(KvPSLayerTest, BoundsTakeTheExtentAndTheSurfaceCoversThemInWholePixels)
{
    KvPSLayerDescriptor pen;
    pen.SetWidth(4.0f);
    KvPSLayer layer;
    layer.SetSource(Box(KvFloatRect(-10.7f, -5, 10.7f, 5)));
    layer.SetDescriptor(&pen);
    KvFloatRect b;
    layer.GetBounds(b);
    EXPECT_FLOAT_EQ(b.left, -12.7f);
    EXPECT_FLOAT_EQ(b.bottom, 7.0f);

    KvPSLayerDescriptor plain;
    layer.SetDescriptor(&plain);  // the old extent comes off again
    layer.GetBounds(b);
    EXPECT_FLOAT_EQ(b.left, -10.7f);
    layer.SetScale(1.0f, 1.0f);
    layer.Render();
    ASSERT_NE(layer.GetSurface(), nullptr);
    // -10.7 - 0.499 rounds to -11; the drawing moves by what is left, about 0.3.
    EXPECT_EQ(layer.GetSurface()->GetRect()->left, -11);
    EXPECT_NEAR(layer.GetOffsetX(), 0.3f, 1e-3f);
    EXPECT_EQ(layer.GetSurface()->GetRect()->right, 11);

    EXPECT_EQ(layer.GetFailure(), KvPSLayer::Failure::None);

    // Bounds that cover no whole pixel give no surface, and there was nothing to draw.
    layer.SetScale(0.0f, 0.0f);
    layer.Render();
    EXPECT_EQ(layer.GetSurface(), nullptr);
    EXPECT_EQ(layer.GetFailure(), KvPSLayer::Failure::None);
    // Nor does a scale that would make it larger than any image: that one is a failure, which
    // the owner tells rather than showing the effect without the layer.
    layer.SetScale(1e30f, 1.0f);
    // A width of 21.4 times 1e30 is about 2.1e31, finite as a float but far beyond a LONG, so the
    // size has to be judged before it is turned into whole pixels.
    layer.Render();
    EXPECT_EQ(layer.GetSurface(), nullptr);
    EXPECT_EQ(layer.GetFailure(), KvPSLayer::Failure::TooLarge);
    EXPECT_GT(layer.GetFailedBounds().Width(), 65536.0f);
    // A failure does not stick: the next Render that succeeds sets it back to None.
    layer.SetScale(1.0f, 1.0f);
    layer.Render();
    EXPECT_EQ(layer.GetFailure(), KvPSLayer::Failure::None);
}

TEST_F(KvPSLayerTest, OnlyChangedInputsRenderAndCallbacksRunOncePerCopy)
{
    KvPSLayerDescriptor d;
    d.SetFilled(true);
    d.SetLetterCallback(KvPSCountLetters);
    KvPSLayer layer;
    g_letterCalls = 0;
    layer.SetSource(Box(KvFloatRect(-10, -5, 10, 5)));
    layer.SetDescriptor(&d);
    layer.Render();
    // The box is a single letter, so one copy of the source means one call.
    EXPECT_EQ(g_letterCalls, 1);
    IKvGfxSurface* surface = layer.GetSurface();
    // No scale was set before this, so the test also relies on a new layer starting at 1.0 in both
    // directions.
    layer.SetScale(1.0f, 1.0f);  // the same scale: nothing to do
    EXPECT_TRUE(layer.IsRendered());
    layer.SetSecondaryColour(0x123456);  // repaints, keeps the surface
    EXPECT_FALSE(layer.IsRendered());
    layer.Render();
    EXPECT_EQ(layer.GetSurface(), surface);
    // A repaint reuses the copy the callback has already worked on. Calling it again there would
    // add up the changes of a callback that moves or turns letters.
    EXPECT_EQ(g_letterCalls, 1);
    layer.SetSource(Box(KvFloatRect(-12, -5, 12, 5)));
    layer.Render();
    EXPECT_EQ(g_letterCalls, 2);
}

// The box ends at x = 20 and a pen of 4 covers 18 to 22. So (0, 0) lies under the brush alone,
// (19, 0) under both and (21, 0) under the pen alone. With both set, only the inner half of the
// stroke, 18 to 20, is left.
TEST_F(KvPSLayerTest, BrushAndPenTogetherKeepOnlyWhatBothCover)
{
    struct Case {
        bool filled;
        float pen;
        BYTE centre, innerEdge, outerEdge;  // at (0, 0), (19, 0) and (21, 0)
    } cases[] = {
        {true, 0.0f, 255, 255, 0},
        {false, 4.0f, 0, 255, 255},
        {true, 4.0f, 0, 255, 0},
    };
    for (const Case& c : cases) {
        KvPSLayerDescriptor d;
        d.SetFilled(c.filled);
        d.SetWidth(c.pen);
        KvPSLayer layer;
        layer.SetSource(Box(KvFloatRect(-20, -10, 20, 10)));
        layer.SetDescriptor(&d);
        layer.Render();
        IKvGfxSurface* s = layer.GetSurface();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(AlphaAt(s, 0, 0), c.centre) << c.filled << " " << c.pen;
        EXPECT_EQ(AlphaAt(s, 19, 0), c.innerEdge) << c.filled << " " << c.pen;
        // Without a pen the surface ends at the letter's edge.
        if (s->GetRect()->right > 21) {
            EXPECT_EQ(AlphaAt(s, 21, 0), c.outerEdge) << c.filled << " " << c.pen;
        }
    }
}

TEST_F(KvPSLayerTest, KindsFixPenBrushAndCallbacksInCode)
{
    KvPSLayerDescriptorColourFill fill;
    fill.SetWidth(5.0f);
    fill.SetFilled(false);
    // This kind accepts the base's setters, but width, filled flag and callback have no effect on
    // it: it keeps a brush, has no pen and does not call back.
    fill.SetLetterCallback(KvPSCountLetters);
    EXPECT_EQ(fill.GetPen(), nullptr);
    EXPECT_NE(fill.GetBrush(), nullptr);
    g_letterCalls = 0;
    fill.CallLetterCallback(nullptr, 0, 1, nullptr);
    EXPECT_EQ(g_letterCalls, 0);

    KvPSLayerDescriptorColourPen pen;
    pen.SetGlow(3, 2, 255);
    EXPECT_EQ(pen.GetBrush(), nullptr);
    // Half of the kind's starting width of 1; the glow set above adds nothing.
    EXPECT_EQ(pen.GetExtent(), 0.5f);
    ASSERT_NE(pen.GetPen(), nullptr);
    EXPECT_EQ(pen.GetPen()->width, 1.0f);
    // The extent follows the new width at once, 6 / 2 = 3, but the pen was already built by the
    // first GetPen and keeps width 1. A width meant for the pen must be set before that call.
    pen.SetWidth(6.0f);
    EXPECT_EQ(pen.GetExtent(), 3.0f);
    EXPECT_EQ(pen.GetPen()->width, 1.0f);  // built once
    EXPECT_EQ(pen.GetPenWidth(), 0.0f);    // the base's own width stays untouched

    // Works only for fills of a single colour: the query result is used without a check, so a fill
    // lacking that interface would crash the test.
    auto colourOf = [](IKvGfxFill* f) {
        KvInterfacePtr<IKvGfxFillColour> c;
        f->QueryInterface(IID_IKvGfxFillColour, &c);
        return c->GetColour();
    };
    KvPSLayerDescriptorPrimaryColourPen primary;
    EXPECT_EQ(colourOf(primary.BuildColourFill(0x123456, 0)), 0x123456u);  // factors 0.0: unchanged
    // 0x80 is 128, and 128 * 1.5 = 192 = 0xC0. The kind keeps this factor itself; if the base
    // applied it as well, 288 would run past 255.
    primary.SetLightnessFactor(1.5f);
    EXPECT_EQ(colourOf(primary.BuildColourFill(0x808080, 0)), 0xC0C0C0u);
    EXPECT_EQ(primary.GetLightnessFactor(), 0.0f);  // the base's adjustment stays off
    g_letterCalls = 0;
    primary.SetLetterCallback(KvPSCountLetters);
    // Unlike the colour fill above, this kind does pass the call on. The null arguments are fine
    // because the counting callback reads none of them.
    primary.CallLetterCallback(nullptr, 0, 1, nullptr);
    EXPECT_EQ(g_letterCalls, 1);

    KvPSLayerDescriptorColourFillGradient gradient;
    IKvGfxFill* g1 = gradient.BuildColourFill(0x0000FF, 0x00FF00);
    ASSERT_NE(g1, nullptr);
    // Asking again with the same colours returns the same fill object, not a second one.
    EXPECT_EQ(gradient.BuildColourFill(0x0000FF, 0x00FF00), g1);
    KvInterfacePtr<IKvGfxFillGraduated> g;
    g1->QueryInterface(IID_IKvGfxFillGraduated, &g);
    EXPECT_EQ(g->GetShape(), 0);
    EXPECT_EQ(g->GetAngle(), 0);
    COLORREF* stops = nullptr;
    LONG n = 0;
    g->GetColours(&stops, &n);
    // Stops the test here on a wrong count, since the next lines index both stops. The primary
    // colour comes first, the secondary last.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(stops[0], 0x0000FFu);
    EXPECT_EQ(stops[1], 0x00FF00u);

    KvPSLayerDescriptorColourTexture texture;
    texture.SetPatternId(4999);
    // A pattern that cannot be loaded gives a null fill, so whoever builds one has to allow for
    // null.
    EXPECT_EQ(texture.BuildPatternFill(), nullptr);
}

TEST_F(KvPSLayerTest, KindsCloneAsTheirOwnKind)
{
    KvPSLayerDescriptorColourFillGradient gradient;
    gradient.SetGradientShape(2);
    gradient.SetGradientAngle(45);
    KvPSLayerDescriptorPrimaryColourPen primary;
    primary.SetWidth(3.0f);
    primary.SetHueShift(90);
    KvPSLayerDescriptorColourTexture texture;
    texture.SetPatternId(1321);
    texture.SetPatternStretch(true);
    KvPSLayerDescriptor* base[] = {&gradient, &primary, &texture};
    for (KvPSLayerDescriptor* d : base) {
        KvPSLayerDescriptor* c = d->Clone();
        ASSERT_NE(c, nullptr);
        // Both sides are dereferenced so that typeid sees the dynamic type. A kind that inherited
        // its parent's Clone would come back as the parent and fail here.
        EXPECT_EQ(typeid(*c), typeid(*d));
        delete c;  // through the base: the kind's destructor runs
    }
    std::unique_ptr<KvPSLayerDescriptor> g(gradient.Clone());
    auto* gc = dynamic_cast<KvPSLayerDescriptorColourFillGradient*>(g.get());
    EXPECT_EQ(gc->GetGradientShape(), 2);
    EXPECT_EQ(gc->GetGradientAngle(), 45);
    std::unique_ptr<KvPSLayerDescriptor> p(primary.Clone());
    // 3 / 2 = 1.5 comes from the width the kind holds itself, which a clone copying only the
    // base's fields would lose.
    EXPECT_EQ(p->GetExtent(), 1.5f);
    std::unique_ptr<KvPSLayerDescriptor> t(texture.Clone());
    EXPECT_EQ(dynamic_cast<KvPSLayerDescriptorColourTexture*>(t.get())->GetPatternId(), 1321);
}
