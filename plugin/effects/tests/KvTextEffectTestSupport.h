// What the effect tests share: a registry with the libraries the effects create fills from,
// effects owned by the test, and each layer's recipe written out as one short line, so that a
// recipe reads as the list of its layers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KvApp/tests/KvTestRegistry.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSLetterCallbacks.h"
#include "plugin/headline/KvPSTextEffect.h"

struct KvEffectTestApp : KvTestRegistry {
    KvEffectTestApp() : KvTestRegistry({GetGfxLibraryEntryPoint, GetVectorLibraryEntryPoint}) {}
};

using KvEffectPtr = std::unique_ptr<KvPSTextEffect>;

inline std::string KvFormatNumber(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

inline const char* KvFillCallbackName(KvPSLayerFillCallback callback)
{
    static const struct {
        KvPSLayerFillCallback callback;
        const char* name;
    } known[] = {
        {KvPSFillBands030to150, "Bands030to150"}, {KvPSFillBands050to150, "Bands050to150"},
        {KvPSFillBands065to135, "Bands065to135"}, {KvPSFillBands080to120, "Bands080to120"},
        {KvPSFillBands090to120, "Bands090to120"}, {KvPSFillGoldMetalBands, "GoldMetalBands"},
        {KvPSFillBlack, "Black"},
    };
    for (const auto& k : known)
        if (k.callback == callback)
            return k.name;
    return "unknown";
}

inline const char* KvLetterCallbackName(KvPSLetterCallback callback)
{
    return callback == KvPSLetterOffset1 ? "Offset1" : "unknown";
}

// The layer's recipe as space-separated settings, each only where it differs from a fresh
// descriptor: "filled", "pen W", "gradient A" / "colourfill", "cb NAME", "texture ID tile|stretch
// DEPTH", "blend ID tile|stretch [invert]", "swapped", "-c1", "+c2", "light F", "glow S B N",
// "letter NAME", "kind K", "hue H", "sat F", "opacity O".
inline std::string KvDescribeLayer(KvPSLayerDescriptor* d)
{
    std::string s;
    auto add = [&s](const std::string& part) {
        if (!s.empty())
            s += ' ';
        s += part;
    };
    if (d->IsFilled())
        add("filled");
    if (d->GetPenWidth() != 0.0f)
        add("pen " + KvFormatNumber(d->GetPenWidth()));
    if (d->GetPenKind() != KvPenKindPlain)
        add("kind " + std::to_string(d->GetPenKind()));
    if (IKvGfxFill* fill = d->GetFill().Get()) {
        KvInterfacePtr<IKvGfxFillGraduated> gradient;
        KvInterfacePtr<IKvGfxFillColour> colour;
        if (fill->QueryInterface(IID_IKvGfxFillGraduated, &gradient))
            add((gradient->GetShape() == 0 ? "gradient " : "shape " + std::to_string(gradient->GetShape()) + " ") +
                std::to_string(gradient->GetAngle()));
        else if (fill->QueryInterface(IID_IKvGfxFillColour, &colour))
            add("colourfill");
        else
            add("otherfill");
    }
    if (d->GetFillCallback())
        add(std::string("cb ") + KvFillCallbackName(d->GetFillCallback()));
    if (d->GetTextureId())
        add("texture " + std::to_string(d->GetTextureId()) + (d->GetTextureTile() ? " tile " : " stretch ") +
            std::to_string(d->GetTextureDepth()));
    if (d->GetBlendId())
        add("blend " + std::to_string(d->GetBlendId()) + (d->GetBlendTile() ? " tile" : " stretch") +
            (d->GetBlendInvert() ? " invert" : ""));
    if (!d->IsPrimaryFirst())
        add("swapped");
    if (!d->UsesColour1())
        add("-c1");
    if (d->UsesColour2())
        add("+c2");
    if (d->GetLightnessFactor() != 0.0f)
        add("light " + KvFormatNumber(d->GetLightnessFactor()));
    if (d->GetGlowSpread() || d->GetGlowBlur() || d->GetGlowStrength() != 255)
        add("glow " + std::to_string(d->GetGlowSpread()) + " " + std::to_string(d->GetGlowBlur()) + " " +
            std::to_string(d->GetGlowStrength()));
    if (d->GetLetterCallback())
        add(std::string("letter ") + KvLetterCallbackName(d->GetLetterCallback()));
    if (d->GetHueShift())
        add("hue " + std::to_string(d->GetHueShift()));
    if (d->GetSaturationFactor() != 0.0f)
        add("sat " + KvFormatNumber(d->GetSaturationFactor()));
    if (d->GetOpacity() != 255)
        add("opacity " + std::to_string(d->GetOpacity()));
    return s;
}

inline std::vector<std::string> KvDescribeLayers(KvPSTextEffect* effect)
{
    std::vector<std::string> layers;
    KvPosition pos = effect->GetHeadPosition();
    while (pos)
        layers.push_back(KvDescribeLayer(effect->GetNext(pos)));
    return layers;
}

// The effect's identity and its layers, bottom first.
inline void KvExpectEffect(KvPSTextEffect* effect, const std::string& name, LONG thumbnail,
                           const std::vector<std::string>& layers)
{
    ASSERT_TRUE(effect) << name;
    EXPECT_EQ(std::string(effect->GetDisplayName()), name);
    EXPECT_EQ(effect->GetThumbnailId(), thumbnail) << name;
    EXPECT_EQ(KvDescribeLayers(effect), layers) << name;
}
