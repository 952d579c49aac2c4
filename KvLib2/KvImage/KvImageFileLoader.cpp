#include "KvImage/KvImageFileLoader.h"

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFormat.h"
#include "platform/win32/KvWinKernel.h"
#include "platform/win32/KvWinPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

FILE* KvOpenImageFile(const char* path, KvImageReadStatus& status)
{
    int fd = path ? open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (fd < 0) {
        status.Fail(KvImageReadError::CannotOpen, path ? strerror(errno) : "no file name");
        return nullptr;
    }
    struct stat st;
    bool known = fstat(fd, &st) == 0;
    if (!known)
        status.Fail(KvImageReadError::CannotOpen, strerror(errno));
    else if (S_ISDIR(st.st_mode))
        status.Fail(KvImageReadError::NotAFile, "is a folder");
    else if (S_ISFIFO(st.st_mode))
        status.Fail(KvImageReadError::NotAFile, "is a named pipe");
    else if (S_ISSOCK(st.st_mode))
        status.Fail(KvImageReadError::NotAFile, "is a socket");
    else if (!S_ISREG(st.st_mode))
        status.Fail(KvImageReadError::NotAFile, "is a device");
    else if (st.st_size == 0)
        status.Fail(KvImageReadError::Empty);
    if (status.error != KvImageReadError::None) {
        close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait anyway; blocking mode keeps stdio's reads whole.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) {
        status.Fail(KvImageReadError::NoMemory);
        close(fd);
    }
    return f;
}

bool KvReadImageFileAs(const KvImageFormat& format, FILE* f, KvImage2* image, const KvImageReadLimits& limits,
                       KvImageReadStatus& status)
{
    if (std::fseek(f, 0, SEEK_SET) != 0) {
        status.Fail(KvImageReadError::CannotOpen, strerror(errno));
        return false;
    }
    return format.read(f, image, limits, status);
}

namespace {

// The file opened for a load into image, which starts without key and alpha; null, with the
// reason in status, when it cannot be read. A system path is a Windows one, mapped as every
// file name of the system is; a native path is a user's, opened exactly as spelt.
enum class PathForm { System, Native };
FILE* OpenForLoad(const char* path, KvImage2* image, KvImageReadStatus& status, PathForm form = PathForm::System)
{
    status = KvImageReadStatus{};
    if (!path || !image) {
        status.Fail(KvImageReadError::CannotOpen, "no file name");
        return nullptr;
    }
    image->SetColourKey(0xFFFFFFFFu);
    image->SetAlpha(false);
    return KvOpenImageFile(form == PathForm::Native ? path : KvOpenablePath(path).c_str(), status);
}

}  // namespace

bool KvLoadImageFileAs(const char* path, KvImageFileType type, KvImage2* image,
                       const KvImageReadLimits& limits, KvImageReadStatus& status)
{
    FILE* f = OpenForLoad(path, image, status);
    if (!f)
        return false;
    bool ok = KvReadImageFileAs(KvImageFormatOf(type), f, image, limits, status);
    std::fclose(f);
    return ok;
}

bool KvLoadImageFileInto(const char* path, KvImageFileType type, const KvImageRowsTarget& target, KvImage2* image,
                         bool& direct, const KvImageReadLimits& limits, KvImageReadStatus& status,
                         KvImageMetadata* metadata)
{
    direct = false;
    FILE* f = OpenForLoad(path, image, status, PathForm::Native);
    if (!f)
        return false;
    struct stat before, after;
    const bool known = fstat(fileno(f), &before) == 0;
    bool ok = KvImageFormatOf(type).readInto(f, target, image, direct, limits, status, metadata);
    // Another program writing the file meanwhile (a copy over it) leaves its size or time
    // changed: the bytes read may be parts of two pictures, or a picture cut short.
    if (known && fstat(fileno(f), &after) == 0 &&
        (after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
         after.st_mtim.tv_nsec != before.st_mtim.tv_nsec)) {
        status = KvImageReadStatus{};
        status.Fail(KvImageReadError::Changed);
        ok = false;
    }
    std::fclose(f);
    return ok;
}

bool KvLoadImageFile(const char* path, KvImage2* image, bool tryAll)
{
    if (!path || !image)
        return false;
    image->SetColourKey(0xFFFFFFFFu);
    image->SetAlpha(false);
    char ext[_MAX_EXT];
    _splitpath(path, nullptr, nullptr, nullptr, ext);
    const KvImageFormat* named = ext[0] == '.' ? KvImageFormatBySystemType(ext + 1) : nullptr;
    if (!named && !tryAll)
        return false;
    KvImageReadStatus status;
    FILE* f = KvOpenImageFile(KvOpenablePath(path).c_str(), status);
    if (!f)
        return false;
    const KvImageReadLimits limits;
    bool ok = named && KvReadImageFileAs(*named, f, image, limits, status);
    if (!ok && tryAll) {
        // The format the file's first bytes name goes first, then every other one: a file
        // misnamed or unnamed is still read.
        BYTE head[kKvImageSignatureBytes];
        size_t got = std::fseek(f, 0, SEEK_SET) == 0 ? std::fread(head, 1, sizeof head, f) : 0;
        const KvImageFormat* sniffed = KvImageFormatBySignature(head, got);
        ok = sniffed && KvReadImageFileAs(*sniffed, f, image, limits, status);
        for (const KvImageFormat& format : KvImageFormats())
            ok = ok || (&format != sniffed && KvReadImageFileAs(format, f, image, limits, status));
    }
    std::fclose(f);
    return ok;
}

void KvCopyPackedDib(std::vector<BYTE>& out, const BITMAPINFO* info, const BYTE* bits, DWORD imageSize)
{
    DWORD header = KvDIBBuffer::HeaderSizeOf(info->bmiHeader);
    out.assign((const BYTE*)info, (const BYTE*)info + header);
    out.insert(out.end(), bits, bits + imageSize);
}
