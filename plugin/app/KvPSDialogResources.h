// The main dialog's template (1008) and strings, registered with the module's resources the
// first time a dialog is made.
#pragma once

#include "plugin/ui/KvAfx.h"

enum : UINT { KvPSAboutMenuString = 3, KvPSProductNameString = 4 };

void KvPSRegisterDialogResources();
