#include "host/KvHostImageFileShared.h"

#include "KvImage/KvImage2.h"
#include "KvImage/KvImageFileLoader.h"

#include <algorithm>
#include <cstring>

using namespace KvHostImageFileShared;

namespace {

constexpr int32 kMaxSide = 32767;  // the filter record's rectangles are 16-bit
// The image buffer's block holds at most 2 GiB, header included.
constexpr size_t kMaxPixelBytes = 0x7FFFFFFFu - 4096;

std::string SizeText(uint64_t w, uint64_t h) { return std::to_string(w) + " x " + std::to_string(h); }

std::string TooLarge(uint64_t w, uint64_t h)
{
    return "too large: " + SizeText(w, h) +
           (w > (uint64_t)kMaxSide || h > (uint64_t)kMaxSide ? " (at most 32767 pixels a side)"
                                                             : " (more than 2 GiB of pixels)");
}

bool SizeOk(int64_t w, int64_t h, std::string& error)
{
    if (w <= 0 || h <= 0) {
        error = "the image has no pixels";
        return false;
    }
    if (w > kMaxSide || h > kMaxSide) {
        error = TooLarge(w, h);
        return false;
    }
    return true;
}

// One line for the user from a reader's report.
std::string ReadFailure(const KvImageReadStatus& status, const char* what)
{
    std::string detail = status.detail.empty() ? std::string() : ": " + status.detail;
    switch (status.error) {
    case KvImageReadError::CannotOpen: return "cannot open" + detail;
    case KvImageReadError::NotAFile: return status.detail + ", not an image file";
    case KvImageReadError::Empty: return "empty file";
    case KvImageReadError::NotThisFormat: return std::string("not a ") + what + " file";
    case KvImageReadError::BadHeader: return std::string("malformed ") + what + " header" + detail;
    case KvImageReadError::Unsupported: return std::string("a kind of ") + what + " file that is not read" + detail;
    case KvImageReadError::TooLarge: return TooLarge(status.width, status.height);
    case KvImageReadError::NoMemory:
        return "out of memory for a " + SizeText(status.width, status.height) + " image";
    case KvImageReadError::Truncated: return std::string("truncated ") + what + " file";
    case KvImageReadError::Corrupt: return std::string("corrupt ") + what + " data" + detail;
    case KvImageReadError::TemporaryFile: return status.detail;
    case KvImageReadError::Changed: return "changed while it was read (another program wrote to it)";
    case KvImageReadError::Cancelled:
    case KvImageReadError::None: break;
    }
    return std::string("malformed or unsupported ") + what + " file";
}

bool AllocateHostImage(KvHostImage& image, int32 w, int32 h, int32 planes, std::string& error)
{
    try {
        image.Allocate(w, h, planes);
    } catch (const std::bad_alloc&) {
        error = "out of memory for a " + SizeText(w, h) + " image";
        return false;
    }
    return true;
}

// A 5-bit channel at full range (31 is 255), as image programs show 16-bit files; the library's
// own conversion shifts by 3 and leaves white at 248.
BYTE Expand5(unsigned v) { return (BYTE)((v << 3) | (v >> 2)); }

// 16-bit pictures as the reader keeps them: 5-5-5 words, other layouts came back as 24 bits.
bool FromWords555(const KvImage2& picture, KvHostImage& image, std::string& error)
{
    if (!AllocateHostImage(image, picture.GetWidth(), picture.GetHeight(), 3, error))
        return false;
    for (int32 y = 0; y < image.height; ++y) {
        const BYTE* s = picture.GetPixelAddress(0, y);
        uint8_t* d = image.Row(y);
        for (int32 x = 0; x < image.width; ++x, s += 2, d += 3) {
            unsigned w = s[0] | (s[1] << 8);
            d[0] = Expand5((w >> 10) & 31);
            d[1] = Expand5((w >> 5) & 31);
            d[2] = Expand5(w & 31);
        }
    }
    return true;
}

// The system's image in blue-first order becomes the host's planes.
bool FromImage(KvImage2& picture, KvHostImage& image, std::string& error)
{
    bool alpha = picture.HasAlpha();
    if (!SizeOk(picture.GetWidth(), picture.GetHeight(), error))
        return false;
    if (picture.GetBitCount() == 16)
        return FromWords555(picture, image, error);
    bool converted = picture.GetBitCount() == (alpha ? 32 : 24);
    try {
        converted = converted || picture.Convert(alpha ? 32 : 24, nullptr, nullptr);
    } catch (const std::bad_alloc&) {
    }
    if (!converted) {
        error = "cannot convert the image to " + std::string(alpha ? "32" : "24") + " bits per pixel";
        return false;
    }
    int32 planes = alpha ? 4 : 3;
    if (!AllocateHostImage(image, picture.GetWidth(), picture.GetHeight(), planes, error))
        return false;
    for (int32 y = 0; y < image.height; ++y) {
        const BYTE* s = picture.GetPixelAddress(0, y);
        uint8_t* d = image.Row(y);
        for (int32 x = 0; x < image.width; ++x, s += planes, d += planes) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (alpha)
                d[3] = s[3];
        }
    }
    return true;
}

}  // namespace

const KvImageFormat* KvHostImageFileShared::FormatOf(const std::string& path, std::string& error)
{
    const KvImageFormat* format = KvImageFormatByExtension(KvHostImageExtension(path));
    if (!format)
        error = path + ": unknown image type (use " + KvImageExtensionList() + ")";
    return format;
}

std::string KvHostImageExtension(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot);
    for (char& c : ext)
        c = (char)tolower((unsigned char)c);
    return ext;
}

namespace {

// The file's pixels as stored, and its metadata as the reader found it.
bool ReadPixels(const std::string& path, KvHostImage& image, std::string& error, KvImageMetadata& meta,
                const std::function<void(int32, int32)>& sized);

// The picture as viewers show it: for each EXIF orientation, where the upright picture's pixel
// (x, y) lies in the stored one, as base + x * ax + y * ay in pixels.
bool OrientUpright(KvHostImage& image, int orientation, std::string& error)
{
    const int64_t w = image.width, h = image.height;
    int64_t base, ax, ay;
    switch (orientation) {
    case 2: base = w - 1, ax = -1, ay = w; break;                    // mirrored left to right
    case 3: base = (h - 1) * w + w - 1, ax = -1, ay = -w; break;     // turned half round
    case 4: base = (h - 1) * w, ax = 1, ay = -w; break;              // mirrored top to bottom
    case 5: base = 0, ax = w, ay = 1; break;                         // mirrored on the diagonal
    case 6: base = (h - 1) * w, ax = -w, ay = 1; break;              // to be turned clockwise
    case 7: base = (h - 1) * w + w - 1, ax = -w, ay = -1; break;     // the other diagonal
    case 8: base = w - 1, ax = w, ay = -1; break;                    // to be turned anticlockwise
    default: return true;
    }
    const bool quarter = orientation >= 5;
    KvHostImage upright;
    if (!AllocateHostImage(upright, quarter ? image.height : image.width, quarter ? image.width : image.height,
                           image.planes, error)) {
        error = "not enough memory to turn the " + SizeText(w, h) + " image upright";
        return false;
    }
    const int32 planes = image.planes;
    const uint8_t* src = image.pixels.data();
    for (int32 y = 0; y < upright.height; ++y) {
        uint8_t* d = upright.Row(y);
        int64_t at = base + y * ay;
        for (int32 x = 0; x < upright.width; ++x, at += ax, d += planes)
            memcpy(d, src + at * planes, (size_t)planes);
    }
    image = std::move(upright);
    return true;
}

// What a reader handed over, made fit to carry: damaged pieces left out with a note, the
// resolution from EXIF where the file had none of its own.
void CheckMetadata(KvImageMetadata& meta)
{
    std::string why;
    if (!meta.exif.empty() && !KvExifCheck(meta.exif, why)) {
        meta.notes.push_back("the EXIF block is damaged (" + why + "); it was left out");
        meta.exif.clear();
    }
    if (!meta.icc.empty() && !KvIccProfileFitsRgb(meta.icc, why)) {
        meta.notes.push_back("the colour profile was left out: " + why);
        meta.icc.clear();
    }
    if (!meta.resolution.Known() && !meta.exif.empty())
        KvExifResolution(meta.exif, meta.resolution);
}

}  // namespace

bool KvReadHostImage(const std::string& path, KvHostImage& image, std::string& error, KvImageMetadata* metadata,
                     const std::function<void(int32, int32)>& sized)
{
    KvImageMetadata own;
    KvImageMetadata& meta = metadata ? *metadata : own;
    meta = KvImageMetadata{};
    if (!ReadPixels(path, image, error, meta, sized))
        return false;
    CheckMetadata(meta);
    const int orientation = KvExifOrientation(meta.exif);
    if (orientation >= 2) {
        if (!OrientUpright(image, orientation, error)) {
            error = path + ": " + error;
            return false;
        }
        const bool quarter = orientation >= 5;
        KvExifChanges changes;
        changes.upright = true;
        changes.swapResolution = quarter;
        KvExifRewrite(meta.exif, changes);
        if (quarter)
            std::swap(meta.resolution.x, meta.resolution.y);
    }
    for (std::string& note : meta.notes)
        note = path + ": " + note;
    return true;
}

namespace {

bool ReadPixels(const std::string& path, KvHostImage& image, std::string& error, KvImageMetadata& meta,
                const std::function<void(int32, int32)>& sized)
{
    const KvImageFormat* format = FormatOf(path, error);
    if (!format)
        return false;
    KvImageReadLimits limits;
    limits.maxImageBytes = kMaxPixelBytes;
    limits.maxSide = kMaxSide;
    limits.refuseTruncated = true;  // a grey-padded picture is not the user's image
    // A palette's transparent entry is the picture's transparency (a logo's background), as
    // every other tRNS is: it reaches the alpha plane with the entry's own alpha, not a key
    // that the planes have no place for.
    limits.keyAsAlpha = true;
    KvImageReadStatus status;
    KvImage2 picture;
    bool direct = false;
    std::string why;
    // Rows that the format's reader can hand over as the planes hold them go straight from the
    // file into the planes: the picture is held once, not once by the codec and again by the host.
    auto intoPlanes = [&](LONG w, LONG h, int channels, ptrdiff_t& stride) -> BYTE* {
        if (sized)
            sized((int32)w, (int32)h);
        if (!AllocateHostImage(image, w, h, channels, why))
            return nullptr;
        stride = (ptrdiff_t)image.RowBytes();
        return image.pixels.data();
    };
    bool loaded = KvLoadImageFileInto(path.c_str(), format->type, intoPlanes, &picture, direct, limits, status, &meta);
    if (!loaded) {
        error = path + ": " + ReadFailure(status, format->name);
        return false;
    }
    if (direct)
        return true;
    if (!FromImage(picture, image, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

bool KvReadHostMask(const std::string& path, KvHostMask& mask, std::string& error)
{
    KvHostImage image;
    if (!KvReadHostImage(path, image, error))
        return false;
    mask.width = image.width;
    mask.height = image.height;
    mask.bytes.resize((size_t)image.width * image.height);
    for (int32 y = 0; y < image.height; ++y) {
        const uint8_t* s = image.Row(y);
        for (int32 x = 0; x < image.width; ++x, s += image.planes)
            mask.bytes[(size_t)y * image.width + x] = (uint8_t)((s[0] * 77 + s[1] * 150 + s[2] * 29 + 128) >> 8);
    }
    return true;
}
