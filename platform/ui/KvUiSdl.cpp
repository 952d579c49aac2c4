// The SDL2 display.
#include "platform/ui/KvUiState.h"

bool KvUiOpenSdlDisplay(int, int, const char*, std::string* error)
{
    if (error)
        *error = "the SDL display is not available";
    return false;
}

void KvUiCloseDisplay() {}
