/*
 * Specialises the layer recipe into kinds that paint with a plain colour, an adjusted colour, a
 * two-colour gradient or a bitmap pattern, or that stroke with a pen of their own. Each drawing
 * object is made on first need and kept in a holder of the kind; the fill builders then set its
 * colours or surface again on every call. The pointers handed out carry no reference, so they last
 * only as long as the holder keeps the object. Copy constructors take over the settings but not
 * these holders, so a clone makes its own objects.
 */
#include "KvPSLayerDescriptorKinds.h"

#include <new>

#include "KvApp/KvApp.h"
#include "KvPSColour.h"
#include "KvPSHeadlineHost.h"
#include "KvPSObjects.h"
#include "KvPSPatternBitmap.h"

namespace {

// Overwrites the holder even when creation fails, leaving it empty, so callers that test the
// holder first try again on their next call.
template <class T>
bool KvPSCreateInto(KvInterfacePtr<T>& holder, const GUID& clsid, const GUID& iid)
{
    holder = KvPSCreate<T>(clsid, iid);
    return holder.IsValid();
}

// The fill part of a kind's fill object, without a reference of its own: the kind keeps the
// object in its holder.
IKvGfxFill* KvPSFillPart(IKvUnknown* object)
{
    // The local pointer drops its reference on return; what keeps the result alive is the
    // reference in the kind's holder.
    KvInterfacePtr<IKvGfxFill> fill;
    if (!object || !object->QueryInterface(IID_IKvGfxFill, &fill))
        return nullptr;
    return fill.Get();
}

}  // namespace

// --- KvPSLayerDescriptorColourFill

KvPSLayerDescriptorColourFill::KvPSLayerDescriptorColourFill(const KvPSLayerDescriptorColourFill& source)
    : KvPSLayerDescriptor(source)
{
}

KvPSLayerDescriptorColourFill::~KvPSLayerDescriptorColourFill() = default;

KvPSLayerDescriptor* KvPSLayerDescriptorColourFill::Clone()
{
    return new (std::nothrow) KvPSLayerDescriptorColourFill(*this);
}

// Returns null when the fill can't be made; the holder then stays empty and the next call tries
// again.
IKvGfxFill* KvPSLayerDescriptorColourFill::GetBrush()
{
    if (!m_kindBrush) {
        // An alpha fill at its defaults: the interior is always filled, whatever SetFilled said.
        KvInterfacePtr<IKvGfxFillAlpha> alpha;
        // The new object outlives the local alpha pointer because the query puts a second
        // reference into m_kindBrush.
        if (KvPSCreateInto(alpha, CLSID_KvGfxFillAlpha, IID_IKvGfxFillAlpha))
            alpha->QueryInterface(IID_IKvGfxFill, &m_kindBrush);
    }
    return m_kindBrush;
}

// The same object comes back on every call with its colour replaced, so a caller must finish
// painting with one colour before asking for another. The second colour is ignored.
IKvGfxFill* KvPSLayerDescriptorColourFill::BuildColourFill(COLORREF colour1, COLORREF)
{
    if (!m_colourFill && !KvPSCreateInto(m_colourFill, CLSID_KvGfxFillColour, IID_IKvGfxFillColour))
        return nullptr;
    m_colourFill->SetColour(colour1);
    return KvPSFillPart(m_colourFill);
}

// --- KvPSLayerDescriptorColourPen

KvPSLayerDescriptorColourPen::KvPSLayerDescriptorColourPen(const KvPSLayerDescriptorColourPen& source)
    : KvPSLayerDescriptor(source), m_kindPenWidth(source.m_kindPenWidth)
{
}

KvPSLayerDescriptorColourPen::~KvPSLayerDescriptorColourPen() = default;

KvPSLayerDescriptor* KvPSLayerDescriptorColourPen::Clone()
{
    return new (std::nothrow) KvPSLayerDescriptorColourPen(*this);
}

// Built once from the values at the first call: a later SetPenStyle doesn't reach it. The width is
// m_kindPenWidth, not the one SetWidth stores, and a pen is returned even when that width is 0.
KvVectorPenProperties2* KvPSLayerDescriptorColourPen::GetPen()
{
    if (!m_kindPen) {
        m_kindPen = std::make_shared<KvVectorPenProperties2>();
        m_kindPen->width = m_kindPenWidth;
        m_kindPen->joinExtent = m_kindPenWidth;
        m_kindPen->joinKind = 2;
        auto style = std::make_shared<KvVectorPenStyle>();
        // Only the pen kind goes into the style; the pen parameter and the style name are not used
        // here.
        style->SetFlags(m_penKind);
        m_kindPen->style = style;
    }
    return m_kindPen.get();
}

// --- KvPSLayerDescriptorPrimaryColourPen

KvPSLayerDescriptorPrimaryColourPen::KvPSLayerDescriptorPrimaryColourPen(
    const KvPSLayerDescriptorPrimaryColourPen& source)
    : KvPSLayerDescriptorColourPen(source),
      m_kindHueShift(source.m_kindHueShift),
      m_kindLightnessFactor(source.m_kindLightnessFactor),
      m_kindSaturationFactor(source.m_kindSaturationFactor)
{
}

KvPSLayerDescriptorPrimaryColourPen::~KvPSLayerDescriptorPrimaryColourPen() = default;

// Needed although the parent has a Clone: the inherited one would build the parent's type and lose
// the three adjustment values.
KvPSLayerDescriptor* KvPSLayerDescriptorPrimaryColourPen::Clone()
{
    return new (std::nothrow) KvPSLayerDescriptorPrimaryColourPen(*this);
}

// Shifts the first colour by the kind's own hue, saturation and lightness values, which are
// separate from those set through SetHueShift and its companions.
IKvGfxFill* KvPSLayerDescriptorPrimaryColourPen::BuildColourFill(COLORREF colour1, COLORREF)
{
    if (!m_colourFill && !KvPSCreateInto(m_colourFill, CLSID_KvGfxFillColour, IID_IKvGfxFillColour))
        return nullptr;
    // Saturation is passed before lightness, the reverse of the order the copy constructor lists
    // them in.
    m_colourFill->SetColour(KvPSAdjustColour(colour1, m_kindHueShift, m_kindSaturationFactor, m_kindLightnessFactor));
    return KvPSFillPart(m_colourFill);
}

// --- KvPSLayerDescriptorColourFillGradient

KvPSLayerDescriptorColourFillGradient::KvPSLayerDescriptorColourFillGradient(
    const KvPSLayerDescriptorColourFillGradient& source)
    : KvPSLayerDescriptorColourFill(source), m_shape(source.m_shape), m_angle(source.m_angle)
{
}

KvPSLayerDescriptorColourFillGradient::~KvPSLayerDescriptorColourFillGradient() = default;

KvPSLayerDescriptor* KvPSLayerDescriptorColourFillGradient::Clone()
{
    return new (std::nothrow) KvPSLayerDescriptorColourFillGradient(*this);
}

// Has its own holder beside the parent's colour fill, while the brush still comes from the parent.
// Shape, angle and colours are all set again on each call, with colour1 as the first stop and
// colour2 as the second.
IKvGfxFill* KvPSLayerDescriptorColourFillGradient::BuildColourFill(COLORREF colour1, COLORREF colour2)
{
    if (!m_gradientFill && !KvPSCreateInto(m_gradientFill, CLSID_KvGfxFillGraduated, IID_IKvGfxFillGraduated))
        return nullptr;
    m_gradientFill->SetShape(m_shape);
    m_gradientFill->SetAngle(m_angle);
    const COLORREF colours[2] = {colour1, colour2};
    m_gradientFill->SetColours(colours, 2);
    return KvPSFillPart(m_gradientFill);
}

// --- KvPSLayerDescriptorColourTexture

KvPSLayerDescriptorColourTexture::KvPSLayerDescriptorColourTexture(const KvPSLayerDescriptorColourTexture& source)
    : KvPSLayerDescriptorColourFill(source),
      m_patternId(source.m_patternId),
      m_patternValue1(source.m_patternValue1),
      m_stretch(source.m_stretch),
      m_patternValue2(source.m_patternValue2),
      m_patternValue3(source.m_patternValue3)
{
}

KvPSLayerDescriptorColourTexture::~KvPSLayerDescriptorColourTexture() = default;

KvPSLayerDescriptor* KvPSLayerDescriptorColourTexture::Clone()
{
    return new (std::nothrow) KvPSLayerDescriptorColourTexture(*this);
}

// Loads the bitmap anew on every call, so the pattern follows the selection bounds of that moment;
// the headline host must be in place by then. Null means that either the fill or the bitmap could
// not be had.
IKvGfxFill* KvPSLayerDescriptorColourTexture::BuildPatternFill()
{
    if (!m_patternFill && !KvPSCreateInto(m_patternFill, CLSID_KvGfxFillAlphaEffect, IID_IKvGfxFillAlphaEffect))
        return nullptr;
    // The pattern named by the id, from the module's bitmaps only: the custom-image file and
    // inversion play no part here.
    KvRect rect = KvPSGetHeadlineHost()->GetSelectionBounds();
    KvInterfacePtr<IKvGfxSurface> surface = KvPSLoadPatternResource(m_patternId, m_stretch, &rect);
    if (!surface)
        return nullptr;
    // Reached only once a bitmap has loaded, so a failed load leaves the fill with the surface it
    // had before.
    m_patternFill->SetSurface(surface);
    return KvPSFillPart(m_patternFill);
}
