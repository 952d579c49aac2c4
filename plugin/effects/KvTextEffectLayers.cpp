/*
 * Turns rows of plain recipe data into the layer descriptors of a text effect. KvAppendLayers
 * walks the rows in order, builds one descriptor for each and hands it to the effect, with
 * SetPaint choosing the fill and SetColours recording which of the two colours the layer uses. The
 * functions after it build ready-made rows, several by altering a simpler one, and touch neither
 * the effect nor the application. A fill object is created only when a row is appended.
 */
#include "plugin/effects/KvTextEffectLayers.h"

#include <memory>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "plugin/headline/KvPSFillCallbacks.h"
#include "plugin/headline/KvPSTextEffect.h"

namespace {

// Linear, the only gradient shape the effects use.
constexpr LONG kLinearGradient = 0;
constexpr LONG kReliefDepth = 10;  // depth 1.0

// Null when the object can't be created or doesn't offer the general fill interface; SetPaint then
// leaves the layer without a fill.
KvInterfacePtr<IKvGfxFill> CreateColourFill(KvApp& app)
{
    KvInterfacePtr<IKvGfxFillColour> colour;
    KvInterfacePtr<IKvGfxFill> fill;
    if (app.CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFillColour, &colour) && colour)
        colour->QueryInterface(IID_IKvGfxFill, &fill);
    return fill;
}

KvInterfacePtr<IKvGfxFill> CreateLinearGradient(KvApp& app, WORD angle)
{
    KvInterfacePtr<IKvGfxFillGraduated> gradient;
    KvInterfacePtr<IKvGfxFill> fill;
    if (app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFillGraduated, &gradient) && gradient) {
        gradient->SetShape(kLinearGradient);
        gradient->SetAngle(angle);
        gradient->QueryInterface(IID_IKvGfxFill, &fill);
    }
    return fill;
}

// Colour1 keeps the descriptor as constructed, and Colour2 only turns the primary-first flag off;
// neither looks at swapped, the angle or the callback. The other paints need a fill object.
// Without the application or the fill, the layer is still appended, but with no fill and no
// callback.
void SetPaint(KvPSLayerDescriptor& d, const KvLayerRecipe& row)
{
    if (row.paint == KvLayerPaint::Colour1)
        return;
    if (row.paint == KvLayerPaint::Colour2) {
        d.SetPrimaryFirst(false);
        return;
    }
    if (row.swapped)
        d.SetPrimaryFirst(false);
    KvApp* app = KvGetApp();
    if (!app)
        return;
    KvInterfacePtr<IKvGfxFill> fill =
        row.paint == KvLayerPaint::ColourFill ? CreateColourFill(*app) : CreateLinearGradient(*app, row.angle);
    if (!fill)
        return;
    d.SetFill(fill);
    d.SetFillCallback(row.fillCallback);
}

// An explicit choice in the row wins. ByPaint derives it: Colour1 claims colour 1, Colour2 claims
// colour 2, and a fill object claims neither, so a row whose callback draws on a colour must name
// it.
void SetColours(KvPSLayerDescriptor& d, const KvLayerRecipe& row)
{
    KvLayerColours colours = row.colours;
    if (colours == KvLayerColours::ByPaint) {
        switch (row.paint) {
        case KvLayerPaint::Colour1:
            colours = KvLayerColours::One;
            break;
        case KvLayerPaint::Colour2:
            colours = KvLayerColours::Two;
            break;
        default:
            colours = KvLayerColours::None;
            break;
        }
    }
    d.SetUsesColour1(colours == KvLayerColours::One || colours == KvLayerColours::Both);
    d.SetUsesColour2(colours == KvLayerColours::Two || colours == KvLayerColours::Both);
}

LONG Bitmap(LONG id, LONG familyBitmap) { return id == KvFamilyBitmap ? familyBitmap : id; }

// The layer shaded by a new linear gradient whose stops the callback sets at each render; the
// stops come from the colour the layer claimed before.
KvLayerRecipe Graduated(KvLayerRecipe layer, WORD angle, KvPSLayerFillCallback callback)
{
    layer.paint = KvLayerPaint::LinearGradient;
    layer.angle = angle;
    layer.fillCallback = callback;
    // Must be settled here, since the paint is now a gradient and SetColours would turn ByPaint
    // into None.
    if (layer.colours == KvLayerColours::ByPaint)
        layer.colours = KvLayerColours::One;
    return layer;
}

}  // namespace

void KvAppendLayers(KvPSTextEffect& effect, std::span<const KvLayerRecipe> rows, LONG familyBitmap)
{
    for (const KvLayerRecipe& row : rows) {
        auto d = std::make_unique<KvPSLayerDescriptor>();
        d->SetFilled(row.filled);
        // Zero means "not given" here and in the tests below, so the descriptor keeps its own
        // value.
        if (row.width != 0.0f)
            d->SetWidth(row.width);
        // A named pen style takes precedence; the kind and its parameter are then ignored.
        if (row.penStyle)
            d->SetPenStyleName(row.penStyle);
        else if (row.penKind != 0)
            d->SetPenStyle(row.penKind, row.penParameter);
        SetPaint(*d, row);
        if (row.textureId != 0)
            d->SetTexture(Bitmap(row.textureId, familyBitmap), row.textureTile, row.textureDepth);
        if (row.blendId != 0)
            d->SetBlend(Bitmap(row.blendId, familyBitmap), row.blendTile, row.blendInvert);
        if (row.hue != 0)
            d->SetHueShift(row.hue);
        if (row.lightness != 0.0f)
            d->SetLightnessFactor(row.lightness);
        // 0, 0 and 255 together mean no glow; a change to any one passes all three.
        if (row.glowSpread != 0 || row.glowBlur != 0 || row.glowStrength != 255)
            d->SetGlow(row.glowSpread, row.glowBlur, row.glowStrength);
        if (row.opacity != 255)
            d->SetOpacity(row.opacity);
        if (row.letters)
            d->SetLetterCallback(row.letters);
        SetColours(*d, row);
        // The descriptor is released only after AddDescriptor returns, so if that throws it is
        // still deleted here. Afterwards the effect's destructor deletes it.
        effect.AddDescriptor(d.get());
        d.release();
    }
}

KvLayerRecipe KvTexturedFace(LONG texture)
{
    return {.filled = true, .textureId = texture, .textureTile = true, .textureDepth = kReliefDepth};
}

KvLayerRecipe KvTexturedRim(LONG texture)
{
    KvLayerRecipe rim = KvTexturedFace(texture);
    rim.filled = false;
    rim.width = 6.0f;
    return rim;
}

KvLayerRecipe KvGraduatedFace(LONG texture)
{
    return Graduated(KvTexturedFace(texture), 135, KvPSFillBands065to135);
}

// The rims' gradients run against the face's, which makes the bevel.
KvLayerRecipe KvBevelRim(LONG texture)
{
    return Graduated(KvTexturedRim(texture), 315, KvPSFillBands030to150);
}

KvLayerRecipe KvEdgeRim(LONG texture)
{
    return Graduated(KvTexturedRim(texture), 315, KvPSFillBands050to150);
}

// Has no texture, unlike the other graduated rims, and is narrower: 2.25 against 6.
KvLayerRecipe KvGildedRim()
{
    return Graduated({.width = 2.25f}, 315, KvPSFillGoldMetalBands);
}

KvLayerRecipe KvSecondColourRim()
{
    return {.width = 3.0f, .paint = KvLayerPaint::Colour2};
}

KvLayerRecipe KvSecondColourFace()
{
    return {.filled = true, .paint = KvLayerPaint::Colour2};
}

KvLayerRecipe KvSecondColourWideRim()
{
    return {.width = 6.0f, .paint = KvLayerPaint::Colour2};
}

KvLayerRecipe KvBlendFace()
{
    return {.filled = true, .blendId = KvPSCustomImageId, .blendTile = true};
}

KvLayerRecipe KvBlendRim()
{
    return {.width = 6.0f, .blendId = KvPSCustomImageId, .blendTile = true};
}
