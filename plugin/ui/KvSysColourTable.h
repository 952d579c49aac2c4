// The ten system colours every control and drawing routine of the library paints with, read
// once per module and then by index.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvSysColourTable {
public:
    enum Index {
        Face = 0,           // COLOR_3DFACE
        Highlight = 1,      // COLOR_3DHILIGHT
        Light = 2,          // COLOR_3DLIGHT
        Shadow = 3,         // COLOR_3DSHADOW
        DarkShadow = 4,     // COLOR_3DDKSHADOW
        WindowText = 5,     // COLOR_WINDOWTEXT
        GreyText = 6,       // COLOR_GRAYTEXT
        HighlightText = 7,  // COLOR_HIGHLIGHTTEXT
        Selection = 8,      // COLOR_HIGHLIGHT
        Window = 9,         // COLOR_WINDOW
        Count = 10
    };

    // The module's shared table, filled on the first call.
    static KvSysColourTable* Get();
    // Fills the shared table again (controls keep the colours they read at first use).
    static void Refresh();

    // Reads the current system colours into this table.
    void Fill();
    COLORREF operator[](int index) const { return colours[index]; }

    COLORREF colours[Count] = {};
};
