// The marble and custom-image effects: every recipe layer by layer, the colours and custom image
// the dialog offers for each, and the bevel whose rim lies on top.
#include <gtest/gtest.h>

#include "KvTextEffectTestSupport.h"
#include "plugin/effects/KvTextEffectsMarble.h"

namespace {

// The layer shapes over texture t, as the descriptor reports them.
std::string TexturedFace(int t) { return "filled texture " + std::to_string(t) + " tile 10"; }
// TexturedRim(1018) gives "pen 6 texture 1018 tile 10". These helpers build the expected text
// piece by piece, so a change in the descriptor's notation has to be repeated here, spaces and
// word order included.
std::string TexturedRim(int t) { return "pen 6 texture " + std::to_string(t) + " tile 10"; }
// The face runs its gradient at 135 degrees and the rims below run theirs at 315, the opposite
// direction. That contrast is what sets rim and face apart in a bevel.
std::string GraduatedFace(int t)
{
    return "filled gradient 135 cb Bands065to135 texture " + std::to_string(t) + " tile 10";
}
std::string BevelRim(int t) { return "pen 6 gradient 315 cb Bands030to150 texture " + std::to_string(t) + " tile 10"; }
// Differs from BevelRim only in its callback, Bands050to150 instead of Bands030to150, so a recipe
// that takes the wrong rim shows up as a single differing word.
std::string EdgeRim(int t) { return "pen 6 gradient 315 cb Bands050to150 texture " + std::to_string(t) + " tile 10"; }
// Names neither a texture nor a colour change, unlike the other rims, and so the gilded rows below
// expect no second colour.
const std::string kGildedRim = "pen 2.25 gradient 315 cb GoldMetalBands";
// The "swapped -c1 +c2" ending marks a layer drawn in colour 2. A row's colour2 flag is true
// exactly when one of the three kSecondColour strings is among its layers.
const std::string kSecondColourRim = "pen 3 swapped -c1 +c2";
const std::string kSecondColourFace = "filled swapped -c1 +c2";
const std::string kSecondColourWideRim = "pen 6 swapped -c1 +c2";
// Uses the same id, 1016, as the textured custom rows, but as a blend pattern instead of a
// texture.
const std::string kBlendFace = "filled blend 1016 tile";
const std::string kBlendRim = "pen 6 blend 1016 tile";

// One row per effect. The layers are listed bottom first, so their order is part of what is
// checked.
struct Case {
    KvPSTextEffect* (*create)();
    const char* name;
    LONG thumbnail;
    std::vector<std::string> layers;
    bool colour2;
};

}  // namespace

TEST(KvTextEffectsMarble, RecipesLayerByLayer)
{
    // Declared before the loop so that it exists when the first creator runs and outlives each
    // effect, which is destroyed at the end of its own pass.
    KvEffectTestApp env;
    // The Marble rows build their layers with the first id and the CustomTexture rows with the
    // second.
    const int m = 1018, u = 1016;
    // Mind the layer order of the bevels: MarbleBevel and both gilded effects put the rim beneath
    // the face, while CustomTextureBevel has the face first and the rim on top. Bringing the rows
    // into line with each other would change what is expected.
    const Case cases[] = {
        {CreateTextEffectMarbleFlat, "MarbleFlat", 1021, {TexturedFace(m)}, false},
        {CreateTextEffectMarbleFlatOutline, "MarbleFlatOutline", 1021, {TexturedFace(m), kSecondColourRim}, true},
        {CreateTextEffectMarbleOutline, "MarbleOutline", 1021, {TexturedRim(m)}, false},
        {CreateTextEffectMarbleGradient, "MarbleGradient", 1021, {GraduatedFace(m)}, false},
        {CreateTextEffectMarbleGradientOutline, "MarbleGradientOutline", 1021, {GraduatedFace(m), kSecondColourRim},
         true},
        {CreateTextEffectMarbleBevel, "MarbleBevel", 1021, {BevelRim(m), GraduatedFace(m)}, false},
        {CreateTextEffectMarbleBevelledEdge, "MarbleBevelledEdge", 1021, {TexturedFace(m), EdgeRim(m)}, false},
        {CreateTextEffectMarbleBevelledGilded, "MarbleBevelledGilded", 1268,
         {BevelRim(m), GraduatedFace(m), kGildedRim}, false},
        {CreateTextEffectCustomTextureFlat, "CustomTextureFlat", 1044, {TexturedFace(u)}, false},
        {CreateTextEffectCustomTextureFlatOutline, "CustomTextureFlatOutline", 1045, {TexturedFace(u), kSecondColourRim},
         true},
        {CreateTextEffectCustomTextureOutline, "CustomTextureOutline", 1038, {TexturedRim(u)}, false},
        {CreateTextEffectCustomTextureBevel, "CustomTextureBevel", 1043, {GraduatedFace(u), BevelRim(u)}, false},
        {CreateTextEffectCustomTextureBevelledEdge, "CustomTextureBevelledEdge", 1462, {TexturedFace(u), EdgeRim(u)},
         false},
        {CreateTextEffectCustomTextureBevelledGilded, "CustomTextureBevelledGilded", 1463,
         {BevelRim(u), GraduatedFace(u), kGildedRim}, false},
        {CreateTextEffectCustomTextureGradient, "CustomTextureGradient", 1460, {GraduatedFace(u)}, false},
        {CreateTextEffectCustomTextureGradientOutline, "CustomTextureGradientOutline", 1461,
         {GraduatedFace(u), kSecondColourRim}, true},
        {CreateTextEffectCustomBlendFlat, "CustomBlendFlat", 1040, {kBlendFace}, false},
        {CreateTextEffectCustomBlendFlatOutline, "CustomBlendFlatOutline", 1041, {kBlendFace, kSecondColourRim}, true},
        {CreateTextEffectCustomBlendOutline, "CustomBlendOutline", 1042, {kBlendRim}, false},
        {CreateTextEffectCustomBlendFlatDuo, "CustomBlendFlatDuo", 1048, {kSecondColourFace, kBlendFace}, true},
        {CreateTextEffectCustomBlendFlatOutlineDuo, "CustomBlendFlatOutlineDuo", 1049,
         {kSecondColourFace, kBlendFace, kSecondColourRim}, true},
        {CreateTextEffectCustomBlendOutlineDuo, "CustomBlendOutlineDuo", 1046, {kSecondColourWideRim, kBlendRim}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KvEffectPtr effect(c.create());
        KvExpectEffect(effect.get(), c.name, c.thumbnail, c.layers);
        // Without an effect the checks below would dereference null. Moving on to the next row,
        // instead of ending the test, lets the remaining recipes still be checked.
        if (!effect)
            continue;
        // The gilded rim still counts as using colour 1; the custom-image controls show for
        // exactly the Custom effects.
        EXPECT_TRUE(effect->UsesPrimaryColour());
        EXPECT_EQ(effect->UsesSecondaryColour(), c.colour2);
        // The prefix covers both the CustomTexture and the CustomBlend rows. The name is wrapped
        // in a std::string because a plain char pointer has no starts_with.
        EXPECT_EQ(effect->UsesCustomImage(), std::string(c.name).starts_with("Custom"));
    }
}
