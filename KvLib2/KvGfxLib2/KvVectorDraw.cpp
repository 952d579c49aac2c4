/*
 * Draws a polygon as a brush fill over its inside followed by a pen fill over a stroke outline
 * built from it. Draw chooses surface, device context or draw list by the mode that the last
 * target setter left. Except for a direct device context, the chosen path hands its own way of
 * painting to FillThenStroke, which keeps the order the same for all three. Outlines are built in
 * m_path, one buffer that the next stroke, drawn or hit-tested, replaces. Target, brush and pen
 * must be set before drawing.
 */
#include "KvGfxLib2/KvVectorDraw.h"

#include <cmath>

#include "KvVector/KvPolygonBuffered.h"
#include "platform/gdi/KvGdi.h"
#include "platform/gdi/KvGdiDraw.h"

namespace {

// Kind bits of the transform's steps that change sizes: scale in x and y, scale in z, move in z.
constexpr DWORD kScalingKinds = 0x32;
// The fill's tag that selects the non-zero winding rule.
constexpr LONG kFillNonZero = 1;

// What the drawing calls answer: false when drawing threw, true otherwise, also when there was no
// polygon to draw.
template <class Body>
bool DrawGuarded(const KvInterfacePtr<IKvPolygon>& polygon, Body body)
{
    if (!polygon)
        return true;
    try {
        body();
    } catch (...) {
        // What was painted or appended before the exception stays; nothing is rolled back.
        return false;
    }
    return true;
}

}  // namespace

KvVectorDraw::KvVectorDraw()
{
    // Made once and reused: stroking empties it first, so whoever needs an outline for longer must
    // clone it, as DrawToList does.
    m_path.Attach(new KvPolygonBuffered);
}

float KvVectorDraw::StrokeScale(const KvMatrixList& transform)
{
    // Without a scaling step the answer is exactly 1, free of the rounding that measuring would
    // bring.
    if (!(transform.GetKindBits() & kScalingKinds))
        return 1.0f;
    // The two points lie 0.5 apart in x and in y, so an unscaled pair measures 0.5 + 0.5 = 1.
    // Scaling by 2 in x and 4 in y gives 1 + 2 = 3, the mean of the two factors.
    float x[2] = {0.0f, 0.5f}, y[2] = {0.5f, 0.0f};
    transform.TransformArrays(x, y, 2);
    const float s = std::fabs(x[1] - x[0]) + std::fabs(y[1] - y[0]);
    // An overflowing or undefined measure falls back to 1, so the stroker gets a finite scale.
    return std::isfinite(s) ? s : 1.0f;
}

std::shared_ptr<KvVectorBrushProperties> KvVectorDraw::ExchangeBrush(const std::shared_ptr<KvVectorBrushProperties>& brush)
{
    // Taken before SetBrush, which lets go of both the settings object and the bare fill.
    std::shared_ptr<KvVectorBrushProperties> previous = m_brush;
    if (!previous && m_brushFill) {
        previous = std::make_shared<KvVectorBrushProperties>();
        previous->fill = m_brushFill;
    }
    SetBrush(brush);
    return previous;
}

std::shared_ptr<KvVectorPenProperties2> KvVectorDraw::ExchangePen(const std::shared_ptr<KvVectorPenProperties2>& pen)
{
    std::shared_ptr<KvVectorPenProperties2> previous = m_penProperties;
    SetPen(pen);
    return previous;
}

std::shared_ptr<KvVectorPenProperties2> KvVectorDraw::CreatePenProperties()
{
    return std::make_shared<KvVectorPenProperties2>();
}

std::shared_ptr<KvVectorBrushProperties> KvVectorDraw::CreateBrushProperties()
{
    return std::make_shared<KvVectorBrushProperties>();
}

// Held settings win over bare ones. The result may point into scratch, so the caller must keep
// scratch alive as long as it uses the pen; null means there is no pen.
const KvVDPStrokeSettings* KvVectorDraw::ActivePen(KvVDPStrokeSettings& scratch, KvInterfacePtr<IKvGfxFill>& fill) const
{
    if (m_penProperties) {
        scratch = m_penProperties->GetStrokeSettings();
        fill = m_penProperties->fill;
        return &scratch;
    }
    fill = m_penFill;
    return m_pen;
}

bool KvVectorDraw::HitTest(const KvInterfacePtr<IKvPolygon>& polygon, const KvFloatPoint& point,
                           const float& minimumWidth, bool testFill, bool useWinding, bool boundsOnly)
{
    if (!polygon)
        return false;
    KvVDPStrokeSettings scratch;
    KvInterfacePtr<IKvGfxFill> penFill;
    if (const KvVDPStrokeSettings* pen = ActivePen(scratch, penFill)) {
        // A copy, because the width and style changes below are for this test only and must not
        // reach the caller's settings. The pen's fill is not asked for: a pen without one can
        // still be hit.
        KvVDPStrokeSettings solid = *pen;
        // A pen of width 1 with a minimum of 5 is tested as 5 wide. A width that is not a number
        // fails this comparison and is caught by the finite check below.
        if (minimumWidth > solid.width)
            solid.width = minimumWidth;
        // Dashes, stamps and spray would leave holes where the user points at the line.
        if (solid.hasStyle)
            solid.styleFlags = 1;
        // A width that is not a number has no outline to point at.
        if (std::isfinite(solid.width)) {
            m_path->RemoveAll();
            m_stroker.Stroke(m_path, polygon, solid);
            if (m_hitTest.HitTest(m_path, point, useWinding, boundsOnly))
                return true;
        }
    }
    // Brush settings without a fill paint nothing, so their inside is not hit.
    if (testFill || ActiveBrushFill())
        return m_hitTest.HitTest(polygon, point, useWinding, boundsOnly);
    return false;
}

bool KvVectorDraw::DrawPolygon(const KvInterfacePtr<IKvPolygon>& polygon)
{
    return DrawGuarded(polygon, [&] {
        if (m_mode == kDeviceContext) {
            if (m_dc)
                m_gdi.RenderUntransformed(m_dc, polygon);
        } else if (m_mode == kDrawList) {
            // An empty transform leaves the polygon in its own coordinates.
            DrawToList(polygon, KvMatrixList());
        }
    });
}

bool KvVectorDraw::Draw(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                        const KvGfxDrawParams& params)
{
    return DrawGuarded(polygon, [&] {
        if (m_mode == kSurface)
            DrawToSurface(polygon, transform, params);
        else if (m_mode == kDeviceContext)
            DrawToDC(polygon, transform, params);
        else
            DrawToList(polygon, transform);
    });
}

// The outline is made from the untransformed polygon and the painters apply the transform to it
// afterwards, so the stroke's width scales along with the shape. The brush goes first so that the
// stroke lies on top of the fill's edge.
template <class PaintFill, class PrepareStroke, class PaintStroke>
void KvVectorDraw::FillThenStroke(const KvInterfacePtr<IKvPolygon>& polygon, PaintFill paintFill,
                                  PrepareStroke prepareStroke, PaintStroke paintStroke)
{
    if (const KvInterfacePtr<IKvGfxFill>& fill = ActiveBrushFill())
        paintFill(polygon, fill);
    KvVDPStrokeSettings scratch;
    KvInterfacePtr<IKvGfxFill> penFill;
    const KvVDPStrokeSettings* pen = ActivePen(scratch, penFill);
    // A pen without a fill skips the stroking work too, and m_path then keeps its earlier outline.
    if (pen && penFill) {
        prepareStroke(penFill);
        m_path->RemoveAll();
        m_stroker.Stroke(m_path, polygon, *pen);
        paintStroke(m_path, penFill);
    }
}

void KvVectorDraw::DrawToSurface(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                                 const KvGfxDrawParams& params)
{
    if (!m_target)
        return;
    // The pen's brush is made before the outline, and only a surface flattens the outline's curves
    // to the transform's scale.
    KvInterfacePtr<IKvGfxBrush> penBrush;
    FillThenStroke(
        polygon,
        [&](const KvInterfacePtr<IKvPolygon>& shape, const KvInterfacePtr<IKvGfxFill>& fill) {
            KvInterfacePtr<IKvGfxBrush> brush = fill->CreateBrush();
            // Either condition is enough: with kByTag a tag of 1 gives the non-zero rule and a tag
            // of 0 even-odd, while kNonZero overrides both.
            const bool nonZero = m_fillRule == FillRule::kNonZero || fill->GetTag() == kFillNonZero;
            if (brush)
                brush->FillPolygon(m_target, shape, nonZero, &transform, &params, nullptr, nullptr);
        },
        [&](const KvInterfacePtr<IKvGfxFill>& penFill) {
            penBrush = penFill->CreateBrush();
            // Must come before the outline is made, since the curves are flattened while stroking.
            m_stroker.SetScale(StrokeScale(transform));
        },
        [&](const KvInterfacePtr<IKvPolygon>& outline, const KvInterfacePtr<IKvGfxFill>&) {
            if (penBrush)
                penBrush->FillPolygon(m_target, outline, true, &transform, &params, nullptr, nullptr);
        });
}

void KvVectorDraw::PaintSolid(const KvInterfacePtr<IKvPolygon>& polygon, const KvInterfacePtr<IKvGfxFill>& fill,
                              const KvMatrixList& transform, const KvGfxDrawParams& params)
{
    KvInterfacePtr<IKvGfxFillColour> colour;
    // Only a fill that offers a plain colour can become a GDI brush; others end here.
    if (!fill || !fill->QueryInterface(IID_IKvGfxFillColour, &colour))
        return;
    const LOGBRUSH solid{BS_SOLID, colour->GetColour(), 0};
    HBRUSH brush = CreateBrushIndirect(&solid);
    HGDIOBJ oldBrush = SelectObject(m_dc, brush);
    // The null pen keeps GDI from adding an outline of its own around the path.
    HGDIOBJ oldPen = SelectObject(m_dc, GetStockObject(NULL_PEN));
    KvMatrixList list = transform;
    KvGfxDrawParams p(params);
    m_gdi.Render(m_dc, polygon, &list, &p);
    // Selecting the old brush back returns the one made above, which can be deleted only once it
    // is out of the context.
    DeleteObject(SelectObject(m_dc, oldBrush));
    SelectObject(m_dc, oldPen);
}

void KvVectorDraw::DrawToDC(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                            const KvGfxDrawParams& params)
{
    if (!m_dc)
        return;
    // Brush and pen settings are not consulted here, and no stroke outline is made.
    if (m_direct) {
        KvMatrixList list = transform;
        KvGfxDrawParams p(params);
        m_gdi.Render(m_dc, polygon, &list, &p);
        return;
    }
    auto paint = [&](const KvInterfacePtr<IKvPolygon>& shape, const KvInterfacePtr<IKvGfxFill>& fill) {
        PaintSolid(shape, fill, transform, params);
    };
    FillThenStroke(polygon, paint, [](const KvInterfacePtr<IKvGfxFill>&) {}, paint);
}

void KvVectorDraw::DrawToList(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform)
{
    if (!m_list)
        return;
    auto append = [&](const KvInterfacePtr<IKvPolygon>& shape, const KvInterfacePtr<IKvGfxFill>& fill) {
        KvDrawListItem item;
        // The copy is needed twice over: Transform changes the polygon in place, and for a stroke
        // the shape is m_path, which the next outline overwrites.
        item.polygon = shape->Clone(true);
        item.polygon->Transform(transform);
        // Cloned so that later changes to the brush or pen settings do not alter records already
        // in the list.
        item.fill = fill->Clone();
        m_list->push_back(item);
    };
    // The fill's record comes before the stroke's, so painting the list in order stacks them as
    // the other targets do. Draw parameters are not recorded.
    FillThenStroke(polygon, append, [](const KvInterfacePtr<IKvGfxFill>&) {}, append);
}
