// Recipe rows turned into layer descriptors, each with the fill object its paint names.
#include "KvTextEffectsSpecialA.h"

#include <memory>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"

namespace {

// A fill object of the layer's own, as IKvGfxFill; empty when the registry cannot make it.
KvInterfacePtr<IKvGfxFill> KvMakeSpecialFill(const KvSpecialLayer& row)
{
    // Stays empty on each early return, which the caller takes as "no fill", so a failure here
    // never reaches a descriptor.
    KvInterfacePtr<IKvGfxFill> fill;
    KvApp* app = KvGetApp();
    if (!app)
        return fill;
    if (row.paint == KvSpecialPaint::Gradient) {
        KvInterfacePtr<IKvGfxFillGraduated> gradient;
        if (!app->CreateInstance(CLSID_KvGfxFillGraduated, IID_IKvGfxFillGraduated, &gradient, 0) || !gradient)
            return fill;
        // Shape and angle go in through the gradient interface before the query, because the
        // caller gets only IKvGfxFill back.
        gradient->SetShape(0);  // linear
        gradient->SetAngle(row.angle);
        gradient->QueryInterface(IID_IKvGfxFill, &fill);
    } else {
        KvInterfacePtr<IKvGfxFillColour> colour;
        if (!app->CreateInstance(CLSID_KvGfxFillColour, IID_IKvGfxFillColour, &colour, 0) || !colour)
            return fill;
        colour->QueryInterface(IID_IKvGfxFill, &fill);
    }
    return fill;
}

void KvSetUpSpecialLayer(KvPSLayerDescriptor& d, const KvSpecialLayer& row)
{
    d.SetFilled(row.filled);
    if (row.width != 0.0f)
        d.SetWidth(row.width);
    if (row.penStyle)
        d.SetPenStyleName(row.penStyle);
    switch (row.paint) {
    case KvSpecialPaint::Colour1:
        break;
    case KvSpecialPaint::Colour2:
        d.SetPrimaryFirst(false);
        break;
    case KvSpecialPaint::ColourFill:
    case KvSpecialPaint::Gradient:
        // Fill and callback go in together or not at all; after a failure the layer keeps its
        // default paint.
        if (KvInterfacePtr<IKvGfxFill> fill = KvMakeSpecialFill(row)) {
            d.SetFill(fill);
            d.SetFillCallback(row.fill);
        }
        break;
    }
    if (row.reliefId != 0)
        d.SetTexture(row.reliefId, row.reliefTile, row.reliefDepth);
    // Rows here have no invert field, so a negative needs a bitmap of its own, as kMonitorGaps is
    // to kMonitorLines.
    if (row.blendId != 0)
        d.SetBlend(row.blendId, row.blendTile, false);
    if (row.hue != 0)
        d.SetHueShift(row.hue);
    if (row.lightness != 0.0f)
        d.SetLightnessFactor(row.lightness);
    // One differing value sends all three: a row with only spread = 2 still passes its own blur
    // and strength.
    if (row.spread != 0 || row.blur != 0 || row.strength != 255)
        d.SetGlow(row.spread, row.blur, row.strength);
    if (row.opacity != 255)
        d.SetOpacity(row.opacity);
    if (row.letters)
        d.SetLetterCallback(row.letters);
    // Colour1 leaves both flags at their defaults. Other values clear the colour 1 flag, and
    // Colour2 also sets its own, as the outline of kMisprint does.
    if (row.uses != KvSpecialUses::Colour1)
        d.SetUsesColour1(false);
    if (row.uses == KvSpecialUses::Colour2)
        d.SetUsesColour2(true);
}

}  // namespace

void KvAppendSpecialLayers(KvPSTextEffect& effect, std::span<const KvSpecialLayer> rows)
{
    for (const KvSpecialLayer& row : rows) {
        // Owned by a holder until the effect takes it, so a setter that throws leaks nothing.
        std::unique_ptr<KvPSLayerDescriptor> d(new KvPSLayerDescriptor);
        KvSetUpSpecialLayer(*d, row);
        // Rows are added in table order, so reordering a table restacks the layers.
        effect.AddDescriptor(d.get());
        d.release();
    }
}
