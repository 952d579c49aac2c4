// Feeds arbitrary bytes to the JPEG decoder, into a new buffer and, when that succeeds, into
// existing 8- and 32-bit buffers of the same size: any input must give a clean failure or a
// complete image, never a crash, a hang or a read outside the input.
// The codec itself is not instrumented, so coverage cannot guide the fuzzer into the JPEG
// structure; each input is therefore also applied as a patch (2-byte offset, then the bytes to
// write there, cut at the patch's end) to built-in baseline, progressive and grey images.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvJpegDecoder.h"
#include "KvFuzzMetadata.h"

namespace {

std::vector<std::vector<uint8_t>> g_seeds;

std::vector<uint8_t> MakeSeed(bool progressive, bool grey) {
    const int width = 40, height = 24, components = grey ? 1 : 3;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.restart_in_rows = grey ? 1 : 0;
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(size_t(width) * components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 5 + cinfo.next_scanline * 9);
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> seed(out, out + size);
    free(out);
    return seed;
}

void Touch(const KvDIBBuffer& dib) {
    volatile unsigned sum = 0;
    for (DWORD i = 0; i < dib.GetImageSize(); ++i) sum = sum + dib.GetBits()[i];
}

// Through a stdio stream, as image files are read, refusing truncated streams: a failure must
// say why.
void DecodeStream(const uint8_t* data, size_t size) {
    if (!size) return;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return;
    KvJpegDecoder decoder;
    KvImageReadLimits limits;
    limits.maxImageBytes = size_t(2) << 20;
    limits.refuseTruncated = true;
    decoder.SetLimits(limits);
    KvImageMetadata meta;  // the markers the host keeps
    decoder.SetMetadata(&meta);
    KvDIBBuffer image;
    if (decoder.DecodeFile(file, &image)) Touch(image);
    else if (decoder.GetStatus().error == KvImageReadError::None) __builtin_trap();
    KvFuzzTouchMetadata(meta);
    fclose(file);
}

void Decode(const uint8_t* data, size_t size) {
    DecodeStream(data, size);
    KvJpegDecoder decoder;
    decoder.SetMaxImageBytes(size_t(2) << 20);  // keeps each run fast; the limit itself is tested
    KvDIBBuffer image;
    if (!decoder.Decode(data, DWORD(size), &image)) return;
    Touch(image);
    const int depths[] = {8, 32};
    for (int bits : depths) {
        KvDIBBuffer other;
        if (bits == 8) {
            BYTE header[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)] = {};
            reinterpret_cast<BITMAPINFO*>(header)->bmiHeader = {
                sizeof(BITMAPINFOHEADER), image.GetWidth(), -image.GetHeight(), 1, 8, BI_RGB,
                0, 0, 0, 0, 0};
            other.CreateFromHeader(reinterpret_cast<BITMAPINFO*>(header));
        } else {
            other.Create(image.GetWidth(), -image.GetHeight(), bits, nullptr);
        }
        if (decoder.Decode(data, DWORD(size), &other)) Touch(other);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_seeds = {MakeSeed(false, false), MakeSeed(true, false), MakeSeed(false, true)};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Decode(data, size);
    if (size < 3) return 0;
    const std::vector<uint8_t>& seed = g_seeds[data[0] % g_seeds.size()];
    size_t offset = (size_t(data[1]) << 8 | data[2]) % seed.size();
    // The patch ends the stream: what lies past it is cut, so truncations are covered too.
    std::vector<uint8_t> patched(seed.begin(), seed.begin() + long(offset));
    patched.insert(patched.end(), data + 3, data + size);
    if (patched.size() < seed.size() && (data[0] & 0x80))
        patched.insert(patched.end(), seed.begin() + long(patched.size()), seed.end());
    Decode(patched.data(), patched.size());
    return 0;
}
