// Writes a DIB as an RGB or RGBA PNG file with the "Software" and "Creation Time" text chunks
// and the physical resolution.
#pragma once

#include "platform/win32/KvWinTypes.h"

class KvPngWriter {
public:
    // Takes a percentage; answering 0 stops the write (the partial file stays).
    typedef int (*ProgressCallback)(int percent);

    KvPngWriter() = default;

    // The image to write: a header with its colour table and separate bits, or (info null) a
    // whole packed DIB in `bits`.
    void SetBitmap(const BITMAPINFO* info, const BYTE* bits) {
        m_info = info;
        m_bits = bits;
    }
    // Non-zero: a 32-bit source is written as RGBA, its fourth byte being alpha.
    void SetAlpha(BYTE alpha) { m_alpha = alpha; }

    // 24-bit sources and 32-bit ones without alpha give RGB files, 32-bit ones with alpha RGBA,
    // in both cases straight from the rows; other depths are written as RGB through their
    // colour table. False when there is no image, the file cannot be written, libpng fails or
    // the callback cancels.
    bool Write(const char* path, ProgressCallback progress = nullptr);

private:
    const BITMAPINFO* m_info = nullptr;
    const BYTE* m_bits = nullptr;
    BYTE m_alpha = 0;
};
