// Writes a DIB as an RGB or RGBA PNG file with the "Software" and "Creation Time" text chunks
// and the physical resolution.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <functional>
#include <string>
#include <vector>

struct KvImageMetadata;

class KvPngWriter {
public:
    // Takes a percentage; answering 0 stops the write (the partial file stays).
    typedef int (*ProgressCallback)(int percent);

    KvPngWriter() = default;

    // The image to write: a header with its colour table and separate bits, or (info null) a
    // whole packed DIB in `bits`.
    void SetBitmap(const BITMAPINFO* info, const BYTE* bits)
    {
        m_info = info;
        m_bits = bits;
    }
    // Rows asked for one at a time instead of a bitmap: `rows` fills image row y (0 the top) of
    // a 24- or 32-bit BI_RGB DIB of this size, without resolution. It must outlive Write.
    using RowSource = std::function<void(LONG y, BYTE* row)>;
    void SetRows(LONG width, LONG height, int bitCount, const RowSource* rows)
    {
        m_rowWidth = width;
        m_rowHeight = height;
        m_rowBitCount = bitCount;
        m_rows = rows;
    }
    // With metadata, the file carries its profile (iCCP), its gAMA, cHRM and sRGB chunks as
    // stored (sRGB only without a profile), resolution (pHYs, none when it is not known, in
    // place of the bitmap's), EXIF (eXIf), text chunks as stored and comments, and its
    // "Creation Time" may be fixed. What libpng refuses, and an sRGB beside a profile, is left
    // out, with a note in `notes` when given. Both must outlive Write.
    void SetMetadata(const KvImageMetadata* metadata, std::vector<std::string>* notes = nullptr)
    {
        m_metadata = metadata;
        m_notes = notes;
    }
    // Non-zero: a 32-bit source is written as RGBA, its fourth byte being alpha.
    void SetAlpha(BYTE alpha) { m_alpha = alpha; }

    // 24-bit sources and 32-bit ones without alpha give RGB files, 32-bit ones with alpha RGBA,
    // in both cases straight from the rows; other depths are written as RGB through their
    // colour table. False when there is no image, the file cannot be written, libpng fails or
    // the callback cancels; a side past libpng's limit (a million pixels) is refused with errno
    // EFBIG before the file is made.
    bool Write(const char* path, ProgressCallback progress = nullptr);

private:
    bool WriteRows(const char* path, ProgressCallback progress);

    const BITMAPINFO* m_info = nullptr;
    const BYTE* m_bits = nullptr;
    BYTE m_alpha = 0;
    LONG m_rowWidth = 0;
    LONG m_rowHeight = 0;
    int m_rowBitCount = 0;
    const RowSource* m_rows = nullptr;
    const KvImageMetadata* m_metadata = nullptr;
    std::vector<std::string>* m_notes = nullptr;
};
