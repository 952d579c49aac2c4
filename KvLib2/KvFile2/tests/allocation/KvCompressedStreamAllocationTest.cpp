// A compressed stream's reader makes its buffers from what the stream really holds: records
// that state sizes far beyond their own bytes must not make the heap give what they state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "KvFile2/KvCompressedFileStream.h"
#include "KvFile2/KvMemoryFile.h"
#include "KvLib2/KvFile2/tests/KvFileTestUtil.h"
#include "KvLib2/KvUtil2/tests/KvReplacedAllocation.h"


namespace {

std::atomic<size_t> g_largest{0};

void* Allocate(std::size_t size)
{
    size_t seen = g_largest.load();
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
    return std::malloc(size ? size : 1);
}

}  // namespace

KV_REPLACE_GLOBAL_ALLOCATION(Allocate, std::free)

namespace {

// Reads the whole stream, then from two other places, as the fuzz target does.
size_t LargestAllocationOfReading(const std::vector<BYTE>& stream, DWORD elsewhere)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile(stream.data(), stream.size()));
    KvCompressedFileStreamRead reader(new KvFileStream(file), true, (DWORD)stream.size());
    std::vector<BYTE> buffer(4096);
    g_largest = 0;
    DWORD got = 0;
    for (int i = 0; i < 64 && reader.Read(buffer.data(), (DWORD)buffer.size(), &got, false) && got; ++i) {
    }
    EXPECT_EQ(got, 0u) << "the damaged records gave bytes";
    reader.Seek((LONG)elsewhere, KV_SEEK_BEGIN);
    reader.Read(buffer.data(), 100, &got, false);
    reader.Seek(0, KV_SEEK_BEGIN);
    reader.Read(buffer.data(), 100, &got, false);
    return g_largest;
}

}  // namespace

TEST(KvCompressedStreamAllocation, RecordsThatStateMoreThanTheyHoldMakeNoBufferOfThatSize)
{
    // Coded records of ten and nine bytes that each state 256 MB, behind a header that states
    // 4 GB (the 31 bytes of stream from the fuzz target's input).
    const std::vector<BYTE> claims = KvBytes()
                                         .U32(0xFFFFFFFF)
                                         .U32(10)
                                         .Bytes("QH")
                                         .U32(256u << 20)
                                         .U32(0xFFFFFFFF)
                                         .U32(9)
                                         .Bytes("QH")
                                         .U32(256u << 20)
                                         .Bytes({0x80, 0, 0});
    ASSERT_EQ(claims.size(), 31u);
    EXPECT_LT(LargestAllocationOfReading(claims, 1024), 65536u);
}
