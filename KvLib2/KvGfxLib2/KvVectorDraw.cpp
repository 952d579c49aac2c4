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

}  // namespace

KvVectorDraw::KvVectorDraw()
{
    m_path.Attach(new KvPolygonBuffered);
}

float KvVectorDraw::StrokeScale(const KvMatrixList& transform)
{
    if (!(transform.GetKindBits() & kScalingKinds))
        return 1.0f;
    float x[2] = {0.0f, 0.5f}, y[2] = {0.5f, 0.0f};
    transform.TransformArrays(x, y, 2);
    const float s = std::fabs(x[1] - x[0]) + std::fabs(y[1] - y[0]);
    return std::isfinite(s) ? s : 1.0f;
}

bool KvVectorDraw::Draw(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                        const KvGfxDrawParams& params)
{
    if (!polygon)
        return true;
    try {
        if (m_mode == kSurface)
            DrawToSurface(polygon, transform, params);
        else if (m_mode == kDeviceContext)
            DrawToDC(polygon, transform, params);
        else
            DrawToList(polygon, transform);
    } catch (...) {
        return false;
    }
    return true;
}

void KvVectorDraw::DrawToSurface(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                                 const KvGfxDrawParams& params)
{
    if (!m_target)
        return;
    if (m_brushFill) {
        KvInterfacePtr<IKvGfxBrush> brush = m_brushFill->CreateBrush();
        if (brush)
            brush->FillPolygon(m_target, polygon, m_brushFill->GetTag() == kFillNonZero, &transform, &params, nullptr,
                               nullptr);
    }
    if (m_pen && m_penFill) {
        KvInterfacePtr<IKvGfxBrush> brush = m_penFill->CreateBrush();
        m_stroker.SetScale(StrokeScale(transform));
        m_path->RemoveAll();
        m_stroker.Stroke(m_path, polygon, *m_pen);
        if (brush)
            brush->FillPolygon(m_target, m_path, true, &transform, &params, nullptr, nullptr);
    }
}

void KvVectorDraw::PaintSolid(const KvInterfacePtr<IKvPolygon>& polygon, const KvInterfacePtr<IKvGfxFill>& fill,
                              const KvMatrixList& transform, const KvGfxDrawParams& params)
{
    KvInterfacePtr<IKvGfxFillColour> colour;
    if (!fill || !fill->QueryInterface(IID_IKvGfxFillColour, &colour))
        return;
    const LOGBRUSH solid{BS_SOLID, colour->GetColour(), 0};
    HBRUSH brush = CreateBrushIndirect(&solid);
    HGDIOBJ oldBrush = SelectObject(m_dc, brush);
    HGDIOBJ oldPen = SelectObject(m_dc, GetStockObject(NULL_PEN));
    KvMatrixList list = transform;
    KvGfxDrawParams p(params);
    m_gdi.Render(m_dc, polygon, &list, &p);
    DeleteObject(SelectObject(m_dc, oldBrush));
    SelectObject(m_dc, oldPen);
}

void KvVectorDraw::DrawToDC(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                            const KvGfxDrawParams& params)
{
    if (!m_dc)
        return;
    if (m_direct) {
        KvMatrixList list = transform;
        KvGfxDrawParams p(params);
        m_gdi.Render(m_dc, polygon, &list, &p);
        return;
    }
    if (m_brushFill)
        PaintSolid(polygon, m_brushFill, transform, params);
    if (m_pen && m_penFill) {
        m_path->RemoveAll();
        m_stroker.Stroke(m_path, polygon, *m_pen);
        PaintSolid(m_path, m_penFill, transform, params);
    }
}

void KvVectorDraw::DrawToList(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform)
{
    if (!m_list)
        return;
    auto append = [&](const KvInterfacePtr<IKvPolygon>& shape, const KvInterfacePtr<IKvGfxFill>& fill) {
        KvDrawListItem item;
        item.polygon = shape->Clone(true);
        item.polygon->Transform(transform);
        item.fill = fill->Clone();
        m_list->push_back(item);
    };
    if (m_brushFill)
        append(polygon, m_brushFill);
    if (m_pen && m_penFill) {
        m_path->RemoveAll();
        m_stroker.Stroke(m_path, polygon, *m_pen);
        append(m_path, m_penFill);
    }
}
