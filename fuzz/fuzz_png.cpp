// Feeds the PNG reader two kinds of input: any input must give a clean failure with a reason, or
// a buffer whose every pixel can be read, never a crash, a hang or a read outside the input.
//  - Inputs that start like a PNG file (the PngSuite seeds and their mutations) are read as they
//    are and again with their chunk checksums repaired: libpng is not instrumented, and it
//    refuses chunks whose checksum is wrong before looking at them.
//  - Any other input describes a PNG that is built here: its first bytes choose the header (size,
//    every legal bit depth and colour type, interlace), a palette and a transparency chunk, and
//    the rest becomes the rows, compressed as valid image data. So every input reaches row
//    decoding, the expansions of palettes, low bit depths and transparency, 16-bit stripping
//    and the seven interlace passes, whatever the mutations do.
// Each input is read from memory or through a stdio stream, with the limits and a cancelling
// progress callback chosen from its bytes, so those paths are driven too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "KvImage/KvDIBBuffer.h"
#include "KvImage/KvPngReader.h"
#include "KvFuzzMetadata.h"

namespace {

int g_cancelAt = -1;
int CancelAt(int percent) { return percent >= g_cancelAt ? 0 : 1; }

void Read(const uint8_t* data, size_t size, uint8_t options) {
    KvPngReader reader;
    KvImageReadLimits limits;
    limits.maxImageBytes = size_t(16) << 20;  // keeps each run fast; the limit itself is tested
    if (options & 1) limits.maxSide = 1 + (options >> 4);
    reader.SetLimits(limits);
    g_cancelAt = options & 2 ? (options >> 2) * 2 : -1;
    KvPngReader::ProgressCallback progress = options & 2 ? CancelAt : nullptr;
    KvImageMetadata meta;  // the chunks the host keeps, on half the runs
    if (options & 8) reader.SetMetadata(&meta);
    bool ok;
    if ((options & 4) && size) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (!file) return;
        ok = reader.ReadOpenFile(file, progress);
        fclose(file);
    } else {
        ok = reader.ReadMemory(data, size, progress);
    }
    KvFuzzTouchMetadata(meta);
    if (!ok) {
        if (reader.GetStatus().error == KvImageReadError::None) __builtin_trap();  // no reason given
        return;
    }
    const KvDIBBuffer& dib = *reader.GetDIB();
    volatile unsigned sum = 0;
    for (DWORD i = 0; i < dib.GetImageSize(); ++i) sum = sum + dib.GetBits()[i];
    sum = sum + unsigned(reader.GetTransparentIndex()) + reader.HasAlpha();
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    Put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// The same bytes with every complete chunk's checksum recomputed.
std::vector<uint8_t> WithRepairedChecksums(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + size);
    for (size_t at = 8; at + 12 <= size;) {
        uint32_t length = Get32(&out[at]);
        if (length > size - at - 12) break;
        uint32_t crc = uint32_t(crc32(0, &out[at + 4], uInt(length + 4)));
        uint8_t* p = &out[at + 8 + length];
        p[0] = uint8_t(crc >> 24), p[1] = uint8_t(crc >> 16), p[2] = uint8_t(crc >> 8), p[3] = uint8_t(crc);
        at += 12 + length;
    }
    return out;
}

// Every colour type with each bit depth it allows.
struct Format {
    uint8_t colourType, depth, channels;
};
constexpr Format kFormats[] = {
    {0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3},  {2, 16, 3}, {3, 1, 1},
    {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {4, 8, 2}, {4, 16, 2}, {6, 8, 4}, {6, 16, 4},
};

// Bytes of filtered rows the image data must hold, the seven passes counted when interlaced.
size_t RawBytes(uint32_t w, uint32_t h, const Format& f, bool interlaced) {
    auto rows = [&](uint32_t cols, uint32_t count) {
        return cols && count ? size_t(count) * (1 + (size_t(cols) * f.depth * f.channels + 7) / 8) : 0;
    };
    if (!interlaced) return rows(w, h);
    static const uint32_t pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    size_t total = 0;
    for (const auto& p : pass)
        total += rows((w + p[2] - 1 - p[0]) / p[2], (h + p[3] - 1 - p[1]) / p[3]);
    return total;
}

// The described PNG; `bytes` holds at least the 8 bytes of the description.
std::vector<uint8_t> Synthesise(const uint8_t* bytes, size_t size) {
    const Format& f = kFormats[bytes[0] % (sizeof kFormats / sizeof kFormats[0])];
    const uint32_t w = 1 + bytes[1] % 48, h = 1 + bytes[2] % 48;
    const bool interlaced = bytes[3] & 1;
    const uint8_t flags = bytes[4];
    const size_t paletteEntries = 1 + bytes[5] % 256;
    const size_t trnsEntries = bytes[6] % (paletteEntries + 1);
    const uint8_t* rest = bytes + 8;
    const size_t restSize = size - 8;
    auto take = [&](size_t i) { return restSize ? char(rest[i % restSize]) : char(i * 37); };

    std::string png = "\x89PNG\r\n\x1a\n", ihdr;
    Put32(ihdr, w);
    Put32(ihdr, h);
    ihdr += char(f.depth);
    ihdr += char(f.colourType);
    ihdr += std::string(2, '\0');
    ihdr += char(interlaced);
    PutChunk(png, "IHDR", ihdr);
    size_t at = 0;
    if (f.colourType == 3 || (flags & 1)) {  // a palette: required for type 3, a hint otherwise
        std::string plte;
        for (size_t i = 0; i < 3 * paletteEntries; ++i) plte += take(at++);
        PutChunk(png, "PLTE", plte);
    }
    if (flags & 2) {  // transparency: per palette entry, or one colour key of the pixel's samples
        std::string trns;
        size_t length = f.colourType == 3 ? trnsEntries : f.colourType == 0 ? 2 : f.colourType == 2 ? 6 : 0;
        if (flags & 4) length = bytes[7] % 8;  // a length that does not fit the colour type
        for (size_t i = 0; i < length; ++i) trns += take(at++);
        PutChunk(png, "tRNS", trns);
    }
    std::string raw(RawBytes(w, h, f, interlaced) + (flags & 8 ? bytes[7] : 0), '\0');
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = take(at++);
    // Filter bytes stay mostly valid (0..4), so that the rows are decoded rather than refused.
    const size_t rowBytes = 1 + (size_t(w) * f.depth * f.channels + 7) / 8;
    if (!interlaced)
        for (size_t r = 0; r < raw.size(); r += rowBytes)
            if (uint8_t(raw[r]) != 0xFF) raw[r] = char(uint8_t(raw[r]) % 5);
    uLongf packed = compressBound(uLong(raw.size()));
    std::string idat(packed, '\0');
    compress2(reinterpret_cast<Bytef*>(idat.data()), &packed, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), flags >> 6);
    idat.resize(packed);
    if (flags & 16 && idat.size() > 2) {  // the image data split over two chunks
        PutChunk(png, "IDAT", idat.substr(0, idat.size() / 2));
        PutChunk(png, "IDAT", idat.substr(idat.size() / 2));
    } else {
        PutChunk(png, "IDAT", idat);
    }
    if (!(flags & 32)) PutChunk(png, "IEND", "");  // else the file is cut after the image data
    return std::vector<uint8_t>(png.begin(), png.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t options = size ? data[size - 1] : 0;
    if (size < 8 || data[0] == 0x89) {
        Read(data, size, options);
        std::vector<uint8_t> repaired = WithRepairedChecksums(data, size);
        Read(repaired.data(), repaired.size(), options);
        return 0;
    }
    std::vector<uint8_t> png = Synthesise(data, size);
    Read(png.data(), png.size(), options);
    return 0;
}
