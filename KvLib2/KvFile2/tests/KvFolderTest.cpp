/*
 * Pins down the byte layout of folders by writing them to a memory file and by reading hand-built
 * ones. A record is a 4-byte header followed by its content; the header holds the content's length
 * plus flag bits for a body or an unnamed entry. An entry's content is its name and then its own
 * records, so entries nest. The writer tests compare whole files byte by byte, while the reader
 * tests walk one sample folder and then empty and damaged ones. The final test checks which member
 * names may be turned into paths below a folder.
 */
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvFolder.h"
#include "KvFile2/KvMemoryFile.h"
#include "KvFileTestUtil.h"

namespace {

// Flags share the header with the length: kBody | 5 announces a body of 5 bytes.
constexpr DWORD kBody = 0x80000000u;
constexpr DWORD kNoName = 0x40000000u;

struct WriterFixture : ::testing::Test {
    KvInterfacePtr<KvMemoryFile> file{new KvMemoryFile};
    KvFileFolderWrite writer{new KvFileStream(file)};

    // Closes every level, the folder itself last, and answers its length.
    DWORD Complete()
    {
        // CloseEntry answers false when it closes the folder itself, which ends the loop. The
        // length is read after that, since buffered bytes are still written on closing.
        while (writer.CloseEntry()) {
        }
        return writer.GetLength();
    }
};

TEST_F(WriterFixture, UnnamedEmptyEntry)
{
    writer.OpenEntry(nullptr, 0, true, false, false);
    EXPECT_EQ(Complete(), 4u);
    EXPECT_EQ(file->Bytes(), KvBytes().U32(kNoName).Get());
}

TEST_F(WriterFixture, NamedEntryWithABody)
{
    writer.OpenEntry("abc", 3, true, false, false);
    writer.Write("hello", 5);
    DWORD size = 0;
    writer.GetBodySize(&size);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(Complete(), 16u);
    // 12 is the entry's content: 3 for the name, 4 for the body's header and 5 for the body. With
    // the entry's own header that makes 16.
    EXPECT_EQ(file->Bytes(), KvBytes().U32(12).Bytes("abc").U32(kBody | 5).Bytes("hello").Get());
}

TEST_F(WriterFixture, NothingWrittenGivesNoBytes)
{
    EXPECT_EQ(Complete(), 0u);
    EXPECT_TRUE(file->Bytes().empty());
}

TEST_F(WriterFixture, BufferedBodyFollowsTheEntriesAsOneRecord)
{
    // The folder's own body is held back while an entry is written. "ab" and "cd" therefore end up
    // joined behind entry "n": 10 bytes of entry and 8 of body make 18.
    writer.Write("ab", 2);
    writer.OpenEntry("n", 1, true, false, false);
    writer.Write("x", 1);
    writer.CloseEntry();
    writer.Write("cd", 2);
    EXPECT_EQ(Complete(), 18u);
    EXPECT_EQ(file->Bytes(), KvBytes().U32(6).Bytes("n").U32(kBody | 1).Bytes("x").U32(kBody | 4).Bytes("abcd").Get());
}

TEST_F(WriterFixture, DeclaredBodyGoesStraightThrough)
{
    // With the length known up front the header can go out at once, so nothing has to wait for the
    // folder to close.
    writer.SetBodyLength(3);
    writer.Write("xy", 2);
    EXPECT_EQ(file->Bytes(), KvBytes().U32(kBody | 3).Bytes("xy").Get());  // before the folder closes
    writer.Write("z", 1);
    EXPECT_EQ(Complete(), 7u);
}

TEST_F(WriterFixture, SeekIsNotSupportedInAWriter)
{
    EXPECT_THROW(writer.Seek(0, KV_SEEK_BEGIN), KvFileNotSupportedException);
    writer.OpenEntry("e", 1, true, false, false);
    EXPECT_THROW(writer.Seek(0, KV_SEEK_BEGIN), KvFileNotSupportedException);
}

TEST_F(WriterFixture, FailedWriteThrows)
{
    // The full record takes 16 bytes. OpenEntry and Write must pass without an exception here, and
    // the shortfall comes out on closing.
    file->SetWriteLimit(10);
    writer.OpenEntry("abc", 3, true, false, false);
    writer.Write("hello", 5);
    EXPECT_THROW(Complete(), KvFileIncompleteWriteException);
}

// A folder of four entries (two named, one unnamed, one named with a nested entry) and a body.
std::vector<BYTE> SampleFolder()
{
    // Lengths count everything nested: "nst" has 15 = 3 for its name + 4 for the inner header + 8
    // for "in", and those 8 are 2 + 4 + 2. The whole folder is 75 bytes. It ends in two body
    // records of 7 bytes each, "top" and "two".
    return KvBytes()
        .U32(12)
        .Bytes("abc")
        .U32(kBody | 5)
        .Bytes("hello")
        .U32(12)
        .Bytes("abd")
        .U32(kBody | 5)
        .Bytes("world")
        .U32(kNoName | 6)
        .U32(kBody | 2)
        .Bytes("zz")
        .U32(15)
        .Bytes("nst")
        .U32(8)
        .Bytes("in")
        .U32(kBody | 2)
        .Bytes("ok")
        .U32(kBody | 3)
        .Bytes("top")
        .U32(kBody | 3)
        .Bytes("two");
}

struct ReaderFixture : ::testing::Test {
    std::vector<BYTE> bytes = SampleFolder();
    KvInterfacePtr<KvMemoryFile> file{new KvMemoryFile(bytes.data(), bytes.size())};
    // Members are initialised in this order, and each one uses the one before it.
    KvFileFolderRead reader{new KvFileStream(file), (DWORD)bytes.size()};

    // Asks for more than the sample bodies hold by default, then cuts the string to what Read
    // reported.
    std::string ReadBody(KvFolder& folder, DWORD size = 100)
    {
        std::string out(size, '\0');
        DWORD got = 0;
        folder.Read(out.data(), size, &got);
        out.resize(got);
        return out;
    }
};

TEST_F(ReaderFixture, OpensEntriesByNameInFileOrder)
{
    reader.OpenEntry("abd", 3, false, false, true);
    EXPECT_EQ(ReadBody(reader), "world");
    EXPECT_TRUE(reader.CloseEntry());
    EXPECT_FALSE(reader.CloseEntry());
    // The search goes on behind the last entry found.
    EXPECT_THROW(reader.OpenEntry("abc", 3, false, false, true), KvFileFolderNotFoundException);
}

TEST_F(ReaderFixture, NameLengthZeroOpensTheNextEntryAndNestingWorksInMemory)
{
    reader.OpenEntry(nullptr, 0, false, false, false);  // "abc", its child begins with the name
    reader.CloseEntry();
    // The search passes over "abd" and the unnamed entry to reach "nst"; "in" is then looked up
    // inside "nst".
    reader.OpenEntry("nst", 3, false, true, false);
    reader.OpenEntry("in", 2, false, false, true);
    EXPECT_EQ(ReadBody(reader), "ok");
    DWORD size = 0;
    reader.GetBodySize(&size);
    EXPECT_EQ(size, 2u);
    // One true for each open entry, "in" and then "nst"; false means the folder itself was
    // reached.
    EXPECT_TRUE(reader.CloseEntry());
    EXPECT_TRUE(reader.CloseEntry());
    EXPECT_FALSE(reader.CloseEntry());
}

TEST_F(ReaderFixture, NamesAreComparedOnTheLengthAsked)
{
    reader.OpenEntry("ab", 2, false, false, false);  // matches "abc" on its first two bytes
    reader.CloseEntry();
    // "abd" matches three bytes, but the fourth, 'w', meets 0x05, the low byte of the body's
    // header.
    EXPECT_THROW(reader.OpenEntry("abdw", 4, false, false, false), KvFileFolderNotFoundException);
}

TEST_F(ReaderFixture, BodyReadsSeeksAndOverwrites)
{
    reader.SeekToBody(0);  // the first of the two bodies
    EXPECT_EQ(ReadBody(reader, 2), "to");
    EXPECT_EQ(ReadBody(reader), "p");
    EXPECT_EQ(ReadBody(reader), "");
    EXPECT_TRUE(reader.Seek(0, KV_SEEK_END));
    EXPECT_EQ(reader.GetPosition(), 3u);
    // The body's end, 3, is still a valid position. One past it is refused, and so is 3 - 4 = -1.
    EXPECT_FALSE(reader.Seek(1, KV_SEEK_END));
    EXPECT_FALSE(reader.Seek(-4, KV_SEEK_CURRENT));
    EXPECT_TRUE(reader.Seek(1, KV_SEEK_BEGIN));
    reader.Write("O", 1);
    // After "O" the position is 2 with one byte left, so three bytes would run into the next
    // record. The check below shows that 'p' was left as it was.
    EXPECT_THROW(reader.Write("xyz", 3), KvFileCorruptFileException);
    EXPECT_EQ(std::string(file->Bytes().end() - 10, file->Bytes().end() - 7), "tOp");
    reader.Flush();
    // After Flush a read has to throw, even though 'p' has not been read yet.
    EXPECT_THROW(ReadBody(reader), KvFileIncompleteReadException);
}

TEST_F(ReaderFixture, ListsNamedEntries)
{
    char name[3];
    std::vector<std::string> names;
    for (bool more = reader.FindFirstEntry(name, 3); more; more = reader.FindNextEntry(name, 3))
        names.emplace_back(name, 3);
    // Names come back as 3 raw bytes without a terminator, and the unnamed entry is left out.
    EXPECT_EQ(names, (std::vector<std::string>{"abc", "abd", "nst"}));
}

TEST(KvFileFolderRead, EmptyAndDamagedFolders)
{
    KvInterfacePtr<KvMemoryFile> empty(new KvMemoryFile);
    KvFileFolderRead none(new KvFileStream(empty), 0);
    EXPECT_THROW(none.OpenEntry("a", 1, false, false, false), KvFileFolderNotFoundException);
    char name[1];
    EXPECT_FALSE(none.FindFirstEntry(name, 1));
    // Finding no body is not an error yet; the Read and Seek that follow are what throw.
    none.SeekToBody(0);
    DWORD got = 0;
    EXPECT_THROW(none.Read(name, 1, &got), KvFileIncompleteReadException);
    EXPECT_THROW(none.Seek(0, KV_SEEK_BEGIN), KvFileCorruptFileException);

    // An entry that claims more than its folder holds.
    std::vector<BYTE> bytes = KvBytes().U32(1000).Bytes("abc").U32(kBody | 2).Bytes("hi");
    KvInterfacePtr<KvMemoryFile> file(new KvMemoryFile(bytes.data(), bytes.size()));
    KvFileFolderRead damaged(new KvFileStream(file), (DWORD)bytes.size());
    // The header claims 1000 bytes where 9 follow it, so the entry can't be skipped to look for a
    // body behind it.
    EXPECT_THROW(damaged.SeekToBody(0), KvFileCorruptFileException);
    EXPECT_FALSE(damaged.FindFirstEntry(name, 1));
    // Opened all the same, but only with what the folder holds of it.
    damaged.OpenEntry("abc", 3, false, false, true);
    DWORD size = 0;
    damaged.GetBodySize(&size);
    // Of the 9 bytes left, "abc" takes 3 and the body's header 4, which leaves the 2 of "hi".
    EXPECT_EQ(size, 2u);
    // A name longer than its record is not compared against the bytes behind the record.
    std::vector<BYTE> shortRecord = KvBytes().U32(2).Bytes("ab").U32(kBody | 2).Bytes("hi");
    KvInterfacePtr<KvMemoryFile> file2(new KvMemoryFile(shortRecord.data(), shortRecord.size()));
    KvFileFolderRead reader(new KvFileStream(file2), (DWORD)shortRecord.size());
    // The body header behind "ab" begins with 02 00, so comparing raw bytes would find a match.
    // The record's length of 2 has to rule it out.
    EXPECT_THROW(reader.OpenEntry("ab\x02\x00", 4, false, false, false), KvFileFolderNotFoundException);
}

}  // namespace

namespace {

TEST(KvArchiveMemberPath, NamesNeverLeaveTheFolder)
{
    // Refused are parts that are empty, "." or "..", a leading or trailing slash, and names with a
    // colon, a backslash or a zero byte. A slash between ordinary parts is fine.
    struct Case {
        std::string name;
        bool allowed;
    } cases[] = {
        {"shapes/star.pold", true}, {"a", true},        {"../etc/passwd", false}, {"a/../../b", false},
        {"/etc/passwd", false},     {"c:evil", false},  {"a\\..\\b", false},      {"a//b", false},
        {"", false},                {"./a", false},     {std::string("a\0b", 3), false}, {"a/", false},
    };
    for (const Case& c : cases) {
        std::string path;
        // The length is passed along, so the zero byte in "a\0b" reaches the check instead of
        // ending the name.
        EXPECT_EQ(KvArchiveMemberPath("/out", c.name.data(), (DWORD)c.name.size(), &path), c.allowed) << c.name;
        if (c.allowed) {
            EXPECT_EQ(path, "/out/" + c.name);
        }
    }
}

}  // namespace
