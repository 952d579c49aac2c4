/*
 * Builds a working font manager outside the plug-in and takes it down again. The constructor goes
 * in strict order, libraries, engine, style manager, font manager, font folder, and returns at the
 * first failure, which leaves the manager pointer null.
 */
#include "plugin/ui/KvFontSession.h"

#include "KvGfxLib2/KvGfxLibrary.h"
#include "KvText/KvDraw.h"
#include "KvText/KvDrawLibrary.h"
#include "KvText/KvTextLibrary.h"

#include <cstdlib>

KvFontSession::KvFontSession(const char* folder)
{
    // The final 0 leaves a value already in the environment alone.
    setenv("KV_FONT_NAME_CACHE", "", 0);
    for (IKvLibraryEntryPoint* (*entry)() : {GetGfxLibraryEntryPoint, GetDrawLibraryEntryPoint, GetTextLibraryEntryPoint})
        m_app.AddLibrary(entry());
    BYTE fresh = 1;
    if (!m_app.GetSingleton(CLSID_KvDraw, IID_IKvDraw, reinterpret_cast<void**>(&m_draw),
                            reinterpret_cast<LONG_PTR>(&fresh), true) ||
        !m_draw)
        return;
    const LONG setting = 65000;
    m_draw->InitEngineEx(setting, nullptr);
    m_draw->CreateStyleManager();
    IKvTextFontMan* made = nullptr;
    if (!m_app.GetSingleton(CLSID_KvTextFontMan, IID_IKvTextFontMan, reinterpret_cast<void**>(&made),
                            reinterpret_cast<LONG_PTR>(static_cast<IKvUnknown*>(m_draw)), true) ||
        !made)
        return;
    m_fonts.Attach(made);
    if (folder)
        m_fonts->AddFontFolder(folder);
    else
        m_fonts->AddSystemFontFolder();
}

KvFontSession::~KvFontSession()
{
    // The manager was made with m_draw as its argument, so it goes first, while the engine still
    // exists.
    m_fonts.Release();
    if (m_draw) {
        m_draw->DestroyEngine();
        m_draw->Release();
    }
}
