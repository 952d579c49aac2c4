// Text transforms: sizes and resolution, the matrix from the settings, engine types.
#include <cmath>

#include "KvTextTestSupport.h"
#include "KvText/KvTextTransform.h"

namespace {

// The holder h is declared before t because t's initializer calls h.text(). The destructor body
// releases t while h is still alive.
struct TransformFixture {
    TransformFixture() : t(new KvTextTransform(h.text(), -1, 2048, 72)) {}
    ~TransformFixture() { t->Release(); }
    KvDrawHolder h;
    KvTextTransform* t;
};

}  // namespace

TEST(KvTextTransform, SizeResolutionAndTheMatrixFromScaleShearAndSlant)
{
    TransformFixture f;
    KvTextTransform* t = f.t;
    const float twelve = 12;
    t->SetSize(twelve);
    EXPECT_FLOAT_EQ(t->GetSize(), 12);
    const SHORT dpi = 144;
    // MultiplyBySizeScale changes its argument in place, so starting from 1 reads out the scale
    // itself.
    float before = 1;
    t->MultiplyBySizeScale(before);
    t->SetResolution(dpi);
    float after = 1;
    t->MultiplyBySizeScale(after);
    // The resolution goes from 72 to 144, so the scale doubles while the size in points stays 12.
    EXPECT_FLOAT_EQ(after, 2 * before);
    EXPECT_FLOAT_EQ(t->GetSize(), 12);

    const float one = 1, minusOne = -1, slant = 0.2f;
    t->SetScale(one, minusOne);
    t->UpdateMatrix();
    // This pointer is read again after later UpdateMatrix calls, so the test also relies on the
    // matrix being rewritten in place.
    const double* m = t->GetMatrix();
    EXPECT_DOUBLE_EQ(m[0], after);
    EXPECT_DOUBLE_EQ(m[1], 0);
    EXPECT_DOUBLE_EQ(m[2], 0);
    EXPECT_DOUBLE_EQ(m[3], -after);
    t->SetSlant(slant);
    EXPECT_TRUE(t->HasSlant());
    EXPECT_TRUE(t->UpdateMatrix());
    // Nothing changed since the update above, so the second call reports no change.
    EXPECT_FALSE(t->UpdateMatrix());
    // The slant multiplies the vertical scale, which is -after here. The product is taken in
    // double, as one rounded to float would miss the tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_DOUBLE_EQ(m[1], (double)(float)-after * (double)slant);
    t->ClearSlant();
    t->UpdateMatrix();
    EXPECT_DOUBLE_EQ(m[1], 0);
}

TEST(KvTextTransform, TypeValueFromSizeAndItsClearing)
{
    TransformFixture f;
    KvTextTransform* t = f.t;
    // sizeScale 1/32 at 72 dpi and 2048 units per em: 64 points.
    const float points = 64;
    t->SetSize(points);
    t->SetTypeValueFromSize();
    EXPECT_EQ(t->GetTypeValue(), -156);
    EXPECT_EQ(t->GetStepValue(), 22);
    EXPECT_FLOAT_EQ(t->GetAdjustYSetting(), 1);
    EXPECT_FLOAT_EQ(t->GetHeightFactor(), 62.0f / 64);
    EXPECT_TRUE(t->HasNegativeTypeValue());
    // Clearing also resets the step to 0 and the height factor from 62/64 to 1.
    t->ClearNegativeTypeValue();
    EXPECT_EQ(t->GetTypeValue(), 0);
    EXPECT_EQ(t->GetStepValue(), 0);
    EXPECT_FLOAT_EQ(t->GetHeightFactor(), 1);
}

TEST(KvTextTransform, SetTransformSkipsAnUnchangedOuterMatrixAndEqualityIgnoresWidth)
{
    TransformFixture f;
    KvMatrix4x4 m;
    m.SetIdentity();
    *m.GetElement(1) = 0.5f;
    EXPECT_TRUE(f.t->SetTransform(m));
    EXPECT_FALSE(f.t->SetTransform(m));
    ASSERT_NE(f.t->GetCachedTransform(), nullptr);
    EXPECT_FLOAT_EQ(f.t->GetCachedTransform()[1], 0.5f);

    // Only f.t has been given an outer matrix, so the equality below passes over that difference
    // as well as the width.
    KvTextTransform* other = new KvTextTransform(f.h.text(), -1, 2048, 72);
    const float wide = 1.5f;
    other->SetWidthFactor(wide);
    EXPECT_TRUE(f.t->IsEqual(static_cast<IKvUnknown*>(other)));
    const float slant = 0.1f;
    other->SetSlant(slant);
    EXPECT_FALSE(f.t->IsEqual(static_cast<IKvUnknown*>(other)));
    other->Release();
}

TEST(KvTextTransform, UpdateHoldsOneEngineTypeThatMatchesTheMatrix)
{
    KV_REQUIRE_FONT(kDejaVuSans);
    // The fixture is not used here: the font has to be added to the holder before the transform is
    // built with its number.
    KvDrawHolder h;
    const SHORT value = -3, option = 0;
    SHORT font = h.draw->AddFont(value, kDejaVuSans.c_str(), option);
    KvTextTransform* t = new KvTextTransform(h.text(), font, 2048, 96);
    const float points = 72, one = 1, minusOne = -1;
    // 72 points at 96 dpi make 72 * 96 / 72 = 96 pixels per em.
    t->SetSize(points);
    t->SetScale(one, minusOne);
    t->Apply();
    EXPECT_GE(t->GetId(), 0);
    EXPECT_TRUE(t->IsEngineTypeCurrent());
    const SHORT first = t->GetId();
    const float slant = 0.25f;
    t->SetSlant(slant);
    t->Apply();
    // A new id with the count still at one shows that the type was replaced, not kept beside the
    // new one.
    EXPECT_NE(t->GetId(), first);
    EXPECT_EQ(h.draw->GetEngine()->GetTypeCount(), 1u);  // the old type went
    EXPECT_TRUE(t->IsEngineTypeCurrent());
    // The advance of H at 96 outline units per em.
    EXPECT_EQ(t->GetCharAdvance('H', nullptr), 1540);
    KvRect box;
    EXPECT_EQ(t->GetCharBox('H', box), 1540);
    EXPECT_EQ(box.bottom, 1493);
    // Released by hand while h is still alive, so that the engine can be asked whether the last
    // type went with its transform.
    t->Release();
    EXPECT_EQ(h.draw->GetEngine()->GetTypeCount(), 0u);
}
