#include "KvPSLayerMan.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <utility>

#include "KvApp/KvApp.h"
#include "KvGfxLib2/KvGfxRegion.h"
#include "KvGfxLib2/KvVectorDraw.h"
#include "KvPSHeadlineHost.h"
#include "KvPSObjects.h"
#include "KvPSVectorDrawing.h"
#include "KvPSWorkEnd.h"
#include "KvUtil2/KvWorkers.h"

// A layer's lane: the key its shared objects (the scan converter with the sweeps it carries on,
// the brushes) are filed under, and its own vector drawing.
struct KvPSLayerMan::Lane {
    DWORD id = KvApp::NewLane();
    std::unique_ptr<KvVectorDraw> draw;
};

KvPSLayerMan::~KvPSLayerMan()
{
    Clear();
}

KvPSLayer* KvPSLayerMan::GetLayer(LONG index) const
{
    KvPSLayer* layer = nullptr;
    m_layers.GetAtIndex(index, &layer);
    return layer;
}

KvPSLayer* KvPSLayerMan::GetFailedLayer() const
{
    size_t i = 0;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos; ++i) {
        KvPSLayer* layer = m_layers.GetNext(pos);
        // A layer drawing its next rows ahead drew the band's rows (or no band would be drawn
        // ahead): its next band tells of a failure there.
        if (i < m_ahead.size() && m_ahead[i])
            continue;
        if (layer->GetFailure() != KvPSLayer::Failure::None)
            return layer;
    }
    return nullptr;
}

void KvPSLayerMan::DropFolded()
{
    if (m_folded) {
        m_folded->Destroy();
        m_folded.Release();
    }
}

void KvPSLayerMan::RemoveLayers()
{
    DropBand();
    ReleaseLanes();
    m_layerRects.clear();
    m_haveUnion = false;
    while (m_layers.GetCount() > 0)
        delete m_layers.RemoveTail();
}

void KvPSLayerMan::DestroySurface()
{
    DropBand();
    ReleaseLanes();
    m_banded = false;
    if (m_surface) {
        m_surface->Destroy();
        m_surface.Release();
    }
    m_haveRect = false;
}

void KvPSLayerMan::SetEffect(KvPSTextEffect* effect)
{
    RemoveLayers();
    delete m_effect;
    m_effect = effect;
    ++m_effectChanges;
    if (m_effect) {
        for (KvPosition pos = m_effect->GetHeadPosition(); pos;) {
            KvPSLayerDescriptor* d = m_effect->GetNext(pos);
            // An entry a failed copy left empty has nothing to render.
            if (!d)
                continue;
            KvPSLayer* layer = new KvPSLayer;
            layer->SetSource(m_headline);
            layer->SetDescriptor(d);
            layer->SetPrimaryColour(m_colour1);
            layer->SetSecondaryColour(m_colour2);
            m_layers.AddTail(layer);
        }
    }
    m_dirty = true;
}

void KvPSLayerMan::SetTextItem(KvPSTransformedPolygonGroup* headline)
{
    AwaitAhead();
    if (headline)
        headline->AddRef();
    if (m_headline)
        m_headline->Release();
    m_headline = headline;
    m_headlineChangeCount = m_headline ? m_headline->GetChangeCount() : -1;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
        m_layers.GetNext(pos)->SetSource(m_headline);
    m_dirty = true;
}

void KvPSLayerMan::SetPrimaryColour(COLORREF colour)
{
    AwaitAhead();
    m_colour1 = colour;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
        m_layers.GetNext(pos)->SetPrimaryColour(colour);
    m_dirty = true;
}

void KvPSLayerMan::SetSecondaryColour(COLORREF colour)
{
    AwaitAhead();
    m_colour2 = colour;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
        m_layers.GetNext(pos)->SetSecondaryColour(colour);
    m_dirty = true;
}

void KvPSLayerMan::SetKeepAspect(bool keep)
{
    m_keepAspect = keep;
    m_dirty = true;
}

KvRect& KvPSLayerMan::GetRect(KvRect& out)
{
    out = m_haveRect ? m_rect : KvRect();
    return out;
}

void KvPSLayerMan::SetSize(const KvRect& rect)
{
    DestroySurface();
    m_dirty = true;
    m_composed = false;
    m_surface = KvPSCreateSurface(rect, 24, true);
    m_surfaceClear = true;
    if (m_surface && m_surface->GetRect()) {
        m_rect = *m_surface->GetRect();
        m_haveRect = true;
    }
}

void KvPSLayerMan::SetAreaWithoutSurface(const KvRect& rect)
{
    DestroySurface();
    m_dirty = true;
    m_composed = false;
    // As SetSize: a rectangle without pixels fits nothing.
    m_haveRect = rect.Width() > 0 && rect.Height() > 0;
    m_rect = rect;
}

void KvPSLayerMan::Clear()
{
    RemoveLayers();
    delete m_effect;
    m_effect = nullptr;
    DestroySurface();
    if (m_headline) {
        m_headline->Release();
        m_headline = nullptr;
    }
}

namespace {

// The factor that brings a side of the union onto the same side of the target. A side of the
// union that is zero keeps the factor 1.0; one on the wrong side of the centre, or a factor that
// is not finite, sets no limit (there is nothing on that side to fit).
float KvPSSideFactor(float target, float side, bool* limits)
{
    if (side == 0.0f) {
        *limits = true;
        return 1.0f;
    }
    const float f = target / side;
    if (!std::isfinite(f) || f < 0.0f || (side < 0.0f) != (target < 0.0f)) {
        *limits = false;
        return 0.0f;
    }
    *limits = true;
    return f;
}

float KvPSAxisFactor(float targetLow, float low, float targetHigh, float high)
{
    bool limitsLow = false, limitsHigh = false;
    const float a = KvPSSideFactor(targetLow, low, &limitsLow);
    const float b = KvPSSideFactor(targetHigh, high, &limitsHigh);
    if (limitsLow && limitsHigh)
        return a < b ? a : b;
    if (limitsLow)
        return a;
    if (limitsHigh)
        return b;
    return 1.0f;
}

}  // namespace

void KvPSLayerMan::GetFitScale(float* scaleX, float* scaleY)
{
    KvFloatRect u;
    bool first = true;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;) {
        KvFloatRect b;
        m_layers.GetNext(pos)->GetBounds(b);
        if (first)
            u = b;
        else
            u.Union(b, false);
        first = false;
    }
    KvRect rect;
    GetRect(rect);
    KvFloatRect m(rect);
    m.right -= 1.0f;
    m.bottom -= 1.0f;
    const KvFloatPoint c = m.GetCenter();
    m.Offset(-c.x, -c.y);
    float sX = KvPSAxisFactor(m.left, u.left, m.right - 1.0f, u.right);
    float sY = KvPSAxisFactor(m.top, u.top, m.bottom - 1.0f, u.bottom);
    // A target too small to hold a pixel gives no room at all, never a negative scale.
    if (sX < 0.0f)
        sX = 0.0f;
    if (sY < 0.0f)
        sY = 0.0f;
    if (m_keepAspect) {
        const float s = sX < sY ? sX : sY;
        *scaleX = *scaleY = s;
    } else {
        *scaleX = sX;
        *scaleY = sY;
    }
}

void KvPSLayerMan::Update()
{
    if (m_headline) {
        const LONG c = m_headline->GetChangeCount();
        if (c != m_headlineChangeCount) {
            AwaitAhead();
            m_headlineChangeCount = c;
            m_dirty = true;
            for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
                m_layers.GetNext(pos)->SetSource(m_headline);
        }
    }
    if (!m_haveRect)
        return;
    if (m_dirty)
        m_composed = false;
    if (m_effect && m_dirty) {
        float sx = 1.0f, sy = 1.0f;
        GetFitScale(&sx, &sy);
        DropFolded();
        if (m_surface) {
            // Composed as the layers finish: the surface is cleared first, as Compose does.
            const bool clear = m_surfaceClear;
            KvInterfacePtr<IKvAlphaSurface> alpha = m_surface->GetAlphaSurface();
            if (RenderLayers(sx, sy, m_surface, Centre(), [&] {
                    if (alpha && !clear && m_surface->GetRect())
                        alpha->FillRect(*m_surface->GetRect(), 0);
                    m_surfaceClear = false;
                })) {
                m_composed = true;
            }
        } else {
            // The host's render: the layers draw band by band as the host asks for its areas.
            PlanBands(sx, sy);
        }
        m_dirty = false;
        KvPSGetHeadlineHost()->SetProgressPos(0);
    }
    // The host asks tile by tile; the layers compose once for all of them.
    if (!m_composed && m_surface)
        Compose();
}

void KvPSLayerMan::Compose()
{
    const KvRect* rp = m_surface->GetRect();
    if (!rp)
        return;
    const KvRect r = *rp;
    KvInterfacePtr<IKvAlphaSurface> alpha = m_surface->GetAlphaSurface();
    if (alpha && !m_surfaceClear)
        alpha->FillRect(r, 0);
    m_surfaceClear = false;
    m_composed = true;
    KvGfxRegion clip(r);
    BlitLayers(m_surface, clip);
}

namespace {

// Layers at or past this count are folded as they finish: with the target, at most two of them
// hold surfaces at a time, and one where no glow runs beside the next layer. With fewer,
// keeping each layer's surface holds no more at the peak, and an unchanged layer is not drawn
// again when only the composition is asked for anew. The host's render (no composed surface)
// draws band by band, and from three layers on folds each band's layers into one picture of the
// band's rows: fewer keep their own rows of the band.
constexpr LONG kFoldIntoSurfaceFrom = 3;
constexpr LONG kFoldWithoutSurfaceFrom = 3;

void KvPSBlitLayer(IKvGfxSurface* layer, IKvGfxSurface* dest, const KvPoint& at, KvGfxRegion& clip)
{
    if (!layer || !layer->GetRect())
        return;
    const KvRect source = *layer->GetRect();
    layer->BlitAt(dest, &source, at, &clip, 255, 0);
}

}  // namespace

template <class Prepare>
bool KvPSLayerMan::RenderLayers(float scaleX, float scaleY, IKvGfxSurface* into, const KvPoint& at, Prepare prepare)
{
    KvPSHeadlineHost* host = KvPSGetHeadlineHost();
    const LONG n = m_layers.GetCount();
    const bool fold = into && n >= (m_surface ? kFoldIntoSurfaceFrom : kFoldWithoutSurfaceFrom);
    if (fold)
        prepare();
    // Into the composed surface (the dialog's preview, small and drawn again as the user
    // chooses) a layer is composed once the next has drawn, so that its glow runs on beside that
    // drawing. The host's render folds each layer once its glow is done, before the next draws:
    // a second layer held while a glow runs would be the largest part of the run's peak at a
    // large picture, and the glow's bands run on the workers all the same.
    const bool glowBeside = m_surface.Get() != nullptr;
    KvGfxRegion clip(into && into->GetRect() ? *into->GetRect() : KvRect());
    const auto compose = [&](KvPSLayer* layer) {
        layer->FinishRender();
        KvPSBlitLayer(layer->GetSurface(), into, at, clip);
        layer->ReleaseSurface();
    };
    LONG step = 1;
    host->SetProgressRange(0, n + 1);
    host->SetProgressPos(1);
    KvPSLayer* previous = nullptr;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;) {
        KvPSLayer* layer = m_layers.GetNext(pos);
        layer->SetScale(scaleX, scaleY);
        layer->Render();
        if (fold && previous)
            compose(previous);
        previous = layer;
        // A layer whose glow is done (or that has none) has nothing to run beside the next
        // one: it is composed at once, so that its surface is not held while the next draws.
        if (fold && (!glowBeside || !layer->IsGlowRunning())) {
            compose(layer);
            previous = nullptr;
        }
        ++step;
        host->SetProgressPos(step);
        if (host->IsRenderingForHost())
            host->UpdateProgress(step, n + 1);
    }
    if (fold && previous)
        compose(previous);
    // Each layer's glow runs on while the next layers draw; all are done before anything
    // reads them.
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
        m_layers.GetNext(pos)->FinishRender();
    KvPSGlowScratch::FreeKept();
    return fold;
}

void KvPSLayerMan::DropBand(const std::vector<std::shared_ptr<KvPSWorkEnd>>* keep)
{
    AwaitAhead();
    DropFolded();
    if (m_bandTop < m_bandBottom) {
        size_t i = 0;
        for (KvPosition pos = m_layers.GetHeadPosition(); pos; ++i) {
            KvPSLayer* layer = m_layers.GetNext(pos);
            if (!keep || i >= keep->size() || !(*keep)[i])
                layer->ReleaseSurface();
        }
    }
    m_bandTop = m_bandBottom = 0;
}

void KvPSLayerMan::AwaitAhead()
{
    if (m_ahead.empty())
        return;
    std::vector<std::shared_ptr<KvPSWorkEnd>> ahead = std::move(m_ahead);
    m_ahead.clear();
    m_aheadTop = m_aheadBottom = 0;
    size_t i = 0;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos; ++i) {
        KvPSLayer* layer = m_layers.GetNext(pos);
        if (i < ahead.size() && ahead[i]) {
            ahead[i]->AwaitEnd();
            // Rows no band took: given back, so that no later band takes them for its own.
            layer->ReleaseSurface();
        }
    }
}

KvPSLayerMan::Lane& KvPSLayerMan::LaneOf(size_t layer)
{
    if (m_lanes.size() <= layer)
        m_lanes.resize(layer + 1);
    if (!m_lanes[layer])
        m_lanes[layer] = std::make_shared<Lane>();
    return *m_lanes[layer];
}

void KvPSLayerMan::ReleaseLanes()
{
    for (std::shared_ptr<Lane>& lane : m_lanes) {
        if (!lane)
            continue;
        if (m_laneApp) {
            // What the drawing lets go of may be asked for again on its way out: its lane's.
            {
                KvAppLane scope(m_laneApp, lane->id);
                lane->draw.reset();
            }
            m_laneApp->ReleaseLane(lane->id);
        }
        lane.reset();
    }
    m_lanes.clear();
}

LONG KvPSLayerMan::BandLayersAtOnce() const
{
    const int threads = m_mostAtOnce > 0 ? std::min(KvWorkerCount(), (int)m_mostAtOnce) : KvWorkerCount();
    if (threads <= 1 || !KvGetApp())
        return 1;
    LONG drawn = 0;
    bool anywhere = false;
    for (size_t i = 0; i < m_layerRects.size(); ++i)
        if (m_layerRects[i].Width() > 0) {
            ++drawn;
            anywhere = anywhere || m_drawsAnywhere[i];
        }
    return anywhere ? std::max<LONG>(1, std::min<LONG>(drawn, threads)) : 1;
}

void KvPSLayerMan::PlanBands(float scaleX, float scaleY)
{
    DropBand();
    ReleaseLanes();
    m_banded = true;
    m_reportLayers = true;
    m_layerRects.clear();
    m_drawsAnywhere.clear();
    m_rowReach.clear();
    m_surfaceReach.clear();
    m_haveUnion = false;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;) {
        KvPSLayer* layer = m_layers.GetNext(pos);
        layer->SetScale(scaleX, scaleY);
        m_rowReach.push_back(layer->GetRowReach());
        m_surfaceReach.push_back(layer->GetSurfaceReach());
        KvRect r;
        if (!layer->PlanRows(r))
            r = KvRect(0, 0, 0, 0);
        else if (m_haveUnion)
            m_union.Union(r);
        else
            m_union = r;
        m_haveUnion = m_haveUnion || r.Width() > 0;
        m_layerRects.push_back(r);
        // With one thread every layer draws on the calling thread, its pen made as it first draws.
        m_drawsAnywhere.push_back(r.Width() > 0 && KvWorkerCount() > 1 && layer->DrawsOnAnyThread());
    }
}

bool KvPSLayerMan::DrawBand(LONG top, LONG bottom)
{
    if (!m_haveUnion)
        return false;
    const LONG asked = bottom - top;
    // Only what the rectangle shows is ever asked for: the union's part of it, in the layers'
    // coordinates.
    const KvPoint centre = Centre();
    KvRect shown = m_rect;
    shown.Offset(-centre.x, -centre.y);
    if (asked <= 0 || !shown.Intersect(m_union))
        return false;
    // The band ends where a request does, counted from the request's own top: a band that ended
    // inside a row of requests would be drawn again for that row.
    const LONG askedTop = top;
    top = std::max(top, shown.top);
    bottom = std::min(bottom, shown.bottom);
    if (top >= bottom)
        return false;
    if (m_bandTop < m_bandBottom && m_bandTop <= top && bottom <= m_bandBottom)
        return true;
    const LONG n = m_layers.GetCount();
    // Layers changed since they were laid out draw nothing until Update lays them out again.
    if ((size_t)n != m_layerRects.size()) {
        DropBand();
        return false;
    }
    const bool fold = n >= kFoldWithoutSurfaceFrom;
    const LONG atOnce = BandLayersAtOnce();
    bottom = BandEnd(askedTop, bottom, asked, shown);
    // The layers drawn ahead for these rows are the band's; any others are waited for and dropped.
    std::vector<std::shared_ptr<KvPSWorkEnd>> ahead;
    if (!m_ahead.empty() && m_aheadTop == top && m_aheadBottom == bottom) {
        ahead = std::move(m_ahead);
        m_ahead.clear();
        m_aheadTop = m_aheadBottom = 0;
    }
    DropBand(&ahead);
    const KvRect foldedRect(shown.left, top, shown.right, bottom);
    bool folding = fold;
    // The folded rows are made once the first layer has drawn, so that they are not held beside
    // that layer while it draws and its glow runs (the bottom layer is often the widest glow),
    // unless this thread would only wait for it.
    const auto foldedRows = [&] {
        if (!folding || m_folded)
            return;
        m_folded = KvPSCreateSurface(foldedRect, 24, true);
        if (m_folded && m_folded->GetRect()) {
            if (KvInterfacePtr<IKvAlphaSurface> alpha = m_folded->GetAlphaSurface())
                alpha->FillRect(*m_folded->GetRect(), 0);
        } else {
            // Without room for the folded rows the layers' own rows are kept instead.
            m_folded.Release();
            folding = false;
        }
    };
    m_bandTop = top;
    m_bandBottom = bottom;
    KvGfxRegion clip(foldedRect);
    // The first band reports its layers as a render of the whole layers does.
    KvPSHeadlineHost* host = KvPSGetHeadlineHost();
    const bool report = std::exchange(m_reportLayers, false);
    if (report) {
        host->SetProgressRange(0, n + 1);
        host->SetProgressPos(1);
    }
    const auto stepped = [&](LONG step) {
        if (!report)
            return;
        host->SetProgressPos(step);
        if (host->IsRenderingForHost())
            host->UpdateProgress(step, n + 1);
        if (step == n + 1)
            host->SetProgressPos(0);
    };
    const auto folded = [&](KvPSLayer* layer) {
        foldedRows();
        if (m_folded) {
            KvPSBlitLayer(layer->GetSurface(), m_folded, KvPoint(0, 0), clip);
            layer->ReleaseSurface();
        }
    };
    // Made while the first layers draw on the workers (as the band's bytes count them beside those
    // layers), their pages taken on this thread, which would otherwise wait: the first fold into
    // them then costs no faults.
    const auto foldedRowsBeside = [&] {
        foldedRows();
        if (m_folded)
            KvPSTouchSurface(m_folded, 24);
    };
    // The next band's rows, which the layers may draw ahead.
    const LONG nextTop = bottom;
    const LONG nextBottom = bottom < shown.bottom ? BandEnd(bottom, std::min(bottom + asked, shown.bottom), asked, shown) : bottom;
    if (!DrawBandLayers(top, bottom, atOnce, folded, [&](LONG layer) { stepped(layer + 2); }, foldedRowsBeside,
                        std::move(ahead), nextTop, nextBottom))
        return false;
    // A band no layer reaches has its folded rows all the same, clear.
    foldedRows();
    // The glow's kept plane goes with the last band, and the layers' lanes with it.
    if (bottom >= shown.bottom) {
        KvPSGlowScratch::FreeKept();
        ReleaseLanes();
    } else if (m_folded && atOnce > 1) {
        // The tiles of this band take the folded rows alone: the layers not drawing it yet draw
        // the next band's rows meanwhile.
        size_t i = 0;
        for (KvPosition pos = m_layers.GetHeadPosition(); pos && i < (size_t)atOnce; ++i)
            if (!StartAhead(i, m_layers.GetNext(pos), nextTop, nextBottom))
                break;
    }
    return true;
}

LONG KvPSLayerMan::BandEnd(LONG askedTop, LONG bottom, LONG asked, const KvRect& shown) const
{
    const LONG n = m_layers.GetCount();
    const bool fold = n >= kFoldWithoutSurfaceFrom;
    const LONG atOnce = BandLayersAtOnce();
    // As many whole requests of rows as the bytes allow, one at least: the areas are asked for
    // in rows of the same height.
    std::vector<size_t> each;
    size_t widths = 0;
    LONG reach = 0, held = 0;
    for (size_t i = 0; i < (size_t)n; ++i) {
        const size_t width = (size_t)std::max<LONG>(0, m_layerRects[i].Width());
        each.push_back(width);
        widths += width;
        reach = std::max(reach, m_rowReach[i]);
        held = std::max(held, m_surfaceReach[i]);
    }
    // The widest of the layers drawn at once (one with a single thread).
    std::sort(each.begin(), each.end(), std::greater<size_t>());
    size_t widest = 0;
    for (size_t k = 0; k < each.size() && k < (size_t)atOnce; ++k)
        widest += each[k];
    // Four bytes a pixel for a layer's surface and one for the glow's plane (one glow runs at a
    // time on each thread that draws). Folded, the rows of the layers drawn at once lie beside the
    // folded rows; unfolded, every layer keeps its own. Fewer rows draw each layer's outline, and
    // the rows its glow reads beyond a band, more often.
    const size_t layerRowBytes = fold ? widest * 5 : widths * 4 + widest;
    const size_t foldedRowBytes = fold ? (size_t)shown.Width() * 4 : 0;
    const size_t rowBytes = std::max<size_t>(1, layerRowBytes + foldedRowBytes);
    const size_t rows = m_bandBytes / rowBytes;
    const size_t extra = 2 * (size_t)held;
    const auto requestsFor = [asked](LONG r) { return (LONG)(((size_t)r + (size_t)asked - 1) / (size_t)asked); };
    const auto bytesFor = [&](LONG requests) {
        const size_t r = (size_t)requests * (size_t)asked;
        return (r + extra) * layerRowBytes + r * foldedRowBytes;
    };
    // A band at least as tall as the rows a glow reads beyond either side of it, so that no glow
    // spreads over more than three times its rows; where that band would pass twice the bytes
    // (a glow as wide as PopArt2's), as tall as the rows a layer holds beyond it, so that no
    // layer draws more than three times its rows.
    const LONG reachRequests = requestsFor(reach);
    const LONG glowRequests = bytesFor(reachRequests) <= 2 * m_bandBytes ? reachRequests : requestsFor(held);
    const LONG requests = std::max(glowRequests, rows > extra + (size_t)asked ? (LONG)((rows - extra) / (size_t)asked) : 1);
    return std::min(shown.bottom, std::max(bottom, askedTop + requests * asked));
}

namespace {

// A layer's rows drawn on a worker: the worker tells here that it has ended, and what it threw.
using KvPSBandJob = KvPSWorkEnd;

// The layer's rows and those its glow reads beyond them, drawn with the lane's shared objects
// and its own vector drawing; the glow is done here, beside other layers' glows.
void KvPSDrawOnLane(KvApp* app, DWORD lane, std::unique_ptr<KvVectorDraw>& draw, KvPSLayer* layer,
                    const KvRect& rows)
{
    KvAppLane scope(app, lane);
    if (!draw)
        draw = std::make_unique<KvVectorDraw>();
    KvPSVectorDrawOverride own(draw.get());
    struct InPlace {
        KvPSLayer* layer;
        explicit InPlace(KvPSLayer* l) : layer(l) { layer->SetGlowInPlace(true); }
        ~InPlace() { layer->SetGlowInPlace(false); }
    } inPlace(layer);
    layer->RenderRows(rows);
    layer->FinishRender();
}

}  // namespace

std::shared_ptr<KvPSWorkEnd> KvPSLayerMan::StartLayerJob(size_t i, KvPSLayer* layer, const KvRect& rows)
{
    auto slot = std::make_shared<KvWorkerSlot>();
    if (!*slot)
        return nullptr;
    KvApp* app = KvGetApp();
    m_laneApp = app;
    Lane& lane = LaneOf(i);
    auto job = std::make_shared<KvPSBandJob>();
    const DWORD id = lane.id;
    std::unique_ptr<KvVectorDraw>* draw = &lane.draw;
    // The worker is free again before the job counts as ended.
    std::function<void()> run = [job, slot, app, id, draw, layer, rows]() mutable {
        std::exception_ptr failure;
        try {
            KvPSDrawOnLane(app, id, *draw, layer, rows);
        } catch (...) {
            failure = std::current_exception();
        }
        slot.reset();
        job->Finish(failure);
    };
    if (!slot->Start(std::move(run)))
        return nullptr;
    return job;
}

bool KvPSLayerMan::StartAhead(size_t i, KvPSLayer* layer, LONG top, LONG bottom)
{
    if (top >= bottom || (!m_ahead.empty() && (m_aheadTop != top || m_aheadBottom != bottom)))
        return false;
    const KvRect& r = m_layerRects[i];
    if (r.Width() <= 0 || r.bottom <= top || r.top >= bottom || !m_drawsAnywhere[i])
        return true;
    if (!m_ahead.empty() && m_ahead[i])
        return true;
    std::shared_ptr<KvPSWorkEnd> job;
    try {
        job = StartLayerJob(i, layer, KvRect(r.left, top - m_rowReach[i], r.right, bottom + m_rowReach[i]));
    } catch (...) {
        job = nullptr;
    }
    if (!job)
        return false;
    if (m_ahead.empty()) {
        m_ahead.resize(m_layerRects.size());
        m_aheadTop = top;
        m_aheadBottom = bottom;
    }
    m_ahead[i] = std::move(job);
    return true;
}

template <class Fold, class Step, class Beside>
bool KvPSLayerMan::DrawBandLayers(LONG top, LONG bottom, LONG atOnce, Fold fold, Step step, Beside beside,
                                  std::vector<std::shared_ptr<KvPSWorkEnd>> ahead, LONG nextTop, LONG nextBottom)
{
    std::vector<KvPSLayer*> layers;
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
        layers.push_back(m_layers.GetNext(pos));
    const size_t n = layers.size();
    const auto inBand = [&](size_t i) {
        const KvRect& r = m_layerRects[i];
        return r.Width() > 0 && r.bottom > top && r.top < bottom;
    };
    const auto rowsOf = [&](size_t i) {
        const KvRect& r = m_layerRects[i];
        const LONG glow = m_rowReach[i];
        return KvRect(r.left, top - glow, r.right, bottom + glow);
    };
    if (atOnce <= 1) {
        // Layers drawn ahead while the band before was composed, with more drawn at once then, are
        // waited for: their rows stand drawn, and their turn below takes them as they are.
        std::exception_ptr aheadFailure;
        for (std::shared_ptr<KvPSWorkEnd>& job : ahead)
            if (job) {
                std::exception_ptr f = job->Await();
                if (!aheadFailure)
                    aheadFailure = f;
            }
        ahead.clear();
        if (aheadFailure)
            std::rethrow_exception(aheadFailure);
        // One thread: each layer draws on the calling thread, and is folded, before the next.
        for (size_t i = 0; i < n; ++i) {
            if (inBand(i)) {
                KvPSLayer* layer = layers[i];
                layer->RenderRows(rowsOf(i));
                layer->FinishRender();
                if (layer->GetFailure() != KvPSLayer::Failure::None) {
                    DropBand();
                    return false;
                }
                fold(layer);
            }
            step((LONG)i);
        }
        return true;
    }

    // Several at once: the layers that may draw on any thread are handed to free workers ahead
    // of their turn, no more than atOnce layers drawn and not yet folded at a time; the rest, and
    // those no worker was free for, draw on this thread at their turn. Each is folded, and its
    // step reported, in layer order on this thread.
    KvApp* app = KvGetApp();
    m_laneApp = app;
    // The layers drawn ahead for these rows are already on the workers.
    std::vector<std::shared_ptr<KvPSBandJob>> jobs = std::move(ahead);
    jobs.resize(n);
    // No layer is left drawing when this returns or throws.
    struct AwaitAll {
        std::vector<std::shared_ptr<KvPSBandJob>>& jobs;
        ~AwaitAll()
        {
            for (std::shared_ptr<KvPSBandJob>& job : jobs)
                if (job)
                    job->Await();
        }
    } awaitAll{jobs};
    const auto drawHere = [&](size_t i) {
        if (m_drawsAnywhere[i]) {
            Lane& lane = LaneOf(i);
            KvPSDrawOnLane(app, lane.id, lane.draw, layers[i], rowsOf(i));
        } else {
            layers[i]->RenderRows(rowsOf(i));
            layers[i]->FinishRender();
        }
    };
    size_t next = 0;
    // The layer whose turn it is draws here unless a worker has it already.
    const auto handOut = [&](size_t turn) {
        for (next = std::max(next, turn + 1); next < n && next < turn + (size_t)atOnce; ++next) {
            if (!inBand(next) || !m_drawsAnywhere[next] || jobs[next])
                continue;
            std::shared_ptr<KvPSBandJob> job = StartLayerJob(next, layers[next], rowsOf(next));
            if (!job)
                return;
            jobs[next] = std::move(job);
        }
    };
    std::exception_ptr failure;
    // Where the band's first layer is on a worker already, this thread does beside () first.
    for (size_t i = 0; i < n; ++i)
        if (inBand(i)) {
            if (jobs[i])
                beside();
            break;
        }
    for (size_t i = 0; i < n; ++i) {
        handOut(i);
        if (!inBand(i)) {
            step((LONG)i);
            continue;
        }
        if (std::shared_ptr<KvPSBandJob> job = std::exchange(jobs[i], nullptr))
            failure = job->Await();
        else
            drawHere(i);
        if (failure)
            std::rethrow_exception(failure);
        if (layers[i]->GetFailure() != KvPSLayer::Failure::None) {
            // The layers still drawing are waited for before their rows are given back.
            for (std::shared_ptr<KvPSBandJob>& job : jobs)
                if (job)
                    std::exchange(job, nullptr)->Await();
            DropBand();
            return false;
        }
        fold(layers[i]);
        step((LONG)i);
        // Once folded, and where every layer is drawn at once (so that the next band's layers and
        // this band's still drawing are no more than that), a layer goes on to the next band's
        // rows at once.
        if (m_folded && n <= (size_t)atOnce && i < (size_t)atOnce)
            StartAhead(i, layers[i], nextTop, nextBottom);
    }
    return true;
}

KvPoint KvPSLayerMan::Centre() const
{
    return KvPoint((m_rect.left + m_rect.right) >> 1, (m_rect.top + m_rect.bottom) >> 1);
}

void KvPSLayerMan::BlitLayers(IKvGfxSurface* dest, KvGfxRegion& clip)
{
    const KvPoint centre = Centre();
    if (m_folded) {
        KvPSBlitLayer(m_folded, dest, centre, clip);
        return;
    }
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
        KvPSBlitLayer(m_layers.GetNext(pos)->GetSurface(), dest, centre, clip);
}

bool KvPSLayerMan::Reaches(const KvRect& area)
{
    KvRect part = area;
    if (!m_haveRect || !part.Intersect(m_rect))
        return false;
    const KvPoint centre = Centre();
    if (m_banded) {
        for (const KvRect& r : m_layerRects) {
            KvRect placed = r;
            placed.Offset(centre.x, centre.y);
            if (r.Width() > 0 && placed.Intersect(part))
                return true;
        }
        return false;
    }
    if (m_folded && m_folded->GetRect()) {
        KvRect placed = *m_folded->GetRect();
        placed.Offset(centre.x, centre.y);
        return placed.Intersect(part) != 0;
    }
    for (KvPosition pos = m_layers.GetHeadPosition(); pos;) {
        IKvGfxSurface* s = m_layers.GetNext(pos)->GetSurface();
        if (!s || !s->GetRect())
            continue;
        KvRect placed = *s->GetRect();
        placed.Offset(centre.x, centre.y);
        if (placed.Intersect(part))
            return true;
    }
    return false;
}

void KvPSLayerMan::PrepareArea(const KvRect& area)
{
    KvRect part = area;
    if (!m_banded || !m_haveRect || !part.Intersect(m_rect))
        return;
    const KvPoint centre = Centre();
    DrawBand(part.top - centre.y, part.bottom - centre.y);
}

void KvPSLayerMan::ComposeArea(IKvGfxSurface* target, const KvRect& area)
{
    std::vector<IKvGfxSurface*> sources;
    KvPoint offset;
    KvRect part;
    if (!target || !GetAreaSources(area, sources, offset, part))
        return;
    KvGfxRegion clip(part);
    for (IKvGfxSurface* source : sources)
        KvPSBlitLayer(source, target, offset, clip);
}

bool KvPSLayerMan::GetAreaSources(const KvRect& area, std::vector<IKvGfxSurface*>& sources, KvPoint& offset,
                                  KvRect& part)
{
    sources.clear();
    part = area;
    if (!m_haveRect || !part.Intersect(m_rect))
        return false;
    offset = Centre();
    if (m_banded && !DrawBand(part.top - offset.y, part.bottom - offset.y))
        return false;
    // The folded rows, else every layer's surface, as BlitLayers blits them; one without a
    // rectangle is passed over.
    const auto add = [&](IKvGfxSurface* s) {
        if (s && s->GetRect())
            sources.push_back(s);
    };
    if (m_folded)
        add(m_folded);
    else
        for (KvPosition pos = m_layers.GetHeadPosition(); pos;)
            add(m_layers.GetNext(pos)->GetSurface());
    return !sources.empty();
}
