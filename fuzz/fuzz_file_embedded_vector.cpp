// The embedded-file trailer and the vector data block from arbitrary bytes: a trailer whose
// length reaches outside the host, or a block whose counts promise more than it holds, must be
// refused or cut, never read past.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KvFile2/KvEmbeddedFile.h"
#include "KvFile2/KvVectorFile.h"

namespace {

struct Holder : IKvVectorDataHolder {
    KvVectorBlockHeader header;
    std::vector<BYTE> first, second, points, ranges;
    void SetHeader(const KvVectorBlockHeader& h, const BYTE* a, const BYTE* b) override
    {
        header = h;
        first.assign(a, a + h.firstLength);
        second.assign(b, b + h.secondLength);
    }
    void SetPoints(const BYTE* bytes, DWORD size) override { points.assign(bytes, bytes + size); }
    void SetRanges(const BYTE* bytes, DWORD size) override { ranges.assign(bytes, bytes + size); }
    KvVectorBlockHeader GetHeader() const override { return header; }
    const BYTE* GetFirst() const override { return first.data(); }
    const BYTE* GetSecond() const override { return second.data(); }
    const BYTE* GetPoints() const override { return points.data(); }
    const BYTE* GetRanges() const override { return ranges.data(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    DWORD length = 0;
    if (KvFindEmbeddedTrailer(bytes.data(), (DWORD)bytes.size(), (DWORD)bytes.size(), &length) &&
        length > bytes.size() - kKvEmbeddedTrailerSize)
        __builtin_trap();
    Holder holder;
    KvVectorFile::ReadBlock(bytes.data(), bytes.size(), &holder);
    return 0;
}
