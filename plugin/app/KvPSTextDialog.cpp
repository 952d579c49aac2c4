#include "plugin/app/KvPSTextDialog.h"

#include "KvApp/KvApp.h"
#include "KvText/KvHeadlineGlyphs.h"
#include "KvText/KvTextFont.h"
#include "KvText/KvTextFontChoice.h"
#include "KvUtil2/KvSplitPath.h"
#include "plugin/app/KvPSDialogResources.h"
#include "plugin/app/KvPSTextPlugin.h"
#include "plugin/headline/KvPSPatternBitmap.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/ui/KvCtlResources.h"
#include "plugin/ui/KvPSTextAbout.h"
#include "platform/ui/KvUiDisplay.h"
#include "platform/ui/KvUiListItems.h"
#include "platform/win32/KvWinCodePage.h"

#include <algorithm>
#include <iterator>
#include <strings.h>
#include <vector>

namespace {

// The colour selectors show a palette with a custom colour and the screen picker.
constexpr DWORD kColourSelectorFlags = 23;
constexpr int kStyleFieldHeight = 18;

const struct {
    const char* display;
    const char* key;
} kCategoryNames[] = {
    {"Blend Lined", "BlendLined"},         {"Blend Outline", "BlendOutline"},
    {"Blend Duo", "BlendDuo"},             {"Blend Duo Lined", "BlendDuoLined"},
    {"Blend Duo Outline", "BlendDuoOutline"},
};

const char* const kCategoryList[] = {"Special", "More Special", "Custom", "Metallic", "Flat", "Lined", "Outline",
                                     "Bevel", "Blend", "Blend Lined", "Blend Outline", "Blend Duo", "Blend Duo Lined",
                                     "Blend Duo Outline"};

}  // namespace

BEGIN_MESSAGE_MAP(KvPSTextDialog, CDialog)
    ON_BN_CLICKED(1043, OnBrowse)
    ON_BN_CLICKED(1024, OnAspect)
    ON_BN_CLICKED(1049, OnInvert)
    ON_BN_CLICKED(1048, OnStretch)
    ON_BN_CLICKED(1047, OnTile)
    ON_BN_CLICKED(1052, OnSwapColours)
    ON_CBN_EDITCHANGE(1034, OnHeadlineChange)
    ON_CBN_SELCHANGE(1034, OnHeadlineChange)
    ON_EN_CHANGE(1034, OnHeadlineChange)
    ON_CBN_SELCHANGE(1023, OnFontStyleChange)
    ON_CBN_SELCHANGE(1042, ApplyCustomImage)
    ON_CBN_SELCHANGE(1015, OnFontFamilyChange)
    ON_LBN_SELCHANGE(1013, OnEffectChange)
    ON_LBN_SELCHANGE(1027, OnCategoryChange)
    ON_STN_CLICKED(1054, OnBannerClicked)
    ON_WM_HSCROLL()
    ON_WM_SYSCOMMAND()
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

KvPSTextDialog::KvPSTextDialog(KvPSTextPlugin* app)
    : CDialog(kTemplateId, nullptr),
      application(app),
      primaryColour(kColourSelectorFlags),
      secondaryColour(kColourSelectorFlags),
      fontCombo(app->GetFontManager().Get()),
      customImageCombo("LumveroCustom"),
      headlineCombo("LumveroText"),
      fontsLink(true),
      preview(app)
{
    KvPSRegisterDialogResources();
}

KvPSTextDialog::~KvPSTextDialog()
{
    if (icon)
        ::DestroyIcon(icon);
    if (headlineFont)
        ::DeleteObject(headlineFont);
}

CString KvPSTextDialog::ConvertCategoryName(const CString& text)
{
    for (const auto& pair : kCategoryNames) {
        if (strcasecmp(text, pair.display) == 0)
            return pair.key;
        if (strcasecmp(text, pair.key) == 0)
            return pair.display;
    }
    return text;
}

void KvPSTextDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, 1050, blurSlider);
    DDX_Control(dx, 1049, invertButton);
    DDX_Control(dx, 1047, tileButton);
    DDX_Control(dx, 1048, stretchButton);
    DDX_Control(dx, 1042, customImageCombo);
    DDX_Control(dx, 1034, headlineCombo);
    DDX_Control(dx, 1015, fontCombo);
    DDX_Control(dx, 1013, effectList);
    DDX_Control(dx, 1021, preview);
    DDX_Control(dx, 1019, primaryColour);
    DDX_Control(dx, 1020, secondaryColour);
    DDX_Control(dx, 1027, categoryList);
    DDX_Control(dx, 1030, progressBar);
    DDX_Control(dx, 1033, fontsLink);
    DDX_Control(dx, 1023, styleCombo);
    DDX_Control(dx, 1024, aspectButton);
    DDX_Control(dx, 1052, swapButton);
}

BOOL KvPSTextDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        const CString about = KvCtlLoadString(KvPSAboutMenuString);
        if (!about.IsEmpty()) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, kAboutCommand, about);
        }
    }
    icon = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(1294), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
    if (icon) {
        SendMessage(WM_SETICON, 1, (LPARAM)icon);
        SendMessage(WM_SETICON, 0, (LPARAM)icon);
    }
    application->SetProgressCtrl(&progressBar);
    initialising = true;
    texturePath = CString(application->GetCustomImageFolder().GetText()) + KvPSCustomImageFile;
    InitMakerTexts();

    FillCategoryList();
    const OpeningEffect opening = ChooseOpeningEffect(application);
    categoryList.SetCurSel(opening.category);
    FillEffectList(opening.key);
    if (opening.takeKey)
        application->SetEffectCategory(opening.key);
    effectList.SetCurSel(opening.effect < 0 ? 0 : opening.effect);

    // The list fills on its second call (the first gives the box the styles it draws with).
    fontCombo.Init();
    fontCombo.Init();
    SelectSavedFontFamily();
    // The box shows the saved headline in the code page of the font the first apply takes.
    if (KvFontCtrlItem* item = fontCombo.GetItem(fontCombo.GetCurSel()))
        if (KvInterfacePtr<IKvTextFontFamilyMan> family = item->GetFamily()) {
            // The name after the look: loading the font for it may renew the name's text.
            const LONG page = CodePageOf(family.Get(), StyleWordToKeep(application));
            ShowHeadlineInCodePage(page, CString(item->GetName()));
        }

    // The field holds what the filter can draw: a longer saved headline is taken as far as it goes.
    headlineCombo.LimitText(KvPSTextPlugin::kHeadlineLimit);
    headlineCombo.SetText(SavedHeadline(application), true);
    headlineCombo.SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(0, -1));

    InitCustomImageGroup();

    primaryColour.SetColour(application->GetSavedPrimaryColour(), true);
    application->SetPrimaryColour(primaryColour.GetColourValue());
    secondaryColour.SetColour(application->GetSavedSecondaryColour(), true);
    application->SetSecondaryColour(secondaryColour.GetColourValue());
    const bool aspect = application->GetSavedAspect();
    aspectButton.SetCheck(aspect ? BST_CHECKED : BST_UNCHECKED);
    application->SetAspect(aspect);

    preview.Render();
    styleCombo.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, kStyleFieldHeight);
    firstApplyTimer = SetTimer(kFirstApplyTimer, kFirstApplyDelay);
    swapButton.SetBitmap(1347);
    // The window opens in the middle of the screen at its full height, so that it still fits
    // when the custom-image group shows.
    CenterWindow();
    ShowCustomImageGroup(false, false, false);
    static const int blurItems[] = {1051, 1050, 0};
    ShowControls(blurItems, false);
    if (pressOkWhenOpen)
        PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    KvUiTrace("made");
    return TRUE;
}

void KvPSTextDialog::InitMakerTexts()
{
    fontsLink.SetURL(application->GetFontsLinkAddress());
    fontsLink.SetWindowText("Need more fonts?");
    fontsLink.SetTipText("Click to search MyFonts");
    SetDlgItemText(1036, application->GetMakerNotice());
    SetDlgItemText(1032, application->GetMakerWebAddress());
}

void KvPSTextDialog::SelectSavedFontFamily()
{
    const int index =
        FindSavedFamily(application, [this](const char* name) { return fontCombo.FindStringExact(-1, name); });
    fontCombo.SetCurSel(index < 0 ? 0 : index);
}

int KvPSTextDialog::FindSavedFamily(KvPSTextPlugin* application, const std::function<int(const char*)>& find)
{
    const CString family = application->GetSavedFontFamily();
    int index = find(family);
    if (index < 0) {
        // "Arial" and the other names the filter asks for are drawn in fontconfig's choice for
        // them, as the run without the dialog draws them.
        KvTextFontChoice chosen =
            KvChooseTextFont(application->GetFontManager().Get(), family, application->GetSavedFontStyle());
        if (chosen.family)
            index = find(chosen.family->GetName());
    }
    return index;
}

int KvPSTextDialog::StyleWordToKeep(KvPSTextPlugin* application)
{
    if (KvInterfacePtr<IKvTextFont> current = application->GetFont())
        return current->GetStyleWord();
    return application->GetSavedFontStyle();
}

CString KvPSTextDialog::SavedHeadline(KvPSTextPlugin* application)
{
    const CString saved = application->GetSavedText();
    return saved.GetLength() > KvPSTextPlugin::kHeadlineLimit ? CString(saved, KvPSTextPlugin::kHeadlineLimit) : saved;
}

BOOL KvPSTextDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    COLORREF colour = 0;
    if (wParam == 1019) {
        if (primaryColour.GetColour(colour))
            application->SetPrimaryColour(colour);
        preview.Render();
    } else if (wParam == 1020) {
        if (secondaryColour.GetColour(colour))
            application->SetSecondaryColour(colour);
        preview.Render();
    }
    return CDialog::OnNotify(wParam, lParam, result);
}

namespace {

// The first of the texts the list would find for the name (a list's exact search ignores the
// case of letters); -1 when none.
int FindExact(const std::vector<CString>& texts, const char* name)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (kvui::KvUiCompareText(texts[i], name) == 0)
            return (int)i;
    return -1;
}

}  // namespace

std::vector<KvPSTextEffect*> KvPSTextDialog::EffectsOf(KvPSTextPlugin* application, const CString& key)
{
    std::vector<KvPSTextEffect*> effects;
    for (KvPosition pos = application->GetFirstEffect(key); pos;) {
        KvPSTextEffect* effect = application->GetNextEffect(pos, key);
        if (!effect)
            break;
        effects.push_back(effect);
    }
    return effects;
}

KvPSTextDialog::OpeningEffect KvPSTextDialog::ChooseOpeningEffect(KvPSTextPlugin* application)
{
    OpeningEffect opening;
    const CString savedKey = application->GetSavedCategory();
    const std::vector<CString> categories(std::begin(kCategoryList), std::end(kCategoryList));
    const int category = FindExact(categories, ConvertCategoryName(savedKey));
    opening.category = category < 0 ? 0 : category;
    opening.key = savedKey;
    opening.effects = EffectsOf(application, savedKey);
    if (opening.effects.empty()) {
        // The category shown is the one listed, as the user would take it.
        opening.key = ConvertCategoryName(categories[(size_t)opening.category]);
        opening.effects = EffectsOf(application, opening.key);
        opening.takeKey = !opening.effects.empty();
    }
    std::vector<CString> names;
    for (KvPSTextEffect* effect : opening.effects)
        names.emplace_back(effect->GetDisplayName());
    opening.effect = FindExact(names, application->GetSavedEffect());
    if (opening.effect < 0)
        opening.effect = opening.effects.empty() ? -1 : 0;
    return opening;
}

void KvPSTextDialog::ApplySavedLookUnseen(KvPSTextPlugin* application)
{
    // The category and the effect, as the two lists would be filled and chosen from.
    const OpeningEffect opening = ChooseOpeningEffect(application);
    if (opening.takeKey)
        application->SetEffectCategory(opening.key);

    // The family as the sorted font list would show it, else the first name of the list.
    IKvTextFontMan* fonts = application->GetFontManager().Get();
    std::vector<CString> familyNames;
    std::vector<KvInterfacePtr<IKvTextFontFamilyMan>> families;
    KvComboFontCtrl::ForEachListedFamily(fonts, nullptr, [&](KvFontCtrlItem* item) {
        familyNames.emplace_back(item->GetName());
        families.push_back(item->GetFamily());
    });
    int family = FindSavedFamily(application, [&](const char* name) { return FindExact(familyNames, name); });
    if (family < 0 && !familyNames.empty()) {
        family = 0;
        for (size_t i = 1; i < familyNames.size(); ++i)
            if (kvui::KvUiCompareText(familyNames[i], familyNames[(size_t)family]) < 0)
                family = (int)i;
    }

    // The headline as its field takes it, and the custom image's file: the saved one, else the
    // last one used (offered greyed, the list's first item), else none.
    const CString headline = SavedHeadline(application);
    CString custom = application->GetProfileString("Settings", "Custom File", "");
    if (custom.IsEmpty()) {
        CStringList used;
        KvHistoryEditCombo::ReadHistory("LumveroCustom", used);
        if (!used.IsEmpty())
            custom = used.GetHead();
    }

    // As the dialog opens: the colours and the aspect.
    application->SetPrimaryColour(application->GetSavedPrimaryColour());
    application->SetSecondaryColour(application->GetSavedSecondaryColour());
    application->SetAspect(application->GetSavedAspect());
    // Its first apply: the font (the style of the font in use, before the first the saved one),
    // the headline and the effect.
    if (family >= 0)
        ApplyFamilyFont(application, families[(size_t)family].Get(), StyleWordToKeep(application));
    application->SetText(headline);
    if (opening.effect >= 0)
        application->SetEffect(opening.effects[(size_t)opening.effect]->Clone());
    // OK's saving.
    application->WriteProfileString("Settings", "Custom File", custom);
    KvHistoryEditCombo::SaveHistoryOf("LumveroText", headline);
    KvHistoryEditCombo::SaveHistoryOf("LumveroCustom", custom);
}

void KvPSTextDialog::OnTimer(UINT_PTR id) { OnTimerEvent(id); }

void KvPSTextDialog::OnTimerEvent(UINT_PTR id)
{
    if (headlineTimer && id == headlineTimer) {
        KillTimer(headlineTimer);
        headlineTimer = 0;
        ApplyHeadline();
    } else if (firstApplyTimer && id == firstApplyTimer) {
        initialising = false;
        KillTimer(firstApplyTimer);
        firstApplyTimer = 0;
        ApplyFontFamily();
        ApplyHeadline();
        ApplyEffect();
        KvUiTrace("applied");
        KvUiTraceMark("applied");
    } else if (effectTimer && id == effectTimer) {
        KillTimer(effectTimer);
        effectTimer = 0;
        ApplyEffect();
    } else if (familyTimer && id == familyTimer) {
        KillTimer(familyTimer);
        familyTimer = 0;
        ApplyFontFamily();
    }
}

void KvPSTextDialog::ApplyPending()
{
    if (firstApplyTimer)
        OnTimerEvent(firstApplyTimer);
    if (headlineTimer)
        OnTimerEvent(headlineTimer);
    if (familyTimer)
        OnTimerEvent(familyTimer);
    if (effectTimer)
        OnTimerEvent(effectTimer);
}

bool KvPSTextDialog::WaitForKeys(UINT_PTR& timer, UINT_PTR id)
{
    MSG waiting;
    const bool keys =
        !initialising && m_hWnd && ::PeekMessage(&waiting, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE);
    if (timer)
        KillTimer(timer);
    timer = keys ? SetTimer(id, kEffectDelay) : 0;
    return keys;
}

void KvPSTextDialog::OnHeadlineChange()
{
    if (headlineTimer)
        KillTimer(headlineTimer);
    headlineTimer = SetTimer(kHeadlineTimer, kHeadlineDelay);
}

void KvPSTextDialog::ApplyHeadline()
{
    if (initialising)
        return;
    CString text;
    headlineCombo.GetText(text);
    application->SetText(text);
    preview.Render();
    UpdateHeadlineNote();
    // For a window test: the next screen shown follows this headline.
    KvUiTraceMark("headline");
}

void KvPSTextDialog::OnFontFamilyChange()
{
    // The families a held key passes over are neither loaded nor drawn.
    if (!WaitForKeys(familyTimer, kFamilyTimer))
        ApplyFontFamily();
}

void KvPSTextDialog::ApplyFontFamily()
{
    const int index = fontCombo.GetCurSel();
    if (index >= 0)
        if (KvFontCtrlItem* item = fontCombo.GetItem(index))
            fontFamily = item->GetFamily();
    FillFontStyles();
    preview.Render();
}

void KvPSTextDialog::FillFontStyles()
{
    styleCombo.ResetContent();
    if (fontFamily) {
        KvInterfacePtr<IKvDrawObjectMan> fonts;
        if (fontFamily->QueryInterface(IID_IKvDrawObjectMan, &fonts) && fonts) {
            KvPosition pos = nullptr;
            for (KvInterfacePtr<IKvUnknown> object(fonts->GetFirst(pos)); object;
                 object = KvInterfacePtr<IKvUnknown>(pos ? fonts->GetNext(pos) : nullptr)) {
                KvInterfacePtr<IKvTextFont> font;
                if (!object->QueryInterface(IID_IKvTextFont, &font) || !font)
                    continue;
                const int item = styleCombo.AddString(font->GetStyleName());
                if (item >= 0)
                    styleCombo.SetItemDataPtr(item, font.Get());
                if (!pos)
                    break;
            }
        }
    }
    // A new family keeps the style of the font in use; before the first font, the saved one.
    const int styleWord = StyleWordToKeep(application);
    CString styleName = "Regular";
    if (KvInterfacePtr<IKvTextFont> current = application->GetFont())
        styleName = current->GetStyleName();
    ApplyFont(styleWord);
    if (KvInterfacePtr<IKvTextFont> applied = application->GetFont())
        styleName = applied->GetStyleName();
    const int found = styleCombo.FindStringExact(-1, styleName);
    styleCombo.SetCurSel(found < 0 ? 0 : found);
}

bool KvPSTextDialog::ApplyFamilyFont(KvPSTextPlugin* application, IKvTextFontFamilyMan* family, int styleWord)
{
    if (!family)
        return false;
    LONG style = (LONG)(SHORT)styleWord;
    const SHORT id = family->FindBestMatch(&style, false);
    KvInterfacePtr<IKvDrawObjectMan> fonts;
    if (id < 0 || !family->QueryInterface(IID_IKvDrawObjectMan, &fonts) || !fonts)
        return false;
    KvInterfacePtr<IKvUnknown> object(fonts->GetById(id));
    KvInterfacePtr<IKvTextFont> font;
    if (!object || !object->QueryInterface(IID_IKvTextFont, &font) || !font)
        return false;
    application->SetFont(font);
    return true;
}

void KvPSTextDialog::ApplyFont(int styleWord)
{
    if (!ApplyFamilyFont(application, fontFamily.Get(), styleWord))
        return;
    if (KvInterfacePtr<IKvTextFont> font = application->GetFont())
        ShowHeadlineInCodePage(font->GetCodePage(0), font->GetFamilyName());
    preview.Render();
    UpdateHeadlineNote();
}

namespace {

// Lines of the command line's wording as sentences: each begins with a capital and ends with a
// full stop.
CString AsSentences(const std::string& lines)
{
    std::string out;
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        if (end == std::string::npos)
            end = lines.size();
        std::string line = lines.substr(at, end - at);
        if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
            line[0] = (char)(line[0] - 'a' + 'A');
        out += (out.empty() ? "" : "\n") + line + ".";
        at = end + 1;
    }
    return CString(out.c_str());
}

}  // namespace

void KvPSTextDialog::UpdateHeadlineNote()
{
    if (initialising || !headlineCombo.m_hWnd)
        return;
    KvInterfacePtr<IKvTextFont> font = application->GetFont();
    const bool engineFont = font && dynamic_cast<KvTextFont*>(font.Get()) && font->IsLoaded();
    const std::string bytes = application->GetText() ? application->GetText() : "";
    // The family looked for below takes a look at other fonts: it is looked for again only when
    // the font or the headline changed.
    const std::string key =
        engineFont ? std::string(font->GetFullName()) + '\n' + font->GetFileName() + '\n' + bytes : std::string("\n");
    if (key == headlineNoteKey)
        return;
    headlineNoteKey = key;
    KvHeadlineGlyphs glyphs;
    if (engineFont) {
        // The characters the filter draws for the headline's bytes, converted as the filter does.
        std::u16string characters(bytes.size() + 1, u'\0');
        characters.resize((size_t)std::max(
            0, KvPSTextPlugin::ConvertText(font.Get(), characters.data(), bytes.data(), (int)bytes.size())));
        glyphs = KvHeadlineFontOf(font.Get());
        KvLookUpHeadlineGlyphs(font.Get(), characters, glyphs);
    }
    drawsNothing = glyphs.DrawsNothing();
    std::string said;
    if (drawsNothing) {
        const std::string family = KvHeadlineFamilyWithGlyphs(
            [this] { return application->GetFontManager().Get(); }, glyphs, font->GetStyleWord(),
            KvPSTextPlugin::kHeadlineLimit);
        said = KvHeadlineNothingDrawn(glyphs, family, "");
    } else {
        said = KvHeadlineNotDrawn(glyphs, false);
    }
    headlineNote = AsSentences(said);
    const char* title = headlineNote.IsEmpty() ? "" : drawsNothing ? "Nothing to draw" : "Characters not drawn";
    preview.SetNote(title, headlineNote);
}

LONG KvPSTextDialog::CodePageOf(IKvTextFontFamilyMan* family, int styleWord)
{
    LONG style = (LONG)(SHORT)styleWord;
    const SHORT id = family ? family->FindBestMatch(&style, false) : -1;
    KvInterfacePtr<IKvDrawObjectMan> fonts;
    if (id < 0 || !family->QueryInterface(IID_IKvDrawObjectMan, &fonts) || !fonts)
        return 0;
    KvInterfacePtr<IKvUnknown> object(fonts->GetById(id));
    KvInterfacePtr<IKvTextFont> font;
    if (!object || !object->QueryInterface(IID_IKvTextFont, &font) || !font)
        return 0;
    if (font->IsLoaded())
        return font->GetCodePage(0);
    // The code page is read from the font's file as it loads.
    if (!font->Reload())
        return 0;
    const LONG page = font->GetCodePage(0);
    font->Unload();
    return page;
}

void KvPSTextDialog::ShowHeadlineInCodePage(LONG codePage, const char* family)
{
    // The Western page is the dialog font's own; a symbol font's bytes are typed as Western
    // characters, as the host takes them.
    if (codePage == (LONG)CP_SYMBOL || codePage == (LONG)GetACP())
        codePage = 0;
    if (codePage == headlineCodePage || !headlineCombo.m_hWnd)
        return;
    headlineCodePage = codePage;
    const HFONT dialogFont = (HFONT)SendMessage(WM_GETFONT);
    HFONT chosen = dialogFont;
    CHARSETINFO charset{};
    if (codePage != 0 && dialogFont &&
        ::TranslateCharsetInfo((DWORD*)(UINT_PTR)codePage, &charset, TCI_SRCCODEPAGE)) {
        LOGFONT face{};
        ::GetObject(dialogFont, sizeof face, &face);
        face.lfCharSet = (BYTE)charset.ciCharset;
        chosen = ::CreateFontIndirect(&face);
        // The dialog's face where it has the page's characters, else the family's own.
        HDC dc = ::GetDC(headlineCombo.m_hWnd);
        const HGDIOBJ old = ::SelectObject(dc, chosen);
        FONTSIGNATURE signature{};
        ::GetTextCharsetInfo(dc, &signature, 0);
        ::SelectObject(dc, old);
        ::ReleaseDC(headlineCombo.m_hWnd, dc);
        if (!(signature.fsCsb[0] & charset.fs.fsCsb[0]) && family && *family) {
            ::DeleteObject(chosen);
            strncpy(face.lfFaceName, family, LF_FACESIZE - 1);
            face.lfFaceName[LF_FACESIZE - 1] = 0;
            chosen = ::CreateFontIndirect(&face);
        }
        if (!chosen)
            chosen = dialogFont;
    }
    const int fieldHeight = (int)headlineCombo.SendMessage(CB_GETITEMHEIGHT, (WPARAM)-1);
    headlineCombo.SendMessage(WM_SETFONT, (WPARAM)chosen, TRUE);
    headlineCombo.SendMessage(CB_SETITEMHEIGHT, (WPARAM)-1, fieldHeight);
    if (headlineFont)
        ::DeleteObject(headlineFont);
    headlineFont = chosen != dialogFont ? chosen : nullptr;
}

void KvPSTextDialog::OnFontStyleChange()
{
    const int index = styleCombo.GetCurSel();
    if (index < 0)
        return;
    KvInterfacePtr<IKvTextFont> font(static_cast<IKvTextFont*>(styleCombo.GetItemDataPtr(index)), true);
    ApplyFont(font ? font->GetStyleWord() : 4);
    preview.Render();
}

void KvPSTextDialog::FillCategoryList()
{
    for (const char* name : kCategoryList)
        categoryList.AddString(name);
}

void KvPSTextDialog::OnCategoryChange()
{
    const int index = categoryList.GetCurSel();
    if (index < 0)
        return;
    CString display;
    categoryList.GetText(index, display);
    const CString key = ConvertCategoryName(display);
    FillEffectList(key);
    application->SetEffectCategory(key);
    effectList.SetCurSel(0);
    if (!initialising)
        OnEffectChange();
}

int KvPSTextDialog::FillEffectList(const CString& key)
{
    while (effectList.GetCount() != 0)
        effectList.DeleteString(0);
    if (application->GetFirstEffect(key))
        effectList.SetCategory(key);
    for (KvPSTextEffect* effect : EffectsOf(application, key)) {
        const int item = effectList.AddString(effect->GetDisplayName());
        if (item >= 0)
            effectList.SetItemDataPtr(item, effect);
    }
    return effectList.GetCount();
}

void KvPSTextDialog::OnEffectChange()
{
    // The items a held key passes over are not drawn; the one it stops on is, when no key waits
    // any more or, should the last key not change the list, once the keys have been answered.
    if (!WaitForKeys(effectTimer, kEffectTimer))
        ApplyEffect();
}

void KvPSTextDialog::ApplyEffect()
{
    const int index = effectList.GetCurSel();
    if (index < 0)
        return;
    auto* effect = static_cast<KvPSTextEffect*>(effectList.GetItemDataPtr(index));
    if (!effect)
        return;
    application->SetEffect(effect->Clone());
    preview.Render();
    ShowCustomImageGroup(effect->UsesPrimaryColour(), effect->UsesSecondaryColour(), effect->UsesCustomImage());
}

void KvPSTextDialog::OnAspect()
{
    application->SetAspect(aspectButton.GetCheck() == BST_CHECKED);
    preview.Render();
}

void KvPSTextDialog::OnSwapColours()
{
    COLORREF c1 = 0, c2 = 0;
    primaryColour.GetColour(c1);
    secondaryColour.GetColour(c2);
    primaryColour.SetColour(c2, true);
    secondaryColour.SetColour(c1, true);
    application->SetPrimaryColour(c2);
    application->SetSecondaryColour(c1);
    preview.Render();
}

void KvPSTextDialog::RunAbout()
{
    KvPSTextAbout about(nullptr);
    about.DoModal();
}

void KvPSTextDialog::OnBannerClicked() { RunAbout(); }

void KvPSTextDialog::OnSysCommand(UINT id, LPARAM lParam)
{
    if ((id & 0xFFF0) == kAboutCommand)
        RunAbout();
    else
        Default();
    (void)lParam;
}

void KvPSTextDialog::OnOK()
{
    // What the user typed or chose last is what OK renders, timer or no timer.
    ApplyPending();
    // A look of which nothing would be drawn is not taken: the dialog stays open, says why, and
    // the font list has the focus for another choice. The dialog nobody sees is closed all the
    // same: the run then fails with the reason.
    if (drawsNothing && !pressOkWhenOpen) {
        KvUiTrace("ok refused");
        MessageBox(headlineNote, "Nothing to draw", MB_OK | MB_ICONEXCLAMATION);
        fontCombo.SetFocus();
        return;
    }
    SaveSettings();
    CDialog::OnOK();
}

void KvPSTextDialog::OnCancel()
{
    SaveSettings();
    CDialog::OnCancel();
}

void KvPSTextDialog::OnDestroy()
{
    // Closing the window otherwise (the window manager's close button, the display going away)
    // is Cancel: the dialog saves what Cancel saves.
    if (!settingsSaved)
        SaveSettings();
    // An effect or a family still waiting for its timer is one Cancel leaves undrawn.
    for (UINT_PTR* timer : {&effectTimer, &familyTimer})
        if (*timer) {
            KillTimer(*timer);
            *timer = 0;
        }
    application->SetProgressCtrl(nullptr);
    CDialog::OnDestroy();
    headlineCodePage = 0;
}

void KvPSTextDialog::SaveSettings()
{
    settingsSaved = true;
    CString custom;
    customImageCombo.GetText(custom);
    application->WriteProfileString("Settings", "Custom File", custom);
    headlineCombo.SaveHistory();
    customImageCombo.SaveHistory();
}
