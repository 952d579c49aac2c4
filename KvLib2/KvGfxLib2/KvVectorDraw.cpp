#include "KvGfxLib2/KvVectorDraw.h"

#include <cmath>

#include "KvVector/KvPolygonBuffered.h"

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
    if (!m_target || !polygon)
        return true;
    try {
        if (m_brushFill) {
            KvInterfacePtr<IKvGfxBrush> brush = m_brushFill->CreateBrush();
            if (brush)
                brush->FillPolygon(m_target, polygon, m_brushFill->GetTag() == kFillNonZero, &transform, &params,
                                   nullptr, nullptr);
        }
        if (m_pen && m_penFill) {
            KvInterfacePtr<IKvGfxBrush> brush = m_penFill->CreateBrush();
            m_stroker.SetScale(StrokeScale(transform));
            m_path->RemoveAll();
            m_stroker.Stroke(m_path, polygon, *m_pen);
            if (brush)
                brush->FillPolygon(m_target, m_path, true, &transform, &params, nullptr, nullptr);
        }
    } catch (...) {
        return false;
    }
    return true;
}
