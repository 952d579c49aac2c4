// Turns the current effect, the headline and the user's two colours into one composed image: a
// 24-bit surface with an alpha plane over the target area. It owns the effect copy and one layer
// per descriptor, shares the headline item's group, fits the headline with all its layers into
// the area, renders the layers that need it and composes them bottom-up.
#pragma once

#include "KvPSLayer.h"
#include "KvPSTextEffect.h"
#include "KvUtil2/KvList.h"

#include <memory>
#include <vector>

class KvApp;
class KvGfxRegion;
struct KvPSWorkEnd;

class KvPSLayerMan {
public:
    KvPSLayerMan() = default;
    KvPSLayerMan(const KvPSLayerMan&) = delete;
    KvPSLayerMan& operator=(const KvPSLayerMan&) = delete;
    virtual ~KvPSLayerMan();

    // Renders after a change (effect, headline, colours, size, keep aspect) and composes again.
    virtual void Update();
    virtual void SetKeepAspect(bool keep);
    virtual bool GetKeepAspect() { return m_keepAspect; }
    // The composed surface's rectangle; an empty rectangle before SetSize.
    virtual KvRect& GetRect(KvRect& out);

    // Takes ownership of the effect (null allowed) and makes one layer per descriptor.
    void SetEffect(KvPSTextEffect* effect);
    void SetTextItem(KvPSTransformedPolygonGroup* headline);
    void SetPrimaryColour(COLORREF colour);
    void SetSecondaryColour(COLORREF colour);
    // Recreates the composed surface over rect, also when rect is unchanged.
    void SetSize(const KvRect& rect);
    // Fits the layers to rect as SetSize does but keeps no composed surface: the composition is
    // asked for area by area through ComposeArea. A render that visits each area once needs no
    // copy of the whole rectangle.
    void SetAreaWithoutSurface(const KvRect& rect);
    // The composed surface; null after SetAreaWithoutSurface.
    KvInterfacePtr<IKvGfxSurface> GetSurface() { return m_surface; }
    // Whether some layer's surface reaches into area within the rectangle: elsewhere the
    // composition is transparent.
    bool Reaches(const KvRect& area);
    // Composes the layers over the part of area inside the rectangle onto target, which holds
    // area with both planes clear (as a new surface has them): the pixels the composed surface
    // has there.
    void ComposeArea(IKvGfxSurface* target, const KvRect& area);
    // The surfaces ComposeArea blits over area (the band that holds it drawn first, where the
    // layers are drawn by bands): bottom first, each placed at `offset` and clipped to `part`.
    // False, and nothing in `sources`, where it would draw nothing.
    bool GetAreaSources(const KvRect& area, std::vector<IKvGfxSurface*>& sources, KvPoint& offset, KvRect& part);
    // Without a composed surface, draws the layers over the band of rows that holds area, unless
    // the band drawn last does (ComposeArea does it too): a layer that cannot have its rows then
    // shows in GetFailedLayer.
    void PrepareArea(const KvRect& area);
    // What the surfaces of one band of the host's render may hold at once (the folded rows, and
    // the largest layer's rows with those its glow reads beyond them); a band has one request's
    // rows at least. The default keeps a render of a large picture well within the picture's
    // own size.
    static constexpr size_t kDefaultBandBytes = size_t(8) << 20;
    void SetBandBytes(size_t bytes) { m_bandBytes = bytes; }
    // At most this many of a band's layers drawn at once on the workers (0: as many as the
    // threads allow; 1: each on the calling thread in turn). The band's bytes count them all.
    void SetLayersAtOnce(LONG most) { m_mostAtOnce = most; }
    void Clear();
    // The scale that fits the union of the layers' bounds into the surface about its centre.
    void GetFitScale(float* scaleX, float* scaleY);

    KvPSTextEffect* GetEffect() const { return m_effect; }
    // How many effects SetEffect has been given, each a new set of layers to draw.
    LONG GetEffectChangeCount() const { return m_effectChanges; }
    LONG GetLayerCount() const { return m_layers.GetCount(); }
    KvPSLayer* GetLayer(LONG index) const;
    bool IsDirty() const { return m_dirty; }
    // The first layer, bottom up, whose last render failed for want of a surface (see
    // KvPSLayer::GetFailure); null when every layer drew what it has.
    KvPSLayer* GetFailedLayer() const;

private:
    void RemoveLayers();
    void DestroySurface();
    void Compose();
    // Where the layers' centre lies: the rectangle's.
    KvPoint Centre() const;
    // The layers' surfaces over dest, which lies within the rectangle and is clipped to clip.
    void BlitLayers(IKvGfxSurface* dest, KvGfxRegion& clip);
    // Renders the layers bottom up. Where an effect has many layers each finished layer is
    // composed at once into `into` (placed at `at`) and its surface given back, so that no more
    // than two layers hold surfaces at a time (one without a composed surface); true when that
    // was done.
    template <class Prepare>
    bool RenderLayers(float scaleX, float scaleY, IKvGfxSurface* into, const KvPoint& at, Prepare prepare);
    void DropFolded();
    // Without a composed surface the layers are drawn in bands of rows as the areas are asked
    // for: each band draws every layer bottom up over its rows (and the rows its glow reads
    // beyond them) and composes them, before the next band draws (a folded band's next band
    // may start drawing while its tiles are composed, see StartAhead). PlanBands lays the layers out
    // at the fitted scale and draws nothing; DrawBand draws the band that holds rows (layer
    // coordinates) unless the one drawn last does. False when no layer reaches those rows.
    void PlanBands(float scaleX, float scaleY);
    bool DrawBand(LONG top, LONG bottom);
    // Where the band that starts at top ends, for a request of asked rows from askedTop (bottom
    // being that request's end within shown, the rectangle's part of the union).
    LONG BandEnd(LONG askedTop, LONG bottom, LONG asked, const KvRect& shown) const;
    // Gives back the band's rows: the folded rows, and each layer's surface but those of layers
    // in keep (their next rows drawn ahead, taken by the band about to draw).
    void DropBand(const std::vector<std::shared_ptr<KvPSWorkEnd>>* keep = nullptr);
    // Folded bands draw their next band's layers ahead on the workers, as many as are drawn at
    // once, while the host lays out this band's tiles from the folded rows alone: StartAhead
    // hands layer i the next band's rows (false when no worker is free, or other rows are drawn
    // ahead), the next band takes them when its rows are theirs, and AwaitAhead waits for any
    // left (dropping what they drew and threw) before anything else touches the layers.
    bool StartAhead(size_t i, KvPSLayer* layer, LONG top, LONG bottom);
    void AwaitAhead();
    // Hands layer i's rows to a free worker; null when none is free.
    std::shared_ptr<KvPSWorkEnd> StartLayerJob(size_t i, KvPSLayer* layer, const KvRect& rows);
    // How many of the band's layers may be drawn at once: one with a single thread, where the
    // layers draw on the calling thread one after the other.
    LONG BandLayersAtOnce() const;
    // Draws the band's layers over their rows, several at once on the workers where the threads
    // allow (taking those drawn ahead, and running beside () here while the first draws on a
    // worker), and folds each (when folding) in layer order, reporting each layer's step as it
    // goes; a folded layer may go on to the next band's rows, nextTop to nextBottom. False when a
    // layer could not have its rows (the band is then dropped).
    template <class Fold, class Step, class Beside>
    bool DrawBandLayers(LONG top, LONG bottom, LONG atOnce, Fold fold, Step step, Beside beside,
                        std::vector<std::shared_ptr<KvPSWorkEnd>> ahead, LONG nextTop, LONG nextBottom);
    // The shared objects the layers drawn away from the calling thread draw with, one lane for
    // each layer, kept from band to band (the scan converter carries a layer's sweep on from the
    // band above); given back with the render.
    struct Lane;
    Lane& LaneOf(size_t layer);
    void ReleaseLanes();

    KvList<KvPSLayer*> m_layers;
    KvPSTextEffect* m_effect = nullptr;
    LONG m_effectChanges = 0;
    KvPSTransformedPolygonGroup* m_headline = nullptr;
    LONG m_headlineChangeCount = -1;
    COLORREF m_colour1 = 0;
    COLORREF m_colour2 = 0;
    bool m_dirty = true;
    // Whether the composed surface stands as the layers last rendered left it, and whether its
    // alpha plane is still as clear as it was made.
    bool m_composed = false;
    bool m_surfaceClear = false;
    KvInterfacePtr<IKvGfxSurface> m_surface;
    // Without a composed surface, the layers composed over the union of their rectangles (in
    // the layers' own coordinates) when they were folded as they rendered; null otherwise.
    KvInterfacePtr<IKvGfxSurface> m_folded;
    // The host's render in bands: each layer's rectangle at the fitted scale (empty where it
    // has no surface), their union, and the rows of the band drawn last (none when top >=
    // bottom). The band's picture is m_folded, or with fewer layers their own surfaces.
    bool m_banded = false;
    std::vector<KvRect> m_layerRects;
    // Whether each layer may be drawn on any thread (KvPSLayer::DrawsOnAnyThread), and the rows
    // its glow reads and its surface holds past a band (GetRowReach, GetSurfaceReach).
    std::vector<bool> m_drawsAnywhere;
    std::vector<LONG> m_rowReach;
    std::vector<LONG> m_surfaceReach;
    KvRect m_union;
    bool m_haveUnion = false;
    size_t m_bandBytes = kDefaultBandBytes;
    LONG m_mostAtOnce = 0;
    // Whether the next band reports its layers' progress (the first band after they were laid out).
    bool m_reportLayers = false;
    LONG m_bandTop = 0;
    LONG m_bandBottom = 0;
    // The next band's layers drawn ahead: their rows, and each layer's job (null where none).
    LONG m_aheadTop = 0;
    LONG m_aheadBottom = 0;
    std::vector<std::shared_ptr<KvPSWorkEnd>> m_ahead;
    std::vector<std::shared_ptr<Lane>> m_lanes;
    KvApp* m_laneApp = nullptr;
    // The rectangle fitted to, with or without a composed surface over it.
    KvRect m_rect;
    bool m_haveRect = false;
    bool m_keepAspect = true;
};
