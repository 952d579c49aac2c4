// Feeds arbitrary bytes to the PNG reader: any input must give a clean failure or a buffer
// whose every pixel can be read, never a crash, a hang or a read outside the input.
// libpng itself is not instrumented, and it refuses chunks whose checksum is wrong before
// looking at them, so each input is also tried with its chunk checksums repaired: mutations
// then reach the header, palette, transparency and compressed-data handling.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "KvGfxUtil/KvDIBBuffer.h"
#include "KvGfxUtil/KvPngReader.h"

namespace {

void Read(const uint8_t* data, size_t size) {
    KvPngReader reader;
    reader.SetMaxImageBytes(size_t(16) << 20);  // keeps each run fast; the limit itself is tested
    if (!reader.ReadMemory(data, size)) return;
    const KvDIBBuffer& dib = *reader.GetDIB();
    volatile unsigned sum = 0;
    for (DWORD i = 0; i < dib.GetImageSize(); ++i) sum = sum + dib.GetBits()[i];
}

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Read(data, size);
    std::vector<uint8_t> repaired = WithRepairedChecksums(data, size);
    Read(repaired.data(), repaired.size());
    return 0;
}
