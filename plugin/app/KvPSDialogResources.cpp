#include "plugin/app/KvPSDialogResources.h"

#include "platform/win32/KvWinResource.h"

namespace {

#include "resources/LumveroDialogStrings.inc"
#include "resources/LumveroMainDialog.inc"

}  // namespace

void KvPSRegisterDialogResources()
{
    static const bool stringsRegistered = [] {
        KvRegisterModuleResources(kLumveroDialogStrings, kLumveroDialogStrings,
                                  sizeof kLumveroDialogStrings / sizeof kLumveroDialogStrings[0]);
        return true;
    }();
    (void)stringsRegistered;
    // For the resource handle in use now; registering again only replaces the entry.
    KvRegisterDialogTemplate(AfxGetResourceHandle(), MAKEINTRESOURCEA(1008), &kLumveroMainDialog);
}
