/*
 * Checks streams laid over a shared memory file, where each stream has its own position but the
 * bytes live in the one file. The fixture's tests compare what a stream, copy, window, slave or
 * clone reads with the same offsets of a known 100000-byte pattern. The last test caps the file's
 * writes to see which exception a short write raises and which an outright failure.
 */
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvFileStream.h"
#include "KvFile2/KvMemoryFile.h"
#include "KvFileTestUtil.h"

namespace {

// The i / 256 term shifts each block by one, since i * 7 alone repeats every 256 bytes: byte 0 is
// 0 and byte 256 is 1, so a read that is off by a whole block shows.
std::vector<BYTE> Counting(size_t n)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (BYTE)(i * 7 + i / 256);
    return bytes;
}

struct MemoryFileFixture : ::testing::Test {
    std::vector<BYTE> data = Counting(100000);
    // Built from data, so it has to stay declared after it.
    KvInterfacePtr<KvMemoryFile> file{new KvMemoryFile(data.data(), data.size())};
};

TEST_F(MemoryFileFixture, StreamsOverOneFileKeepTheirOwnPositions)
{
    KvFileStream a(file), b(file);
    b.Seek(500, KV_SEEK_BEGIN);
    BYTE x[3], y[3];
    DWORD got = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(a.Read(x, 3, &got, false));
        ASSERT_TRUE(b.Read(y, 3, &got, false));
        EXPECT_EQ(x[0], data[3 * i]);
        EXPECT_EQ(y[0], data[500 + 3 * i]);
    }
    // The length counts what went through this stream, two reads of 3, not the 100000 bytes of the
    // file.
    EXPECT_EQ(a.GetLength(), 6u);
    EXPECT_TRUE(a.Read(x, 0, &got, false));
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(a.Seek(0, KV_SEEK_END));
}

TEST_F(MemoryFileFixture, CopiedStreamStartsAtTheOthersPosition)
{
    KvFileStream a(file);
    a.Seek(100, KV_SEEK_BEGIN);
    KvFileStream copy(a);
    EXPECT_EQ(copy.GetPosition(), 100u);
    EXPECT_EQ(copy.GetLength(), 0u);
    DWORD written = 0;
    // Lands at the inherited position, so the ten digits fill file offsets 100 to 109.
    ASSERT_TRUE(copy.Write("0123456789", 10, &written));
    EXPECT_EQ(copy.GetLength(), 10u);
    EXPECT_EQ(file->Bytes()[109], '9');
}

TEST_F(MemoryFileFixture, MemoryWindowReadsItsRangeOnly)
{
    KvFileStream source(file);
    source.Seek(1000, KV_SEEK_BEGIN);
    // Offset 0 of the window is the source's position, 1000. Asking for 60000 bytes gives the
    // 50000 in range and still counts as success.
    KvMemoryFileStream window(&source, 50000);
    std::vector<BYTE> out(60000);
    DWORD got = 0;
    ASSERT_TRUE(window.Read(out.data(), 60000, &got, false));
    ASSERT_EQ(got, 50000u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 50000, data.begin() + 1000));
    window.Seek(50000, KV_SEEK_BEGIN);
    EXPECT_TRUE(window.Read(out.data(), 10, &got, false));
    EXPECT_EQ(got, 0u);

    window.Seek(200, KV_SEEK_BEGIN);
    KvFileStream* clone = nullptr;
    // The clone starts at the window's position, 200, which is file offset 1200. It then moves on
    // its own, and the caller has to delete it.
    ASSERT_TRUE(window.Clone(&clone));
    ASSERT_TRUE(clone->Read(out.data(), 5, &got, false));
    EXPECT_EQ(out[0], data[1200]);
    EXPECT_EQ(window.GetPosition(), 200u);
    delete clone;

    // Small reads across a buffer boundary come out in order.
    window.Seek(32760, KV_SEEK_BEGIN);
    ASSERT_TRUE(window.Read(out.data(), 16, &got, false));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 16, data.begin() + 1000 + 32760));
}

TEST_F(MemoryFileFixture, SlaveReadsFromTheMastersPositionAndRestoresIt)
{
    KvFileStream master(file);
    master.Seek(10, KV_SEEK_BEGIN);
    // Takes position 10 now, so the master's later move to 77 does not affect what the slave
    // reads.
    KvFileStreamSlave slave(&master);
    master.Seek(77, KV_SEEK_BEGIN);
    BYTE x[4];
    DWORD got = 0;
    ASSERT_TRUE(slave.Read(x, 4, &got, false));
    EXPECT_EQ(x[0], data[10]);
    EXPECT_EQ(master.GetPosition(), 77u);
    KvFileStream* clone = nullptr;
    ASSERT_TRUE(slave.Clone(&clone));
    ASSERT_TRUE(clone->Read(x, 1, &got, false));
    // The slave's 4-byte read took it from 10 to 14, and the clone goes on from there.
    EXPECT_EQ(x[0], data[14]);
    delete clone;
}

struct ShortHandler : IKvFileErrorHandler {
    int calls = 0;
    bool OnError(bool failed, DWORD) override
    {
        ++calls;
        EXPECT_FALSE(failed);
        // With false the write throws. A short write reports failed as false, unlike the
        // streamless write below, which fails outright.
        return false;
    }
};

TEST(KvWriteAllOrThrow, ShortWriteThrowsUnlessTheHandlerGoesOn)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile);
    file->SetWriteLimit(6);
    KvFileStream stream(file);
    ShortHandler handler;
    EXPECT_THROW(KvWriteAllOrThrow(&stream, "0123456789", 10, &handler), KvFileIncompleteWriteException);
    EXPECT_EQ(handler.calls, 1);
    EXPECT_EQ(file->Bytes().size(), 6u);
    KvFileStream none;  // no file at all: the write fails outright
    EXPECT_THROW(KvWriteAllOrThrow(&none, "x", 1, nullptr), KvFileErrorException);
}

}  // namespace
