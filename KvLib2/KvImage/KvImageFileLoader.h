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

// Loads an image file into image by its extension (a format's system type: ".BMP", ".JPG",
// ".PNG", any case); with tryAll and an existing file of another extension, tries the format
// its signature names, then every other. The image ends top-down, without key and alpha unless
// the file gave alpha. Only regular files are read (a pipe or a device is refused at once, never
// waited on).
bool KvLoadImageFile(const char* path, KvImage2* image, bool tryAll);

// The same for a file of a known type, within the caller's limits, saying why it failed.
bool KvLoadImageFileAs(const char* path, KvImageFileType type, KvImage2* image,
                       const KvImageReadLimits& limits, KvImageReadStatus& status);

// The same for every type, straight into the target's rows where the format's reader can
// (`direct` then says so and image stays empty): BMP as KvLoadBmpFileInto (KvBmpFile.h); every
// PNG (RGB, or RGBA with alpha last where it has transparency) and every JPEG go straight from
// the codec into the target's rows. What cannot (a PNG palette with a transparent index, unless
// the limits take keys as alpha, and BMP other than plain 24-bit) comes in image. It takes a
// native path, as a user typed it: no backslash is turned and no letter case is looked for.
// With a sink, the file's metadata is collected as the JPEG decoder, the PNG reader and
// KvLoadBmpFileInto collect it. A file written to while it is read (its size or modification
// time changed from the open to the end of the read) fails as Changed, whatever was read.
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
