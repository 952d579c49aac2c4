/*
 * Reads and writes BMP, PNG and JPEG files as 8-bit RGB or RGBA pixel images, and turns an image
 * into a one-byte-per-pixel mask. The lower-cased file extension picks the codec; the content must
 * then match it. Each codec works on an already open stream and reports a bare reason, to which
 * the public functions add the path. Reads decode straight into the caller's image, while writes
 * go to a temporary file that is renamed over the target once everything has succeeded.
 */
#include "platform/host/KvHostImageFile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int32 kMaxSide = 32767;  // the filter record's rectangles are 16-bit

// Closes the stream on every return path of a read. The write path manages its stream by hand
// because it must check the result of fclose.
struct File {
    FILE* f = nullptr;
    ~File()
    {
        if (f)
            fclose(f);
    }
};

// The top byte is widened to unsigned before the shift, since a value of 128 or more would
// otherwise reach the sign bit of an int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t Le16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back((uint8_t)(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}

// Takes 64-bit sides so that signed BMP sizes and unsigned PNG or JPEG sizes can be compared
// without wrapping. The readers call it before Allocate, so a bad header cannot ask for a huge
// buffer.
bool SizeOk(int64_t w, int64_t h, std::string& error)
{
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
        error = "image size " + std::to_string(w) + " x " + std::to_string(h) +
                " is outside 1 .. 32767 pixels a side";
        return false;
    }
    return true;
}

// ---- BMP: uncompressed 8, 24 and 32 bits per pixel ----
bool ReadBmp(FILE* f, KvHostImage& image, std::string& error)
{
    std::vector<uint8_t> file;
    uint8_t chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        file.insert(file.end(), chunk, chunk + n);
    // 54 bytes cover the 14-byte file header and a 40-byte info header, so the fixed-offset reads
    // below stay inside the buffer.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M') {
        error = "not a BMP file or too short";
        return false;
    }
    uint32_t offBits = Le32(&file[10]);
    uint32_t headerSize = Le32(&file[14]);
    if (headerSize < 40 || 14 + (size_t)headerSize > file.size()) {
        error = "unsupported BMP header";
        return false;
    }
    // Sides are signed in the file. Holding them in 64 bits lets even the most negative 32-bit
    // height be negated below.
    int64_t w = (int32_t)Le32(&file[18]);
    int64_t h = (int32_t)Le32(&file[22]);
    uint16_t bits = Le16(&file[28]);
    uint32_t compression = Le32(&file[30]);
    uint32_t used = Le32(&file[46]);
    // A negative height marks rows stored top to bottom; a positive one means the bottom row comes
    // first.
    bool topDown = h < 0;
    if (topDown)
        h = -h;
    if (!SizeOk(w, h, error))
        return false;
    if (compression != 0 || (bits != 8 && bits != 24 && bits != 32)) {
        error = "unsupported BMP (only uncompressed 8, 24 and 32 bits per pixel are read)";
        return false;
    }
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes for 15 bytes of pixels.
    size_t stride = (((size_t)w * bits + 31) / 32) * 4;
    // The offset is tested first so that the subtraction cannot wrap below zero.
    if (offBits > file.size() || stride * (size_t)h > file.size() - offBits) {
        error = "BMP pixel data is short";
        return false;
    }
    // Zero-filled at full size, so a pixel index beyond a short palette gives black instead of
    // reading past the end.
    std::vector<uint8_t> palette(256 * 4, 0);
    if (bits == 8) {
        // A colour count of zero means the full 256 entries.
        size_t count = used ? used : 256;
        size_t at = 14 + headerSize;
        // The palette must end before the pixel data, whose offset is already known to lie within
        // the file, so the copy below stays in bounds.
        if (count > 256 || at + count * 4 > offBits) {
            error = "BMP palette is malformed";
            return false;
        }
        memcpy(palette.data(), &file[at], count * 4);
    }
    // The result has three planes for every depth; the fourth byte of a 32-bit pixel is not read.
    image.Allocate((int32)w, (int32)h, 3);
    for (int64_t y = 0; y < h; ++y) {
        // In a bottom-up file of 3 rows, y = 0 takes stored row 2.
        const uint8_t* row = &file[offBits + stride * (size_t)(topDown ? y : h - 1 - y)];
        uint8_t* dst = image.Row((int32)y);
        for (int64_t x = 0; x < w; ++x, dst += 3) {
            // Palette entries and direct pixels both hold blue, green, red in that order, so one
            // swap serves all depths.
            const uint8_t* s = bits == 8 ? &palette[(size_t)row[x] * 4] : row + x * (bits / 8);
            dst[0] = s[2];
            dst[1] = s[1];
            dst[2] = s[0];
        }
    }
    return true;
}

// Builds the whole file in memory and writes it in one call. It gives no reason on failure, so the
// caller's message then ends at "cannot write".
bool WriteBmp(FILE* f, const KvHostImage& image)
{
    int32 bits = image.planes == 4 ? 32 : 24;
    size_t stride = (((size_t)image.width * bits + 31) / 32) * 4;
    std::vector<uint8_t> v;
    size_t size = 54 + stride * image.height;
    v.push_back('B');
    v.push_back('M');
    Put32(v, (uint32_t)size);
    Put32(v, 0);
    Put32(v, 54);
    Put32(v, 40);
    Put32(v, (uint32_t)image.width);
    Put32(v, (uint32_t)image.height);
    Put16(v, 1);
    Put16(v, (uint16_t)bits);
    Put32(v, 0);
    Put32(v, (uint32_t)(stride * image.height));
    Put32(v, 2835);
    Put32(v, 2835);
    Put32(v, 0);
    Put32(v, 0);
    // Reused for every row; the padding bytes at its end are never touched and stay zero.
    std::vector<uint8_t> row(stride, 0);
    // The height was written as positive, so rows must go out bottom first.
    for (int32 y = image.height - 1; y >= 0; --y) {
        const uint8_t* s = image.Row(y);
        for (int32 x = 0; x < image.width; ++x, s += image.planes) {
            uint8_t* d = &row[(size_t)x * (bits / 8)];
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            if (bits == 32)
                d[3] = s[3];
        }
        v.insert(v.end(), row.begin(), row.end());
    }
    return fwrite(v.data(), 1, v.size(), f) == v.size();
}

// ---- PNG through libpng's simplified interface ----
bool ReadPng(FILE* f, KvHostImage& image, std::string& error)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, f)) {
        error = std::string("malformed PNG: ") + png.message;
        return false;
    }
    if (!SizeOk(png.width, png.height, error)) {
        png_image_free(&png);
        return false;
    }
    bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Setting the format between the begin and finish calls makes libpng convert palette, grey and
    // 16-bit files to 8-bit RGB or RGBA.
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image.Allocate((int32)png.width, (int32)png.height, alpha ? 4 : 3);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), (png_int_32)image.RowBytes(), nullptr)) {
        error = std::string("malformed PNG: ") + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool WritePng(FILE* f, const KvHostImage& image, std::string& error)
{
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32)image.width;
    png.height = (png_uint_32)image.height;
    png.format = image.planes == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (!png_image_write_to_stdio(&png, f, 0, image.pixels.data(), (png_int_32)image.RowBytes(), nullptr)) {
        error = std::string("cannot write PNG: ") + png.message;
        return false;
    }
    return true;
}

// ---- JPEG through libjpeg, errors returned through a jump ----
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires error_exit not to return, and its default ends the process. This one saves the
// message and jumps back to the setjmp in the calling codec.
void JpegExit(j_common_ptr cinfo)
{
    JpegError* e = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    longjmp(e->jump, 1);
}

bool ReadJpeg(FILE* f, KvHostImage& image, std::string& error)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegExit;
    // Must be set before the first library call that can fail; an error in any later call resumes
    // here with a nonzero value.
    if (setjmp(err.jump)) {
        error = std::string("malformed JPEG: ") + err.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header fills in default output settings, so this must come after it and before
    // jpeg_start_decompress.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (!SizeOk(cinfo.output_width, cinfo.output_height, error) || cinfo.output_components != 3) {
        // Relies on the caller passing an empty error string: text here means SizeOk has already
        // given the reason.
        if (error.empty())
            error = "unsupported JPEG colour layout";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    image.Allocate((int32)cinfo.output_width, (int32)cinfo.output_height, 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.Row((int32)cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool WriteJpeg(FILE* f, const KvHostImage& image, std::string& error)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegExit;
    // Built before setjmp so that a jump back lands within its lifetime and it is destroyed
    // normally on return.
    std::vector<uint8_t> rgb((size_t)image.width * 3);
    if (setjmp(err.jump)) {
        error = std::string("cannot write JPEG: ") + err.message;
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = (JDIMENSION)image.width;
    cinfo.image_height = (JDIMENSION)image.height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, which must therefore be set first, and they
    // would overwrite a quality chosen earlier.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int32 y = 0; y < image.height; ++y) {
        const uint8_t* s = image.Row(y);
        // Packs each row to three bytes per pixel, which drops the alpha of a four-plane image.
        for (int32 x = 0; x < image.width; ++x)
            memcpy(&rgb[(size_t)x * 3], s + (size_t)x * image.planes, 3);
        JSAMPROW row = rgb.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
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

// Returns the extension in lower case with its dot, or an empty string. A dot before the last
// slash belongs to a folder: "a/B.PNG" gives ".png", "a.b/c" gives nothing.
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
    File file;
    file.f = fopen(path.c_str(), "rb");
    if (!file.f) {
        error = path + ": cannot open: " + strerror(errno);
        return false;
    }
    std::string why;
    bool ok = kind == Kind::Bmp ? ReadBmp(file.f, image, why)
              : kind == Kind::Png ? ReadPng(file.f, image, why)
                                  : ReadJpeg(file.f, image, why);
    if (!ok)
        error = path + ": " + why;
    return ok;
}

// Accepts any readable image and reduces it to brightness; alpha plays no part. The mask is left
// unchanged if the read fails.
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

// Until the final rename an existing file at the path is untouched, so a failed write leaves the
// old content in place.
bool KvWriteHostImage(const std::string& path, const KvHostImage& image, std::string& error)
{
    Kind kind = KindOf(path);
    if (kind == Kind::None) {
        error = path + ": unknown image type (use .bmp, .png, .jpg or .jpeg)";
        return false;
    }
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    std::string temp = (slash == std::string::npos ? std::string("./") : folder) + ".lumvero-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot create a file in " + folder + ": " + strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a newly created file would have.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        unlink(temp.c_str());
        error = path + ": cannot write: " + strerror(errno);
        return false;
    }
    std::string why;
    bool ok = kind == Kind::Bmp ? WriteBmp(f, image)
              : kind == Kind::Png ? WritePng(f, image, why)
                                  : WriteJpeg(f, image, why);
    // Each call stands before "&& ok" so that it runs even after a failure, and the stream is
    // always closed. The flush must precede fsync, which sees only what has left the stdio buffer.
    ok = fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = fclose(f) == 0 && ok;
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
