// The image file formats, one row each: how a file of the format is named and recognised, what
// reads and writes it, and what metadata it can carry. The loaders, the writer, the file
// library's image file and the host all go through this table; a new format is a value of the
// type, a row here and its entry points declared below (ARCHITECTURE.md lists the rest).
#pragma once

#include "KvImage/KvImageReadStatus.h"
#include "platform/win32/KvWinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include <vector>

class KvImage2;
class KvImageFileWriter;
struct KvImageMetadata;

// One value a row of the table below.
enum class KvImageFileType { Bmp, Png, Jpeg };

// A file decoded whole into a packed DIB, for the file library's image file (KvImageFile).
struct KvImagePackedLoad {
    // In: gets percentages as the file is read or decoded and answers 0 to stop; null for none.
    int (*progress)(int percent) = nullptr;
    // Out: the header, colour table and rows; whether the pixels carry alpha; the transparent
    // colour in index form (bit 24 set), -1 for none; the format's error code.
    std::vector<BYTE> dib;
    bool alpha = false;
    LONG colourKey = -1;
    int error = 0;
};

// What of KvImageMetadata a file of the format carries.
enum KvImageFormatHolds : unsigned {
    kKvHoldsResolution = 1u << 0,
    kKvHoldsProfile = 1u << 1,
    kKvHoldsExif = 1u << 2,
    kKvHoldsComments = 1u << 3,
    kKvHoldsTexts = 1u << 4,         // text chunks under any keyword
    kKvHoldsCreationTime = 1u << 5,
    kKvHoldsAlpha = 1u << 6,         // a fourth, transparency channel
    kKvHoldsPngColour = 1u << 7,     // a PNG's gAMA, cHRM and sRGB chunks
    kKvHoldsAspect = 1u << 8,        // a pixel's proportions without a resolution
};

struct KvImageFormat {
    KvImageFileType type;
    const char* name;        // as messages name it: "BMP", "PNG", "JPEG"
    const char* systemType;  // the system's three-letter type, which its loader and writer know
    // Lower case with the dot, the first given to files the host writes; null-ended.
    const char* extensions[4];
    unsigned holds;          // KvImageFormatHolds
    // Largest EXIF block and colour profile a file holds, in bytes; 0 for no limit of its own.
    size_t maxExif;
    size_t maxProfile;
    // Whether the first bytes of a file (at least kKvImageSignatureBytes where the file has
    // them) are this format's signature.
    bool (*sniff)(const BYTE* head, size_t size);
    // Reads the open file, from its start, into image (top-down).
    bool (*read)(FILE* f, KvImage2* image, const KvImageReadLimits& limits, KvImageReadStatus& status);
    // Reads the open file straight into the target's rows where the codec can (`direct` then
    // says so), else into image; with a sink, the file's metadata is collected.
    bool (*readInto)(FILE* f, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                     const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata);
    // Writes the writer's image to path.
    bool (*write)(KvImageFileWriter& writer, const char* path);
    // Decodes the file at a native path whole for the file library's image file; null for a
    // format that object does not open.
    bool (*loadPacked)(const char* nativePath, KvImagePackedLoad& load);
};

// Bytes of a file's start that every signature fits in.
constexpr size_t kKvImageSignatureBytes = 8;

// Every format, in the order they are listed to the user and tried on a file of unknown type.
std::span<const KvImageFormat> KvImageFormats();
const KvImageFormat& KvImageFormatOf(KvImageFileType type);
// By a lower-case extension with its dot (".jpeg"); null when no format has it.
const KvImageFormat* KvImageFormatByExtension(const std::string& extension);
// By the system's type ("bmp", "JPG", any case, without the dot); null when none.
const KvImageFormat* KvImageFormatBySystemType(const char* type);
// The format whose signature the file's first bytes are; null when none.
const KvImageFormat* KvImageFormatBySignature(const BYTE* head, size_t size);
// Every extension for the user, the last after lastSeparator: ".bmp, .png, .jpg, .jpeg or .jpe"
// (or ".bmp, .png, .jpg, .jpeg, .jpe" with ", ").
std::string KvImageExtensionList(const char* lastSeparator = " or ");
// Every format's name for the user: "BMP, PNG or JPEG".
std::string KvImageFormatNameList();

// ---- the formats' entry points, as the rows name them ----

// Readers: the open file from its start into image, top-down (`read`).
bool KvReadBmpImage(FILE* f, KvImage2* image, const KvImageReadLimits& limits, KvImageReadStatus& status);
bool KvReadPngImage(FILE* f, KvImage2* image, const KvImageReadLimits& limits, KvImageReadStatus& status);
bool KvReadJpegImage(FILE* f, KvImage2* image, const KvImageReadLimits& limits, KvImageReadStatus& status);
// Readers straight into a target's rows where the codec can (`readInto`).
bool KvReadBmpImageInto(FILE* f, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                        const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata);
bool KvReadPngImageInto(FILE* f, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                        const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata);
bool KvReadJpegImageInto(FILE* f, const KvImageRowsTarget& target, KvImage2* image, bool& direct,
                         const KvImageReadLimits& limits, KvImageReadStatus& status, KvImageMetadata* metadata);
// Writers of a KvImageFileWriter's image (`write`), from its DIB or rows and its settings.
bool KvWriteBmpImage(KvImageFileWriter& writer, const char* path);
// What comes before the pixels in the BMP file KvWriteBmpImage writes from rows of `bitCount`
// bits (24 or 32): the file and bitmap headers, whose size is where the pixels begin. The rows
// follow bottom-up, `rowBytes` each, then the profile of `metadata` when it has one.
struct KvBmpRowsHeader {
    std::vector<BYTE> bytes;
    DWORD rowBytes = 0;
    uint64_t imageBytes = 0;
};
KvBmpRowsHeader KvBmpRowsHeaderOf(LONG width, LONG height, int bitCount, const struct KvImageMetadata* metadata);
// Writes all `size` bytes of `bytes` to `fd` at offset `at`, past interrupted and short writes:
// 0, or the reason (an errno value) it could not.
int KvWriteAllAt(int fd, const void* bytes, size_t size, int64_t at);
bool KvWritePngImage(KvImageFileWriter& writer, const char* path);
bool KvWriteJpegImage(KvImageFileWriter& writer, const char* path);
// Whole-file decoders for the file library's image file (`loadPacked`).
bool KvLoadBmpPacked(const char* nativePath, KvImagePackedLoad& load);
bool KvLoadPngPacked(const char* nativePath, KvImagePackedLoad& load);
