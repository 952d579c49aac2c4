// What the filter does when the host runs it: the saved look applied, the headline laid out over
// the selection's bounds and rendered into the host image tile by tile, weighted by the mask.
#include "plugin/app/KvPSTextPlugin.h"

#include "plugin/app/KvPSHostTile.h"
#include "plugin/headline/KvPSLayer.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/headline/KvPSTextItem.h"
#include "platform/win32/KvWinRegistry.h"
#include "platform/ui/KvUiDisplay.h"
#include "plugin/app/KvPSTextDialog.h"
#include "KvGfxLib2/KvGfxSurfaceLock.h"
#include "KvGfxSpans/blit/KvGfxBlitSpan.h"
#include "KvGfxSpans/core/KvGfxSpanCpu.h"
#include "KvUtil2/KvWorkers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <strings.h>
#include <vector>

namespace {

// Holds this process's view of the settings for the run: the look is read once, as the dialog
// reads it when it opens, whatever other runs write meanwhile.
class SettingsHold {
public:
    explicit SettingsHold(const CString& key) : m_key(key)
    {
        m_held = KvRegistryHoldKey(HKEY_CURRENT_USER, m_key) == ERROR_SUCCESS;
    }
    ~SettingsHold()
    {
        if (m_held)
            KvRegistryReleaseKey(HKEY_CURRENT_USER, m_key);
    }

private:
    CString m_key;
    bool m_held;
};

}  // namespace

// A surface of the tile's size, kept from one tile to the next and moved over each: making one
// for every tile cleared fresh pages on the drawing thread, which nothing else can do while it
// waits. Tiles of another size (at the right and bottom edges) get surfaces of their own.
struct KvPSTextPlugin::TileSurfaces {
    struct Kept {
        KvInterfacePtr<IKvGfxSurface> surface;

        Kept() = default;
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        ~Kept() { Drop(); }

        void Drop()
        {
            if (surface)
                surface->Destroy();
            surface = nullptr;
        }
        // The surface over the area; `made` says whether it is new (and so cleared). Null when
        // none can be had.
        IKvGfxSurface* Over(const KvRect& area, bool& made)
        {
            made = false;
            if (surface) {
                const KvRect* r = surface->GetRect();
                if (r && r->Width() == area.Width() && r->Height() == area.Height()) {
                    surface->Offset(KvPoint(area.left - r->left, area.top - r->top));
                    return surface.Get();
                }
                Drop();
            }
            surface = KvPSCreateTileSurface(area);
            made = true;
            return surface.Get();
        }
    };
    Kept composed, tile;
    // The pixel formats of a tile's two planes, as its surfaces lend them; `formats` once known.
    bool formats = false;
    KvGfxPixelFormat colourFormat, alphaFormat;

    // One thread's pixels for a tile composed on the workers: the composed headline and the
    // host's pixels under it, each in colour and alpha. Kept from tile to tile and handed from
    // one thread to the next, so that no tile has fresh pages cleared.
    struct Pixels {
        std::vector<BYTE> composedColour, composedAlpha, hostColour, hostAlpha;
    };
    std::unique_ptr<Pixels> TakePixels()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (spare.empty())
            return std::make_unique<Pixels>();
        std::unique_ptr<Pixels> p = std::move(spare.back());
        spare.pop_back();
        return p;
    }
    void GiveBack(std::unique_ptr<Pixels> p)
    {
        std::lock_guard<std::mutex> hold(lock);
        spare.push_back(std::move(p));
    }
    std::mutex lock;
    std::vector<std::unique_ptr<Pixels>> spare;
};

namespace {

// The blend routine that blits a surface of this colour format through its alpha onto a target
// with an alpha plane at full opacity, as the surfaces' own blit chooses it; null where that
// blit blends nothing.
KvGfxBlitSpanRoutine BlendRoutineFor(const KvGfxPixelFormat& format)
{
    const int column = KvGfxGetFormatIndex(format);
    if (column < 0)
        return nullptr;
    return KvGfxBlitSpanTable[KvGfxSpanUsesMMX()][KvGfxBlitSpanSlot(KvGfxBlitBehaviourFor(true, true, false), column)];
}

// A surface of the composition lent for one row of tiles: the drawing thread holds both planes
// locked while the workers read them, and lets them go when the row is done.
struct LentSurface {
    IKvGfxSurface* surface = nullptr;
    std::unique_ptr<KvGfxSurfaceDibLock> colour;
    std::unique_ptr<KvGfxSurfaceLock> alpha;
    KvGfxBlitSpanRoutine routine = nullptr;
};

// One surface's part blended onto a tile: its pixels over `source` land on `area`.
struct TileBlend {
    size_t lent;
    KvRect source, area;
};

// A tile the workers compose: the blends onto its clear composed pixels, bottom first.
struct TileJob {
    size_t tile;
    std::vector<TileBlend> blends;
};

std::atomic<bool> g_tilesInTurn{false};

void Fit(std::vector<BYTE>& bytes, size_t size)
{
    if (bytes.size() < size)
        bytes.resize(size);
}

}  // namespace

void KvPSTextPlugin::Start()
{
    // The filter cannot draw a headline without its font engine and fonts: the host is told why.
    if (!startupError.IsEmpty())
        throw startupError.GetText();
    // The image and the area to filter as the record holds them now, also where no Prepare came
    // first: a rectangle kept from an earlier run would be drawn in this image.
    TakeHostImage();
    CheckFilterRect();
    SetWithTransparency(true);
    startFilterRect = GetFilterRect();
    bool solid = false;
    KvPSFilter::GetSelectionBounds(selectionBounds, solid);
    if (!RunDialog())
        throw (int16)userCanceledErr;
    FilterImage();
}

bool KvPSTextPlugin::RunDialog()
{
    SettingsHold hold(CString("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName + "\\" + section);
    std::string error;
    KvUiTrace("dialog");
    const int display = KvUiOpenRequestedDisplay(kDialogScreenWidth, kDialogScreenHeight, "Lumvero", &error);
    // A server that went away while the window was being made is lost as one that goes away later.
    if (display < 0 && KvUiDisplayLost()) {
        layerFailureText = "the display was lost while the dialog was open";
        throw layerFailureText.GetText();
    }
    if (display < 0) {
        layerFailureText = ("no display to show the dialog on (" + error + ")").c_str();
        throw layerFailureText.GetText();
    }
    // Nobody sees the headless screen: what its dialog would do, opened with OK pressed at once,
    // is done without it.
    if (display == 0 && !MakesDialogUnseen()) {
        KvPSTextDialog::ApplySavedLookUnseen(this);
        return true;
    }
    INT_PTR answer;
    {
        KvPSTextDialog dialog(this);
        PrepareDialog(dialog, display == 0);
        answer = dialog.DoModal();
    }
    if (display > 0)
        KvUiCloseDisplay();
    // The window went with its display: nobody chose anything, and nothing may be drawn.
    if (display > 0 && KvUiDisplayLost()) {
        layerFailureText = "the display was lost while the dialog was open";
        throw layerFailureText.GetText();
    }
    if (answer == -1)
        throw "the dialog could not be made";
    return answer == IDOK;
}

void KvPSTextPlugin::PrepareDialog(KvPSTextDialog& dialog, bool headless)
{
    // Nobody sees the headless screen: the run does what the dialog does when it opens and OK is
    // pressed at once.
    dialog.SetPressOkWhenOpen(headless);
}

void KvPSTextPlugin::FilterImage()
{
    renderRect = selectionBounds;
    if (textItem)
        textItem->SetBounds(renderRect);
    // Each tile is composed on its own when it is drawn: no copy of the whole selection is kept
    // beside the host's image.
    layerMan.SetAreaWithoutSurface(renderRect);
    renderForHost = true;
    SetFilterRect(renderRect);
    // The tiles' surfaces, made by the first tile, go with the run.
    struct DroppedAfterTheRun {
        std::shared_ptr<TileSurfaces>& kept;
        ~DroppedAfterTheRun() { kept = nullptr; }
    } droppedAfterTheRun{tileSurfaces};
    KvPSFilter::FilterTileRows();
}

void KvPSTextPlugin::RenderTile(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& area)
{
    UpdateLayers();
    ThrowLayerFailure();
    // Where the headline shows nothing the host's pixels stay as they are: most tiles of a large
    // image lie beside the letters.
    if (!layerMan.Reaches(area))
        return;
    // The layers draw band by band as the tiles ask, before the tile's own surfaces are made: a
    // layer whose rows cannot be drawn ends the run before the tile is written.
    layerMan.PrepareArea(area);
    ThrowLayerFailure();
    // The headline over this tile alone, as the whole composition has it there, on a transparent
    // surface. Without one the run cannot go on: the host hears that memory ran out, and the
    // tiles already done stay as they are.
    if (!tileSurfaces)
        tileSurfaces = std::make_shared<TileSurfaces>();
    bool made = false;
    IKvGfxSurface* composed = tileSurfaces->composed.Over(area, made);
    if (!composed || (!made && !KvPSClearTile(composed, area)))
        throw (int16)memFullErr;
    layerMan.ComposeArea(composed, area);
    if (!KvPSShowsAnything(composed, area))
        return;
    // Every pixel of the tile is loaded from the host's: a kept surface needs no clearing.
    IKvGfxSurface* tile = tileSurfaces->tile.Over(area, made);
    if (!tile)
        throw (int16)memFullErr;
    KvPSLoadTile(tile, *out, area);
    KvInterfacePtr<IKvGfxSurface> layer(composed, true);
    KvPSTileSurfaceGuard maskedGoes;
    if (mask) {
        layer = MakeMaskedLayerSurface(composed, *mask, area);
        if (!layer)
            throw (int16)memFullErr;
        maskedGoes.surface = layer.Get();
    }
    KvPSComposeOnto(layer.Get(), tile, area);
    KvPSStoreTile(tile, *out, area);
}

void KvPSTextPlugin::ComposeTilesInTurnForTesting(bool inTurn) { g_tilesInTurn = inTurn; }

void KvPSTextPlugin::RenderTilesInTurn(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& row,
                                       const std::vector<KvRect>& tiles, size_t first)
{
    for (size_t i = first; i < tiles.size(); ++i) {
        KvPSPixelBuffer o = TileOf(*out, row, tiles[i]);
        if (mask) {
            KvPSPixelBuffer m = TileOf(*mask, row, tiles[i]);
            RenderTile(&o, &m, tiles[i]);
        } else {
            RenderTile(&o, nullptr, tiles[i]);
        }
        FinishTile();
    }
}

// The row's tiles are composed on the workers, each from the pixels of the layers' surfaces,
// which the drawing thread draws and lends for the row: the same blends RenderTile has the
// surfaces do, on pixels of the tile's own. Where a surface would blit otherwise than by blending
// (a part it holds as all of one alpha, or no alpha of its own) the rest of the row goes tile by
// tile through RenderTile, as does a row under a mask.
void KvPSTextPlugin::RenderTileRow(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& row)
{
    std::vector<KvRect> tiles;
    for (LONG left = row.left; left < row.right; left += kTileSide)
        tiles.emplace_back(left, row.top, std::min<LONG>(left + kTileSide, row.right), row.bottom);
    if (mask || g_tilesInTurn || !out || (out->format != KvPSPixelBuffer::HostRGB && out->format != KvPSPixelBuffer::HostRGBA)) {
        RenderTilesInTurn(out, mask, row, tiles, 0);
        return;
    }
    UpdateLayers();
    ThrowLayerFailure();
    // The tiles before the first the headline reaches are done at once, so that the progress
    // tells of them before the layers' band is drawn, as it does tile by tile.
    size_t first = 0;
    while (first < tiles.size() && !layerMan.Reaches(tiles[first])) {
        FinishTile();
        ++first;
    }
    if (first == tiles.size())
        return;
    layerMan.PrepareArea(tiles[first]);
    ThrowLayerFailure();

    if (!tileSurfaces)
        tileSurfaces = std::make_shared<TileSurfaces>();
    TileSurfaces& kept = *tileSurfaces;
    if (!kept.formats) {
        bool made = false;
        IKvGfxSurface* probe = kept.composed.Over(tiles[first], made);
        if (!probe)
            throw (int16)memFullErr;
        KvGfxSurfaceDibLock colour(probe, tiles[first], KvGfxAccess::ReadOnly);
        KvGfxSurfaceLock alpha(probe->GetAlphaSurface().Get(), tiles[first], KvGfxAccess::ReadOnly);
        if (!colour.Get() || !alpha.Get())
            throw (int16)memFullErr;
        kept.colourFormat = colour.Get()->format;
        kept.alphaFormat = alpha.Get()->format;
        kept.formats = true;
    }
    const KvGfxBlitSpanRoutine ontoHost = BlendRoutineFor(kept.colourFormat);

    // The blends of each tile, found in the tiles' order as the surfaces' blits find them. A
    // surface is locked at its first blend, as that blit locks it, which makes a clear fill it
    // still owes real pixels; past that, it is blended wherever it lies.
    std::vector<LentSurface> lent;
    std::vector<TileJob> jobs;
    size_t stop = tiles.size();
    std::vector<IKvGfxSurface*> sources;
    for (size_t i = first; i < tiles.size() && stop == tiles.size(); ++i) {
        const KvRect& tile = tiles[i];
        if (!layerMan.Reaches(tile))
            continue;
        KvPoint offset;
        KvRect part;
        if (!layerMan.GetAreaSources(tile, sources, offset, part))
            continue;
        TileJob job{i, {}};
        for (IKvGfxSurface* surface : sources) {
            KvRect source = *surface->GetRect();
            KvRect clip = part;
            KvRect placement = source;
            placement.Offset(offset.x, offset.y);
            if (!clip.Intersect(tile) || !clip.Intersect(placement))
                continue;
            source.left += clip.left - placement.left;
            source.top += clip.top - placement.top;
            source.right -= placement.right - clip.right;
            source.bottom -= placement.bottom - clip.bottom;
            KvInterfacePtr<IKvAlphaSurface> plane = surface->GetAlphaSurface();
            if (!ontoHost || surface->GetAlphaMode() != 1 || !plane) {
                stop = i;
                break;
            }
            const LONG kind = plane->Classify(source);
            if (kind == KvAlphaAllClear)
                continue;
            if (kind != KvAlphaMixed) {
                stop = i;
                break;
            }
            size_t at = 0;
            while (at < lent.size() && lent[at].surface != surface)
                ++at;
            if (at == lent.size()) {
                LentSurface l;
                l.surface = surface;
                l.colour = std::make_unique<KvGfxSurfaceDibLock>(surface, *surface->GetRect(), KvGfxAccess::ReadOnly);
                l.alpha = std::make_unique<KvGfxSurfaceLock>(plane.Get(), *surface->GetRect(), KvGfxAccess::ReadOnly);
                l.routine = l.colour->Get() && l.alpha->Get() ? BlendRoutineFor(l.colour->Get()->format) : nullptr;
                lent.push_back(std::move(l));
            }
            if (!lent[at].routine) {
                stop = i;
                break;
            }
            job.blends.push_back({at, source, clip});
        }
        if (stop == i)
            break;
        if (!job.blends.empty())
            jobs.push_back(std::move(job));
    }

    KvForEachPiece((long)jobs.size(), [&](long j) {
        const TileJob& job = jobs[(size_t)j];
        const KvRect& area = tiles[job.tile];
        const LONG w = area.Width(), h = area.Height();
        const LONG colourPitch = KvGfxSurfaceDib::RowPitch(w, 24), alphaPitch = KvGfxSurfaceDib::RowPitch(w, 8);
        std::unique_ptr<TileSurfaces::Pixels> held;
        try {
            held = kept.TakePixels();
            Fit(held->composedColour, (size_t)colourPitch * h);
            Fit(held->composedAlpha, (size_t)alphaPitch * h);
            Fit(held->hostColour, (size_t)colourPitch * h);
            Fit(held->hostAlpha, (size_t)alphaPitch * h);
        } catch (const std::bad_alloc&) {
            throw (int16)memFullErr;
        }
        struct Back {
            TileSurfaces& kept;
            std::unique_ptr<TileSurfaces::Pixels>& held;
            ~Back() { kept.GiveBack(std::move(held)); }
        } back{kept, held};
        TileSurfaces::Pixels& px = *held;
        KvGfxSurfaceDib composed(kept.colourFormat, px.composedColour.data(), colourPitch, area, 0);
        KvGfxSurfaceDib composedAlpha(kept.alphaFormat, px.composedAlpha.data(), alphaPitch, area, 0);
        // Both planes clear, as the composed surface starts each tile.
        std::memset(px.composedColour.data(), 0, (size_t)colourPitch * h);
        std::memset(px.composedAlpha.data(), 0, (size_t)alphaPitch * h);
        for (const TileBlend& b : job.blends) {
            const LentSurface& l = lent[b.lent];
            KvGfxBlitSpanArgs args;
            args.source = l.colour->Get();
            args.destination = &composed;
            args.sourceAlpha = l.alpha->Get();
            args.destinationAlpha = &composedAlpha;
            args.sourceRect = b.source;
            args.placement = b.area;
            args.area = b.area;
            args.inverseOpacity = 0;
            l.routine(&args);
        }
        bool shows = false;
        for (LONG y = 0; y < h && !shows; ++y) {
            const BYTE* a = composedAlpha.GetPixelAddress(area.left, area.top + y);
            for (LONG x = 0; x < w; ++x)
                if (a[x]) {
                    shows = true;
                    break;
                }
        }
        if (!shows)
            return;
        KvPSPixelBuffer o = TileOf(*out, row, area);
        KvGfxSurfaceDib host(kept.colourFormat, px.hostColour.data(), colourPitch, area, 0);
        KvGfxSurfaceDib hostAlpha(kept.alphaFormat, px.hostAlpha.data(), alphaPitch, area, 0);
        KvPSLoadTilePixels(host, hostAlpha, o, area);
        KvGfxBlitSpanArgs args;
        args.source = &composed;
        args.destination = &host;
        args.sourceAlpha = &composedAlpha;
        args.destinationAlpha = &hostAlpha;
        args.sourceRect = area;
        args.placement = area;
        args.area = area;
        args.inverseOpacity = 0;
        ontoHost(&args);
        KvPSStoreTilePixels(host, hostAlpha, o, area);
    });
    lent.clear();
    for (size_t i = first; i < stop; ++i)
        FinishTile();
    RenderTilesInTurn(out, nullptr, row, tiles, stop);
}

void KvPSTextPlugin::ThrowLayerFailure()
{
    // A layer left out would give a picture that passes for the effect: the run ends instead.
    const KvPSLayer* failed = layerMan.GetFailedLayer();
    if (!failed)
        return;
    if (failed->GetFailure() == KvPSLayer::Failure::OutOfMemory)
        throw (int16)memFullErr;
    const KvFloatRect& r = failed->GetFailedBounds();
    layerFailureText.Format("a layer of the headline is too large (%.0f x %.0f pixels; at most 65536 a side)",
                            (double)r.Width(), (double)r.Height());
    throw layerFailureText.GetText();
}

void KvPSTextPlugin::Render(KvPSPixelBuffer*, KvPSPixelBuffer* out, KvRect* area)
{
    RenderTile(out, nullptr, *area);
}

void KvPSTextPlugin::RenderMasked(KvPSPixelBuffer*, KvPSPixelBuffer* out, KvPSPixelBuffer* mask, KvRect* area)
{
    RenderTile(out, mask, *area);
}

KvInterfacePtr<IKvGfxSurface> KvPSTextPlugin::MakeMaskedLayerSurface(IKvGfxSurface* layerSurface,
                                                                     const KvPSPixelBuffer& mask, const KvRect& area)
{
    return KvPSMaskedCopy(layerSurface, mask, area);
}
