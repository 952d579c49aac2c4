#include "plugin/effects/KvTextEffectLayers.h"

#include <memory>

#include "KvApp/KvApp.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSTextEffect.h"

namespace {

constexpr LONG kReliefDepth = 10;  // depth 1.0

// The layer shaded by a new linear gradient whose stops the callback sets at each render.
KvTextEffectLayer Graduated(KvTextEffectLayer layer, WORD angle, KvPSLayerFillCallback callback)
{
    layer.fill = KvTextEffectFill::LinearGradient;
    layer.gradientAngle = angle;
    layer.fillCallback = callback;
    return layer;
}

void ApplyLayer(KvPSLayerDescriptor& d, const KvTextEffectLayer& layer)
{
    d.SetFilled(layer.filled);
    if (layer.width != 0.0f)
        d.SetWidth(layer.width);
    if (layer.swapped)
        d.SetPrimaryFirst(false);
    if (layer.colour1Off)
        d.SetUsesColour1(false);
    if (layer.colour2On)
        d.SetUsesColour2(true);
    if (layer.lightness != 0.0f)
        d.SetLightnessFactor(layer.lightness);
    if (layer.glow)
        d.SetGlow(layer.glowSpread, layer.glowBlur, layer.glowStrength);
    bool fillMissing = false;
    if (layer.fill != KvTextEffectFill::None) {
        KvInterfacePtr<IKvGfxFill> fill = layer.fill == KvTextEffectFill::LinearGradient
                                              ? KvMakeLinearGradientFill(layer.gradientAngle)
                                              : KvMakePlainColourFill();
        if (fill)
            d.SetFill(fill);
        else
            fillMissing = true;
    }
    // A callback without its fill would have nothing to colour and the layer would paint no
    // colour at all; without either, the layer paints its plain colour.
    if (layer.fillCallback && !fillMissing)
        d.SetFillCallback(layer.fillCallback);
    if (layer.textureId)
        d.SetTexture(layer.textureId, layer.textureTile, layer.textureDepth);
    if (layer.blendId)
        d.SetBlend(layer.blendId, layer.blendTile, layer.blendInvert);
    if (layer.letterCallback)
        d.SetLetterCallback(layer.letterCallback);
}

}  // namespace

void KvAppendTextEffectLayers(KvPSTextEffect& effect, std::initializer_list<KvTextEffectLayer> layers)
{
    for (const KvTextEffectLayer& layer : layers) {
        auto descriptor = std::make_unique<KvPSLayerDescriptor>();
        ApplyLayer(*descriptor, layer);
        effect.AddDescriptor(descriptor.get());
        descriptor.release();
    }
}

KvInterfacePtr<IKvGfxFill> KvMakeLinearGradientFill(WORD angle)
{
    KvInterfacePtr<IKvGfxFill> fill;
    KvApp* app = KvGetApp();
    KvInterfacePtr<IKvGfxFillGraduated> gradient;
    if (!app || !app->CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFillGraduated, &gradient) || !gradient)
        return fill;
    gradient->SetShape(0);  // linear
    gradient->SetAngle(angle);
    if (!gradient->QueryInterface(IID_IKvGfxFill, &fill))
        fill.Release();
    return fill;
}

KvInterfacePtr<IKvGfxFill> KvMakePlainColourFill()
{
    KvInterfacePtr<IKvGfxFill> fill;
    KvApp* app = KvGetApp();
    KvInterfacePtr<IKvGfxFillColour> colour;
    if (!app || !app->CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFillColour, &colour) || !colour)
        return fill;
    if (!colour->QueryInterface(IID_IKvGfxFill, &fill))
        fill.Release();
    return fill;
}

KvTextEffectLayer KvTexturedFace(LONG texture)
{
    return {.filled = true, .textureId = texture, .textureTile = true, .textureDepth = kReliefDepth};
}

KvTextEffectLayer KvTexturedRim(LONG texture)
{
    KvTextEffectLayer rim = KvTexturedFace(texture);
    rim.filled = false;
    rim.width = 6.0f;
    return rim;
}

KvTextEffectLayer KvGraduatedFace(LONG texture)
{
    return Graduated(KvTexturedFace(texture), 135, KvPSFillBands065to135);
}

// The rims' gradients run against the face's, which makes the bevel.
KvTextEffectLayer KvBevelRim(LONG texture)
{
    return Graduated(KvTexturedRim(texture), 315, KvPSFillBands030to150);
}

KvTextEffectLayer KvEdgeRim(LONG texture)
{
    return Graduated(KvTexturedRim(texture), 315, KvPSFillBands050to150);
}

KvTextEffectLayer KvGildedRim()
{
    return Graduated({.width = 2.25f}, 315, KvPSFillGoldMetalBands);
}

KvTextEffectLayer KvSecondColourRim()
{
    return {.width = 3.0f, .swapped = true, .colour1Off = true, .colour2On = true};
}

KvTextEffectLayer KvSecondColourFace()
{
    return {.filled = true, .swapped = true, .colour1Off = true, .colour2On = true};
}

KvTextEffectLayer KvSecondColourWideRim()
{
    return {.width = 6.0f, .swapped = true, .colour1Off = true, .colour2On = true};
}

KvTextEffectLayer KvBlendFace()
{
    return {.filled = true, .blendId = KvPSCustomImageId, .blendTile = true};
}

KvTextEffectLayer KvBlendRim()
{
    return {.width = 6.0f, .blendId = KvPSCustomImageId, .blendTile = true};
}
