// The layer recipe: defaults, extent, setters that override one another, the float table, the
// copy that shares no drawing object, and the effect that owns and copies descriptors.
#include <gtest/gtest.h>

#include "KvApp/KvStandaloneApp.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"
#include "plugin/headline/KvPSTextEffect.h"

namespace {

// Starts an app and adds the graphics library before each test body runs, because the copy test
// creates a colour fill through `app.CreateInstance`.
struct KvPSLayerDescriptorTest : ::testing::Test {
    KvPSLayerDescriptorTest() : app(true) { app.AddLibrary(GetGfxLibraryEntryPoint()); }
    KvStandaloneApp app;
};

}  // namespace

TEST_F(KvPSLayerDescriptorTest, FreshDescriptorDrawsNothingButTheFirstColour)
{
    KvPSLayerDescriptor d;
    EXPECT_EQ(d.GetExtent(), 0.0f);
    EXPECT_EQ(d.GetPen(), nullptr);
    EXPECT_EQ(d.GetBrush(), nullptr);
    // The first colour counts as used until `SetUsesColour1(false)` is called, so a layer that
    // ignores it has to say so, as both layers of the effect test do.
    EXPECT_TRUE(d.UsesColour1());
    EXPECT_FALSE(d.UsesColour2());
    EXPECT_FALSE(d.UsesCustomImage());
    EXPECT_EQ(d.GetOpacity(), 255);
    EXPECT_EQ(d.GetGlowStrength(), 255);
    EXPECT_TRUE(d.GetBounds().IsEmpty());
}

TEST_F(KvPSLayerDescriptorTest, ExtentIsHalfThePenPlusGlowPlusAnOffsetPensParameter)
{
    KvPSLayerDescriptor d;
    d.SetWidth(6.0f);
    d.SetGlow(3, 2, 255);
    // Half the width, 6 / 2 = 3, plus both glow arguments, 3 + 2, gives 8; the strength of 255
    // adds nothing.
    EXPECT_EQ(d.GetExtent(), 8.0f);
    d.SetPenStyle(KvPenKindOffset, 4.0f);
    // The offset pen's parameter is added whole, not halved: 8 + 4 = 12.
    EXPECT_EQ(d.GetExtent(), 12.0f);
    d.SetPenStyle(KvPenKindRoundNib, 4.0f);  // only the offset kind reaches further
    EXPECT_EQ(d.GetExtent(), 8.0f);
}

TEST_F(KvPSLayerDescriptorTest, StyleNameOverridesAnEarlierKind)
{
    KvPSLayerDescriptor d;
    d.SetPenStyle(KvPenKindRoundNib, 2.5f);
    // Choosing a style by name replaces the kind and also resets the parameter, so the 2.5 set
    // before must not survive.
    d.SetPenStyleName("Stitches");
    EXPECT_EQ(d.GetPenKind(), KvPenKindNamed);
    EXPECT_EQ(d.GetPenParameter(), 0.0f);
    EXPECT_STREQ(d.GetPenStyleName(), "Stitches");
}

TEST_F(KvPSLayerDescriptorTest, CustomImageByTextureOrBlend)
{
    KvPSLayerDescriptor texture, blend, other;
    texture.SetTexture(KvPSCustomImageId, false, 10);
    blend.SetBlend(KvPSCustomImageId, true, false);
    // Having a texture and a blend is not enough: only the id `KvPSCustomImageId` marks the custom
    // image, and these two ids differ from it.
    other.SetTexture(1017, false, 10);
    other.SetBlend(1015, false, false);
    EXPECT_TRUE(texture.UsesCustomImage());
    EXPECT_TRUE(blend.UsesCustomImage());
    EXPECT_FALSE(other.UsesCustomImage());
}

TEST_F(KvPSLayerDescriptorTest, FloatTableWrapsAndAbsentTableGivesZero)
{
    KvPSLayerDescriptor d;
    EXPECT_FALSE(d.HasFloatArray());
    EXPECT_EQ(d.GetFloat(7), 0.0f);
    float table[3] = {0.25f, 0.5f, 0.75f};
    d.SetFloatArray(table, 3);
    EXPECT_TRUE(d.HasFloatArray());
    // The index wraps by the count: 7 % 3 = 1, so the second entry, 0.5, is read.
    EXPECT_EQ(d.GetFloat(7), 0.5f);
    // A table with a count of 0 is no table (no division by zero).
    d.SetFloatArray(table, 0);
    EXPECT_EQ(d.GetFloat(7), 0.0f);
}

TEST_F(KvPSLayerDescriptorTest, CopySharesNoDrawingObject)
{
    KvPSLayerDescriptor d;
    d.SetWidth(3.0f);
    d.SetFilled(true);
    d.SetFillCallback(KvPSFillWhite);
    d.SetLetterCallback(KvPSLetterOffset1);
    d.SetGlow(2, 1, 128);
    d.SetOpacity(100);
    d.SetHueShift(30);
    KvInterfacePtr<IKvGfxFill> fill;
    ASSERT_TRUE(app.CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFill, &fill));
    d.SetFill(fill);
    // `BuildFill` returns the very object given to `SetFill`, not a new one, which is why a copy
    // needs a fill of its own.
    ASSERT_EQ(d.BuildFill(0x0000FF, 0, 1), fill.Get());
    // The caller owns the clone and deletes it at the end.
    KvPSLayerDescriptor* c = d.Clone();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetFillCallback(), &KvPSFillWhite);
    ASSERT_TRUE(c->GetFill());
    EXPECT_NE(c->GetFill().Get(), fill.Get());
    EXPECT_EQ(c->GetLetterCallback(), &KvPSLetterOffset1);
    EXPECT_EQ(c->GetGlowStrength(), 128);
    EXPECT_EQ(c->GetOpacity(), 100);
    EXPECT_EQ(c->GetHueShift(), 30);
    EXPECT_TRUE(c->IsFilled());
    ASSERT_NE(c->GetBrush(), nullptr);
    EXPECT_NE(c->GetBrush(), d.GetBrush());
    // Checked for null first, since a null pen would also pass the inequality below and is
    // dereferenced after it.
    ASSERT_NE(c->GetPen(), nullptr);
    EXPECT_NE(c->GetPen(), d.GetPen());
    // The copied pen has to paint with the copy's own brush; a pen still pointing at the
    // original's brush would tie the two descriptors together.
    EXPECT_EQ(c->GetPen()->fill.Get(), c->GetBrush());
    delete c;
}

TEST_F(KvPSLayerDescriptorTest, FillWithCallbackButNoFillIsNull)
{
    KvPSLayerDescriptor d;
    // A callback only colours a fill that exists, so without `SetFill` the result is null and
    // callers have to expect that.
    d.SetFillCallback(KvPSFillWhite);
    EXPECT_EQ(d.BuildFill(0x0000FF, 0x00FF00, 3), nullptr);
}

TEST_F(KvPSLayerDescriptorTest, EffectCopiesArePlainEffectsWithTheirOwnDescriptors)
{
    // An effect's answers come from its descriptors: with none, even the first colour, on by
    // default in a descriptor, is unused.
    KvPSTextEffect empty;
    EXPECT_FALSE(empty.UsesPrimaryColour());
    EXPECT_FALSE(empty.UsesSecondaryColour());
    EXPECT_FALSE(empty.UsesCustomImage());

    struct KvPSTwoLayers : KvPSTextEffect {
        KvPSTwoLayers()
        {
            SetThumbnailId(1136);
            SetDisplayName("TwoLayers");
            // Builds the layers during construction, so the prototype is complete before anything
            // clones it.
            KvPSTwoLayers::Build();
        }
        void Build() override
        {
            KvPSLayerDescriptor* bottom = new KvPSLayerDescriptor;
            bottom->SetUsesColour1(false);
            // The effect takes ownership of the descriptor, and the order of adding is the order
            // of the layers, bottom first.
            AddDescriptor(bottom);
            KvPSLayerDescriptor* top = new KvPSLayerDescriptor;
            top->SetUsesColour1(false);
            top->SetUsesColour2(true);
            // One layer with the custom image, or with the second colour, is enough for the whole
            // effect to report it.
            top->SetBlend(KvPSCustomImageId, false, false);
            AddDescriptor(top);
        }
    } prototype;
    EXPECT_FALSE(prototype.UsesPrimaryColour());
    EXPECT_TRUE(prototype.UsesSecondaryColour());
    EXPECT_TRUE(prototype.UsesCustomImage());

    KvPSTextEffect* copy = prototype.Clone();
    // A second-generation copy, read only after its source is deleted, shows that nothing in it
    // still belongs to that source.
    KvPSTextEffect* copyOfCopy = copy->Clone();
    delete copy;  // the prototype's descriptors are not the copy's
    // The clone is a plain `KvPSTextEffect` without the `Build` override, so its layers can only
    // come from copied descriptors.
    EXPECT_EQ(typeid(*copyOfCopy), typeid(KvPSTextEffect));
    EXPECT_STREQ(copyOfCopy->GetDisplayName(), "TwoLayers");
    EXPECT_EQ(copyOfCopy->GetThumbnailId(), 1136);
    ASSERT_EQ(copyOfCopy->GetDescriptorCount(), 2);
    KvPosition pos = copyOfCopy->GetHeadPosition();
    // `GetNext` returns the descriptor at `pos` and advances `pos`, so the two calls yield bottom,
    // then top.
    KvPSLayerDescriptor* bottom = copyOfCopy->GetNext(pos);
    KvPSLayerDescriptor* top = copyOfCopy->GetNext(pos);
    EXPECT_FALSE(bottom->UsesColour2());
    EXPECT_EQ(top->GetBlendId(), KvPSCustomImageId);
    KvPosition original = prototype.GetHeadPosition();
    EXPECT_NE(prototype.GetNext(original), bottom);
    delete copyOfCopy;
    EXPECT_EQ(prototype.GetDescriptorCount(), 2);

    // The clone must carry the same random values rather than draw new ones, hence the exact
    // comparison; each value lies within 0 to 1, both ends allowed.
    prototype.SetRandomCount(4);
    KvPSTextEffect* withTable = prototype.Clone();
    ASSERT_EQ(withTable->GetRandomCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(withTable->GetRandomValues()[i], prototype.GetRandomValues()[i]);
        EXPECT_GE(withTable->GetRandomValues()[i], 0.0f);
        EXPECT_LE(withTable->GetRandomValues()[i], 1.0f);
    }
    delete withTable;
}
