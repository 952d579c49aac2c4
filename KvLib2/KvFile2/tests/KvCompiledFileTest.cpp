/*
 * Tests the archive file from both sides: members are written and saved through the class and read
 * back, and headers and records built by hand are given to the reader. Writing goes in a fixed
 * order: set the compression, open, open a member, write, close the member, close the archive, and
 * only then Save, which takes the data file by its path. On the reading side a file that is no
 * archive makes Open answer false, while a missing or damaged member makes OpenMember throw.
 */
#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvWin32File.h"
#include "KvFileTestUtil.h"

#include <dirent.h>
#include <random>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The 16 bytes that start an archive written without compression; the headers built by hand begin
// with them too.
const std::vector<BYTE> kPlainSignature = {0xD0, 0xD9, 0x61, 0xCC, 0x2F, 0xF5, 0xD8, 0x4F,
                                           0x90, 0xA6, 0x78, 0xA8, 0x13, 0xFF, 0x9E, 0x07};
constexpr DWORD kTag = kKvTypeTagTemplateVector;

// Few different values, so the bytes compress well. The seed is fixed: a second call with the same
// size gives the same bytes, which tests use as the expected body.
std::vector<BYTE> Compressible(size_t n)
{
    std::vector<BYTE> bytes(n);
    std::mt19937 random(2);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (BYTE)("pold"[random() % 4] + i % 5);
    return bytes;
}

class KvCompiledFileTest : public KvScratchFolder {
protected:
    // Writes members {index, body} into a data file and saves the archive; answers its path.
    std::string WriteArchive(const std::vector<std::pair<DWORD, std::vector<BYTE>>>& members, LONG level = -1,
                             LONG option = 0)
    {
        // The names are fixed, so a second call within a test replaces the first archive. Several
        // tests depend on that.
        std::string data = PathOf("data"), archivePath = PathOf("archive.qzv");
        KvInterfacePtr<KvWin32File> file(new KvWin32File(data.c_str()));
        KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 7, kTag));
        // Must come before Open, as the kind of the archive is settled there. Level -1 leaves it
        // uncalled and the archive plain.
        if (level >= 0)
            archive->SetCompression(level, option);
        EXPECT_TRUE(archive->Open(true, true));
        for (const auto& [index, body] : members) {
            // The key of a member is the four bytes of its index.
            archive->OpenMember(&index, 4, true, false, false);
            archive->Write(body.data(), (DWORD)body.size());
            archive->CloseMember();
        }
        // Closing completes the lengths in the data file, which Save then reads by path.
        archive->Close();
        EXPECT_TRUE(archive->Save(archivePath.c_str(), data.c_str(), nullptr, nullptr));
        return archivePath;
    }

    // Answers a null pointer when the archive refuses to open, so callers test the pointer before
    // they use it.
    KvInterfacePtr<KvCompiledFile> OpenArchive(const std::string& path, DWORD tag = kTag)
    {
        KvInterfacePtr<KvWin32File> file(new KvWin32File(path.c_str()));
        KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, tag));
        if (!archive->Open(false, false))
            archive.Release();
        return archive;
    }

    // Member body as the template vector manager reads it: in memory, positioned at the body.
    std::vector<BYTE> ReadMember(KvCompiledFile* archive, DWORD index, bool inMemory = true)
    {
        // The last argument places the position at the body, past its header, so the size asked
        // for next is that of the body alone.
        archive->OpenMember(&index, 4, false, inMemory, true);
        DWORD size = 0;
        archive->GetBodySize(&size);
        std::vector<BYTE> body(size);
        archive->ReadExact(body.data(), size);
        archive->CloseMember();
        return body;
    }
};

TEST_F(KvCompiledFileTest, SavedArchiveHasTheHandWorkedLayout)
{
    // The header takes 16 + 4 + 4 = 24 bytes, the entry count 4 and the two entries 8, so the data
    // area starts at 36. The length L counts what follows it: key 4 + body header 4 + body 2 = 10.
    // With its own 4 bytes that makes the data size 14. The body header is the length 2 with the
    // top bit set.
    std::string path = WriteArchive({{0, {'h', 'i'}}});
    std::vector<BYTE> expected = KvBytes()
                                     .Bytes(kPlainSignature)
                                     .Bytes("qzmc")
                                     .U32(7)
                                     .U32(2)   // one member slot and the size entry
                                     .U32(0)   // member 0 at the start of the data area
                                     .U32(14)  // data size
                                     .U32(10)  // L: key and records
                                     .U32(0)   // key: the index
                                     .U32(0x80000002)
                                     .Bytes("hi");
    EXPECT_EQ(KvReadAll(path), expected);
    auto archive = OpenArchive(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->GetHeaderValue(), 7u);
    EXPECT_EQ(ReadMember(archive, 0), (std::vector<BYTE>{'h', 'i'}));
    EXPECT_EQ(ReadMember(archive, 0, false), (std::vector<BYTE>{'h', 'i'}));  // twice, same bytes
}

// A small archive is read whole when it opens, a large one record by record: both answer the same
// members, in memory and streamed, plain and compressed, and the same walk of their keys.
TEST_F(KvCompiledFileTest, SmallAndLargeArchivesReadTheSameMembers)
{
    // One size for each way of reading: 3 bytes keep the archive small, 400 KiB make it large.
    for (size_t bodySize : {size_t{3}, size_t{400 * 1024}}) {
        for (LONG level : {-1, 6}) {
            SCOPED_TRACE(testing::Message() << "body " << bodySize << ", level " << level);
            const std::vector<BYTE> big = Compressible(bodySize), small = {'x', 'y'};
            // Written out of index order and with slots 0 and 3 left empty, so that the walk can
            // show whether it follows the records or the table.
            std::string path = WriteArchive({{1, small}, {4, big}, {2, small}}, level);
            auto archive = OpenArchive(path);
            ASSERT_TRUE(archive);
            for (bool inMemory : {true, false}) {
                EXPECT_EQ(ReadMember(archive, 4, inMemory), big);
                EXPECT_EQ(ReadMember(archive, 2, inMemory), small);
            }
            DWORD keys[1];
            std::vector<DWORD> found;
            for (bool more = archive->FindFirstMember(keys, 4); more; more = archive->FindNextMember(keys, 4))
                found.push_back(keys[0]);
            EXPECT_EQ(found, (std::vector<DWORD>{1, 4, 2}));  // in the order written
            archive->Close();
            // Opened again after the close: read afresh, not from the first open's copy.
            std::string again = WriteArchive({{4, small}}, level);
            // The archive object still holds this path, so its next Open meets the new file under
            // the old name.
            ASSERT_EQ(again, path);
            ASSERT_TRUE(archive->Open(false, false));
            EXPECT_EQ(ReadMember(archive, 4), small);
        }
    }
}

TEST_F(KvCompiledFileTest, SparseTableAndMissingMembers)
{
    std::string path = WriteArchive({{0, {'a'}}, {5, {'b', 'c'}}});
    std::vector<BYTE> bytes = KvReadAll(path);
    // The highest index is 5, so there are six slots and the size entry, 7 in all. The count
    // stands at 24, and the entry of slot i at 28 + 4 * i.
    EXPECT_EQ(KvU32At(bytes, 24), 7u);
    // The slots between the two members are marked empty with 0xFFFFFFFF, since 0 is a valid
    // offset.
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(KvU32At(bytes, 28 + 4 * i), 0xFFFFFFFFu);
    auto archive = OpenArchive(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ(ReadMember(archive, 5), (std::vector<BYTE>{'b', 'c'}));
    for (DWORD index : {1u, 6u, 7u, 1000u}) {  // empty slot, the size entry, beyond the table
        EXPECT_THROW(archive->OpenMember(&index, 4, false, true, true), KvFileFolderNotFoundException) << index;
    }
    // The first four bytes lead to slot 5, which is filled, but the record there has a key of four
    // bytes and not these eight.
    DWORD wrongKey[2] = {5, 99};
    EXPECT_THROW(archive->OpenMember(wrongKey, 8, false, true, true), KvFileFolderNotFoundException);
    DWORD anyKey = 0;
    archive->OpenMember(&anyKey, 0, false, true, true);  // key length 0 matches any record
    archive->CloseMember();

    DWORD keys[1];
    std::vector<DWORD> found;
    for (bool more = archive->FindFirstMember(keys, 4); more; more = archive->FindNextMember(keys, 4))
        found.push_back(keys[0]);
    // The walk passes over the empty slots without reporting them.
    EXPECT_EQ(found, (std::vector<DWORD>{0, 5}));
}

TEST_F(KvCompiledFileTest, RefusesFilesThatAreNoArchiveOfTheTag)
{
    // Signature, mark and header value are 24 bytes, so the first case, cut at 23, lacks just the
    // last byte.
    std::vector<BYTE> header = KvBytes().Bytes(kPlainSignature).Bytes("qzmc").U32(1);
    std::vector<BYTE> otherSignature = header;
    otherSignature[3] ^= 1;
    // The last case claims 0x40000000 entries. At 4 bytes each that is 2^32, which is 0 in 32
    // bits, so a table size worked out in a DWORD would seem to fit.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
        bool opens;
    } cases[] = {
        {"ends before the header value", std::vector<BYTE>(header.begin(), header.begin() + 23), false},
        {"ends right after the header value", header, true},
        {"N is 0", KvBytes().Bytes(header).U32(0), true},
        {"other signature", otherSignature, false},
        {"table shorter than N", KvBytes().Bytes(header).U32(3).U32(0), false},
        {"N far beyond the file", KvBytes().Bytes(header).U32(0x40000000).U32(0), false},
    };
    for (const Case& c : cases) {
        KvWriteAll(PathOf("a"), c.bytes);
        auto archive = OpenArchive(PathOf("a"));
        EXPECT_EQ((bool)archive, c.opens) << c.what;
        // A header without a table, or with a count of 0, is a valid archive that has no members.
        if (archive) {
            DWORD index = 0;
            EXPECT_THROW(archive->OpenMember(&index, 4, false, true, true), KvFileFolderNotFoundException);
        }
    }
    // These same bytes opened in the loop above; only the tag differs.
    KvWriteAll(PathOf("a"), header);
    EXPECT_FALSE(OpenArchive(PathOf("a"), 0x12345678));
}

TEST_F(KvCompiledFileTest, MemberOffsetsAndLengthsAreChecked)
{
    std::vector<BYTE> header = KvBytes().Bytes(kPlainSignature).Bytes("qzmc").U32(1);
    // Header and table are intact in all three, so the archive opens and the fault shows only when
    // the member is asked for. The second record has length 2, less than its 4-byte key; the third
    // has 2 bytes where the 4-byte length belongs.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"offset beyond the file", KvBytes().Bytes(header).U32(2).U32(0x7FFFFF00).U32(10)},
        {"key longer than the record", KvBytes().Bytes(header).U32(2).U32(0).U32(6).U32(2).U32(0)},
        {"record cut short", KvBytes().Bytes(header).U32(2).U32(0).U32(6).Bytes({0, 0})},
    };
    for (const Case& c : cases) {
        KvWriteAll(PathOf("a"), c.bytes);
        auto archive = OpenArchive(PathOf("a"));
        ASSERT_TRUE(archive) << c.what;
        DWORD index = 0;
        EXPECT_THROW(archive->OpenMember(&index, 4, false, true, true), KvFileFolderNotFoundException) << c.what;
    }
    // A member record that claims more than the file: the body read stops short.
    KvWriteAll(PathOf("a"), KvBytes().Bytes(header).U32(2).U32(0).U32(14).U32(1000).U32(0).U32(0x80000010).Bytes("ab"));
    auto archive = OpenArchive(PathOf("a"));
    DWORD index = 0;
    // Opening succeeds, as the key is there and matches; the shortage is met when the body is
    // read.
    archive->OpenMember(&index, 4, false, true, true);
    BYTE body[16];
    EXPECT_THROW(archive->ReadExact(body, 16), KvFileIncompleteReadException);
}

// Each step of the member walk moves forward: a record length that would wrap the 32-bit
// position (0xFFFFFFFC steps back onto its own length field) ends the walk.
TEST_F(KvCompiledFileTest, TheMemberWalkEndsOnRecordsThatWouldWrapThePosition)
{
    std::vector<BYTE> header = KvBytes().Bytes(kPlainSignature).Bytes("qzmc").U32(1);
    // The length field stands at 36 and ends at 40. Adding 0xFFFFFFFC in 32 bits gives 36 again,
    // 0xFFFFFFF8 gives 32, before the record, and 0xFFFFFFD4 wraps below the start of the file to
    // 0xFFFFFFFC. 0x80000000 does not wrap but lands far past the 52 bytes.
    for (DWORD length : {0xFFFFFFFCu, 0xFFFFFFF8u, 0xFFFFFFD4u, 0x80000000u}) {
        SCOPED_TRACE(length);
        std::vector<BYTE> bytes = KvBytes().Bytes(header).U32(2).U32(0).U32(16).U32(length).U32(0).U32(0).U32(0);
        ASSERT_EQ(bytes.size(), 52u);
        KvWriteAll(PathOf("a"), bytes);
        auto archive = OpenArchive(PathOf("a"));
        ASSERT_TRUE(archive);
        DWORD key = 0;
        int steps = 0;
        // The limit of 100 turns an endless walk into a failed test instead of one that hangs.
        for (bool more = archive->FindFirstMember(&key, 4); more && steps < 100; more = archive->FindNextMember(&key, 4))
            ++steps;
        // The file holds a single record, so more than one step means that the walk came back to
        // it.
        EXPECT_LE(steps, 1);
    }
}

TEST_F(KvCompiledFileTest, CompressedKindRoundTripsInBothModes)
{
    std::vector<BYTE> big = Compressible(300000);
    for (LONG option : {0, 1}) {
        std::string path = WriteArchive({{0, big}, {1, {'x'}}}, 3, option);
        // Guards against an archive that calls itself compressed but stores the body as it is; the
        // round trip alone would not show that.
        EXPECT_LT(KvReadAll(path).size(), big.size()) << option;
        auto archive = OpenArchive(path);
        ASSERT_TRUE(archive);
        EXPECT_TRUE(archive->IsCompressedKind());
        EXPECT_EQ(ReadMember(archive, 0), big) << option;
        EXPECT_EQ(ReadMember(archive, 1), (std::vector<BYTE>{'x'})) << option;
        DWORD index = 0, size = 0;
        archive->OpenMember(&index, 4, false, false, true);
        archive->GetMemberSize(&size);
        EXPECT_EQ(size, big.size() + 4) << option;  // the member's records: body header and body
        archive->CloseMember();
    }
}

TEST_F(KvCompiledFileTest, DeclaredBodyLengthWithIndexAndNestedEntries)
{
    std::string data = PathOf("data");
    KvInterfacePtr<KvWin32File> file(new KvWin32File(data.c_str()));
    KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, kTag));
    // Set before Open, so this archive is of the compressed kind, which the later change to level
    // 0 does not undo.
    archive->SetCompression(1, 1);
    ASSERT_TRUE(archive->Open(true, true));
    std::vector<BYTE> big = Compressible(100000);
    DWORD index = 0;
    archive->OpenMember(&index, 4, true, false, false);
    // States the length of the body before the first byte is written, where the other tests just
    // write.
    archive->BeginMemberBody((DWORD)big.size(), nullptr);
    archive->Write(big.data(), (DWORD)big.size());
    archive->CloseMember();
    index = 1;
    archive->SetCompression(0, 0);  // the kind stays compressed once open
    archive->OpenMember(&index, 4, true, false, false);
    // Opened while member 1 is still open, so the entry becomes a record inside that member. Its
    // key is the four letters without the closing zero.
    archive->OpenMember("leaf", 4, true, false, false);
    archive->Write("nested", 6);
    archive->Close();  // closes the entry, then the member, back-patching both
    ASSERT_TRUE(archive->Save(PathOf("a").c_str(), data.c_str(), nullptr, nullptr));

    auto reader = OpenArchive(PathOf("a"));
    ASSERT_TRUE(reader);
    EXPECT_EQ(ReadMember(reader, 0), big);
    index = 1;
    // The last argument is false here, so the position stays at the records of the member, where
    // the nested entry is looked up next. Only the entry itself is opened at its body.
    reader->OpenMember(&index, 4, false, true, false);
    reader->OpenMember("leaf", 4, false, true, true);
    BYTE text[6];
    reader->ReadExact(text, 6);
    EXPECT_EQ(std::string((char*)text, 6), "nested");
}

TEST_F(KvCompiledFileTest, WritesToAnArchiveOpenForReadingChangeNothing)
{
    std::string path = WriteArchive({{0, {'h', 'i'}}});
    std::vector<BYTE> before = KvReadAll(path);
    auto archive = OpenArchive(path);
    // Written once with no member open and once inside one, as the two could take different paths
    // to the file.
    archive->Write("xx", 2);
    DWORD index = 0;
    archive->OpenMember(&index, 4, false, true, true);
    archive->Write("xx", 2);
    archive->Close();
    EXPECT_EQ(KvReadAll(path), before);
}

TEST_F(KvCompiledFileTest, CopyMemberKeepsTheRecords)
{
    std::string path = WriteArchive({{3, Compressible(1000)}});
    auto source = OpenArchive(path);
    // A data file of its own, apart from the one WriteArchive uses.
    KvInterfacePtr<KvWin32File> file(new KvWin32File(PathOf("copy-data").c_str()));
    KvInterfacePtr<KvCompiledFile> target(new KvCompiledFile(file, 0, kTag));
    ASSERT_TRUE(target->Open(true, true));
    // Member 3 of the source becomes member 1 of the target. The answer counts the body header of
    // 4 bytes with the 1000 of the body, as GetMemberSize does.
    EXPECT_EQ(target->CopyMember(source, 3, 1, 0, nullptr), 1000u + 4);
    target->Close();
    ASSERT_TRUE(target->Save(PathOf("copy").c_str(), PathOf("copy-data").c_str(), nullptr, nullptr));
    auto copy = OpenArchive(PathOf("copy"));
    EXPECT_EQ(ReadMember(copy, 1), Compressible(1000));
    // The source holds member 3 only, so slot 0 is empty.
    EXPECT_THROW(target->CopyMember(source, 0, 1, 0, nullptr), KvFileFolderNotFoundException);
}

// A saved archive is the user's file: a new one gets 0666 less the umask (not the private mode
// of the temporary file it is written as), a replaced one keeps its own permissions.
TEST_F(KvCompiledFileTest, SavedArchiveHasTheUsersPermissions)
{
    // The umask belongs to the whole process, so it is read here, which can only be done by
    // setting it, and put back at the end.
    const mode_t saved = umask(0);
    for (mode_t mask : {022, 027, 0}) {
        umask(mask);
        const std::string path = WriteArchive({{0, {'n', 'e', 'w'}}});
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // 022 gives 0644, 027 gives 0640 and 0 gives the full 0666.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << "umask " << mask;
        // The next round must create the file; one left in place would be replaced and keep its
        // permissions.
        ASSERT_EQ(unlink(path.c_str()), 0);
    }
    umask(022);
    const std::string path = WriteArchive({{0, {'o', 'l', 'd'}}});
    // 0604 is a mode that a new file would not get under umask 022 (that is 0644), so finding it
    // later proves that the old one was kept.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    WriteArchive({{0, {'n', 'e', 'w'}}});
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u) << std::oct << (st.st_mode & 07777);
    umask(saved);
}

// An archive kept through a symbolic link (to a folder of the user's own, say) is replaced
// where the link leads, the link staying, as every other file the library writes.
TEST_F(KvCompiledFileTest, SavingThroughALinkReplacesItsTarget)
{
    const std::string path = WriteArchive({{0, {'o', 'l', 'd'}}});
    mkdir(PathOf("kept").c_str(), 0755);
    ASSERT_EQ(rename(path.c_str(), PathOf("kept/real.qzv").c_str()), 0);
    // The target is relative to the folder that holds the link, not to the working folder.
    ASSERT_EQ(symlink("kept/real.qzv", path.c_str()), 0);
    // Saves to the same path as before, which is now the link.
    WriteArchive({{0, {'n', 'e', 'w'}}});
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    auto archive = OpenArchive(PathOf("kept/real.qzv"));
    ASSERT_TRUE(archive);
    EXPECT_EQ(ReadMember(archive, 0), (std::vector<BYTE>{'n', 'e', 'w'}));
}

TEST_F(KvCompiledFileTest, FailedSaveLeavesTheOldArchiveInPlace)
{
    std::string path = WriteArchive({{0, {'o', 'l', 'd'}}});
    std::vector<BYTE> before = KvReadAll(path);
    // A larger archive whose save hits the file size limit part way through, as a full disk.
    std::string data = PathOf("big-data");
    KvInterfacePtr<KvWin32File> file(new KvWin32File(data.c_str()));
    KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, kTag));
    ASSERT_TRUE(archive->Open(true, true));
    std::vector<BYTE> big = Compressible(200000);
    DWORD index = 0;
    archive->OpenMember(&index, 4, true, false, false);
    archive->Write(big.data(), (DWORD)big.size());
    // The data file is complete before the limit is set, so only the save can run into it.
    archive->Close();

    // The limit is set in a child process, since a lowered hard limit cannot be raised again
    // without privileges and would hamper the tests that follow.
    pid_t child = fork();
    if (child == 0) {
        // By default the signal would kill the child at the limit; ignored, it lets the write fail
        // with an error that Save can report.
        signal(SIGXFSZ, SIG_IGN);
        // 64 KiB is less than the 200000 bytes of the body, so the save cannot finish.
        struct rlimit limit = {65536, 65536};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit code 0 stands for the expected failure of the save. _exit leaves at once, without
        // running the exit handlers copied from the test process.
        _exit(archive->Save(path.c_str(), data.c_str(), nullptr, nullptr) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    EXPECT_EQ(KvReadAll(path), before);
    // Counts names that go on after "archive.qzv." with the final dot, so a temporary file left
    // beside the archive is found and the archive itself is not.
    int leftovers = 0;
    DIR* folder = opendir(m_folder.c_str());
    while (dirent* entry = readdir(folder))
        leftovers += std::string(entry->d_name).find("archive.qzv.") == 0;
    closedir(folder);
    EXPECT_EQ(leftovers, 0);
}

}  // namespace
