// The dialog templates of the About box (1292) and of the image file dialog's child (1297), kept
// as data under resources/.
#pragma once

#include "plugin/ui/KvAfx.h"

// Registers both templates for the module's resource handle (again after a change of it); the
// dialogs that load them by id call it before they do.
void KvPSRegisterDialogTemplates();
