// The box a link shows when its address could not be opened: the reason, and the address in a
// read-only field, selected, with a Copy button, so that the user can take it to a web browser.
#pragma once

#include "plugin/ui/KvAfx.h"

class KvLinkFailureBox {
public:
    static constexpr int kAddressField = 1001;
    static constexpr int kCopyButton = 1002;

    // Shows the box over owner (modal) and answers when it is closed: IDOK, or IDCANCEL for
    // Escape. text may hold line breaks; the box is as tall as its lines.
    static int Show(HWND owner, const char* caption, const char* text, const char* address);
};
