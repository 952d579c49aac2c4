// Start-up and shutdown of the application object, and its effect catalogue.
#include "plugin/app/KvPSTextPlugin.h"

#include "KvFile2/KvFileLibrary.h"
#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvGfxScreen/KvGfxScreenLibrary.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvTextLibrary.h"
#include "KvUtil2/KvSplitPath.h"
#include "KvUtil2/KvSysFolder.h"
#include "KvVector/KvVectorLibrary.h"
#include "plugin/effects/KvPSTextEffectCatalogue.h"
#include "plugin/headline/KvPSTextEffect.h"
#include "plugin/headline/KvPSTextItem.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinRegistry.h"
#include "plugin/framework/KvHtmlHelp.h"
#include "plugin/ui/KvPSTextAbout.h"

#include <algorithm>

namespace {

// The libraries in registration order; the registry asks the newest first.
IKvLibraryEntryPoint* (*const kLibraries[])() = {KvGfxLibrary, GetGfxScreenLibraryEntryPoint, GetDrawLibraryEntryPoint,
                                                  GetVectorLibraryEntryPoint, GetTextLibraryEntryPoint,
                                                  GetFileLibraryEntryPoint};

// Each library's first entry call hands over no reference (its module keeps the one it made);
// every later call, from a second application in the same process, hands one to the caller.
bool g_librariesHandedOut = false;

}  // namespace

// The dialogs' Help buttons reach the application object.
BEGIN_MESSAGE_MAP(KvPSTextPlugin, KvPSFilter)
    ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

std::vector<KvPSTextPlugin*>& KvPSTextPlugin::LiveObjects()
{
    static std::vector<KvPSTextPlugin*> live;
    return live;
}

KvPSTextPlugin::KvPSTextPlugin()
{
    // The framework made this object the application as it was made; an older one alive keeps
    // that place, so its settings and its dialog's go on reaching its profile.
    std::vector<KvPSTextPlugin*>& live = LiveObjects();
    live.push_back(this);
    AfxGetStaticModuleState()->m_pCurrentWinApp = live.front();
}

KvPSTextPlugin::~KvPSTextPlugin()
{
    DeleteEffects();
    std::vector<KvPSTextPlugin*>& live = LiveObjects();
    const bool wasApplication = !live.empty() && live.front() == this;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (KvPSGetPenStyleLibrary() == &penStyles)
        KvPSSetPenStyleLibrary(nullptr);
    if (KvPSHasHeadlineHost() && KvPSGetHeadlineHost() == this)
        KvPSSetHeadlineHost(nullptr);
    if (wasApplication && !live.empty())
        live.front()->TakeOver();
}

void KvPSTextPlugin::TakeOver()
{
    AfxGetStaticModuleState()->m_pCurrentWinApp = this;
    if (started) {
        KvPSSetHeadlineHost(this);
        KvPSSetPenStyleLibrary(&penStyles);
    }
}

BOOL KvPSTextPlugin::InitInstance()
{
    ThreadAttach();
    SetRegistryKey("Brindlemoor");
    char path[MAX_PATH] = {0};
    GetModuleFileNameA(m_hInstance, path, sizeof path);
    pluginFolder = KvSplitPath(path).GetFolder();
    // The settings live under Software\Brindlemoor\Lumvero whatever the module's file is called.
    profileName = "Lumvero";
    m_pszProfileName = profileName;
    section = "Settings";
    const bool isApplication = LiveObjects().empty() || LiveObjects().front() == this;
    if (isApplication)
        KvPSSetHeadlineHost(this);

    for (IKvLibraryEntryPoint* (*entry)() : kLibraries) {
        IKvLibraryEntryPoint* library = entry();
        if (!library)
            continue;
        AddLibrary(library);
        if (g_librariesHandedOut)
            library->Release();
    }
    g_librariesHandedOut = true;

    // A filter without a font engine or fonts cannot draw a headline: the host is told why when
    // it runs the filter, rather than given an image without text.
    if (!CreateDraw(65000))
        startupError = "the font engine (FreeType) could not be started";
    else if (!CreateFontManager(draw.Get(), 1.0f, 1.0f))
        startupError = "the font manager could not be created";
    if (fontManager) {
        fontManager->AddSystemFontFolder();
        KvPosition pos = nullptr;
        KvInterfacePtr<IKvUnknown> first(fontManager->GetFirst(pos));
        if (!first && startupError.IsEmpty()) {
            KvString folders;
            for (const KvString& folder : KvSystemInfo::GetFontFolderList()) {
                if (!folders.IsEmpty())
                    folders += ", ";
                folders += folder;
            }
            startupError = "no fonts were found in ";
            startupError += folders;
        }
    }
    CreateEffects();
    CreateTextItem();
    customInvert = GetProfileInt(section, "Custom Invert", 0) != 0;
    customStretch = GetProfileInt(section, "Custom Stretch", 0) != 0;
    customBlur = (int32)GetProfileInt(section, "Custom Blur", 0);
    penStyles.Load(pluginFolder.GetText());
    if (isApplication)
        KvPSSetPenStyleLibrary(&penStyles);
    started = true;
    return CWinApp::InitInstance();
}

int KvPSTextPlugin::ExitInstance()
{
    WriteProfileInt(section, "Custom Invert", customInvert ? 1 : 0);
    WriteProfileInt(section, "Custom Stretch", customStretch ? 1 : 0);
    WriteProfileInt(section, "Custom Blur", customBlur);
    if (font) {
        font->RemoveUser();
        font.Release();
    }
    layerMan.Clear();
    if (textItem) {
        textItem->Release();
        textItem = nullptr;
    }
    fontManager.Release();
    if (draw) {
        draw->DestroyEngine();
        draw.Release();
    }
    Shutdown();
    started = false;
    if (KvPSHasHeadlineHost() && KvPSGetHeadlineHost() == this)
        KvPSSetHeadlineHost(nullptr);
    return CWinApp::ExitInstance();
}

bool KvPSTextPlugin::CreateDraw(int32 engineSetting)
{
    draw.Release();
    BYTE fresh = 1;
    IKvDraw* made = nullptr;
    if (!GetSingleton(CLSID_KvDraw, IID_IKvDraw, reinterpret_cast<void**>(&made), reinterpret_cast<LONG_PTR>(&fresh),
                      true) ||
        !made)
        return false;
    draw.Attach(made);
    const LONG setting = engineSetting;
    draw->InitEngineEx(setting, nullptr);
    draw->CreateStyleManager();
    return true;
}

bool KvPSTextPlugin::CreateFontManager(IKvDraw* drawEngine, float horizontalScale, float renderValue)
{
    if (!drawEngine)
        return false;
    IKvTextFontMan* made = nullptr;
    if (!GetSingleton(CLSID_KvTextFontMan, IID_IKvTextFontMan, reinterpret_cast<void**>(&made),
                      reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(drawEngine)), true) ||
        !made)
        return false;
    fontManager.Attach(made);
    KvInterfacePtr<IKvDrawText> drawText;
    drawText.Attach(fontManager->GetDrawText());
    if (drawText) {
        drawText->SetHorizontalScale((double)horizontalScale);
        drawText->SetRenderValue((double)renderValue);
        drawText->SetQualityFactor(0.85f);
    }
    return true;
}

void KvPSTextPlugin::CreateEffects()
{
    // Each category's effects are made from its table when the category is first asked for: a
    // run uses one category, and making every effect of the catalogue was a good part of the
    // start of a run. Making an effect reads nothing but its recipe, so the lists come out the
    // same whenever they are made.
    DeleteEffects();
    effectsCreated = true;
}

KvList<KvPSTextEffect*>& KvPSTextPlugin::Effects(int c)
{
    if (effectsCreated && !effectsMade[c]) {
        effectsMade[c] = true;
        for (const TextEffectCreator* creator = TextEffectCategoryTables[c]; creator && *creator; ++creator) {
            // An effect that could not be made is left out rather than listed empty.
            if (KvPSTextEffect* effect = (*creator)())
                effectLists[c].AddTail(effect);
        }
    }
    return effectLists[c];
}

void KvPSTextPlugin::DeleteEffects()
{
    for (KvList<KvPSTextEffect*>& list : effectLists)
        while (!list.IsEmpty())
            delete list.RemoveTail();
    for (bool& made : effectsMade)
        made = false;
}

void KvPSTextPlugin::CreateTextItem()
{
    if (textItem)
        textItem->Release();
    textItem = new KvPSTextItem();
    layerMan.SetTextItem(textItem);
}

int KvPSTextPlugin::CategoryIndex(const CString& key) const
{
    for (int c = 0; c < KvPSTextEffectCategoryCount; ++c)
        if (strcmp(key, TextEffectCategoryKeys[c]) == 0)
            return c;
    return -1;
}

KvPosition KvPSTextPlugin::GetFirstEffect(const CString& key)
{
    int c = CategoryIndex(key);
    return c < 0 ? nullptr : Effects(c).GetHeadPosition();
}

KvPSTextEffect* KvPSTextPlugin::GetNextEffect(KvPosition& pos, const CString& key)
{
    int c = CategoryIndex(key);
    if (c < 0 || !pos)
        return nullptr;
    return Effects(c).GetNext(pos);
}

LONG KvPSTextPlugin::GetEffectCount(const CString& key)
{
    int c = CategoryIndex(key);
    return c < 0 ? 0 : Effects(c).GetCount();
}

void KvPSTextPlugin::OnHelp()
{
    // No HTML Help control exists on this platform: the loader fails once and for good, and the
    // command does nothing, as it does on a system without one.
    KvString file = pluginFolder;
    file += "Lumvero.chm";
    HtmlHelpA(nullptr, file, HH_DISPLAY_TOC, 0);
}

void KvPSTextPlugin::About()
{
    KvPSTextAbout about(nullptr);
    about.DoModal();
}

void KvPSTextPlugin::InitParameters()
{
    if (!parameterBlock)
        throw "Parameters not set";
}

KvString KvPSTextPlugin::GetCustomImageFolder()
{
    KvString folder(KvRegistryFolder());
    folder += '/';
    return folder;
}

KvPSPenStylePtr KvPSTextPlugin::FindStyle(const char* name)
{
    KvPSPenStylePtr style = penStyles.FindStyle(name);
    // A pen that falls back is told about, naming the file to mend.
    penStyles.NoteFallback(name, style != nullptr);
    return style;
}

KvPSPenStylePtr KvPSTextPlugin::GetStyle(const LONG& index)
{
    return penStyles.GetStyle(index);
}
