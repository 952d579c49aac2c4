// What the image readers report when a read fails, and the limits a caller sets on a read.
// A reader that tells a person why a file was refused needs more than "false": an empty file,
// a file cut short and a header asking for a gigapixel image are different faults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/KvWinTypes.h"

enum class KvImageReadError {
    None,
    CannotOpen,     // the name could not be opened (detail: the system's reason)
    NotAFile,       // a folder, a pipe, a device (detail says which)
    Empty,
    NotThisFormat,  // the first bytes are not this format's signature
    BadHeader,      // the header is inconsistent or asks for what the reader does not know
    Unsupported,    // a kind of the format the reader does not decode (detail: which)
    TooLarge,       // the declared size passes the caller's limits (width and height are set)
    NoMemory,
    Truncated,      // the data ends before the image does
    Corrupt,        // the image data is damaged (detail: the codec's reason)
    Cancelled,
    TemporaryFile,  // a working file the reader needs could not be made or used (detail: where and why)
    Changed,        // the file was written to while it was read: what was read is no one picture
};

struct KvImageReadLimits {
    static constexpr size_t kDefaultMaxImageBytes = size_t(256) << 20;
    size_t maxImageBytes = kDefaultMaxImageBytes;  // the decoded pixel block
    uint32_t maxSide = 0;                          // pixels a side, 0 for no limit of its own
    // A JPEG stream that ends early fails instead of decoding as far as the data goes, and so
    // does one whose scan data is damaged (a marker or a code where its data should be), whose
    // lost rows the codec would fill in itself.
    bool refuseTruncated = false;
    // A PNG palette whose tRNS leaves one entry transparent comes with an alpha channel, as every
    // other PNG transparency does, instead of as 8 bits with that entry as its colour key.
    bool keyAsAlpha = false;

    // The declared size against both limits; `bytes` is the decoded block it would take.
    bool Allows(uint64_t width, uint64_t height, uint64_t bytes) const
    {
        return bytes <= maxImageBytes && (maxSide == 0 || (width <= maxSide && height <= maxSide));
    }
};

struct KvImageReadStatus {
    KvImageReadError error = KvImageReadError::None;
    uint64_t width = 0, height = 0;  // as declared, once the header was read
    std::string detail;

    void Fail(KvImageReadError why, std::string text = std::string())
    {
        error = why;
        detail = std::move(text);
    }
};

// Where a reader may put the pixels itself: for a picture of width x height with `channels`
// bytes a pixel (red, green, blue and, with four, alpha), answers the start of image row 0 (the
// top) and the distance between rows, or null when it cannot have them (the read then fails for
// want of memory).
using KvImageRowsTarget = std::function<BYTE*(LONG width, LONG height, int channels, ptrdiff_t& stride)>;
