// What a descriptor does when its layer renders: the drawing objects it makes and keeps, the
// fill passes over the layer's rectangle, the opacity, and the glow.
#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvUtil2/KvTransform.h"
#include "KvUtil2/KvWorkers.h"
#include "KvVector/KvPolygon.h"
#include "KvPSVectorDrawing.h"
#include "KvPSColour.h"
#include "KvPSGlow.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"

#include <algorithm>
#include <emmintrin.h>
#include <memory>
#include <vector>
#include "KvPSHeadlineHost.h"
#include "KvPSObjects.h"
#include "KvPSPatternBitmap.h"
#include "KvPSLayerDescriptor.h"

namespace {

// A map brush (gradient, relief, pattern) lays its fill out over the layer's rectangle. The
// fill's brush is the thread's shared brush of its kind, which keeps these settings.
void KvPSSetMapBrush(IKvGfxFill* fill, const KvRect& r)
{
    KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
    KvInterfacePtr<IKvGfxBrushMapBase> map = KvPSQuery<IKvGfxBrushMapBase>(brush, IID_IKvGfxBrushMapBase);
    if (map) {
        map->SetFlag(0);
        map->SetMapRect(r);
    }
}

// Bands of whole rows for a plain byte pass: starting a thread is worth it only for about a
// megabyte of pixels, so a layer of a preview or of a picture of a few megapixels stays on one.
long KvPSRowsPerBand(LONG width)
{
    return std::max<long>(16, (1L << 20) / std::max<LONG>(1, width));
}

// 255 becomes the opacity, 0 stays, any other a becomes (a x opacity) >> 8.
void KvPSApplyOpacity(IKvGfxSurface* surface, const KvRect& r, BYTE opacity)
{
    KvGfxSurfaceLock lock(static_cast<IKvGfxDrawTarget*>(surface), r, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* dib = lock.Get();
    if (!dib)
        return;
    const LONG w = r.Width();
    KvForEachBand(r.top, r.bottom, KvPSRowsPerBand(w), [&](long top, long bottom) {
        for (LONG y = (LONG)top; y < (LONG)bottom; ++y) {
            BYTE* a = dib->GetPixelAddress(r.left, y);
            KvPSScaleAlphaBytes(a, w, opacity);
        }
    });
}

}  // namespace

// Sixteen bytes a step; sixteen zeros, the most of a layer, are passed over.
void KvPSScaleAlphaBytes(BYTE* a, LONG n, BYTE opacity)
{
    LONG x = 0;
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(char(0xFF)), k = _mm_set1_epi16(opacity);
    const __m128i replaced = _mm_set1_epi8(char(opacity));
    for (; x + 16 <= n; x += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(a + x);
        const __m128i v = _mm_loadu_si128(p);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) == 0xFFFF)
            continue;
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), k), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), k), 8);
        const __m128i scaled = _mm_packus_epi16(low, high);
        const __m128i opaque = _mm_cmpeq_epi8(v, full);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(opaque, replaced), _mm_andnot_si128(opaque, scaled)));
    }
    for (; x < n; ++x) {
        if (a[x] == 255)
            a[x] = opacity;
        else if (a[x] != 0)
            a[x] = (BYTE)((a[x] * opacity) >> 8);
    }
}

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
    if (m_penKind == KvPenKindNamed || m_penKind == KvPenKindNamedItem) {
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
        colour1 = KvPSAdjustColour(colour1, m_hueShift, m_saturationFactor, m_lightnessFactor);
    if (m_adjustColour2)
        colour2 = KvPSAdjustColour(colour2, m_hueShift, m_saturationFactor, m_lightnessFactor);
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

IKvGfxFill* KvPSLayerDescriptor::BuildTextureFill(const KvRect* rect, const KvRect* read)
{
    if (m_textureId == 0 || !rect)
        return nullptr;
    if (!m_textureFill)
        m_textureFill = KvPSCreate<IKvGfxFillBumpMap>(CLSID_KvGfxFillBumpMap, IID_IKvGfxFillBumpMap);
    if (!m_textureFill)
        return nullptr;
    KvInterfacePtr<IKvGfxSurface> heights = KvPSLoadPatternBitmap(m_textureId, !m_textureTile, rect, false, read);
    if (!heights)
        return nullptr;
    m_textureFill->SetSurface(heights);
    float depth = (float)m_textureDepth / 10.0f;
    if (m_textureId == KvPSCustomImageId && KvPSGetHeadlineHost()->GetCustomInvert())
        depth = -depth;
    m_textureFill->SetStrength(depth);
    m_textureFill->SetLegacyFormat(0);
    KvPSSetMapBrush(m_textureFill, *rect);
    return m_textureFill;
}

IKvGfxFill* KvPSLayerDescriptor::BuildBlendFill(const KvRect* rect, const KvRect* read)
{
    if (m_blendId == 0 || !rect)
        return nullptr;
    if (!m_blendFill)
        m_blendFill = KvPSCreate<IKvGfxFillAlphaEffect>(CLSID_KvGfxFillAlphaEffect, IID_IKvGfxFillAlphaEffect);
    if (!m_blendFill)
        return nullptr;
    KvInterfacePtr<IKvGfxSurface> pattern = KvPSLoadPatternBitmap(m_blendId, !m_blendTile, rect, m_blendInvert, read);
    if (!pattern)
        return nullptr;
    m_blendFill->SetSurface(pattern);
    KvPSSetMapBrush(m_blendFill, *rect);
    return m_blendFill;
}

void KvPSLayerDescriptor::Render(IKvGfxSurface* surface, COLORREF colour1, COLORREF colour2, float scaleX,
                                 float scaleY, LONG letterCount, const KvPSPaintArea* paint, const KvRect* layout)
{
    if (!surface || !surface->GetRect())
        return;
    const KvRect r = *surface->GetRect();
    const KvRect laid = layout ? *layout : r;
    // The colour and the per-pixel passes paint the letters' part; a gradient or a texture
    // steps its map position along a run from the run's start, so it paints whole rows, whose
    // runs start where they would over the whole surface.
    // A surface holding some rows of the layer draws them as the whole layer would: the
    // renderer sweeps the whole layer's clip and delivers the surface's rows.
    KvGfxRegion clip(r), rowClip(r), wholeClip(laid), wholeRows(laid);
    if (paint) {
        clip.Intersect(paint->letters);
        rowClip.Intersect(paint->rows);
        wholeClip.Intersect(paint->letters);
        wholeRows.Intersect(paint->rows);
        // Nothing can show: the alpha stays 0 and the colour is never read.
        if (clip.IsEmpty())
            return;
    }
    KvGfxDrawParams params(&clip);
    KvGfxDrawParams rowParams(&rowClip);
    if (layout && laid != r) {
        params.sweep = &wholeClip;
        rowParams.sweep = &wholeRows;
    }

    // Every pass paints one rectangle, the descriptor's bounds mapped onto the layer's pixels.
    KvInterfacePtr<IKvPolygon> shape = KvPSCreate<IKvPolygon>(CLSID_KvPolygon, IID_IKvPolygon);
    if (!shape)
        return;
    shape->AddRectangle(KvFloatRect(m_bounds), false);
    KvTransform scale;
    scale.Scale(scaleX, scaleY, 1.0f);
    const KvMatrixList matrices = scale.GetMatrixList();

    KvPSVectorDrawScope scope(surface, nullptr, nullptr, nullptr);
    IKvGfxFill* f = BuildFill(colour1, colour2, letterCount);
    if (f) {
        KvInterfacePtr<IKvGfxFillGraduated> gradient = KvPSQuery<IKvGfxFillGraduated>(f, IID_IKvGfxFillGraduated);
        if (gradient) {
            gradient->PrepareDescriptor(&m_bounds);
            KvPSSetMapBrush(f, laid);
        }
        scope.SetBrush(f);
        const bool plainColour = !gradient && KvPSQuery<IKvGfxFillColour>(f, IID_IKvGfxFillColour);
        scope.Get().Draw(shape, matrices, plainColour ? params : rowParams);
    }
    // The relief and blend bitmaps are laid out in layer pixels, over the surface's rectangle,
    // and a map brush carries its map rectangle through whatever matrices the shape goes
    // through. Drawn through the scale, a pattern pixel would cover scale layer pixels and a
    // stretched picture would show only its middle; so these passes draw the same rectangle
    // already in pixels, with no matrices, and the map lands on the surface one to one.
    KvInterfacePtr<IKvPolygon> pixels = KvPSCreate<IKvPolygon>(CLSID_KvPolygon, IID_IKvPolygon);
    if (pixels) {
        pixels->AddRectangle(KvFloatRect((float)m_bounds.left * scaleX, (float)m_bounds.top * scaleY,
                                         (float)m_bounds.right * scaleX, (float)m_bounds.bottom * scaleY),
                             false);
        const KvMatrixList none;
        // Each pattern's surface goes once its pass is drawn: the next render makes it anew.
        // Both passes read their patterns under the letters' boxes alone (the clip), so the
        // patterns are made over their bounds, laid out as over the whole layer.
        if (IKvGfxFill* texture = BuildTextureFill(&laid, clip.GetBounds())) {
            scope.SetBrush(texture);
            scope.Get().Draw(pixels, none, params);
            m_textureFill->SetSurface(KvInterfacePtr<IKvGfxSurface>());
        }
        if (IKvGfxFill* blend = BuildBlendFill(&laid, clip.GetBounds())) {
            scope.SetBrush(blend);
            scope.Get().Draw(pixels, none, params);
            m_blendFill->SetSurface(KvInterfacePtr<IKvGfxSurface>());
        }
    }
    // Outside the painted rows the alpha is 0, which the opacity keeps.
    if (m_opacity != 255)
        KvPSApplyOpacity(surface, paint && rowClip.GetBounds() ? *rowClip.GetBounds() : r, m_opacity);
}

void KvPSLayerDescriptor::GetGlowSteps(float scale, int* spread, int* blur) const
{
    *spread = 0;
    if (m_glowSpread != 0) {
        float t = (float)m_glowSpread * scale;
        if (t < 1.0f)
            t = 1.0f;
        *spread = (int)(t + 0.5f);
    }
    *blur = 0;
    if (m_glowBlur != 0)
        *blur = std::clamp((int)((float)m_glowBlur * scale + 0.5f), 1, 5);
    if (m_glowBlur != 0 && m_glowSpread == 0)
        *spread = 1;
}

LONG KvPSLayerDescriptor::GetGlowReach(float scale) const
{
    int spread = 0, blur = 0;
    GetGlowSteps(scale, &spread, &blur);
    if (spread <= 0)
        return 0;
    const LONG kernel = blur != 0 ? std::max(KvBlurKernels()[blur - 1].GetWidth(), KvBlurKernels()[blur - 1].GetHeight()) : 0;
    return (LONG)spread + kernel / 2;
}

void KvPSLayerDescriptor::PostProcess(IKvGfxSurface* surface, float scale)
{
    if (std::unique_ptr<KvPSGlowJob> job = PostProcessLater(surface, scale))
        job->Wait();
}

std::unique_ptr<KvPSGlowJob> KvPSLayerDescriptor::PostProcessLater(IKvGfxSurface* surface, float scale,
                                                                   const KvRect* rows, const KvRect* area,
                                                                   bool inPlace)
{
    int spread = 0, blur = 0;
    GetGlowSteps(scale, &spread, &blur);
    if (spread <= 0 || !surface || !surface->GetRect())
        return nullptr;
    const KvRect r = *surface->GetRect();
    // The rows the spread and the blur take for their edges; the surface holds those read.
    KvRect edges = r;
    if (area && area->top <= r.top && r.bottom <= area->bottom) {
        edges.top = area->top;
        edges.bottom = area->bottom;
    }
    // The rows that take the blur: the blur of a row reads the rows about it alone.
    KvRect shown = r;
    if (rows) {
        shown.top = std::max(r.top, rows->top);
        shown.bottom = std::max(shown.top, std::min(r.bottom, rows->bottom));
    }
    // The lock is taken and let go on this thread; only the pixels go to the job.
    auto lock = std::make_shared<KvGfxSurfaceLock>(static_cast<IKvGfxDrawTarget*>(surface), r, KvGfxAccess::ReadWrite);
    KvGfxSurfaceDib* dib = lock->Get();
    if (!dib)
        return nullptr;
    const KvBlurPlane layer = KvBlurPlaneOf(*dib, r);
    const int strength = m_glowStrength;
    // The blur takes its half from the one processor directory, as the span families do.
    const bool mmx = KvGfxSpanUsesMMX();
    auto work = [r, edges, shown, layer, spread, blur, strength, mmx] {
        // The spread goes into a plane of its own, then comes back blurred or as it is.
        const LONG w = r.Width();
        // Only the rows read afterwards are spread into: the shown rows, and with a blur the
        // half kernel beyond them that it reads (its packed path too); the rest stay as they are.
        KvRect spreadRows = shown;
        if (blur != 0 && shown.bottom > shown.top) {
            const KvBlurKernel& kernel = KvBlurKernels()[blur - 1];
            const LONG half = std::max(kernel.GetWidth(), kernel.GetHeight()) / 2;
            spreadRows.top = std::max(edges.top, shown.top - half);
            spreadRows.bottom = std::min(edges.bottom, shown.bottom + half);
        }
        // The plane holds those rows alone. Left as it is here: the spread clears it band by
        // band on its own threads.
        KvPSGlowScratch spreadBytes((size_t)w * (size_t)spreadRows.Height());
        const KvBlurPlane spreadPlane{spreadBytes.Get(), r.left, spreadRows.top, (ptrdiff_t)w};
        KvPSSpreadAlpha(layer, spreadPlane, edges, spread, strength, true, &spreadRows);
        if (blur != 0) {
            try {
                const KvBlurKernel& kernel = KvBlurKernels()[blur - 1];
                if (mmx)
                    KvBlurMaskMMX(spreadPlane, layer, edges, shown, kernel);
                else
                    KvBlurMask(spreadPlane, layer, edges, shown, kernel);
            } catch (...) {
                // A failed blur keeps what it wrote; the layer still renders.
            }
        } else {
            KvForEachBand(shown.top, shown.bottom, KvPSRowsPerBand(w), [&](long top, long bottom) {
                for (LONG y = (LONG)top; y < (LONG)bottom; ++y)
                    std::copy_n(spreadPlane.At(r.left, y), (size_t)w, layer.At(r.left, y));
            });
        }
    };
    if (inPlace) {
        work();
        return nullptr;
    }
    // A thread of its own pays only for a large layer, and only when there are others to share.
    const bool beside = KvWorkerCount() > 1 && (size_t)r.Width() * (size_t)r.Height() >= (size_t(1) << 20);
    return std::make_unique<KvPSGlowJob>(std::move(work), std::move(lock), beside);
}
