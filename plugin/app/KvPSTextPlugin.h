// The plug-in's one application object: the filter framework and the component registry at once.
// It starts the libraries, the draw engine and the font manager, builds the effect catalogue,
// owns the headline item, the layer manager and the pen style library, keeps the user's choices
// (each setter writes its setting at once) and renders the styled headline into the host image.
// Of several objects alive at once the oldest is the application (what AfxGetApp answers, the
// headline's host, the pen style library) until it is destroyed; the next oldest then takes over.
#pragma once

#include "KvApp/KvApp.h"
#include "KvText/KvDrawInterfaces.h"
#include "KvText/KvTextInterfaces.h"
#include "KvUtil2/KvList.h"
#include "KvUtil2/KvString.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSHeadlineHost.h"
#include "plugin/headline/KvPSLayerMan.h"
#include "plugin/framework/KvPSFilter.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"
#include "plugin/ui/KvPSEffectSource.h"

#include <memory>
#include <vector>

class CProgressCtrl;
class KvPSTextDialog;
class KvPSTextEffect;
class KvPSTextItem;

class KvPSTextPlugin : public KvPSFilter, public KvApp, public KvPSHeadlineHost, public KvPSEffectSource {
public:
    KvPSTextPlugin();
    ~KvPSTextPlugin() override;

    // ---- life cycle ----
    BOOL InitInstance() override;
    int ExitInstance() override;
    // The most characters (bytes of the font's code page) the dialog's headline field holds.
    static constexpr int kHeadlineLimit = 999;
    // Why start-up could not give the filter what it needs (no font engine, no fonts); empty
    // when it did. Start answers the host with this text.
    const KvString& GetStartupError() const { return startupError; }

    // ---- the framework's operations ----
    void About() override;
    void Start() override;
    int32 GetParameterSize() override { return 0; }
    void SetParameterBlock(void* block) override { parameterBlock = block; }
    void InitParameters() override;
    void ParametersRestored() override {}
    void BeginRender(int32) override {}
    void Render(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvRect* area) override;
    void RenderMasked(KvPSPixelBuffer* in, KvPSPixelBuffer* out, KvPSPixelBuffer* mask, KvRect* area) override;
    void FilterImage() override;
    void RenderTileRow(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& row) override;
    // For the tests: every tile of the host's render composed one after the other through the
    // layers' surfaces, as a row that cannot be shared out is, instead of on the workers.
    static void ComposeTilesInTurnForTesting(bool inTurn);

    // ---- the registry's hooks ----
    HINSTANCE GetInstanceHandle() override { return m_hInstance; }
    KvUpdateManager* GetUpdateManager() override { return nullptr; }

    // ---- shared engines and the catalogue ----
    virtual KvInterfacePtr<IKvDraw> GetDraw() { return draw; }
    virtual KvInterfacePtr<IKvTextFontMan> GetFontManager() { return fontManager; }
    virtual bool CreateFontManager(IKvDraw* drawEngine, float horizontalScale, float renderValue);
    virtual bool CreateDraw(int32 engineSetting);
    virtual void CreateEffects();
    virtual void CreateTextItem();
    void DeleteEffects();
    KvPSLayerMan& GetLayerMan() { return layerMan; }
    KvPSTextItem* GetTextItem() { return textItem; }
    // The first effect of a category (keys compared exactly); null for an unknown key or an
    // empty list.
    KvPosition GetFirstEffect(const CString& key) override;
    // The effect at pos, pos moved on; null and pos untouched for an unknown key.
    KvPSTextEffect* GetNextEffect(KvPosition& pos, const CString& key) override;
    LONG GetEffectCount(const CString& key);
    KvPSVectorPenStyleManager* GetPenStyleManager() { return &penStyles; }
    void OnHelp();

    // ---- saved settings ----
    CString GetSavedText();
    CString GetSavedCategory();
    CString GetSavedEffect();
    CString GetSavedFontFamily();
    int32 GetSavedFontStyle();
    COLORREF GetSavedPrimaryColour();
    COLORREF GetSavedSecondaryColour();
    bool GetSavedAspect();

    // ---- setters: each updates the layers and writes its setting at once ----
    void SetText(const char* text);
    const char* GetText() const { return text.GetText(); }
    void SetFont(KvInterfacePtr<IKvTextFont> newFont);
    KvInterfacePtr<IKvTextFont> GetFont() { return font; }
    void SetAspect(bool keep);
    void SetPrimaryColour(COLORREF colour);
    void SetSecondaryColour(COLORREF colour);
    // Takes ownership of a clone of a catalogue effect.
    void SetEffect(KvPSTextEffect* effect);
    void SetEffectCategory(const CString& key);
    void SetTextRect(const RECT& rect);
    void SetRenderRect(LONG left, LONG top, LONG right, LONG bottom);
    KvRect GetRenderRect() const { return renderRect; }
    KvRect GetStartFilterRect() const { return startFilterRect; }
    // The headline in UTF-16 through the font's code page (symbol fonts: 0xF000 | byte); `out`
    // holds length + 1 units and ends with 0 after what the conversion produced.
    static int ConvertText(IKvTextFont* font, char16_t* out, const char* text, int length);

    // The dialog's links and notice: settings of the product, with our own defaults.
    CString GetFontsLinkAddress();
    CString GetMakerNotice();
    CString GetMakerWebAddress();

    void SetCustomStretch(bool stretch) { customStretch = stretch; }
    void SetCustomInvert(bool invert) { customInvert = invert; }
    int32 GetCustomBlur() const { return customBlur; }
    void SetCustomBlur(int32 blur) { customBlur = blur; }

    // The screen of the real window: the dialog in its middle with room around it for the colour
    // popup, the font list and the file dialog.
    static constexpr int kDialogScreenWidth = 820;
    static constexpr int kDialogScreenHeight = 700;
    // The run with the dialog: in a real window when the environment asks for one (see
    // KvUiOpenRequestedDisplay), else on the headless screen as if opened with OK pressed at
    // once. False when the user cancelled.
    bool RunDialog();

    // The selection's copy of the composed image with its alpha weighted by the mask; null when
    // the surface cannot be made.
    KvInterfacePtr<IKvGfxSurface> MakeMaskedLayerSurface(IKvGfxSurface* layerSurface, const KvPSPixelBuffer& mask,
                                                         const KvRect& area);

    // ---- what the headline and layers ask of the application ----
    bool GetCustomStretch() override { return customStretch; }
    bool GetCustomInvert() override { return customInvert; }
    KvPSPenStylePtr FindStyle(const char* name) override;
    KvPSPenStylePtr GetStyle(const LONG& index) override;
    KvRect GetSelectionBounds() override { return selectionBounds; }
    bool IsRenderingForHost() override { return renderForHost; }
    void UpdateProgress(LONG done, LONG total) override { KvPSFilter::UpdateProgress(done, total); }
    void SetProgressRange(LONG low, LONG high) override;
    void SetProgressPos(LONG pos) override;
    // The dialog's progress bar, which the layer manager steps while it renders; null when the
    // dialog closes.
    void SetProgressCtrl(CProgressCtrl* bar) { progressCtrl = bar; }
    // The user's custom image lies with the user's settings, never beside the plug-in, which
    // several users may share.
    KvString GetCustomImageFolder() override;
    // The plug-in's own folder, with a trailing '/'.
    virtual KvString GetModuleFolder() { return pluginFolder; }

protected:
    DECLARE_MESSAGE_MAP()

protected:
    // Sets the dialog up before it runs; on the headless screen, OK is pressed as it opens. Tests
    // script the dialog here instead.
    virtual void PrepareDialog(KvPSTextDialog& dialog, bool headless);
    // On the headless screen the run applies the saved look without making the dialog (see
    // KvPSTextDialog::ApplySavedLookUnseen); a test that scripts the dialog there, or compares
    // the two, makes it.
    virtual bool MakesDialogUnseen() const { return false; }

private:
    int CategoryIndex(const CString& key) const;
    // The headline item takes the headline converted through the current font.
    void ConvertAndSetText();
    // The layer manager brought up to date. Before the final render (the dialog's preview) the
    // random draws of the letter effects are given back, so the final render draws the same
    // sequence whatever the preview drew.
    void UpdateLayers();
    void WriteString(const char* name, const char* value);
    void WriteNumber(const char* name, DWORD value);
    void RenderTile(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& area);
    // The row's tiles from `first` on, one after the other through RenderTile.
    void RenderTilesInTurn(KvPSPixelBuffer* out, KvPSPixelBuffer* mask, const KvRect& row,
                           const std::vector<KvRect>& tiles, size_t first);
    // The surfaces the tiles are drawn in, kept from one tile to the next during FilterImage.
    struct TileSurfaces;
    std::shared_ptr<TileSurfaces> tileSurfaces;
    // Ends the run when a layer could not get its surface: "out of memory" or "too large".
    void ThrowLayerFailure();

    // The live objects in the order they were made; the first is the application.
    static std::vector<KvPSTextPlugin*>& LiveObjects();
    // Makes this object the application: the framework's, and once started, the headline's host
    // and the pen style library.
    void TakeOver();

    bool started = false;  // InitInstance has run and ExitInstance not yet
    bool renderForHost = false;
    void* parameterBlock = nullptr;
    KvInterfacePtr<IKvTextFontMan> fontManager;
    KvInterfacePtr<IKvDraw> draw;
    KvString text;
    KvInterfacePtr<IKvTextFont> font;
    KvPSTextItem* textItem = nullptr;
    KvList<KvPSTextEffect*> effectLists[KvPSTextEffectCategoryCount + 1];
    // Which categories' effects have been made (they are made when a category is first asked for).
    bool effectsMade[KvPSTextEffectCategoryCount + 1] = {};
    bool effectsCreated = false;  // CreateEffects has been called
    KvList<KvPSTextEffect*>& Effects(int category);
    KvPSLayerMan layerMan;
    KvRect startFilterRect{0, 0, 0, 0};
    KvRect selectionBounds{0, 0, 0, 0};
    KvRect renderRect{0, 0, 0, 0};
    CString section;
    bool customStretch = false;
    bool customInvert = false;
    int32 customBlur = 0;
    KvPSVectorPenStyleManager penStyles;
    KvString pluginFolder;
    CString profileName;
    KvString startupError;
    KvString layerFailureText;  // the text a failed layer ends the run with, kept for the host
    CProgressCtrl* progressCtrl = nullptr;
};
