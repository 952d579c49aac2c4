#include "KvPSLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvPSObjects.h"
#include "KvPSVectorDrawing.h"
#include "KvUtil2/KvTransform.h"
#include "KvVector/KvContour.h"
#include "KvVector/KvPolygon.h"

namespace {

// To four decimals, so that float noise in the bounds does not shift the drawing by a hair.
float KvPSFourDecimals(float v)
{
    return (float)(int64_t)((double)(v * 10000.0f) + 0.5) / 10000.0f;
}

// No image the host hands over is larger than this a side; a layer that would be (a scale gone
// wild) gets no surface instead of an allocation that cannot succeed.
const float kMaxLayerSide = 65536.0f;

bool KvPSFitsSurface(const KvFloatRect& r)
{
    const float limit = kMaxLayerSide;
    return std::fabs(r.left) < limit && std::fabs(r.right) < limit && std::fabs(r.top) < limit &&
           std::fabs(r.bottom) < limit;
}

// Calls fn (the letter, its outline) for each letter of the group that has an outline, while fn
// answers true.
template <class Fn>
void KvPSEachOutline(KvPSTransformedPolygonGroup* group, Fn fn)
{
    for (KvPosition pos = group->GetHeadPosition(); pos;) {
        KvInterfacePtr<IKvPSPolygon> member = group->GetNext(pos);
        KvInterfacePtr<IKvPSTransformedPolygon> t;
        if (!member || !member->QueryInterface(IID_IKvPSTransformedPolygon, &t))
            continue;
        if (IKvPolygon* outline = t->GetTransformedPolygon())
            if (!fn(t.Get(), outline))
                return;
    }
}

}  // namespace

KvPSLayer::~KvPSLayer()
{
    SettleGlow();
    DestroySurface();
    if (m_copy)
        m_copy->Release();
}

void KvPSLayer::FinishRender()
{
    if (!m_glow)
        return;
    std::unique_ptr<KvPSGlowJob> glow = std::move(m_glow);
    try {
        glow->Wait();
    } catch (...) {
        m_rendered = false;
        throw;
    }
}

void KvPSLayer::SettleGlow()
{
    try {
        FinishRender();
    } catch (...) {
    }
}

void KvPSLayer::DestroySurface()
{
    SettleGlow();
    if (m_surface) {
        m_surface->Destroy();
        m_surface.Release();
    }
}

void KvPSLayer::ReleaseSurface()
{
    DestroySurface();
    m_surfaceValid = false;
    m_rendered = false;
}

KvFloatRect KvPSLayer::ScaledBounds() const
{
    return KvFloatRect(m_bounds.left * m_scaleX, m_bounds.top * m_scaleY, m_bounds.right * m_scaleX,
                       m_bounds.bottom * m_scaleY);
}

bool KvPSLayer::PlanRows(KvRect& out)
{
    ReleaseSurface();
    UpdateBounds();
    m_failure = Failure::None;
    if (!HasLetters())
        return false;
    const KvFloatRect r = ScaledBounds();
    if (!KvPSFitsSurface(r)) {
        m_failure = Failure::TooLarge;
        m_failedBounds = r;
        return false;
    }
    out = r.GetOuterRect();
    return out.Width() > 0 && out.Height() > 0;
}

void KvPSLayer::ComputeBounds()
{
    KvFloatPoint p;
    m_copy->GetBounds(m_bounds);
    m_copy->GetPosition(p);
    m_bounds += p;
    const float e = m_descriptor ? m_descriptor->GetExtent() : 0.0f;
    m_bounds.Inflate(e, e);
}

void KvPSLayer::SetSource(KvPSTransformedPolygonGroup* headline)
{
    if (m_copy) {
        m_copy->Release();
        m_copy = nullptr;
    }
    if (!headline)
        return;
    m_copy = new KvPSTransformedPolygonGroup(*headline);
    m_copy->ResetMemberTransforms();
    ComputeBounds();
    m_transformsApplied = false;
    m_surfaceValid = false;
    m_rendered = false;
}

void KvPSLayer::SetDescriptor(KvPSLayerDescriptor* descriptor)
{
    float e = 0.0f;
    if (m_descriptor && m_copy)
        e -= m_descriptor->GetExtent();
    m_descriptor = descriptor;
    if (m_descriptor && m_copy)
        e += m_descriptor->GetExtent();
    m_bounds.Inflate(e, e);
    if (m_copy)
        m_copy->ResetMemberTransforms();
    m_transformsApplied = false;
    m_surfaceValid = false;
    m_rendered = false;
}

void KvPSLayer::SetPrimaryColour(COLORREF colour)
{
    m_colour1 = colour;
    m_rendered = false;
}

void KvPSLayer::SetSecondaryColour(COLORREF colour)
{
    m_colour2 = colour;
    m_rendered = false;
}

void KvPSLayer::SetScale(float scaleX, float scaleY)
{
    if (!(scaleX == m_scaleX)) {
        m_scaleX = scaleX;
        m_surfaceValid = false;
        m_rendered = false;
    }
    if (!(scaleY == m_scaleY)) {
        m_scaleY = scaleY;
        m_surfaceValid = false;
        m_rendered = false;
    }
}

KvFloatRect& KvPSLayer::GetBounds(KvFloatRect& out)
{
    UpdateBounds();
    out = m_bounds;
    return out;
}

void KvPSLayer::UpdateBounds()
{
    if (m_transformsApplied || !m_copy)
        return;
    const LONG n = m_copy->GetCount();
    const KvFloatRect textBounds = m_copy->GetLayoutBounds();
    if (m_descriptor) {
        LONG i = 0;
        for (KvPosition pos = m_copy->GetMemberHeadPosition(); pos; ++i) {
            KvInterfacePtr<IKvPSPolygon> letter = m_copy->GetNextMember(pos);
            m_descriptor->CallLetterCallback(letter, i, n, &textBounds);
        }
        m_descriptor->CallGroupCallback(m_copy);
    }
    if (m_copy->Update()) {
        ComputeBounds();
        m_surfaceValid = false;
        m_rendered = false;
    }
    m_transformsApplied = true;
}

void KvPSLayer::ClearSurface()
{
    SettleGlow();
    if (!m_surface)
        return;
    KvInterfacePtr<IKvAlphaSurface> alpha = m_surface->GetAlphaSurface();
    if (alpha && m_surface->GetRect())
        alpha->FillRect(*m_surface->GetRect(), 0);
}

void KvPSLayer::RecreateSurface(const KvRect& ir)
{
    DestroySurface();
    m_surface = KvPSCreateSurface(ir, 24, true);
    m_surfaceFresh = m_surface.Get() != nullptr;
}

bool KvPSLayer::HasLetters()
{
    bool found = false;
    if (m_copy)
        KvPSEachOutline(m_copy, [&](IKvPSTransformedPolygon*, IKvPolygon* outline) {
            found = outline->GetPointCount() > 0;
            return !found;
        });
    return found;
}

void KvPSLayer::Render()
{
    RenderWindow(nullptr);
}

void KvPSLayer::RenderRows(const KvRect& rows)
{
    RenderWindow(&rows);
}

LONG KvPSLayer::GlowSpread() const
{
    if (!m_descriptor)
        return 0;
    int spread = 0, blur = 0;
    m_descriptor->GetGlowSteps(GlowScale(), &spread, &blur);
    return spread > 0 ? (LONG)spread : 0;
}

LONG KvPSLayer::GetRowReach() const
{
    const LONG spread = GlowSpread();
    if (spread <= 0)
        return 0;
    // Spread sources count only a radius inside the rows' edges and reach a radius further;
    // the blur reads half its kernel past that, and takes its packed rows by the same half.
    return spread + m_descriptor->GetGlowReach(GlowScale()) + 1;
}

LONG KvPSLayer::GetSurfaceReach() const
{
    return GetRowReach() - GlowSpread();
}

void KvPSLayer::WindowRows(const KvRect& ir, const KvRect& window, KvRect& area, KvRect& held) const
{
    area = ir;
    area.top = std::max(ir.top, window.top);
    area.bottom = std::max(area.top, std::min(ir.bottom, window.bottom));
    // The spread takes its sources a radius inside the area's edges: rows nearer a cut edge are
    // never read, so they are neither drawn nor held. The layer's own edges stay where they are.
    const LONG cut = GlowSpread();
    held = area;
    if (held.top > ir.top)
        held.top = std::min(held.bottom, held.top + cut);
    if (held.bottom < ir.bottom)
        held.bottom = std::max(held.top, held.bottom - cut);
}

void KvPSLayer::RenderWindow(const KvRect* window)
{
    FinishRender();
    UpdateBounds();
    // A surface of other rows than asked for is made again.
    KvRect area, held;
    if (m_surfaceValid && window && m_surface && m_surface->GetRect()) {
        const KvRect& have = *m_surface->GetRect();
        WindowRows(m_layout, *window, area, held);
        if (have.top != held.top || have.bottom != held.bottom)
            m_surfaceValid = false;
    }
    if (!m_surfaceValid) {
        m_failure = Failure::None;
        // A headline of blanks has no letters: every effect draws nothing, where the
        // descriptors' fills would otherwise paint their whole bounds.
        if (!HasLetters()) {
            DestroySurface();
            m_surfaceValid = true;
            m_rendered = false;
            return;
        }
        const KvFloatRect r = ScaledBounds();
        const bool fits = KvPSFitsSurface(r);
        const KvRect ir = fits ? r.GetOuterRect() : KvRect(0, 0, 0, 0);
        // Bounds past the surface limit (or not numbers at all) have no four-decimal form in an
        // integer; such a layer gets no surface, and so no offset.
        m_offsetX = fits ? KvPSFourDecimals(r.left) - (float)ir.left : 0.0f;
        m_offsetY = fits ? KvPSFourDecimals(r.top) - (float)ir.top : 0.0f;
        if (m_offsetX < 0.0f)
            m_offsetX = 0.0f;
        if (m_offsetY < 0.0f)
            m_offsetY = 0.0f;
        m_layout = ir;
        KvRect sr = ir;
        if (window)
            WindowRows(ir, *window, area, sr);
        RecreateSurface(sr);
        m_surfaceValid = true;
        m_rendered = false;
        // A layer missing from the picture would pass for a finished one: the owner is told.
        if (!fits || (!m_surface && sr.Width() > 0 && sr.Height() > 0)) {
            m_failure = fits ? Failure::OutOfMemory : Failure::TooLarge;
            m_failedBounds = r;
        }
    }
    if (!m_surface || m_rendered || !m_descriptor)
        return;
    if (!m_surfaceFresh)
        ClearSurface();
    m_surfaceFresh = false;
    m_descriptor->SetBounds(m_bounds.GetOuterRect());
    KvPSPaintArea paint;
    const bool masked = GetPaintArea(paint);
    m_descriptor->Render(m_surface, m_colour1, m_colour2, m_scaleX, m_scaleY, m_copy ? m_copy->GetCount() : 0,
                         masked ? &paint : nullptr, &m_layout);
    RenderOutline();
    // Of a band's rows only those the glow's reach leaves exact are shown: the rest need no blur.
    // The spread works over the window's rows, of which the surface holds those it reads.
    KvRect shown;
    if (window) {
        const LONG reach = GetRowReach();
        shown = KvRect(m_layout.left, window->top + reach, m_layout.right, window->bottom - reach);
        WindowRows(m_layout, *window, area, held);
    }
    m_glow = m_descriptor->PostProcessLater(m_surface, GlowScale(), window ? &shown : nullptr,
                                            window ? &area : nullptr, m_glowInPlace);
    m_rendered = true;
}

bool KvPSLayer::DrawsOnAnyThread()
{
    if (!m_descriptor || m_descriptor->GetTextureId() != 0 || m_descriptor->GetBlendId() != 0)
        return false;
    // Each layer drawn at once holds its drawing's edges beside the others' (at a large size
    // hundreds of bytes a point of the letters): letters past a few thousand points draw one
    // layer at a time, within the memory one drawing takes.
    size_t points = 0;
    if (m_copy)
        KvPSEachOutline(m_copy, [&](IKvPSTransformedPolygon*, IKvPolygon* outline) {
            for (KvContourPosition pos = outline->GetHeadPosition(); pos;)
                points += outline->GetNext(pos)->GetPointCount();
            return points <= kPointsDrawnAtOnce;
        });
    if (points > kPointsDrawnAtOnce)
        return false;
    KvVectorPenProperties2* pen = m_descriptor->GetPen();
    if (!pen)
        return true;
    if (m_descriptor->GetPenKind() != KvPenKindPlain)
        return false;
    const KvVDPStrokeSettings s = pen->GetStrokeSettings();
    return (!s.hasStyle || s.styleFlags == 1) && !s.item && !s.capItem && s.capFlags == 0;
}

bool KvPSLayer::GetPaintArea(KvPSPaintArea& out)
{
    // The fill passes' colour shows wherever the layer's alpha is not 0, and nothing else reads
    // it: the composition weighs a pixel of alpha 0 at nothing, and the glow reads the alpha
    // alone. RenderOutline's brush pass limits the alpha to the letters, a solid pen's pass to
    // within half the pen's width of them, and the glow then carries it out by its reach.
    if (!m_copy || !m_surface || !m_descriptor || !m_surface->GetRect())
        return false;
    double penReach = 0.0;
    if (!m_descriptor->GetBrush()) {
        KvVectorPenProperties2* pen = m_descriptor->GetPen();
        if (!pen || !pen->fill)
            return false;
        const KvVDPStrokeSettings s = pen->GetStrokeSettings();
        // A solid style strokes without joins and with round ends; without a style, every join
        // but the mitre keeps within half the width. Stamped items, caps and patterns may not.
        const bool solid = s.hasStyle ? s.styleFlags == 1 : s.joinKind != 3;
        if (!solid || s.item || s.capItem || s.capFlags != 0 || !std::isfinite(s.width))
            return false;
        // Half the width, and square ends of open contours (sqrt 2 of it) within 1.5 of it.
        penReach = (double)std::fabs(s.width) * 0.75 * (double)std::max(m_scaleX, m_scaleY);
    }
    KvFloatPoint group;
    m_copy->GetPosition(group);
    // Over the layer's whole rectangle, whatever rows the surface holds.
    const KvRect surface = m_layout;
    // Two pixels past the points' box (the edge pixels the coverage touches lie within one),
    // the pen's reach, and the glow's at the scale PostProcess is given.
    const double margin = 2.0 + penReach + (double)m_descriptor->GetGlowReach(GlowScale());
    bool limited = true;
    out.letters.SetEmpty();
    out.rows.SetEmpty();
    KvPSEachOutline(m_copy, [&](IKvPSTransformedPolygon* t, IKvPolygon* outline) {
        KvFloatPoint p;
        t->GetTransformedPosition(p);
        double l = 0, tp = 0, r = 0, b = 0;
        bool any = false;
        for (KvContourPosition pos = outline->GetHeadPosition(); pos;) {
            KvInterfacePtr<IKvContour> contour = outline->GetNext(pos);
            const float *x = nullptr, *y = nullptr;
            const BYTE* types = nullptr;
            DWORD n = 0;
            if (contour)
                contour->GetArrays(&x, &y, &types, &n);
            for (DWORD i = 0; i < n && x && y; ++i) {
                const double px = x[i], py = y[i];
                if (!std::isfinite(px) || !std::isfinite(py)) {
                    limited = false;
                    return false;
                }
                l = any ? std::min(l, px) : px;
                r = any ? std::max(r, px) : px;
                tp = any ? std::min(tp, py) : py;
                b = any ? std::max(b, py) : py;
                any = true;
            }
        }
        if (!any)
            return true;
        // As RenderOutline places the letter: moved by its position, scaled, then moved by the
        // group's scaled position and the layer's offset.
        const double sx = m_scaleX, sy = m_scaleY;
        const double ox = (double)group.x * sx + m_offsetX, oy = (double)group.y * sy + m_offsetY;
        double x0 = ((l + p.x) * sx) + ox, x1 = ((r + p.x) * sx) + ox;
        double y0 = ((tp + p.y) * sy) + oy, y1 = ((b + p.y) * sy) + oy;
        if (x0 > x1)
            std::swap(x0, x1);
        if (y0 > y1)
            std::swap(y0, y1);
        x0 = std::floor(x0 - margin);
        y0 = std::floor(y0 - margin);
        x1 = std::ceil(x1 + margin);
        y1 = std::ceil(y1 + margin);
        KvRect box((LONG)std::max<double>(x0, surface.left), (LONG)std::max<double>(y0, surface.top),
                   (LONG)std::min<double>(x1, surface.right), (LONG)std::min<double>(y1, surface.bottom));
        if (box.right > box.left && box.bottom > box.top) {
            out.letters.UnionRect(box);
            out.rows.UnionRect(KvRect(surface.left, box.top, surface.right, box.bottom));
        }
        return true;
    });
    return limited;
}

void KvPSLayer::RenderOutline()
{
    SettleGlow();
    if (!m_copy || !m_surface || !m_descriptor || !m_surface->GetRect())
        return;
    IKvGfxFill* brush = m_descriptor->GetBrush();
    KvVectorPenProperties2* pen = m_descriptor->GetPen();

    KvInterfacePtr<IKvPolygon> letters = KvPSCreate<IKvPolygon>(CLSID_KvPolygon, IID_IKvPolygon);
    if (!letters)
        return;
    bool any = false;
    KvPSEachOutline(m_copy, [&](IKvPSTransformedPolygon* t, IKvPolygon* outline) {
        KvInterfacePtr<IKvPolygon> copy = outline->Clone(false);
        KvFloatPoint p;
        t->GetTransformedPosition(p);
        copy->Offset(p.x, p.y);
        letters->AppendPolygon(copy, false);
        any = true;
        return true;
    });
    if (!any)
        return;

    KvFloatPoint p;
    m_copy->GetPosition(p);
    KvTransform t;
    t.Scale(m_scaleX, m_scaleY, 1.0f);
    t.Translate(p.x * m_scaleX + m_offsetX, p.y * m_scaleY + m_offsetY, 0.0f);
    const KvMatrixList matrices = t.GetMatrixList();
    KvGfxRegion clip(*m_surface->GetRect()), whole(m_layout);
    KvGfxDrawParams params(&clip);
    // Rows of the layer draw as the whole layer has them (see KvGfxDrawParams::sweep).
    if (m_layout != *m_surface->GetRect())
        params.sweep = &whole;

    KvVDPStrokeSettings stroke;
    if (pen)
        stroke = pen->GetStrokeSettings();
    // One draw: the brush pass first, the pen pass second; each masks the alpha, so with both
    // only what both cover remains.
    KvPSVectorDrawScope scope(m_surface, brush, pen ? &stroke : nullptr, pen ? pen->fill.Get() : nullptr);
    // The headline is one fill by the non-zero rule, as font rasterisers fill letters: where a
    // letter's contours overlap, or letters run into each other, the ink stays.
    scope.Get().SetFillRule(KvVectorDraw::FillRule::kNonZero);
    scope.Get().Draw(letters, matrices, params);
}
