// The window layer and framework classes the control library is written on.
#pragma once

#include "platform/gdi/KvGdiDraw.h"
#include "platform/gdi/KvGdiImage.h"
#include "platform/gdi/KvGdiText.h"
#include "platform/gdi/KvGdiUser.h"
#include "platform/ui/KvAfxGdi.h"
#include "platform/ui/KvAfxWnd.h"
#include "platform/ui/KvUiWindows.h"
#include "platform/ui/KvAfxControls.h"
#include "platform/ui/KvAfxDialogs.h"
#include "platform/ui/KvAfxWin.h"
