// One rectangular pixel area handed to a filter's renderers.
#pragma once

#include "platform/win32/KvWinTypes.h"

struct KvPSPixelBuffer {
    enum Format : LONG {
        HostRGB = 0,         // red, green, blue bytes as the host delivers them
        ImageRGB = 1,        // the same from one of the framework's images (blue first)
        HostRGBA = 2,        // red, green, blue, transparency as the host delivers them
        ImageRGBA = 3,       // the same from one of the framework's images
        Mask = 4,            // one mask byte per pixel
    };

    BYTE* data = nullptr;  // first byte of the area's first row
    LONG width = 0;
    LONG height = 0;
    LONG bytesPerPixel = 0;
    LONG rowBytes = 0;
    LONG format = HostRGB;

    BYTE* Row(LONG y) const { return data + (ptrdiff_t)y * rowBytes; }
};
