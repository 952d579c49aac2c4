// What the control library takes from the module: its window class for windows of its own, and
// its icons and cursors, read from the module's icon and cursor resources.
#pragma once

#include "plugin/ui/KvAfx.h"

// The name of a window class with the given class style, the default window procedure and no
// cursor, brush or icon, registered on first use (and again after a new screen dropped it).
LPCSTR KvCtlWindowClass(UINT style, HCURSOR cursor = nullptr, HBRUSH background = nullptr);
// Icon id of the module (AfxGetResourceHandle), null when it has none. Drawn at any size by
// DrawIconEx.
HICON KvCtlLoadIcon(UINT id);
// Cursor id of the module with its hot spot, null when it has none.
HCURSOR KvCtlLoadCursor(UINT id);
// The module's bitmap resource as a device-independent bitmap, null when it has none.
HBITMAP KvCtlLoadBitmap(UINT id);
// The module's string resource (empty when it has none).
CString KvCtlLoadString(UINT id);
