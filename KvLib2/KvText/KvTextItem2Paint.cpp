// The render pass that places a run and keeps its mask current, the box behind the run, the
// underline inked into the mask, and the three paint passes that put the run on a target with
// its highlight, shadow and text fills.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvTemplateVector.h"
#include "KvText/KvTextItem2.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvUtil2/KvTransform.h"

// The other methods test for the pen, not the kind, to learn whether the run is underlined. Going
// from one non-zero kind to another keeps the existing pen and its properties.
void KvTextItem2::SetUnderline(int kind)
{
    if (kind == 0)
        m_underlinePen.reset();
    else if (!m_underlinePen)
        m_underlinePen = std::make_shared<KvVectorPenProperties2>();
    m_underlineKind = kind;
    // The line is inked into the mask itself, so a new kind needs a new drawing. Going from solid
    // to dashed alters neither offset nor length, and with m_maskCurrent still set Prepare would
    // keep the old mask.
    m_rendered = m_maskCurrent = false;
}

// Moves x on by the run's width and leaves y alone. While m_rendered is set, neither the mask nor
// its position is worked out again, so the flag must be cleared before a moved run is rendered.
void KvTextItem2::Render(float& x, float& y, const KvMatrixList* placement, LONG, const KvFloatRect& clip,
                         float extraWidth, bool outlineRender)
{
    m_outlineRender = outlineRender;
    if (!m_measured)
        Measure();
    if (!m_rendered) {
        // A run with no characters still needs a mask when its trailing spaces or end tab carry an
        // underline.
        const bool underlinedSpaces = m_underlinePen && (m_trailingSpaces > 0 || m_endTab);
        if (m_length == 0 && !underlinedSpaces) {
            m_mask.Release();
            m_renderInfo.Reset();
            m_maskCurrent = false;
        } else {
            // The transform's adjust (the raise of a bold run) belongs to the pen position: it
            // is read once the transform holds this run's size and style.
            UpdateTransform(true);
            const float adjustX = m_transform ? m_transform->GetAdjustX() : 0.0f;
            const float adjustY = m_transform ? m_transform->GetAdjustY() : 0.0f;
            const KvFloatPoint origin = GetOrigin();
            // Y grows downwards, so subtracting adjustY raises the run. A placement moves this one
            // point and leaves the glyph matrix as it is.
            KvFloatPoint pen(x + m_offset.x + adjustX + origin.x, y + m_offset.y - adjustY + origin.y);
            if (placement)
                placement->TransformPoints(&pen, 1);
            m_maskPosition = Prepare(pen.x, pen.y, clip, extraWidth);
        }
    }
    m_rendered = true;
    x += GetWidth();
}

// Returns true when glyphs drawn earlier may no longer match: the run's size, style or matrix
// changed, or the font's manager has another transform selected. In that case the run's own
// transform is selected again and its matrix recorded.
bool KvTextItem2::KeepTransformCurrent()
{
    bool changed = UpdateTransform(false);
    IKvTextTransform* t = m_transform.Get();
    if (!t || !m_font)
        return changed;
    if (!changed && t->UpdateMatrix())
        changed = true;
    if (!t->IsEngineTypeCurrent())
        changed = true;
    KvInterfacePtr<IKvTextTransformMan> man(m_font->GetTransformMan());
    if (!man)
        return changed;
    KvInterfacePtr<IKvUnknown> selected;
    selected.Attach(man->GetSelected());
    KvInterfacePtr<IKvTextTransform> current;
    // Transforms are compared by id, not by pointer. Having no selection, or one that is not a
    // text transform, counts as a change too.
    if (!selected || !selected->QueryInterface(IID_IKvTextTransform, &current) || !current ||
        current->GetId() != t->GetId())
        changed = true;
    if (changed) {
        man->SelectObject(t);
        m_renderInfo.SetMatrix(t->GetMatrix());
    }
    return changed;
}

// Works in two ways: with a list it appends the run's shapes as polygons, without one it brings
// the mask up to date. Either way x moves on by the run's width.
void KvTextItem2::RenderOutline(float& x, float& y, LONG, const KvFloatRect& clip, KvRefPairList* list,
                                float extraWidth, bool outlineRender)
{
    m_outlineRender = outlineRender;
    // A list has to be filled on each call, so m_rendered allows the short way out only without
    // one.
    if (m_rendered && !list) {
        x += GetWidth();
        return;
    }
    // The call stands on the left so that it also runs when a list is given; the other way round,
    // the short circuit would skip selecting the transform.
    bool full = KeepTransformCurrent() || list != nullptr;
    if (m_transform && !full && m_renderInfo.MatrixDiffers(m_transform->GetMatrix())) {
        m_renderInfo.SetMatrix(m_transform->GetMatrix());
        full = true;
    }
    if (!m_measured)
        Measure();
    const bool underlinedSpaces = m_underlinePen && (m_trailingSpaces > 0 || m_endTab);
    if (!m_transform || (m_length == 0 && !underlinedSpaces)) {
        m_mask.Release();
        m_renderInfo.Reset();
        m_maskCurrent = false;
        m_rendered = true;
        x += GetWidth();
        return;
    }
    if (!m_mask)
        full = true;
    const KvFloatPoint origin = GetOrigin();
    const float fx = x + m_offset.x + m_transform->GetAdjustX() + origin.x;
    const float fy = y + m_offset.y - m_transform->GetAdjustY() + origin.y;
    // Splits the pen into a whole-pixel corner and the rest. With fx 10.25, fy 20.25 and ink
    // ascent 12.5, fraction is (0.25, 13.25) and corner (10, 7). The mask then lies at (9, 2), the
    // glyphs start at (1.25, 18.25) inside it, and the sum is the pen again.
    const KvFloatPoint fraction(fx - std::floor(fx), fy - std::floor(fy - m_inkAscent));
    const KvFloatPoint corner(fx - fraction.x, fy - fraction.y);
    const float u = GetUnderlineLength();
    // A move by whole pixels leaves the fraction as it was, so the mask is kept and just its
    // position changes.
    if (!full && (m_renderInfo.OffsetDiffers(fraction) || m_renderInfo.WidthDiffers(u)))
        full = true;
    if (full) {
        if (m_underlinePen && m_line) {
            // This is the middle of the stroke. Rounding before half the thickness is added keeps
            // an even thickness on whole rows: offset 1.5, fraction 13.25 and thickness 2 give 14
            // + 5 + 1 = 20, which inks rows 19 and 20.
            m_underlineStart.Set(fraction.x + 1.0f, std::floor(m_line->GetUnderlineOffset() + fraction.y) + 5.0f +
                                                        m_line->GetUnderlineThickness() / 2.0f);
            if (m_scriptPosition == 2)
                m_underlineStart.Set(m_underlineStart.x - m_offset.x, m_underlineStart.y - m_offset.y);
            // The end is taken from the start before that is rounded down. With start 1.75 and
            // length 10.5 it is 13; from the rounded start it would be 12 and cut the line short.
            m_underlineEnd.Set(std::ceil(u + m_underlineStart.x), m_underlineStart.y);
            m_underlineStart.x = std::floor(m_underlineStart.x);
        }
        if (list) {
            m_glyphPositioner(*this, fraction.x + 1.0f, fraction.y + 5.0f, list);
            if (m_highlightFill)
                AppendBoxOutline(*list, x, y, clip, extraWidth);
        } else {
            if (m_highlightFill)
                BuildBoxPolygon(fraction, x, clip, extraWidth);
            KvFloatPoint at = fraction;
            PlaceGlyphs(at.x, at.y);
        }
        m_renderInfo.SetOffset(fraction).SetWidth(u);
        m_maskCurrent = m_mask.Get() != nullptr;
    }
    m_maskPosition = KvPoint((LONG)std::lround(corner.x) - 1, (LONG)std::lround(corner.y) - 5);
    m_rendered = true;
    x += GetWidth();
}

// The caller must have checked m_highlightFill, which is used here without a test. The entry gets
// clones, so moving its polygon leaves m_boxPolygon alone.
void KvTextItem2::AppendBoxOutline(KvRefPairList& list, float x, float y, const KvFloatRect& clip, float extraWidth)
{
    KvFloatPoint corners[4];
    GetBoxCorners(corners, x, clip, extraWidth);
    SetBoxPolygon(corners);
    if (!m_boxPolygon)
        return;
    KvRefPairEntry entry;
    entry.polygon = m_boxPolygon->Clone(true);
    if (!entry.polygon)
        return;
    entry.polygon->Transform(KvTransform().GetMatrixList());
    entry.polygon->Offset(x, y);
    entry.fill = m_highlightFill->Clone();
    entry.name = "Polygon";
    list.push_back(entry);
}

// Gives the corners relative to the pen, clockwise from the top left. For an outline render, clip
// is read as margins to take off the sides, not as a rectangle.
void KvTextItem2::GetBoxCorners(KvFloatPoint corners[4], float x, const KvFloatRect& clip, float extraWidth)
{
    // The line's measures make the boxes of its runs equally tall whatever their font size. The
    // run's own descent has the opposite sign and is negated.
    float ascent, descent;
    if (m_line) {
        ascent = m_line->GetAscent();
        descent = m_line->GetDescent();
    } else {
        ascent = GetAscent();
        descent = -GetDescent();
    }
    const float s = m_offset.y;
    // Just the last run of the chain takes in extraWidth, and a negative one is ignored.
    float w = m_next ? GetWidth() : m_textWidth + (extraWidth > 0.0f ? extraWidth : 0.0f);
    if (m_outlineRender)
        w -= clip.right;
    // Edges are rounded to whole pixels. Ascent 12.3, descent 3.2, no offset and width 40.5 give
    // top -12, right 42 and bottom 5.
    const float top = std::floor(-ascent - s + 1.0f), right = std::ceil(w) + 1.0f,
                bottom = std::ceil(descent - s + 1.0f);
    corners[0].Set(0.0f, top);
    corners[1].Set(right, top);
    corners[2].Set(right, bottom);
    corners[3].Set(0.0f, bottom);
    if (m_outlineRender) {
        // Puts the right edge on a whole pixel once x is added: with x 10.25 and right 42 it
        // becomes 41.75, and the sum is 52.
        const float f = x - std::floor(x);
        corners[0].y += clip.top;
        corners[1].y += clip.top;
        corners[1].x -= f;
        corners[2].x -= f;
        corners[2].y -= clip.bottom;
        corners[3].y -= clip.bottom;
    }
}

// Shifts the box into the mask's coordinates, margins included, so that DrawHighlight has only the
// mask position to add.
void KvTextItem2::BuildBoxPolygon(const KvFloatPoint& fraction, float x, const KvFloatRect& clip, float extraWidth)
{
    KvFloatPoint corners[4];
    GetBoxCorners(corners, x, clip, extraWidth);
    for (KvFloatPoint& c : corners)
        c.Set(c.x + fraction.x + 1.0f, c.y + fraction.y + 5.0f);
    SetBoxPolygon(corners);
}

void KvTextItem2::SetBoxPolygon(const KvFloatPoint corners[4])
{
    KvInterfacePtr<IKvPolygon> polygon(static_cast<IKvPolygon*>(new (std::nothrow) KvPolygon()));
    // Released before anything can fail, so a failure leaves no box rather than an outdated one.
    m_boxPolygon.Release();
    if (!polygon)
        return;
    KvInterfacePtr<IKvContour> contour = polygon->NewContourEx(true);
    if (!contour)
        return;
    contour->AddPoint(corners[0], 0x11);
    for (int i = 1; i < 4; ++i)
        contour->AddPoint(corners[i], 0x14);
    m_boxPolygon = polygon;
}

// Expects m_underlineStart and m_underlineEnd to be set already, in mask coordinates. The glyph
// positioner calls it after the glyphs.
void KvTextItem2::DrawUnderline(float thickness, KvRefPairList* list)
{
    if (list) {
        DrawUnderlineOutline(thickness, *list);
        return;
    }
    if (!m_underlinePen || !m_mask)
        return;
    const KvRect area = *m_mask->GetRect();
    KvGfxSurfaceDib* dib = m_mask->LockDib(&area, false, false);
    if (!dib)
        return;
    const float y0 = m_underlineStart.y - thickness / 2.0f, y1 = m_underlineStart.y + thickness / 2.0f;
    const float x0 = m_underlineStart.x, x1 = m_underlineEnd.x;
    // Dashes of the line's runs continue from one run to the next: the phase is the width of
    // the underlined runs before this one.
    const float dash = m_underlineKind == 2 ? 1.5f * thickness : m_underlineKind == 3 ? 4.0f * thickness : 0.0f;
    float phase = 0.0f;
    // The walk back stops at the first run without an underline, so dashes start afresh after a
    // gap.
    for (KvTextItem2* run = m_previous; run && run->m_underlinePen; run = run->m_previous)
        phase += run->GetWidth();
    auto inDash = [&](float at) {
        if (dash <= 0.0f)
            return true;
        // Thickness 2 and kind 2 give dashes of 3 in a period of 6. A pixel 4.5 from the start
        // falls in a gap; after a phase of 2 it is at 6.5, wraps to 0.5 and is inked.
        return std::fmod(at - x0 + phase, 2.0f * dash) < dash;
    };
    for (LONG row = std::max<LONG>(0, (LONG)std::floor(y0)); row < std::min<LONG>(area.bottom, (LONG)std::ceil(y1));
         ++row) {
        // The part of this row the stroke covers. A stroke from 19.25 to 20.75 covers 0.75 of row
        // 19, which gives ink 191 and a mask byte of 64.
        const float vertical = std::min(y1, (float)row + 1.0f) - std::max(y0, (float)row);
        if (vertical <= 0.0f)
            continue;
        BYTE* bits = dib->bits + (size_t)row * (size_t)dib->pitch;
        for (LONG col = std::max<LONG>(0, (LONG)std::floor(x0)); col < std::min<LONG>(dib->pitch, (LONG)std::ceil(x1));
             ++col) {
            const float horizontal = std::min(x1, (float)col + 1.0f) - std::max(x0, (float)col);
            if (horizontal <= 0.0f || !inDash((float)col + 0.5f))
                continue;
            const int ink = (int)std::lround(255.0f * std::min(1.0f, vertical) * std::min(1.0f, horizontal));
            // Taking the darker value keeps glyph ink where a descender crosses the line.
            bits[col] = (BYTE)std::min<int>(bits[col], 255 - ink);
        }
    }
    m_mask->UnlockDib();
}

// Strokes a two-point line into the list. It starts at m_firstGlyphPosition, which DrawGlyphs
// sets, so the glyphs must come first.
void KvTextItem2::DrawUnderlineOutline(float thickness, KvRefPairList& list)
{
    if (!m_underlinePen || !m_line)
        return;
    KvInterfacePtr<IKvPolygon> polygon(static_cast<IKvPolygon*>(new (std::nothrow) KvPolygon()));
    KvInterfacePtr<IKvContour> contour = polygon ? polygon->NewContourEx(true) : KvInterfacePtr<IKvContour>();
    if (!contour)
        return;
    const float y = m_firstGlyphPosition.y + m_line->GetUnderlineOffset();
    contour->AddPoint(m_firstGlyphPosition.x, y, 0x11);
    contour->AddPoint(m_firstGlyphPosition.x + m_underlineEnd.x - m_underlineStart.x, y, 0x14);
    // The stroke is painted in the text's colour; the pen keeps its own fill for the mask.
    const KvInterfacePtr<IKvGfxFill> kept = m_underlinePen->GetFill();
    KvInterfacePtr<IKvGfxFill> fill = m_textFill ? m_textFill->Clone() : KvInterfacePtr<IKvGfxFill>();
    if (fill)
        fill->SetFillRule(0);
    m_underlinePen->SetFill(fill);
    const float dash = m_underlineKind == 2 ? 1.5f * thickness : m_underlineKind == 3 ? 4.0f * thickness : 0.0f;
    if (!m_underlinePen->style)
        m_underlinePen->SetStyle(std::make_shared<KvVectorPenStyle>());
    if (dash > 0.0f) {
        float phase = 0.0f;
        for (KvTextItem2* run = m_previous; run && run->m_underlinePen; run = run->m_previous)
            phase += run->GetWidth();
        m_underlinePen->style->SetFlags(4);
        m_underlinePen->style->SetDash(dash, phase, 0);
    } else {
        // The pen outlives a change of kind, so an earlier dash has to be cleared for a solid
        // line.
        m_underlinePen->style->SetFlags(1);
        m_underlinePen->style->SetPattern(nullptr, 0, 0.0f, 0);
    }
    m_underlinePen->SetWidth(thickness);
    KvVectorDraw& draw = KvSharedVectorDraw();
    draw.SetTargetDrawContext(&list);
    draw.SetPen(m_underlinePen);
    draw.SetBrush(KvInterfacePtr<IKvGfxFill>());
    KvGfxRegion everything;
    everything.SetInfinite();
    draw.Draw(polygon, KvMatrixList(), KvGfxDrawParams(&everything));
    KvReleaseVectorDraw(draw);
    // The early returns all lie before the fill is swapped; a new one added after that point must
    // restore it as well.
    m_underlinePen->SetFill(kept);
}

namespace {

// Paints through a fill's brush clipped to the rectangle. The masks hold ink towards 0, so a
// fill that paints through a mask counts its coverage from 255 down (fill rule 1); the run's
// own fill is left as the caller set it.
template <typename Paint>
void PaintWith(const KvInterfacePtr<IKvGfxFill>& fill, const KvRect& clip, bool throughMask, Paint paint)
{
    KvInterfacePtr<IKvGfxFill> used = fill;
    if (throughMask) {
        used = fill->Clone();
        if (!used)
            return;
        used->SetFillRule(1);
    }
    KvInterfacePtr<IKvGfxBrush> brush = used->CreateBrush();
    if (!brush)
        return;
    // Region and parameters live on the stack, so paint must not keep pointers to them.
    KvGfxRegion region(clip);
    KvGfxDrawParams params(&region);
    paint(brush.Get(), &params);
}

}  // namespace

void KvTextItem2::DrawHighlight(IKvGfxDrawTarget* target, IKvPolygon*, LONG, const KvRect& clip)
{
    if (!target || !m_boxPolygon || !m_highlightFill)
        return;
    // Offset moves a polygon in place; without the clone the box would drift further with each
    // paint.
    KvInterfacePtr<IKvPolygon> box = m_boxPolygon->Clone(true);
    if (!box)
        return;
    box->Offset((float)m_maskPosition.x, (float)m_maskPosition.y);
    PaintWith(m_highlightFill, clip, false, [&](IKvGfxBrush* brush, KvGfxDrawParams* params) {
        brush->FillPolygon(target, box, 0, nullptr, params, nullptr, nullptr);
    });
}

// The shadow has no mask of its own: the text's mask is painted again, moved by the shadow offset.
void KvTextItem2::DrawShadow(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG, const KvRect& clip)
{
    if (!target || !m_shadowFill || !m_mask)
        return;
    const KvPoint at(m_maskPosition.x + m_shadowOffset.x, m_maskPosition.y + m_shadowOffset.y);
    PaintWith(m_shadowFill, clip, true, [&](IKvGfxBrush* brush, KvGfxDrawParams* params) {
        if (polygon)
            brush->FillPolygon(target, polygon, 0, nullptr, params, m_mask, &at);
        else
            brush->FillLineData(target, m_mask, &at, params);
    });
}

void KvTextItem2::DrawText(IKvGfxDrawTarget* target, IKvPolygon* polygon, LONG, const KvRect& clip)
{
    if (!target || !m_textFill || !m_mask)
        return;
    // Without a polygon to fill, an outline render paints the glyph shapes themselves. A polygon
    // passed outside an outline render is ignored below.
    if (m_outlineRender && !polygon) {
        DrawOutlines(target, clip);
        return;
    }
    PaintWith(m_textFill, clip, true, [&](IKvGfxBrush* brush, KvGfxDrawParams* params) {
        if (m_outlineRender && polygon)
            brush->FillPolygon(target, polygon, 0, nullptr, params, m_mask, &m_maskPosition);
        else
            brush->FillLineData(target, m_mask, &m_maskPosition, params);
    });
}

void KvTextItem2::DrawOutlines(IKvGfxDrawTarget* target, const KvRect& clip)
{
    // The outlines are made where the mask's glyphs lie, so that both forms of the run line up.
    KvRefPairList outlines;
    // Uses the offset recorded at the last render, so the run must have been rendered before it is
    // painted.
    m_glyphPositioner(*this, m_renderInfo.GetOffset().x + 1.0f, m_renderInfo.GetOffset().y + 5.0f, &outlines);
    for (KvRefPairEntry& entry : outlines) {
        if (!entry.polygon || !entry.fill)
            continue;
        entry.polygon->Offset((float)m_maskPosition.x, (float)m_maskPosition.y);
        PaintWith(entry.fill, clip, false, [&](IKvGfxBrush* brush, KvGfxDrawParams* params) {
            brush->FillPolygon(target, entry.polygon, 0, nullptr, params, nullptr, nullptr);
        });
    }
}
