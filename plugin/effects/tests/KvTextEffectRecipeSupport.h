// What the effect tests share: a registry with the graphics library (the builds create their fills
// by class ID) and a one-line description of a layer recipe, so a recipe table reads as its rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KvApp/tests/KvTestRegistry.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "plugin/effects/KvTextEffectsMoreSpecial.h"

struct KvEffectTestRegistry : KvTestRegistry {
    KvEffectTestRegistry() : KvTestRegistry({GetGfxLibraryEntryPoint}) {}
};

template <class Callback, size_t N>
std::string KvCallbackNameIn(const std::pair<Callback, const char*> (&names)[N], Callback c)
{
    for (const auto& [callback, name] : names)
        if (callback == c)
            return name;
    return "?";
}

inline std::string KvCallbackName(KvPSLetterCallback c)
{
    static const std::pair<KvPSLetterCallback, const char*> names[] = {
        {KvPSLetterItalic, "Italic"},         {KvPSLetterNudgeItalic, "NudgeItalic"},
        {KvPSLetterTwist30, "Twist30"},       {KvPSLetterTwist20, "Twist20"},
        {KvPSLetterTwist10, "Twist10"},       {KvPSLetterEchoUp20, "Up20"},
        {KvPSLetterEchoUp15, "Up15"},         {KvPSLetterEchoUp10, "Up10"},
        {KvPSLetterEchoDown20, "Down20"},     {KvPSLetterEchoDown15, "Down15"},
        {KvPSLetterEchoDown10, "Down10"},     {KvPSLetterTrail13, "Trail13"},
        {KvPSLetterTrail9, "Trail9"},         {KvPSLetterTrail5, "Trail5"},
        {KvPSLetterTrail2, "Trail2"},         {KvPSLetterRandomJitter, "Jitter"},
        {KvPSLetterRandomTilt, "Tilt"},       {KvPSLetterMisregisterA, "MisA"},
        {KvPSLetterMisregisterB, "MisB"},     {KvPSLetterMisregisterC, "MisC"},
        {KvPSLetterShift1, "Shift1"},         {KvPSLetterRiseGrow, "Rise"},
        {KvPSLetterDropGrow, "Drop"},
    };
    return KvCallbackNameIn(names, c);
}

inline std::string KvCallbackName(KvPSLayerFillCallback c)
{
    static const std::pair<KvPSLayerFillCallback, const char*> names[] = {
        {KvPSFillWhite, "White"},
        {KvPSFillBlack, "Black"},
        {KvPSFillRed, "Red"},
        {KvPSFillNavy, "Navy"},
        {KvPSFillCyan, "Cyan"},
        {KvPSFillMagenta, "Magenta"},
        {KvPSFillYellow, "Yellow"},
        {KvPSFillSteelRamp, "Steel"},
        {KvPSFillBrightSteelRamp, "BrightSteel"},
        {KvPSFillBrassRamp, "Brass"},
        {KvPSFillDarkWoodRamp, "DarkWood"},
        {KvPSFillLightWoodRamp, "LightWood"},
        {KvPSFillOldBookRamp, "OldBook"},
        {KvPSFillShadeRamp, "Shade"},
        {KvPSFillShadeRampWide, "ShadeWide"},
        {KvPSFillGoldEdge, "GoldEdge"},
        {KvPSFillStripesThickRamp, "StripesThick"},
        {KvPSFillStripesThinRamp, "StripesThin"},
    };
    return KvCallbackNameIn(names, c);
}

inline std::string KvRecipeNumber(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The layer's settings that differ from a fresh descriptor, in the recipe tables' column order:
// "w6" pen width, "nib6"/"sized6"/"offset3" pen kinds, "style:Name", "filled", "c2" (colours
// swapped), "fill=Black" (colour fill) or "grad135=Steel" (linear gradient at 135 degrees) with
// the callback, "tex1298t4" (relief, t tile / s stretch, depth x 10), "blend1333si" (i inverted),
// "L0.7" lightness, "glow0,5,255", "op64", "letters:Jitter", and the colours declared: "u1", "u2",
// "u12" or "u-".
inline std::string KvDescribeRecipe(KvPSLayerDescriptor& d)
{
    std::vector<std::string> parts;
    if (d.GetPenWidth() != 0.0f)
        parts.push_back("w" + KvRecipeNumber(d.GetPenWidth()));
    switch (d.GetPenKind()) {
    case KvPenKindPlain:
        break;
    case KvPenKindRoundNib:
        parts.push_back("nib" + KvRecipeNumber(d.GetPenParameter()));
        break;
    case KvPenKindSized:
        parts.push_back("sized" + KvRecipeNumber(d.GetPenParameter()));
        break;
    case KvPenKindOffset:
        parts.push_back("offset" + KvRecipeNumber(d.GetPenParameter()));
        break;
    case KvPenKindNamed:
        parts.push_back(std::string("style:") + d.GetPenStyleName().GetText());
        break;
    default:
        parts.push_back("kind" + std::to_string(d.GetPenKind()));
    }
    if (d.IsFilled())
        parts.push_back("filled");
    if (!d.IsPrimaryFirst())
        parts.push_back("c2");
    if (d.GetFill()) {
        KvInterfacePtr<IKvGfxFillGraduated> gradient;
        KvInterfacePtr<IKvGfxFillColour> colour;
        std::string kind = "fill?";
        if (d.GetFill()->QueryInterface(IID_IKvGfxFillGraduated, &gradient))
            kind = gradient->GetShape() == 0 ? "grad" + std::to_string(gradient->GetAngle()) : "shape?";
        else if (d.GetFill()->QueryInterface(IID_IKvGfxFillColour, &colour))
            kind = "fill";
        parts.push_back(kind + "=" + KvCallbackName(d.GetFillCallback()));
    } else if (d.GetFillCallback()) {
        parts.push_back("callback-without-fill");
    }
    if (d.GetTextureId())
        parts.push_back("tex" + std::to_string(d.GetTextureId()) + (d.GetTextureTile() ? "t" : "s") +
                        std::to_string(d.GetTextureDepth()));
    if (d.GetBlendId())
        parts.push_back("blend" + std::to_string(d.GetBlendId()) + (d.GetBlendTile() ? "t" : "s") +
                        (d.GetBlendInvert() ? "i" : ""));
    if (d.GetHueShift())
        parts.push_back("hue" + std::to_string(d.GetHueShift()));
    if (d.GetLightnessFactor() != 0.0f)
        parts.push_back("L" + KvRecipeNumber(d.GetLightnessFactor()));
    if (d.GetGlowSpread() || d.GetGlowBlur() || d.GetGlowStrength() != 255)
        parts.push_back("glow" + std::to_string(d.GetGlowSpread()) + "," + std::to_string(d.GetGlowBlur()) + "," +
                        std::to_string(d.GetGlowStrength()));
    if (d.GetOpacity() != 255)
        parts.push_back("op" + std::to_string(d.GetOpacity()));
    if (d.GetLetterCallback())
        parts.push_back("letters:" + KvCallbackName(d.GetLetterCallback()));
    bool one = d.UsesColour1(), two = d.UsesColour2();
    parts.push_back(one && two ? "u12" : one ? "u1" : two ? "u2" : "u-");
    std::string line;
    for (const std::string& p : parts)
        line += (line.empty() ? "" : " ") + p;
    return line;
}

inline std::vector<std::string> KvDescribeRecipe(KvPSTextEffect& effect)
{
    std::vector<std::string> layers;
    for (KvPosition pos = effect.GetHeadPosition(); pos;)
        layers.push_back(KvDescribeRecipe(*effect.GetNext(pos)));
    return layers;
}

// Renders effects over a short headline in Liberation Sans through the layer manager, as the
// dialog's preview does.
#include "KvTextEffectRenderSupport.h"

struct KvEffectRenderFixture : KvPSFontFixture {
    ~KvEffectRenderFixture() override { man.Clear(); }

    // The composed surface of a clone of the effect over "Ab" at width x height.
    IKvGfxSurface* Render(KvPSTextEffect& effect, LONG width = 120, LONG height = 48, COLORREF colour1 = 0x2060C0,
                          COLORREF colour2 = 0x40D0F0)
    {
        item = MakeItem(u"Ab");
        KvComposeEffect(man, item, effect, width, height, colour1, colour2);
        return man.GetSurface().Get();
    }

    KvInterfacePtr<KvPSTextItem> item;
    KvPSLayerMan man;
};

// Pixels with some alpha, and an FNV-1a digest of every pixel's colour and alpha.
struct KvEffectPicture {
    LONG inked = 0;
    unsigned long long digest = 1469598103934665603ull;
};

inline KvEffectPicture KvLookAt(IKvGfxSurface* surface)
{
    KvEffectPicture picture;
    const KvRect r = *surface->GetRect();
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            KvPSPixel p = KvPSReadPixel(surface, x, y);
            if (p.alpha)
                ++picture.inked;
            for (unsigned v : {p.colour & 0xFFu, (p.colour >> 8) & 0xFFu, (p.colour >> 16) & 0xFFu, (unsigned)p.alpha})
                picture.digest = (picture.digest ^ v) * 1099511628211ull;
        }
    return picture;
}
