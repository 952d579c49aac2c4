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

#include <algorithm>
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
};

void KvPSTextPlugin::Start()
{
    // The filter cannot draw a headline without its font engine and fonts: the host is told why.
    if (!startupError.IsEmpty())
        throw startupError.GetText();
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
    KvPSFilter::FilterImage();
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
