// The embedded-file trailer and the vector data block from arbitrary bytes: a trailer whose
// length reaches outside the host, or a block whose counts promise more than it holds, must be
// refused or cut, never read past.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KvFile2/KvEmbeddedFile.h"
#include "KvFile2/KvVectorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    DWORD length = 0;
    if (KvFindEmbeddedTrailer(bytes.data(), (DWORD)bytes.size(), (DWORD)bytes.size(), &length) &&
        length > bytes.size() - kKvEmbeddedTrailerSize)
        __builtin_trap();
    KvVectorDataBlock holder;
    KvVectorFile::ReadBlock(bytes.data(), bytes.size(), &holder);
    return 0;
}
