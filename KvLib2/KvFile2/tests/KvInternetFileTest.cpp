/*
 * Runs real downloads against a scripted HTTP server in the same process and checks what readers
 * and callbacks see. Giving a file its name starts the transfer; after that a test may open and
 * read it while it arrives, abort it or release it. Server routes decide how an answer goes:
 * whole, held at a gate, broken off or missing. The recording callback lets a test wait for the
 * outcome, which arrives as a single completion with a success flag. The last test reads an
 * archive out of a finished download.
 */
#include "KvFile2/KvCompiledFile.h"
#include "KvFile2/KvInternetFile.h"
#include "KvFileTestUtil.h"
#include "KvLoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <future>

namespace {

// A shorter pattern is the start of a longer one with the same salt, so Pattern(5) equals the
// first 5 bytes of Pattern(70000). Another salt changes every byte.
std::string Pattern(size_t n, char salt = 0)
{
    std::string bytes(n, '\0');
    for (size_t i = 0; i < n; ++i)
        bytes[i] = (char)(i * 13 + i / 251 + salt);
    return bytes;
}

// Lives on the test's stack and is declared ahead of the file, so that it is destroyed after the
// file that calls it.
struct RecordingCallback : IKvStreamingFileCallback {
    std::mutex lock;
    std::condition_variable done;
    int completions = 0;
    bool success = false;
    int progressCalls = 0;
    DWORD cancelAfter = 0xFFFFFFFF;  // answers false once this many bytes were reported
    int attaches = 0, detaches = 0;

    void OnStart(KvIEInternetFile*) override {}
    void OnComplete(KvIEInternetFile*, bool ok) override
    {
        // The lock pairs with WaitForCompletion, as the completion may arrive while the test
        // thread is waiting.
        std::lock_guard<std::mutex> guard(lock);
        ++completions;
        success = ok;
        done.notify_all();
    }
    bool OnProgress(KvIEInternetFile*, DWORD progress, DWORD) override
    {
        ++progressCalls;
        // With cancelAfter at 1, the first report of at least one byte answers false and so
        // cancels.
        return progress < cancelAfter;
    }
    void OnDetach() override { ++detaches; }
    void OnAttach() override { ++attaches; }
    bool WaitForCompletion()
    {
        std::unique_lock<std::mutex> guard(lock);
        // The predicate also covers a completion that came before the wait began. After 20 seconds
        // the wait gives up and answers false, so a stuck download fails the test instead of
        // hanging it.
        return done.wait_for(guard, std::chrono::seconds(20), [this] { return completions > 0; });
    }
};

class KvInternetFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Route("/full", [](int, const auto& send) { send(KvLoopbackHttpServer::Header(70000) + Pattern(70000)); });
        // Sends 40 of the 70 announced bytes and keeps the rest until the test opens the gate.
        server.Route("/slow", [this](int, const auto& send) {
            std::string body = Pattern(70);
            send(KvLoopbackHttpServer::Header(70) + body.substr(0, 40));
            server.WaitGate();
            send(body.substr(40));
        });
        server.Route("/flaky", [](int number, const auto& send) {
            // The first answer breaks off after 300 of its 1000 bytes, with other bytes than
            // the second, so that any left-over of the first attempt shows.
            if (number == 1)
                send(KvLoopbackHttpServer::Header(1000) + Pattern(300, 99));
            else
                send(KvLoopbackHttpServer::Header(1000) + Pattern(1000));
        });
        // Announces a million bytes but sends 100. Tests using it leave the gate shut, so the
        // connection stays open until the server shuts down or the gate's own time limit passes.
        server.Route("/hang", [this](int, const auto& send) {
            send(KvLoopbackHttpServer::Header(1000000) + Pattern(100));
            server.WaitGate();
        });
    }

    KvInterfacePtr<KvIEInternetFile> Download(const std::string& path, IKvStreamingFileCallback* callback = nullptr)
    {
        KvInterfacePtr<KvIEInternetFile> file(new KvIEInternetFile(nullptr));
        // The callback has to be set before SetName, which starts the download, or early events
        // would be missed.
        file->SetCallback(callback);
        file->SetName(server.Url(path).c_str());
        return file;
    }

    std::string ReadAll(IKvFileRead* reader, DWORD size)
    {
        std::string out(size, '\0');
        DWORD got = 0;
        // A read cut short by the end of the file still counts as success; the string shrinks to
        // what arrived.
        EXPECT_TRUE(reader->Read(out.data(), size, &got));
        out.resize(got);
        return out;
    }

    KvLoopbackHttpServer server;
};

TEST_F(KvInternetFileTest, CompleteDownloadReadsAndSeeks)
{
    RecordingCallback callback;
    auto file = Download("/full", &callback);
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    EXPECT_EQ(ReadAll(file, 100000), Pattern(70000));  // waits for the end, then gives what is there
    ASSERT_TRUE(callback.WaitForCompletion());
    EXPECT_TRUE(callback.success);
    EXPECT_EQ(file->GetState(), (DWORD)KV_DOWNLOAD_COMPLETE);
    EXPECT_EQ(file->GetAvailable(), 70000u);
    // The end itself, 70000, is the last valid position. From 69990 a read of 20 gives the 10
    // bytes that are left.
    EXPECT_FALSE(file->Seek(70001, KV_SEEK_BEGIN));
    EXPECT_TRUE(file->Seek(69990, KV_SEEK_BEGIN));
    EXPECT_EQ(ReadAll(file, 20), Pattern(70000).substr(69990));

    // A slave reads from its own position and keeps the master alive.
    KvInterfacePtr<IKvFile> slave(file->Duplicate());
    ASSERT_TRUE(slave->Open(KV_FILE_READ));
    auto slaveReader = KvQuery<IKvFileRead>(slave, IID_IKvFileRead);
    // The master stands at the end by now, yet the slave begins at 0.
    EXPECT_EQ(ReadAll(slaveReader, 5), Pattern(5));
    file->Close();
    EXPECT_TRUE(file->Exists());
    std::string renamed = "http://elsewhere.example/folder/FULL";
    // The lookup ignores case as well: "FULL" finds the file that was loaded from "/full".
    EXPECT_EQ(KvInternetFile::FindByName(renamed.c_str()), file.Get());  // same last part, any host
    file.Release();
    // The test's own reference to the master is gone, and the slave still continues at byte 5.
    EXPECT_EQ(ReadAll(slaveReader, 5), Pattern(10).substr(5));
    EXPECT_EQ(callback.attaches, 1);
}

TEST_F(KvInternetFileTest, SlowDownloadIsReadWhileItArrives)
{
    auto file = Download("/slow");
    ASSERT_TRUE(file->Open(KV_FILE_READ));  // returns once the first bytes are there
    auto streaming = KvQuery<IKvStreamingFile>(file, IID_IKvStreamingFile);
    std::string first(100, '\0');
    DWORD got = 0;
    // Takes the 40 bytes that are there without waiting for the other 60 asked for.
    ASSERT_TRUE(streaming->ReadAvailable(first.data(), 100, &got));
    EXPECT_EQ(got, 40u);
    // Back to the start, or the reader below would miss the first 40 bytes.
    EXPECT_TRUE(streaming->SeekAvailable(0, KV_SEEK_BEGIN));
    auto reader = std::async(std::launch::async, [&] { return ReadAll(file, 100); });
    // This check has to come before the gate opens: the read must still be blocked while 30 bytes
    // are outstanding.
    EXPECT_EQ(reader.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);  // waits
    server.OpenGate();
    EXPECT_EQ(reader.get(), Pattern(70));
}

TEST_F(KvInternetFileTest, NotFoundFailsWithoutRetries)
{
    RecordingCallback callback;
    auto file = Download("/missing", &callback);
    ASSERT_TRUE(callback.WaitForCompletion());
    EXPECT_FALSE(callback.success);
    EXPECT_EQ(file->GetState(), (DWORD)KV_DOWNLOAD_FAILED);
    EXPECT_FALSE(file->Open(KV_FILE_READ));
    // A 404 is a final answer, so a single request is made, unlike the dropped connection in the
    // next test.
    EXPECT_EQ(server.Requests("/missing"), 1);
}

TEST_F(KvInternetFileTest, DroppedConnectionIsRetriedFromAnEmptyFile)
{
    RecordingCallback callback;
    auto file = Download("/flaky", &callback);
    ASSERT_TRUE(callback.WaitForCompletion());
    EXPECT_TRUE(callback.success);
    EXPECT_EQ(server.Requests("/flaky"), 2);
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    // 1000 and not 1300: the 300 bytes of the first attempt were dropped before the second began.
    // The salted pattern would reveal them in the comparison below as well.
    EXPECT_EQ(file->GetAvailable(), 1000u);
    EXPECT_EQ(ReadAll(file, 2000), Pattern(1000));
}

TEST_F(KvInternetFileTest, CancelFromOnProgressEndsTheDownload)
{
    RecordingCallback callback;
    // Set before Download, since progress may be reported as soon as the transfer starts.
    callback.cancelAfter = 1;
    auto file = Download("/hang", &callback);
    ASSERT_TRUE(callback.WaitForCompletion());
    EXPECT_FALSE(callback.success);
    EXPECT_EQ(file->GetState(), (DWORD)KV_DOWNLOAD_FAILED);
    // A cancelled download is not tried again.
    EXPECT_EQ(server.Requests("/hang"), 1);
}

TEST_F(KvInternetFileTest, AbortWhileTheWorkerRunsWakesReadersAndEndsCleanly)
{
    RecordingCallback callback;
    auto file = Download("/hang", &callback);
    ASSERT_TRUE(file->Open(KV_FILE_READ));
    auto reader = std::async(std::launch::async, [&] {
        std::string out(5000, '\0');
        DWORD got = 0;
        // Calls Read directly because ReadAll expects success, while this read has to answer false
        // once Abort wakes it.
        return file->Read(out.data(), 5000, &got);  // more than will ever arrive
    });
    // Gives the reader time to get into its blocking Read, so that Abort meets a waiting reader.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    file->Abort();
    EXPECT_FALSE(reader.get());
    EXPECT_EQ(file->GetState(), (DWORD)KV_DOWNLOAD_FAILED);
    ASSERT_TRUE(callback.WaitForCompletion());
    EXPECT_EQ(callback.completions, 1);
    file->Close();
    file.Release();  // with the worker gone or stopped and waited for: no late callback
    EXPECT_EQ(callback.completions, 1);
}

TEST_F(KvInternetFileTest, AbortAllEndsEveryRunningDownload)
{
    RecordingCallback hanging, idle;
    auto a = Download("/hang", &hanging);
    // The server handles one connection at a time. While "/hang" holds it, "/full" gets no answer
    // and can't complete.
    auto b = Download("/full", &idle);
    ASSERT_TRUE(a->Open(KV_FILE_READ));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    KvInternetFile::AbortAll();
    EXPECT_EQ(a->GetState(), (DWORD)KV_DOWNLOAD_FAILED);
    EXPECT_EQ(b->GetState(), (DWORD)KV_DOWNLOAD_FAILED);
    ASSERT_TRUE(hanging.WaitForCompletion());
    EXPECT_FALSE(hanging.success);
    KvInternetFile::AbortAll();  // nothing left running: harmless
}

TEST_F(KvInternetFileTest, ReleasingARunningDownloadStopsItsWorker)
{
    RecordingCallback callback;
    auto file = Download("/hang", &callback);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    file.Release();
    // Checked without waiting: the completion must have been delivered by the time Release
    // returns.
    EXPECT_EQ(callback.completions, 1);
    EXPECT_FALSE(callback.success);
}

// Fails the temporary file's writes after the first chunk, as a full disk would.
struct FailingWriteFile : KvIEInternetFile {
    int chunks = 0;
    bool WriteChunk(const void* bytes, size_t size) override
    {
        // The first chunk goes to the base class. From the second on, the && stops before that
        // call and false is answered with nothing written.
        return ++chunks == 1 && KvIEInternetFile::WriteChunk(bytes, size);
    }
};

TEST_F(KvInternetFileTest, FailedWriteToTheTemporaryFileFailsTheDownload)
{
    server.Route("/two-pieces", [](int, const auto& send) {
        send(KvLoopbackHttpServer::Header(200) + Pattern(100));
        // The pause lets the two halves arrive as separate chunks, so that the second one meets
        // the failing write.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        send(Pattern(100));
    });
    RecordingCallback callback;
    KvInterfacePtr<FailingWriteFile> file(new FailingWriteFile);
    file->SetCallback(&callback);
    file->SetName(server.Url("/two-pieces").c_str());
    ASSERT_TRUE(callback.WaitForCompletion());
    EXPECT_FALSE(callback.success);
    EXPECT_EQ(file->GetState(), (DWORD)KV_DOWNLOAD_FAILED);
    // Nothing stays available after the failure, not even the 100 bytes that were written.
    EXPECT_EQ(file->GetAvailable(), 0u);
    EXPECT_EQ(server.Requests("/two-pieces"), 1);
}

TEST_F(KvInternetFileTest, OnlyWebLocationsAreFetched)
{
    RecordingCallback callback;
    KvInterfacePtr<KvIEInternetFile> file(new KvIEInternetFile(nullptr));
    file->SetCallback(&callback);
    file->SetName("file:///etc/passwd");
    // A refused location is still reported through the callback, as a completion without success.
    ASSERT_TRUE(callback.WaitForCompletion());
    EXPECT_FALSE(callback.success);
    EXPECT_FALSE(file->Open(KV_FILE_READ | KV_FILE_NO_WAIT));
}

TEST_F(KvInternetFileTest, ArchiveIsReadFromADownload)
{
    const std::vector<BYTE> signature = {0xD0, 0xD9, 0x61, 0xCC, 0x2F, 0xF5, 0xD8, 0x4F,
                                         0x90, 0xA6, 0x78, 0xA8, 0x13, 0xFF, 0x9E, 0x07};
    // The tail uses the folder layout: a record of 10 bytes made of a 4-byte name (zero), a body
    // header of 0x80000002 and the 2 bytes "hi".
    std::vector<BYTE> bytes = KvBytes()
                                  .Bytes(signature)
                                  .Bytes("qzmc")
                                  .U32(0)
                                  .U32(2)
                                  .U32(0)
                                  .U32(14)
                                  .U32(10)
                                  .U32(0)
                                  .U32(0x80000002)
                                  .Bytes("hi");
    // The handler refers to the local bytes, so the download has to be over before the test
    // returns.
    server.Route("/shapes.qzv", [&](int, const auto& send) {
        send(KvLoopbackHttpServer::Header(bytes.size()) + std::string(bytes.begin(), bytes.end()));
    });
    RecordingCallback callback;
    auto file = Download("/shapes.qzv", &callback);
    ASSERT_TRUE(callback.WaitForCompletion());
    KvInterfacePtr<KvCompiledFile> archive(new KvCompiledFile(file, 0, kKvTypeTagTemplateVector));
    ASSERT_TRUE(archive->OpenEx(false, false, true));
    bool finished = false;
    EXPECT_EQ(archive->GetDownloadState(&finished), bytes.size());
    EXPECT_TRUE(finished);
    EXPECT_TRUE(archive->IsMemberAvailable(0));
    DWORD index = 0, size = 0;
    // The member's name is the index itself, passed as its 4 raw bytes; 0 matches the zero name
    // above.
    archive->OpenMember(&index, 4, false, true, true);
    archive->GetBodySize(&size);
    char body[2];
    archive->ReadExact(body, 2);
    EXPECT_EQ(std::string(body, 2), "hi");
    archive->Close();
}

}  // namespace
