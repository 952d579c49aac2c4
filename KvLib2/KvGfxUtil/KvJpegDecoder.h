// Decodes a JPEG image held in memory into a KvDIBBuffer.
#pragma once

#include <cstddef>

#include "platform/win32/KvWinTypes.h"

class KvDIBBuffer;

class KvJpegDecoder {
public:
    // Largest pixel block a decode may allocate; a header that asks for more is refused before
    // anything is allocated.
    static constexpr size_t kDefaultMaxImageBytes = size_t(256) << 20;

    // Decodes `size` bytes at `data` into `out`. An empty `out` becomes a 24-bit bottom-up image
    // of the JPEG's size; a non-empty one must have the JPEG's width and |height| and 8 (grey),
    // 24 or 32 bits per pixel, and gets the picture in that format. Colour and grey files both
    // decode to blue, green, red pixels. False on any codec error or geometry mismatch; a stream
    // that ends early decodes as far as the data goes. Never reads outside [data, data + size).
    bool Decode(const BYTE* data, DWORD size, KvDIBBuffer* out);

    void SetMaxImageBytes(size_t bytes) { m_maxImageBytes = bytes; }

private:
    size_t m_maxImageBytes = kDefaultMaxImageBytes;
};
