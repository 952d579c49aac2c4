// Loading image files of any format: by extension, as a known type, or straight into a target's
// rows, through each format's reader in the format table (KvImageFormat).
#pragma once

#include "KvImage/KvImageFormat.h"
#include "KvImage/KvImageReadStatus.h"
#include "platform/win32/KvWinTypes.h"

#include <cstdio>
#include <vector>

class KvImage2;
struct KvImageMetadata;

// Loads an image file into image by its extension (a format's system type, `systemType` of its
// row in KvImageFormat, in any case); with tryAll and an existing file of another extension,
// tries the format its signature names, then every other. The image ends top-down, without key
// and alpha unless the file gave alpha. Only regular files are read (a pipe or a device is
// refused at once, never waited on).
bool KvLoadImageFile(const char* path, KvImage2* image, bool tryAll);

// The same for a file of a known type, within the caller's limits, saying why it failed.
bool KvLoadImageFileAs(const char* path, KvImageFileType type, KvImage2* image,
                       const KvImageReadLimits& limits, KvImageReadStatus& status);

// The same for every type, through its row's `readInto`: straight into the target's rows where
// the format's reader can (`direct` then says so and image stays empty), else into image; which
// files each reader takes straight, and which metadata it collects with a sink, is said with
// that reader's declaration. It takes a native path, as a user typed it: no backslash is turned
// and no letter case is looked for. A file written to while it is read (its size or
// modification time changed from the open to the end of the read) fails as Changed, whatever
// was read.
bool KvLoadImageFileInto(const char* path, KvImageFileType type, const KvImageRowsTarget& target, KvImage2* image,
                         bool& direct, const KvImageReadLimits& limits, KvImageReadStatus& status,
                         KvImageMetadata* metadata = nullptr);

// Opens a native path for reading when it names a non-empty regular file; else null, with the
// reason in status. Never blocks on a pipe or a device.
FILE* KvOpenImageFile(const char* nativePath, KvImageReadStatus& status);

// Reads the open file, from its start, into image with the format's reader (`read`); on failure
// status says why.
bool KvReadImageFileAs(const KvImageFormat& format, FILE* f, KvImage2* image, const KvImageReadLimits& limits,
                       KvImageReadStatus& status);

// Makes `out` a packed DIB: info's header and colour table, then imageSize bytes of bits; the
// formats' whole-file decoders (`loadPacked`) hand their results over so.
void KvCopyPackedDib(std::vector<BYTE>& out, const BITMAPINFO* info, const BYTE* bits, DWORD imageSize);
