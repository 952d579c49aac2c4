// BMP files: reading into a packed DIB in global memory, or into a target's rows.
#pragma once

#include "KvImage/KvImageReadStatus.h"
#include "platform/win32/KvWinTypes.h"

#include <cstddef>
#include <cstdio>
#include <functional>

class KvImage2;
struct KvImageMetadata;

// Error codes of BMP reading.
constexpr int kKvBmpCannotOpen = 201;
constexpr int kKvBmpBadFile = 300;

// Reads a BMP file into a new bottom-up or top-down packed DIB (40-byte header, full colour
// table, biClrUsed 0) in global memory. On success *packed is the block's locked address and
// *handle its handle, which the caller unlocks and frees (the platform's handle is not the
// address, so both are handed out). The file is treated as hostile: every size, count,
// offset and run is checked against the file and the image, and anything inconsistent gives
// error 300. Besides the 40-byte header the reader takes the core (12), OS/2 2.x (16 and 64)
// and later (52, 56, 108, 124) headers, RLE8, RLE4 with deltas, and bit-field pixels, which it
// turns into plain 16-bit 5-5-5, 24-bit or 32-bit pixels.
bool KvReadBmpFile(const char* path, BITMAPINFO** packed, int* error, HGLOBAL* handle);
// The same over a BMP file held in memory. Without a handle the block is only validated: it is
// freed at once and *packed stays null.
bool KvReadBmpMemory(const BYTE* data, size_t size, BITMAPINFO** packed, int* error,
                     HGLOBAL* handle);
// Largest decoded image the reader accepts, in pixel bytes.
constexpr size_t kKvBmpMaxImageBytes = KvImageReadLimits::kDefaultMaxImageBytes;

// A BMP file as KvLoadImageFileAs (KvImageFileLoader.h) loads it, except that a 24-bit uncompressed one goes straight
// from the file into the target's rows (`direct` then says so and image stays empty): no copy of
// the file or of a packed block is made on the way. It takes a native path, as a user typed it:
// no backslash is turned and no letter case is looked for.
// With a sink, the header's resolution and a version 5 header's embedded profile are collected.
bool KvLoadBmpFileInto(const char* path, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                       const KvImageReadLimits& limits, KvImageReadStatus& status,
                       KvImageMetadata* metadata = nullptr);
