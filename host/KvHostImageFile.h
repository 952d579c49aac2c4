// Reading and writing the host's images by file extension, as the format table
// (KvImage/KvImageFormat.h) names them, without regard to case. This is the one place where the
// host touches image files.
#pragma once

#include "host/KvFilterHost.h"
#include "KvImage/KvImageMetadata.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Reads the file into 8-bit planes: three, or four when the file has transparency (an alpha
// channel, or a PNG's tRNS in any form: a palette's entries, a grey or RGB colour key). A photo
// whose EXIF orientation is 2 to 8 is read upright, as viewers show it. `metadata`, when given,
// becomes the file's (profile, a PNG's colour chunks, resolution, EXIF, comments and text, a
// depth above 8 bits) as true of the upright picture, with a note, naming the file, for each
// piece that was damaged and left out. `sized`, when given, is told the picture's size as read
// from the file (before any turn) once it is known and before the pixels are read, for those
// whose format's reader hands its rows straight into the planes (`readInto`).
bool KvReadHostImage(const std::string& path, KvHostImage& image, std::string& error,
                     KvImageMetadata* metadata = nullptr,
                     const std::function<void(int32 width, int32 height)>& sized = {});
// Reads an 8-bit grey selection mask (any image file; colour files are reduced to grey).
bool KvReadHostMask(const std::string& path, KvHostMask& mask, std::string& error);
// Writes the image whole or not at all: into a temporary file beside the target (one without a
// name where the file system allows, else a hidden one that SIGINT, SIGTERM and SIGHUP remove),
// then renamed over it. The target is untouched on failure; a replaced file keeps its
// permissions, and a symbolic link has its target replaced.
// The file carries what of `metadata` its type can hold, its EXIF made true of the image
// written (orientation 1, its size, no stale preview); `notes` gets a line for each piece it
// cannot, and for a depth the planes do not keep. A PNG's "Creation Time" is
// SOURCE_DATE_EPOCH's when that is set.
bool KvWriteHostImage(const std::string& path, const KvHostImage& image, std::string& error,
                      const KvImageMetadata* metadata = nullptr, std::vector<std::string>* notes = nullptr);

// OUTPUT written while the filter runs, for a BMP drawn on several threads: the file's header
// first, then each band of rows as soon as the host has laid the filter's output into it, on a
// thread of its own beside the drawing (a KvFilterHost tells it through its row watcher). Finish
// writes the rows no band brought, and those changed after theirs was written, then gives the
// file its name as KvWriteHostImage would: the same bytes, whole or not at all.
class KvHostEarlyOutput final : public KvHostRowWatcher {
public:
    KvHostEarlyOutput();
    // A file not finished is left out: nothing of it remains.
    ~KvHostEarlyOutput();
    KvHostEarlyOutput(const KvHostEarlyOutput&) = delete;
    KvHostEarlyOutput& operator=(const KvHostEarlyOutput&) = delete;

    // False, with nothing begun, unless OUTPUT is a BMP, more than one worker draws and the
    // folder's file system gives files without a name; KvWriteHostImage then writes the file
    // after the run, and says what fails. The image must live, its size unchanged, until Finish.
    bool Begin(const std::string& path, const KvHostImage& image, const KvImageMetadata* metadata);
    // Before Begin, from the moment the picture's size is known (on any one thread): where OUTPUT
    // is a BMP that Begin would begin, the file is made and the room its pixels will take is
    // taken on its own thread, beside the reading of the picture. Begin then goes on with that
    // file; where Begin is not called, or declines, the file goes.
    void Reserve(const std::string& path, int32 width, int32 height);
    // As KvWriteHostImage, once the filter has ended.
    bool Finish(std::string& error, std::vector<std::string>* notes = nullptr);

    void RowsChanging(int32 top, int32 bottom) override;
    void RowsChanged(int32 top, int32 bottom) override;

    // For tests: returns once the rows told of so far are in the file (or a write failed).
    void WaitForWritesForTesting();

private:
    struct State;
    static std::unique_ptr<State> Open(const std::string& path);
    std::unique_ptr<State> m;
};

// For tests: the temporary output always has a name, as on file systems without O_TMPFILE.
void KvHostUseNamedTempFilesForTesting(bool named);

// A file the host reads, and what the user calls it ("INPUT", "--mask").
struct KvHostInputName {
    std::string path;
    std::string role;
};
// Before any work: OUTPUT has a known type, names none of the inputs (by name or as the same
// file), lies in a folder the user may make a file in, and, when it exists, is a regular file
// the user may write, as cp would require.
bool KvCheckHostOutput(const std::string& output, const std::vector<KvHostInputName>& inputs,
                       std::string& error);

// The lower-case extension with its dot, "" when none.
std::string KvHostImageExtension(const std::string& path);
