// The file objects reached through the class table: embedded data, vector data and images.
#include "KvApp/KvStandaloneApp.h"
#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvEmbeddedFile.h"
#include "KvFile2/KvFileException.h"
#include "KvFile2/KvFileLibrary.h"
#include "KvFile2/KvImageFile.h"
#include "KvImage/KvBmpFile.h"
#include "KvImage/KvImageFileWriter.h"
#include "KvImage/KvImageFormat.h"
#include "KvFile2/KvInternetFile.h"
#include "KvFile2/KvVectorFile.h"
#include "KvFileTestUtil.h"
#include "platform/win32/KvWinPath.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Kept as a vector so that it can be appended to a KvBytes and also serve alone as a 16-byte host.
const std::vector<BYTE> kSignature(kKvEmbeddedSignature, kKvEmbeddedSignature + 16);

// Sets up a host whose last 20 bytes are a trailer, a length word and the signature, that marks
// the 100 bytes before it as the window.
class KvEmbeddedFileTest : public KvScratchFolder {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the host is written into its scratch folder.
        KvScratchFolder::SetUp();
        std::vector<BYTE> window(100);
        // Window byte i holds i + 1, so a value read tells its position. The filler 0xEE lies
        // outside 1 to 100 and would show up if a read strayed into the host.
        for (int i = 0; i < 100; ++i)
            window[i] = (BYTE)(i + 1);
        // The sizes add up to 880 + 100 + 4 + 16 = 1000, which puts the window at offset 880.
        KvWriteAll(PathOf("host"), KvBytes().Bytes(std::vector<BYTE>(880, 0xEE)).Bytes(window).U32(100).Bytes(kSignature));
    }
    KvInterfacePtr<KvEmbeddedFile> Make() { return new KvEmbeddedFile(PathOf("host").c_str()); }
};

TEST_F(KvEmbeddedFileTest, ReadsAndSeeksWithinTheWindow)
{
    auto file = Make();
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    EXPECT_EQ(file->GetWindowOffset(), 880u);
    EXPECT_EQ(file->GetWindowLength(), 100u);
    EXPECT_EQ(file->GetPosition(), 0u);
    // The size reported is that of the whole host, unlike positions, which count from the window's
    // start.
    EXPECT_EQ(file->GetSize(false), 1000u);
    BYTE buffer[200];
    DWORD got = 0;
    ASSERT_TRUE(file->Seek(50, KV_SEEK_BEGIN));
    // Asking for 200 bytes at position 50 gives the 50 that are left, beginning with value 51; the
    // next read, at the window's end, fails.
    ASSERT_TRUE(file->Read(buffer, 200, &got));
    EXPECT_EQ(got, 50u);
    EXPECT_EQ(buffer[0], 51);
    EXPECT_FALSE(file->Read(buffer, 1, &got));
    EXPECT_TRUE(file->Seek(0, KV_SEEK_END));
    EXPECT_EQ(file->GetPosition(), 100u);
    EXPECT_FALSE(file->Seek(-1, KV_SEEK_BEGIN));  // the host's own bytes are not the window's
    file->Close();
    EXPECT_EQ(KvReadAll(PathOf("host")).size(), 1000u);  // a reading open writes nothing
}

TEST_F(KvEmbeddedFileTest, WritingAppendsABlockThatBecomesTheReachableOne)
{
    auto writer = Make();
    ASSERT_TRUE(writer->Open(KV_FILE_WRITE));
    DWORD written = 0;
    ASSERT_TRUE(writer->Write("0123456789", 10, &written));
    writer->Close();
    std::vector<BYTE> bytes = KvReadAll(PathOf("host"));
    // The new block starts over the old signature, behind the old length word.
    ASSERT_EQ(bytes.size(), 984u + 10 + 20);
    // The file now has 984 + 10 + 20 = 1014 bytes, so the length word sits at 994, directly behind
    // the new data.
    EXPECT_EQ(KvU32At(bytes, bytes.size() - 20), 10u);
    auto reader = Make();
    // A reader starts from the trailer at the end of the file, so it finds the new block and no
    // longer the old window.
    ASSERT_TRUE(reader->Open(KV_FILE_READ));
    char text[11] = {};
    ASSERT_TRUE(reader->ReadExact(text, 10));
    EXPECT_STREQ(text, "0123456789");
}

// A block whose data or trailer does not all reach the disk (a full disk, here the file size
// limit) is no block: the host is put back as it was, its earlier block readable, and the close
// says why.
TEST_F(KvEmbeddedFileTest, AWriteThatFailsLeavesTheHostAsItWas)
{
    const std::vector<BYTE> before = KvReadAll(PathOf("host"));
    // Room for all of the block's data but not its trailer; then not for all of its data.
    const rlim_t dataEnd = before.size() - 16 + 10;
    // Here dataEnd is 1000 - 16 + 10 = 994. A limit of 999 takes the data and 5 of the trailer's
    // 20 bytes; a limit of 990 takes 6 of the 10 data bytes.
    for (rlim_t room : {dataEnd + 5, dataEnd - 4}) {
        SCOPED_TRACE(room);
        auto writer = Make();
        ASSERT_TRUE(writer->Open(KV_FILE_WRITE));
        // By default this signal ends the process when a write passes the file size limit.
        // Ignored, it lets the write fail with EFBIG instead.
        void (*old)(int) = signal(SIGXFSZ, SIG_IGN);
        rlimit was{};
        getrlimit(RLIMIT_FSIZE, &was);
        rlimit limit = was;
        // Only the soft limit is lowered, because an unprivileged process could not raise the hard
        // one again.
        limit.rlim_cur = room;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        DWORD written = 0;
        const bool wrote = writer->Write("0123456789", 10, &written);
        // The close has to run under the limit as well: with room for the data alone, the failure
        // first appears when the trailer is written.
        writer->Close();
        // Limit and signal handling belong to the whole process, so both are put back before the
        // checks and the next round.
        setrlimit(RLIMIT_FSIZE, &was);
        signal(SIGXFSZ, old);
        // Write succeeds with 999 bytes of room and fails with 990, yet the close reports an error
        // both times, so a caller can't rely on Write alone.
        EXPECT_EQ(wrote, room >= dataEnd);
        EXPECT_EQ(writer->GetCloseError(), (DWORD)EFBIG);
        EXPECT_EQ(KvReadAll(PathOf("host")), before);
        auto reader = Make();
        ASSERT_TRUE(reader->Open(KV_FILE_READ));
        EXPECT_EQ(reader->GetWindowLength(), 100u);
    }
    // With the limit lifted the same write closes with code 0, so a nonzero code does mean a
    // failed block.
    auto writer = Make();
    ASSERT_TRUE(writer->Open(KV_FILE_WRITE));
    DWORD written = 0;
    ASSERT_TRUE(writer->Write("0123456789", 10, &written));
    writer->Close();
    EXPECT_EQ(writer->GetCloseError(), 0u);
}

TEST_F(KvEmbeddedFileTest, RefusesHostsWithoutAnIntactTrailer)
{
    // The second host has 16 bytes where a trailer needs 20; the third claims a 50-byte window
    // with 3 bytes in front of its trailer.
    struct Case {
        const char* what;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"no signature", std::vector<BYTE>(100, 0)},
        {"shorter than a trailer", kSignature},
        {"length reaching before the host's start", KvBytes().Bytes({1, 2, 3}).U32(50).Bytes(kSignature)},
    };
    for (const Case& c : cases) {
        KvWriteAll(PathOf("bad"), c.bytes);
        KvInterfacePtr<KvEmbeddedFile> file(new KvEmbeddedFile(PathOf("bad").c_str()));
        EXPECT_FALSE(file->Open(KV_FILE_READ)) << c.what;
    }
    KvInterfacePtr<KvEmbeddedFile> missing(new KvEmbeddedFile(PathOf("missing").c_str()));
    // Opening for writing needs an existing host and does not create one.
    EXPECT_FALSE(missing->Open(KV_FILE_WRITE));
}

class KvVectorFileTest : public KvScratchFolder {};

TEST_F(KvVectorFileTest, WritesTheHandWorkedBlockAndReadsItBack)
{
    KvVectorDataBlock h;
    // The counts must agree with the vectors filled below: 2 and 3 bytes, 4 points of ten bytes,
    // and 1 range entry of eight.
    h.header = {true, 2, 3, 4, 1, 1};
    h.first = {0xA1, 0xA2};
    h.second = {0xB1, 0xB2, 0xB3};
    for (int i = 0; i < 40; ++i)
        h.points.push_back((BYTE)i);
    h.ranges = {1, 0, 0, 0, 3, 0, 0, 0};
    KvInterfacePtr<KvVectorFile> file(new KvVectorFile);
    file->SetName(PathOf("shape").c_str());
    // The create flag is refused; a plain write open is enough, even though the file doesn't exist
    // yet.
    EXPECT_FALSE(file->Open(KV_FILE_WRITE | KV_FILE_CREATE));
    ASSERT_TRUE(file->Open(KV_FILE_WRITE));
    // The data pointer carries a KvVectorDataBlock and not raw bytes, so the size is passed as 0
    // and no count is asked for.
    file->Write(&h, 0, nullptr);
    // The block is 21 header bytes (five words and the flag) + 2 + 3 + 40 + 8 = 74. The file puts
    // this length in front, and the flag byte comes after the five counts.
    EXPECT_EQ(file->GetBlock().size(), 74u);
    file->Close();
    std::vector<BYTE> expected = KvBytes()
                                     .U32(74)
                                     .U32(1)
                                     .U32(2)
                                     .U32(3)
                                     .U32(4)
                                     .U32(1)
                                     .Bytes({1, 0xA1, 0xA2, 0xB1, 0xB2, 0xB3})
                                     .Bytes(h.points)
                                     .Bytes(h.ranges);
    EXPECT_EQ(KvReadAll(PathOf("shape")), expected);

    ASSERT_TRUE(file->Open(KV_FILE_READ));
    KvVectorBlockHeader header;
    EXPECT_EQ(file->GetHeader(&header), 21u);
    KvVectorDataBlock back;
    file->Read(&back, 0, nullptr);
    EXPECT_EQ(back.first, h.first);
    EXPECT_EQ(back.second, h.second);
    EXPECT_EQ(back.points, h.points);
    EXPECT_EQ(back.ranges, h.ranges);
    EXPECT_TRUE(back.header.flag);
    // The block is read and written whole, so there is no position to move and it stays 0 even
    // after a read.
    EXPECT_FALSE(file->Seek(0, KV_SEEK_BEGIN));
    EXPECT_EQ(file->GetPosition(), 0u);
    file->Close();
    EXPECT_EQ(KvReadAll(PathOf("shape")), expected);  // closing a reading open saves nothing
}

// A save on close that fails (a full disk, a missing folder) keeps the file that was there and
// says why, where it once went without a word.
TEST_F(KvVectorFileTest, ASaveThatFailsKeepsTheOldFileAndSaysWhy)
{
    KvVectorDataBlock h;
    h.header = {false, 0, 0, 2, 0, 0};
    for (int i = 0; i < 20; ++i)
        h.points.push_back((BYTE)i);  // two points of ten bytes each
    const std::vector<BYTE> old = KvBytes().U32(4).Bytes({'o', 'l', 'd', '!'});
    KvWriteAll(PathOf("shape"), old);
    KvInterfacePtr<KvVectorFile> file(new KvVectorFile);
    file->SetName(PathOf("shape").c_str());
    ASSERT_TRUE(file->Open(KV_FILE_WRITE));
    file->Write(&h, 0, nullptr);
    // The switch is on only around Close, where the save takes place. Left on, it would also spoil
    // the later saves in this test.
    KvFailAtomicWritesForTesting(true);
    file->Close();
    KvFailAtomicWritesForTesting(false);
    EXPECT_EQ(file->GetCloseError(), (DWORD)ENOSPC);
    EXPECT_EQ(KvReadAll(PathOf("shape")), old);

    KvInterfacePtr<KvVectorFile> lost(new KvVectorFile);
    lost->SetName(PathOf("no/such/folder/shape").c_str());
    // The open succeeds despite the missing folder, since the path is first needed when Close
    // saves.
    ASSERT_TRUE(lost->Open(KV_FILE_WRITE));
    lost->Write(&h, 0, nullptr);
    lost->Close();
    EXPECT_EQ(lost->GetCloseError(), (DWORD)ENOENT);

    // Reuses the object whose save failed, to show that a good save resets its close error to 0.
    ASSERT_TRUE(file->Open(KV_FILE_WRITE));
    file->Write(&h, 0, nullptr);
    file->Close();
    EXPECT_EQ(file->GetCloseError(), 0u);
    EXPECT_NE(KvReadAll(PathOf("shape")), old);
}

TEST_F(KvVectorFileTest, DamagedFilesAndBlocks)
{
    // The length word promises 100 bytes but 16 follow, so the open itself is refused.
    KvWriteAll(PathOf("short"), KvBytes().U32(100).Bytes("only a few bytes"));
    KvInterfacePtr<KvVectorFile> file(new KvVectorFile);
    file->SetName(PathOf("short").c_str());
    EXPECT_FALSE(file->Open(KV_FILE_READ));

    // Counts that promise more than the block holds: the parts beyond it are not copied.
    std::vector<BYTE> block = KvBytes().U32(1).U32(2).U32(0).U32(0x40000000).U32(0xFFFFFFFF).Bytes({0, 7, 8});
    KvVectorDataBlock h;
    // The block has 23 bytes, 21 of header and 2 of data. The first part fits exactly, while
    // 0x40000000 points of ten bytes would need 10 GiB and are left empty; the call still
    // succeeds.
    EXPECT_TRUE(KvVectorFile::ReadBlock(block.data(), block.size(), &h));
    EXPECT_EQ(h.first, (std::vector<BYTE>{7, 8}));
    EXPECT_TRUE(h.points.empty());
    EXPECT_TRUE(h.ranges.empty());
    // A header takes 21 bytes, so 20 is the longest length that must be refused.
    EXPECT_FALSE(KvVectorFile::ReadBlock(block.data(), 20, &h));  // shorter than its header
}

class KvImageFileTest : public KvScratchFolder {};

// A 2 x 2 24-bit BMP: file header, info header, two rows of 6 bytes padded to 8.
std::vector<BYTE> TinyBmp()
{
    KvBytes bmp;
    // The file header takes 14 bytes and the info header 40, so pixels start at 54 and the file
    // ends at 54 + 16 = 70.
    bmp.Bytes("BM").U32(70).U32(0).U32(54);
    bmp.U32(40).U32(2).U32(2).Bytes({1, 0, 24, 0}).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0);
    bmp.Bytes({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0});
    return bmp;
}

TEST_F(KvImageFileTest, BmpReadsAsAPackedDib)
{
    KvWriteAll(PathOf("tiny.BMP"), TinyBmp());
    KvInterfacePtr<KvImageFile> file(new KvImageFile);
    file->SetName(PathOf("tiny.BMP").c_str());
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    // A packed DIB leaves out the 14-byte file header: 40 + 16 = 56 bytes.
    EXPECT_EQ(file->GetSize(false), 56u);
    BYTE buffer[60];
    DWORD got = 0;
    ASSERT_TRUE(file->Read(buffer, 20, &got));
    ASSERT_TRUE(file->Read(buffer + 20, 40, &got));
    // Twenty bytes are already consumed, so a request for 40 gets the remaining 36.
    EXPECT_EQ(got, 36u);
    EXPECT_EQ(KvU32At(std::vector<BYTE>(buffer, buffer + 4), 0), 40u);
    // Pixels follow the 40-byte header, and the second row begins 8 bytes later because of the
    // padding.
    EXPECT_EQ(buffer[40], 1);
    EXPECT_EQ(buffer[48], 7);
    EXPECT_FALSE(file->Read(buffer, 1, &got));
    // A seek must land on an existing byte: the end itself is refused, and one before it gives
    // position 55.
    EXPECT_FALSE(file->Seek(0, KV_SEEK_END));
    EXPECT_TRUE(file->Seek(-1, KV_SEEK_END));
    EXPECT_EQ(file->GetPosition(), 55u);
}

TEST_F(KvImageFileTest, PngWithTransparentIndexAndOtherExtensions)
{
    KvInterfacePtr<KvImageFile> file(new KvImageFile);
    file->SetName(KV_TESTDATA_DIR "/pngsuite/png/tbbn3p08.png");
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    EXPECT_GT(file->GetSize(false), 40u);
    file->Close();
    // The same bytes open under a .BMP name, so it is the extension that causes the refusal here.
    KvWriteAll(PathOf("image.gif"), TinyBmp());
    file->SetName(PathOf("image.gif").c_str());
    EXPECT_FALSE(file->Open(KV_FILE_READ));
    // A failed open must not leave the object counted as open.
    EXPECT_EQ(file->GetOpenCount(), 0u);
}

// A load that fails says why whatever the format, as the BMP reader always did: a PNG's failure
// once gave no code at all.
TEST_F(KvImageFileTest, AFailedLoadSaysWhyForEveryFormat)
{
    // A row is 3 pixels of 3 bytes, hence the 9 bytes filled, and its value 40 + y tells the rows
    // apart.
    KvImageFileWriter writer(3, 2, 24, [](LONG y, BYTE* row) { memset(row, 40 + (int)y, 9); });
    for (const char* extension : {"bmp", "png"}) {
        SCOPED_TRACE(extension);
        const std::string good = PathOf(std::string("good.") + extension);
        ASSERT_TRUE(writer.Save(good.c_str()));
        std::vector<BYTE> bytes = KvReadAll(good);
        // Half a file still has its beginning, so it passes as openable and fails later as a bad
        // file, unlike the empty one.
        bytes.resize(bytes.size() / 2);
        KvWriteAll(PathOf(std::string("short.") + extension), bytes);
        // Creates an empty file and closes the descriptor at once.
        close(open(PathOf(std::string("empty.") + extension).c_str(), O_CREAT | O_WRONLY, 0644));
        mkdir(PathOf(std::string("folder.") + extension).c_str(), 0755);
        const std::pair<const char*, int> cases[] = {
            {"missing", kKvBmpCannotOpen}, {"empty", kKvBmpCannotOpen}, {"folder", kKvBmpCannotOpen},
            {"short", kKvBmpBadFile},     {"good", 0},
        };
        for (const auto& [name, error] : cases) {
            // A fresh decoder per case keeps an earlier error code from being mistaken for this
            // load's.
            KvImageFileDecoder decoder;
            EXPECT_EQ(decoder.Load(PathOf(std::string(name) + "." + extension).c_str()), error == 0) << name;
            EXPECT_EQ(decoder.GetError(), error) << name;
        }
    }
}

// The formats the object opens are the table's rows that decode whole files: a file written by
// each row's writer opens exactly when its row has that decoder, as the picture written; with
// progress callbacks, the load reports and a stop asked for from them ends it.
TEST_F(KvImageFileTest, OpensTheFormatsItsTableRowsDecode)
{
    int opened = 0;
    for (const KvImageFormat& format : KvImageFormats()) {
        SCOPED_TRACE(format.name);
        const std::string path = PathOf(std::string("pic") + format.extensions[0]);
        KvImageFileWriter writer(3, 2, 24, [](LONG y, BYTE* row) { memset(row, 40 + (int)y, 9); });
        ASSERT_TRUE(writer.SaveAs(path.c_str(), format.systemType));
        KvInterfacePtr<KvImageFile> file(new KvImageFile);
        file->SetName(path.c_str());
        // A row without loadPacked can still write a file, but opening that file must fail, and
        // the rest of the round is skipped.
        ASSERT_EQ(file->Open(KV_FILE_READ), format.loadPacked != nullptr);
        if (!format.loadPacked)
            continue;
        ++opened;
        BITMAPINFOHEADER header{};
        ASSERT_TRUE(file->ReadExact(&header, sizeof header));
        EXPECT_EQ(header.biWidth, 3);
        // A DIB's height is negative when its rows are stored top down, so only the magnitude is
        // compared.
        EXPECT_EQ(std::abs(header.biHeight), 2);
        file->Close();

        // Static, so that the lambda can count without capturing anything. The value outlives a
        // round and is therefore set to 0 again.
        static int reports;
        reports = 0;
        // The callbacks belong to the decoder class and not to an object, which is how they reach
        // the load that happens inside file->Open.
        KvImageFileDecoder::SetCallbacks(nullptr, [](int) { ++reports; }, nullptr);
        ASSERT_TRUE(file->Open(KV_FILE_READ));
        EXPECT_GT(reports, 0);
        file->Close();
        // The stop is asked for from within a progress report, while the load is running. It must
        // not outlast that load, because the next row opened has to succeed.
        KvImageFileDecoder::SetCallbacks(nullptr, [](int) { KvImageFileDecoder::RequestCancel(); }, nullptr);
        EXPECT_FALSE(file->Open(KV_FILE_READ));
        EXPECT_EQ(file->GetOpenCount(), 0u);
        // Cleared because the callbacks are shared: the cancelling one would otherwise end later
        // loads too.
        KvImageFileDecoder::SetCallbacks(nullptr, nullptr, nullptr);
    }
    // Without this, a table in which no row had a decoder would pass with nothing opened.
    EXPECT_GE(opened, 2);
}

TEST(KvFileLibrary, ClassTableCreatesEveryFileKind)
{
    KvStandaloneApp app(true);
    IKvLibraryEntryPoint* library = GetFileLibraryEntryPoint();
    // Repeated calls return the same object but add a reference, so the extra one has to be
    // released.
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(GetFileLibraryEntryPoint(), library);
    library->Release();  // the second call's reference
    app.AddLibrary(library);
    const GUID* classes[] = {&CLSID_KvWin32File,   &CLSID_KvVectorFile,   &CLSID_KvIEInternetFile,
                             &CLSID_KvImageFile,   &CLSID_KvEmbeddedFile};
    for (const GUID* clsid : classes) {
        KvInterfacePtr<IKvFile> file;
        EXPECT_TRUE(app.CreateInstance(*clsid, IID_IKvFile, &file));
        EXPECT_TRUE(file);
    }
    // The archive is requested through its own interface, and its reading side is then queried
    // from the same object.
    KvInterfacePtr<IKvCompiledFile> archive;
    EXPECT_TRUE(app.CreateInstance(CLSID_KvCompiledFile, IID_IKvCompiledFile, &archive));
    KvInterfacePtr<IKvFileRead> reader = KvQuery<IKvFileRead>(archive, IID_IKvFileRead);
    EXPECT_TRUE(reader);
    EXPECT_EQ(reader->GetPosition(), 0xFFFFFFFFu);  // no member open

    KvFile pathLibrary;
    KvInterfacePtr<IKvFileExternal> named;
    // The name travels as a pointer cast to LONG_PTR and must come back with its backslash
    // unchanged.
    EXPECT_TRUE(pathLibrary.CreateInstance(CLSID_KvVectorFile, IID_IKvFileExternal, &named, (LONG_PTR) "a\\b.vec"));
    KvString name;
    named->GetName(&name);
    EXPECT_STREQ(name, "a\\b.vec");
    app.Shutdown();
}

TEST(KvFileExceptions, NonFatalKindsAreCaughtTogether)
{
    // Handlers are tried in order, so the narrower type stands first; behind the general one it
    // would not be reached for kinds that are both. An exception of an unrelated type is not
    // caught here and fails the test.
    auto caughtAsNonFatal = [](auto thrower) {
        try {
            thrower();
        } catch (const KvFileNonFatalException&) {
            return true;
        } catch (const KvFileException&) {
            return false;
        }
        // Reached when the callable returns without throwing, which counts as not caught.
        return false;
    };
    EXPECT_TRUE(caughtAsNonFatal([] { throw KvFileFolderNotFoundException(); }));
    EXPECT_TRUE(caughtAsNonFatal([] { throw KvFileIncompleteReadException(); }));
    EXPECT_FALSE(caughtAsNonFatal([] { throw KvFileErrorException(); }));
}

}  // namespace
