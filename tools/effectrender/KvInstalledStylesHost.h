// The plug-in's answers to the headline and layer code with the pen styles installed in a
// folder (Styles/Pens.ini and Styles/Shapes/, as beside the plug-in) and the settings'
// defaults, for the programs that render effects outside the plug-in. Install it with
// KvPSSetHeadlineHost, as the application object installs its own.
#pragma once

#include <string>

#include "plugin/headline/KvPSHeadlineHost.h"
#include "plugin/styles/KvPSVectorPenStyleManager.h"

class KvInstalledStylesHost : public KvPSHeadlineHost {
public:
    // folder ends in '/'. No user's custom image is read: the effects that take one draw the
    // built-in bitmap 1016, whatever a user has stored.
    explicit KvInstalledStylesHost(const std::string& folder);
    bool GetCustomStretch() override;
    bool GetCustomInvert() override;
    KvPSPenStylePtr FindStyle(const char* name) override;
    KvPSPenStylePtr GetStyle(const LONG& index) override;
    KvRect GetSelectionBounds() override;
    bool IsRenderingForHost() override;
    void UpdateProgress(LONG, LONG) override;
    void SetProgressRange(LONG, LONG) override;
    void SetProgressPos(LONG) override;
    KvString GetCustomImageFolder() override;
    // 1 when only the built-in solid style is there (no Pens.ini was read).
    LONG StyleCount() const { return m_styles.GetCount(); }

private:
    KvPSVectorPenStyleManager m_styles;
};
