/*
 * Checks the compressed stream writer and reader against each other and against byte layouts
 * worked out by hand, with memory files as storage. Data from Compressible or Noise goes through
 * WriteStream, which finishes the stream and hands back its bytes; a test then inspects those
 * bytes, damages them, or reads them through StreamReader. The layout tested is a four-byte
 * uncompressed total followed by records, where a length word counts a two-letter tag plus the
 * payload. The tests for cancelling, a full destination and seeking build the writer themselves,
 * because they must act on it or its file while writing goes on.
 */
#include "KvFile2/KvCompressedFileStream.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvMemoryFile.h"
#include "KvUtil2/KvException.h"
#include "KvFileTestUtil.h"

#include <random>

namespace {

// The fixed seed gives the same bytes on every run. Eight letters are drawn at random and shifted
// by 0, 1 or 2 according to the 4096-byte stretch, so a byte holds about three bits of information
// and blocks shrink without becoming trivial.
std::vector<BYTE> Compressible(size_t n)
{
    std::vector<BYTE> bytes(n);
    std::mt19937 random(11);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (BYTE)("abcdefgh"[random() % 8] + (i / 4096) % 3);
    return bytes;
}

// Uses the low eight bits of the generator, so the values spread over the whole byte range and
// leave a coder nothing to gain.
std::vector<BYTE> Noise(size_t n)
{
    std::vector<BYTE> bytes(n);
    std::mt19937 random(5);
    for (BYTE& b : bytes)
        b = (BYTE)random();
    return bytes;
}

// Writes `data` as a compressed stream at the start of a memory file; answers the file's bytes.
std::vector<BYTE> WriteStream(const std::vector<BYTE>& data, DWORD level, bool blockMode, bool index,
                              DWORD chunk = 1000)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile);
    // The file pointer stays with this function so that the bytes can be fetched after the writer
    // is done.
    KvCompressedFileStreamWrite writer(new KvFileStream(file), true, level, nullptr, blockMode);
    // The index is sized from the total length, so it is switched on before the first write.
    if (index)
        writer.EnableIndex((DWORD)data.size());
    for (size_t at = 0; at < data.size(); at += chunk) {
        // The last chunk may be short: 300000 bytes in chunks of 777 make 386 full writes and one
        // of 78.
        DWORD n = (DWORD)std::min<size_t>(chunk, data.size() - at), written = 0;
        EXPECT_TRUE(writer.Write(data.data() + at, n, &written));
    }
    // Finish must come before the bytes are taken, since a partly filled block may still be
    // waiting in the writer.
    writer.Finish();
    return file->Bytes();
}

// Member order matters here: reader is built from file, so file has to be declared, and therefore
// constructed, first.
struct StreamReader {
    explicit StreamReader(const std::vector<BYTE>& bytes)
        : file(new KvMemoryFile(bytes.data(), bytes.size())),
          reader(new KvFileStream(file), true, (DWORD)bytes.size())
    {
    }
    // Shrinks the result to the count actually read, so a read cut off by the end shows as a
    // shorter vector. The optional flag tells a short read, which succeeds, from one that found
    // nothing.
    std::vector<BYTE> ReadAt(DWORD position, DWORD size, bool* ok = nullptr)
    {
        std::vector<BYTE> out(size);
        DWORD got = 0;
        reader.Seek((LONG)position, KV_SEEK_BEGIN);
        bool result = reader.Read(out.data(), size, &got, false);
        if (ok)
            *ok = result;
        out.resize(got);
        return out;
    }
    KvInterfacePtr<KvMemoryFile> file;
    KvCompressedFileStreamRead reader;
};

// The caller keeps at + n within the vector; nothing here clamps it.
std::vector<BYTE> Slice(const std::vector<BYTE>& v, size_t at, size_t n)
{
    return std::vector<BYTE>(v.begin() + at, v.begin() + at + n);
}

TEST(KvCompressedFileStream, LevelZeroWithIndexHasTheHandWorkedLayout)
{
    std::vector<BYTE> data = Noise(40000);
    // The index record's length 14 is tag 2, block size 4 and two offsets of 4. The first data
    // record therefore starts at 4 + 4 + 14 = 22, and the last block holds 40000 - 32768 = 7232
    // bytes, or 7234 with its tag.
    std::vector<BYTE> bytes = WriteStream(data, 0, true, true);
    // Header; index record for 40000 / 32768 + 1 = 2 blocks; two stored records.
    std::vector<BYTE> expected = KvBytes()
                                     .U32(40000)
                                     .U32(14)
                                     .Bytes("ID")
                                     .U32(32768)
                                     .U32(22)
                                     .U32(22 + 4 + 32770)
                                     .U32(32770)
                                     .Bytes("NC")
                                     .Bytes(Slice(data, 0, 32768))
                                     .U32(7234)
                                     .Bytes("NC")
                                     .Bytes(Slice(data, 32768, 7232));
    EXPECT_EQ(bytes, expected);
}

TEST(KvCompressedFileStream, IncompressibleBlockIsStoredAndCompressibleOneCoded)
{
    std::vector<BYTE> noise = Noise(65536);
    std::vector<BYTE> stored = WriteStream(noise, 3, true, false);
    // Offset 4 is the first record's length word, right behind the total, and offset 8 is its tag.
    EXPECT_EQ(KvU32At(stored, 4), 65536u + 2);
    EXPECT_EQ(stored[8], 'N');

    std::vector<BYTE> text = Compressible(65536);
    std::vector<BYTE> coded = WriteStream(text, 3, true, false);
    EXPECT_EQ(coded[8], 'Q');
    // Eight equally likely letters need about 3 of 8 bits, so three quarters leaves ample room for
    // coding overhead.
    EXPECT_LT(coded.size(), text.size() * 3 / 4);
    StreamReader reader(coded);
    EXPECT_EQ(reader.ReadAt(0, 65536), text);
}

// A plain block codes to a few bytes for megabytes; the reader must take it whole, in one block
// and in blocks of the largest size.
TEST(KvCompressedFileStream, BlocksFarLargerThanTheirRecordsReadBack)
{
    std::vector<BYTE> plain(3u << 20, 0x5A);
    // One odd byte at 1 MiB makes a misplaced or repeated run visible, which a wholly uniform
    // buffer would hide.
    plain[1u << 20] = 1;
    for (bool blockMode : {false, true}) {
        std::vector<BYTE> bytes = WriteStream(plain, 9, blockMode, false, 65536);
        ASSERT_LT(bytes.size(), plain.size() / 1000) << blockMode;
        StreamReader reader(bytes);
        EXPECT_EQ(reader.ReadAt(0, (DWORD)plain.size()), plain) << blockMode;
    }
}

TEST(KvCompressedFileStream, RoundTripsInEveryModeAndReadsBackwards)
{
    std::vector<BYTE> data = Compressible(300000);
    for (int mode = 0; mode < 4; ++mode) {
        // Bit 0 chooses block mode and bit 1 the index, so modes 0 to 3 cover the four
        // combinations.
        bool blockMode = mode & 1, index = mode & 2;
        StreamReader reader(WriteStream(data, 1, blockMode, index, 777));
        EXPECT_EQ(reader.reader.GetUncompressedLength(), data.size());
        EXPECT_EQ(reader.ReadAt(250000, 100), Slice(data, 250000, 100)) << mode;
        EXPECT_EQ(reader.ReadAt(10, 40000), Slice(data, 10, 40000)) << mode;  // rewinds
        bool ok = true;
        // Only ten bytes remain before 300000, and a partial read still counts as success;
        // starting exactly at the end fails.
        EXPECT_EQ(reader.ReadAt(299990, 100, &ok), Slice(data, 299990, 10)) << mode;
        EXPECT_TRUE(ok);
        EXPECT_TRUE(reader.ReadAt(300000, 5, &ok).empty());
        EXPECT_FALSE(ok);
    }
}

TEST(KvCompressedFileStream, IndexGoesStraightToTheBlock)
{
    std::vector<BYTE> data = Compressible(100000);
    std::vector<BYTE> bytes = WriteStream(data, 1, true, true);
    // Spoil block 0's record tag: reading in order would now misplace every later block, so
    // the right bytes at 70000 (block 4 of 16384) show that the reader used the index.
    DWORD first = KvU32At(bytes, 14);
    // The offset of record 0 was read from byte 14, past the total, the index length, its tag and
    // the block size. Adding 4 steps over the record's own length word to its tag.
    bytes[first + 4] = 'Z';
    StreamReader reader(bytes);
    EXPECT_EQ(reader.ReadAt(70000, 10), Slice(data, 70000, 10));
}

TEST(KvCompressedFileStream, OtherRecordsAreSkipped)
{
    // The unknown record's length 4 covers its tag and two bytes, which is all a reader needs to
    // step to the next one.
    std::vector<BYTE> bytes = KvBytes().U32(5).U32(4).Bytes("XY").Bytes({1, 2}).U32(7).Bytes("NChello");
    StreamReader reader(bytes);
    std::vector<BYTE> hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(reader.ReadAt(0, 5), hello);
}

TEST(KvCompressedFileStream, DamagedStreamsEndReadingWithoutOverrun)
{
    std::vector<BYTE> good = WriteStream(Compressible(5000), 2, true, false);
    std::vector<BYTE> lyingSize = good;
    // With the other two bytes of 5000 (0x1388) left alone, the size becomes 0x7F0013FF, far more
    // than the output or the record can hold.
    lyingSize[4 + 4 + 2] = 0xFF;  // the codec block's uncompressed size
    lyingSize[4 + 4 + 5] = 0x7F;
    std::vector<BYTE> cut(good.begin(), good.end() - 9);
    // A nonzero total replaces the real byte count as the stream length given to the reader; 3 is
    // too short even for the four-byte header.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        DWORD total;
    } cases[] = {
        {"record longer than the stream", KvBytes().U32(5).U32(100).Bytes("NChello"), 0},
        {"record length below 2", KvBytes().U32(5).U32(1).Bytes("N"), 0},
        {"codec block claims 2 GiB", lyingSize, 0},
        {"stream cut inside its only record", cut, 0},
        {"total of 3 bytes", good, 3},
        {"header says nothing to read", KvBytes().U32(0).U32(7).Bytes("NChello"), 0},
        {"index entries outside the stream",
         KvBytes().U32(5).U32(10).Bytes("ID").U32(2).U32(0xFFFFFF00).U32(7).Bytes("NChello"), 0},
    };
    for (const Case& c : cases) {
        KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile(c.bytes.data(), c.bytes.size()));
        KvCompressedFileStreamRead reader(new KvFileStream(file), true, c.total ? c.total : (DWORD)c.bytes.size());
        std::vector<BYTE> out(8);
        DWORD got = 0;
        bool ok = reader.Read(out.data(), 5, &got, false);
        // The expectation is picked by the word "index" in the description, so rewording a case
        // can change what it checks.
        if (std::string(c.what).find("index") != std::string::npos) {
            EXPECT_TRUE(ok && got == 5 && out[0] == 'h') << c.what;  // falls back to reading in order
        } else {
            EXPECT_FALSE(ok) << c.what;
            EXPECT_EQ(got, 0u) << c.what;
        }
    }
}

// Throws from inside the callback, so the exception has to pass through the writer to reach the
// caller.
struct CancellingHook : IKvFileStreamProgress {
    void OnProgress(DWORD, DWORD) override { throw KvUserExitException(); }
};

TEST(KvCompressedFileStream, CancelFromTheHookEndsTheWrite)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile);
    KvCompressedFileStreamWrite writer(new KvFileStream(file), true, 1, nullptr, true);
    CancellingHook hook;
    writer.SetProgressHook(&hook, 100000);
    std::vector<BYTE> data = Compressible(100000);
    DWORD written = 0;
    EXPECT_THROW(writer.Write(data.data(), (DWORD)data.size(), &written), KvUserExitException);
    writer.Finish();  // the destination is gone: nothing more is written
}

TEST(KvCompressedFileStream, FullDestinationThrows)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile);
    file->SetWriteLimit(1000);
    KvCompressedFileStreamWrite writer(new KvFileStream(file), true, 0, nullptr, true);
    // At level 0 a block is 32768 bytes, so 40000 bytes fill one and its record is sent during
    // Write, where the limit of 1000 is met, and not in Finish.
    std::vector<BYTE> data = Noise(40000);
    DWORD written = 0;
    EXPECT_THROW(writer.Write(data.data(), (DWORD)data.size(), &written), KvFileIncompleteWriteException);
}

TEST(KvCompressedFileStream, SeeksInBlockModeStayInTheCurrentBlock)
{
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile);
    KvCompressedFileStreamWrite writer(new KvFileStream(file), true, 1, nullptr, true);
    std::vector<BYTE> data = Compressible(20000);
    DWORD written = 0;
    writer.Write(data.data(), (DWORD)data.size(), &written);  // block 0 (16384 bytes) committed
    // Position 100 lies in the committed block and is refused, while 16400 is byte 16 of the block
    // still held in memory and can be overwritten.
    EXPECT_FALSE(writer.Seek(100, KV_SEEK_BEGIN));
    EXPECT_TRUE(writer.Seek(16400, KV_SEEK_BEGIN));
    writer.Write("xy", 2, &written);
    writer.Seek(20000, KV_SEEK_BEGIN);
    writer.Finish();
    data[16400] = 'x';
    data[16401] = 'y';
    StreamReader reader(file->Bytes());
    EXPECT_EQ(reader.ReadAt(0, 20000), data);
    EXPECT_EQ(KvU32At(file->Bytes(), 0), 20000u);  // the furthest byte, not the sum of writes
}

}  // namespace
