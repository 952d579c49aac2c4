// The window layer and framework classes the control library is written on.
#pragma once

#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiImage.h"
#include "platform/gdi/KvGdiText.h"
#include "platform/gdi/KvGdiUser.h"
#include "platform/afx/KvAfxGdi.h"
#include "platform/afx/KvAfxWnd.h"
#include "platform/ui/KvUiWindows.h"
#include "platform/afx/KvAfxControls.h"
#include "platform/afx/KvAfxDialogs.h"
#include "platform/afx/KvAfxWin.h"
