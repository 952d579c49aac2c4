// What the host's image-file sources share, one file for each job: reading (KvHostImageRead.cpp),
// the temporary output with its signal clean-up and the writing of a whole file
// (KvHostImageWrite.cpp), the metadata fitted to the format written (KvHostOutputMetadata.cpp),
// and the BMP written while the filter draws (KvHostEarlyOutput.cpp). Not for use outside them.
#pragma once

#include "host/KvHostImageFile.h"
#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageMetadata.h"

#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace KvHostImageFileShared {

// The format the file's extension names; null, with the error for the user, when none does.
const KvImageFormat* FormatOf(const std::string& path, std::string& error);

// Fills a row of the system's writer from the planes: blue first, 32 bits with transparency
// (where the format holds it), else 24; the writer's padding stays as it is (zero).
void ToDibRow(const KvHostImage& image, int32 y, bool keepAlpha, BYTE* d);

// For as long as it lives, SIGINT, SIGTERM and SIGHUP remove the named temporary output before
// they end the process; a signal the process ignored stays ignored.
class SignalCleanup {
public:
    SignalCleanup();
    ~SignalCleanup();
    // Runs `create`, which makes the named temporary, with the signals held, so that the name is
    // known to the handler from the moment the file exists.
    template <class Create>
    bool Named(Create create);
    void Forget();
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

private:
    struct sigaction m_old[3];
    bool m_installed[3] = {false, false, false};
};

// Where the image is written before it takes the target's name: a file without a name where
// the file system offers one (O_TMPFILE), so that even SIGKILL leaves nothing behind; else a
// hidden named file that the signal handlers remove.
struct TempOutput {
    int fd = -1;
    bool anonymous = false;
    std::string writePath;  // what the writer opens: the /proc name or the file's own

    // Only a file without a name: false where the file system has none to give.
    bool CreateAnonymous(const std::string& folder);
    bool Create(const std::string& folder, const char* suffix, SignalCleanup& cleanup);
    // Gives the finished file the target's name, replacing what was there in one step.
    bool Commit(const std::string& target, const char* suffix, SignalCleanup& cleanup);
    void Discard(SignalCleanup& cleanup);
    ~TempOutput();
};

// Where OUTPUT goes and what it replaces, worked out before its temporary file is made.
struct OutputPlace {
    const KvImageFormat* format = nullptr;
    std::string target, folder;
    const char* suffix = "";
    bool replacing = false;
    struct stat old {};
    mode_t mode = 0;

    bool Find(const std::string& path, std::string& error);
};

// Once the pixels are in the temporary file (`ok`; else `why` says what failed, when anything
// does): the replaced file's owner and permissions, the data on disk, then the target's name.
// On failure the temporary file goes and `error` says why.
bool CommitTemp(const std::string& path, const OutputPlace& place, TempOutput& temp, SignalCleanup& cleanup,
                bool ok, std::string why, std::string& error);

// The metadata a file of the format can hold, made true of the image written; a note for each
// piece that cannot go.
KvImageMetadata FitMetadata(const KvImageFormat& format, const KvHostImage& image, const KvImageMetadata* given,
                            std::vector<std::string>& notes);

// The image's transparency plane where the file cannot keep it: a note when any pixel of it is
// not opaque, since the file then shows the colours the transparency hid.
void NoteTransparencyLeftOut(const KvImageFormat& format, const KvHostImage& image, std::vector<std::string>& notes);

}  // namespace KvHostImageFileShared
