/*
 * Answers which image format a type value, an extension, a system type or a file's first bytes
 * stand for, and builds the user's lists of extensions and names, all from one constant table. The
 * lookups walk it from the first row and hand out pointers or references into it, so a result
 * stays valid for the whole run and is not the caller's to free. Row order therefore sets the
 * order of the user's lists.
 */
#include "KvImage/KvImageFormat.h"

#include "platform/win32/KvWinKernel.h"

#include <cstring>
#include <vector>

namespace {

// The size is tested before the bytes are touched, so a short or empty head is simply no match.
bool IsBmp(const BYTE* p, size_t n) { return n >= 2 && p[0] == 'B' && p[1] == 'M'; }
bool IsPng(const BYTE* p, size_t n)
{
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= sizeof signature && std::memcmp(p, signature, sizeof signature) == 0;
}
bool IsJpeg(const BYTE* p, size_t n) { return n >= 2 && p[0] == 0xFF && p[1] == 0xD8; }

// In the order the user is told of them.
const KvImageFormat kFormats[] = {
    {KvImageFileType::Bmp, "BMP", "BMP", {".bmp", nullptr, nullptr, nullptr},
     kKvHoldsResolution | kKvHoldsProfile, 0, 0,
     IsBmp, KvReadBmpImage, KvReadBmpImageInto, KvWriteBmpImage, KvLoadBmpPacked},
    {KvImageFileType::Png, "PNG", "PNG", {".png", nullptr, nullptr, nullptr},
     kKvHoldsResolution | kKvHoldsAspect | kKvHoldsProfile | kKvHoldsExif | kKvHoldsComments | kKvHoldsTexts |
         kKvHoldsCreationTime | kKvHoldsAlpha | kKvHoldsPngColour,
     0, 0, IsPng, KvReadPngImage, KvReadPngImageInto, KvWritePngImage, KvLoadPngPacked},
    // EXIF goes in one APP1 marker; the profile in at most 255 APP2 pieces.
    {KvImageFileType::Jpeg, "JPEG", "JPG", {".jpg", ".jpeg", ".jpe", nullptr},
     kKvHoldsResolution | kKvHoldsAspect | kKvHoldsProfile | kKvHoldsExif | kKvHoldsComments, 65527,
     (size_t)255 * 65519,
     // The file library's image file opens BMP and PNG only.
     IsJpeg, KvReadJpegImage, KvReadJpegImageInto, KvWriteJpegImage, nullptr},
};

}  // namespace

std::span<const KvImageFormat> KvImageFormats() { return kFormats; }

const KvImageFormat& KvImageFormatOf(KvImageFileType type)
{
    for (const KvImageFormat& format : kFormats)
        if (format.type == type)
            return format;
    return kFormats[0];  // every type has its row
}

const KvImageFormat* KvImageFormatByExtension(const std::string& extension)
{
    // The inner loop stops at the null entry, so the four slots of a row can name at most three
    // extensions. The comparison is exact: ".jpeg" finds the JPEG row, ".JPEG" and "jpeg" find
    // none.
    for (const KvImageFormat& format : kFormats)
        for (const char* const* e = format.extensions; *e; ++e)
            if (extension == *e)
                return &format;
    return nullptr;
}

const KvImageFormat* KvImageFormatBySystemType(const char* type)
{
    for (const KvImageFormat& format : kFormats)
        if (type && _stricmp(type, format.systemType) == 0)
            return &format;
    return nullptr;
}

const KvImageFormat* KvImageFormatBySignature(const BYTE* head, size_t size)
{
    // The three signatures differ in their first byte, so at most one row can match, whatever the
    // order.
    for (const KvImageFormat& format : kFormats)
        if (format.sniff(head, size))
            return &format;
    return nullptr;
}

namespace {

// "a, b or c": every item, the last after lastSeparator.
std::string JoinForUser(const std::vector<const char*>& items, const char* lastSeparator)
{
    std::string list;
    // The first item gets no separator even when it is also the last: one item gives "a", two give
    // "a or b".
    for (size_t i = 0; i < items.size(); ++i)
        list += (i == 0 ? "" : i + 1 == items.size() ? lastSeparator : ", ") + std::string(items[i]);
    return list;
}

}  // namespace

std::string KvImageExtensionList(const char* lastSeparator)
{
    std::vector<const char*> all;
    for (const KvImageFormat& format : kFormats)
        for (const char* const* e = format.extensions; *e; ++e)
            all.push_back(*e);
    return JoinForUser(all, lastSeparator);
}

std::string KvImageFormatNameList()
{
    std::vector<const char*> names;
    for (const KvImageFormat& format : kFormats)
        names.push_back(format.name);
    return JoinForUser(names, " or ");
}
