#include "plugin/ui/KvPSDialogTemplates.h"

#include "resources/LumveroAboutBox.inc"
#include "resources/LumveroImageFileDialog.inc"

void KvPSRegisterDialogTemplates()
{
    // Registering again for the same handle only replaces the entry.
    const HINSTANCE instance = AfxGetResourceHandle();
    KvRegisterDialogTemplate(instance, MAKEINTRESOURCEA(1292), &kLumveroAboutTemplate);
    KvRegisterDialogTemplate(instance, MAKEINTRESOURCEA(1297), &kLumveroImageFileTemplate);
}
