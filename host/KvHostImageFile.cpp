#include "host/KvHostImageFile.h"

#include "KvGfxUtil/KvBmpFile.h"
#include "KvGfxUtil/KvImage2.h"
#include "KvGfxUtil/KvImageFileWriter.h"
#include "platform/win32/KvWinKernel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32 kMaxSide = 32767;  // the filter record's rectangles are 16-bit

bool SizeOk(int64_t w, int64_t h, std::string& error)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        error = "image size " + std::to_string(w) + " x " + std::to_string(h) +
                " is outside 1 .. 32767 pixels a side";
        return false;
    }
    return true;
}

// The system's image in blue-first order becomes the host's planes.
bool FromImage(KvImage2& picture, KvHostImage& image, std::string& error)
{
    bool alpha = picture.HasAlpha();
    if (!SizeOk(picture.GetWidth(), picture.GetHeight(), error))
        return false;
    if (picture.GetBitCount() != (alpha ? 32 : 24) && !picture.Convert(alpha ? 32 : 24, nullptr, nullptr)) {
        error = "cannot convert the image to " + std::string(alpha ? "32" : "24") + " bits per pixel";
        return false;
    }
    int32 planes = alpha ? 4 : 3;
    image.Allocate(picture.GetWidth(), picture.GetHeight(), planes);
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

// A top-down packed DIB in global memory for the system's writer: 32 bits with transparency
// (kept by PNG), else 24.
HGLOBAL ToPackedDib(const KvHostImage& image, bool keepAlpha)
{
    int bits = keepAlpha ? 32 : 24;
    int bytes = bits / 8;
    size_t rowBytes = (((size_t)image.width * bits + 31) / 32) * 4;
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + rowBytes * image.height);
    BYTE* p = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
    if (!p) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(p);
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = image.width;
    h->biHeight = -image.height;
    h->biPlanes = 1;
    h->biBitCount = (WORD)bits;
    h->biCompression = BI_RGB;
    h->biSizeImage = (DWORD)(rowBytes * image.height);
    BYTE* rows = p + sizeof(BITMAPINFOHEADER);
    for (int32 y = 0; y < image.height; ++y) {
        const uint8_t* s = image.Row(y);
        BYTE* d = rows + rowBytes * y;
        for (int32 x = 0; x < image.width; ++x, s += image.planes, d += bytes) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (bytes == 4)
                d[3] = s[3];
        }
    }
    GlobalUnlock(block);
    return block;
}

enum class Kind { None, Bmp, Png, Jpeg };

Kind KindOf(const std::string& path)
{
    std::string ext = KvHostImageExtension(path);
    if (ext == ".bmp")
        return Kind::Bmp;
    if (ext == ".png")
        return Kind::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return Kind::Jpeg;
    return Kind::None;
}

}  // namespace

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

bool KvReadHostImage(const std::string& path, KvHostImage& image, std::string& error)
{
    Kind kind = KindOf(path);
    if (kind == Kind::None) {
        error = path + ": unknown image type (use .bmp, .png, .jpg or .jpeg)";
        return false;
    }
    if (FILE* f = fopen(path.c_str(), "rb")) {
        fclose(f);
    } else {
        error = path + ": cannot open: " + strerror(errno);
        return false;
    }
    KvImage2 picture;
    // The system knows JPEG files by ".jpg"; any other accepted name of a JPEG file is tried by
    // content.
    bool byContent = kind == Kind::Jpeg && KvHostImageExtension(path) != ".jpg";
    if (!KvLoadImageFile(path.c_str(), &picture, byContent)) {
        const char* what = kind == Kind::Bmp ? "BMP" : kind == Kind::Png ? "PNG" : "JPEG";
        error = path + ": malformed or unsupported " + std::string(what) + " file";
        return false;
    }
    std::string why;
    if (!FromImage(picture, image, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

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

bool KvWriteHostImage(const std::string& path, const KvHostImage& image, std::string& error)
{
    Kind kind = KindOf(path);
    if (kind == Kind::None) {
        error = path + ": unknown image type (use .bmp, .png, .jpg or .jpeg)";
        return false;
    }
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    // The system's writer knows the type by the name, so the temporary file carries it too.
    const char* suffix = kind == Kind::Bmp ? ".bmp" : kind == Kind::Png ? ".png" : ".jpg";
    std::string temp = (slash == std::string::npos ? std::string("./") : folder) + ".lumvero-XXXXXX" + suffix;
    int fd = mkstemps(temp.data(), (int)strlen(suffix));
    if (fd < 0) {
        error = path + ": cannot create a file in " + folder + ": " + strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a newly created file would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);

    std::string why;
    bool ok = false;
    if (HGLOBAL dib = ToPackedDib(image, image.planes == 4 && kind == Kind::Png)) {
        KvImageFileWriter writer(dib);
        writer.SetAlpha(image.planes == 4 ? 1 : 0);
        if (kind == Kind::Jpeg)
            writer.SetProgressive(false);
        ok = writer.Save(temp.c_str());
        GlobalFree(dib);
    } else {
        why = "not enough memory";
    }
    if (ok) {
        // The data must be on disk before the name points at it.
        int sync = open(temp.c_str(), O_RDONLY);
        ok = sync >= 0 && fsync(sync) == 0;
        if (sync >= 0)
            close(sync);
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        why = strerror(errno);
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        error = path + ": cannot write" + (why.empty() ? std::string() : ": " + why);
        return false;
    }
    return true;
}
