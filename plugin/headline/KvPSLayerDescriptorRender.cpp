// What a descriptor does when its layer renders: the drawing objects it makes and keeps, the
// fill passes over the layer's rectangle, the opacity, and the glow.
#include "KvApp/KvApp.h"
#include "KvPSColour.h"
#include "KvPSHeadlineHost.h"
#include "KvPSLayerDescriptor.h"

namespace {

template <class T>
KvInterfacePtr<T> KvPSCreate(const GUID& clsid, const GUID& iid)
{
    KvInterfacePtr<T> p;
    KvApp* app = KvGetApp();
    if (app)
        app->CreateInstance(clsid, iid, &p, 0);
    return p;
}

template <class T>
KvInterfacePtr<T> KvPSQuery(IKvUnknown* object, const GUID& iid)
{
    KvInterfacePtr<T> p;
    if (object)
        object->QueryInterface(iid, &p);
    return p;
}

COLORREF KvPSAdjust(COLORREF c, LONG hueShift, float saturation, float lightness)
{
    if (hueShift != 0)
        c = KvShiftHue(c, hueShift);
    if (saturation != 0.0f)
        c = KvScaleSaturation(c, saturation);
    if (lightness != 0.0f)
        c = KvScaleLightness(c, lightness);
    return c;
}

}  // namespace

IKvGfxFill* KvPSLayerDescriptor::EnsureAlphaFill()
{
    if (!m_alphaFill) {
        KvInterfacePtr<IKvGfxFillAlpha> alpha = KvPSCreate<IKvGfxFillAlpha>(CLSID_KvGfxFillAlpha, IID_IKvGfxFillAlpha);
        if (alpha) {
            // Masking: drawing a shape keeps the layer's alpha only where the shape covers it.
            alpha->SetMaskMode(0);
            alpha->SetOutsideRuns(1);
            alpha->SetLegacyFormat(0);
            m_alphaFill = KvPSQuery<IKvGfxFill>(alpha, IID_IKvGfxFill);
        }
    }
    return m_alphaFill;
}

void KvPSLayerDescriptor::SetFilled(bool filled)
{
    if (filled)
        EnsureAlphaFill();
    m_filled = filled;
}

IKvGfxFill* KvPSLayerDescriptor::GetBrush()
{
    return m_filled ? m_alphaFill.Get() : nullptr;
}

std::shared_ptr<KvVectorPenStyle> KvPSLayerDescriptor::MakePenStyle()
{
    if (m_penKind == KvPenKindNamed) {
        KvPSHeadlineHost* host = KvPSGetHeadlineHost();
        KvPSPenStylePtr style;
        if (!m_penStyleName.IsEmpty())
            style = host->FindStyle(m_penStyleName);
        else
            style = host->GetStyle((LONG)m_penParameter);
        if (!style)
            style = host->GetStyle(0);
        // The pen takes its own copy: the library's style is never changed through a layer.
        if (style)
            return std::make_shared<KvVectorPenStyle>(*style);
        return std::make_shared<KvVectorPenStyle>();
    }
    auto style = std::make_shared<KvVectorPenStyle>();
    style->SetFlags(m_penKind);
    if (m_penKind == KvPenKindRoundNib || m_penKind == KvPenKindSized || m_penKind == KvPenKindSizedFlag) {
        float nib = m_penParameter != 0.0f ? m_penParameter : m_penWidth;
        style->SetDash(nib, 0.0f, 0);
    }
    return style;
}

KvVectorPenProperties2* KvPSLayerDescriptor::GetPen()
{
    if (m_penWidth == 0.0f)
        return nullptr;
    EnsureAlphaFill();
    if (!m_pen) {
        m_pen = std::make_shared<KvVectorPenProperties2>();
        m_pen->style = MakePenStyle();
        m_pen->width = m_penWidth;
        m_pen->joinExtent = m_penWidth;
        m_pen->joinKind = 2;
    }
    m_pen->fill = m_alphaFill;
    return m_pen.get();
}

IKvGfxFill* KvPSLayerDescriptor::BuildFill(COLORREF colour1, COLORREF colour2, LONG letterCount)
{
    if (!m_primaryFirst) {
        COLORREF t = colour1;
        colour1 = colour2;
        colour2 = t;
    }
    if (m_adjustColour1)
        colour1 = KvPSAdjust(colour1, m_hueShift, m_saturationFactor, m_lightnessFactor);
    if (m_adjustColour2)
        colour2 = KvPSAdjust(colour2, m_hueShift, m_saturationFactor, m_lightnessFactor);
    if (m_fillCallback) {
        m_fillCallback(colour1, colour2, m_fill, letterCount);
        return m_fill;
    }
    if (!m_fill) {
        KvInterfacePtr<IKvGfxFillColour> colour =
            KvPSCreate<IKvGfxFillColour>(CLSID_KvGfxFillColour, IID_IKvGfxFillColour);
        if (colour) {
            colour->SetColour(colour1);
            m_fill = KvPSQuery<IKvGfxFill>(colour, IID_IKvGfxFill);
        }
    } else {
        // A gradient set by the effect keeps its own colours; only its fill callback recolours it.
        KvInterfacePtr<IKvGfxFillColour> colour = KvPSQuery<IKvGfxFillColour>(m_fill, IID_IKvGfxFillColour);
        if (colour)
            colour->SetColour(colour1);
    }
    return m_fill;
}

IKvGfxFill* KvPSLayerDescriptor::BuildTextureFill(const KvRect*)
{
    return nullptr;
}

IKvGfxFill* KvPSLayerDescriptor::BuildBlendFill(const KvRect*)
{
    return nullptr;
}

void KvPSLayerDescriptor::Render(IKvGfxSurface*, COLORREF, COLORREF, float, float, LONG)
{
}

void KvPSLayerDescriptor::PostProcess(IKvGfxSurface*, float)
{
}
