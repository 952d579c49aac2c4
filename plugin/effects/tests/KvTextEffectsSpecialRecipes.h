// The chrome, sketch, fire, glow, metal, print and band recipes as their tables give them, layer
// by layer in one line each, and the reading of a built descriptor into the same words.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "plugin/effects/KvTextEffectsSpecial.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"

namespace special_a_test {

// Turns a built text effect into one line of words per layer, and holds the lines expected of each
// effect, so that tests can compare the two as vectors of strings. DescribeAll walks the effect's
// descriptors from the head and passes each to Describe, which finds the names of callbacks by
// their addresses through NameOf. Recipes holds the expected lines in the same format. A change to
// a word, a space or the order of the parts in Describe therefore needs the same change in the
// rows of Recipes.
struct Named {
    const void* function;
    const char* name;
};

// Addresses are held as const void* so that one struct and one lookup serve both fill and letter
// callbacks. A fill callback that is absent from this table is described as "?", which no row of
// Recipes contains, so a new callback needs its entry here before a recipe can name it.
inline const Named kFillNames[] = {
    {(const void*)KvPSFillWhite, "White"},           {(const void*)KvPSFillBlack, "Black"},
    {(const void*)KvPSFillGrey, "Grey"},             {(const void*)KvPSFillYellow, "Yellow"},
    {(const void*)KvPSFillOrange, "Orange"},         {(const void*)KvPSFillGreen, "Green"},
    {(const void*)KvPSFillNavy, "Navy"},             {(const void*)KvPSFillRed, "Red"},
    {(const void*)KvPSFillLightGreen, "LightGreen"}, {(const void*)KvPSFillLightBlue, "LightBlue"},
    {(const void*)KvPSFillShadeRamp, "ShadeRamp"},   {(const void*)KvPSFillGoldEdge, "GoldEdge"},
    {(const void*)KvPSFillGoldRamp, "GoldRamp"},     {(const void*)KvPSFillSteelRamp, "SteelRamp"},
    {(const void*)KvPSFillBrassRamp, "BrassRamp"},   {(const void*)KvPSFillChromeRamp, "ChromeRamp"},
    {(const void*)KvPSFillDarkWoodRamp, "DarkWoodRamp"}, {(const void*)KvPSFillLightWoodRamp, "LightWoodRamp"},
    {(const void*)KvPSFillCrystalRamp, "CrystalRamp"},
};

// These names follow the word "letters" in a description, as in "letters RiseGrow". They are
// looked up apart from the fill names, so a letter callback put in the other table would still
// read "?".
inline const Named kLetterNames[] = {
    {(const void*)KvPSLetterShift2, "Shift2"},         {(const void*)KvPSLetterRiseGrow, "RiseGrow"},
    {(const void*)KvPSLetterDropGrow, "DropGrow"},     {(const void*)KvPSLetterTall110, "Tall110"},
    {(const void*)KvPSLetterTall120, "Tall120"},       {(const void*)KvPSLetterTall130, "Tall130"},
    {(const void*)KvPSLetterItalic, "Italic"},         {(const void*)KvPSLetterShiftBack2, "ShiftBack2"},
    {(const void*)KvPSLetterNudgeRight, "NudgeRight"},
};

// Takes the table by reference so that its length N is deduced and the loop covers the whole
// array. The first entry with the same address wins. A null address equals no entry and gives "?"
// too, so a fill object without a callback reads "colour:?".
template <size_t N>
std::string NameOf(const Named (&names)[N], const void* f)
{
    for (const Named& n : names)
        if (n.function == f)
            return n.name;
    return "?";
}

inline std::string Number(double v)
{
    // The %g format drops trailing zeros and keeps six significant digits. A float 0.7 widened to
    // double is slightly off 0.7 but still prints as "0.7", 2.0 prints as "2" and 2.25 stays
    // "2.25". Whole numbers such as 1208 print unchanged, but from a million upwards they would
    // turn into exponent form. The longest %g result for a finite double fits easily in 32
    // characters.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One layer in the tables' own terms: "w2 line colour:Black blend 1208 s uses 1".
inline std::string Describe(KvPSLayerDescriptor& d)
{
    // Parts at their resting value are left out, so a simple layer is just "fill c1 uses 1". A
    // setting that a recipe does not expect adds words to the line and makes the comparison fail.
    std::string s;
    if (d.GetPenWidth() != 0.0f)
        s += "w" + Number(d.GetPenWidth()) + " ";
    // A named pen gives its style, as in Fresnel's "w7.5 style Double line". Another kind that is
    // not plain is written as its number; no row of Recipes has "kind", so such a pen shows up as
    // a mismatch.
    if (d.GetPenKind() == KvPenKindNamed)
        s += std::string("style ") + (const char*)d.GetPenStyleName() + " ";
    else if (d.GetPenKind() != KvPenKindPlain)
        s += "kind " + Number(d.GetPenKind()) + " ";
    s += d.IsFilled() ? "fill " : "line ";
    // This plain pointer takes no reference of its own, so it is good only as long as the
    // descriptor keeps its fill.
    IKvGfxFill* fill = d.GetFill().Get();
    // A layer without a fill object paints a plain colour, and the primary-first flag tells which
    // of the user's two colours that is.
    if (!fill) {
        s += d.IsPrimaryFirst() ? "c1" : "c2";
        // A callback with no fill object has nothing to colour. No recipe contains these words, so
        // a build that leaves such a callback behind fails the comparison.
        if (d.GetFillCallback())
            s += " callback-without-fill";
    } else {
        // The smart pointers let go of the interfaces they receive when this block ends. A
        // reference left over here would upset a count of the fill's references.
        KvInterfacePtr<IKvGfxFillGraduated> gradient;
        KvInterfacePtr<IKvGfxFillColour> colour;
        // The graduated interface is asked for first, then the colour one, and a fill that offers
        // neither becomes "fill?". Shape 0 with angle 135 gives "grad135"; another shape gives
        // "shape?135", which matches no recipe.
        if (fill->QueryInterface(IID_IKvGfxFillGraduated, &gradient))
            s += (gradient->GetShape() == 0 ? "grad" : "shape?") + Number(gradient->GetAngle());
        else if (fill->QueryInterface(IID_IKvGfxFillColour, &colour))
            s += "colour";
        else
            s += "fill?";
        // The callback's name follows the kind of fill, giving "grad315:GoldEdge" or
        // "colour:Black".
        s += ":" + NameOf(kFillNames, (const void*)d.GetFillCallback());
        // With a fill object the line has no c1 or c2 to show the colour order, so the reversed
        // order gets its own word. No recipe expects it.
        if (!d.IsPrimaryFirst())
            s += " swapped";
    }
    // Id 0 means no relief. Otherwise the id, the tiling and the depth follow: "relief 1055 t 10"
    // is texture 1055, tiled, at depth 10, and "s" takes the place of "t" when it is not tiled.
    if (d.GetTextureId())
        s += " relief " + Number(d.GetTextureId()) + (d.GetTextureTile() ? " t " : " s ") +
             Number(d.GetTextureDepth());
    // Blend bitmaps follow the same pattern without a depth, as in "blend 1208 s". The inverted
    // flag is read only when there is a blend bitmap.
    if (d.GetBlendId())
        s += " blend " + Number(d.GetBlendId()) + (d.GetBlendTile() ? " t" : " s") +
             (d.GetBlendInvert() ? " inverted" : "");
    if (d.GetHueShift())
        s += " hue " + Number(d.GetHueShift());
    // A factor of 0 is read as none set and is left out. The rows hold factors from 0.2 to 4, so
    // values above 1 are expected as well.
    if (d.GetLightnessFactor() != 0.0f)
        s += " light " + Number(d.GetLightnessFactor());
    // No recipe lists a saturation, so a factor other than 0 on a layer makes its line differ.
    if (d.GetSaturationFactor() != 0.0f)
        s += " saturation " + Number(d.GetSaturationFactor());
    // The resting state is spread 0, blur 0 and strength 255. If one of the three differs, all
    // three are written: NeonFilled's lowest layer has no spread but a blur of 5, and reads "glow
    // 0,5,255".
    if (d.GetGlowSpread() || d.GetGlowBlur() || d.GetGlowStrength() != 255)
        s += " glow " + Number(d.GetGlowSpread()) + "," + Number(d.GetGlowBlur()) + "," +
             Number(d.GetGlowStrength());
    // 255 is full opacity and stays unwritten. The two lowest layers of Shivers have 64 and 128
    // and read "op 64" and "op 128".
    if (d.GetOpacity() != 255)
        s += " op " + Number(d.GetOpacity());
    if (d.GetLetterCallback())
        s += " letters " + NameOf(kLetterNames, (const void*)d.GetLetterCallback());
    // The colour flags are written for each layer, even when neither is set. They are separate
    // from the colour that is painted: the pen layers of HardChromeLined are black yet read "uses
    // 1", so the flags cannot be worked out from the fill.
    s += d.UsesColour1() ? (d.UsesColour2() ? " uses 1+2" : " uses 1") : (d.UsesColour2() ? " uses 2" : " uses none");
    return s;
}

struct Recipe {
    // Returns a new effect that the caller owns; the tests put it straight into a unique_ptr.
    KvPSTextEffect* (*create)();
    // The name the effect reports, which need not follow its creator's:
    // CreateTextEffectHardChromeLined04 reports "Chrome 6".
    const char* displayName;
    LONG thumbnail;
    std::vector<std::string> layers;  // bottom first
};

// Each effect's layer stack, layer by layer, as the catalogue builds it.
inline const std::vector<Recipe>& Recipes()
{
    // Built on the first call and shared by later ones, so callers may keep references to the rows
    // while the tests run. The order of the rows is also the order in which the tests visit the
    // effects.
    static const std::vector<Recipe> recipes = {
        // Chrome.
        {CreateTextEffectSoftChrome, "SoftChrome", 1205,
         {"fill c1 uses 1", "fill colour:White blend 1204 s uses none"}},
        {CreateTextEffectHardChrome, "HardChrome", 1207,
         {"fill c1 uses 1", "fill colour:White blend 1204 s uses none", "fill colour:Black blend 1206 s uses none"}},
        {CreateTextEffectChrome4, "Chrome 4", 1419,
         {"fill grad135:ShadeRamp uses 1", "fill colour:White blend 1309 s uses none"}},
        {CreateTextEffectChrome4Gold, "Chrome 4 Gold", 1420,
         {"fill grad315:GoldEdge uses none", "fill grad135:GoldRamp blend 1309 s uses none"}},
        {CreateTextEffectChrome5, "Chrome 5", 1421,
         {"fill c1 uses 1", "fill colour:White blend 1312 s uses none"}},
        {CreateTextEffectChrome5Steel, "Chrome 5 Steel", 1423,
         {"fill grad135:SteelRamp uses none", "fill grad315:SteelRamp blend 1312 s uses none"}},
        {CreateTextEffectChrome5Brass, "Chrome 5 Brass", 1422,
         {"fill grad149:BrassRamp uses none", "fill grad315:BrassRamp blend 1312 s uses none"}},
        {CreateTextEffectBrushedChrome, "BrushedChrome", 1238,
         {"w3 line grad135:ChromeRamp relief 1055 t 10 light 0.7 uses none",
          "fill grad180:ChromeRamp relief 1055 t 10 uses none"}},
        {CreateTextEffectBrushedChromeGold, "BrightGold", 1418,
         {"fill grad135:GoldEdge relief 1055 t 10 glow 2,0,255 uses none",
          "fill grad20:GoldRamp relief 1055 t 10 blend 1309 s light 0.7 uses none",
          "fill grad20:GoldRamp relief 1309 s 7 light 0.2 op 128 uses none"}},
        // Lined chrome.
        {CreateTextEffectHardChromeLined, "HardChromeLined", 1213,
         {"w2 line colour:Black uses 1", "fill c1 uses 1", "fill colour:White blend 1204 s uses none",
          "fill colour:Black blend 1206 s uses none", "w2 line colour:Black blend 1208 s uses 1"}},
        {CreateTextEffectHardChromeLined04, "Chrome 6", 1425,
         {"w2 line colour:Black uses 1", "fill c1 uses 1", "fill colour:White blend 1318 s uses none",
          "fill colour:Black blend 1316 s uses none", "w2 line colour:Black blend 1208 s uses 1"}},
        {CreateTextEffectHardChromeLined05, "Chrome 7", 1426,
         {"w2 line colour:Black uses 1", "fill c1 uses 1", "fill colour:White blend 1321 s uses none",
          "fill colour:Black blend 1319 s uses none", "w2 line colour:Black blend 1208 s uses 1"}},
        {CreateTextEffectHardChromeLined06, "Chrome 8", 1427,
         {"w2 line colour:Black uses 1", "fill c1 uses 1", "fill colour:White blend 1324 s uses none",
          "fill colour:Black blend 1322 s uses none", "w2 line colour:Black blend 1208 s uses 1"}},
        {CreateTextEffectHardChromeLined07, "Chrome 9", 1428,
         {"w2 line colour:Black uses 1", "fill c1 uses 1", "fill colour:White blend 1315 s uses none",
          "fill colour:Black blend 1325 s uses none", "w2 line colour:Black blend 1208 s uses 1"}},
        {CreateTextEffectHardChromeLined04Gold, "HardChrome Gold", 1424,
         {"w2 line colour:Black uses 1", "fill grad315:GoldEdge uses none",
          "fill colour:White blend 1318 s uses none", "fill colour:Black blend 1316 s uses none",
          "w2 line colour:Black blend 1208 s uses 1"}},
        {CreateTextEffectHardChromeLined04Brass, "HardChrome Brass", 1429,
         {"w2 line colour:Black uses 1", "fill grad315:BrassRamp uses none",
          "fill colour:White blend 1318 s light 0.7 uses none", "fill colour:Black blend 1316 s uses none",
          "w2 line colour:Black blend 1208 s uses 1"}},
        // Sketch and shiver.
        {CreateTextEffectShaders, "Shaders", 1212,
         {"fill colour:Black blend 1124 s letters Shift2 uses 1", "fill c1 blend 1211 s uses 1",
          "fill c1 blend 1209 s uses 1", "w2.25 line colour:White blend 1210 s uses 1"}},
        {CreateTextEffectSketchy, "Sketchy", 1216,
         {"fill c1 blend 1210 s uses 1", "w1.5 line colour:Black blend 1215 s letters RiseGrow uses 1",
          "w1.5 line colour:White blend 1214 s letters DropGrow uses 1"}},
        {CreateTextEffectFresnel, "Fresnel", 1388,
         {"fill c1 uses 1", "w7.5 style Double line colour:Black blend 1215 s letters RiseGrow uses 1",
          "w7.5 style Double line colour:White blend 1214 s letters DropGrow uses 1"}},
        {CreateTextEffectShivers, "Shivers", 1217,
         {"w1.5 line colour:Black blend 1123 s op 64 letters Tall130 uses 1",
          "w1.5 line colour:Black blend 1123 s op 128 letters Tall120 uses 1",
          "w1.5 line colour:Black blend 1123 s letters Tall110 uses 1", "fill c1 blend 1124 s uses 1",
          "w1.5 line colour:Black blend 1124 s uses 1"}},
        // Fire, sky, ice and glass.
        {CreateTextEffectGhost, "Ghost", 1220,
         {"fill c1 blend 1208 s uses 1", "fill colour:White blend 1234 s glow 1,5,255 uses 1"}},
        {CreateTextEffectFire, "Fire", 1221,
         {"fill c1 hue 60 uses 1", "fill c1 blend 1208 s hue 30 uses 1", "fill c1 blend 1121 s uses 1",
          "w2 line c1 blend 1218 s hue 60 glow 1,3,255 uses 1"}},
        {CreateTextEffectFire2, "Fire2", 1222,
         {"fill colour:Yellow uses 1", "fill colour:Orange blend 1208 s uses none", "fill c1 blend 1121 s uses 1",
          "w2 line colour:Yellow blend 1218 s glow 1,3,255 uses none"}},
        {CreateTextEffectSky, "Sky", 1225,
         {"fill c1 uses 1", "fill colour:White blend 1211 s uses none", "fill colour:White blend 1208 s uses none"}},
        {CreateTextEffectIce, "Ice", 1232,
         {"fill colour:White blend 1229 s uses none", "fill colour:White blend 1133 s uses none"}},
        {CreateTextEffectGlass, "Glass", 1231,
         {"fill colour:White blend 1210 s uses none", "w1.5 line colour:White blend 1209 t uses none",
          "w1.5 line colour:White blend 1230 t uses none"}},
        // Outline, glow and plastic.
        {CreateTextEffectPopArt2, "PopArt2", 1219,
         {"fill colour:Black glow 18,0,255 uses 1", "fill c2 glow 12,0,255 uses 2",
          "fill colour:Black glow 6,0,255 uses 1", "fill c1 uses 1"}},
        {CreateTextEffectBobble, "Bobble", 1224, {"fill c1 uses 1", "w4 line c1 blend 1223 t uses 1"}},
        {CreateTextEffectWendle, "Wendle", 1233, {"fill c1 letters Italic uses 1", "w1.5 line c2 uses 2"}},
        {CreateTextEffectNeonFilled, "NeonFilled", 1235,
         {"w6 line c1 glow 0,5,255 uses 1", "w6 line c1 light 0.5 uses 1", "w3 line c1 uses 1",
          "fill c1 light 4 uses 1", "w1.5 line c1 light 4 uses 1"}},
        {CreateTextEffectPlastic, "Plastic", 1254,
         {"w6 line grad315:ShadeRamp light 0.5 uses 1", "w3.75 line grad315:ShadeRamp uses 1",
          "fill grad135:ShadeRamp uses 1", "w1.5 line grad315:ShadeRamp light 1.8 uses 1"}},
        // Metal and wood.
        {CreateTextEffectSteel, "Steel", 1236,
         {"w3 line grad135:SteelRamp relief 1055 t 10 light 0.7 uses none",
          "fill grad180:SteelRamp relief 1055 t 10 uses none"}},
        {CreateTextEffectDarkWood, "DarkWood", 1239,
         {"fill grad315:DarkWoodRamp relief 1117 t 10 uses none",
          "w2 line grad135:DarkWoodRamp relief 1117 t 10 light 0.8 uses none"}},
        {CreateTextEffectLightWood, "LightWood", 1237, {"fill grad315:LightWoodRamp relief 1117 t 10 uses none"}},
        {CreateTextEffectGoldPlated, "GoldPlated", 1240,
         {"fill colour:White uses none", "fill grad135:GoldRamp blend 1204 s uses none",
          "w2.25 line grad315:GoldEdge uses none"}},
        // Crystal, print and screen.
        {CreateTextEffectCrystal, "Crystal", 1245,
         {"fill grad145:CrystalRamp blend 1208 s uses none", "fill colour:White blend 1241 t uses none"}},
        {CreateTextEffectMisprint, "Misprint", 1244,
         {"fill c1 uses 1", "fill colour:Black blend 1132 t letters ShiftBack2 uses none",
          "w1.5 line c2 blend 1243 s letters NudgeRight uses 2"}},
        {CreateTextEffectComicBook, "ComicBook", 1246,
         {"fill colour:Black glow 2,0,255 uses none", "fill c1 uses 1",
          "fill colour:Black blend 1132 t uses none"}},
        {CreateTextEffectGreenMonitor, "GreenMonitor", 1248,
         {"fill colour:Black blend 1247 s uses none", "fill colour:Green blend 1118 s uses none"}},
        // Outline and halo.
        {CreateTextEffectSimpleOutline, "SimpleOutline", 1249,
         {"fill colour:Black glow 4,0,255 uses none", "fill colour:White glow 2,0,255 uses none", "fill c1 uses 1"}},
        {CreateTextEffectContoured, "Contoured", 1250,
         {"w6 line c1 light 0.3 uses 1", "w3 line c1 light 0.6 uses 1", "fill c1 uses 1"}},
        {CreateTextEffectTobrel, "Tobrel", 1252,
         {"w10 line colour:Black uses none", "w8 line colour:White uses none", "w6 line colour:Black uses none",
          "w4 line colour:White uses none", "w2 line colour:Black uses none", "fill colour:White uses none"}},
        {CreateTextEffectRainbow, "Rainbow", 1253,
         {"fill colour:Navy glow 10,0,255 uses none", "fill colour:Red glow 8,0,255 uses none",
          "fill colour:Yellow glow 6,0,255 uses none", "fill colour:LightGreen glow 4,0,255 uses none",
          "fill colour:LightBlue glow 2,0,255 uses none", "fill c1 uses 1"}},
        {CreateTextEffectQuenmira, "Quenmira", 1251,
         {"fill c1 light 0.25 glow 8,0,255 uses 1", "fill c1 light 0.5 glow 6,0,255 uses 1",
          "fill c1 light 0.75 glow 4,0,255 uses 1", "fill c1 glow 2,0,255 uses 1", "fill colour:White uses none"}},
        {CreateTextEffectEtchedPlastic, "EtchedPlastic", 1256,
         {"w6 line colour:Grey glow 1,5,255 uses none", "w6 line grad315:ShadeRamp light 0.5 uses 1",
          "w3.75 line grad315:ShadeRamp uses 1", "fill grad135:ShadeRamp uses 1",
          "w1.5 line grad315:ShadeRamp light 1.8 uses 1"}},
    };
    return recipes;
}

// Gives the lines in the order of the effect's list, head first. Recipes lists the bottom layer
// first, so the two agree only if the head of the list is the bottom layer.
inline std::vector<std::string> DescribeAll(KvPSTextEffect& effect)
{
    std::vector<std::string> layers;
    // GetNext returns the descriptor at pos and moves pos on, which is why the loop has no step of
    // its own. An effect without layers starts with an empty position and gives an empty vector.
    for (KvPosition pos = effect.GetHeadPosition(); pos;)
        layers.push_back(Describe(*effect.GetNext(pos)));
    return layers;
}

}  // namespace special_a_test
