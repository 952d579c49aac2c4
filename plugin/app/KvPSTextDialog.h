// The filter's modal dialog: the headline with its history, font family and style, two colours
// and Swap, the aspect box, the effect categories and the effect thumbnails, the custom-image
// group and the preview. It keeps no settings of its own: every choice goes to one setter of the
// application object, which applies it, brings the layers up to date and writes the setting; the
// dialog then redraws the preview. Typing is debounced (300 ms), and the font, headline and
// effect are applied once, 200 ms after the dialog opens.
#pragma once

#include "plugin/app/KvPSTextPreview.h"
#include "plugin/ui/KvBitmapButton2.h"
#include "plugin/ui/KvColourSelector.h"
#include "plugin/ui/KvComboFontCtrl.h"
#include "plugin/ui/KvHistoryEditCombo.h"
#include "plugin/ui/KvHyperLink.h"
#include "plugin/ui/KvPSImageListBox.h"

#include <functional>
#include <string>
#include <vector>

class KvPSTextEffect;
class KvPSTextPlugin;

class KvPSTextDialog : public CDialog {
public:
    explicit KvPSTextDialog(KvPSTextPlugin* application);
    ~KvPSTextDialog() override;

    enum : UINT { kTemplateId = 1008 };
    enum : UINT_PTR { kHeadlineTimer = 0x401, kFirstApplyTimer = 0x402, kEffectTimer = 0x403, kFamilyTimer = 0x404 };
    // kEffectDelay: how long a change of effect or family that keys passed over waits for them.
    enum : UINT { kHeadlineDelay = 300, kFirstApplyDelay = 200, kEffectDelay = 50 };
    enum : UINT { kAboutCommand = 0x0010 };

    // Display name to catalogue key and back, for the five names that differ ("Blend Duo Lined"
    // and "BlendDuoLined"), letter case ignored; any other text unchanged.
    static CString ConvertCategoryName(const CString& text);

    // Presses OK as soon as the dialog is open (a dialog made on the screen nobody sees).
    void SetPressOkWhenOpen(bool press)
    {
        pressOkWhenOpen = press;
        // Nobody sees a dialog that closes as it opens: its preview draws nothing.
        preview.SetUnseen(press);
    }

    // What the dialog does when it opens and OK is pressed at once, done without making it (the
    // run that nobody sees): the saved look applied and stored in the same order, the custom file
    // and both histories saved, as OK saves them.
    static void ApplySavedLookUnseen(KvPSTextPlugin* application);
    // Applies the family's font nearest the style word; false when it has none.
    static bool ApplyFamilyFont(KvPSTextPlugin* application, IKvTextFontFamilyMan* family, int styleWord);

    // What the lists open on for the saved look, for the dialog as it opens and for the run
    // without it alike.
    // The category and effect lists: the saved category's effects, or where the catalogue lists
    // none under the saved key (another letter case, a key written by hand), those of the
    // category shown, which then becomes the effect category.
    struct OpeningEffect {
        int category = 0;  // the category list's selection
        CString key;       // the catalogue key whose effects the effect list holds
        bool takeKey = false;
        std::vector<KvPSTextEffect*> effects;
        int effect = -1;  // the effect list's selection (the saved effect, else the first)
    };
    static OpeningEffect ChooseOpeningEffect(KvPSTextPlugin* application);
    // The effects of a category as the effect list holds them, in the catalogue's order.
    static std::vector<KvPSTextEffect*> EffectsOf(KvPSTextPlugin* application, const CString& key);
    // The font list's family for the saved name: found by name, else the family fontconfig gives
    // for the name (as the filter's run draws it); -1 where neither is listed (the list's first
    // is then taken). find answers the list's index of a name, -1 when it has none.
    static int FindSavedFamily(KvPSTextPlugin* application, const std::function<int(const char*)>& find);
    // The style word a newly chosen family's font is matched to: the font in use's, before the
    // first font the saved one.
    static int StyleWordToKeep(KvPSTextPlugin* application);
    // The saved headline as far as the headline field takes it.
    static CString SavedHeadline(KvPSTextPlugin* application);

    // What a test looks at.
    KvPSTextPreview& GetPreview() { return preview; }
    bool IsInitialising() const { return initialising; }
    const CString& GetTexturePath() const { return texturePath; }
    // The note the preview shows while the font does not draw every one of the headline's
    // characters (the command line's line for them); empty while it draws them all.
    const CString& GetHeadlineNote() const { return headlineNote; }
    // The font draws none of the headline's characters: OK is refused.
    bool DrawsNothing() const { return drawsNothing; }

    virtual void OnTimerEvent(UINT_PTR id);

    // ---- handlers ----
    void OnHeadlineChange();
    void ApplyHeadline();
    void OnFontFamilyChange();
    void FillFontStyles();
    void ApplyFont(int styleWord);
    void OnFontStyleChange();
    void FillCategoryList();
    void OnCategoryChange();
    int FillEffectList(const CString& key);
    void OnEffectChange();
    void OnAspect();
    void OnSwapColours();
    void OnBannerClicked();
    void SaveSettings();

    // ---- the custom-image group ----
    void ShowCustomImageGroup(bool usesPrimary, bool usesSecondary, bool usesCustomImage);
    void OnBrowse();
    void OnTile();
    void OnStretch();
    void OnInvert();
    void ApplyCustomImage();
    void ShowControls(const int* ids, bool show);
    void MoveControls(const int* ids, int dx, int dy);
    void EnableControls(const int* ids, bool enable);

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSysCommand(UINT id, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

    // Set-up of the custom-image group as the dialog opens.
    void InitCustomImageGroup();
    // The saved family in the font list: by name, else the family fontconfig gives for the name
    // (as the filter's run without the dialog takes it), else the first.
    void SelectSavedFontFamily();
    // The maker's notice, web address and the fonts link from their settings.
    void InitMakerTexts();
    // Applies what is still waiting for a timer (the first apply, a typed headline, an effect or
    // a family passed over by keys), so that OK renders what the user sees.
    void ApplyPending();
    // While a key press waits (a held arrow key's repeats, queued while a slow look was drawn),
    // answers true and starts the timer again, so that the change is applied when the keys stop;
    // otherwise ends the timer and answers false, for the change to be applied now.
    bool WaitForKeys(UINT_PTR& timer, UINT_PTR id);
    // Applies the effect chosen in the list and shows its custom-image group.
    void ApplyEffect();
    // Applies the family chosen in the font list and fills its styles.
    void ApplyFontFamily();
    void RunAbout();
    // The headline box shows and takes its text in the code page the font reads the headline in
    // (0, the Western page, for none): the dialog's font in that page's character set, or where
    // the dialog's face has none of the page's characters, the family's own face at its height.
    // The box keeps its height.
    void ShowHeadlineInCodePage(LONG codePage, const char* family);
    // After the headline or the font changed: the note over the preview while the font does not
    // draw every one of the headline's characters, naming those it does not draw, and where it
    // draws none an installed family that has them.
    void UpdateHeadlineNote();
    // The code page of the font a family gives for the style word (loaded for the look, where it
    // was not).
    static LONG CodePageOf(IKvTextFontFamilyMan* family, int styleWord);

    KvPSTextPlugin* application;
    HICON icon = nullptr;
    bool initialising = false;
    CButton aspectButton;
    CButton invertButton;
    CButton stretchButton;
    CButton tileButton;
    CComboBox styleCombo;
    CListBox categoryList;
    CProgressCtrl progressBar;
    CSliderCtrl blurSlider;
    KvColourSelector primaryColour;
    KvColourSelector secondaryColour;
    KvComboFontCtrl fontCombo;
    KvHistoryEditCombo customImageCombo;
    KvHistoryEditCombo headlineCombo;
    KvHyperLink fontsLink;
    KvPSImageListBox effectList;
    KvPSTextPreview preview;
    KvBitmapButton2 swapButton;
    KvInterfacePtr<IKvTextFontFamilyMan> fontFamily;
    HFONT headlineFont = nullptr;  // the headline box's own, where it is not the dialog's
    LONG headlineCodePage = 0;
    UINT_PTR headlineTimer = 0;
    UINT_PTR firstApplyTimer = 0;
    UINT_PTR effectTimer = 0;
    UINT_PTR familyTimer = 0;
    CString texturePath;
    CString headlineNote;
    std::string headlineNoteKey;  // the font and the headline the note was made for (empty: none yet)
    bool drawsNothing = false;
    bool pressOkWhenOpen = false;
    bool settingsSaved = false;

    // The layout of the custom-image group, measured on the first change of each opening.
    int groupShown = -1;
    bool groupFirstChange = true;
    int fullHeight = 0;
    int groupHeight = 0;
};
