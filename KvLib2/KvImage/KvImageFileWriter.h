// Saves a packed DIB held in global memory to an image file whose format the extension names.
#pragma once

#include "platform/win32/KvWinTypes.h"

#include <functional>
#include <string>
#include <vector>

struct KvImageMetadata;

class KvImageFileWriter {
public:
    typedef void (*BeginCallback)(const char* path);
    typedef int (*ProgressCallback)(int percent);  // 0 asks to cancel
    typedef void (*EndCallback)();

    // Error when there is no image (a block or rows of no pixels, 0 x N or N x 0), no extension
    // or an unsupported one; no file is then made.
    static constexpr LONG kErrorUnsupported = 103;

    explicit KvImageFileWriter(HGLOBAL dib);

    // Fills image row y (0 is the top) in the order of a DIB's row: blue, green, red and, at 32
    // bits, the fourth byte; the row has room for the padding to 4 bytes, which stays zero.
    using RowSource = std::function<void(LONG y, BYTE* row)>;
    // A writer without a DIB, for a caller whose pixels are laid out otherwise: the file is the
    // one a top-down packed DIB of this size and depth (24 or 32, BI_RGB, no resolution) would
    // give, its rows asked for one at a time instead of copied whole first.
    KvImageFileWriter(LONG width, LONG height, int bitCount, RowSource rows);
    // The row source may be called for several rows at once, from the workers' threads (it
    // writes only the row it is given): a format that can fills its rows so.
    void SetRowsFromAnyThread(bool any) { m_rowsAnyThread = any; }
    bool GetRowsFromAnyThread() const { return m_rowsAnyThread; }

    // Writes the file at path itself (not beside it): a save that fails or is stopped removes
    // the file it made, while a file that was there has lost its old content to the partial
    // one (a caller that must keep it writes beside it and renames, as the host does). The
    // system's reason of a failed write is in errno.
    bool Save(const char* path);
    // The same with the format's system type (`systemType` of its row in KvImageFormat, in any
    // case) named apart from the path, for a path that carries no extension, such as an open
    // file's /proc/self/fd name.
    bool SaveAs(const char* path, const char* type);
    LONG GetError() const { return m_error; }

    void SetResolution(WORD dpi) { m_resolution = (SHORT)dpi; }
    void SetCompression(int c);
    void SetProgressive(bool progressive) { m_baseline = progressive ? 0 : 1; }
    void SetAlpha(BYTE alpha) { m_alpha = alpha; }
    // The file carries what of the metadata its type can hold (its row's `holds` in
    // KvImageFormat), in place of SetResolution's. Both must outlive the save; notes say what was
    // refused.
    void SetMetadata(const KvImageMetadata* metadata, std::vector<std::string>* notes = nullptr)
    {
        m_metadata = metadata;
        m_notes = notes;
    }
    BYTE GetQuality() const { return m_quality; }
    SHORT GetResolution() const { return m_resolution; }
    bool IsProgressive() const { return m_baseline == 0; }

    static void SetCallbacks(BeginCallback begin, ProgressCallback progress, EndCallback end);
    // Answers whether a save is running and, when one is, asks it to stop at its next progress
    // report (a JPEG, which reports none, or a save without a progress callback runs to its
    // end).
    static bool RequestCancel();

    // What a format's writer (the table's `write`, see KvImageFormat) writes from: the packed
    // DIB, or else the rows of the given size and depth, and the settings above.
    HGLOBAL GetDib() const { return m_dib; }
    LONG GetWidth() const { return m_width; }
    LONG GetHeight() const { return m_height; }
    int GetBitCount() const { return m_bitCount; }
    const RowSource& GetRows() const { return m_rows; }
    BYTE GetAlpha() const { return m_alpha; }
    const KvImageMetadata* GetMetadata() const { return m_metadata; }
    std::vector<std::string>* GetNotes() const { return m_notes; }
    void SetError(LONG error) { m_error = error; }
    // The progress callback of SetCallbacks, which answers a stop once RequestCancel asked for
    // one; null when none.
    static ProgressCallback GetProgress();

private:
    HGLOBAL m_dib;
    LONG m_width = 0;
    LONG m_height = 0;
    int m_bitCount = 0;
    RowSource m_rows;
    LONG m_error = 0;
    SHORT m_resolution = 96;
    BYTE m_quality = 85;
    BYTE m_baseline = 0;
    BYTE m_alpha = 0;
    bool m_rowsAnyThread = false;
    const KvImageMetadata* m_metadata = nullptr;
    std::vector<std::string>* m_notes = nullptr;
};

// Holds one lock on a writer's block (GetDib) and gives it back on every path; p is null when
// the block cannot be locked.
struct KvImageDibLock {
    HGLOBAL handle;
    BYTE* p;
    explicit KvImageDibLock(HGLOBAL h);
    ~KvImageDibLock();
    KvImageDibLock(const KvImageDibLock&) = delete;
    KvImageDibLock& operator=(const KvImageDibLock&) = delete;
};
