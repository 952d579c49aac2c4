// Encodes a KvDIBBuffer into a JPEG file.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <functional>

class KvDIBBuffer;
struct KvImageMetadata;

class KvJpegEncoder {
public:
    // Writes `source` to `path` at `quality` (0..100, baseline tables). 24-bit sources are
    // encoded straight from their rows; any other depth is first copied to 24 bits through
    // KvDIBBuffer::GetPixel. False when the file cannot be created or written or the codec
    // fails (the file may then be left partly written); a side past 65500 pixels is refused with
    // errno EFBIG before the file is made.
    bool Encode(KvDIBBuffer* source, int quality, const char* path);
    // The same with the rows asked for one at a time: `rows` fills image row y (0 the top) of a
    // 24- or 32-bit BI_RGB DIB of this size; the file is the one that DIB would give.
    bool EncodeRows(LONG width, LONG height, int bitCount, const std::function<void(LONG y, BYTE* row)>& rows,
                    int quality, const char* path);

    void SetProgressive(BYTE progressive) { m_progressive = progressive; }
    // Dots per inch written into the JFIF header; -1 leaves the codec's default density.
    void SetResolution(LONG resolution) { m_resolution = resolution; }
    // With metadata, the file carries its profile (APP2 pieces), EXIF (APP1), comments (COM)
    // and resolution (the JFIF density, in place of SetResolution's; none keeps the codec's
    // default). The caller keeps it alive for the encode and fits it to JPEG's sizes.
    void SetMetadata(const KvImageMetadata* metadata) { m_metadata = metadata; }
    LONG GetError() const { return m_error; }

private:
    LONG m_error = 0;
    BYTE m_progressive = 0;
    LONG m_resolution = -1;
    const KvImageMetadata* m_metadata = nullptr;
};
