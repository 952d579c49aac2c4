// The vector drawing engine onto a raster surface: fills a polygon with the brush settings' fill,
// then strokes it with the pen and fills the stroke outline with the pen's fill. Both paint
// through the fills' brushes, so the draw parameters' clip and opacity apply to fill and stroke
// alike. Callers set target, brush and pen, draw, and set them back to null.
#pragma once

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvVectorDrawPen.h"

class KvVectorDraw {
public:
    KvVectorDraw();
    KvVectorDraw(const KvVectorDraw&) = delete;
    KvVectorDraw& operator=(const KvVectorDraw&) = delete;

    void SetTargetSurface(const KvInterfacePtr<IKvGfxDrawTarget>& target) { m_target = target; }
    // A null fill fills nothing.
    void SetBrush(const KvInterfacePtr<IKvGfxFill>& fill) { m_brushFill = fill; }
    // Shared with the caller, not copied: a change to the settings shows at the next draw. A null
    // settings pointer or a pen without a fill strokes nothing.
    void SetPen(const KvVDPStrokeSettings* settings, const KvInterfacePtr<IKvGfxFill>& fill)
    {
        m_pen = settings;
        m_penFill = fill;
    }

    // False when a brush threw; true otherwise, also when nothing was drawn.
    bool Draw(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform, const KvGfxDrawParams& params);

    // How much the transform enlarges the path, so that curves flatten finely enough on screen:
    // 1 unless the transform scales.
    static float StrokeScale(const KvMatrixList& transform);

    // The last stroke outline, in the polygon's own coordinates.
    const KvInterfacePtr<IKvPolygon>& GetPath() const { return m_path; }

private:
    KvInterfacePtr<IKvGfxDrawTarget> m_target;
    KvInterfacePtr<IKvGfxFill> m_brushFill;
    const KvVDPStrokeSettings* m_pen = nullptr;
    KvInterfacePtr<IKvGfxFill> m_penFill;
    KvVectorDrawPen m_stroker;
    KvInterfacePtr<IKvPolygon> m_path;
};
