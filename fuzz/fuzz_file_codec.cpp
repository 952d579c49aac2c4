// The block codec from arbitrary bytes: both decoders must agree, stay inside the block and the
// stated size, and whatever the compressor makes of the input must decode to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "KvFile2/KvCodec.h"

namespace {
void* Allocate(DWORD n)
{
    return malloc(n);
}
void Release(void* p)
{
    free(p);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> block(data, data + size);
    DWORD stated = KvCodecGetSize(block.data(), (DWORD)block.size());
    if (stated && stated <= (16u << 20)) {
        std::vector<BYTE> fast(stated), small(stated);
        DWORD a = KvCodecDecompress(block.data(), (DWORD)block.size(), fast.data(), stated);
        DWORD b = KvCodecDecompressSmall(block.data(), (DWORD)block.size(), small.data(), stated);
        if (a != b || (a && fast != small))
            abort();
    }
    if (size > 0 && size <= 65536) {
        std::vector<BYTE> coded(KvCodecWorstCase((DWORD)size));
        DWORD n = KvCodecCompress(data, (DWORD)size, coded.data(), (DWORD)size + 1, Allocate, Release, nullptr);
        if (n) {
            std::vector<BYTE> back(size);
            if (KvCodecDecompress(coded.data(), n, back.data(), (DWORD)size) != size || memcmp(back.data(), data, size))
                abort();
        }
    }
    return 0;
}
