// The user's choices: the saved settings and the setters that apply a choice to the headline or
// the layers and write it at once.
#include "plugin/app/KvPSTextPlugin.h"

#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/headline/KvPSTextItem.h"
#include "platform/win32/KvWinCodePage.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/afx/KvAfxControls.h"
#include "plugin/ui/KvPSTextAbout.h"

#include <vector>

CString KvPSTextPlugin::GetSavedText() { return GetProfileString(section, "Current Text", "Your Text Here"); }

CString KvPSTextPlugin::GetSavedCategory() { return GetProfileString(section, "Current Effect Category", "Special"); }

CString KvPSTextPlugin::GetSavedEffect() { return GetProfileString(section, "Current Effect", "Plain Text"); }

CString KvPSTextPlugin::GetSavedFontFamily() { return GetProfileString(section, "Current Font Family", "Arial"); }

int32 KvPSTextPlugin::GetSavedFontStyle() { return (int32)GetProfileInt(section, "Current Font Style", 4); }

COLORREF KvPSTextPlugin::GetSavedPrimaryColour()
{
    return (COLORREF)GetProfileInt(section, "Current Primary Colour", 0xFF0000);
}

COLORREF KvPSTextPlugin::GetSavedSecondaryColour()
{
    return (COLORREF)GetProfileInt(section, "Current Secondary Colour", 0);
}

bool KvPSTextPlugin::GetSavedAspect() { return GetProfileInt(section, "Current Aspect", 1) != 0; }

CString KvPSTextPlugin::GetFontsLinkAddress()
{
    return GetProfileString(section, "Fonts Link", "https://www.brindlemoor.example/Resources/Res_MyFonts.shtml");
}

// The same settings as the About box's lines.
CString KvPSTextPlugin::GetMakerNotice() { return GetProfileString(section, "About Notice", KvPSTextAbout::kDefaultNotice); }

CString KvPSTextPlugin::GetMakerWebAddress()
{
    return GetProfileString(section, "Web Site Name", KvPSTextAbout::kDefaultSiteName);
}

void KvPSTextPlugin::UpdateLayers()
{
    if (renderForHost) {
        layerMan.Update();
        return;
    }
    const unsigned int state = KvRandState();
    layerMan.Update();
    KvSrand(state);
}

void KvPSTextPlugin::SetProgressRange(LONG low, LONG high)
{
    if (progressCtrl && progressCtrl->m_hWnd)
        progressCtrl->SetRange32((int)low, (int)high);
}

void KvPSTextPlugin::SetProgressPos(LONG pos)
{
    if (!progressCtrl || !progressCtrl->m_hWnd)
        return;
    progressCtrl->SetPos((int)pos);
    // The dialog waits while the layers render: the bar shows each step as it is made.
    progressCtrl->UpdateWindow();
}

void KvPSTextPlugin::WriteString(const char* name, const char* value)
{
    WriteProfileString(section, name, value);  // a failed write keeps the old value; nothing to tell
}

void KvPSTextPlugin::WriteNumber(const char* name, DWORD value) { WriteProfileInt(section, name, (int)value); }

int KvPSTextPlugin::ConvertText(IKvTextFont* textFont, char16_t* out, const char* source, int length)
{
    int produced = 0;
    if (length > 0) {
        LONG codePage = textFont ? textFont->GetCodePage(0) : 0;
        produced = MultiByteToWideChar((UINT)codePage, 0, source, length, out, length);
        if (produced < 0)
            produced = 0;
    }
    out[produced] = 0;
    return produced;
}

void KvPSTextPlugin::ConvertAndSetText()
{
    // Without a font nothing is drawn yet; the first font converts the kept headline.
    if (!font || !textItem)
        return;
    int length = (int)strlen(text.GetText());
    std::vector<char16_t> wide((size_t)length + 1);
    ConvertText(font.Get(), wide.data(), text.GetText(), length);
    textItem->SetText(wide.data());
}

void KvPSTextPlugin::SetText(const char* newText)
{
    if (!newText)
        newText = "";
    if (strcmp(newText, text.GetText()) == 0)
        return;
    text = newText;
    ConvertAndSetText();
    UpdateLayers();
    WriteString("Current Text", newText);
}

void KvPSTextPlugin::SetFont(KvInterfacePtr<IKvTextFont> newFont)
{
    if (newFont.Get() == font.Get())
        return;
    // A font's code page is read from its file as it loads: a font not loaded yet (a family
    // chosen in the dialog's list before its sample was drawn) is loaded, a user held, before its
    // page is asked, so that the headline's bytes are read in the page the font draws them in.
    struct HeldUser {
        KvInterfacePtr<IKvTextFont> kept;
        explicit HeldUser(const KvInterfacePtr<IKvTextFont>& f) : kept(f)
        {
            if (kept)
                kept->AddUser();
        }
        // The headline item holds its own user of the font by then, however this ends.
        ~HeldUser()
        {
            if (kept)
                kept->RemoveUser();
        }
    } held(newFont);
    LONG oldPage = font ? font->GetCodePage(0) : -1;
    LONG newPage = newFont ? newFont->GetCodePage(0) : -1;
    // The headline item holds the font's users; the application keeps only its counted pointer.
    font = newFont;
    if (newFont && oldPage != newPage)
        ConvertAndSetText();
    if (textItem)
        textItem->SetFont(font.Get());
    UpdateLayers();
    if (font) {
        WriteString("Current Font Family", font->GetFamilyName());
        WriteNumber("Current Font Style", (DWORD)(LONG)font->GetStyleWord());
    }
}

void KvPSTextPlugin::SetAspect(bool keep)
{
    layerMan.SetKeepAspect(keep);
    UpdateLayers();
    WriteNumber("Current Aspect", keep ? 1 : 0);
}

void KvPSTextPlugin::SetPrimaryColour(COLORREF colour)
{
    layerMan.SetPrimaryColour(colour);
    UpdateLayers();
    WriteNumber("Current Primary Colour", colour);
}

void KvPSTextPlugin::SetSecondaryColour(COLORREF colour)
{
    layerMan.SetSecondaryColour(colour);
    UpdateLayers();
    WriteNumber("Current Secondary Colour", colour);
}

void KvPSTextPlugin::SetEffect(KvPSTextEffect* effect)
{
    if (!effect)
        return;  // a clone that could not be made
    KvString name = effect->GetDisplayName();
    layerMan.SetEffect(effect);
    UpdateLayers();
    WriteString("Current Effect", name);
}

void KvPSTextPlugin::SetEffectCategory(const CString& key) { WriteString("Current Effect Category", key); }

void KvPSTextPlugin::SetTextRect(const RECT& rect)
{
    KvRect r(rect.left, rect.top, rect.right, rect.bottom);
    if (textItem)
        textItem->SetBounds(r);
    layerMan.SetSize(r);
    renderRect = r;
}

void KvPSTextPlugin::SetRenderRect(LONG left, LONG top, LONG right, LONG bottom)
{
    renderRect = KvRect(left, top, right, bottom);
}
