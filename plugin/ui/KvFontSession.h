// A font manager as the plug-in starts one, for the programs that show the controls outside
// the plug-in (the gallery, the tests, the benchmarks): a registry with the graphics, draw and
// text libraries, a started font engine and the font manager over the given folder (the system's
// font folders when none is given). The engine's font-name cache stays in memory.
#pragma once

#include "KvApp/KvStandaloneApp.h"
#include "KvText/KvDrawInterfaces.h"
#include "KvText/KvTextInterfaces.h"

class KvFontSession {
public:
    explicit KvFontSession(const char* folder = nullptr);
    ~KvFontSession();
    KvFontSession(const KvFontSession&) = delete;
    KvFontSession& operator=(const KvFontSession&) = delete;

    // Null when the engine or the manager could not be made.
    IKvTextFontMan* GetFontManager() const { return m_fonts.Get(); }

private:
    KvStandaloneApp m_app{true};
    IKvDraw* m_draw = nullptr;
    KvInterfacePtr<IKvTextFontMan> m_fonts;
};
