/*
 * Answers the headline code from pen styles loaded once in the constructor, and with fixed values
 * for the rest: no stretch, no inversion, an empty selection and an empty image folder.
 */
#include "tools/effectrender/KvInstalledStylesHost.h"

KvInstalledStylesHost::KvInstalledStylesHost(const std::string& folder)
{
    m_styles.Load(folder);
}

bool KvInstalledStylesHost::GetCustomStretch() { return false; }
bool KvInstalledStylesHost::GetCustomInvert() { return false; }
KvPSPenStylePtr KvInstalledStylesHost::FindStyle(const char* name) { return m_styles.FindStyle(name); }
KvPSPenStylePtr KvInstalledStylesHost::GetStyle(const LONG& index) { return m_styles.GetStyle(index); }
KvRect KvInstalledStylesHost::GetSelectionBounds() { return KvRect(0, 0, 0, 0); }
bool KvInstalledStylesHost::IsRenderingForHost() { return false; }
// Progress reports are dropped, as these programs have no progress bar to move.
void KvInstalledStylesHost::UpdateProgress(LONG, LONG) {}
void KvInstalledStylesHost::SetProgressRange(LONG, LONG) {}
void KvInstalledStylesHost::SetProgressPos(LONG) {}
KvString KvInstalledStylesHost::GetCustomImageFolder() { return KvString(); }
