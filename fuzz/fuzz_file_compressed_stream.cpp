// Block-compressed streams from arbitrary bytes: the reader must end on damaged records, lying
// sizes and bogus index entries without reading past the stream or looping.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KvFile2/KvCompressedFileStream.h"
#include "KvFile2/KvMemoryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose where the reads go; the rest is the stream.
    DWORD jump = (DWORD)data[0] << 10, back = (DWORD)data[1] << 4;
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile(data + 2, size - 2));
    KvCompressedFileStreamRead reader(new KvFileStream(file), true, (DWORD)(size - 2));
    std::vector<BYTE> buffer(4096);
    DWORD got = 0;
    for (int i = 0; i < 64 && reader.Read(buffer.data(), (DWORD)buffer.size(), &got, false) && got; ++i) {
    }
    reader.Seek((LONG)jump, KV_SEEK_BEGIN);
    reader.Read(buffer.data(), 100, &got, false);
    reader.Seek((LONG)back, KV_SEEK_BEGIN);
    reader.Read(buffer.data(), 100, &got, false);
    return 0;
}
