// "What's This?" help: the caption's "?" button of a WS_EX_CONTEXTHELP window enters a mode
// in which the pointer shows the help cursor and the next click on a control sends it WM_HELP
// (the default procedure passes WM_HELP on to the parent); Escape or a click outside leaves.
#pragma once

#include "platform/ui/KvUiControls.h"

// Runs the mode for the top-level window until a click or Escape ends it; TRUE when a window
// was sent WM_HELP.
BOOL KvUiContextHelpMode(HWND window);
// Sends WM_HELP for the window as a click at the screen point would.
void KvUiSendHelp(HWND target, POINT screen);
