// One rendered layer of the current effect: its own copy of the headline, the descriptor of the
// layer manager's effect copy it renders with (not owned), and a 24-bit surface with an alpha
// plane over its bounds at the current scale. It renders again only when one of its inputs
// (colours, scale, headline, descriptor) changed.
#pragma once

#include <memory>

#include "KvGfxLib2/KvGfxSurfaceInterfaces.h"
#include "KvPSGlow.h"
#include "KvPSLayerDescriptor.h"
#include "KvPSTransformedPolygon.h"

class KvPSLayer {
public:
    KvPSLayer() = default;
    KvPSLayer(const KvPSLayer&) = delete;
    KvPSLayer& operator=(const KvPSLayer&) = delete;
    virtual ~KvPSLayer();

    // The layer's surface (no reference added), null when its bounds cover no pixel.
    virtual IKvGfxSurface* GetSurface()
    {
        SettleGlow();
        return m_surface.Get();
    }
    // Runs the letter callbacks when due, then the bounds in headline units.
    virtual KvFloatRect& GetBounds(KvFloatRect& out);
    virtual void SetScale(float scaleX, float scaleY);
    virtual void ClearSurface();
    // Cuts the letters out of the painted layer with the descriptor's brush and pen.
    virtual void RenderOutline();
    virtual void UpdateBounds();

    // Copies the headline (null drops the copy) with the letters' transforms reset.
    void SetSource(KvPSTransformedPolygonGroup* headline);
    void SetDescriptor(KvPSLayerDescriptor* descriptor);
    void SetPrimaryColour(COLORREF colour);
    void SetSecondaryColour(COLORREF colour);
    // Renders the layer; its glow may still be running when this returns: FinishRender waits
    // for it (as every use of the surface does).
    void Render();
    // Renders only the rows of the layer within rows.top .. rows.bottom (the columns of rows are
    // not looked at), and its rows at least GetRowReach() from a cut edge hold what the whole
    // layer has there. The surface covers those rows of the layer's rectangle less the spread's
    // radius at each cut edge: the spread takes no sources that near the rows' edges, so nothing
    // reads them. Patterns and gradients keep their layout over the whole rectangle.
    // ReleaseSurface gives it back.
    void RenderRows(const KvRect& rows);
    // How many rows past a band the glow reads, at the current scale: the spread reads its radius
    // of rows and takes sources only that far inside the rows drawn, and the blur adds half its
    // kernel.
    LONG GetRowReach() const;
    // How many of those rows past a band the surface of RenderRows holds: GetRowReach() less the
    // spread's radius.
    LONG GetSurfaceReach() const;
    // Waits for the glow Render left running, throwing again what it threw.
    void FinishRender();
    // True when Render left the glow running on a thread of its own.
    bool IsGlowRunning() const { return m_glow && m_glow->RunsBeside(); }
    // With true, Render does the glow's work itself before it returns, beside any other glow,
    // rather than as a job after the one started before it: for layers drawn at once on several
    // threads, whose planes the caller has room for.
    void SetGlowInPlace(bool inPlace) { m_glowInPlace = inPlace; }
    // Whether the layer's drawing touches nothing but its own objects and the drawing thread's
    // shared ones, so that it may be drawn on any thread, one at a time, beside other such
    // layers: no relief or blend pattern (made from the host's picture and the module's
    // resources), and no pen but a plain solid one (stamped items and random offsets take their
    // sequence from the strokes drawn before), and letters of at most kPointsDrawnAtOnce points.
    // Builds the pen on the calling thread.
    bool DrawsOnAnyThread();
    // The most points of the letters whose layers are drawn at once on several threads.
    static constexpr size_t kPointsDrawnAtOnce = 4096;
    // Gives the surface back once its pixels have been composed elsewhere: the next Render
    // draws the layer again in full.
    void ReleaseSurface();
    // For a render in bands: the rectangle Render would give the surface at the current scale,
    // false when the layer would have no surface (no letters, or bounds past any surface, which
    // is then the layer's failure, TooLarge, before anything draws). The surface is given back.
    bool PlanRows(KvRect& out);

    KvPSLayerDescriptor* GetDescriptor() const { return m_descriptor; }
    KvPSTransformedPolygonGroup* GetHeadlineCopy() const { return m_copy; }
    bool IsRendered() const { return m_rendered; }
    // Why the last Render drew nothing although the headline has letters: its surface could
    // not be had (memory), or its bounds at the scale reach past what any surface holds.
    enum class Failure { None, OutOfMemory, TooLarge };
    Failure GetFailure() const { return m_failure; }
    // The size asked for when the surface could not be had.
    const KvFloatRect& GetFailedBounds() const { return m_failedBounds; }
    bool IsSurfaceValid() const { return m_surfaceValid; }
    float GetOffsetX() const { return m_offsetX; }
    float GetOffsetY() const { return m_offsetY; }

private:
    // The copy's bounds moved by its position and inflated by the descriptor's extent.
    void ComputeBounds();
    // The bounds at the current scale.
    KvFloatRect ScaledBounds() const;
    void RecreateSurface(const KvRect& ir);
    // Render's work, over the rows of window (all of them when null).
    void RenderWindow(const KvRect* window);
    // The rows of the layer's rectangle ir that the glow's spread works over for window, and
    // the rows of them the surface holds (all of them where an edge is ir's own).
    void WindowRows(const KvRect& ir, const KvRect& window, KvRect& area, KvRect& held) const;
    // The spread's radius at the current scale (0 without a glow).
    LONG GlowSpread() const;
    // The scale the glow is worked out at: the smaller of the two.
    float GlowScale() const { return m_scaleX < m_scaleY ? m_scaleX : m_scaleY; }
    void DestroySurface();
    // True when a letter of the copy has an outline: blanks and glyphs without points leave
    // nothing to draw, whatever the descriptor would paint under them.
    bool HasLetters();
    // Where the letters' brush can leave any alpha: the boxes of the letters' points (curve
    // control points included, which hold the curves) at the layer's scale, with a margin for
    // the edge pixels, and the rows they cross. False where the layer shows outside them too.
    bool GetPaintArea(KvPSPaintArea& out);
    // As FinishRender, but a failed glow only leaves the layer to be rendered again.
    void SettleGlow();

    KvPSTransformedPolygonGroup* m_copy = nullptr;
    KvPSLayerDescriptor* m_descriptor = nullptr;
    COLORREF m_colour1 = 0;
    COLORREF m_colour2 = 0;
    KvInterfacePtr<IKvGfxSurface> m_surface;
    bool m_surfaceValid = false;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    // The layer's whole rectangle at the current scale, which the fills are laid out over
    // whatever rows the surface holds.
    KvRect m_layout;
    bool m_transformsApplied = false;
    bool m_rendered = false;
    // A surface just made is all zero: the first render needs no clearing pass over it.
    bool m_surfaceFresh = false;
    KvFloatRect m_bounds;
    Failure m_failure = Failure::None;
    KvFloatRect m_failedBounds;
    // The glow's pixel work while it runs beside the next layers.
    std::unique_ptr<KvPSGlowJob> m_glow;
    bool m_glowInPlace = false;
};
