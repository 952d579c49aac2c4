/*
 * Keeps a list of drawable entries (polygon, brush, pen, offset), recolours their fills from a
 * palette and draws them through a shared KvVectorDraw. Entries are cloned on the way in and on
 * the way out, so callers do not edit the stored ones through what they passed or received. Only
 * the first m_count elements of m_entries are live; the vector may hold more. Bounds are computed
 * on demand and cached, in coordinates that leave out m_origin.
 */
#include "KvGfxLib2/KvTemplateVector.h"

#include <algorithm>
#include <cmath>

#include "KvImage/KvColourHLS.h"
#include "KvUtil2/KvTransform.h"
#include "platform/win32/KvThreadSlot.h"

namespace {

KvInterfacePtr<IKvPolygon> ClonePolygon(const KvInterfacePtr<IKvPolygon>& p)
{
    return p ? p->Clone(true) : KvInterfacePtr<IKvPolygon>();
}

KvInterfacePtr<IKvGfxFill> CloneFill(const KvInterfacePtr<IKvGfxFill>& f)
{
    return f ? f->Clone() : KvInterfacePtr<IKvGfxFill>();
}

std::shared_ptr<KvVectorPenProperties2> ClonePen(const std::shared_ptr<KvVectorPenProperties2>& pen)
{
    return pen ? pen->Clone() : nullptr;
}

constexpr DWORD kSpecHue = 0x1, kSpecSaturation = 0x2, kSpecLightness = 0x4;

// The palette colour a colour spec names, when the palette has it.
bool PaletteColour(DWORD spec, const COLORREF* palette, LONG count, COLORREF& out)
{
    // A spec packs the palette index above four low bits that say which components to take: 0x25
    // is index 2 with hue and lightness. Spec 0 means no request, so entry 0 is reached only with
    // some low bit set. The count is tested for being positive before its cast, which would turn a
    // negative count into a huge one.
    const DWORD index = spec >> 4;
    if (spec == 0 || !palette || count <= 0 || index >= static_cast<DWORD>(count))
        return false;
    out = palette[index];
    return true;
}

// Changes the fills in place, so it is meant for a cloned entry; run on a stored one it would use
// up the specs.
void RecolourEntry(KvTemplateSubVector& e, const COLORREF* palette, LONG count)
{
    KvTemplateVector::Recolour(e.brush, palette, count);
    if (e.pen)
        KvTemplateVector::Recolour(e.pen->fill, palette, count);
}

}  // namespace

KvVectorDraw& KvSharedVectorDraw()
{
    // With constinit the slot needs no initialisation at run time. The object outlives each call,
    // so whatever is left set on it would reach the next user; KvReleaseVectorDraw clears it.
    static constinit KvThreadObject<KvVectorDraw> t_draw;
    return t_draw.Get();
}

void KvTemplateVector::SetCount(LONG count)
{
    // The count can only move within the entries already held; it never grows the vector, and
    // lowering it leaves the elements beyond it in place.
    m_count = std::clamp<LONG>(count, 0, static_cast<LONG>(m_entries.size()));
    m_boundsValid = false;
}

void KvTemplateVector::SetEntry(LONG index, const KvInterfacePtr<IKvPolygon>& polygon,
                                const KvInterfacePtr<IKvGfxFill>& brush,
                                const std::shared_ptr<KvVectorPenProperties2>& pen, const KvFloatPoint& offset)
{
    if (index < 0)
        return;
    if (static_cast<size_t>(index) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(index) + 1);
    // Slots between the old count and the index may still hold entries from before the count was
    // lowered, so they are emptied. With a count of 2, setting index 5 clears 2, 3 and 4 and makes
    // the count 6.
    if (index >= m_count) {
        for (LONG i = m_count; i < index; ++i)
            m_entries[i] = KvTemplateSubVector();
        m_count = index + 1;
    }
    KvTemplateSubVector& e = m_entries[index];
    e.polygon = ClonePolygon(polygon);
    e.brush = CloneFill(brush);
    e.pen = ClonePen(pen);
    e.offset = offset;
}

bool KvTemplateVector::GetEntry(LONG index, KvTemplateSubVector& out) const
{
    // Cleared before the index is checked, so a failed call leaves an empty entry and not the
    // caller's earlier one.
    out = KvTemplateSubVector();
    if (index < 0 || index >= m_count)
        return false;
    const KvTemplateSubVector& e = m_entries[index];
    out.polygon = ClonePolygon(e.polygon);
    out.brush = CloneFill(e.brush);
    out.pen = ClonePen(e.pen);
    out.offset = e.offset;
    return true;
}

bool KvTemplateVector::GetEntryRecoloured(LONG index, KvTemplateSubVector& out, const COLORREF* palette,
                                          LONG paletteCount) const
{
    if (!GetEntry(index, out))
        return false;
    RecolourEntry(out, palette, paletteCount);
    return true;
}

COLORREF KvTemplateVector::RecolourOne(COLORREF colour, COLORREF paletteColour, DWORD spec)
{
    KvColourHLS hls = RGBToHLS(colour);
    const KvColourHLS from = RGBToHLS(paletteColour);
    if (spec & kSpecHue)
        hls.hue = from.hue;
    if (spec & kSpecSaturation)
        hls.saturation = from.saturation;
    // The palette's lightness acts as a shift around 128: 100 with a palette value of 200 gives
    // 172, and 128 changes nothing. The clamp keeps the sum within a byte.
    if (spec & kSpecLightness)
        hls.lightness = static_cast<BYTE>(std::clamp(hls.lightness + from.lightness - 128, 0, 255));
    // The hue of a grey palette colour is no hue: the colour becomes the grey of its lightness
    // (kept saturated, the conversion would paint every channel at its darkest level).
    if (hls.hue == KvHueUndefined)
        hls.saturation = 0;
    return HLSToRGB(hls);
}

void KvTemplateVector::Recolour(KvInterfacePtr<IKvGfxFill>& fill, const COLORREF* palette, LONG paletteCount)
{
    if (!fill)
        return;
    KvInterfacePtr<IKvGfxFillColour> colour;
    if (fill->QueryInterface(IID_IKvGfxFillColour, &colour)) {
        // For a solid fill the alpha value serves as the colour spec. It is zeroed once applied,
        // so a second pass does not shift the colour again; a spec the palette cannot answer stays
        // for a later call.
        const DWORD spec = colour->GetAlpha();
        COLORREF from;
        if (PaletteColour(spec, palette, paletteCount, from)) {
            colour->SetColour(RecolourOne(colour->GetColour(), from, spec));
            colour->SetAlpha(0);
        }
        return;
    }
    KvInterfacePtr<IKvGfxFillGraduated> graduated;
    if (!fill->QueryInterface(IID_IKvGfxFillGraduated, &graduated) || !graduated->HasAlphas())
        return;
    COLORREF* colours = nullptr;
    LONG count = 0;
    // The stops are edited in place through the pointers the fill hands out.
    graduated->GetColours(&colours, &count);
    DWORD* specs = graduated->GetAlphas();
    if (!colours || !specs || count <= 0)
        return;
    bool changed = false, asking = false;
    for (LONG i = 0; i < count; ++i) {
        COLORREF from;
        if (PaletteColour(specs[i], palette, paletteCount, from)) {
            colours[i] = RecolourOne(colours[i], from, specs[i]);
            specs[i] = 0;
            changed = true;
        } else if (specs[i] != 0) {
            asking = true;
        }
    }
    // The alphas are switched off only when no stop still holds a spec; one index beyond the
    // palette keeps them on.
    if (!asking)
        graduated->SetUseAlphas(false);
    if (changed)
        graduated->BuildRamp();
}

KvInterfacePtr<IKvPolygon> KvTemplateVector::GetPolygon(bool addOrigin)
{
    if (m_count < 1 || !m_entries[0].polygon)
        return KvInterfacePtr<IKvPolygon>();
    const KvTemplateSubVector& e = m_entries[0];
    // A clone is moved, so the stored polygon keeps its own coordinates and repeated calls do not
    // add up the offset.
    KvInterfacePtr<IKvPolygon> p = e.polygon->Clone(true);
    float dx = e.offset.x, dy = e.offset.y;
    if (addOrigin)
        dx += m_origin.x, dy += m_origin.y;
    p->Offset(dx, dy);
    return p;
}

KvFloatRect KvTemplateVector::GetBounds()
{
    if (m_boundsValid)
        return m_bounds;
    bool first = true;
    for (LONG i = 0; i < m_count; ++i) {
        const KvTemplateSubVector& e = m_entries[i];
        // A polygon without points (a record that holds none) draws nothing: it leaves the
        // rectangle it is given as it was, which the offset and the pen would turn into a point
        // of the bounds.
        if (!e.polygon || e.polygon->GetPointCount() == 0)
            continue;
        KvFloatRect r;
        e.polygon->GetBounds(r);
        r.left += e.offset.x, r.right += e.offset.x;
        r.top += e.offset.y, r.bottom += e.offset.y;
        if (e.pen) {
            // The pen's extent widens the box on all four sides, after the offset has been
            // applied.
            const float g = e.pen->GetExtent();
            r.left -= g, r.top -= g, r.right += g, r.bottom += g;
        }
        if (first) {
            m_bounds = r;
            first = false;
        } else {
            m_bounds.left = std::min(m_bounds.left, r.left);
            m_bounds.top = std::min(m_bounds.top, r.top);
            m_bounds.right = std::max(m_bounds.right, r.right);
            m_bounds.bottom = std::max(m_bounds.bottom, r.bottom);
        }
    }
    m_boundsValid = true;
    return m_bounds;
}

void KvTemplateVector::SetBounds(const KvFloatRect& bounds)
{
    m_bounds = bounds;
    m_boundsValid = true;
}

void KvTemplateVector::CentreOnOrigin()
{
    // Taken as a copy before any offset changes; this also fills the cache, which is then shifted
    // along with the entries. Bounds from 10 to 30 have centre 20 and become -10 to 10.
    const KvFloatRect b = GetBounds();
    const float cx = (b.left + b.right) * 0.5f, cy = (b.top + b.bottom) * 0.5f;
    if (cx != 0.0f || cy != 0.0f) {
        for (LONG i = 0; i < m_count; ++i)
            m_entries[i].offset.x -= cx, m_entries[i].offset.y -= cy;
        m_bounds.left -= cx, m_bounds.right -= cx;
        m_bounds.top -= cy, m_bounds.bottom -= cy;
    }
    m_origin = KvFloatPoint();
}

void KvTemplateVector::Draw(const KvInterfacePtr<IKvGfxDrawTarget>& target, const KvMatrixList& transform,
                            const KvGfxDrawParams& params, const COLORREF* palette, LONG paletteCount)
{
    KvVectorDraw& draw = KvSharedVectorDraw();
    draw.SetTargetSurface(target);
    for (LONG i = 0; i < m_count; ++i) {
        if (!m_entries[i].polygon)
            continue;
        const float dx = m_entries[i].offset.x + m_origin.x, dy = m_entries[i].offset.y + m_origin.y;
        // Without a palette the stored entry is drawn directly, with no cloning. With one, a
        // recoloured clone is drawn, so the stored specs remain for the next palette.
        if (!palette) {
            KvDrawTemplateEntry(draw, m_entries[i], dx, dy, transform, params);
            continue;
        }
        KvTemplateSubVector e;
        GetEntryRecoloured(i, e, palette, paletteCount);
        KvDrawTemplateEntry(draw, e, dx, dy, transform, params);
    }
    KvReleaseVectorDraw(draw);
}

void KvDrawTemplateEntry(KvVectorDraw& draw, const KvTemplateSubVector& e, float dx, float dy,
                         const KvMatrixList& transform, const KvGfxDrawParams& params)
{
    // No move adds no step: a polygon drawn in place takes the same path through the renderer as
    // one drawn without a picture.
    KvMatrixList list;
    if (dx != 0.0f || dy != 0.0f) {
        KvTransform t;
        const float zero = 0.0f;
        t.Translate(dx, dy, zero);
        list = t.GetMatrixList();
    }
    // The entry's move stands ahead of the caller's matrices in the list.
    list.Append(transform);
    draw.SetBrush(e.brush);
    draw.SetPen(e.pen);
    draw.Draw(e.polygon, list, params);
    // Reset after each entry, so its brush and pen are not left on the shared object.
    draw.SetBrush(KvInterfacePtr<IKvGfxFill>());
    draw.SetPen(std::shared_ptr<KvVectorPenProperties2>());
}

void KvReleaseVectorDraw(KvVectorDraw& draw)
{
    draw.SetBrush(KvInterfacePtr<IKvGfxFill>());
    draw.SetPen(std::shared_ptr<KvVectorPenProperties2>());
    draw.SetTargetSurface(KvInterfacePtr<IKvGfxDrawTarget>());
}
