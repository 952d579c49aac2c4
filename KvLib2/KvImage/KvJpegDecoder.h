// Decodes a JPEG image held in memory or read from a file into a KvDIBBuffer.
#pragma once

#include <cstddef>
#include <cstdio>

#include "KvImage/KvImageReadStatus.h"
#include "platform/win32/KvWinTypes.h"

class KvDIBBuffer;
struct KvImageMetadata;

class KvJpegDecoder {
public:
    // Largest pixel block a decode may allocate; a header that asks for more is refused before
    // anything is allocated.
    static constexpr size_t kDefaultMaxImageBytes = KvImageReadLimits::kDefaultMaxImageBytes;

    // Decodes `size` bytes at `data` into `out`. An empty `out` becomes a 24-bit bottom-up image
    // of the JPEG's size; a non-empty one must have the JPEG's width and |height| and 8 (grey),
    // 24 or 32 bits per pixel, and gets the picture in that format. Colour and grey files both
    // decode to blue, green, red pixels. False on any codec error or geometry mismatch; a stream
    // that ends early decodes as far as the data goes (unless the limits refuse truncated
    // streams). Never reads outside [data, data + size).
    bool Decode(const BYTE* data, DWORD size, KvDIBBuffer* out);
    // The same from a file the caller opened and closes, from its current position. No more is
    // read than the header and the compressed data of an image of the declared size can need.
    bool DecodeFile(FILE* file, KvDIBBuffer* out);
    // The same, with the picture going straight into the target's rows as 3 bytes a pixel, red
    // first: no buffer of the reader's own is made.
    bool DecodeFileInto(FILE* file, const KvImageRowsTarget& target);

    // Why the last decode failed.
    const KvImageReadStatus& GetStatus() const { return m_status; }
    // After a decode that succeeded: the data ended before the image, whose rest was filled in.
    bool WasTruncated() const { return m_truncated; }

    // With a sink, a decode also collects the file's colour profile (APP2), EXIF (APP1), comments
    // (COM) and JFIF density into it; pieces that do not fit together are left out with a note.
    void SetMetadata(KvImageMetadata* sink) { m_metadata = sink; }

    void SetMaxImageBytes(size_t bytes) { m_limits.maxImageBytes = bytes; }
    void SetLimits(const KvImageReadLimits& limits) { m_limits = limits; }

private:
    bool Run(const BYTE* data, size_t size, FILE* file, KvDIBBuffer* out, const KvImageRowsTarget* target);

    KvImageReadLimits m_limits;
    KvImageReadStatus m_status;
    KvImageMetadata* m_metadata = nullptr;
    bool m_truncated = false;
};
