// The vector drawing engine: fills a polygon with the brush settings' fill, then strokes it with
// the pen and fills the stroke outline with the pen's fill. Onto a raster surface both paint
// through the fills' brushes, so the draw parameters' clip and opacity apply to fill and stroke
// alike; into a device context they are GDI paths painted with solid brushes of colour fills;
// into a draw list each becomes a record (polygon, fill) for someone else to paint. Callers set
// target, brush and pen, draw, and set them back to null.
#pragma once

#include <string>
#include <vector>

#include "KvGfxLib2/KvGfxDrawParams.h"
#include "KvGfxLib2/KvGfxFillInterfaces.h"
#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvVectorDrawPen.h"

#include "KvVector/KvPolygonRenderGDI.h"

// One record of a draw list: a polygon in target coordinates and the fill that paints it.
struct KvDrawListItem {
    KvInterfacePtr<IKvPolygon> polygon;
    KvInterfacePtr<IKvGfxFill> fill;
    std::string name;
};

class KvVectorDraw {
public:
    KvVectorDraw();
    KvVectorDraw(const KvVectorDraw&) = delete;
    KvVectorDraw& operator=(const KvVectorDraw&) = delete;

    // Each target setter clears the other two.
    void SetTargetSurface(const KvInterfacePtr<IKvGfxDrawTarget>& target)
    {
        m_target = target;
        m_dc = nullptr;
        m_list = nullptr;
        m_mode = kSurface;
    }
    // direct: draw with the context's own selected pen and brush, as one path.
    void SetTargetDC(HDC dc, bool direct)
    {
        m_target.Release();
        m_dc = dc;
        m_direct = direct;
        m_list = nullptr;
        m_mode = kDeviceContext;
    }
    // The list is the caller's; records are appended to it.
    void SetTargetDrawList(std::vector<KvDrawListItem>* list)
    {
        m_target.Release();
        m_dc = nullptr;
        m_list = list;
        m_mode = kDrawList;
    }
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
    enum Mode { kSurface, kDeviceContext, kDrawList };
    void DrawToSurface(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                       const KvGfxDrawParams& params);
    void DrawToDC(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                  const KvGfxDrawParams& params);
    void DrawToList(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform);
    // Paints a path in a solid brush of a colour fill with no outline; other fills paint nothing.
    void PaintSolid(const KvInterfacePtr<IKvPolygon>& polygon, const KvInterfacePtr<IKvGfxFill>& fill,
                    const KvMatrixList& transform, const KvGfxDrawParams& params);

    Mode m_mode = kSurface;
    HDC m_dc = nullptr;
    bool m_direct = false;
    std::vector<KvDrawListItem>* m_list = nullptr;
    KvPolygonRenderGDI m_gdi;
    KvInterfacePtr<IKvGfxDrawTarget> m_target;
    KvInterfacePtr<IKvGfxFill> m_brushFill;
    const KvVDPStrokeSettings* m_pen = nullptr;
    KvInterfacePtr<IKvGfxFill> m_penFill;
    KvVectorDrawPen m_stroker;
    KvInterfacePtr<IKvPolygon> m_path;
};
