/*
 * Turns recipe rows into layer descriptors and hands them to an effect. KvAppendLayers walks the
 * rows in order, calling a setter mostly where a row departs from the default, with SetPaint
 * creating fill objects and SetColours declaring the user colours. KvJitteredOutlines works one
 * step earlier: it produces rows, with opacities from KvLoopOpacity, that an effect can extend
 * before they are appended.
 */
#include "KvTextEffectsSpecialBRecipe.h"

#include <memory>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "platform/win32/KvWinKernel.h"

namespace {

// Linear, the only gradient shape the effects use.
constexpr LONG kLinearGradient = 0;

KvInterfacePtr<IKvGfxFill> CreateColourFill(KvApp& app)
{
    KvInterfacePtr<IKvGfxFillColour> colour;
    KvInterfacePtr<IKvGfxFill> fill;
    if (app.CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFillColour, &colour))
        colour->QueryInterface(IID_IKvGfxFill, &fill);
    return fill;
}

KvInterfacePtr<IKvGfxFill> CreateLinearGradient(KvApp& app, WORD angle)
{
    KvInterfacePtr<IKvGfxFillGraduated> gradient;
    KvInterfacePtr<IKvGfxFill> fill;
    if (app.CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFillGraduated, &gradient)) {
        gradient->SetShape(kLinearGradient);
        gradient->SetAngle(angle);
        gradient->QueryInterface(IID_IKvGfxFill, &fill);
    }
    return fill;
}

void SetPaint(KvPSLayerDescriptor& d, const KvLayerRecipe& row)
{
    // The descriptor already paints in colour 1, so there is nothing to set.
    if (row.paint == KvLayerPaint::Colour1)
        return;
    if (row.paint == KvLayerPaint::Colour2) {
        d.SetPrimaryFirst(false);
        return;
    }
    KvApp* app = KvGetApp();
    if (!app)
        return;
    // Whatever is not ColourFill becomes a gradient here, so a new KvLayerPaint value needs its
    // own branch.
    KvInterfacePtr<IKvGfxFill> fill =
        row.paint == KvLayerPaint::ColourFill ? CreateColourFill(*app) : CreateLinearGradient(*app, row.angle);
    if (!fill)
        return;
    d.SetFill(fill);
    d.SetFillCallback(row.fillCallback);
}

void SetColours(KvPSLayerDescriptor& d, const KvLayerRecipe& row)
{
    // An explicit value overrides the paint: kScratches is a gradient, which would count as None,
    // but declares One.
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
    // Both flags are written for each row, so the result doesn't depend on the descriptor's
    // defaults.
    d.SetUsesColour1(colours == KvLayerColours::One || colours == KvLayerColours::Both);
    d.SetUsesColour2(colours == KvLayerColours::Two || colours == KvLayerColours::Both);
}

LONG Bitmap(LONG id, LONG familyBitmap) { return id == KvFamilyBitmap ? familyBitmap : id; }

}  // namespace

void KvAppendLayers(KvPSTextEffect& effect, std::span<const KvLayerRecipe> rows, LONG familyBitmap)
{
    for (const KvLayerRecipe& row : rows) {
        auto d = std::make_unique<KvPSLayerDescriptor>();
        d->SetFilled(row.filled);
        if (row.width != 0.0f)
            d->SetWidth(row.width);
        // A style name wins over penKind, and the kind and its parameter are then ignored.
        if (row.penStyle)
            d->SetPenStyleName(row.penStyle);
        else if (row.penKind != 0)
            d->SetPenStyle(row.penKind, row.penParameter);
        SetPaint(*d, row);
        if (row.textureId != 0)
            d->SetTexture(Bitmap(row.textureId, familyBitmap), row.textureTile, row.textureDepth);
        // The test sees the row's own id, and KvFamilyBitmap (-1) passes it, so a recipe using
        // that id needs a real familyBitmap from its effect.
        if (row.blendId != 0)
            d->SetBlend(Bitmap(row.blendId, familyBitmap), row.blendTile, row.blendInvert);
        if (row.lightness != 0.0f)
            d->SetLightnessFactor(row.lightness);
        if (row.glowSpread != 0 || row.glowBlur != 0 || row.glowStrength != 255)
            d->SetGlow(row.glowSpread, row.glowBlur, row.glowStrength);
        if (row.opacity != 255)
            d->SetOpacity(row.opacity);
        if (row.letters)
            d->SetLetterCallback(row.letters);
        SetColours(*d, row);
        // The holder lets go only after the effect has taken the descriptor; a throw in an earlier
        // setter still frees it.
        effect.AddDescriptor(d.get());
        d.release();
    }
}

BYTE KvLoopOpacity(int i, int n)
{
    // For n = 5, layer 1 gives trunc(38.4) + 64 = 102 and layer 5 gives 192 + 64 = 256, cut to
    // 255. n must not be 0.
    LONG opacity = KvFtol(192.0 / n * i) + 64;
    return static_cast<BYTE>(opacity < 0 ? 0 : opacity > 255 ? 255 : opacity);
}

std::vector<KvLayerRecipe> KvJitteredOutlines(int n, LONG oddBlend, LONG evenBlend)
{
    std::vector<KvLayerRecipe> rows;
    // Counts from 1 to match KvLoopOpacity; with n below 1 the list is empty.
    for (int i = 1; i <= n; ++i) {
        rows.push_back({.width = 1.5f, .paint = KvLayerPaint::Colour2, .blendId = i % 2 ? oddBlend : evenBlend,
                        .opacity = KvLoopOpacity(i, n), .letters = KvPSLetterRandomJitter});
    }
    return rows;
}
