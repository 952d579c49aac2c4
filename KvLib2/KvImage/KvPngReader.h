// Reads a PNG file, or PNG data in memory, into a KvDIBBuffer of 8, 24 or 32 bits per pixel.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "KvImage/KvImageReadStatus.h"
#include "platform/win32/KvWinTypes.h"

class KvDIBBuffer;
struct KvImageMetadata;

class KvPngReader {
public:
    // Takes a percentage; answering 0 cancels the read.
    typedef int (*ProgressCallback)(int percent);

    // Largest pixel block a read may allocate; a header that asks for more is refused before
    // anything is allocated.
    static constexpr size_t kDefaultMaxImageBytes = KvImageReadLimits::kDefaultMaxImageBytes;

    KvPngReader();
    ~KvPngReader();
    KvPngReader(const KvPngReader&) = delete;
    KvPngReader& operator=(const KvPngReader&) = delete;

    // Results: paletted files give 8 bits with their palette (and the transparent index when
    // exactly the last listed tRNS entry is not opaque, unless the limits take keys as alpha);
    // grey files 8 bits with a grey palette;
    // RGB 24 bits; files with an alpha channel or an expanded tRNS (RGBA, grey with alpha, RGB,
    // grey and paletted files with transparency) 32 bits blue, green, red, alpha with the alpha
    // flag. 16-bit samples keep their high byte. The buffer is bottom-up. False on any error,
    // on a cancel from the callback and on an image larger than the limits; GetStatus says which.
    // No more is read than the header and an image of the declared size can need.
    bool ReadFile(const char* path, ProgressCallback progress = nullptr);
    // The same from `size` bytes at `data`; a stream that ends early fails, never reading past
    // the end.
    bool ReadMemory(const BYTE* data, size_t size, ProgressCallback progress = nullptr);
    // The same from a file the caller opened and closes, from its current position.
    bool ReadOpenFile(FILE* file, ProgressCallback progress = nullptr);

    // Why the last read failed.
    const KvImageReadStatus& GetStatus() const { return m_status; }

    // After a successful read: the decoded buffer, which the reader deletes unless the receiver
    // adopted its packed block and called KvDIBBuffer::ReleaseOwnership.
    KvDIBBuffer* GetDIB() const { return m_dib.get(); }
    bool HasAlpha() const { return m_alpha; }
    LONG GetTransparentIndex() const { return m_transparentIndex; }

    // With a target, the picture goes straight into the target's rows, red first, as 3 bytes a
    // pixel, or 4 with alpha last where the buffer would have 32 bits; GetDIB then stays null
    // (IsDirect says so). Grey and paletted pictures come as their colours; only a palette with
    // a transparent index still comes as an 8-bit buffer. The target must outlive the reads.
    void SetRowsTarget(const KvImageRowsTarget* target) { m_target = target; }
    bool IsDirect() const { return m_direct; }

    // With a sink, a read also collects the colour profile (iCCP), the resolution (pHYs), EXIF
    // (eXIf), the gAMA, cHRM and sRGB chunks and the text chunks as stored, their "Comment" also
    // as text, and the bit depth when it is 16; what libpng refused, and colour chunks out of
    // place or malformed, are left out with a note. Text is kept raw, never inflated by libpng,
    // within a budget.
    void SetMetadata(KvImageMetadata* sink) { m_metadata = sink; }

    void SetMaxImageBytes(size_t bytes) { m_limits.maxImageBytes = bytes; }
    void SetLimits(const KvImageReadLimits& limits) { m_limits = limits; }

private:
    bool Read(FILE* file, bool ownsFile, const BYTE* data, size_t size, ProgressCallback progress);

    std::unique_ptr<KvDIBBuffer> m_dib;
    bool m_alpha = false;
    bool m_direct = false;
    const KvImageRowsTarget* m_target = nullptr;
    LONG m_transparentIndex = -1;
    KvImageReadLimits m_limits;
    KvImageReadStatus m_status;
    KvImageMetadata* m_metadata = nullptr;
};
