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
#include "KvGfxLib2/KvVectorBrushProperties.h"
#include "KvGfxLib2/KvVectorPenProperties2.h"
#include "KvUtil2/KvMatrixList.h"
#include "KvVector/KvPolygonHitTest.h"
#include "KvVector/KvPolygonRenderGDI.h"
#include "KvVector/KvVectorDrawPen.h"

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
    void SetTargetDrawContext(std::vector<KvDrawListItem>* list)
    {
        m_target.Release();
        m_dc = nullptr;
        m_list = list;
        m_mode = kDrawList;
    }
    // Brush and pen come in two forms. Settings objects are held and shared with the caller: a
    // change to them shows at the next draw, and Exchange hands back what was held. A bare fill
    // and prepared stroke settings serve callers that keep their own pen (the layers); each form
    // replaces the other. A null brush or pen, or one without a fill, paints nothing.
    void SetBrush(const std::shared_ptr<KvVectorBrushProperties>& brush)
    {
        m_brush = brush;
        m_brushFill.Release();
    }
    void SetBrush(const KvInterfacePtr<IKvGfxFill>& fill)
    {
        m_brush.reset();
        m_brushFill = fill;
    }
    void SetPen(const std::shared_ptr<KvVectorPenProperties2>& pen)
    {
        m_penProperties = pen;
        m_pen = nullptr;
        m_penFill.Release();
    }
    // The settings are the caller's and must outlive their use here.
    void SetPen(const KvVDPStrokeSettings* settings, const KvInterfacePtr<IKvGfxFill>& fill)
    {
        m_penProperties.reset();
        m_pen = settings;
        m_penFill = fill;
    }
    // The brush held before, then the new one is set. A bare fill comes back as brush settings
    // that share it.
    std::shared_ptr<KvVectorBrushProperties> ExchangeBrush(const std::shared_ptr<KvVectorBrushProperties>& brush);
    // The pen settings held before, then the new ones are set. Bare stroke settings are no pen
    // settings object: they come back as null (and are let go all the same).
    std::shared_ptr<KvVectorPenProperties2> ExchangePen(const std::shared_ptr<KvVectorPenProperties2>& pen);
    const std::shared_ptr<KvVectorBrushProperties>& GetBrush() const { return m_brush; }
    // The rule the brush's fill is painted by onto a surface: the fill's tag chooses (the non-zero
    // winding rule when it is 1, else even-odd), or the non-zero rule whatever the tag, so that
    // contours that overlap (a letter's strokes, letters that run into each other) stay filled
    // where they overlap. Stroke outlines are always painted by the non-zero rule. Callers that
    // set it set it back.
    enum class FillRule { kByTag, kNonZero };
    void SetFillRule(FillRule rule) { m_fillRule = rule; }
    FillRule GetFillRule() const { return m_fillRule; }
    const std::shared_ptr<KvVectorPenProperties2>& GetPen() const { return m_penProperties; }
    // New settings with their defaults, not installed here.
    static std::shared_ptr<KvVectorPenProperties2> CreatePenProperties();
    static std::shared_ptr<KvVectorBrushProperties> CreateBrushProperties();

    // Whether the point (in the polygon's own coordinates) lies on what the pen would stroke,
    // the stroke made at least minimumWidth wide and always solid, so dashes and stamps leave no
    // holes; failing that, inside the polygon itself when testFill is set or the brush has a
    // fill. useWinding and boundsOnly are the hit tester's: the non-zero rule, or only the
    // bounding boxes.
    bool HitTest(const KvInterfacePtr<IKvPolygon>& polygon, const KvFloatPoint& point, const float& minimumWidth,
                 bool testFill, bool useWinding, bool boundsOnly);

    // False when a brush threw; true otherwise, also when nothing was drawn.
    bool Draw(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform, const KvGfxDrawParams& params);

    // How much the transform enlarges the path, so that curves flatten finely enough on screen:
    // 1 unless the transform scales.
    static float StrokeScale(const KvMatrixList& transform);

    // Without a transform: into a device context the polygon's figures are issued into the path
    // the caller has begun (nothing is opened, closed or painted); into a draw list it is drawn
    // as Draw does; onto a surface nothing is drawn. False only when drawing threw.
    bool DrawPolygon(const KvInterfacePtr<IKvPolygon>& polygon);

    // The last stroke outline, in the polygon's own coordinates.
    const KvInterfacePtr<IKvPolygon>& GetPath() const { return m_path; }

private:
    enum Mode { kSurface, kDeviceContext, kDrawList };
    // The pen to stroke with, and its fill: from the held settings (into scratch) or as given.
    const KvVDPStrokeSettings* ActivePen(KvVDPStrokeSettings& scratch, KvInterfacePtr<IKvGfxFill>& fill) const;
    const KvInterfacePtr<IKvGfxFill>& ActiveBrushFill() const { return m_brush ? m_brush->fill : m_brushFill; }
    void DrawToSurface(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                       const KvGfxDrawParams& params);
    void DrawToDC(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform,
                  const KvGfxDrawParams& params);
    void DrawToList(const KvInterfacePtr<IKvPolygon>& polygon, const KvMatrixList& transform);
    // What every target draws: the brush's fill over the polygon (paintFill(polygon, fill)), then
    // the pen's outline of it (prepareStroke(penFill) before the outline is made, then
    // paintStroke(outline, penFill)), each only where there is a fill to paint it in.
    template <class PaintFill, class PrepareStroke, class PaintStroke>
    void FillThenStroke(const KvInterfacePtr<IKvPolygon>& polygon, PaintFill paintFill, PrepareStroke prepareStroke,
                        PaintStroke paintStroke);
    // Paints a path in a solid brush of a colour fill with no outline; other fills paint nothing.
    void PaintSolid(const KvInterfacePtr<IKvPolygon>& polygon, const KvInterfacePtr<IKvGfxFill>& fill,
                    const KvMatrixList& transform, const KvGfxDrawParams& params);

    Mode m_mode = kSurface;
    HDC m_dc = nullptr;
    bool m_direct = false;
    std::vector<KvDrawListItem>* m_list = nullptr;
    KvPolygonRenderGDI m_gdi;
    KvPolygonRenderHitTest m_hitTest;
    KvInterfacePtr<IKvGfxDrawTarget> m_target;
    std::shared_ptr<KvVectorBrushProperties> m_brush;
    KvInterfacePtr<IKvGfxFill> m_brushFill;
    FillRule m_fillRule = FillRule::kByTag;
    std::shared_ptr<KvVectorPenProperties2> m_penProperties;
    const KvVDPStrokeSettings* m_pen = nullptr;
    KvInterfacePtr<IKvGfxFill> m_penFill;
    KvVectorDrawPen m_stroker;
    KvInterfacePtr<IKvPolygon> m_path;
};
